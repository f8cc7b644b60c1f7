// The program as a user drives it, for valgrind's memcheck: the sanitizers do
// not see inside Qt, where the toolkit calls back into the program (menus,
// buttons, keys). It starts the program, opens an area-scan file through
// File > Open, leaves Acquisition > Settings with OK and ends with File > Exit,
// each through a key press on the open menu, and exits with 0 when all of it
// happened. The file and the settings dialog are answered by a modal script;
// everything else is the program's own code on the real widgets.
//
//   valgrind_session <area-scan file>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/acqprop.h"
#include "app/mainfrm.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "graphs/graphwiring.h"
#include "platform/base/text.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/station.h"
#include "support/private_root.h"
#include "resources/install.h"

namespace {

// Opens the menu-bar popup `title` of the main frame and presses `mnemonic`
// in it, as a user does with the keyboard.
bool chooseInMenu(CTavApp& app, const char* title, char mnemonic) {
    if (!app.m_pMainFrame || !app.m_pMainFrame->widget()) return false;
    auto* bar = app.m_pMainFrame->widget()->findChild<QMenuBar*>();
    if (!bar) return false;
    for (QAction* a : bar->actions()) {
        if (a->text() != QString::fromLatin1(title) || !a->menu()) continue;
        bar->setActiveAction(a);
        QMenu* popup = a->menu();
        if (!popup->isVisible()) return false;
        const QString text(QChar::fromLatin1(mnemonic));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (mnemonic - 'a'), Qt::NoModifier, text);
        QApplication::sendEvent(popup, &press);
        return true;
    }
    return false;
}

bool documentOpen(CTavApp& app, const std::string& path) {
    for (const auto& t : app.docTemplates())
        for (plat::Document* d : t->documents())
            if (dynamic_cast<CTavDoc*>(d) && d->pathName() == path) return true;
    return false;
}

// One step of the session: `ready` says when it may run, `act` runs it.
struct Step {
    const char* what;
    std::function<bool()> ready;
    std::function<bool()> act;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: valgrind_session <area-scan file>\n");
        return 2;
    }
    const std::string root = MakePrivateTestRoot();
    const std::string scan = root + "/tmp/session.arz";
    std::filesystem::copy_file(argv[1], scan);

    res::InstallProgramResources();
    plat::ensureGuiApplication();
    plat::pinNumericLocale();
    InstallAreaView();
    InstallGraphViews();
    sim::offerStation();
    int done = 0, failed = -1;
    {
        CTavApp app;
        plat::ModalScript script;
        script.answerFile(scan).answerDialog(CAcqPropSheet::IDD, [](plat::Window&) { return plat::id::Ok; });
        std::vector<Step> steps = {
            {"File > Open", [&] { return app.m_pMainFrame && app.m_pMainFrame->isVisible(); },
             [&] { return chooseInMenu(app, "&File", 'o'); }},
            {"Acquisition > Settings", [&] { return documentOpen(app, scan); },
             [&] { return chooseInMenu(app, "A&cquisition", 's'); }},
            {"File > Exit", [&] { return script.pending() == 0; }, [&] { return chooseInMenu(app, "&File", 'x'); }},
        };
        // The steps run from the loop, each once the program is ready for it.
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (done == int(steps.size()) || failed >= 0 || !steps[done].ready()) return;
            if (steps[done].act()) ++done;
            else failed = done;
        });
        driver.start(20);
        app.SetCommandLine({});
        app.run();
        for (const std::string& u : script.unexpected()) std::fprintf(stderr, "valgrind_session: also asked: %s\n", u.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    if (failed >= 0 || done < 3) {
        std::fprintf(stderr, "valgrind_session: the session stopped at step %d\n", failed >= 0 ? failed : done);
        return 1;
    }
    return 0;
}
