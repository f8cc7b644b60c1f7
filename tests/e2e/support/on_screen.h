#pragma once
// The whole program on the simulated station and the virtual clock with the
// real message boxes and file dialogs, driven by a person at the screen
// (ScreenUser) through the real menus, keys and buttons.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/leaveacq.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tavdoc.h"
#include "app/support/tavapp_bench.h"
#include "areaview/areawiring.h"
#include "common/point.h"
#include "platform/system/clock.h"
#include "platform/ui/control.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/screen_user.h"

class OnScreenTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        ASSERT_TRUE(Start());
        // No script: the person answers what the program shows.
        guard.reset();
        person = std::make_unique<ScreenUser>();
        main = app->m_pMainFrame->widget();
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        person.reset();
        TavAppTest::TearDown();
    }
    // Runs the program's loop until `done` holds, at most `seconds` of clock time.
    static bool RunUntil(const std::function<bool()>& done, double seconds) {
        return plat::pumpUntil(done, plat::Clock::fromMs(i64(seconds * 1000)));
    }
    ScreenUser& user() { return *person; }
    // A 2 x 2 area scan into `path` by the program's commands under a
    // script (the band of 5 Hz to 1 kHz holds third octaves), the program
    // back in presentation mode afterwards.
    void ScanInto(const std::string& path) {
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_INVALID);
        app->OnViewAcquisition();
        app->SetGridSize(2, 2);
        CScanPoints& grid = app->m_pAcqDoc->m_Grid;
        for (int p = 0; p < grid.GetCount(); ++p) grid.SetStatus(p, SPS_SELECTED);
        script.answerFile(path).answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
        app->OnStartAreaScan();
        ASSERT_TRUE(RunUntil([&] { return !app->m_bRunning; }, 60));
        script.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window& w) {
            auto* open = dynamic_cast<CLeaveAcqDlg&>(w).itemAs<plat::Button>(CLeaveAcqDlg::IDC_OPEN_LAST_SCAN);
            if (open->getCheck() == 1) open->click();
            return plat::id::Ok;
        });
        app->OnViewPresentation();
        ASSERT_TRUE(script.ok());
        ASSERT_FALSE(app->m_bAcquisitionMode);
    }
    // `path` opened by the user through File > Open: its document once the
    // program has opened it and answered the dialog, else null.
    CTavDoc* OpenByFileMenu(const std::string& path) {
        user().answerFile(path);
        if (!ScreenUser::chooseInMenu(main, "&File", 'o')) return nullptr;
        CTavDoc* doc = nullptr;
        const bool opened = RunUntil(
            [&] { return (doc = dynamic_cast<CTavDoc*>(app->m_pMainFrame->activeDocument())) && user().pending() == 0; }, 10);
        return opened ? doc : nullptr;
    }

    QWidget* main = nullptr;
    std::unique_ptr<ScreenUser> person;   // once the toolkit runs
};
