/*
 * Drives a board through acquisitions for the board tests and judges what comes out. One group
 * arms, polls and reads a board, averages its spectra into H1 and H2 and compares them line by
 * line with the simulated plate. Another writes a settings record with a damaged value to disk,
 * loads it into a board and checks the corrected result. The helpers report failures through
 * gtest, and the settings helpers only fill in fields, so callers validate and configure the board
 * before measuring.
 */
#include "acquisition/support/board_bench.h"

#include <gtest/gtest.h>

#include "common/bin_strm.h"
#include "common/utils.h"

#include <numbers>
#include "platform/base/error.h"
#include "platform/system/clock.h"

std::complex<double> lineOf(const CFloatArray& buffer, i32 n, i32 k) { return {buffer[k], buffer[n - k]}; }

bool acquireOnce(CAdcBoard& b, i32* overload) {
    using plat::Clock;
    b.WaitWhileBusy();
    EXPECT_EQ(b.ArmStart(1.0), 0);
    // The limit is in clock time, so under a virtual clock it is a minute of simulated time.
    const i64 until = Clock::now() + Clock::fromMs(60000);
    while (!b.IsDataReady()) {
        // A trigger time-out is a legitimate outcome and adds no test failure; the caller's
        // overload variable stays untouched.
        if (b.IsTriggerTimeout()) return false;
        b.IsWaitingForTrigger();
        WaitMicroseconds(500);
        if (Clock::now() > until) {
            ADD_FAILURE() << "the board never became ready";
            return false;
        }
    }
    b.IsLastAverage();
    EXPECT_EQ(b.WaitTimeData(), 1);
    b.ReadTimeData();
    const i32 status = b.GetOverloadStatus();
    if (overload) *overload = status;
    // An overloaded record still returns true but its spectra are not fetched, so a caller that
    // goes on to average has to look at the overload status first.
    if (status == 0) {
        EXPECT_EQ(b.WaitSpectra(), 1);
        b.ReadSpectra();
    }
    return true;
}

std::vector<std::string> pollFailingBoard(CAdcBoard& b, FailingDriver& driver, int polls) {
    plat::ModalScript script;
    // Provides answers for up to three message boxes; the texts that were asked are collected at
    // the end.
    for (int i = 0; i < 3; ++i) script.answerMessage(plat::id::Ok);
    driver.failing = true;
    const int before = driver.calls;
    // A start or poll that cannot reach the board may throw (a time-out);
    // the ticks go on as the scan engine's would.
    errorOf([&] { b.ArmStart(1.0); });
    for (int i = 0; i < polls; ++i) {
        // One errorOf wraps the whole tick, so a throw from an early call skips the rest of that
        // tick but not the following ones.
        errorOf([&] {
            b.TryStart();
            b.IsDataReady();
            b.IsWaitingForTrigger();
            b.IsTriggerTimeout();
        });
    }
    // With 10 polls at least 11 driver calls are needed, which shows that the board keeps asking
    // after the first failure.
    EXPECT_GT(driver.calls - before, polls) << "the polls reach the driver";
    driver.failing = false;
    std::vector<std::string> texts;
    for (const auto& a : script.asked()) texts.push_back(a.text);
    return texts;
}

void applyAcqCase(CAdcBoard& b, const AcqCase& c) {
    b.m_dBandwidth = c.bandwidth;
    b.m_dRequestedStart = 0;
    b.m_dRequestedStop = c.bandwidth;
    b.m_nFftLines = c.lines;
    b.m_calib.m_nChannels = u32(c.channels);
    b.m_nTriggerSource = c.trigger;
    b.m_nTriggerLevel = 0;
    b.m_nPretrigger = i16(c.pretrigger);
    b.m_nTriggerFailure = 1;
    b.m_nWaitingTime = 2;
    b.m_dRangeA = 0.1;
    b.m_dRangeB = 1.0;
    b.m_windowA.SetType(c.window, 512);
    b.m_windowB.SetType(c.window, 512);
    b.m_nFrames = c.frames;
    // Multiplying before dividing keeps the integer result exact: 4 frames of 400 lines give
    // 102400 * 64 / 25 / 64 * 64 / 16 / 25 * 25 = 4096 samples. With frames at 0 the sample count
    // is left alone.
    if (c.frames) b.m_nSamples = c.frames * c.lines * 64 / 25;
}

// Needs a configured board. If an acquisition fails or overloads, the result comes back with empty
// vectors, which the size check in expectTransferOverTheBand catches.
TransferMeasurement measureTransfer(CAdcBoard& b, int averages) {
    TransferMeasurement m;
    b.ResetAverages();
    for (int i = 0; i < averages; ++i) {
        i32 overload = 0;
        if (!acquireOnce(b, &overload) || overload != 0) {
            ADD_FAILURE() << "acquisition " << i << " failed (overload " << overload << ")";
            return m;
        }
        b.AverageSpectra();
    }
    b.ProcessSpectra(1);
    m.first = b.GetFirstLine();
    for (i32 j = 0; j < b.m_nStoredLines; ++j) {
        const CPolarComplex& c = b.m_crossSpectra[0][j];
        const std::complex<double> cross =
            std::polar(double(c.GetMagnitude()), c.GetPhase().GetUnits() * 2 * std::numbers::pi / 65536.0);
        m.h1.push_back(cross / double(b.m_powerA[0][j]));
        // Without noise H1 and H2 agree; dividing by the conjugate keeps the phase of B over A.
        m.h2.push_back(double(b.m_powerB[0][j]) / std::conj(cross));
        m.magnitudeA.push_back(b.m_spectraA[0][j].GetMagnitude());
        m.magnitudeB.push_back(b.m_spectraB[0][j].GetMagnitude());
    }
    return m;
}

// The period is record length over sample rate: 1024 points at a bandwidth of 1000 Hz are 1024 /
// 2560 = 0.4 s. Call it once the board's settings are final, or the period no longer fits the
// record and lines leak.
std::shared_ptr<sim::PeriodicRandomExcitation> periodicRandom(const CAdcBoard& b, double maxFrequency, double rms) {
    const double rate = 2.56 * b.m_dBandwidth;
    return std::make_shared<sim::PeriodicRandomExcitation>(b.GetFftSize() / rate, maxFrequency, rms, 7);
}

void expectTransferOverTheBand(const sim::Rig& rig, const CAdcBoard& b, const TransferMeasurement& m,
                               double forceLineVolts, double maxModeFrequency) {
    ASSERT_EQ(m.h1.size(), size_t(b.m_nStoredLines));
    const double lineHz = b.m_dBandwidth / b.m_nFftLines;
    const sim::PlatePoint p = rig.aimedPoint();
    std::vector<std::complex<double>> truth;
    double largest = 0;
    // A separate first pass, because the error floor below needs the largest value of the whole
    // band.
    for (size_t j = 0; j < m.h1.size(); ++j) {
        truth.push_back(rig.channelTransfer(p, double(m.first + i32(j)) * lineHz, maxModeFrequency));
        largest = std::max(largest, std::abs(truth.back()));
    }
    double worstA = 0, worstH1 = 0, worstH2 = 0, worstB = 0;
    for (size_t j = 0; j < m.h1.size(); ++j) {
        if (m.first + i32(j) == 0) continue;   // no force at 0 Hz
        const std::complex<double> h = truth[j];
        // Relative to the line's own value, with a floor at the antiresonances.
        const double scale = std::max(std::abs(h), 0.02 * largest);
        worstA = std::max(worstA, std::fabs(m.magnitudeA[j] / forceLineVolts - 1.0));
        worstH1 = std::max(worstH1, std::abs(m.h1[j] - h) / scale);
        worstH2 = std::max(worstH2, std::abs(m.h2[j] - h) / scale);
        worstB = std::max(worstB, std::fabs(m.magnitudeB[j] - std::abs(h) * forceLineVolts) / (scale * forceLineVolts));
    }
    EXPECT_LT(worstA, 0.003) << "force spectrum";
    EXPECT_LT(worstH1, 0.005) << "H1";
    EXPECT_LT(worstH2, 0.005) << "H2";
    EXPECT_LT(worstB, 0.005) << "velocity spectrum";
}

// Each row gives the damage, then the expected bandwidth and lines. A damaged bandwidth leaves the
// record's 200 lines standing, and damaged lines leave its 2000 Hz.
const std::vector<SettingsDamage>& badLinesAndBandwidths() {
    static const std::vector<SettingsDamage> cases = {
        {"bandwidth 0", [](CAdc& a) { a.m_dBandwidth = 0; }, 1000.0, 200, true},
        {"negative bandwidth", [](CAdc& a) { a.m_dBandwidth = -1000; }, 1000.0, 200, true},
        {"bandwidth NaN", [](CAdc& a) { a.m_dBandwidth = NAN; }, 1000.0, 200, true},
        {"bandwidth infinite", [](CAdc& a) { a.m_dBandwidth = INFINITY; }, 1000.0, 200, true},
        {"bandwidth not listed", [](CAdc& a) { a.m_dBandwidth = 1234.5; }, 1000.0, 200, false},
        {"lines 0", [](CAdc& a) { a.m_nFftLines = 0; }, 2000.0, 400, true},
        {"lines negative", [](CAdc& a) { a.m_nFftLines = -400; }, 2000.0, 400, true},
        {"lines not listed", [](CAdc& a) { a.m_nFftLines = 7; }, 2000.0, 400, false},
        {"lines 10^8", [](CAdc& a) { a.m_nFftLines = 100000000; }, 2000.0, kMaxLinesOfBoard, true},
        {"both", [](CAdc& a) { a.m_dBandwidth = 0; a.m_nFftLines = 0; }, 1000.0, 400, true},
    };
    return cases;
}

void loadDamagedSettings(CAdc& board, const SettingsDamage& c) {
    CAdc record;
    record.m_dBandwidth = 2000.0;
    record.m_dRequestedStop = 2000.0;
    record.m_nFftLines = 200;
    record.m_nAverages = 17;
    // Validated before the damage is done, so that the damaged values are what is wrong in the
    // file and validation cannot repair them before saving.
    record.ValidateSettings();
    c.damage(record);
    const std::string path = tempPath("damaged-settings.bin");
    // The stream is a temporary that ends with this statement, so the file is closed before the
    // next line opens it.
    record.Save(CBinOStream(path));
    board.Load(CBinIStream(path));
}

void expectCorrectedSettings(CAdcBoard& b, const SettingsDamage& c) {
    EXPECT_EQ(b.m_dBandwidth, c.bandwidth) << c.what;
    EXPECT_EQ(b.m_nFftLines, c.lines == kMaxLinesOfBoard ? b.GetMaxLines() : c.lines) << c.what;
    EXPECT_EQ(b.m_nAverages, 17) << c.what;   // the rest of the record is the file's
    // Samples follow from the corrected lines, 200 * 64 / 25 = 512, and the buffer checked next
    // must have been resized to match.
    EXPECT_EQ(b.m_nSamples, b.m_nFftLines * 64 / 25) << c.what;
    EXPECT_EQ(b.m_fftBufferB[0].GetSize(), b.m_nSamples) << c.what;
    EXPECT_GT(b.m_dActualStop, b.m_dActualStart) << c.what;
    // Comes last because validation may itself change the fields compared above.
    EXPECT_EQ(b.ValidateSettings(), 1) << c.what;   // nothing is left to correct
}
