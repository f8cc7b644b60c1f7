// The program as a user drives it, for valgrind's memcheck: the sanitizers do
// not see inside Qt, where the toolkit calls back into the program (menus,
// buttons, keys). It starts the program and runs one session through the
// menus' keys and the bars' buttons, and exits with 0 when all of it
// happened:
//  - settings: File > Open of an area-scan file, Acquisition > Settings left
//    with OK, File > Exit;
//  - bands: an area-scan file named on the command line, View > Frequency
//    Bands, a band dragged on the band window's spectrum, File > Exit with
//    Yes to recalculating the bands (the band window is reached by its own
//    close and by the exit's).
// The settings session's file and settings dialogs are answered by a modal
// script, the bands session's question on its real widget; everything else
// is the program's own code on the real widgets.
//
//   valgrind_session settings|bands <area-scan file>
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/acqprop.h"
#include "app/mainfrm.h"
#include "app/splash.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "graphs/graphwiring.h"
#include "platform/base/text.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/private_root.h"
#include "support/screen_user.h"

namespace {

bool chooseInMenu(CTavApp& app, const char* title, char mnemonic) {
    return app.m_pMainFrame && ScreenUser::chooseInMenu(app.m_pMainFrame->widget(), title, mnemonic);
}

CTavDoc* openDocument(CTavApp& app, const std::string& path) {
    for (const auto& t : app.docTemplates())
        for (plat::Document* d : t->documents())
            if (auto* doc = dynamic_cast<CTavDoc*>(d); doc && d->pathName() == path) return doc;
    return nullptr;
}

// One step of the session: `ready` says when it may run, `act` runs it.
struct Step {
    const char* what;
    std::function<bool()> ready;
    std::function<bool()> act;
};

} // namespace

int main(int argc, char** argv) {
    const bool bands = argc == 3 && std::strcmp(argv[1], "bands") == 0;
    if (argc != 3 || (!bands && std::strcmp(argv[1], "settings") != 0)) {
        std::fprintf(stderr, "usage: valgrind_session settings|bands <area-scan file>\n");
        return 2;
    }
    const std::string root = MakePrivateTestRoot();
    const std::string scan = root + "/tmp/session.arz";
    std::filesystem::copy_file(argv[2], scan);

    plat::ensureGuiApplication();
    plat::pinNumericLocale();
    InstallAreaView();
    InstallGraphViews();
    int done = 0, failed = -1;
    size_t count = 0;
    {
        CTavApp app;
        // The settings session answers the dialogs by a script; the bands
        // session shows the real ones, answered on their widgets: the
        // question of the band window runs the loop, as it does for a person.
        std::optional<plat::ModalScript> script;
        std::optional<ScreenUser> person;
        if (bands) {
            person.emplace();
            person->answerBox(QMessageBox::Yes, "Band selection has changed");
        } else {
            script.emplace();
            script->answerFile(scan).answerDialog(CAcqPropSheet::IDD, [](plat::Window&) { return plat::id::Ok; });
        }
        const auto answered = [&] { return script ? script->pending() == 0 : person->pending() == 0; };
        const auto opened = [&] { return openDocument(app, scan) != nullptr; };
        const auto exit = [&] { return chooseInMenu(app, "&File", 'x'); };
        std::vector<Step> steps;
        if (!bands)
            steps.push_back({"File > Open", [&] { return app.m_pMainFrame && app.m_pMainFrame->isVisible(); },
                             [&] { return chooseInMenu(app, "&File", 'o'); }});
        if (bands) {
            steps.push_back({"View > Frequency Bands", opened, [&] { return chooseInMenu(app, "&View", 'f'); }});
            // The band window's spectrum once it is on the screen, painted,
            // and the start-up picture, which swallows a click over it, gone.
            const auto spectrum = [&]() -> QWidget* {
                if (CSplashWnd::Current()) return nullptr;
                CTavDoc* doc = openDocument(app, scan);
                plat::View* view = doc && doc->m_pBandFrame ? doc->m_pBandFrame->activeView() : nullptr;
                if (!view || !view->isVisible() || !view->updateRect().isEmpty()) return nullptr;
                return view->widget();
            };
            // A band dragged across the middle of the spectrum.
            const auto dragBand = [&] {
                QWidget* w = spectrum();
                ScreenUser::drag(w, QPoint(w->width() * 2 / 5, w->height() / 2), QPoint(w->width() * 3 / 5, w->height() / 2));
                return true;
            };
            steps.push_back({"a band dragged on the band window", [&] { return spectrum() != nullptr; }, dragBand});
            const auto changed = [&] {
                const CTavDoc* doc = openDocument(app, scan);
                return doc && doc->m_EditBands.GetBandCount() > doc->m_Bands.GetBandCount();
            };
            steps.push_back({"File > Exit", changed, exit});
        } else {
            steps.push_back({"Acquisition > Settings", opened, [&] { return chooseInMenu(app, "A&cquisition", 's'); }});
            steps.push_back({"File > Exit", answered, exit});
        }
        count = steps.size();
        // The steps run from the loop, each once the program is ready for it.
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (done == int(steps.size()) || failed >= 0 || !steps[done].ready()) return;
            std::fprintf(stderr, "valgrind_session: %s\n", steps[done].what);
            if (steps[done].act()) ++done;
            else failed = done;
        });
        driver.start(20);
        // The bands session opens the file as the desktop does, by its name
        // on the command line (the toolkit's own file dialog leaves
        // uninitialised bytes to memcheck now and then).
        app.SetCommandLine(bands ? std::vector<std::string>{scan} : std::vector<std::string>{});
        app.run();
        for (const std::string& u : script ? script->unexpected() : person->unexpected())
            std::fprintf(stderr, "valgrind_session: also asked: %s\n", u.c_str());
        if (!answered()) failed = done;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    if (failed >= 0 || done < int(count)) {
        std::fprintf(stderr, "valgrind_session: the session stopped at step %d\n", failed >= 0 ? failed : done);
        return 1;
    }
    return 0;
}
