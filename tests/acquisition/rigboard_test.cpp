/*
 * Runs a simulated vibrating plate through the board interface and compares the resulting spectra
 * with the plate's own transfer function, its coherence and a repeat of itself. The helper
 * measure() builds rig, board and excitation, averages several acquisitions and hands back the
 * spectra with the FFT line of index 0, which the tests subtract to find a frequency. Time is the
 * process-wide virtual clock, so whoever switches it on has to switch it off again for later
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "platform/system/clock.h"
#include "support/rigboard.h"

using plat::Clock;

namespace {

constexpr double kPi = std::numbers::pi;

// Phase units count 65536 to a full turn, so 16384 units become a quarter turn and a magnitude of
// 2 there gives 2i.
std::complex<double> toComplex(const CPolarComplex& c) {
    return std::polar(double(c.GetMagnitude()), c.GetPhase().GetUnits() * 2 * kPi / 65536.0);
}

// Line k of a spectrum sits at index k - first in each frame.
struct Measured {
    CPolarFrameArray cross;
    CFloatFrameArray powerA, powerB;
    CPolarFrameArray spectraB;
    double fs = 0;
    i32 first = 0;
};

// Measures the plate at counts (-3000, 2000): 400 lines over 1 kHz, two
// channels, magnitude averaging of `averages` acquisitions, Rectangle
// window, excited by a periodic random force whose period is one record (so
// every line is excited without leakage).
Measured measure(double velocityNoise, int averages, sim::Fault fault = sim::Fault::None) {
    // Starting from zero each time gives repeated calls the same time axis, which the
    // repeatability test depends on.
    Clock::setVirtual(true, 0);
    sim::RigConfig cfg;
    cfg.velocityNoise = velocityNoise;
    cfg.forceNoise = 0;
    sim::Rig rig(cfg);
    CRigBoard board(rig, fault);
    board.m_nFftLines = 400;
    board.m_dBandwidth = 1000;
    board.m_dRequestedStart = 0;
    board.m_dRequestedStop = 1000;
    board.m_calib.m_nChannels = 1;
    board.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    // Validation and configuration come before the FFT size and sample rate are read, because the
    // excitation period below is built from the values finally in force.
    board.ValidateSettings();
    board.Configure();
    const i32 n = board.GetFftSize();
    rig.setExcitation(std::make_shared<sim::PeriodicRandomExcitation>(n / board.SampleRate(), 1000.0, 1.0, 3));
    board.OutputBeamPosition(-3000, 2000);
    Clock::advance(Clock::fromMs(3000));   // let the start transient die away

    // The sums start empty here; each pass then waits for time data before spectra and adds them
    // once, and ProcessSpectra turns the sums into results after the last pass.
    board.ResetAverages();
    for (int i = 0; i < averages; ++i) {
        board.WaitWhileBusy();
        EXPECT_EQ(board.ArmStart(1.0), 0);
        EXPECT_EQ(board.WaitTimeData(), 1);
        board.ReadTimeData();
        EXPECT_EQ(board.GetOverloadStatus(), 0);
        EXPECT_EQ(board.WaitSpectra(), 1);
        board.ReadSpectra();
        board.AverageSpectra();
    }
    board.ProcessSpectra(1);
    Clock::setVirtual(false);
    return {board.m_crossSpectra, board.m_powerA, board.m_powerB, board.m_spectraB, board.SampleRate(),
            board.GetFirstLine()};
}

} // namespace

TEST(RigBoard, H1AndH2MatchThePlatesTransferFunctionAtItsModes) {
    const Measured m = measure(0.0, 4);
    sim::Rig truth;   // same plate and geometry
    truth.setBeamCounts(-3000, 2000);
    int modesChecked = 0;
    for (const sim::Mode& mode : truth.modes()) {
        // Stopping at 990 Hz keeps the highest line at 990 / 2.5 = 396, inside the 400 measured.
        if (mode.frequency > 990) break;
        const int k = int(std::lround(mode.frequency / 2.5));
        const int j = k - m.first;
        const std::complex<double> h = truth.channelTransfer(truth.aimedPoint(), k * 2.5, m.fs / 2);
        if (std::abs(h) < 1e-3) continue;   // the aimed point sits near a node of this mode
        SCOPED_TRACE(testing::Message() << "mode " << mode.m << "," << mode.n << " at " << mode.frequency);
        const std::complex<double> cross = toComplex(m.cross[0][j]);
        const std::complex<double> h1 = cross / double(m.powerA[0][j]);
        // The cross spectrum carries the phase of B against A, so its conjugate in the denominator
        // gives H2 the same phase as H1.
        const std::complex<double> h2 = double(m.powerB[0][j]) / std::conj(cross);
        // Within 0.5 % in magnitude and 0.5 degrees in phase (the simulation
        // integrates on a grid, the truth is continuous).
        EXPECT_NEAR(std::abs(h1) / std::abs(h), 1.0, 0.005);
        // Taking the angle of the ratio avoids a jump at half a turn: 179.9 and -179.9 degrees
        // count as 0.2 apart, not 359.8.
        EXPECT_NEAR(std::arg(h1 / h) * 180 / kPi, 0.0, 0.5);
        EXPECT_NEAR(std::abs(h2) / std::abs(h), 1.0, 0.005);
        ++modesChecked;
    }
    // Guards against a pass in which the skips above left nothing to compare.
    EXPECT_GE(modesChecked, 3);
}

TEST(RigBoard, CoherenceIsOneWithoutNoiseAndBelowOneWithIt) {
    for (double noise : {0.0, 2e-3}) {
        SCOPED_TRACE(noise);
        // Coherence needs several averages to mean something: from a single one it is 1 however
        // noisy the signal.
        const Measured m = measure(noise, 8);
        CFloatArray coherence;
        const i32 lines = m.cross[0].GetSize();
        coherence.SetSize(lines);
        coherence.SetCoherence(m.cross[0].GetData(), m.powerA[0].GetData(), m.powerB[0].GetData(), lines);
        // Starts above the largest coherence allowed below, so the first line always replaces it.
        float lowest = 2.0f;
        for (i32 j = 0; j < lines; ++j) {
            ASSERT_LE(coherence[j], 1.0001f) << j;
            lowest = std::min(lowest, coherence[j]);
        }
        if (noise == 0.0) EXPECT_GT(lowest, 0.999f);
        else EXPECT_LT(lowest, 0.9f);
        // On the first resonance the response stands far above the noise.
        const int k = int(std::lround(sim::Rig().modes()[0].frequency / 2.5));
        EXPECT_GT(coherence[k - m.first], 0.98f);
    }
}

// Compares for exact equality, without a tolerance: the simulated noise has to repeat too, since
// both runs use a nonzero velocity noise.
TEST(RigBoard, SameRunTwiceGivesTheSameNumbers) {
    const Measured a = measure(1e-3, 3), b = measure(1e-3, 3);
    EXPECT_TRUE(a.spectraB == b.spectraB);
    EXPECT_TRUE(a.cross == b.cross);
    EXPECT_TRUE(a.powerB == b.powerB);
}

TEST(RigBoard, InjectedFaultsReachTheBoardInterface) {
    Clock::setVirtual(true, 0);
    sim::Rig rig;
    // The four boards share one rig and a clock that runs on between passes, while each board is
    // new and keeps its default settings.
    for (auto fault : {sim::Fault::NoTrigger, sim::Fault::Timeout, sim::Fault::OverRange, sim::Fault::Missing}) {
        CRigBoard board(rig, fault);
        board.ValidateSettings();
        board.Configure();
        EXPECT_EQ(board.IsBoardPresent(), fault == sim::Fault::Missing ? 0 : 1);
        board.ArmStart(1.0);
        Clock::advance(Clock::fromMs(1500));
        const bool ready = board.IsDataReady();
        // A missing board also reports data as ready, so readiness alone doesn't prove a board is
        // there; IsBoardPresent tells the two apart.
        EXPECT_EQ(ready, fault == sim::Fault::OverRange || fault == sim::Fault::Missing);
        EXPECT_EQ(board.IsTriggerTimeout(), fault == sim::Fault::Timeout ? 1 : 0);
        if (fault == sim::Fault::NoTrigger) {
            EXPECT_EQ(board.IsWaitingForTrigger(), 1);
            EXPECT_EQ(board.WaitTimeData(), 0);
        }
        if (fault == sim::Fault::OverRange) {
            board.ReadTimeData();
            // Tests one bit and ignores the others, so a status of 3 passes as well as 2.
            EXPECT_EQ(board.GetOverloadStatus() & 2, 2);
        }
    }
    Clock::setVirtual(false);
}
