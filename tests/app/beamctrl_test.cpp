// The beam-control bar: its hold, repeat and slide state machine against
// recording services, and its commands against the simulated station (the
// mirrors' D/A outputs and the vibrometer's focus motor).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "acquisition/video.h"
#include "app/beamctrl.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/tavapp_bench.h"
#include "platform/system/clock.h"
#include "platform/ui/frame.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/sim_instruments.h"
#include "simulator/sim_vibrometer.h"

namespace {

// The bar is driven through its own mouse, timer and update handlers rather than through real
// input, so a test decides when each tick happens. One fixture gives the bar callbacks that write
// into vectors and flags; the other starts the whole application and reads the beam position, the
// angles and the vibrometer's command log. A typical test presses at the centre of an item,
// delivers some ticks, releases, and compares what was sent. A press acts at once, so the expected
// counts are the ticks plus one.
plat::Point centreOf(const plat::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The callbacks capture this fixture, so the bar must not outlive the members below. Steps are
// recorded as button index and step count, focus commands as plain numbers in the order sent.
class BeamBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ensureGuiApplication();
        // The virtual clock and the failure handler are static settings that outlast the fixture;
        // TearDown puts both back for the tests that follow.
        plat::Clock::setVirtual(true);
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        guard = std::make_unique<plat::ModalScript>();
        CBeamCtrlBar::Services s;
        s.stepBeam = [this](int d, int n) { steps.emplace_back(d, n); };
        s.focusCommand = [this](int c) { focus.push_back(c); };
        s.blockIdle = [this](bool b) { blocked = b; };
        // The state is read through the fixture at each call, so a test can change it after the
        // bar has been made.
        s.measureState = [this] { return measureState; };
        s.refresh = [this] { ++refreshes; };
        bar = std::make_unique<CBeamCtrlBar>(s);
        frame = new plat::FrameWindow;
        ASSERT_TRUE(frame->createFrame("frame", plat::Rect(0, 0, 400, 300)));
        ASSERT_TRUE(bar->Create(*frame));
    }
    void TearDown() override {
        // The bar goes first, while the frame it was created in and the members its callbacks
        // write to still exist.
        bar.reset();
        frame->destroy();
        guard.reset();
        plat::ModalScript::setFailureHandler(nullptr);
        plat::Clock::setVirtual(false);
    }
    plat::Point at(int index) const { return centreOf(bar->ItemRect(index)); }
    // One timer tick as the loop delivers it.
    void Tick(u32 id, int n = 1) {
        // This calls the handler whether or not the timer is running, which lets a test deliver a
        // tick after a hold has ended.
        for (int i = 0; i < n; ++i) bar->OnTimer(id);
    }

    std::unique_ptr<plat::ModalScript> guard;
    std::unique_ptr<CBeamCtrlBar> bar;
    plat::FrameWindow* frame = nullptr;
    std::vector<std::pair<int, int>> steps;
    std::vector<int> focus;
    bool blocked = false;
    int measureState = 1;
    int refreshes = 0;
};

TEST_F(BeamBarTest, TheItemsFormThreeRowsOfMovesThenPanesGaugeAndFocus) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(bar->HitTestButton(at(i)), i);
        // For index 5, i / 3 * 3 is 3, the first button of its row, and i % 3 is 2, the top button
        // of its column.
        EXPECT_EQ(bar->ItemRect(i).top, bar->ItemRect(i / 3 * 3).top);
        EXPECT_EQ(bar->ItemRect(i).left, bar->ItemRect(i % 3).left);
    }
    EXPECT_GT(bar->ItemRect(3).top, bar->ItemRect(0).top);
    EXPECT_GT(bar->ItemRect(CBeamCtrlBar::kXPane).top, bar->ItemRect(6).top);
    EXPECT_GT(bar->ItemRect(CBeamCtrlBar::kFocusMinus).top, bar->ItemRect(CBeamCtrlBar::kGauge).top);
    EXPECT_EQ(bar->ItemRect(CBeamCtrlBar::kFocusMinus).top, bar->ItemRect(CBeamCtrlBar::kFocusPlus).top);
    plat::Rect pane;
    bar->GetAnglePaneRect(CBeamCtrlBar::kYPane, pane);
    const plat::Rect item = bar->ItemRect(CBeamCtrlBar::kYPane);
    EXPECT_EQ(pane.top, item.top + 10);
    EXPECT_EQ(pane.width(), 70);
    EXPECT_EQ(bar->HitTestButton({-5, -5}), -1);
}

TEST_F(BeamBarTest, AClickStepsOnceAndLeavesNoTimer) {
    bar->OnLButtonDown(at(1));
    EXPECT_TRUE(bar->hasTimer(CBeamCtrlBar::kMoveTimer));
    EXPECT_TRUE(blocked);
    bar->OnLButtonUp();
    // No tick is delivered here, so the single step comes from the press itself.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_FALSE(bar->hasTimer(CBeamCtrlBar::kMoveTimer));
    EXPECT_FALSE(blocked);
    EXPECT_FALSE(bar->IsHeld());
}

TEST_F(BeamBarTest, HoldingSpeedsUpEveryTwentyTicksToTenAtMost) {
    bar->OnLButtonDown(at(5));
    Tick(CBeamCtrlBar::kMoveTimer, 21);
    // The press and 21 ticks make 22 entries. Entry 0 is the press, entries 1 to 20 are the ticks
    // with one step, and entry 21 is the first with two.
    ASSERT_EQ(steps.size(), 22u);
    for (std::size_t i = 1; i <= 20; ++i) EXPECT_EQ(steps[i], std::make_pair(5, 1)) << i;
    EXPECT_EQ(steps[21], std::make_pair(5, 2));
    Tick(CBeamCtrlBar::kMoveTimer, 300);
    // After 321 ticks, one more step per twenty ticks would have passed ten long ago, so this
    // value shows the cap.
    EXPECT_EQ(steps.back(), std::make_pair(5, 10));
    bar->OnLButtonUp();
}

TEST_F(BeamBarTest, TheRepeatRunsOnTheLoopsTimer) {
    bar->OnLButtonDown(at(7));
    plat::pumpFor(plat::Clock::fromMs(52));
    bar->OnLButtonUp();
    // The press and about one step per 5 ms.
    EXPECT_GE(steps.size(), 9u);
    // Ten whole 5 ms periods fit into 52 ms, so with the press 11 steps are expected; the bounds
    // leave room for a tick more or less.
    EXPECT_LE(steps.size(), 12u);
    for (const auto& s : steps) EXPECT_EQ(s.first, 7);
}

TEST_F(BeamBarTest, SlidingChangesTheDirectionAndTheCentreStopsTheRepeat) {
    bar->OnLButtonDown(at(3));
    bar->OnMouseMove(at(0));
    Tick(CBeamCtrlBar::kMoveTimer);
    EXPECT_EQ(steps.back(), std::make_pair(0, 1));
    EXPECT_TRUE(bar->IsChecked(0) || refreshes > 0);
    bar->OnMouseMove(at(CBeamCtrlBar::kCentre));
    // Sliding onto the centre pauses the repeat, whereas pressing the centre first, as in the next
    // test, repeats the centring.
    EXPECT_FALSE(bar->IsRepeating());
    EXPECT_EQ(bar->Pressed(), -1);
    EXPECT_FALSE(bar->hasTimer(CBeamCtrlBar::kMoveTimer));
    // Back onto a move button the repeat goes on there.
    bar->OnMouseMove(at(2));
    EXPECT_TRUE(bar->IsRepeating());
    Tick(CBeamCtrlBar::kMoveTimer);
    EXPECT_EQ(steps.back().first, 2);
    // Off the bar it pauses.
    bar->OnMouseMove({-20, -20});
    EXPECT_FALSE(bar->IsRepeating());
    bar->OnLButtonUp();
    // The repeat was already paused when the button came up, yet the release must still unblock
    // idle processing.
    EXPECT_FALSE(blocked);
}

TEST_F(BeamBarTest, HoldingTheCentreRepeatsTheCentring) {
    bar->OnLButtonDown(at(CBeamCtrlBar::kCentre));
    Tick(CBeamCtrlBar::kMoveTimer, 3);
    bar->OnLButtonUp();
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{4, 1}, {4, 1}, {4, 1}, {4, 1}}));
}

TEST_F(BeamBarTest, FocusPlusSendsSlowOnceFastOnceAndStopOnRelease) {
    bar->OnLButtonDown(at(CBeamCtrlBar::kFocusPlus));
    // After 16 ticks the slow command still stands alone. The station test further down delivers
    // 17 and gets the fast one as well.
    Tick(CBeamCtrlBar::kFocusTimer, 16);
    EXPECT_EQ(focus, (std::vector<int>{3}));
    Tick(CBeamCtrlBar::kFocusTimer, 10);
    EXPECT_EQ(focus, (std::vector<int>{3, 4}));
    EXPECT_TRUE(bar->hasTimer(CBeamCtrlBar::kFocusTimer));
    bar->OnLButtonUp();
    EXPECT_EQ(focus, (std::vector<int>{3, 4, 2}));
    EXPECT_FALSE(bar->hasTimer(CBeamCtrlBar::kFocusTimer));
}

TEST_F(BeamBarTest, LeavingAFocusButtonStopsTheMotorAndComingBackResumes) {
    bar->OnLButtonDown(at(CBeamCtrlBar::kFocusMinus));
    bar->OnMouseMove(at(CBeamCtrlBar::kFocusPlus));
    // The press sends 1 and leaving sends the stop command 2. The plus button under the pointer
    // sends nothing, because the hold belongs to the button that was pressed.
    EXPECT_EQ(focus, (std::vector<int>{1, 2}));
    EXPECT_FALSE(bar->hasTimer(CBeamCtrlBar::kFocusTimer));
    bar->OnMouseMove(at(CBeamCtrlBar::kFocusMinus));
    EXPECT_TRUE(bar->hasTimer(CBeamCtrlBar::kFocusTimer));
    Tick(CBeamCtrlBar::kFocusTimer);
    EXPECT_EQ(focus, (std::vector<int>{1, 2, 1}));
    bar->OnLButtonUp();
    EXPECT_EQ(focus.back(), 2);
}

TEST_F(BeamBarTest, DuringAnAreaScanTheMovesAreDisabledAndInert) {
    measureState = 2;
    bar->updateCommandUi();
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(bar->IsEnabled(i)) << i;
    EXPECT_TRUE(bar->IsEnabled(CBeamCtrlBar::kFocusPlus));
    // The press lands on a disabled move button: it must neither step, nor start a hold, nor leave
    // a timer behind.
    bar->OnLButtonDown(at(1));
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(bar->IsHeld());
    EXPECT_FALSE(bar->hasTimer(CBeamCtrlBar::kMoveTimer));
}

TEST_F(BeamBarTest, TheUpdatePassChecksTheHeldButton) {
    bar->OnLButtonDown(at(8));
    // The check mark is read after an update pass, both while the button is held and after its
    // release.
    bar->updateCommandUi();
    EXPECT_TRUE(bar->IsChecked(8));
    EXPECT_FALSE(bar->IsChecked(7));
    bar->OnLButtonUp();
    bar->updateCommandUi();
    EXPECT_FALSE(bar->IsChecked(8));
}

TEST_F(BeamBarTest, ALevelAboveTheGaugeIsIgnoredButRepaints) {
    bar->SetSignalLevel(25);
    EXPECT_EQ(bar->GaugeValue(), 25);
    const int paints = bar->PaintCount();
    bar->SetSignalLevel(41);
    // The level 41 leaves the old 25 in place while 40 is accepted below, so 40 is the top of the
    // range.
    EXPECT_EQ(bar->GaugeValue(), 25);
    EXPECT_GT(bar->PaintCount(), paints);
    bar->SetSignalLevel(40);
    EXPECT_EQ(bar->GaugeValue(), 40);
}

// A message box that comes up while a button is held takes the mouse: the
// hold must end as on a release, or the beam would keep stepping.
TEST_F(BeamBarTest, LosingTheMouseWhileHeldEndsTheHold) {
    bar->OnLButtonDown(at(CBeamCtrlBar::kFocusPlus));
    bar->OnCaptureChanged();
    EXPECT_FALSE(bar->IsHeld());
    EXPECT_FALSE(bar->hasTimer(CBeamCtrlBar::kFocusTimer));
    EXPECT_EQ(focus.back(), 2);
    EXPECT_FALSE(blocked);
    bar->OnLButtonDown(at(0));
    bar->OnCaptureChanged();
    EXPECT_FALSE(bar->hasTimer(CBeamCtrlBar::kMoveTimer));
    const std::size_t n = steps.size();
    // These ticks stand for late ones arriving after the hold has ended; they must not move the
    // beam.
    Tick(CBeamCtrlBar::kMoveTimer, 5);
    EXPECT_EQ(steps.size(), n);
    EXPECT_FALSE(blocked);
}

TEST_F(BeamBarTest, TheAnglesAreKeptForThePanes) {
    const float angles[2] = {1.5f, -2.25f};
    bar->SetBeamAngles(angles);
    EXPECT_FLOAT_EQ(bar->Angles()[0], 1.5f);
    EXPECT_FLOAT_EQ(bar->Angles()[1], -2.25f);
}

// --- on the simulated station -----------------------------------------------------

class BeamBarStationTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        ASSERT_TRUE(Start({"-Embedding"}));
        // The script has to exist before the switch to the acquisition view, which brings up the
        // alignment message.
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_INVALID);
        app->OnViewAcquisition();
        // The main frame owns the bar; the fixture only borrows the pointer. A bar of another type
        // gives null and stops the set-up at the check below.
        bar = dynamic_cast<CBeamCtrlBar*>(app->m_pMainFrame->BeamControlBar());
        ASSERT_NE(bar, nullptr);
    }
    plat::Point at(int index) const { return centreOf(bar->ItemRect(index)); }
    CBeamCtrlBar* bar = nullptr;
};

TEST_F(BeamBarStationTest, ItIsShownInAcquisitionAndMovesTheMirrors) {
    EXPECT_TRUE(bar->isBarVisible());
    app->m_LiveVideo.MoveBeamTo(0, 0);
    bar->OnLButtonDown(at(1));   // up: one step of 16 counts in -Y
    bar->OnLButtonUp();
    EXPECT_EQ(app->m_LiveVideo.m_nBeamX, 0);
    EXPECT_EQ(app->m_LiveVideo.m_nBeamY, -16);
    // The application shows the new angles on the bar.
    float angles[2];
    app->m_LiveVideo.GetBeamAngles(angles);
    EXPECT_FLOAT_EQ(bar->Angles()[1], angles[1]);
    // The count went to -16 but the angle shown is positive: the Y angle has the opposite sign to
    // the Y count.
    EXPECT_GT(bar->Angles()[1], 0.0f);
    bar->OnLButtonDown(at(5));   // right, held for 21 ticks: 21 x 16 + 32
    for (int i = 0; i < 21; ++i) bar->OnTimer(CBeamCtrlBar::kMoveTimer);
    bar->OnLButtonUp();
    // The press gives 16, the first twenty ticks 320 and the 21st tick a double step of 32, 368 in
    // all.
    EXPECT_EQ(app->m_LiveVideo.m_nBeamX, 16 + 20 * 16 + 32);
    bar->OnLButtonDown(at(CBeamCtrlBar::kCentre));
    bar->OnLButtonUp();
    EXPECT_EQ(app->m_LiveVideo.m_nBeamX, 0);
    EXPECT_EQ(app->m_LiveVideo.m_nBeamY, 0);
}

TEST_F(BeamBarStationTest, FocusGoesToTheVibrometersMotor) {
    auto vib = sim::simVibController();
    ASSERT_NE(vib, nullptr);
    // Commands logged during start-up are dropped, so the list below holds just what this hold
    // caused.
    vib->clearCommands();
    bar->OnLButtonDown(at(CBeamCtrlBar::kFocusPlus));
    for (int i = 0; i < 17; ++i) bar->OnTimer(CBeamCtrlBar::kFocusTimer);
    bar->OnLButtonUp();
    std::vector<std::string> motor;
    for (const std::string& c : vib->commands())
        if (c == "l" || c == "L" || c == "N" || c == "r" || c == "R") motor.push_back(c);
    // These letters are the slow, fast and stop commands that the recording fixture sees as 3, 4
    // and 2.
    EXPECT_EQ(motor, (std::vector<std::string>{"l", "L", "N"}));
    EXPECT_FALSE(app->m_bIdleBlocked);
}

TEST_F(BeamBarStationTest, TheStatusPollFillsTheGauge) {
    bar->SetSignalLevel(0);
    app->PollVibrometerStatus();
    // A level of 0 could not be told from the reset above, and one beyond the maximum would be
    // ignored by the gauge, so both are ruled out before the comparison.
    ASSERT_GT(app->m_nVibLevel, 0);
    ASSERT_LE(app->m_nVibLevel, CBeamCtrlBar::kGaugeMax);
    EXPECT_EQ(bar->GaugeValue(), app->m_nVibLevel);
}

} // namespace
