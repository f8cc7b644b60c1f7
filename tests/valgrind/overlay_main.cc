// The live video picture while the area window changes size, for valgrind's
// memcheck: the simulated board decides where its picture shows from the
// pixels the area view painted, which the sanitizers cannot follow into Qt.
// It starts the program, enters acquisition mode through View > Acquisition
// (OK to "Alignment not valid"), waits for the live picture, then restores,
// minimises, restores, maximises and restores the area window as its title
// bar's buttons do, letting the picture be laid again after each, and ends
// with File > Exit. Exits with 0 when all of it happened as scripted.
#include <QMdiSubWindow>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/resource.h"
#include "app/tavdoc.h"
#include "platform/devices/video.h"
#include "platform/ui/modal.h"
#include "simulator/sim_video.h"
#include "support/private_root.h"
#include "valgrind/session.h"

namespace {

// The acquisition document's area window; null while there is none.
QMdiSubWindow* areaWindow(CTavApp& app) {
    if (!app.m_pAcqDoc || app.m_pAcqDoc->views().empty()) return nullptr;
    QWidget* w = app.m_pAcqDoc->views().front()->widget();
    while (w && !qobject_cast<QMdiSubWindow*>(w)) w = w->parentWidget();
    return qobject_cast<QMdiSubWindow*>(w);
}

bool liveShown() {
    auto* board = dynamic_cast<sim::SimVideo*>(&plat::videoLibrary());
    return board && board->overlayShown();
}

} // namespace

int main() {
    const std::string root = MakePrivateTestRoot();
    PrepareSessionProgram();
    bool answered = false;
    {
        CTavApp app;
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_INVALID);
        // Ticks of the session's driver (20 ms) since the last change; the
        // live picture is laid every 250 ms.
        int waited = 0;
        const auto after = [&waited](int ticks) { return [&waited, ticks] { return ++waited > ticks; }; };
        std::vector<SessionStep> steps = {
            {"View > Acquisition", [&] { return app.m_pMainFrame && app.m_pMainFrame->isVisible(); },
             [&] { return ChooseInMenu(app, "&View", 'a'); }},
            {"the live picture", [&] { return areaWindow(app) && liveShown(); }, [] { return true; }},
        };
        using Show = void (QWidget::*)();
        const std::pair<const char*, Show> sizes[] = {{"restore", &QWidget::showNormal},
                                                      {"minimise", &QWidget::showMinimized},
                                                      {"restore", &QWidget::showNormal},
                                                      {"maximise", &QWidget::showMaximized},
                                                      {"restore", &QWidget::showNormal}};
        for (const auto& [what, show] : sizes)
            steps.push_back({what, after(20), [&, show = show] {
                                 (areaWindow(app)->*show)();
                                 waited = 0;
                                 return true;
                             }});
        steps.push_back({"File > Exit", after(60), [&] { return ChooseInMenu(app, "&File", 'x'); }});
        RunSession(app, steps);
        for (const std::string& u : script.unexpected()) std::fprintf(stderr, "valgrind_overlay: also asked: %s\n", u.c_str());
        answered = script.ok();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return answered ? 0 : 1;
}
