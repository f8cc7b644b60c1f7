// File > Exit with a changed band window, for valgrind's memcheck: the band
// window's own close and the exit's destruction of the frames both reach
// it while its question runs the loop, which the sanitizers cannot follow
// into Qt. It starts the program, opens an area-scan file through File >
// Open, opens Setup > Frequency Bands, drags a band across the band window's
// spectrum and ends with File > Exit, Yes to recalculating the bands. The
// file dialog is answered by a modal script, the question on its real box
// (its own loop runs, as for a person); everything else is the program's
// own code on the real widgets.
//
//   valgrind_bands <area-scan file>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/splash.h"
#include "app/tavdoc.h"
#include "platform/ui/modal.h"
#include "support/private_root.h"
#include "support/screen_user.h"
#include "valgrind/session.h"

namespace {

CTavDoc* openDocument(CTavApp& app, const std::string& path) {
    for (const auto& t : app.docTemplates())
        for (plat::Document* d : t->documents())
            if (auto* doc = dynamic_cast<CTavDoc*>(d); doc && d->pathName() == path) return doc;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: valgrind_bands <area-scan file>\n");
        return 2;
    }
    const std::string root = MakePrivateTestRoot();
    const std::string scan = root + "/tmp/session.arz";
    std::filesystem::copy_file(argv[1], scan);

    PrepareSessionProgram();
    bool answered = false;
    {
        CTavApp app;
        auto script = std::make_unique<plat::ModalScript>();
        script->answerFile(scan);
        ScreenUser person;
        person.answerBox(QMessageBox::Yes, "Band selection has changed");
        // The band window's spectrum once it is on the screen, painted, and
        // the start-up picture, which swallows a click over it, gone.
        const auto spectrum = [&]() -> QWidget* {
            if (CSplashWnd::Current()) return nullptr;
            CTavDoc* doc = openDocument(app, scan);
            plat::View* view = doc && doc->m_pBandFrame ? doc->m_pBandFrame->activeView() : nullptr;
            if (!view || !view->isVisible() || !view->updateRect().isEmpty()) return nullptr;
            return view->widget();
        };
        const std::vector<SessionStep> steps = {
            {"File > Open", [&] { return app.m_pMainFrame && app.m_pMainFrame->isVisible(); },
             [&] { return ChooseInMenu(app, "&File", 'o'); }},
            // From here on the program shows its real boxes.
            {"the script put away", [&] { return openDocument(app, scan) != nullptr; },
             [&] {
                 script.reset();
                 return true;
             }},
            {"Setup > Frequency Bands", [] { return true; }, [&] { return ChooseInMenu(app, "&Setup", 'f'); }},
            {"a band dragged across the spectrum", [&] { return spectrum() != nullptr; },
             [&] {
                 QWidget* w = spectrum();
                 ScreenUser::drag(w, QPoint(w->width() * 2 / 5, w->height() / 2), QPoint(w->width() * 3 / 5, w->height() / 2));
                 return true;
             }},
            {"File > Exit",
             [&] {
                 const CTavDoc* doc = openDocument(app, scan);
                 return doc && doc->m_EditBands.GetBandCount() > doc->m_Bands.GetBandCount();
             },
             [&] { return ChooseInMenu(app, "&File", 'x'); }},
        };
        RunSession(app, steps);
        for (const std::string& u : person.unexpected()) std::fprintf(stderr, "valgrind_bands: also shown: %s\n", u.c_str());
        answered = person.pending() == 0 && person.unexpected().empty();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return answered ? 0 : 1;
}
