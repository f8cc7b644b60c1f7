// File > Exit with a changed band window, as a person does it on the real
// widgets: an area-scan file opened through File > Open, Setup > Frequency
// Bands, Select 3rd Octave Bands pressed on the band window's bar, File >
// Exit and Yes to recalculating the bands. The band window's own close and
// the exit's both reach it: the program ends, once, with the bands written.
#include <gtest/gtest.h>

#include <string>

#include "app/leaveacq.h"
#include "app/resource.h"
#include "app/tavdoc.h"
#include "common/point.h"
#include "e2e/support/on_screen.h"
#include "platform/ui/control.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

class BandWindowOnScreen : public OnScreenTest {
protected:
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
};

TEST_F(BandWindowOnScreen, FileExitWithChangedBandsEndsTheProgram) {
    const std::string path = tempPath("bands_exit.arz");
    ASSERT_NO_FATAL_FAILURE(ScanInto(path));
    user().answerFile(path);
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&File", 'o'));
    CTavDoc* doc = nullptr;
    ASSERT_TRUE(RunUntil(
        [&] { return (doc = dynamic_cast<CTavDoc*>(app->m_pMainFrame->activeDocument())) && user().pending() == 0; }, 10));

    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&Setup", 'f'));
    ASSERT_TRUE(RunUntil([&] { return doc->m_pBandFrame != nullptr; }, 10));
    ASSERT_TRUE(ScreenUser::clickTool(main, "Select 3rd Octave Bands"));
    ASSERT_TRUE(RunUntil([&] { return doc->m_bThirdOctaveBands != 0; }, 10));

    user().answerBox(QMessageBox::Yes, "Band selection has changed");
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&File", 'x'));
    EXPECT_TRUE(RunUntil([] { return plat::quitRequested(); }, 10));
    EXPECT_EQ(user().pending(), 0u);
    EXPECT_TRUE(user().unexpected().empty()) << user().unexpected().front();
    Stop();

    // The file holds the third-octave bands asked for.
    CTavDoc stored;
    plat::ModalScript quiet;
    ASSERT_TRUE(stored.OnOpenDocument(path));
    EXPECT_GT(stored.m_ThirdOctaveBands.GetSize(), 0);
}

} // namespace
