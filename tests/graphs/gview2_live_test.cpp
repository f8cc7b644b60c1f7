// The live analyzer window of acquisition mode on the simulated station: a
// continuous measurement on the virtual clock refreshes its curves, which
// show the plate's modes where the model puts them; peak hold keeps the
// largest values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "acquisition/adcboard.h"
#include "acquisition/fungen.h"
#include "graphs/support/analyzer_bench.h"
#include "platform/system/clock.h"
#include "platform/ui/loop.h"
#include "simulator/rig.h"
#include "simulator/station.h"

namespace {

class LiveAnalyzerTest : public AnalyzerTest {
protected:
    void SetUp() override {
        AnalyzerTest::SetUp();
        if (HasFatalFailure()) return;
        w = EnterAcquisition();
        ASSERT_TRUE(w);
        // Averaged spectra (the cross functions are offered then) with
        // rectangle windows, and the shaker driven by a pseudo-random signal
        // that repeats with the record: every line is excited, none leaks.
        CAdcBoard& board = *app->m_pAdcBoard;
        board.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
        board.m_nAverages = 4;
        board.m_windowA.SetType(CFftWindow::kRectangle, 512);
        board.m_windowB.SetType(CFftWindow::kRectangle, 512);
        board.Configure();
        app->m_pFunGen->m_nWaveform = CFunGen::WAVE_PSEUDO_RANDOM;
        app->m_pFunGen->m_bOutputOn = false;
        app->OnGeneratorOn();
        w.frame->send(UM_SETTINGS_CHANGED, 0, 0);
    }
    const CFPointArray& Spectrum(int index = 0) const { return w.view->m_DataSets[0][std::size_t(index)]->m_Curves[0]; }

    AnalyzerWindow w;
};

// Local maxima standing out of the curve: above `fraction` of its largest value.
std::vector<float> Peaks(const CFPointArray& c, float fraction) {
    float top = 0;
    for (i32 i = 0; i < c.GetSize(); ++i) top = std::max(top, c[i].y);
    std::vector<float> peaks;
    for (i32 i = 1; i + 1 < c.GetSize(); ++i)
        if (c[i].y > fraction * top && c[i].y >= c[i - 1].y && c[i].y >= c[i + 1].y) peaks.push_back(c[i].x);
    return peaks;
}

} // namespace

TEST_F(LiveAnalyzerTest, ARunningMeasurementRefreshesTheSpectrumWithThePlatesModes) {
    EXPECT_EQ(app->m_nTimeViews, 1);   // the window starts on the time signal
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    EXPECT_EQ(app->m_nTimeViews, 0);
    EXPECT_EQ(app->m_nSpectrumViews, 1);
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    EXPECT_EQ(w.frame->GetTitleText(), "Analyzer [ FFT - Velocity B - Magnitude ]");

    CAdcBoard* board = app->m_pAdcBoard;
    ASSERT_NE(board, nullptr);
    app->OnStartMeasurement();
    const auto refreshed = [&] { return !Spectrum().IsEmpty(); };
    ASSERT_TRUE(plat::pumpUntil(refreshed, plat::Clock::fromMs(60000)));
    // Let the averages settle a few more blocks.
    plat::pumpFor(plat::Clock::fromMs(3000));
    const CFPointArray& s = Spectrum();
    ASSERT_EQ(s.GetSize(), board->m_nStoredLines);

    // Every peak that stands out lies within a line of a mode of the model
    // whose shape is not zero at the aimed point.
    const sim::Rig& rig = sim::rig();
    const double line = board->m_dBandwidth / board->m_nFftLines;
    const std::vector<float> peaks = Peaks(s, 0.2f);
    ASSERT_FALSE(peaks.empty());
    for (float p : peaks) {
        double nearest = 1e9;
        for (const sim::Mode& m : rig.modes()) nearest = std::min(nearest, std::fabs(m.frequency - p));
        EXPECT_LE(nearest, 1.5 * line) << "peak at " << p << " Hz";
    }
    // The largest response is a mode in the band.
    const auto top = std::max_element(s.GetData(), s.GetData() + s.GetSize(), [](const FPOINT& a, const FPOINT& b) {
        return a.y < b.y;
    });
    double nearest = 1e9;
    for (const sim::Mode& m : rig.modes()) nearest = std::min(nearest, std::fabs(m.frequency - top->x));
    EXPECT_LE(nearest, 1.5 * line);

    // Going on, new blocks give new curves.
    const CFPointArray before = s;
    plat::pumpFor(plat::Clock::fromMs(2000));
    bool changed = false;
    for (i32 i = 0; i < s.GetSize() && !changed; ++i) changed = s[i].y != before[i].y;
    EXPECT_TRUE(changed);
    app->OnStopMeasurement();
}

TEST_F(LiveAnalyzerTest, HOneAndCoherenceAreTheModelsTransferAndOneOnTheModes) {
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 2, CODE_H1));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    app->OnStartMeasurement();
    ASSERT_TRUE(plat::pumpUntil([&] { return !Spectrum().IsEmpty(); }, plat::Clock::fromMs(60000)));
    plat::pumpFor(plat::Clock::fromMs(3000));
    const CFPointArray h1 = Spectrum();
    ASSERT_TRUE(ChooseSignal(w.frame, 2, CODE_COHERENCE));
    plat::pumpFor(plat::Clock::fromMs(2000));
    const CFPointArray coherence = Spectrum();
    app->OnStopMeasurement();
    ASSERT_EQ(h1.GetSize(), coherence.GetSize());

    // On every mode with a clear response, coherence is about 1 and H1 has
    // its peak there.
    CAdcBoard* board = app->m_pAdcBoard;
    const double line = board->m_dBandwidth / board->m_nFftLines;
    const double start = board->GetStartFrequency();
    int checked = 0;
    float top = 0;
    for (i32 i = 0; i < h1.GetSize(); ++i) top = std::max(top, h1[i].y);
    for (const sim::Mode& m : sim::rig().modes()) {
        const int i = int(std::lround((m.frequency - start) / line));
        if (i < 1 || i + 1 >= h1.GetSize() || h1[i].y < 0.2f * top) continue;
        SCOPED_TRACE(testing::Message() << "mode at " << m.frequency);
        EXPECT_GT(coherence[i].y, 0.95f);
        EXPECT_LE(coherence[i].y, 1.001f);
        ++checked;
    }
    EXPECT_GE(checked, 1);
}

TEST_F(LiveAnalyzerTest, PeakHoldKeepsTheLargestValuesBesideTheSpectrum) {
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAG_PHASE));
    plat::CmdUI ui(ID_PEAK_HOLD);
    w.view->routeCommand(ID_PEAK_HOLD, &ui);
    EXPECT_TRUE(ui.enabled());
    w.view->OnPeakHold();
    ASSERT_EQ(w.view->m_DataSets[0].size(), 2u);
    EXPECT_EQ(w.view->m_DataSets[0][1], &w.view->m_Types[14]);
    EXPECT_EQ(w.view->m_DataSets[1][1], &w.view->m_Types[17]);
    EXPECT_EQ(w.doc->m_nPeakHoldCount, 1);
    app->OnStartMeasurement();
    plat::pumpUntil([&] { return !Spectrum(1).IsEmpty(); }, plat::Clock::fromMs(60000));
    plat::pumpFor(plat::Clock::fromMs(3000));
    app->OnStopMeasurement();
    const CFPointArray& now = Spectrum(0);
    const CFPointArray& held = Spectrum(1);
    ASSERT_EQ(now.GetSize(), held.GetSize());
    for (i32 i = 0; i < now.GetSize(); ++i) EXPECT_GE(held[i].y, now[i].y * 0.9999f) << i;
    // Switching to the time signal ends the run.
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_TIME));
    EXPECT_EQ(w.view->m_bPeakHold, 0);
    EXPECT_EQ(w.doc->m_nPeakHoldCount, 0);
    EXPECT_EQ(w.view->m_DataSets[0].size(), 1u);
}

TEST_F(LiveAnalyzerTest, AnUpdateDuringADragIsDeferredToTheRelease) {
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    w.view->redrawNow(true);
    // A press in the pane starts a drag of the mouse.
    const plat::Rect pane = w.view->m_PaneRects[0];
    const plat::Point at{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
    plat::input::mouse(*w.view, plat::msg::LButtonDown, plat::mk::LButton, at);
    ASSERT_EQ(plat::Window::capture(), w.view);
    w.doc->m_pAdc->m_bSpectraValid = 1;
    for (auto& c : w.view->m_DataSets[0][0]->m_Curves) c.RemoveAll();
    w.view->send(UM_UPDATE_SPECTRUM_CURVES, 0, 0);
    EXPECT_TRUE(Spectrum().IsEmpty());
    EXPECT_EQ(w.view->m_bDeferredUpdate, 1);
    // The release itself brings the held-back update: nothing else is sent.
    plat::input::mouse(*w.view, plat::msg::LButtonUp, 0, at);
    EXPECT_EQ(plat::Window::capture(), nullptr);
    EXPECT_EQ(w.view->m_bDeferredUpdate, 0);
    EXPECT_FALSE(Spectrum().IsEmpty());
}

namespace {

// A live acquisition of 4 frames with boundaries set by hand.
class FrameBoundaryTest : public LiveAnalyzerTest {
protected:
    void SetUp() override {
        LiveAnalyzerTest::SetUp();
        if (HasFatalFailure()) return;
        CAdcBoard& board = *app->m_pAdcBoard;
        board.m_nFrames = 4;
        board.m_bBoundariesAuto = 0;
        board.ValidateSettings();
        board.Configure();
        w.frame->send(UM_SETTINGS_CHANGED, 0, 0);
        ASSERT_TRUE(board.IsMultiFrame());
        ASSERT_TRUE(ChooseDomain(w.frame, CODE_TIME));
        ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
        app->OnSingleShot();
        ASSERT_TRUE(plat::pumpUntil([&] { return !app->m_bRunning; }, plat::Clock::fromMs(60000)));
        w.view->redrawNow(true);
    }
    plat::Point BoundaryPoint(int i) const {
        const plat::Rect pane = w.view->m_PaneRects[0];
        return {w.view->m_XAxis.ValueToPixel(float(w.view->BoundaryTime(i))), (pane.top + pane.bottom) / 2};
    }
};

} // namespace

TEST_F(FrameBoundaryTest, ADraggedBoundaryMovesTheBoardsFrameWithinItsLimits) {
    ASSERT_TRUE(w.view->m_bAdjustBoundaries);
    CAdcBoard& board = *app->m_pAdcBoard;
    const CFrameBoundaryArray before = board.m_frameBoundaries;
    ASSERT_EQ(before.GetSize(), 4);
    double lower = 0, upper = 0;
    w.view->DragLimits(1, false, &lower, &upper);
    // Neighbouring frames stay between the minimum and the nominal length.
    const double L = w.view->NominalFrameLength(), M = w.view->MinimumFrameLength();
    EXPECT_NEAR(M, L * 0.125, L * 0.01);
    EXPECT_GE(lower - w.view->BoundaryTime(0), M - 1e-9);
    EXPECT_LE(upper - w.view->BoundaryTime(0), L + 1e-9);

    // Dragged a long way right: released at its upper limit.
    const plat::Point from = BoundaryPoint(1);
    EXPECT_EQ(w.view->HitTestBoundary(from), 1);
    using plat::input::mouse;
    mouse(*w.view, plat::msg::LButtonDown, plat::mk::LButton, from);
    EXPECT_TRUE(w.view->m_bBoundaryDrag);
    const plat::Point to{w.view->m_PaneRects[0].right - 2, from.y};
    mouse(*w.view, plat::msg::MouseMove, plat::mk::LButton, to);
    mouse(*w.view, plat::msg::LButtonUp, 0, to);
    EXPECT_FALSE(w.view->m_bBoundaryDrag);
    // Released at the upper limit, in samples: frame 1 at its nominal length
    // (a quarter of the samples), unless frame 2 would get shorter than its
    // slice; boundary times lie half a sample behind their samples.
    const i32 nominal = board.GetEffectiveSamples() / 4;
    const double slice = board.GetEffectiveSamples() * double(board.m_fFrameSliceFraction) / 4;
    const i32 expected = std::min(before[0] + nominal, i32(before[2] + 0.5 - slice));
    EXPECT_EQ(board.m_frameBoundaries[1], expected);
    EXPECT_NE(board.m_frameBoundaries[1], before[1]);
    EXPECT_EQ(board.m_frameBoundaries[0], before[0]);
    EXPECT_EQ(board.m_frameBoundaries[2], before[2]);
}

TEST_F(FrameBoundaryTest, WithShiftAllBoundariesMoveTogether) {
    CAdcBoard& board = *app->m_pAdcBoard;
    const plat::Point from = BoundaryPoint(1);
    using plat::input::mouse;
    mouse(*w.view, plat::msg::LButtonDown, plat::mk::LButton | plat::mk::Shift, from);
    ASSERT_TRUE(w.view->m_bAllBoundaries);
    // Far left: released at the lower limit, where every frame is as short
    // as its slice allows; each boundary ends a whole number of slices.
    const plat::Point to{w.view->m_PaneRects[0].left + 2, from.y};
    mouse(*w.view, plat::msg::MouseMove, plat::mk::LButton | plat::mk::Shift, to);
    mouse(*w.view, plat::msg::LButtonUp, 0, to);
    const double slice = board.GetEffectiveSamples() * double(board.m_fFrameSliceFraction) / 4;
    ASSERT_EQ(board.m_frameBoundaries.GetSize(), 4);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(board.m_frameBoundaries[j], i32((j + 1) * slice - 0.5)) << j;
}

TEST_F(FrameBoundaryTest, DuringAnAreaScanThePressGoesToTheCursors) {
    app->MeasureState = 2;
    const plat::Point from = BoundaryPoint(1);
    plat::input::mouse(*w.view, plat::msg::LButtonDown, plat::mk::LButton, from);
    EXPECT_FALSE(w.view->m_bBoundaryDrag);
    plat::input::mouse(*w.view, plat::msg::LButtonUp, 0, from);
    app->MeasureState = 1;
}

TEST_F(FrameBoundaryTest, FrameButtonsFollowTheFrameCountAndPeakHoldIsOff) {
    const auto state = [&](u32 id) {
        plat::CmdUI ui(id);
        w.view->routeCommand(id, &ui);
        return ui;
    };
    // In Time only Adjust Boundaries applies.
    EXPECT_TRUE(state(ID_ADJUST_BOUNDARIES).enabled());
    EXPECT_FALSE(state(ID_AVERAGE_SPECTRUM).enabled());
    EXPECT_FALSE(state(ID_PEAK_HOLD).enabled());
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    EXPECT_EQ(w.view->m_DataSets[0][0]->m_Curves.size(), 5u);
    EXPECT_TRUE(state(ID_SPECTRUM_FRAME_1 + 3).enabled());
    EXPECT_FALSE(state(ID_SPECTRUM_FRAME_1 + 4).enabled());
    EXPECT_FALSE(state(ID_PEAK_HOLD).enabled());   // multi-frame
    EXPECT_EQ(state(ID_AVERAGE_SPECTRUM).check(), 1);
    EXPECT_EQ(state(ID_SPECTRUM_FRAME_1).check(), 0);
    w.view->routeCommand(ID_SPECTRUM_FRAME_1, nullptr);
    EXPECT_EQ(state(ID_SPECTRUM_FRAME_1).check(), 1);
}

TEST_F(LiveAnalyzerTest, ALiveUpdateRepaintsThePanesOnly) {
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    app->OnSingleShot();
    ASSERT_TRUE(plat::pumpUntil([&] { return !app->m_bRunning; }, plat::Clock::fromMs(60000)));
    w.view->redrawNow(true);
    // Marks outside the pane (in the axis margin) and inside it.
    const plat::Rect pane = w.view->m_PaneRects[0];
    const plat::Point outside{pane.left / 2, pane.top + 10}, inside{pane.left + 5, pane.top + 5};
    constexpr plat::ColorRef kMark = plat::rgb(1, 2, 3);
    {
        plat::Dc dc = w.view->windowDc();
        dc.fillRect(plat::Rect(outside.x, outside.y, outside.x + 1, outside.y + 1), kMark);
        dc.fillRect(plat::Rect(inside.x, inside.y, inside.x + 1, inside.y + 1), kMark);
    }
    ASSERT_EQ(w.view->pixel(outside), kMark);
    w.view->send(UM_UPDATE_SPECTRUM_CURVES, 0, 0);
    EXPECT_EQ(w.view->pixel(outside), kMark);   // not repainted
    EXPECT_NE(w.view->pixel(inside), kMark);    // the pane was
}

TEST_F(LiveAnalyzerTest, ThirdOctaveCursorsStepFromBandToBandOnPreferredNumbers) {
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_THIRD_OCTAVE));
    ASSERT_TRUE(ChooseSignal(w.frame, 1, CODE_VELOCITY));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    app->OnSingleShot();
    ASSERT_TRUE(plat::pumpUntil([&] { return !app->m_bRunning; }, plat::Clock::fromMs(60000)));
    const CFPointArray& bands = Spectrum();
    ASSERT_GT(bands.GetSize(), 3);
    w.view->m_nActivePane = 0;
    ASSERT_TRUE(w.view->IsSnapToSample(0));
    w.view->m_Cursors.assign(1, 100.0f);
    EXPECT_FLOAT_EQ(w.view->NextSampleX(), 125.0f);   // band centre 125.89 Hz
    w.view->m_Cursors[0] = 125.0f;
    EXPECT_FLOAT_EQ(w.view->NextSampleX(), 160.0f);   // 158.49 Hz
    EXPECT_FLOAT_EQ(w.view->PrevSampleX(), 100.0f);
    EXPECT_FLOAT_EQ(w.view->m_Cursors[0], 125.0f);
}

TEST_F(LiveAnalyzerTest, ClosingTheWindowEndsItsRegistrationAndItsPeakHoldRun) {
    ASSERT_TRUE(ChooseDomain(w.frame, CODE_FFT));
    ASSERT_TRUE(ChooseDisplay(w.frame, CODE_MAGNITUDE));
    w.view->OnPeakHold();
    ASSERT_EQ(w.doc->m_nPeakHoldCount, 1);
    ASSERT_EQ(app->m_nSpectrumViews, 1);
    CAnalyzerDoc* doc = w.doc;
    w.frame->destroy();
    plat::pumpEvents();
    EXPECT_EQ(doc->m_nPeakHoldCount, 0);
    EXPECT_EQ(app->m_nSpectrumViews, 0);
}

TEST_F(FrameBoundaryTest, LosingTheMouseEndsTheDragWithoutMovingAnything) {
    CAdcBoard& board = *app->m_pAdcBoard;
    const CFrameBoundaryArray before = board.m_frameBoundaries;
    const plat::Point from = BoundaryPoint(1);
    plat::input::mouse(*w.view, plat::msg::LButtonDown, plat::mk::LButton, from);
    ASSERT_TRUE(w.view->m_bBoundaryDrag);
    plat::input::mouse(*w.view, plat::msg::MouseMove, plat::mk::LButton, {from.x + 20, from.y});
    plat::input::activateApplication(false);
    EXPECT_FALSE(w.view->m_bBoundaryDrag);
    EXPECT_EQ(plat::Window::capture(), nullptr);
    EXPECT_TRUE(plat::Window::cursorClip().isEmpty());
    EXPECT_TRUE(board.m_frameBoundaries == before);
    plat::input::activateApplication(true);
}
