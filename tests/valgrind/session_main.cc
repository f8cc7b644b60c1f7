// The program as a user drives it, for valgrind's memcheck: the sanitizers do
// not see inside Qt, where the toolkit calls back into the program (menus,
// buttons, keys). It starts the program, opens an area-scan file through
// File > Open, leaves Acquisition > Settings with OK and ends with File > Exit,
// each through a key press on the open menu, and exits with 0 when all of it
// happened. The file and the settings dialog are answered by a modal script;
// everything else is the program's own code on the real widgets.
//
//   valgrind_session <area-scan file>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/acqprop.h"
#include "app/tavdoc.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/private_root.h"
#include "valgrind/session.h"

namespace {

bool documentOpen(CTavApp& app, const std::string& path) {
    for (const auto& t : app.docTemplates())
        for (plat::Document* d : t->documents())
            if (dynamic_cast<CTavDoc*>(d) && d->pathName() == path) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: valgrind_session <area-scan file>\n");
        return 2;
    }
    const std::string root = MakePrivateTestRoot();
    const std::string scan = root + "/tmp/session.arz";
    std::filesystem::copy_file(argv[1], scan);

    PrepareSessionProgram();
    {
        CTavApp app;
        plat::ModalScript script;
        script.answerFile(scan).answerDialog(CAcqPropSheet::IDD, [](plat::Window&) { return plat::id::Ok; });
        const std::vector<SessionStep> steps = {
            {"File > Open", [&] { return app.m_pMainFrame && app.m_pMainFrame->isVisible(); },
             [&] { return ChooseInMenu(app, "&File", 'o'); }},
            {"Acquisition > Settings", [&] { return documentOpen(app, scan); },
             [&] { return ChooseInMenu(app, "A&cquisition", 's'); }},
            {"File > Exit", [&] { return script.pending() == 0; }, [&] { return ChooseInMenu(app, "&File", 'x'); }},
        };
        RunSession(app, steps);
        for (const std::string& u : script.unexpected()) std::fprintf(stderr, "valgrind_session: also asked: %s\n", u.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
