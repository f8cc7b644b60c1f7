// The live video picture while the area window changes size, for valgrind's
// memcheck: the simulated board decides where its picture shows from the
// pixels the area view painted, which the sanitizers cannot follow into Qt.
// It starts the program, enters acquisition mode through View > Acquisition
// (OK to "Alignment not valid"), restores the maximised area window as its
// restore button does, minimises, restores and maximises it again, lets the
// live picture refresh after each, and ends with File > Exit. Exits with 0 when all of it happened.
#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "graphs/graphwiring.h"
#include "platform/base/text.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/private_root.h"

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

// The acquisition document's area window; null while there is none.
QMdiSubWindow* areaWindow(CTavApp& app) {
    if (!app.m_pAcqDoc || app.m_pAcqDoc->views().empty()) return nullptr;
    QWidget* w = app.m_pAcqDoc->views().front()->widget();
    while (w && !qobject_cast<QMdiSubWindow*>(w)) w = w->parentWidget();
    return qobject_cast<QMdiSubWindow*>(w);
}

struct Step {
    const char* what;
    std::function<bool()> ready;
    std::function<bool()> act;
};

} // namespace

int main() {
    const std::string root = MakePrivateTestRoot();
    plat::ensureGuiApplication();
    plat::pinNumericLocale();
    InstallAreaView();
    InstallGraphViews();
    int done = 0, failed = -1, total = 0, ticks = 0, changedAt = 0;
    {
        CTavApp app;
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_INVALID);
        std::vector<Step> steps = {
            {"View > Acquisition", [&] { return app.m_pMainFrame && app.m_pMainFrame->isVisible(); },
             [&] { return chooseInMenu(app, "&View", 'a'); }},
        };
        // The area window's buttons, each once the live picture (every 250
        // ms) has been laid again after the one before.
        using Show = void (QWidget::*)();
        const std::pair<const char*, Show> sizes[] = {{"restore", &QWidget::showNormal},
                                                      {"minimise", &QWidget::showMinimized},
                                                      {"restore", &QWidget::showNormal},
                                                      {"maximise", &QWidget::showMaximized},
                                                      {"restore", &QWidget::showNormal}};
        for (const auto& [what, show] : sizes)
            steps.push_back({what, [&] { return areaWindow(app) && ticks > changedAt + 20; }, [&, show = show] {
                                 (areaWindow(app)->*show)();
                                 changedAt = ticks;
                                 return true;
                             }});
        steps.push_back({"File > Exit", [&] { return ticks > changedAt + 60; },
                         [&] { return chooseInMenu(app, "&File", 'x'); }});
        total = int(steps.size());
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            ++ticks;
            if (done == int(steps.size()) || failed >= 0 || !steps[done].ready()) return;
            if (steps[done].act()) ++done;
            else failed = done;
        });
        driver.start(20);
        app.SetCommandLine({});
        app.run();
        for (const std::string& u : script.unexpected()) std::fprintf(stderr, "valgrind_overlay: also asked: %s\n", u.c_str());
        if (!script.ok()) failed = done;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    if (failed >= 0 || done < total) {
        std::fprintf(stderr, "valgrind_overlay: the session stopped at step %d\n", failed >= 0 ? failed : done);
        return 1;
    }
    return 0;
}
