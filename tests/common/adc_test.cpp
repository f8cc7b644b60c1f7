/*
 * Checks how CAdc and its CFastScanBand turn requested settings into usable ones. Most tests fill
 * a record, call ValidateSettings or Validate, then compare the corrected inputs and the values
 * derived from them: the actual start and stop, the stored line count and the third-octave bands.
 * The buffer test instead calls AllocateDataArrays repeatedly on one record, so each stage depends
 * on the state the earlier one left. One registry setting is shared outside the records, and the
 * test that changes it sets it to 0 at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/adc.h"
#include "common/kestapp.h"

namespace {

// A record with a chosen band, validated.
CAdc bandRecord(double bandwidth, i32 lines, double start, double stop) {
    // The result of ValidateSettings is dropped here, so tables using this helper check only the
    // derived values, not whether a correction was reported.
    CAdc adc;
    adc.m_dBandwidth = bandwidth;
    adc.m_nFftLines = lines;
    adc.m_dRequestedStart = start;
    adc.m_dRequestedStop = stop;
    adc.ValidateSettings();
    return adc;
}

// ASSERT_TRUE needs a void function and returns only from this helper. If the write fails, the
// calling test is marked as failed but still runs on.
void setEnableIntegrateB(i32 value) {
    ASSERT_TRUE(CKestApp::SetRegInt("Software Settings", "EnableIntegrateB", value, false));
}

} // namespace

TEST(AdcDefaults, ConstructorGivesTheDefaultRecord) {
    CAdc adc;
    EXPECT_EQ(adc.m_dBandwidth, 1000.0);
    EXPECT_EQ(adc.m_dRequestedStart, 0.0);
    EXPECT_EQ(adc.m_dRequestedStop, 1000.0);
    EXPECT_EQ(adc.m_nFftLines, 200);
    EXPECT_EQ(adc.m_nSamples, 512);
    EXPECT_EQ(adc.m_dRangeA, 10.0);
    EXPECT_EQ(adc.m_dRangeB, 10.0);
    EXPECT_EQ(adc.m_nTriggerFailure, 0);
    EXPECT_EQ(adc.m_nWaitingTime, 1);
    EXPECT_EQ(adc.m_nTriggerSource, 0);
    EXPECT_EQ(adc.m_nOversampling, 4);
    EXPECT_EQ(adc.m_bFrequencyDomain, 1);
    EXPECT_EQ(adc.m_nFrames, 0);
    EXPECT_EQ(adc.m_nPulsesPerCycle, 4);
    // The default record holds 12 boundaries although m_nFrames is 0. AllocateDataArrays later
    // sizes this array to the frame count.
    EXPECT_EQ(adc.m_frameBoundaries.GetSize(), 12);
    EXPECT_EQ(adc.m_nAverageMode, 0);
    EXPECT_EQ(adc.m_nAverages, 2);
    EXPECT_EQ(adc.m_nBoardType, CAdc::BOARD_NONE);
    EXPECT_EQ(adc.m_fFrameSliceFraction, 0.125f);
    EXPECT_EQ(adc.m_calib.m_nChannels, 1u);
    EXPECT_EQ(adc.m_calib.m_unitB.m_nQuantity, 1);
    EXPECT_EQ(adc.m_calib.m_unitB.m_nPrefix, 4);
    EXPECT_EQ(adc.m_fastScan.m_bOn, 0);
    EXPECT_EQ(adc.m_fastScan.m_fCentre, 1000.0f);
    EXPECT_EQ(adc.m_fastScan.m_nPercent, 75);
    // Derived by the validation the defaults end with.
    EXPECT_EQ(adc.m_dActualStart, 5.0);
    EXPECT_EQ(adc.m_dActualStop, 1000.0);
    EXPECT_EQ(adc.m_nStoredLines, 200);
    EXPECT_EQ(adc.m_nFirstThirdOctave, 17);
    EXPECT_EQ(adc.m_nThirdOctaveCount, 13);
    EXPECT_FALSE(adc.IsMultiFrame());
    EXPECT_FALSE(adc.IsXr470());
    // The half band is 10^(1/20): band k is centred on 10^(k/10), and its edges lie at the centre
    // divided and multiplied by this factor.
    EXPECT_DOUBLE_EQ(kThirdOctaveHalfBand, 1.1220184543019633);
    EXPECT_DOUBLE_EQ(kMinThirdOctavePosition, 7.724232187723234);
}

// Lines are 1000 / 200 = 5 Hz apart, and the actual limits fall on whole lines from 1 to 200. The
// stored count includes both ends, so 5 to 1000 Hz gives 200 - 1 + 1 = 200. However narrow,
// reversed or out of range the request, at least two lines remain here. The NAN row must end at
// the lowest pair and the 1e300 row at the highest, though neither value can be converted to an
// integer line number directly.
TEST(AdcValidate, StartAndStopLinesStayInsideTheSpectrum) {
    const struct {
        double start, stop;
        double actualStart, actualStop;
        i32 stored;
    } cases[] = {
        {0, 1000, 5, 1000, 200},        // start line 0 becomes 1
        {1000, 1000, 995, 1000, 2},     // at the top: the start line moves down
        {500, 500, 500, 505, 2},        // narrower than a line: the stop line moves up
        {102, 103, 100, 105, 2},
        {0, 5000, 5, 1000, 200},        // stop beyond the bandwidth is clamped
        {800, 200, 800, 805, 2},        // start above stop still gives two lines
        {-50, -10, 5, 10, 2},
        {NAN, NAN, 5, 10, 2},
        {1e300, 1e300, 995, 1000, 2},
    };
    for (const auto& c : cases) {
        const CAdc adc = bandRecord(1000, 200, c.start, c.stop);
        EXPECT_DOUBLE_EQ(adc.m_dActualStart, c.actualStart) << c.start << ".." << c.stop;
        EXPECT_DOUBLE_EQ(adc.m_dActualStop, c.actualStop) << c.start << ".." << c.stop;
        EXPECT_EQ(adc.m_nStoredLines, c.stored) << c.start << ".." << c.stop;
    }
}

// Out-of-range values are handled in two ways. Averages and pulses move to the nearest limit (2 to
// 256 and 0 to 65536), while modes, frames and trigger choices fall back to a default, so 13
// frames become 0, not 12. ValidateSettings returns 0 when it reports a correction. The boundary
// flag is the exception: 5 is reset to 0, yet the result stays 1.
TEST(AdcValidate, ClampsAndReportsCorrections) {
    struct Case {
        const char* what;
        // Plain function pointers suffice because the lambdas capture nothing; a capturing lambda
        // would not convert.
        void (*set)(CAdc&);
        bool (*check)(const CAdc&);
        i32 ok;
    };
    const Case cases[] = {
        {"averages 300", [](CAdc& a) { a.m_nAverages = 300; }, [](const CAdc& a) { return a.m_nAverages == 256; }, 0},
        {"averages 1", [](CAdc& a) { a.m_nAverages = 1; }, [](const CAdc& a) { return a.m_nAverages == 2; }, 0},
        {"averaging mode 3", [](CAdc& a) { a.m_nAverageMode = 3; }, [](const CAdc& a) { return a.m_nAverageMode == 0; }, 0},
        {"frames 13", [](CAdc& a) { a.m_nFrames = 13; }, [](const CAdc& a) { return a.m_nFrames == 0; }, 0},
        {"frames 12", [](CAdc& a) { a.m_nFrames = 12; }, [](const CAdc& a) { return a.m_nFrames == 12; }, 1},
        {"pulses -1", [](CAdc& a) { a.m_nPulsesPerCycle = -1; }, [](const CAdc& a) { return a.m_nPulsesPerCycle == 0; }, 0},
        {"pulses 70000", [](CAdc& a) { a.m_nPulsesPerCycle = 70000; }, [](const CAdc& a) { return a.m_nPulsesPerCycle == 65536; }, 0},
        {"boundary flag 5", [](CAdc& a) { a.m_bBoundariesAuto = 5; }, [](const CAdc& a) { return a.m_bBoundariesAuto == 0; }, 1},
        {"fully automatic 1", [](CAdc& a) { a.m_bBoundariesFullyAuto = 1; }, [](const CAdc& a) { return a.m_bBoundariesFullyAuto == 1; }, 1},
        {"channels 2", [](CAdc& a) { a.m_calib.m_nChannels = 2; }, [](const CAdc& a) { return a.m_calib.m_nChannels == 1u; }, 0},
        {"unit A quantity 7", [](CAdc& a) { a.m_calib.m_unitA.m_nQuantity = 7; }, [](const CAdc& a) { return a.m_calib.m_unitA.m_nQuantity == 1; }, 0},
        {"unit B Force", [](CAdc& a) { a.m_calib.m_unitB.m_nQuantity = 3; }, [](const CAdc& a) { return a.m_calib.m_unitB.m_nQuantity == 1; }, 0},
        {"trigger failure 3", [](CAdc& a) { a.m_nTriggerFailure = 3; }, [](const CAdc& a) { return a.m_nTriggerFailure == 0; }, 0},
        {"trigger slope 2", [](CAdc& a) { a.m_nTriggerSlope = 2; }, [](const CAdc& a) { return a.m_nTriggerSlope == 0; }, 0},
        {"trigger source 4", [](CAdc& a) { a.m_nTriggerSource = 4; }, [](const CAdc& a) { return a.m_nTriggerSource == 0; }, 0},
        {"trigger source 3", [](CAdc& a) { a.m_nTriggerSource = 3; }, [](const CAdc& a) { return a.m_nTriggerSource == 3; }, 1},
        {"bandwidth 0", [](CAdc& a) { a.m_dBandwidth = 0; }, [](const CAdc& a) { return a.m_dBandwidth > 0 && std::isfinite(a.m_dActualStop); }, 0},
        {"lines 0", [](CAdc& a) { a.m_nFftLines = 0; }, [](const CAdc& a) { return a.m_nFftLines == 1 && a.m_nStoredLines == 1; }, 0},
    };
    for (const auto& c : cases) {
        // A fresh record for each case keeps one correction from affecting the next result.
        CAdc adc;
        c.set(adc);
        EXPECT_EQ(adc.ValidateSettings(), c.ok) << c.what;
        EXPECT_TRUE(c.check(adc)) << c.what;
    }
}

// Quantity 0 on channel B is accepted only while the registry setting is 1. Otherwise validation
// replaces it with 1 and returns 0.
TEST(AdcValidate, DisplacementOnChannelBNeedsTheIntegrationSetting) {
    for (const i32 enable : {0, 1}) {
        setEnableIntegrateB(enable);
        CAdc adc;
        adc.m_calib.m_unitB.m_nQuantity = 0;
        EXPECT_EQ(adc.ValidateSettings(), enable ? 1 : 0);
        EXPECT_EQ(adc.m_calib.m_unitB.m_nQuantity, enable ? 0 : 1);
    }
    // The setting outlives the records, so it is put back to 0 for later tests. The value from
    // before the test is not saved.
    setEnableIntegrateB(0);
}

TEST(AdcThirdOctave, BandsLieInsideTheAnalysedRange) {
    // In the first row the lower limit is 5 * 7.724 = 38.6 Hz. Band 16 starts at 35.5 Hz and is
    // left out; band 17 starts at 44.7 Hz and is the first. Band 29 ends at 891 Hz, but band 30
    // would end at 1122 Hz, above 1002.5 Hz, which leaves 17 to 29, or 13 bands.
    const struct { double bw; i32 lines; double start, stop; i32 first, count; } cases[] = {
        {1000, 200, 0, 1000, 17, 13},
        {1000, 200, 400, 410, 0, 0},    // too narrow for a third-octave band
        {20000, 3200, 0, 20000, 18, 25},
    };
    for (const auto& c : cases) {
        const CAdc adc = bandRecord(c.bw, c.lines, c.start, c.stop);
        // With no bands the first index carries no meaning to check, and the loop below does not
        // run.
        if (c.count > 0) {
            EXPECT_EQ(adc.m_nFirstThirdOctave, c.first) << c.bw;
        }
        EXPECT_EQ(adc.m_nThirdOctaveCount, c.count) << c.bw << " " << c.start;
        // Every band counted lies inside the range, and so no neighbour would.
        const double df = c.bw / c.lines;
        // A line stands for the half spacing on either side of it, hence df / 2. The second term
        // keeps out low bands that span too few lines, even when the start frequency would admit
        // them.
        const double fLow = std::max(adc.m_dActualStart - df / 2, df * kMinThirdOctavePosition);
        const double fHigh = adc.m_dActualStop + df / 2;
        for (i32 k = adc.m_nFirstThirdOctave; k < adc.m_nFirstThirdOctave + adc.m_nThirdOctaveCount; ++k) {
            EXPECT_GE(std::pow(10.0, k / 10.0) / kThirdOctaveHalfBand, fLow);
            EXPECT_LE(std::pow(10.0, k / 10.0) * kThirdOctaveHalfBand, fHigh);
        }
    }
}

TEST(AdcThirdOctave, FastScanUsesTheBandAroundTheCentre) {
    CAdc adc;
    adc.m_fastScan.m_bOn = 1;
    // The band must be switched on and validated before ValidateSettings, which derives the
    // third-octave range from it. The cutoff pointer may be null.
    adc.m_fastScan.Validate(1000.0f, 50, nullptr);
    adc.ValidateSettings();
    // 750 .. 1250 Hz widened by half a line (2.5 Hz): only band 30 (891 .. 1122 Hz) fits.
    EXPECT_EQ(adc.m_nFirstThirdOctave, 30);
    EXPECT_EQ(adc.m_nThirdOctaveCount, 1);
    EXPECT_DOUBLE_EQ(adc.GetStartFrequency(), 750.0);
    EXPECT_DOUBLE_EQ(adc.GetStopFrequency(), 1250.0);
    adc.m_fastScan.m_nPercent = 33;   // 33 / 200 in floating point, not 0
    // The getter works from the current percentage without another validation: 1000 * (1 - 33 /
    // 200.0) = 835. Integer division would give 1000.
    EXPECT_DOUBLE_EQ(adc.GetStartFrequency(), 835.0);
    adc.m_fastScan.m_bOn = 0;
    // With fast scan off, the getters return the record's own actual range again.
    EXPECT_DOUBLE_EQ(adc.GetStartFrequency(), 5.0);
    EXPECT_DOUBLE_EQ(adc.GetStopFrequency(), 1000.0);
}

// A centre outside the limits is clamped, as 50000 to 40000 and 5 to 10, and an unsupported
// percentage such as 40 becomes 75; both make Validate return false. A rate or cutoff of 0 in the
// table means that value is not checked.
TEST(FastScanBand, ValidateDerivesTheBandFromCentreAndPercentage) {
    const struct {
        float centre;
        i32 percent;
        bool ok;
        float centreAfter;
        i32 percentAfter, divider, window, lines;
        float rate, cutoff;
    } cases[] = {
        {1000, 75, true, 1000, 75, 2, 5, 25, 32000, 2000},
        {5000, 10, true, 5000, 10, 19, 2, 50, 0, 0},
        {100, 75, true, 100, 75, 2, 5, 25, 3200, 400},
        {50000, 75, false, 40000, 75, 5, 4, 25, 0, 0},
        {5, 50, false, 10, 50, 3, 5, 200, 0, 0},
        {1000, 40, false, 1000, 75, 2, 5, 25, 32000, 2000},
        {4000, 33, true, 4000, 33, 11, 4, 50, 0, 0},
        {200, 15, true, 200, 15, 10, 5, 50, 0, 0},
    };
    for (const auto& c : cases) {
        CFastScanBand band;
        // A non-default mode is set first to show that Validate overwrites the averaging settings.
        band.m_nAverageMode = 2;
        float cutoff = 0;
        EXPECT_EQ(band.Validate(c.centre, c.percent, &cutoff), c.ok) << c.centre;
        EXPECT_EQ(band.m_fCentre, c.centreAfter) << c.centre;
        EXPECT_EQ(band.m_nPercent, c.percentAfter) << c.centre;
        EXPECT_EQ(band.m_nDivider, c.divider) << c.centre;
        EXPECT_EQ(band.m_window.GetType(), c.window) << c.centre;
        EXPECT_EQ(band.m_nLines, c.lines) << c.centre;
        // The line count has to be high enough for low centres. At 10 Hz with divider 3, 200 lines
        // give 667, while 100 would give only 333.
        EXPECT_GE(band.m_nLines * band.m_fCentre / band.m_nDivider, 530.0f) << c.centre;
        if (c.rate > 0) {
            EXPECT_EQ(band.m_fSampleRate, c.rate) << c.centre;
        }
        if (c.cutoff > 0) {
            EXPECT_EQ(cutoff, c.cutoff) << c.centre;
        }
        EXPECT_EQ(band.m_nOversampling, 1);
        EXPECT_EQ(band.m_nAverageMode, 0);
        EXPECT_EQ(band.m_nAverages, 1);
    }
}

TEST(AdcBuffers, AllocationFollowsFramesAndKeepsValidBuffers) {
    CAdc adc;
    adc.m_calib.m_nChannels = 1;
    adc.AllocateDataArrays();
    // Without frames there is a single spectrum. An m_nChannels of 1 already includes the channel
    // B buffers.
    EXPECT_EQ(adc.m_spectraB.GetSize(), 1);
    EXPECT_EQ(adc.m_spectraB[0].GetSize(), 200);
    EXPECT_EQ(adc.m_powerA[0].GetSize(), 200);
    EXPECT_EQ(adc.m_rmsB.GetSize(), 1);
    EXPECT_EQ(adc.m_timeB.GetSize(), 512);
    EXPECT_EQ(adc.m_frameBoundaries.GetSize(), 0);

    adc.m_nFrames = 3;
    // Marking the time data valid makes the next allocation keep its contents, which the marker
    // value 42 proves.
    adc.m_bTimeDataValid = 1;
    adc.m_timeB[7] = 42.0f;
    adc.AllocateDataArrays();
    // Three frames need four entries, one more than the frame count, but only three boundaries.
    EXPECT_EQ(adc.m_crossSpectra.GetSize(), 4);
    EXPECT_EQ(adc.m_rmsA.GetSize(), 4);
    EXPECT_EQ(adc.m_frameBoundaries.GetSize(), 3);
    EXPECT_EQ(adc.m_timeB[7], 42.0f);

    adc.m_bSpectraValid = 1;
    adc.m_nFrames = 0;
    adc.AllocateDataArrays();
    // Valid spectra are left alone, so the array stays at 4 although zero frames would need only
    // 1.
    EXPECT_EQ(adc.m_spectraA.GetSize(), 4);

    // Fast scan sizes the time data by the band's lines.
    CAdc fast;
    fast.m_fastScan.m_bOn = 1;
    fast.m_fastScan.Validate(100.0f, 75, nullptr);
    fast.AllocateDataArrays();
    // The band has 25 lines, giving 25 * 64 / 25 = 64 samples in place of the record's 512.
    EXPECT_EQ(fast.m_timeA.GetSize(), 25 * 64 / 25);

    CAdc frames;
    frames.m_nFrames = 2;
    EXPECT_TRUE(frames.IsMultiFrame());
    frames.m_bFrequencyDomain = 0;
    // Frames count as multi-frame only in the frequency domain.
    EXPECT_FALSE(frames.IsMultiFrame());
}
