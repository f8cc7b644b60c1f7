// The three modes and the measure states of the program on the simulated
// station.
#include <gtest/gtest.h>

#include <functional>

#include "acquisition/adcboard.h"
#include "app/leaveacq.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "app/wiring.h"
#include "platform/base/text.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

// Drives the started program through its presentation, acquisition and lock-in modes and checks
// what each switch leaves behind: mode flags, windows, bars, timers, documents and the measure
// state. Each test starts from a fresh fixture in presentation and calls the application's command
// handlers directly. Questions and messages are answered by a script that must exist before the
// call that raises them. In the measure state 1 is ready, 3 is aligning and 4 is defining the
// scanning area. The alignment flag decides whether entering acquisition ends in 1 or 3, so a test
// sets it first when it wants to begin at ready.
class ModesTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        ASSERT_TRUE(Start({"-Embedding"}));
        frame = app->m_pMainFrame;
    }
    // Enters acquisition mode; the scanner is not aligned yet.
    void EnterAcquisition() {
        // The script has to be in place before the mode is entered, because the message comes up
        // inside that call.
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_INVALID);
        app->OnViewAcquisition();
        EXPECT_TRUE(script.ok());
        // A fatal assertion returns only from this helper, so the calling test goes on after it
        // fails.
        ASSERT_FALSE(script.asked().empty());
        EXPECT_EQ(script.asked()[0].flags, plat::mb::Ok);
    }
    // Sets just the validity flag and leaves the measure state alone. Called before entering
    // acquisition it avoids the alignment message and gives state 1; called while in state 3 it
    // lets the next align command leave that state.
    void AlignScanner() { app->m_LiveVideo.m_bTransformValid = 1; }
    CMainFrame* frame = nullptr;
};

TEST_F(ModesTest, AcquisitionOpensTheAreaAndAnalyzerWindowsAndAsksForAlignment) {
    EnterAcquisition();
    EXPECT_TRUE(app->m_bAcquisitionMode);
    EXPECT_FALSE(app->m_bLockInMode);
    ASSERT_NE(app->m_pAcqDoc, nullptr);
    EXPECT_EQ(frame->mdiChildren().size(), 2u);
    EXPECT_EQ(app->m_pAcqDoc->views().size(), 2u);
    // The tool bars of the mode, the status poll and the live picture.
    EXPECT_FALSE(frame->PresentationToolBar().isBarVisible());
    EXPECT_TRUE(frame->AcquisitionToolBar().isBarVisible());
    EXPECT_TRUE(frame->hasTimer(ID_TIMER_VIB_STATUS));
    EXPECT_TRUE(frame->hasTimer(ID_TIMER_LIVE_VIDEO));
    // Without a valid alignment it ends aligning, the area window maximised.
    EXPECT_EQ(app->MeasureState, 3);
    // The first view of the acquisition document belongs to the area window, and its parent frame
    // is the MDI child whose size is checked.
    auto* area = dynamic_cast<plat::MdiChild*>(app->m_pAcqDoc->views().front()->parentFrame());
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isMaximized());
    // The point selection bar must start out with the document's own grid width, not a value left
    // from elsewhere.
    EXPECT_EQ(frame->PointSelBar().AppliedX(), app->m_pAcqDoc->m_Grid.GetNx());
}

TEST_F(ModesTest, LeavingAlignmentWithTooFewPointsShowsAMessageAndStays) {
    EnterAcquisition();
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_TOO_FEW);
    // The align command is a toggle: in state 3 it tries to leave. With the flag still 0 it is
    // refused, so the state stays 3; after the flag is set the same call gives 1.
    app->OnSetupAlignCoordinates();
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].flags, plat::mb::Ok);
    EXPECT_EQ(app->MeasureState, 3);
    AlignScanner();
    app->OnSetupAlignCoordinates();
    EXPECT_EQ(app->MeasureState, 1);
}

TEST_F(ModesTest, ScanningAreaTwiceReturnsToReadyAndRestoresTheWindow) {
    AlignScanner();
    app->OnViewAcquisition();
    ASSERT_EQ(app->MeasureState, 1);
    auto* area = dynamic_cast<plat::MdiChild*>(app->m_pAcqDoc->views().front()->parentFrame());
    ASSERT_NE(area, nullptr);
    // Not maximised at the start, so the later checks can tell a restored window from one that was
    // never changed.
    ASSERT_FALSE(area->isMaximized());
    // The whole walk through the states is 1, 4, 3, 1, 4, 1. The window is maximised in 3 and 4
    // and restored only on reaching 1, while the point selection bar shows only in 4.
    app->OnSetupScanningArea();
    EXPECT_EQ(app->MeasureState, 4);
    EXPECT_TRUE(area->isMaximized());
    EXPECT_TRUE(frame->PointSelBar().isBarVisible());
    // From defining the area straight to aligning keeps the window maximised.
    app->OnSetupAlignCoordinates();
    EXPECT_EQ(app->MeasureState, 3);
    EXPECT_TRUE(area->isMaximized());
    EXPECT_FALSE(frame->PointSelBar().isBarVisible());
    app->OnSetupAlignCoordinates();
    EXPECT_EQ(app->MeasureState, 1);
    EXPECT_FALSE(area->isMaximized());
    app->OnSetupScanningArea();
    app->OnSetupScanningArea();
    EXPECT_EQ(app->MeasureState, 1);
    EXPECT_FALSE(area->isMaximized());
    EXPECT_FALSE(frame->PointSelBar().isBarVisible());
}

TEST_F(ModesTest, FromPresentationWithWindowsOpenItAsksFirstAndNoChangesNothing) {
    AlignScanner();
    const std::string file = TestDocumentFile("open.tst");
    // An open document is what makes the switch ask; its single window must still be there after
    // the answer No.
    ASSERT_NE(app->openDocumentFile(file), nullptr);
    plat::ModalScript script;
    script.answerMessage(plat::id::No, IDS_LEAVE_PRESENTATION);
    app->OnViewAcquisition();
    EXPECT_TRUE(script.ok());
    EXPECT_FALSE(app->m_bAcquisitionMode);
    EXPECT_EQ(frame->mdiChildren().size(), 1u);
}

TEST_F(ModesTest, PresentationClosesTheWindowsStopsThePollAndForgetsTheLastFile) {
    AlignScanner();
    app->OnViewAcquisition();
    app->SetLastMeasurementFile(TestDocumentFile("last.tst"));
    // Together with the file name set above, this makes the return to presentation open that file
    // again.
    app->m_bReopenLastFile = true;
    plat::ModalScript script;
    // The question text is checked inside the answer, while the dialog is up.
    script.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window& w) {
        EXPECT_EQ(dynamic_cast<CLeaveAcqDlg&>(w).m_strQuestion, plat::loadString(IDS_LEAVE_ACQUISITION));
        return plat::id::Ok;
    });
    app->OnViewPresentation();
    EXPECT_TRUE(script.ok());
    EXPECT_FALSE(app->m_bAcquisitionMode);
    EXPECT_EQ(app->m_pAcqDoc, nullptr);
    EXPECT_FALSE(frame->hasTimer(ID_TIMER_VIB_STATUS));
    EXPECT_FALSE(frame->hasTimer(ID_TIMER_LIVE_VIDEO));
    EXPECT_TRUE(frame->PresentationToolBar().isBarVisible());
    // The last scan file opened again, and then forgotten.
    EXPECT_GE(TraceIndex("Opened last.tst"), 0);
    // The two acquisition windows are gone and the one left belongs to the reopened file.
    EXPECT_EQ(frame->mdiChildren().size(), 1u);
    EXPECT_TRUE(app->m_strLastFile.empty());
}

TEST_F(ModesTest, LeavingAcquisitionCanBeRefused) {
    AlignScanner();
    app->OnViewAcquisition();
    plat::ModalScript script;
    script.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window& w) {
        EXPECT_EQ(dynamic_cast<CLeaveAcqDlg&>(w).m_strQuestion, plat::loadString(IDS_LEAVE_ACQUISITION));
        // Cancel must leave the mode and both of its windows as they were.
        return plat::id::Cancel;
    });
    app->OnViewPresentation();
    EXPECT_TRUE(app->m_bAcquisitionMode);
    EXPECT_EQ(frame->mdiChildren().size(), 2u);
}

TEST_F(ModesTest, LockInAcquisitionFromAcquisitionAsksFirstAndShowsOneWindow) {
    AlignScanner();
    app->OnViewAcquisition();
    plat::ModalScript script;
    // Switching between the two acquisition modes asks with a Yes/No message, whereas going to
    // presentation uses the CLeaveAcqDlg dialog.
    script.answerMessage(plat::id::Yes, IDS_LEAVE_ACQUISITION);
    app->OnViewLockInAcquisition();
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(app->m_bLockInMode);
    EXPECT_EQ(app->MeasureState, 1);
    EXPECT_EQ(frame->mdiChildren().size(), 1u);
    // Back to acquisition asks the lock-in question.
    plat::ModalScript back;
    back.answerMessage(plat::id::Yes, IDS_LEAVE_LOCKIN);
    app->OnViewAcquisition();
    EXPECT_TRUE(back.ok());
    EXPECT_FALSE(app->m_bLockInMode);
    EXPECT_EQ(app->m_pLockInBar, nullptr);
}

TEST_F(ModesTest, PresentationAfterLockInIsPresentationForTheNextMode) {
    AlignScanner();
    app->OnViewLockInAcquisition();
    ASSERT_TRUE(app->m_bLockInMode);
    plat::ModalScript leave;
    leave.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window&) { return plat::id::Ok; });
    app->OnViewPresentation();
    EXPECT_FALSE(app->m_bLockInMode);
    // Opens a window so that the next switch has something to ask about. The question must then be
    // the presentation one, which shows that nothing of lock-in is still remembered.
    ASSERT_NE(app->openDocumentFile(TestDocumentFile("open.tst")), nullptr);
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes, IDS_LEAVE_PRESENTATION);
    app->OnViewAcquisition();
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(app->m_bAcquisitionMode);
}

TEST_F(ModesTest, TheGridSizeOfThePointSelectionBarReachesTheDocumentOnlyInAcquisition) {
    // No acquisition document exists yet, so this call has to get by without one.
    app->SetGridSize(7, 5);   // presentation: nothing to change
    AlignScanner();
    app->OnViewAcquisition();
    // Changing the text of the box is enough: the grid follows at once, with no further command.
    frame->PointSelBar().BoxX().setWindowText("12");
    EXPECT_EQ(app->m_pAcqDoc->m_Grid.GetNx(), 12);
}

// Idle processing is the update pass over the menus and bars: counted by an
// update client of the test's own.
TEST_F(ModesTest, IdleProcessingIsHeldBackWhileBlockedOrSuppressed) {
    int passes = 0;
    const int token = app->addUpdateClient([&] { ++passes; });
    // Gives the number of passes a single step causes, so each expectation stands apart from the
    // total so far.
    const auto passesOf = [&](const std::function<void()>& step) {
        const int before = passes;
        step();
        return passes - before;
    };
    EXPECT_EQ(passesOf([&] { EXPECT_FALSE(app->onIdle(0)); }), 1);
    EXPECT_EQ(passesOf([&] { app->onIdle(1); }), 0);   // only the first idle step updates

    // Suppressed: one last pass as it begins, none while it lasts but a forced one.
    EXPECT_EQ(passesOf([&] { app->SuppressIdle(true); }), 1);
    EXPECT_EQ(app->m_nSuppressIdle, 1);
    EXPECT_EQ(passesOf([&] { EXPECT_FALSE(app->onIdle(0)); }), 0);
    // A count of -1 forces a pass even while idle processing is suppressed.
    EXPECT_EQ(passesOf([&] { app->onIdle(-1); }), 1);
    // Ending the suppression makes no pass by itself; the next first idle step does.
    EXPECT_EQ(passesOf([&] { app->SuppressIdle(false); }), 0);
    EXPECT_EQ(passesOf([&] { app->onIdle(0); }), 1);

    // Below 0 it stays 0, with a trace, and idle processing goes on.
    app->SuppressIdle(false);
    // The count was already 0, so the extra release would have made it -1; it is held at 0.
    EXPECT_EQ(app->m_nSuppressIdle, 0);
    EXPECT_GE(TraceIndex("SuppressIdle has become negative!"), 0);
    EXPECT_EQ(passesOf([&] { app->onIdle(0); }), 1);

    // Blocked: the same.
    EXPECT_EQ(passesOf([&] { app->BlockIdle(true); }), 1);
    EXPECT_TRUE(app->m_bIdleBlocked);
    EXPECT_EQ(passesOf([&] { app->onIdle(0); }), 0);
    EXPECT_EQ(passesOf([&] { app->BlockIdle(false); }), 0);
    EXPECT_FALSE(app->m_bIdleBlocked);
    EXPECT_EQ(passesOf([&] { app->onIdle(0); }), 1);
    // The client refers to the local counter, so it has to be removed before the test returns.
    app->removeUpdateClient(token);
}

TEST_F(ModesTest, SetMeasureStateWithoutTheAcquisitionDocumentOnlyChangesTheState) {
    // Presentation may keep states 3 and 4 after the document has gone.
    app->SetMeasureState(4);
    EXPECT_EQ(app->MeasureState, 4);
    app->SetMeasureState(1);
    EXPECT_EQ(app->MeasureState, 1);
}

} // namespace

namespace {

TEST_F(ModesTest, ADamagedLastSetShowsItsMessageAndTheModeIsEnteredAllTheSame) {
    const std::string path = CTavDoc::SettingsFilePath();
    // The file is 300 bytes: the first 16 are the heading text, copied without its terminating
    // zero, and the other 284 are all 0x5A.
    std::vector<u8> garbage(300, 0x5A);
    const char* head = "TAV 320 Settings";
    std::copy(head, head + 16, garbage.begin());
    writeFile(path, garbage);
    AlignScanner();
    // Taken before the failed load, to show that the board keeps its range and gets nothing from
    // the damaged file.
    const double range = app->m_pAdcBoard->m_dRangeB;
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_LAST_SET_FAILED);
    app->OnViewAcquisition();
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(app->m_bAcquisitionMode);
    EXPECT_EQ(app->m_pAdcBoard->m_dRangeB, range);
}

TEST_F(ModesTest, SettingsSavedOnLeavingAlignmentComeBackOnTheNextEntry) {
    EnterAcquisition();
    app->m_pAdcBoard->m_nAverages = 17;
    AlignScanner();
    app->OnSetupAlignCoordinates();   // leaving state 3 saves "Last.set"
    ASSERT_EQ(app->MeasureState, 1);
    // Overwrites the saved 17, so that the value can only come back from the file. Finding 17 at
    // the end also shows that going to presentation did not save the 3 over it.
    app->m_pAdcBoard->m_nAverages = 3;
    plat::ModalScript script;
    script.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window&) { return plat::id::Ok; });
    app->OnViewPresentation();
    app->OnViewAcquisition();
    EXPECT_EQ(app->m_pAdcBoard->m_nAverages, 17);
}

} // namespace

namespace {

// Entering lock-in acquisition leaves its window active with the keys, as
// entering acquisition does: F5 opens the settings at once, without a click.
TEST_F(ModesTest, AfterEnteringLockInItsWindowIsActiveAndTakesTheKeys) {
    AlignScanner();
    app->OnViewLockInAcquisition();
    ASSERT_NE(app->m_pAcqDoc, nullptr);
    auto* area = dynamic_cast<plat::MdiChild*>(app->m_pAcqDoc->views().front()->parentFrame());
    EXPECT_EQ(frame->activeChild(), area);
    plat::Window* focus = plat::Window::focus();
    ASSERT_NE(focus, nullptr);
    bool opened = false;
    // The hook is shared by the whole program, so the original is kept and put back; the
    // replacement refers to a local of this test and must not outlive it.
    const auto saved = wiring::RunAcquisitionSheet;
    // Stands in for the settings sheet: it notes the call and returns false without showing
    // anything.
    wiring::RunAcquisitionSheet = [&](int&) {
        opened = true;
        return false;
    };
    // The key goes to whichever window holds the focus, not to the area window by name, so the
    // test fails if entering the mode left the focus where F5 does not work.
    plat::input::keyDown(*focus, plat::key::F5);
    plat::pumpEvents();   // the accelerator's command runs from the loop
    wiring::RunAcquisitionSheet = saved;
    EXPECT_TRUE(opened);
}

} // namespace
