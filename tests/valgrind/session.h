#pragma once
// Shared by the valgrind sessions of the program: the menu keys a user
// presses, and the steps that drive the program from its own loop.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/mainfrm.h"
#include "app/tav.h"
#include "areaview/areawiring.h"
#include "graphs/graphwiring.h"
#include "platform/base/text.h"
#include "resources/install.h"
#include "simulator/station.h"
#include "support/screen_user.h"

// What the program's main does before the application starts: its
// resources, the toolkit, the C locale for files, its views and the
// simulated station.
inline void PrepareSessionProgram() {
    res::InstallProgramResources();
    plat::ensureGuiApplication();
    plat::pinNumericLocale();
    InstallAreaView();
    InstallGraphViews();
    sim::offerStation();
}

// Opens the menu-bar popup `title` of the main frame and presses `mnemonic`
// in it, as a user does with the keyboard.
inline bool ChooseInMenu(CTavApp& app, const char* title, char mnemonic) {
    return app.m_pMainFrame && ScreenUser::chooseInMenu(app.m_pMainFrame->widget(), title, mnemonic);
}

// One step of a session: `ready` says when it may run, `act` runs it.
struct SessionStep {
    const char* what;
    std::function<bool()> ready;
    std::function<bool()> act;
};

// Runs the program with its command line empty, the steps each once it is
// ready for it, from the loop (every 20 ms), and returns when the program has
// ended. A step that fails, or is not ready within `patience` ticks, ends
// the process with 1: the program would wait for it for ever.
inline void RunSession(CTavApp& app, const std::vector<SessionStep>& steps, int patience = 3000) {
    size_t done = 0;
    int waiting = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (done == steps.size()) return;
        const bool ready = steps[done].ready();
        if ((ready && !steps[done].act()) || (!ready && ++waiting > patience)) {
            std::fprintf(stderr, "valgrind session: the step \"%s\" %s\n", steps[done].what,
                         ready ? "failed" : "was never ready");
            std::_Exit(1);
        }
        if (ready) ++done, waiting = 0;
    });
    driver.start(20);
    app.SetCommandLine({});
    app.run();
    if (done < steps.size()) {
        std::fprintf(stderr, "valgrind session: the program ended before the step \"%s\"\n", steps[done].what);
        std::_Exit(1);
    }
}
