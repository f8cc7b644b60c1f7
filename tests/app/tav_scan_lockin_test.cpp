// The lock-in area scan on the simulated station: the value stored at every
// point against the plate model at the oscillator frequency, the settle
// times, the start gate, the longest time constants and fast transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "acquisition/adcboard.h"
#include "acquisition/lockin.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/doc_fixture.h"
#include "app/support/scan_bench.h"
#include "app/tavdoc.h"
#include "platform/system/clock.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/rig.h"
#include "simulator/sim_instruments.h"
#include "simulator/sim_lockin.h"
#include "simulator/sim_pc430.h"
#include "simulator/station.h"
#include "support/test_files.h"

using plat::Clock;

namespace {

class LockInScanTest : public ScanTest {
protected:
    // Lock-in acquisition on an nx x ny grid, the oscillator at the first
    // mode with time constant `tcUs`.
    void EnterLockIn(int columns, int rows, double tcUs = 10000.0) {
        EnterAcquisition(true, columns, rows);
        CLockInAmplifier& lockIn = *app->m_pLockIn;
        lockIn.m_dFrequency = std::round(sim::rig().modes()[0].frequency);
        lockIn.m_dAmplitude = 0.5;
        int tc = 0;
        while (CLockInAmplifier::TimeConstantMicroseconds(tc) != tcUs) ASSERT_LT(++tc, CLockInAmplifier::kTimeConstantCount);
        lockIn.m_nTimeConstant = tc;
        lockIn.Apply();
        Clock::advance(Clock::fromMs(3000));
    }
    // The model's velocity at grid point (x, y) for the oscillator's force.
    std::complex<double> ModelVelocity(int x, int y) {
        const sim::PlatePoint p = AimedPoint(x, y);
        const CLockInAmplifier& lockIn = *app->m_pLockIn;
        const double force = lockIn.m_dAmplitude * sim::rig().config().shakerGain;
        return sim::rig().transferFunction(p, lockIn.m_dFrequency) * force;
    }
};

std::complex<double> toComplex(const CPolarComplex& v) {
    return std::polar(double(v.GetMagnitude()), v.GetPhase().GetUnits() * 2 * std::numbers::pi / 65536.0);
}

TEST_F(LockInScanTest, EveryPointHoldsTheModelsResponseAtTheOscillatorFrequency) {
    EnterLockIn(4, 3);
    ASSERT_TRUE(RunScan(tempPath("lockin.arz")));
    EXPECT_EQ(plat::beepLog().size(), 1u);
    auto stored = OpenStored(app->m_strLastFile);
    ASSERT_TRUE(stored);
    ASSERT_GE(stored->m_Bands.GetSize(), 1);
    std::vector<std::complex<double>> model;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) model.push_back(ModelVelocity(x, y));
    double peak = 0;
    for (const auto& m : model) peak = std::max(peak, std::abs(m));
    for (int p = 0; p < nx * ny; ++p) {
        const ScanPointRecord& r = stored->m_Grid.Record(p);
        EXPECT_EQ(r.status & ~SPS_HAS_DATA, SPS_MEASURED) << p;
        EXPECT_EQ(r.count, 1) << p;
        EXPECT_EQ(r.level, 40 << 8) << p;
        // Magnitude and phase: four time constants leave 2 % of the step
        // from the previous point.
        EXPECT_LT(std::abs(toComplex(stored->m_Bands[0].SpectrumB()[p]) - model[p]), 0.04 * peak) << p;
    }
}

TEST_F(LockInScanTest, EachPointWaitsForTheBeamAndFourTimeConstants) {
    EnterLockIn(3, 1, 100000.0);
    std::vector<i64> stamps, settles, measured;
    onMarker = [&](int) {
        measured.push_back(Clock::now());
        stamps.push_back(app->m_nMoveStamp);   // the move to the next point
        settles.push_back(app->m_nSettleTime);
    };
    ASSERT_TRUE(RunScan(tempPath("settle.arz")));
    ASSERT_EQ(measured.size(), 3u);
    for (size_t k = 1; k < measured.size(); ++k)
        EXPECT_GE(measured[k] - stamps[k - 1], Clock::fromUs(settles[k - 1] + 400005)) << k;
}

TEST_F(LockInScanTest, AClosedGateHoldsThePointAndItsSettleTimeCountsFromTheOpening) {
    EnterLockIn(1, 1, 100000.0);
    auto board = Board();
    board->setStartGate(false);
    plat::ModalScript script;
    script.answerFile(tempPath("gate.arz")).answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
    const i64 before = Clock::now();
    Command(ID_START_AREA_SCAN);
    // The first tick gave the loop back at once, nothing measured.
    EXPECT_LT(Clock::now() - before, Clock::fromMs(50));
    EXPECT_TRUE(app->m_pMainFrame->StatusPane().IsWaitingForGate());
    EXPECT_EQ(CountStatus(SPS_MEASURED), 0);
    plat::pumpFor(Clock::fromMs(600));   // the ticks of 600 ms
    EXPECT_TRUE(app->m_bRunning);
    EXPECT_EQ(CountStatus(SPS_MEASURED), 0);
    const i64 opened = Clock::now();
    board->setStartGate(true);
    i64 measuredAt = 0;
    onMarker = [&](int) { measuredAt = Clock::now(); };
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(script.ok());
    EXPECT_FALSE(app->m_pMainFrame->StatusPane().IsWaitingForGate());
    EXPECT_GE(measuredAt - opened, Clock::fromUs(400005));
}

// While a lock-in scan runs the window answers: no round of the message
// loop takes more than 50 ms of clock time, neither the command that starts
// the scan (its first tick), nor a closed start gate, nor a point's settling
// within a pass, across slices or longer than many, nor fast transfer.
struct RoundCase {
    const char* name;
    double tcUs;
    bool fast;
};
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

class LockInRoundTest : public LockInScanTest, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(LockInRoundTest, EveryRoundOfTheMessageLoopDuringAScanIsShort) {
    const RoundCase& c = GetParam();
    EnterLockIn(3, 2, c.tcUs);
    app->m_pLockIn->m_bFastTransfer = c.fast ? 1 : 0;
    app->m_pLockIn->Apply();
    auto board = Board();
    board->setStartGate(false);
    plat::ModalScript script;
    script.answerFile(tempPath(std::string(c.name) + ".arz")).answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
    const i64 before = Clock::now();
    Command(ID_START_AREA_SCAN);
    const i64 command = Clock::now() - before;
    const i64 closed = LongestRound([] { return false; }, 0.2);
    board->setStartGate(true);
    const i64 open = LongestRound([&] { return !app->m_bRunning; });
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(CountStatus(SPS_MEASURED), 6);
    for (const i64 longest : {command, closed, open}) EXPECT_LT(longest, Clock::fromMs(50)) << longest / 10 << " us";
    EXPECT_GT(open, 0);
}

INSTANTIATE_TEST_SUITE_P(Settling, LockInRoundTest,
                         ::testing::Values(RoundCase{"Within_a_pass", 10, false},
                                           RoundCase{"Across_slices", 10000, false},
                                           RoundCase{"Of_many_slices", 1e6, false},
                                           RoundCase{"Fast_transfer", 640, true}),
                         [](const ::testing::TestParamInfo<RoundCase>& i) { return i.param.name; });

TEST_F(LockInScanTest, TheLongestTimeConstantsAreWaitedInFull) {
    // 2 ks: eight thousand seconds of settling, past any 32-bit count.
    EnterLockIn(1, 1, 2e9);
    plat::ModalScript script;
    script.answerFile(tempPath("long.arz")).answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
    Command(ID_START_AREA_SCAN);
    EXPECT_EQ(app->m_nLockInSettle, 8000000005LL);
    for (int hours : {1, 2}) {
        Clock::advance(Clock::fromMs(3600 * 1000));
        plat::pumpFor(Clock::fromMs(600));
        EXPECT_EQ(CountStatus(SPS_MEASURED), 0) << hours;
        EXPECT_TRUE(app->m_bRunning);
    }
    Clock::advance(Clock::fromMs(801 * 1000));
    ASSERT_TRUE(PumpUntilIdle(10));
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(CountStatus(SPS_MEASURED), 1);
}

TEST_F(LockInScanTest, FastTransferJudgesTheMeasurementJustTaken) {
    EnterLockIn(3, 1);
    app->m_pLockIn->m_bFastTransfer = 1;
    app->m_pLockIn->Apply();
    app->m_bAutoRemeasure = true;
    // The board's inputs overload while point 0 is measured the first time.
    auto board = Board();
    board->setFault(sim::Fault::OverRange);
    std::vector<u16> marked;
    onMarker = [&](int index) {
        marked.push_back(Grid().GetStatus(index));
        board->setFault(sim::Fault::None);
    };
    ASSERT_TRUE(RunScan(tempPath("fast.arz")));
    ASSERT_EQ(marked.size(), 4u);
    EXPECT_EQ(marked[0], SPS_MEASURED_OVERRANGE);   // its own samples were invalid
    EXPECT_EQ(CountStatus(SPS_MEASURED), 3);
    // The vibrometer decides nothing and is not asked between the points:
    // the records after the first measurement carry no level.
    EXPECT_EQ(Grid().Record(0).level, 0x100);
    EXPECT_EQ(Grid().Record(1).level, 0x100);
    EXPECT_EQ(Grid().Record(2).level, 0x100);
}

TEST_F(LockInScanTest, APointLeftOutForTheVibrometerStillShowsTheAmplifiersState) {
    EnterLockIn(2, 1);
    app->m_bAutoRemeasure = false;
    sim::simVibController()->options().overRange = true;
    sim::simLockIn()->options().overload = true;
    ASSERT_TRUE(RunScan(tempPath("leftout.arz")));
    EXPECT_EQ(CountStatus(SPS_MEASURED_OVERRANGE), 2);
    EXPECT_EQ(app->m_nBoardStatus, 8);
    EXPECT_EQ(app->m_pMainFrame->StatusPane().GetStatusBits() & 0x8, 0x8);
}

// Without fast transfer the amplifier's own status judges a point: an
// overload marks it over-ranged and stores nothing; with remeasuring on the
// point is measured again at once and keeps the value of the repetition.
class LockInOverloadTest : public LockInScanTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LockInOverloadTest, AmplifierOverloadWithoutFastTransfer) {
    const bool remeasure = GetParam();
    EnterLockIn(3, 1);
    ASSERT_EQ(app->m_pLockIn->m_bFastTransfer, 0);
    app->m_bAutoRemeasure = remeasure;
    auto lockIn = sim::simLockIn();
    ASSERT_NE(lockIn, nullptr);
    lockIn->options().overload = true;   // while point 0 is measured the first time
    std::vector<u16> marked;
    onMarker = [&](int index) {
        marked.push_back(Grid().GetStatus(index));
        lockIn->options().overload = false;
    };
    const std::string path = tempPath(remeasure ? "overload_again.arz" : "overload_kept.arz");
    ASSERT_TRUE(RunScan(path));
    onMarker = nullptr;
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked[0], SPS_MEASURED_OVERRANGE);
    EXPECT_EQ(marked.size(), remeasure ? 4u : 3u);
    EXPECT_EQ(Grid().GetStatus(0), remeasure ? SPS_MEASURED : SPS_MEASURED_OVERRANGE);
    EXPECT_EQ(CountStatus(SPS_MEASURED), remeasure ? 3 : 2);
    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p) & ~SPS_HAS_DATA, Grid().GetStatus(p)) << p;
    if (remeasure) {
        // The repetition's value is the one kept.
        ASSERT_GE(stored->m_Bands.GetSize(), 1);
        double peak = 0;
        for (int x = 0; x < 3; ++x) peak = std::max(peak, std::abs(ModelVelocity(x, 0)));
        EXPECT_LT(std::abs(toComplex(stored->m_Bands[0].SpectrumB()[0]) - ModelVelocity(0, 0)), 0.04 * peak);
    }
}

INSTANTIATE_TEST_SUITE_P(Remeasure, LockInOverloadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "On" : "Off"; });

TEST_F(LockInScanTest, AnAmplifierThatFallsSilentStopsTheScan) {
    EnterLockIn(3, 1);
    auto lockIn = sim::simLockIn();
    ASSERT_NE(lockIn, nullptr);
    onMarker = [&](int index) {
        if (index == 0) lockIn->options().switchedOff = true;
    };
    plat::ModalScript::setFailureHandler(nullptr);   // the bus's own boxes
    plat::ModalScript script;
    script.answerFile(tempPath("silent.arz"));
    Command(ID_START_AREA_SCAN);
    EXPECT_TRUE(PumpUntilIdle());
    std::vector<int> shown;
    for (const auto& asked : script.asked()) shown.push_back(asked.stringId);
    EXPECT_NE(std::find(shown.begin(), shown.end(), IDS_SCAN_ERROR), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), IDS_SCAN_FINISHED), shown.end());
    EXPECT_TRUE(app->m_bScanStopped);
    EXPECT_EQ(Grid().GetStatus(0), SPS_MEASURED);
    EXPECT_EQ(Grid().GetStatus(1), SPS_SELECTED);
    auto stored = OpenStored(app->m_strLastFile);
    ASSERT_TRUE(stored);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p) & ~SPS_HAS_DATA, Grid().GetStatus(p)) << p;
}

} // namespace
