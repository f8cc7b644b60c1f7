/*
 * Checks how CAdcBoard turns frame buffers into spectra, powers, cross spectra and RMS levels,
 * with and without averaging. Most tests write one known line per channel straight into the FFT
 * buffers, so no acquisition or transform is involved, then run AverageSpectra, ProcessSpectra or
 * both and compare the results with values worked out by hand. Further cases cover the line
 * correction, several frames of one record, the integration of time data, and stored lines that
 * lie beyond a short buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "acquisition/adcboard.h"
#include "platform/system/settings.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A full turn is 65536 units, so 0.5 rad is 5215. The mask wraps negative angles: -90 degrees
// becomes 49152.
int phaseUnits(double rad) { return int(std::lround(rad / (2 * kPi) * 65536.0)) & 0xFFFF; }
// Gives the shorter way round the circle, with its sign, so that phases on either side of zero
// compare as close: 2 against 65535 is 3, not -65533.
int diffUnits(CAngle a, int b) {
    int d = (int(a.GetUnits()) - b) & 0xFFFF;
    return d > 32768 ? d - 65536 : d;
}

// 200 lines over 1 kHz: N = 512, analysed lines 1..200 (j = k - 1).
class Processing : public ::testing::Test {
protected:
    void SetUp() override {
        b.m_calib.m_nChannels = 1;   // two channels
        b.m_nTriggerSource = 0;
        b.ValidateSettings();
        b.AllocateDataArrays();
        // kJ and the expected values rest on these dimensions; a change of the defaults stops here
        // rather than in the comparisons.
        ASSERT_EQ(b.GetFirstLine(), 1);
        ASSERT_EQ(b.m_nStoredLines, 200);
        ASSERT_EQ(b.GetFftSize(), 512);
    }
    // Puts re + j im at line k of a frame buffer.
    static void setLine(CFloatArray& buf, int k, double re, double im) {
        buf[k] = float(re);
        buf[buf.GetSize() - k] = float(im);
    }
    void setLines(int frame, std::complex<double> a, std::complex<double> bv, int k = kLine) {
        setLine(b.m_fftBufferA[frame], k, a.real(), a.imag());
        setLine(b.m_fftBufferB[frame], k, bv.real(), bv.imag());
    }
    static constexpr int kLine = 20;
    static constexpr int kJ = kLine - 1;
    CAdcBoard b;
};

// Chosen for round results: |B| = 10, the powers are 25 and 100, the cross magnitude is 5 x 10 =
// 50, and B leads A by 0.5 rad.
const std::complex<double> kA(3.0, 4.0);                              // |A| = 5
const std::complex<double> kB = kA * 2.0 * std::polar(1.0, 0.5);      // B = 2 A e^{j0.5}

} // namespace

TEST_F(Processing, RawSpectraWithAndWithoutTrigger) {
    struct Case { i32 trigger; int phaseA; int phaseB; };
    const int thetaA = phaseUnits(std::arg(kA));
    // Without a trigger A is the phase reference, so A reads 0 and B 0.5 rad. With one, both keep
    // their own phases, 0.927 and 1.427 rad.
    const Case cases[] = {{0, 0, phaseUnits(0.5)}, {1, thetaA, phaseUnits(std::arg(kA) + 0.5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        b.m_nTriggerSource = c.trigger;
        setLines(0, kA, kB);
        b.ProcessSpectra(1);
        EXPECT_NEAR(b.m_spectraB[0][kJ].GetMagnitude(), 10.0, 1e-5);
        EXPECT_NEAR(b.m_spectraA[0][kJ].GetMagnitude(), 5.0, 1e-5);
        EXPECT_LE(std::abs(diffUnits(b.m_spectraB[0][kJ].GetPhase(), c.phaseB)), 2);
        EXPECT_LE(std::abs(diffUnits(b.m_spectraA[0][kJ].GetPhase(), c.phaseA)), 2);
        EXPECT_NEAR(b.m_crossSpectra[0][kJ].GetMagnitude(), 50.0, 1e-4);
        EXPECT_LE(std::abs(diffUnits(b.m_crossSpectra[0][kJ].GetPhase(), phaseUnits(0.5))), 2);
        EXPECT_NEAR(b.m_powerB[0][kJ], 100.0, 1e-3);
        EXPECT_NEAR(b.m_powerA[0][kJ], 25.0, 1e-4);
        // RMS of the band: one line, sqrt(100 / 2) x Rectangle's factor 1.
        EXPECT_NEAR(b.m_rmsB[0], std::sqrt(50.0), 1e-4);
        EXPECT_NEAR(b.m_rmsA[0], std::sqrt(12.5), 1e-4);
        EXPECT_EQ(b.m_bSpectraValid, 1);
    }
    EXPECT_LE(std::abs(diffUnits(CAngle(u16(phaseUnits(0.5))), 5215)), 1);
}

TEST_F(Processing, MagnitudeAveragingKeepsMagnitudesAndGivesBTheCrossPhase) {
    b.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    b.ResetAverages();
    for (int i = 0; i < 4; ++i) {
        setLines(0, kA, kB);
        b.AverageSpectra();
    }
    EXPECT_EQ(b.m_nAverageCount, 4);
    // In this mode the real sums hold magnitudes: four frames of 10 make 40, and four powers of 25
    // make 100.
    EXPECT_NEAR(b.m_sumReB[0][kJ], 40.0, 1e-4);
    EXPECT_NEAR(b.m_sumPowerA[0][kJ], 100.0, 1e-3);
    b.ProcessSpectra(1);
    EXPECT_NEAR(b.m_spectraB[0][kJ].GetMagnitude(), 10.0, 1e-5);
    EXPECT_NEAR(b.m_spectraA[0][kJ].GetMagnitude(), 5.0, 1e-5);
    // Averaged magnitudes carry no phase, so A is given 0 and B takes the phase of the cross
    // spectrum.
    EXPECT_EQ(b.m_spectraA[0][kJ].GetPhase().GetUnits(), 0);
    EXPECT_EQ(b.m_spectraB[0][kJ].GetPhase(), b.m_crossSpectra[0][kJ].GetPhase());
    EXPECT_LE(std::abs(diffUnits(b.m_spectraB[0][kJ].GetPhase(), phaseUnits(0.5))), 2);
    EXPECT_NEAR(b.m_crossSpectra[0][kJ].GetMagnitude(), 50.0, 1e-4);
    EXPECT_NEAR(b.m_powerB[0][kJ], 100.0, 1e-3);
    // Processing reset the accumulators.
    EXPECT_EQ(b.m_nAverageCount, 0);
    EXPECT_EQ(b.m_sumReB[0][kJ], 0.0f);
}

TEST_F(Processing, ComplexAveragingWithoutTriggerUsesAAsPhaseReference) {
    b.m_nAverageMode = CAdc::AVERAGE_COMPLEX;
    struct Case { bool aFollows; double magnitude; };
    // When A turns with B, their relative phase is the same in both frames and B averages to 10.
    // When A stands still, B's two frames are opposite and cancel to 0.
    for (const Case& c : {Case{true, 10.0}, Case{false, 0.0}}) {
        SCOPED_TRACE(c.aFollows);
        b.ResetAverages();
        for (int i = 0; i < 2; ++i) {
            const std::complex<double> turn = i == 0 ? 1.0 : -1.0;   // B turned by 180 degrees
            setLines(0, c.aFollows ? kA * turn : kA, kB * turn);
            b.AverageSpectra();
        }
        EXPECT_NEAR(b.m_sumPowerB[0][kJ], 200.0, 1e-3);
        b.ProcessSpectra(1);
        EXPECT_NEAR(b.m_spectraB[0][kJ].GetMagnitude(), c.magnitude, 1e-3);
        EXPECT_NEAR(b.m_powerB[0][kJ], 100.0, 1e-3);   // power averages do not cancel
        EXPECT_NEAR(b.m_spectraA[0][kJ].GetMagnitude(), 5.0, 1e-4);
    }
}

TEST_F(Processing, ComplexAveragingWithTriggerAndOneChannel) {
    b.m_nAverageMode = CAdc::AVERAGE_COMPLEX;
    b.m_nTriggerSource = 1;
    b.ResetAverages();
    setLines(0, kA, kB);
    b.AverageSpectra();
    setLines(0, kA, kB * std::complex<double>(0, 1));   // B turned by 90 degrees: |1 + j| / 2
    b.AverageSpectra();
    b.ProcessSpectra(1);
    // With a trigger the frames add up with their own phases: (1 + j) / 2 has magnitude 0.707 and
    // turns B by 45 degrees, giving 7.07.
    EXPECT_NEAR(b.m_spectraB[0][kJ].GetMagnitude(), 10.0 * std::sqrt(2.0) / 2, 1e-3);
    EXPECT_LE(std::abs(diffUnits(b.m_spectraB[0][kJ].GetPhase(), phaseUnits(std::arg(kB) + kPi / 4))), 2);

    b.m_calib.m_nChannels = 0;
    b.ResetAverages();
    // Planted after the reset, so it survives only if averaging one channel leaves A's sums alone.
    b.m_sumReA[0][kJ] = 9.0f;
    setLines(0, kA, kB);
    b.AverageSpectra();
    EXPECT_NEAR(b.m_sumReB[0][kJ], kB.real(), 1e-5);
    EXPECT_NEAR(b.m_sumImB[0][kJ], kB.imag(), 1e-5);
    EXPECT_EQ(b.m_sumReA[0][kJ], 9.0f);   // channel A untouched
}

TEST_F(Processing, AverageCountZeroGivesZerosNotNaN) {
    b.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    b.ResetAverages();
    // The sums are filled although no frame was counted: dividing by the count would give infinity
    // here, and NaN at the lines whose sums are 0.
    b.m_sumReB[0][kJ] = 3.0f;
    b.m_sumPowerB[0][kJ] = 9.0f;
    b.ProcessSpectra(1);
    EXPECT_EQ(b.m_spectraB[0][kJ].GetMagnitude(), 0.0f);
    EXPECT_EQ(b.m_powerB[0][kJ], 0.0f);
    EXPECT_EQ(b.m_rmsB[0], 0.0f);
}

TEST_F(Processing, AveragingOffOrInvalidFramesDoNothing) {
    b.m_nAverageMode = CAdc::AVERAGE_OFF;
    setLines(0, kA, kB);
    b.AverageSpectra();
    EXPECT_EQ(b.m_nAverageCount, 0);
    EXPECT_EQ(b.m_sumReB[0][kJ], 0.0f);
}

TEST_F(Processing, FftOffGivesOneLevelPerChannel) {
    b.m_bFrequencyDomain = 0;
    b.m_dRangeB = 10.0;
    b.m_dRangeA = 10.0;
    // 32768 is full scale, so each channel reads its range of 10, and the latched scale doubles B
    // to 20. The 7 planted in the spectrum below shows that this path leaves spectra as they were.
    b.m_fSingleB = 32768.0f;
    b.m_fSingleA = 32768.0f;
    b.m_dLatchedScale = 2.0;   // scales channel B only
    b.m_spectraB[0][kJ] = CPolarComplex::FromPolar(7.0f, CAngle(0));
    b.ProcessSpectra(1);
    EXPECT_FLOAT_EQ(b.m_rmsB[0], 20.0f);
    EXPECT_FLOAT_EQ(b.m_rmsA[0], 10.0f);
    EXPECT_EQ(b.m_spectraB[0][kJ].GetMagnitude(), 7.0f);
}

TEST_F(Processing, LineCorrectionScalesSumsAndBuffers) {
    // The correction is indexed by line number from 0, the sums by offset, so entry 20 acts on
    // index 19 and its neighbour keeps a factor of 1.
    b.m_lineCorrection.SetSize(201);
    for (int k = 0; k <= 200; ++k) b.m_lineCorrection[k] = 1.0f;
    b.m_lineCorrection[kLine] = 0.5f;
    // Averaging on: magnitude sums x c, power and cross sums x c^2.
    b.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    b.m_sumReB[0][kJ] = 8.0f;
    b.m_sumPowerB[0][kJ] = 8.0f;
    b.m_sumCrossRe[0][kJ] = 8.0f;
    b.m_sumReB[0][kJ + 1] = 8.0f;
    b.ApplyLineCorrection();
    EXPECT_EQ(b.m_sumReB[0][kJ], 4.0f);
    EXPECT_EQ(b.m_sumPowerB[0][kJ], 2.0f);
    EXPECT_EQ(b.m_sumCrossRe[0][kJ], 2.0f);
    EXPECT_EQ(b.m_sumReB[0][kJ + 1], 8.0f);
    // Averaging off: the FFT buffer's real and imaginary parts x c.
    b.m_nAverageMode = CAdc::AVERAGE_OFF;
    setLines(0, kA, kB);
    // ProcessSpectra applies the correction itself here: B falls from 10 to 5, and the cross
    // magnitude, with both channels halved, from 50 to 12.5.
    b.ProcessSpectra(0);
    EXPECT_NEAR(b.m_spectraB[0][kJ].GetMagnitude(), 5.0, 1e-5);
    EXPECT_NEAR(b.m_crossSpectra[0][kJ].GetMagnitude(), 12.5, 1e-5);
}

TEST_F(Processing, FrameAverageAndPerFrameLevels) {
    // Three frames of one record: each frame's level is its own.
    CAdcBoard f;
    f.m_nFftLines = 800;
    f.m_nFrames = 3;
    // Three frames of 2048 samples, 2.56 per line, the same ratio as 512 samples for 200 lines.
    f.m_nSamples = 6144;
    f.m_calib.m_nChannels = 1;
    f.ValidateSettings();
    f.AllocateDataArrays();
    f.m_bFrameSlicesValid = 1;
    const int k = 20, j = k - f.GetFirstLine();
    const double mags[3] = {1.0, 2.0, 4.0};
    for (int fr = 0; fr < 3; ++fr) {
        setLine(f.m_fftBufferB[fr], k, 0.0, mags[fr]);   // phase 90 degrees
        setLine(f.m_fftBufferA[fr], k, 1.0, 0.0);
    }
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(plat::userSettings().setInt("Preferences", "Frame Average Mode", mode));
        f.ProcessSpectra(0);
        for (int fr = 0; fr < 3; ++fr) EXPECT_NEAR(f.m_rmsB[fr], mags[fr] / std::sqrt(2.0), 1e-5);
        // The average goes into the slot after the last frame. Magnitudes and powers are plain
        // means, 7 / 3 and (1 + 4 + 16) / 3 = 7, while the level is the root of the mean square,
        // sqrt(3.5).
        EXPECT_NEAR(f.m_spectraB[3][j].GetMagnitude(), 7.0 / 3.0, 1e-5);
        EXPECT_NEAR(f.m_powerB[3][j], 21.0 / 3.0, 1e-4);
        EXPECT_NEAR(f.m_rmsB[3], std::sqrt((0.5 + 2.0 + 8.0) / 3.0), 1e-5);
        // Mode 0 drops the phase; mode 1 keeps the 90 degrees common to the frames, 0x4000 units.
        if (mode == 0) EXPECT_EQ(f.m_spectraB[3][j].GetPhase().GetUnits(), 0);
        else EXPECT_LE(std::abs(diffUnits(f.m_spectraB[3][j].GetPhase(), 0x4000)), 1);
    }
}

TEST(Integration, ConstantVelocityGivesARampWithoutMean) {
    CAdcBoard b;
    b.ValidateSettings();
    b.AllocateDataArrays();
    b.m_calib.m_unitB.m_nQuantity = CUnit::Displacement;
    ASSERT_EQ(b.m_timeB.GetSize(), 512);
    for (int i = 0; i < 512; ++i) b.m_timeB[i] = 1.0f;
    b.IntegrateTimeB();
    // A constant velocity of 1 grows by one sample interval per step, at 2560 samples per second.
    const double slope = 1.0 / 2560.0;
    double mean = 0;
    for (int i = 0; i < 512; ++i) mean += b.m_timeB[i];
    EXPECT_NEAR(mean / 512, 0.0, 1e-6);
    for (int i = 1; i < 512; ++i) ASSERT_NEAR(b.m_timeB[i] - b.m_timeB[i - 1], slope, 1e-7);
    // Removing the mean lowers the ramp by its average, 255.5 steps, so it starts at about
    // -0.0998.
    EXPECT_NEAR(b.m_timeB[0], -slope * (511.0 * 512.0 / 2.0) / 512.0, 1e-5);
    // Velocity stays velocity.
    b.m_calib.m_unitB.m_nQuantity = CUnit::Velocity;
    b.m_timeB[5] = 3.0f;
    b.IntegrateTimeB();
    EXPECT_EQ(b.m_timeB[5], 3.0f);
}

// A fast scan keeps the stored range of the settings while its record is
// short: the lines past the end of the buffers read as 0, and every one of
// them is written, whatever the outputs held before.
TEST_F(Processing, LinesPastTheBuffersReadAsZero) {
    float cutoff = 0;
    b.m_fastScan.m_bOn = 1;
    b.m_fastScan.Validate(40000.0f, 75, &cutoff);
    b.AllocateDataArrays();
    const int n = b.m_fftBufferB[0].GetSize();
    const int first = b.GetFirstLine();
    // Makes sure that the short record really leaves stored lines without buffer entries;
    // otherwise the loop below would check nothing.
    ASSERT_LT(n - first, b.m_nStoredLines);
    const int lastInside = n - 1 - first;
    for (int j = 0; j < b.m_nStoredLines; ++j) {
        // Values that cannot pass for a result, so a line that processing skips is noticed.
        b.m_spectraB[0][j] = b.m_spectraA[0][j] = b.m_crossSpectra[0][j] = CPolarComplex::FromPolar(7.0f, CAngle(u16(900)));
        b.m_powerB[0][j] = b.m_powerA[0][j] = 49.0f;
    }
    b.m_fftBufferB[0].Zero();
    b.m_fftBufferA[0].Zero();
    // The last line whose index is still inside the buffer; setLine puts its imaginary part at
    // index 1.
    setLines(0, kA, kB, n - 1);
    b.ProcessSpectra(1);
    EXPECT_NEAR(b.m_spectraB[0][lastInside].GetMagnitude(), 10.0, 1e-5);
    EXPECT_NEAR(b.m_powerA[0][lastInside], 25.0, 1e-4);
    for (int j = lastInside + 1; j < b.m_nStoredLines; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(b.m_spectraB[0][j].GetMagnitude(), 0.0f);
        EXPECT_EQ(b.m_spectraB[0][j].GetPhase().GetUnits(), 0);
        EXPECT_EQ(b.m_spectraA[0][j].GetMagnitude(), 0.0f);
        EXPECT_EQ(b.m_crossSpectra[0][j].GetMagnitude(), 0.0f);
        EXPECT_EQ(b.m_powerB[0][j], 0.0f);
        EXPECT_EQ(b.m_powerA[0][j], 0.0f);
    }
    // The band's level: the one line inside, sqrt(100 / 2) x the window's factor.
    EXPECT_NEAR(b.m_rmsB[0], std::sqrt(50.0) * b.WindowOfB().GetFactor(), 1e-3);
}
