/*
 * Checks the base board class without hardware: its answers as a placeholder, the armed start
 * behind a digital gate, the wait limits, and the repair of settings and sizing of arrays that
 * follow from them. Small subclasses override single hardware calls, so the base class's own logic
 * runs against inputs chosen here. Settings are validated before arrays are allocated, because the
 * sizes come from the validated values. Cases that wait run on a virtual clock.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "acquisition/adcboard.h"
#include "common/bin_strm.h"
#include "platform/system/clock.h"

using plat::Clock;

namespace {

// Time starts at tick 0 for each test. The clock is global, so TearDown has to switch the virtual
// mode off again or later tests would inherit it.
class VirtualTime : public ::testing::Test {
protected:
    void SetUp() override { Clock::setVirtual(true, 0); }
    void TearDown() override { Clock::setVirtual(false); }
};

// A board with a start gate and digital inputs of the test's choosing.
class GateBoard : public CAdcBoard {
public:
    i32 inputs = 0;
    int starts = 0;
    i32 ReadDigitalInputs() override { return inputs; }
    // The start itself has to clear the armed flag, as nothing in TryStart's caller does it; with
    // the flag left set, the next TryStart would find the gate open and start a second time.
    void StartAcquisition() override {
        m_bStartArmed = 0;
        ++starts;
    }
};

class NeverReadyBoard : public CAdcBoard {
public:
    int polls = 0;
    // Returning 0 keeps WaitTimeData polling until its limit, and the count shows how often it
    // asked.
    i32 FetchTimeData() override { ++polls; return 0; }
    i32 IsSpectraReady() override { return 0; }
};

class LinesBoard : public CAdcBoard {
public:
    i32 lines = 6400;
    i32 GetMaxLines() override { return lines; }
};

} // namespace

TEST_F(VirtualTime, BoardWithoutHardwareAnswersEveryCall) {
    CAdcBoard b;
    EXPECT_EQ(b.m_nBoardType, CAdc::BOARD_NONE);
    EXPECT_EQ(b.m_nTimeoutTicks, -1);
    EXPECT_EQ(b.GetMemorySize(), 0x200000);
    EXPECT_EQ(b.IsBoardPresent(), 0);
    EXPECT_EQ(b.IsDataReady(), 1);
    EXPECT_EQ(b.IsBusy(), 0);
    EXPECT_EQ(b.IsLastAverage(), 1);
    EXPECT_EQ(b.GetOverloadStatus(), 0);
    EXPECT_EQ(b.IsTriggerTimeout(), 0);
    EXPECT_EQ(b.ReadDigitalInputs(), -1);
    EXPECT_EQ(b.IsWaitingForTrigger(), 1);
    EXPECT_EQ(b.GetMaxLines(), 6400);
    EXPECT_EQ(b.GetSampleBufferSize(), 0x6000);
    EXPECT_EQ(b.FetchTimeData(), 1);
    EXPECT_EQ(b.IsSpectraReady(), 1);
    b.InitBoard();
    b.StartAcquisition();
    b.StopAcquisition();
    b.WriteDigitalOutputs(0xFF);
    b.OutputBeamPosition(100, -100);
    b.WaitWhileBusy();
    b.SetupCapture(512, 0);
    b.ReadRawTimeData(512);
    EXPECT_EQ(b.ValidateSettings(), 1);
    b.Configure();
    // A single-frame record still has one slot, so code that loops over frames needs no special
    // case for it.
    EXPECT_EQ(b.m_fftBufferB.GetSize(), 1);
    EXPECT_EQ(b.m_fftBufferB[0].GetSize(), 512);
    // The gate mask is 0, so an armed placeholder never starts.
    EXPECT_EQ(b.ArmStart(1.5), 1);
    EXPECT_EQ(b.TryStart(), 1);
    EXPECT_EQ(b.m_dArmedScale, 1.5);
    EXPECT_EQ(b.WaitTimeData(), 1);
    b.ReadTimeData();
    EXPECT_EQ(b.m_bTimeDataValid, 1);
    EXPECT_EQ(b.WaitSpectra(), 1);
    b.ReadSpectra();
    b.ResetAverages();
    b.AverageSpectra();
    b.ProcessSpectra(1);
    EXPECT_EQ(b.m_bSpectraValid, 1);

    // Settings from a stream: loaded, then configured.
    CAdc saved;
    saved.m_nFftLines = 400;
    saved.m_nSamples = 1024;
    // Saving validated settings keeps the reader from having to repair them, so the values
    // compared below are the stored ones. 400 lines need 400 x 64 / 25 = 1024 points.
    saved.ValidateSettings();
    const std::string path = std::string(std::getenv("TMPDIR")) + "/board-settings.bin";
    saved.Save(CBinOStream(path));
    CAdcBoard loaded;
    loaded.LoadSettings(CBinIStream(path));
    EXPECT_EQ(loaded.m_nFftLines, 400);
    EXPECT_EQ(loaded.m_fftBufferB[0].GetSize(), 1024);
}

// The buffer halves with the lines from 6400 down to 1600, then stays at 0x1800: 800 lines get as
// much as 1600.
TEST(AdcBoardBuffer, SampleBufferFollowsTheBoardsLines) {
    LinesBoard b;
    for (auto [lines, size] : {std::pair{6400, 0x6000}, {3200, 0x3000}, {1600, 0x1800}, {800, 0x1800}}) {
        b.lines = lines;
        EXPECT_EQ(b.GetSampleBufferSize(), size) << lines;
    }
}

// ArmStart tries the gate at once and returns 1 while the board is still waiting, 0 when nothing
// is pending any more. The 0 alone does not prove a start, as the unarmed case returns it too, so
// the starts are counted as well. The gate opens when mask and inputs share a bit: 0x80 and 0x7F
// share none.
TEST(AdcBoardGate, StartsOnlyWhenAnInputOfTheMaskIsSet) {
    struct Case { i32 mask; i32 inputs; bool arm; i32 result; int starts; };
    const Case cases[] = {
        {0x00, -1, true, 1, 0},     // no mask: never starts
        {0x80, 0x7F, true, 1, 0},   // armed, gate closed
        {0x80, 0x80, true, 0, 1},   // gate open: started
        {0x01, 0x03, true, 0, 1},
        {0x80, 0x80, false, 0, 0},  // not armed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.inputs);
        GateBoard b;
        b.m_nStartGateMask = c.mask;
        b.inputs = c.inputs;
        const i32 r = c.arm ? b.ArmStart(2.0) : b.TryStart();
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(b.starts, c.starts);
    }
    // Still waiting on later ticks until the gate opens.
    GateBoard b;
    b.m_nStartGateMask = 0x80;
    EXPECT_EQ(b.ArmStart(1.0), 1);
    EXPECT_EQ(b.TryStart(), 1);
    b.inputs = 0xFF;
    EXPECT_EQ(b.TryStart(), 0);
    EXPECT_EQ(b.TryStart(), 0);   // disarmed by the start
    EXPECT_EQ(b.starts, 1);
}

// Five seconds at one poll per 50 us make about 100000 polls; the bound of 90000 leaves room for
// the last interval and rounding.
TEST_F(VirtualTime, WaitsGiveUpJustAfterFiveSeconds) {
    NeverReadyBoard b;
    const i64 start = Clock::now();
    EXPECT_EQ(b.WaitTimeData(), 0);
    const i64 waited = Clock::now() - start;
    EXPECT_GT(waited, Clock::fromMs(5000));
    EXPECT_LT(waited, Clock::fromMs(5001));
    EXPECT_GT(b.polls, 90000);   // every 50 us
    EXPECT_EQ(b.WaitSpectra(), 0);
    // The 5 s limit holds across the 32-bit wrap of the counter.
    Clock::setVirtual(true, (i64{1} << 32) - Clock::fromMs(1000));
    // The clock now stands one second before 2^32 ticks, so the wrap falls inside the wait. A
    // limit compared in 32 bits without allowing for the wrap would end the wait early or never.
    const i64 wrapStart = Clock::now();
    EXPECT_EQ(b.WaitTimeData(), 0);
    EXPECT_NEAR(double(Clock::now() - wrapStart), double(Clock::fromMs(5000)), double(Clock::fromMs(1)));
}

TEST(AdcBoardValidation, RepairsAndReportsChanges) {
    struct Case {
        i32 lines, frames, samples, waiting, window;
        i32 expectSamples, expectWaiting, expectResult;
    };
    const Case cases[] = {
        {800, 4, 100000, 1, 0, 8192, 1, 0},    // capped at lines x frames x 64 / 25
        {3200, 4, 100000, 1, 0, 24576, 1, 0},  // capped at the sample buffer
        {800, 4, 4000, 1, 0, 4000, 1, 1},      // below the cap: kept
        {200, 0, 999, 1, 0, 512, 1, 0},        // single frame: lines x 64 / 25
        {200, 0, 512, 0, 0, 512, 1, 0},        // waiting time 0
        {200, 0, 512, 121, 0, 512, 1, 0},
        {200, 0, 512, 120, 0, 512, 120, 1},
        {200, 0, 512, 1, 9, 512, 1, 0},        // invalid window type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << "/" << c.frames << "/" << c.samples << "/" << c.waiting);
        CAdcBoard b;
        b.m_nFftLines = c.lines;
        b.m_dRequestedStop = b.m_dBandwidth;
        // This first pass settles the remaining fields. The result of the second pass then reports
        // just the value changed in between, 1 for nothing repaired and 0 for a repair.
        b.ValidateSettings();
        b.m_nFrames = c.frames;
        b.m_nSamples = c.samples;
        b.m_nWaitingTime = i16(c.waiting);
        if (c.window) {
            // A window read by a name this program does not know.
            CFftWindow w;
            w.SetType(c.window, 512);
            b.m_windowB = w;
        }
        EXPECT_EQ(b.ValidateSettings(), c.expectResult);
        EXPECT_EQ(b.m_nSamples, c.expectSamples);
        EXPECT_EQ(b.m_nWaitingTime, c.expectWaiting);
        EXPECT_TRUE(b.m_windowB.IsValid());
    }
}

TEST(AdcBoardArrays, AllocationFollowsFramesLinesAndBoard) {
    struct Case { i32 lines, frames, boardType; bool table; i32 slots, n; bool windows; };
    const Case cases[] = {
        {200, 0, CAdc::BOARD_NONE, false, 1, 512, false},
        {800, 4, CAdc::BOARD_NONE, false, 4, 2048, true},
        {400, 0, CAdc::BOARD_XR470, true, 1, 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        CAdcBoard b(c.boardType);
        b.m_nFftLines = c.lines;
        b.m_nFrames = c.frames;
        b.m_dRequestedStart = 100;
        b.m_dRequestedStop = 500;
        if (c.table) b.m_correctionTable.SetSize(10);
        b.ValidateSettings();
        b.AllocateDataArrays();
        for (const CFloatFrameArray* a : {&b.m_sumReB, &b.m_sumImB, &b.m_sumReA, &b.m_sumImA, &b.m_sumPowerB,
                                          &b.m_sumPowerA, &b.m_sumCrossRe, &b.m_sumCrossIm}) {
            ASSERT_EQ(a->GetSize(), c.slots);
            EXPECT_EQ((*a)[0].GetSize(), b.m_nStoredLines);
        }
        EXPECT_EQ(b.m_fftBufferA.GetSize(), c.slots);
        EXPECT_EQ(b.m_fftBufferB[c.slots - 1].GetSize(), c.n);
        EXPECT_EQ(b.m_windowCoefB.GetSize(), c.windows ? c.slots : 0);
        EXPECT_EQ(b.m_lineCorrection.GetSize(), c.table ? c.lines + 1 : 0);
        if (c.frames > 0) { EXPECT_FALSE(b.BoundariesUnset()); }   // manual mode: defaults set
    }
}

// A channel count of 0 means channel B alone and 1 means A and B. With B alone, the sums of A and
// the cross sums keep their 7.0 and a reset must not touch them.
TEST(AdcBoardAverages, ResetWithOneChannelClearsOnlyChannelB) {
    CAdcBoard b;
    b.m_calib.m_nChannels = 0;
    b.ValidateSettings();
    b.AllocateDataArrays();
    b.m_nAverageCount = 3;
    for (CFloatFrameArray* a : {&b.m_sumReB, &b.m_sumPowerB, &b.m_sumReA, &b.m_sumCrossRe}) (*a)[0][0] = 7.0f;
    b.ResetAverages();
    EXPECT_EQ(b.m_nAverageCount, 0);
    EXPECT_EQ(b.m_sumReB[0][0], 0.0f);
    EXPECT_EQ(b.m_sumPowerB[0][0], 0.0f);
    EXPECT_EQ(b.m_sumReA[0][0], 7.0f);
    EXPECT_EQ(b.m_sumCrossRe[0][0], 7.0f);
    b.m_calib.m_nChannels = 1;
    b.ResetAverages();
    EXPECT_EQ(b.m_sumReA[0][0], 0.0f);
    // Time data only: nothing is reset.
    b.m_bFrequencyDomain = 0;
    b.m_nAverageCount = 2;
    b.ResetAverages();
    EXPECT_EQ(b.m_nAverageCount, 2);
}
