// The analyzer frame over stored data: the curves it builds, the dB
// reference and default scales it gives, and its title.
#include <gtest/gtest.h>

#include <cmath>

#include <QImage>

#include "common/kestapp.h"
#include "graphs/support/analyzer_bench.h"
#include "platform/ui/loop.h"
#include "support/tool_bars.h"

namespace {

constexpr double kPi = 3.14159265358979;

// Per slot s (frames, then the average) and line l: magnitudes that say
// where they came from, and phases of 30 degrees.
void FillSpectra(CAnalyzerDoc& doc) {
    CAdc& a = doc.m_Adc;
    for (i32 s = 0; s < a.GetFrameSlots(); ++s)
        for (i32 l = 0; l < a.m_nStoredLines; ++l) {
            const float m = 1.0f + float(s) + 0.01f * float(l);
            a.m_spectraB[s][l] = CPolarComplex::FromPolar(m, CAngle(u16(0x1555)));
            a.m_spectraA[s][l] = CPolarComplex::FromPolar(2 * m, CAngle(0));
            a.m_crossSpectra[s][l] = CPolarComplex::FromPolar(2 * m * m, CAngle(u16(0x1555)));
            a.m_powerA[s][l] = 4 * m * m;
            a.m_powerB[s][l] = m * m;
        }
    doc.m_bSpectraRead = true;
}

class AnalyzerFrameTest : public AnalyzerTest {
protected:
    AnalyzerWindow Stored(int frames = 0) {
        return OpenStored([frames](CAdc& a) { SmallSettings(a, frames); }, FillSpectra);
    }
    const CFPointArray& Curve(const AnalyzerWindow& w, int pane, int curve) {
        return w.view->m_DataSets[std::size_t(pane)][0]->m_Curves[std::size_t(curve)];
    }
};

} // namespace

TEST_F(AnalyzerFrameTest, CurveZeroIsTheAverageAndCurveKIsFrameK) {
    const AnalyzerWindow w = Stored(3);
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    ASSERT_EQ(w.view->m_DataSets[0][0]->m_Curves.size(), 4u);
    const int lines = w.doc->m_Adc.m_nStoredLines;
    ASSERT_GT(lines, 10);
    // Slots 0..2 are the frames, slot 3 the average.
    EXPECT_FLOAT_EQ(Curve(w, 0, 0)[0].y, 1.0f + 3);
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(Curve(w, 0, k)[0].y, 1.0f + float(k - 1)) << k;
    // x runs over the analysed band.
    EXPECT_FLOAT_EQ(Curve(w, 0, 0)[0].x, float(w.doc->m_Adc.GetStartFrequency()));
    EXPECT_NEAR(Curve(w, 0, 0)[lines - 1].x, w.doc->m_Adc.GetStopFrequency(), 1e-3);
}

TEST_F(AnalyzerFrameTest, EveryButtonOfItsToolBarsIsDrawn) {
    const AnalyzerWindow w = Stored(3);
    ASSERT_TRUE(w);
    ExpectEveryButtonDrawn(w.frame->m_wndToolBar, "graph (135)");
    ExpectEveryButtonDrawn(w.frame->m_wndFrameBar, "frames (222)");
}

TEST_F(AnalyzerFrameTest, TheReadoutsColourSwatchIsOutlinedInTheHighlight) {
    const AnalyzerWindow w = Stored();
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    w.view->m_Cursors.assign(1, 500.0f);
    w.view->UpdateCursorReadout();
    CGraphDlgBar& bar = w.frame->m_wndReadout;
    ASSERT_FALSE(bar.m_Data.sets.empty());
    ASSERT_FALSE(bar.m_Data.sets[0].colours.empty());
    const plat::ColorRef colour = bar.m_Data.sets[0].colours[0];
    bar.redrawNow(true);
    const QImage& image = bar.backingStore();
    const auto at = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return plat::rgb(u8(qRed(p)), u8(qGreen(p)), u8(qBlue(p)));
    };
    // The swatch spans 11 pixels from x 4; its middle column meets the
    // colour first just below the outline's top edge.
    const int mid = 4 + 5;
    int top = -1;
    for (int y = 1; y < image.height() && top < 0; ++y)
        if (at(mid, y) == colour) top = y;
    ASSERT_GT(top, 0) << "no swatch drawn";
    const plat::ColorRef white = plat::rgb(255, 255, 255);
    EXPECT_EQ(at(mid, top - 1), white);
    EXPECT_EQ(at(4, top + 4), white);
    EXPECT_EQ(at(4 + 10, top + 4), white);
    EXPECT_EQ(at(mid, top + 4), colour);
}

TEST_F(AnalyzerFrameTest, DisplacementFromVelocityIsDividedByOmegaAndTurnedBackNinetyDegrees) {
    const AnalyzerWindow w = Stored();
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_DISPLACEMENT));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAG_PHASE));
    ASSERT_EQ(w.view->GetPaneCount(), 2);
    const CFPointArray& mag = Curve(w, 0, 0);
    const CFPointArray& phase = Curve(w, 1, 0);
    ASSERT_GT(mag.GetSize(), 20);
    const int i = 20;
    const float f = mag[i].x;
    EXPECT_NEAR(mag[i].y, (1.0f + 0.01f * i) / (2 * kPi * f), 1e-6 * mag[i].y + 1e-9);
    // 30 degrees measured, displacement lags velocity by 90.
    EXPECT_NEAR(phase[i].y, 30.0 - 90.0, 0.01);
}

TEST_F(AnalyzerFrameTest, TransferFunctionsAndCoherenceFollowTheCrossAndAutoSpectra) {
    const AnalyzerWindow w = Stored();
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 2, CODE_H1));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    // The channels' quantities differ by the selection's conversion factor.
    const auto factor = [&](float x) { return w.frame->m_Signal.GetConversionFactor(x).GetMagnitude(); };
    // H1 = cross / power A = 2 m^2 / 4 m^2.
    for (int i : {0, 50}) {
        const FPOINT p = Curve(w, 0, 0)[i];
        EXPECT_NEAR(p.y, 0.5f * factor(p.x), 1e-6 * factor(p.x)) << i;
    }
    ASSERT_TRUE(ChooseSignal(w.frame, 2, CODE_H2));
    // H2 = power B / |cross| = m^2 / 2 m^2.
    const FPOINT h2 = Curve(w, 0, 0)[10];
    EXPECT_NEAR(h2.y, 0.5f * factor(h2.x), 1e-6 * factor(h2.x));
    ASSERT_TRUE(ChooseSignal(w.frame, 2, CODE_COHERENCE));
    // |cross|^2 / (A B) = 4 m^4 / (4 m^2 m^2) = 1 exactly.
    for (int i : {0, 7, 99}) EXPECT_FLOAT_EQ(Curve(w, 0, 0)[i].y, 1.0f) << i;
}

TEST_F(AnalyzerFrameTest, LinesWithoutPowerGiveZeroNotInfinity) {
    const AnalyzerWindow w = OpenStored([](CAdc& a) { SmallSettings(a); },
                                        [](CAnalyzerDoc& d) {
                                            FillSpectra(d);
                                            d.m_Adc.m_crossSpectra[0][5] = CPolarComplex::FromPolar(0.0f, CAngle(0));
                                            d.m_Adc.m_powerA[0][6] = 0.0f;
                                        });
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 2, CODE_H2));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    EXPECT_EQ(Curve(w, 0, 0)[5].y, 0.0f);
    ASSERT_TRUE(ChooseSignal(w.frame, 2, CODE_H1));
    EXPECT_EQ(Curve(w, 0, 0)[6].y, 0.0f);
    ASSERT_TRUE(ChooseSignal(w.frame, 2, CODE_COHERENCE));
    EXPECT_EQ(Curve(w, 0, 0)[6].y, 0.0f);
    // The dB display of a zero line stays finite, and Auto Scale Y gets finite ends.
    ASSERT_TRUE(ChooseSignal(w.frame, 2, CODE_H2));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE_DB));
    EXPECT_TRUE(std::isfinite(Curve(w, 0, 0)[5].y));
    w.view->AutoScaleY();
    EXPECT_TRUE(std::isfinite(w.view->m_YAxes[0].Current().m_fMin));
}

TEST_F(AnalyzerFrameTest, VoltageShowsTheValuesBeforeCalibration) {
    const AnalyzerWindow w = OpenStored(
        [](CAdc& a) {
            SmallSettings(a);
            a.m_calib.m_dFactorA = 0.5;
        },
        FillSpectra);
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    w.frame->m_Signal.m_nChannel = 0;
    w.frame->m_Signal.m_nSignal = CODE_VOLTAGE;
    EXPECT_FLOAT_EQ(w.frame->GetVoltageScale(), 2.0f);
    w.frame->m_Signal.m_nSignal = CODE_VELOCITY;
    EXPECT_FLOAT_EQ(w.frame->GetVoltageScale(), 1.0f);
    w.doc->m_Adc.m_calib.m_dFactorA = 0.0;
    w.frame->m_Signal.m_nSignal = CODE_VOLTAGE;
    EXPECT_FLOAT_EQ(w.frame->GetVoltageScale(), 1.0f);
}

// The held third octaves and the third-octave curve take their bands from
// the same lines: after one update of the peak hold with the shown spectrum
// the held curve is the curve, band for band, with the normal line range and
// in fast scan (whose stored lines are those of the fast-scan band).
TEST_F(AnalyzerFrameTest, HeldThirdOctavesAreTheCurvesBandsAfterOneUpdate) {
    struct Case {
        const char* name;
        bool fast;
        float centre;
        i32 percent;
        double start;
    };
    const Case cases[] = {{"from 0 Hz", false, 0, 0, 0.0},
                          {"from 100 Hz", false, 0, 0, 100.0},
                          {"fast scan at 1 kHz, 75 %", true, 1000.0f, 75, 0.0},
                          {"fast scan at 630 Hz, 50 %", true, 630.0f, 50, 0.0}};
    for (const Case& c : cases) {
        const AnalyzerWindow w = OpenStored(
            [&](CAdc& a) {
                SmallSettings(a);
                float cutoff = 0;
                if (c.fast) a.m_fastScan.Validate(c.centre, c.percent, &cutoff);
                a.m_fastScan.m_bOn = c.fast ? 1 : 0;
                a.m_dRequestedStart = c.start;
                a.ValidateSettings();
                a.AllocateDataArrays();
            },
            FillSpectra);
        ASSERT_TRUE(w) << c.name;
        CAnalyzerDoc& doc = *w.doc;
        ASSERT_GE(doc.m_Adc.m_nThirdOctaveCount, 1) << c.name;
        doc.AllocPeakHold();
        doc.BeginPeakHold(true);
        doc.UpdatePeakHold();
        ASSERT_TRUE(ChooseDomain(w.frame, CODE_THIRD_OCTAVE)) << c.name;
        ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY)) << c.name;
        ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE)) << c.name;
        w.view->OnPeakHold();
        ASSERT_EQ(w.view->m_DataSets[0].size(), 2u) << c.name;
        const CFPointArray& curve = w.view->m_DataSets[0][0]->m_Curves[0];
        const CFPointArray& held = w.view->m_DataSets[0][1]->m_Curves[0];
        ASSERT_EQ(held.GetSize(), curve.GetSize()) << c.name;
        ASSERT_EQ(curve.GetSize(), doc.m_Adc.m_nThirdOctaveCount) << c.name;
        for (i32 j = 0; j < curve.GetSize(); ++j) {
            EXPECT_FLOAT_EQ(held[j].x, curve[j].x) << c.name << ", band " << j;
            EXPECT_NEAR(held[j].y, curve[j].y, 1e-5f * curve[j].y) << c.name << ", band " << j;
        }
    }
}

// Single spectral lines at the centres of every third band, on a range that
// does not begin at line 0: each lands in its own band (sqrt(power / 2)) and
// leaves the bands beside it empty, so a band placed a few lines off shows.
TEST_F(AnalyzerFrameTest, ThirdOctavesAreTheBandRmsOfThePowerAtTheBandCentres) {
    const auto settings = [](CAdc& a) {
        SmallSettings(a);
        a.m_dRequestedStart = 100.0;
        a.ValidateSettings();
        a.AllocateDataArrays();
    };
    // Stored line of a frequency: lines from 0 Hz, less the range's start line.
    const auto storedLine = [](const CAdc& a, double f) {
        const i32 start = i32(a.m_dActualStart / a.m_dBandwidth * a.m_nFftLines + 0.5);
        return a.m_nFftLines * f / a.m_dBandwidth - start;
    };
    const auto centre = [](const CAdc& a, int j) { return std::pow(10.0, (a.m_nFirstThirdOctave + j) / 10.0); };
    // Bands wide enough to hold their centre line whole.
    const auto peaked = [&](const CAdc& a, int j) {
        const double c = centre(a, j), f1 = storedLine(a, c / std::pow(10.0, 0.05)),
                     f2 = storedLine(a, c * std::pow(10.0, 0.05));
        const i32 l = i32(std::lround(storedLine(a, c)));
        return j % 3 == 0 && f1 >= 0 && l > i32(f1 + 0.50001) && l < i32(f2 + 0.49999) && l < a.m_nStoredLines;
    };
    constexpr float kPower = 8.0f;
    const AnalyzerWindow w = OpenStored(settings, [&](CAnalyzerDoc& d) {
        FillSpectra(d);
        CAdc& a = d.m_Adc;
        CFloatArray& average = a.m_powerB[a.m_nFrames];
        for (i32 l = 0; l < a.m_nStoredLines; ++l) average[l] = 0.0f;
        for (int j = 0; j < a.m_nThirdOctaveCount; ++j)
            if (peaked(a, j)) average[i32(std::lround(storedLine(a, centre(a, j))))] = kPower;
    });
    ASSERT_TRUE(w);
    const CAdc& a = w.doc->m_Adc;
    ASSERT_GT(a.m_dActualStart, 50.0);
    ASSERT_GT(a.m_nThirdOctaveCount, 6);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_THIRD_OCTAVE));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    const CFPointArray& bands = Curve(w, 0, 0);
    ASSERT_EQ(bands.GetSize(), a.m_nThirdOctaveCount);
    const float wf = a.m_windowB.GetFactor();
    int lines = 0;
    for (int j = 0; j < bands.GetSize(); ++j) {
        EXPECT_NEAR(bands[j].x, centre(a, j), 1e-3 * centre(a, j)) << j;
        const bool peak = peaked(a, j);
        lines += peak ? 1 : 0;
        if (peak) {
            EXPECT_NEAR(bands[j].y, std::sqrt(kPower / 2) * wf, 1e-4f * wf) << j;
        } else if ((j > 0 && peaked(a, j - 1)) || (j + 1 < bands.GetSize() && peaked(a, j + 1))) {
            EXPECT_NEAR(bands[j].y, 0.0f, 1e-6f) << j;
        }
    }
    EXPECT_GE(lines, 2);
    EXPECT_EQ(bands.GetXSpacing(), CFPointArray::SPACING_LOG);
}

TEST_F(AnalyzerFrameTest, AutomaticReferenceIsTheFullScaleAndTheDbAxisEndsThere) {
    const AnalyzerWindow w = OpenStored(
        [](CAdc& a) {
            SmallSettings(a);
            a.m_dRangeB = 10.0;
            a.m_calib.m_dFactorB = 0.01;
        },
        FillSpectra);
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE_DB));
    EXPECT_NEAR(w.frame->GetDbReference(), 0.1f, 1e-6);
    const CAxisRange& db = w.view->m_YScales[1][0].front();
    EXPECT_FLOAT_EQ(db.m_fMin, -100.0f);
    EXPECT_FLOAT_EQ(db.m_fMax, 0.0f);
    // The phase default is fixed, whatever the rounding.
    const CAxisRange& phase = w.view->m_YScales[1][2].front();
    EXPECT_FLOAT_EQ(phase.m_fMin, -180.0f);
    EXPECT_FLOAT_EQ(phase.m_fMax, 180.0f);
    // A zero range would make the reference 0 and every dB value infinite.
    w.doc->m_Adc.m_dRangeB = 0.0;
    EXPECT_FLOAT_EQ(w.frame->GetDbReference(), 1.0f);
}

TEST_F(AnalyzerFrameTest, FixedReferencesComeFromThePreferencesAndAreSquaredForPowers) {
    const AnalyzerWindow w = Stored();
    ASSERT_TRUE(w);
    CKestApp::SetRegInt("Preferences", "dB_Fixed", 1, true);
    CKestApp::SetRegInt("Preferences", "dB_Velocity", CGraphMDIVib2::FloatToProfileInt(1e-9f), true);
    w.frame->m_Signal.m_nChannel = 1;
    w.frame->m_Signal.m_nSignal = CODE_AP_VELOCITY;
    EXPECT_NEAR(w.frame->GetDbReference(), 1e-18f, 1e-24f);
    w.frame->m_Signal.m_nSignal = CODE_VELOCITY;
    EXPECT_NEAR(w.frame->GetDbReference(), 1e-9f, 1e-15f);
    // Not above 0, or not a number: 1.
    for (float bad : {0.0f, -1.0f, std::nanf("")}) {
        CKestApp::SetRegInt("Preferences", "dB_Velocity", CGraphMDIVib2::FloatToProfileInt(bad), true);
        EXPECT_FLOAT_EQ(w.frame->GetDbReference(), 1.0f) << bad;
    }
    // No key for force over acceleration.
    w.frame->m_Signal.m_nSignal = CODE_H2;
    w.frame->m_Signal.m_nQuantityA = CODE_FORCE;
    w.frame->m_Signal.m_nQuantityB = CODE_ACCELERATION;
    CKestApp::SetRegInt("Preferences", "dB_FRF_Vel_Force", CGraphMDIVib2::FloatToProfileInt(5.0f), true);
    EXPECT_FLOAT_EQ(w.frame->GetDbReference(), 1.0f);
    w.frame->m_Signal.m_nQuantityB = CODE_VELOCITY;
    EXPECT_FLOAT_EQ(w.frame->GetDbReference(), 5.0f);
    CKestApp::SetRegInt("Preferences", "dB_Fixed", 0, true);
}

TEST_F(AnalyzerFrameTest, TheTitleNamesTheDocumentAndTheSelection) {
    const AnalyzerWindow w = Stored();
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE_DB));
    EXPECT_EQ(w.frame->GetTitleText(), w.doc->title() + " [ FFT - Velocity B - Magnitude [dB] ]");
    EXPECT_EQ(w.frame->text(), w.frame->GetTitleText());
    EXPECT_EQ(w.view->GetDataDescription(), w.frame->GetTitleText());
}

TEST_F(AnalyzerFrameTest, NyquistSquareAndSharedHistories) {
    const AnalyzerWindow w = Stored();
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    // Magnitude, zoom, Phase, back: the magnitude zoom is still there.
    ASSERT_TRUE(w.view->ZoomY(0.5f, 1.5f, 0));
    const float zoomedMax = w.view->m_YAxes[0].Current().m_fMax;
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_PHASE));
    EXPECT_FLOAT_EQ(w.view->m_YAxes[0].Current().m_fMax, 180.0f);
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    EXPECT_FLOAT_EQ(w.view->m_YAxes[0].Current().m_fMax, zoomedMax);
    // Nyquist: no cursors, square zoom mode, no Ranges page, square auto scale.
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_NYQUIST));
    EXPECT_EQ(w.view->m_nMouseMode, CGraphView::kZoomXY);
    EXPECT_EQ(w.view->m_nPageMask & CGraphView::kPageRanges, 0);
    w.view->AutoScaleY();
    const CAxisRange& x = w.view->m_XAxis.Current();
    const CAxisRange& y = w.view->m_YAxes[0].Current();
    EXPECT_FLOAT_EQ(x.m_fMin, -x.m_fMax);
    EXPECT_FLOAT_EQ(y.m_fMin, x.m_fMin);
    EXPECT_FLOAT_EQ(y.m_fMax, x.m_fMax);
    EXPECT_GE(x.m_fMax, 1.0f + 0.01f * (w.doc->m_Adc.m_nStoredLines - 1));
}

TEST_F(AnalyzerFrameTest, AStoredDocumentsBoundariesCannotBeDragged) {
    // Its settings are no board: a drag would reach the board operations
    // through a record that is none.
    const AnalyzerWindow w = OpenStored(
        [](CAdc& a) {
            SmallSettings(a, 4);
            a.m_bBoundariesAuto = 0;
        },
        [](CAnalyzerDoc& d) {
            FillSpectra(d);
            d.m_bTimeDataRead = true;
        });
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_TIME));
    plat::CmdUI ui(ID_ADJUST_BOUNDARIES);
    w.view->routeCommand(ID_ADJUST_BOUNDARIES, &ui);
    EXPECT_FALSE(ui.enabled());
    w.view->m_bAdjustBoundaries = 1;
    EXPECT_FALSE(w.view->CanDragBoundaries());
}

TEST_F(AnalyzerFrameTest, AutoScaleWithoutCurvesIsRefusedAndKeepsTheScales) {
    const AnalyzerWindow w = Stored();
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    for (auto& list : w.view->m_DataSets)
        for (CLineView* set : list)
            for (CFPointArray& c : set->m_Curves) c.RemoveAll();
    const CAxisRange before = w.view->m_YAxes[0].Current();
    const std::size_t depth = w.view->m_YAxes[0].m_pScales->size();
    w.view->AutoScaleY();
    EXPECT_EQ(w.view->m_YAxes[0].m_pScales->size(), depth);
    EXPECT_FALSE(w.view->m_YAxes[0].Current() != before);
}

TEST_F(AnalyzerFrameTest, ACurveNoBuilderServesIsNotTakenToDbAgain) {
    const AnalyzerWindow w = Stored();
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT_THIRD_OCTAVE));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE_DB));
    ASSERT_EQ(w.view->GetPaneCount(), 2);
    ASSERT_FALSE(Curve(w, 1, 0).IsEmpty());
    // A signal the band builder does not serve: its old curve would be
    // converted once more on every refresh.
    w.frame->m_Signal.m_nSignal = CODE_H1;
    for (int k = 0; k < 3; ++k) w.view->OnRefreshCurves();
    const CFPointArray& bands = Curve(w, 1, 0);
    for (i32 i = 0; i < bands.GetSize(); ++i) EXPECT_TRUE(std::isfinite(bands[i].y)) << i;
    // The spectrum pane is the same after each refresh.
    const CFPointArray first = Curve(w, 0, 0);
    w.view->OnRefreshCurves();
    ASSERT_EQ(Curve(w, 0, 0).GetSize(), first.GetSize());
    for (i32 i = 0; i < first.GetSize(); ++i) EXPECT_EQ(Curve(w, 0, 0)[i].y, first[i].y) << i;
}

TEST_F(AnalyzerFrameTest, FastScanFrameLimitsUseTheFastScanRate) {
    const AnalyzerWindow w = OpenStored(
        [](CAdc& a) {
            SmallSettings(a, 4);
            float cutoff = 0;
            a.m_fastScan.Validate(1000.0f, 75, &cutoff);
            a.m_fastScan.m_bOn = 1;
        },
        FillSpectra);
    ASSERT_TRUE(w);
    const CAdc& a = w.doc->m_Adc;
    const double fs = a.m_fastScan.m_fSampleRate;
    ASSERT_NE(fs, 2.56 * a.m_dBandwidth);
    const int S = a.m_fastScan.GetSampleCount();
    EXPECT_DOUBLE_EQ(w.view->SampleRate(), fs);
    EXPECT_NEAR(w.view->NominalFrameLength(), (S / 4) / fs, 1e-12);
    EXPECT_NEAR(w.view->MinimumFrameLength(), S * 0.125 / 4 / fs, 1e-12);
}

TEST_F(AnalyzerFrameTest, SaveGraphicsProposesTheTitleCutAtItsFirstDot) {
    const AnalyzerWindow w = Stored();
    ASSERT_TRUE(w);
    w.doc->setTitle("run.2024.ptz");
    EXPECT_EQ(w.view->DefaultGraphicsName(), "run");
    w.doc->setTitle("plate");
    EXPECT_EQ(w.view->DefaultGraphicsName(), "plate");
    app->m_bAcquisitionMode = true;
    EXPECT_EQ(w.view->DefaultGraphicsName(), "Analyzer");
    app->m_bAcquisitionMode = false;
}

namespace {

// What one entry of a menu should be: a command, a separator (0, no popup)
// or a popup named by its first command.
struct Entry {
    u32 id;
    bool popup = false;
};

void ExpectEntries(const plat::Menu& menu, const std::vector<Entry>& want) {
    ASSERT_EQ(menu.itemCount(), int(want.size()));
    for (int i = 0; i < menu.itemCount(); ++i) {
        SCOPED_TRACE(i);
        const Entry& e = want[std::size_t(i)];
        if (e.popup) {
            ASSERT_NE(menu.subMenu(i), nullptr);
            EXPECT_EQ(menu.subMenu(i)->itemId(0), e.id);
        } else if (e.id == 0) {
            EXPECT_TRUE(menu.item(i).separator);
        } else {
            EXPECT_EQ(menu.itemId(i), e.id);
        }
    }
}

} // namespace

// The window's Analyzer menu: its commands in order, the selection's popups
// filled from this window's own menu, and a choice made there taking effect.
TEST_F(AnalyzerFrameTest, TheAnalyzerMenuHoldsTheWindowsCommandsAndTheSelectionsPopups) {
    const AnalyzerWindow w = Stored();
    ASSERT_TRUE(w);
    plat::Menu* bar = w.frame->menu();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->itemCount(), 1);
    EXPECT_EQ(bar->item(0).text, "&Analyzer");
    plat::Menu* analyzer = bar->subMenu(0);
    ASSERT_NE(analyzer, nullptr);
    ExpectEntries(*analyzer, {{ID_MODE_POSITION},
                              {ID_MODE_MEASURE},
                              {0},
                              {ID_ZOOM_IN_X},
                              {ID_ZOOM_IN_Y},
                              {ID_ZOOM_IN_XY},
                              {ID_ZOOM_OUT},
                              {0},
                              {ID_AUTO_SCALE_Y},
                              {0},
                              {ID_PEAK_HOLD},
                              {0},
                              {CSignalSelection::kDomainBase, true},
                              {CSignalSelection::kChannelABase, true},
                              {CSignalSelection::kChannelBBase, true},
                              {CSignalSelection::kTwoChannelBase, true},
                              {CSignalSelection::kDisplayBase, true},
                              {0},
                              {ID_VIEW_GRAPH_TOOLBAR},
                              {ID_VIEW_CURSOR_READOUT}});
    // The activation filled the popups with the window's offers.
    const plat::Menu* domains = analyzer->subMenu(12);
    ASSERT_EQ(domains->itemCount(), int(w.frame->m_Signal.m_aDomain.size()));
    for (int i = 0; i < domains->itemCount(); ++i)
        EXPECT_EQ(domains->item(i).text, w.frame->m_Signal.m_aDomain[std::size_t(i)].text);

    // A display mode chosen from the menu retitles the window.
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    const CSignalMenuItem* db = CSignalSelection::GetItemByCode(CODE_MAGNITUDE_DB, w.frame->m_Signal.m_aDisplay);
    ASSERT_NE(db, nullptr);
    ASSERT_GE(analyzer->subMenu(16)->findItem(db->commandId), 0);
    EXPECT_TRUE(plat::executeCommand(*w.frame, db->commandId));
    EXPECT_EQ(w.frame->m_Signal.m_nDisplay, u32(CODE_MAGNITUDE_DB));
    EXPECT_NE(w.frame->text().find("Magnitude [dB]"), std::string::npos) << w.frame->text();

    // Toolbar and Cursor Readout carry the bars' visibility.
    w.frame->updateCommandUi();
    EXPECT_EQ(bar->checkState(ID_VIEW_GRAPH_TOOLBAR), 1);
    EXPECT_TRUE(plat::executeCommand(*w.frame, ID_VIEW_GRAPH_TOOLBAR));
    w.frame->updateCommandUi();
    EXPECT_EQ(bar->checkState(ID_VIEW_GRAPH_TOOLBAR), 0);
    EXPECT_EQ(bar->checkState(ID_VIEW_CURSOR_READOUT), 1);

    // Ctrl+A in the window is Auto Scale Y.
    const std::size_t depth = w.view->m_YAxes[0].m_pScales->size();
    plat::input::keyDown(*w.view, 'A', plat::mod::Control);
    plat::pumpEvents();   // the accelerator's command runs from the loop
    EXPECT_EQ(w.view->m_YAxes[0].m_pScales->size(), depth + 1);
}
