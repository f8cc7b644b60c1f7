// The scan engine's commands on the simulated station: the serpentine point
// order, starting without a selection, nothing left to continue or
// remeasure, the settle time before the first point, and single-point
// measurement at the beam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "acquisition/adcboard.h"
#include "acquisition/lockin.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/scan_bench.h"
#include "app/tavdoc.h"
#include "platform/system/clock.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/rig.h"
#include "simulator/sim_pc430.h"
#include "simulator/station.h"
#include "support/test_files.h"

using plat::Clock;

namespace {

// --- point order ------------------------------------------------------------------

struct OrderCase {
    // Becomes the last part of the test's name through the suite's name generator, so it has to be
    // unique and made of letters, digits or underscores.
    const char* name;
    // Columns and rows. Points are numbered row by row, so in a 3 by 2 grid point 4 is the middle
    // of the second row.
    int nx, ny;
    // True runs along the rows, false along the columns.
    bool mainDirX;
    // Leaves the statuses as EnterAcquisition set them, which the expected orders take to be a
    // fully selected grid.
    bool all;
    std::vector<int> selected;   // when not all
    std::vector<int> order;
};

class ScanOrderTest : public ScanTest, public ::testing::WithParamInterface<OrderCase> {};

// Walks the grid through the engine's own iteration without measuring: FindFirstScanPoint and
// NextScanPoint leave the current point in m_nPointIndex and return false when none is left.
TEST_P(ScanOrderTest, VisitsTheSelectedPointsInSerpentineOrder) {
    const OrderCase& c = GetParam();
    EnterAcquisition(false, c.nx, c.ny);
    app->m_bMainDirX = c.mainDirX;
    if (!c.all) {
        // The grid does not start out empty, so all statuses are cleared before the case's own
        // selection goes in.
        for (int i = 0; i < Grid().GetCount(); ++i) Grid().SetStatus(i, 0);
        for (int i : c.selected) Grid().SetStatus(i, SPS_SELECTED);
    }
    std::vector<int> visited;
    // The index is read before NextScanPoint moves it on. With nothing selected the first call
    // already returns false and the list stays empty.
    for (bool more = app->FindFirstScanPoint(); more; more = app->NextScanPoint()) visited.push_back(app->m_nPointIndex);
    EXPECT_EQ(visited, c.order);
}

// Direction follows the row's own number, not how many rows were visited: points 3, 4, 5 form row
// 1 and come out as 5, 4, 3 although row 0 is empty. With row 1 empty, row 2 still runs forwards
// as 6, 7, 8. Columns obey the same rule, so column 1 of a 3 by 2 grid gives 4, 1.
INSTANTIATE_TEST_SUITE_P(
    Grids, ScanOrderTest,
    ::testing::Values(OrderCase{"MainDirectionX", 3, 2, true, true, {}, {0, 1, 2, 5, 4, 3}},
                      OrderCase{"MainDirectionY", 3, 2, false, true, {}, {0, 3, 4, 1, 2, 5}},
                      OrderCase{"OddRowBackwards", 3, 2, true, false, {3, 4, 5}, {5, 4, 3}},
                      OrderCase{"EmptyRowPassedOver", 3, 3, true, false, {0, 1, 2, 6, 7, 8}, {0, 1, 2, 6, 7, 8}},
                      OrderCase{"EmptyColumnPassedOver", 3, 2, false, false, {0, 3, 2, 5}, {0, 3, 2, 5}},
                      OrderCase{"OddColumnUpwards", 3, 2, false, false, {1, 4}, {4, 1}},
                      OrderCase{"NothingSelected", 2, 2, true, false, {}, {}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

struct DueCase {
    u16 status;
    bool due;
};

class RemeasureDueTest : public ScanTest, public ::testing::WithParamInterface<DueCase> {};

// On a grid of one point the result of FindFirstScanPoint is the verdict on that point's status.
TEST_P(RemeasureDueTest, APointIsDueWhenSelectedAndNotValidOrAtLowLevel) {
    EnterAcquisition(false, 1, 1);
    Grid().SetStatus(0, GetParam().status);
    // The mode flag is set by hand, because the search is called here without the remeasure
    // command.
    app->m_bRemeasureMode = true;
    EXPECT_EQ(app->FindFirstScanPoint(), GetParam().due);
}

// A point that is selected but was never measured is due as well, while SPS_VALID alone is not,
// since the selection is missing.
INSTANTIATE_TEST_SUITE_P(Statuses, RemeasureDueTest,
                         ::testing::Values(DueCase{SPS_MEASURED, false}, DueCase{SPS_MEASURED_LOW_LEVEL, true},
                                           DueCase{SPS_MEASURED_OVERRANGE, true}, DueCase{SPS_TRIGGER_TIMEOUT, true},
                                           DueCase{SPS_MEASURED_FRAMES_INVALID, true}, DueCase{SPS_SELECTED, true},
                                           DueCase{0, false}, DueCase{SPS_VALID, false}));

// --- starting, continuing, remeasuring ------------------------------------------

TEST_F(ScanTest, StartWithoutASelectionAsksAndNoChangesNothing) {
    EnterAcquisition(false, 2, 2);
    // Nothing is selected, so the start has to ask. Point 2 carries a status of its own, which
    // would be lost if No still touched the grid.
    for (int i = 0; i < 4; ++i) Grid().SetStatus(i, i == 2 ? SPS_INVALID : 0);
    plat::ModalScript script;
    // The answer is queued before the command, because the question comes up while the command is
    // running.
    script.answerMessage(plat::id::No, IDS_SELECT_ALL_POINTS);
    Command(ID_START_AREA_SCAN);
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(Grid().GetStatus(2), SPS_INVALID);
    EXPECT_EQ(app->MeasureState, 1);
    EXPECT_FALSE(app->m_bRunning);
}

TEST_F(ScanTest, StartWithoutASelectionSelectsAllOnYesAndACancelledFileStartsNothing) {
    // Lock-in mode and the other mode have to behave alike here, and the trace tells which of them
    // failed.
    for (bool lockIn : {false, true}) {
        SCOPED_TRACE(lockIn);
        EnterAcquisition(lockIn, 2, 2);
        for (int i = 0; i < 4; ++i) Grid().SetStatus(i, i == 2 ? SPS_INVALID : 0);
        // A scan stopped earlier: Continue would be offered.
        app->m_bScanStopped = app->m_bScanFinished = true;
        plat::ModalScript script;
        // Two boxes in this order: the question about the selection, then the file dialog, where
        // nullopt stands for cancelling.
        script.answerMessage(plat::id::Yes, IDS_SELECT_ALL_POINTS).answerFile(std::nullopt);
        Command(ID_START_AREA_SCAN);
        EXPECT_TRUE(script.ok());
        // The selection made by Yes survives the cancelled file, and it replaces the invalid
        // status of point 2 too.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Grid().GetStatus(i), SPS_SELECTED) << i;
        EXPECT_FALSE(app->m_bRunning);
        // Neither mode offers Continue into the file of an earlier scan.
        EXPECT_FALSE(app->m_bScanStopped);
        EXPECT_FALSE(app->m_bScanFinished);
        // Closes this pass down before the loop enters acquisition again in the other mode.
        Stop();
    }
}

TEST_F(ScanTest, NothingToContinueOrRemeasureShowsItsMessageAndStartsNothing) {
    EnterAcquisition(false, 2, 1);
    // With both points measured and valid, Continue finds nothing unmeasured and Remeasure nothing
    // due.
    Grid().SetStatus(0, SPS_MEASURED);
    Grid().SetStatus(1, SPS_MEASURED);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_NO_UNMEASURED_POINTS).answerMessage(plat::id::Ok, IDS_NO_INVALID_POINTS);
    // The handlers are called directly, so whether the commands are enabled plays no part. Their
    // order matches that of the scripted answers.
    app->OnContinueMeasurement();
    app->OnRemeasureInvalidPoints();
    EXPECT_TRUE(script.ok());
    // Plain boxes with their OK button.
    for (const auto& asked : script.asked()) EXPECT_EQ(asked.flags, plat::mb::Ok) << asked.stringId;
    EXPECT_FALSE(app->m_bRunning);
    EXPECT_EQ(app->MeasureState, 1);
}

// The first data set of a scan starts only once the beam has settled on the
// first point: Start, Continue and Remeasure alike.
TEST_F(ScanTest, TheFirstPointWaitsForTheBeamToSettle) {
    EnterAcquisition(false, 2, 2);
    FftSetup setup;
    setup.lines = 400;   // a record longer than the first tick
    Configure(setup);
    Excite();
    CAdcBoard& board = *app->m_pAdcBoard;
    const auto settled = [&] {
        // The settle time is in microseconds. Without this lower bound the comparison below could
        // pass with hardly any wait at all.
        EXPECT_GE(app->m_nSettleTime, 20000);   // a long jump
        // Subtracting as 32-bit unsigned values stays right when the counter wraps: a move at
        // 0xFFFFFFF0 and a start at 0x10 are 0x20 ticks apart.
        const u32 waited = u32(board.m_nStartCounter) - u32(app->m_nMoveStamp);
        EXPECT_GE(waited, u32(Clock::fromUs(app->m_nSettleTime)));
    };
    // Parks the beam far from the grid, so that reaching the first point takes a long jump. It is
    // parked again before Continue and Remeasure.
    app->m_LiveVideo.MoveBeamTo(32000, 32000);
    {
        plat::ModalScript script;
        script.answerFile(tempPath("settle.arz"));
        Command(ID_START_AREA_SCAN);
        ASSERT_TRUE(app->m_bRunning);
        settled();
    }
    // Stopping after one measured point leaves the other three for Continue.
    ASSERT_TRUE(plat::pumpUntil([&] { return CountStatus(SPS_MEASURED) == 1; }, Clock::fromMs(10000)));
    Command(ID_STOP_MEASUREMENT);
    // Makes point 0 due for Remeasure.
    Grid().SetStatus(0, SPS_MEASURED_OVERRANGE);

    app->m_LiveVideo.MoveBeamTo(32000, 32000);
    // No file answer is scripted for this start or the next one, as neither is expected to ask for
    // a file.
    Command(ID_CONTINUE_MEASUREMENT);
    ASSERT_TRUE(app->m_bRunning);
    settled();
    Command(ID_STOP_MEASUREMENT);

    app->m_LiveVideo.MoveBeamTo(32000, 32000);
    Command(ID_REMEASURE_INVALID);
    ASSERT_TRUE(app->m_bRunning);
    // Points that are still only selected are due as well, but the search begins at point 0.
    EXPECT_EQ(app->m_nPointIndex, 0);
    settled();
    Command(ID_STOP_MEASUREMENT);
}

// A repetition brings the beam back from wherever it went (the next point,
// another row): its wait lasts until the long move has settled too, not
// only the small step beside the point.
TEST_F(ScanTest, ARepetitionWaitsForTheMoveBackToSettle) {
    EnterAcquisition(false, 2, 2);
    ASSERT_TRUE(app->FindFirstScanPoint());
    app->m_LiveVideo.MoveBeamTo(32000, 32000);
    const int index[2] = {0, 0}, size[2] = {2, 2};
    // A trial run of the long move, from the same parking place to the first grid point, gives the
    // settle time to compare with.
    app->m_LiveVideo.MoveBeamToGridPoint(index, size, nullptr, nullptr);
    const int longMove = app->m_LiveVideo.m_nSettleTime;
    // Back to the parking place, so that the repetition has the same distance to cover.
    app->m_LiveVideo.MoveBeamTo(32000, 32000);
    const i64 before = Clock::now();
    app->RepeatScanPoint();
    EXPECT_EQ(app->m_nRepeatCount, 1);
    EXPECT_GE(app->m_nMoveStamp, before);
    // The scan's stamp may not be later than that of the last move, because the wait counts from
    // the first move of the repetition.
    EXPECT_LE(app->m_nMoveStamp, app->m_LiveVideo.m_nMoveTimeStamp);
    // From the first move on, as long as that move's settle time at least.
    EXPECT_GT(longMove, app->m_LiveVideo.m_nSettleTime);
    // The small step comes last and leaves its own shorter time in m_LiveVideo, so the scan has to
    // keep the longer one itself.
    EXPECT_GE(app->m_nSettleTime, longMove);
}

// For 100 ms the sum is 4 * 100000 + 5 = 400005 microseconds.
TEST_F(ScanTest, LockInSettleTimeIsFourTimeConstantsPlusFiveMicroseconds) {
    EnterAcquisition(true, 1, 1);
    int tc = 0;
    while (CLockInAmplifier::TimeConstantMicroseconds(tc) != 100000.0) ASSERT_LT(++tc, CLockInAmplifier::kTimeConstantCount);
    // The amplifier takes a position in its table of time constants, not a time, hence the search
    // above.
    app->m_pLockIn->m_nTimeConstant = tc;   // 100 ms
    // Cleared by hand, so that the start command finds no measurement under way.
    app->m_bRunning = false;
    plat::ModalScript script;
    script.answerFile(tempPath("settle_lockin.arz"));
    Command(ID_START_AREA_SCAN);
    EXPECT_EQ(app->m_nLockInSettle, 400005);
    Command(ID_STOP_MEASUREMENT);
}

// --- single point --------------------------------------------------------------------

TEST_F(ScanTest, SingleShotAveragesFourDataSetsAndItsSpectraPeakAtThePlatesModes) {
    EnterAcquisition(false, 1, 1);
    FftSetup setup;
    setup.averages = 4;
    Configure(setup);
    Excite();
    const float at[2] = {0.3f, 0.35f};
    app->MoveBeamToImagePoint(at[0], at[1]);
    // The plate point under the beam decides how strongly each mode shows there, so it is read
    // after the move.
    const sim::PlatePoint p = sim::rig().aimedPoint();
    auto board = Board();
    // The counter also holds earlier commands, so the test compares differences.
    const int starts = board->commandCount(2);
    Command(ID_SINGLE_SHOT);
    ASSERT_TRUE(app->m_bRunning);
    // Routed with a CmdUI, the command reports its menu state: a radio mark while the shot runs.
    plat::CmdUI ui(ID_SINGLE_SHOT);
    app->routeCommand(ID_SINGLE_SHOT, &ui);
    EXPECT_TRUE(ui.radio() && ui.check() == 1);
    ASSERT_TRUE(PumpUntilIdle(30));
    EXPECT_EQ(board->commandCount(2) - starts, 4);
    EXPECT_EQ(app->m_pAdcBoard->m_bSpectraValid, 1);

    // Every mode of the band stands out of channel B's spectrum.
    const CAdcBoard& adc = *app->m_pAdcBoard;
    const double df = LineSpacing();
    const int first = adc.GetFirstLine();
    int peaks = 0;
    for (size_t m = 0; m < sim::rig().modes().size(); ++m) {
        const double f = sim::rig().modes()[m].frequency;
        if (f > 900) break;
        if (std::abs(sim::rig().modeShape(m, p)) < 0.3) continue;   // near a node of this mode
        const int j = int(std::lround(f / df)) - first;
        const float peak = adc.m_spectraB[0][j].GetMagnitude();
        // The mode's line must be more than twice as high as the lines four places to either side,
        // so a checked mode has to lie at least four lines inside the band.
        for (int d : {-4, 4}) EXPECT_GT(peak, 2.0f * adc.m_spectraB[0][j + d].GetMagnitude()) << "mode at " << f;
        ++peaks;
    }
    // Modes near a node are skipped, so without this count the loop could pass without having
    // compared anything.
    EXPECT_GE(peaks, 2);
}

// A single shot whose data set is over-ranged, or never sees its trigger,
// ends at once and shows no spectra: not the ones of the shot before.
TEST_F(ScanTest, SingleShotOverRangeOrTriggerTimeOutShowsNoSpectra) {
    EnterAcquisition(false, 1, 1);
    Configure(FftSetup{});
    Excite();
    auto board = Board();
    const struct {
        const char* name;
        sim::Fault fault;
        // An over-ranged record still exists and can be shown, whereas without a trigger there is
        // no record.
        bool timeDataShown;
    } cases[] = {{"over-range", sim::Fault::OverRange, true}, {"trigger time-out", sim::Fault::NoTrigger, false}};
    for (const auto& c : cases) {
        // A good shot first.
        board->setFault(sim::Fault::None);
        Configure(FftSetup{});
        Command(ID_SINGLE_SHOT);
        ASSERT_TRUE(PumpUntilIdle(30)) << c.name;
        // The spectra have to be valid first, otherwise finding them invalid later would not show
        // that the failed shot cleared them.
        ASSERT_EQ(app->m_pAdcBoard->m_bSpectraValid, 1) << c.name;
        // Reset, so that the flag checked below can only come from the failing shot.
        app->m_bOverRange = false;

        // A missing trigger matters only when the board waits for one, so this case switches to
        // the external trigger.
        if (c.fault == sim::Fault::NoTrigger) ExternalTrigger(1);
        board->setFault(c.fault);
        // Both commands are counted, so a further data set is noticed whichever of the two starts
        // it.
        const int starts = board->commandCount(2) + board->commandCount(3);
        Command(ID_SINGLE_SHOT);
        ASSERT_TRUE(PumpUntilIdle(30)) << c.name;
        EXPECT_FALSE(app->m_bRunning) << c.name;
        EXPECT_FALSE(app->m_pMainFrame->hasTimer(ID_TIMER_SINGLE_POINT)) << c.name;
        EXPECT_EQ(board->commandCount(2) + board->commandCount(3) - starts, 1) << c.name;   // no second data set
        EXPECT_EQ(app->m_pAdcBoard->m_bSpectraValid, 0) << c.name;
        EXPECT_EQ(app->m_pAdcBoard->m_bTimeDataValid, c.timeDataShown ? 1 : 0) << c.name;
        EXPECT_EQ(app->m_bOverRange, c.fault == sim::Fault::OverRange) << c.name;
        if (c.fault == sim::Fault::OverRange) {
            EXPECT_NE(app->m_nBoardStatus, 0) << c.name;
        }
    }
    board->setFault(sim::Fault::None);
}

TEST_F(ScanTest, StartWaitsForTheGateAndMeasuresUntilStop) {
    EnterAcquisition(false, 1, 1);
    Configure(FftSetup{});
    Excite();
    auto board = Board();
    // With the gate closed the measurement is running but may not start a data set, which the
    // count of 0 confirms.
    board->setStartGate(false);
    Command(ID_START_MEASUREMENT);
    plat::pumpFor(Clock::fromMs(500));
    EXPECT_TRUE(app->m_pMainFrame->StatusPane().IsWaitingForGate());
    const int starts = board->commandCount(2);
    EXPECT_EQ(starts, 0);
    board->setStartGate(true);
    plat::pumpFor(Clock::fromMs(2000));
    EXPECT_FALSE(app->m_pMainFrame->StatusPane().IsWaitingForGate());
    EXPECT_GE(board->commandCount(2), 5);   // on and on, past the two averages
    EXPECT_TRUE(app->m_bRunning);
    Command(ID_STOP_MEASUREMENT);
    EXPECT_FALSE(app->m_bRunning);
    EXPECT_FALSE(app->m_pMainFrame->hasTimer(ID_TIMER_SINGLE_POINT));
}

TEST_F(ScanTest, AnArmingErrorOfASingleShotLeavesNoTimerBehind) {
    EnterAcquisition(false, 1, 1);
    Configure(FftSetup{});
    // The queries go unanswered while this counts down from 5 to 0, and from the sixth on the
    // status is 40. The lambda holds it by reference, so it has to outlive the command.
    int silent = 5;   // every query until the bus's box
    ScriptVibStatus([&]() -> std::optional<int> {
        if (silent == 0) return 40;
        --silent;
        return std::nullopt;
    });
    plat::ModalScript script;
    // The bus complains first, with any text accepted, and then the measurement reports its own
    // error.
    script.answerMessage(plat::id::Cancel).answerMessage(plat::id::Ok, IDS_MEASUREMENT_ERROR);
    Command(ID_SINGLE_SHOT);
    EXPECT_TRUE(script.ok());
    EXPECT_FALSE(app->m_bRunning);
    EXPECT_FALSE(app->m_pMainFrame->hasTimer(ID_TIMER_SINGLE_POINT));
}

TEST_F(ScanTest, FastScanDisablesTheSinglePointCommands) {
    EnterAcquisition(false, 1, 1);
    FftSetup setup;
    setup.fast = true;
    Configure(setup);
    EXPECT_FALSE(Enabled(ID_SINGLE_SHOT));
    EXPECT_FALSE(Enabled(ID_START_MEASUREMENT));
    // The handlers are also called past the disabled menu items and must refuse by themselves.
    app->OnSingleShot();
    app->OnStartMeasurement();
    EXPECT_FALSE(app->m_bRunning);
}

} // namespace
