// The area child frame: the value of every grid point by signal and channel,
// the record of band and frame, the guards against inconsistent files, the
// band list, the animation clock and the caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/tavdoc.h"
#include "areaview/adlgbar.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "areaview/tavview_ids.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "common/tav_sign_menu.h"
#include "platform/ui/command.h"
#include "platform/ui/loop.h"
#include "platform/ui/menu.h"
#include "platform/ui/modal.h"
#include "support/tool_bars.h"

namespace {

CPolarComplex P(float m, u16 phase) { return CPolarComplex::FromPolar(m, CAngle(phase)); }

struct Frame : ::testing::Test {
    CTavDoc doc;
    CTavMDIChildWnd frame;
    CPolarComplexArray values;

    Frame() {
        frame.Connect(&doc, nullptr);
        doc.m_Adc.m_nFrames = 0;
        doc.m_Grid.SetGrid(2, 1);
        frame.m_Signal.m_nDomain = CODE_FFT;
        frame.m_Signal.m_nChannel = 1;
        frame.m_Signal.m_nSignal = CODE_VELOCITY;
    }
    // One band (peak 100 Hz) of two points: A, B, and with `power` PA, PB and X.
    CBandFrameData& Band(bool power, bool magnitudes = false) {
        doc.m_Bands.Init(2, 1, 1, power ? 1 : 0, magnitudes ? 1 : 0, 1);
        doc.m_Bands.InsertBand(90.0f, 110.0f, 100.0f);
        CBandFrameData& r = doc.m_Bands[0];
        r.SpectrumA()[0] = P(2.0f, 0x1000);
        r.SpectrumB()[0] = P(3.0f, 0x3000);
        r.SpectrumA()[1] = P(0.0f, 0);
        r.SpectrumB()[1] = P(1.0f, 0x2000);
        if (power) {
            r.PowerA()[0] = 5.0f;
            r.PowerB()[0] = 10.0f;
            r.Cross()[0] = P(6.0f, 0x1800);
            r.PowerA()[1] = 0.0f;
            r.PowerB()[1] = 1.0f;
            r.Cross()[1] = P(0.0f, 0);
        }
        return r;
    }
};

TEST_F(Frame, ValueOfEachSignalAndChannel) {
    struct Case { u32 signal; int channel; bool power; float mag0; u16 phase0; float max; };
    const Case cases[] = {
        {CODE_VELOCITY, 0, false, 2.0f, 0x1000, 2.0f},
        {CODE_VELOCITY, 1, false, 3.0f, 0x3000, 3.0f},
        {CODE_FRF, 2, false, 1.5f, 0x2000, 1.5f},          // B / A; |A| = 0 gives 0 at point 1
        {CODE_A_B, 2, false, 6.0f, 0x2000, 6.0f},          // |A||B|, phase(B) - phase(A)
        {CODE_B_A, 2, false, 6.0f, 0xE000, 6.0f},
        {CODE_A_B, 2, true, 6.0f, 0x1800, 6.0f},           // the stored cross spectrum
        {CODE_B_A, 2, true, 6.0f, 0xE800, 6.0f},
        {CODE_H1, 2, true, 6.0f / 5.0f, 0x1800, 1.2f},     // X / PA; PA = 0 gives 0
        {CODE_H2, 2, true, 10.0f / 6.0f, 0x1800, 10.0f / 6.0f},   // PB / conj X
        {CODE_H1, 2, false, 6.0f / 4.0f, 0x2000, 1.5f},    // powers from the spectra
        {CODE_AP_VELOCITY, 0, true, 5.0f, 0, 5.0f},
        {CODE_AP_VELOCITY, 1, false, 9.0f, 0, 9.0f},
    };
    for (const Case& c : cases) {
        Band(c.power);
        frame.m_Signal.m_nSignal = c.signal;
        frame.m_Signal.m_nChannel = c.channel;
        const float max = frame.FillViewValues(values, 2, 1);
        ASSERT_EQ(values.GetSize(), 2);
        EXPECT_FLOAT_EQ(values[0].GetMagnitude(), c.mag0) << c.signal << "/" << c.channel;
        EXPECT_EQ(values[0].GetPhase().GetUnits(), c.phase0) << c.signal << "/" << c.channel;
        EXPECT_FLOAT_EQ(max, c.max) << c.signal << "/" << c.channel;
        if (c.signal == CODE_FRF || c.signal == CODE_H1) {
            EXPECT_FLOAT_EQ(values[1].GetMagnitude(), 0.0f);
        }
    }
}

TEST_F(Frame, CoherenceHasAFixedMaximumAndZeroWithoutPower) {
    Band(true);
    frame.m_Signal.m_nSignal = CODE_COHERENCE;
    frame.m_Signal.m_nChannel = 2;
    EXPECT_FLOAT_EQ(frame.FillViewValues(values, 2, 1), 1.0f);
    EXPECT_FLOAT_EQ(values[0].GetMagnitude(), 36.0f / 50.0f);
    EXPECT_FLOAT_EQ(values[1].GetMagnitude(), 0.0f);   // PA x PB = 0: 0, not 0 / 0
    EXPECT_FALSE(std::isnan(values[1].GetMagnitude()));
}

TEST_F(Frame, ConversionFactorOfThePeakFrequency) {
    Band(false);
    frame.m_Signal.m_nDerivativeOrder = -1;   // velocity shown as displacement
    const float max = frame.FillViewValues(values, 2, 1);
    const CPolarComplex f = frame.m_Signal.GetConversionFactor(100.0f);
    EXPECT_FLOAT_EQ(values[0].GetMagnitude(), 3.0f * f.GetMagnitude());
    EXPECT_NEAR(f.GetMagnitude(), 1.0 / (2 * M_PI * 100), 1e-7);
    EXPECT_EQ(values[0].GetPhase().GetUnits(), u16(0x3000 + f.GetPhase().GetUnits()));
    EXPECT_FLOAT_EQ(max, values[0].GetMagnitude());
    frame.m_Signal.m_nSignal = CODE_AP_VELOCITY;
    frame.FillViewValues(values, 2, 1);
    EXPECT_FLOAT_EQ(values[0].GetMagnitude(), 9.0f * f.GetMagnitude() * f.GetMagnitude());
}

TEST_F(Frame, RecordOfBandAndFrame) {
    // 4 frames per band (3 frames and the average), 3 bands.
    CBandDataArray a;
    a.Init(1, 1, 0, 0, 0, 4);
    for (int b = 0; b < 3; ++b) a.InsertBand(100.0f * b, 100.0f * b + 50, 100.0f * b + 25);
    ASSERT_EQ(a.GetSize(), 12);
    EXPECT_EQ(GetRecord(a, 2, 3), &a.GetAt(11));
    EXPECT_EQ(GetRecord(a, 2, 1), &a.GetAt(9));
    EXPECT_EQ(GetRecord(a, 3, 0), nullptr);
    EXPECT_EQ(GetRecord(a, 0, 4), nullptr);   // beyond the band's frames
    EXPECT_EQ(GetRecord(a, -1, 0), nullptr);

    // The average of a three-frame scan is record F = 3 of the band.
    doc.m_Adc.m_nFrames = 3;
    doc.m_Bands.Init(2, 1, 1, 0, 0, 4);
    doc.m_Bands.InsertBand(90.0f, 110.0f, 100.0f);
    doc.m_Bands[3].SpectrumB()[0] = P(7.0f, 0);
    doc.m_Bands[1].SpectrumB()[0] = P(4.0f, 0);
    frame.FillViewValues(values, 2, 1);
    EXPECT_FLOAT_EQ(values[0].GetMagnitude(), 7.0f);
    frame.m_nFrame = 1;
    frame.FillViewValues(values, 2, 1);
    EXPECT_FLOAT_EQ(values[0].GetMagnitude(), 4.0f);
}

TEST_F(Frame, InconsistentLayoutsGiveZerosWithoutReadingPastTheArrays) {
    Band(false);
    // Settings with more frames than the band array holds per band.
    doc.m_Adc.m_nFrames = 5;
    EXPECT_FLOAT_EQ(frame.FillViewValues(values, 2, 1), 0.0f);
    EXPECT_FLOAT_EQ(values[0].GetMagnitude(), 0.0f);
    // A grid larger than the records' point count.
    doc.m_Adc.m_nFrames = 0;
    EXPECT_FLOAT_EQ(frame.FillViewValues(values, 4, 4), 0.0f);
    ASSERT_EQ(values.GetSize(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(values[i].GetMagnitude(), 0.0f);
    // A signal no row names: zeros and 0.
    frame.m_Signal.m_nSignal = CODE_NOT_AVAILABLE;
    EXPECT_FLOAT_EQ(frame.FillViewValues(values, 2, 1), 0.0f);
}

// Values once shown must not stay behind when the next choice finds no
// record (or a record without the arrays it needs): every point is 0, not
// the band shown before. First of all the whole band of a document whose FFT
// bands carry band levels but which holds no per-frame RMS records.
TEST_F(Frame, AChoiceWithoutARecordShowsZerosNotTheBandBefore) {
    struct Case {
        const char* name;
        std::function<void(Frame&)> choose;
    };
    const Case cases[] = {
        {"whole band without RMS records", [](Frame& f) { f.frame.m_nBand = -1; }},
        {"frame beyond the band's records", [](Frame& f) { f.frame.m_nFrame = 3; }},
        {"band beyond the array", [](Frame& f) { f.frame.m_nBand = 1; }},
        {"channel A of a one-channel record", [](Frame& f) { f.frame.m_Signal.m_nChannel = 0; }},
    };
    for (const Case& c : cases) {
        doc.m_Bands.Init(2, 0, 0, 0, 1, 1);   // channel B, band levels only
        doc.m_Bands.InsertBand(90.0f, 110.0f, 100.0f);
        doc.m_Bands[0].MagnitudeB()[0] = 4.0f;
        doc.m_Bands[0].MagnitudeB()[1] = 2.0f;
        doc.m_bFrameRms = 0;
        frame.m_Signal.m_nDomain = CODE_RMS;
        frame.m_Signal.m_nSignal = CODE_VOLTAGE;
        frame.m_Signal.m_nChannel = 1;
        frame.m_nBand = 0;
        frame.m_nFrame = -1;
        ASSERT_FLOAT_EQ(frame.FillViewValues(values, 2, 1), 4.0f) << c.name;
        c.choose(*this);
        EXPECT_FLOAT_EQ(frame.FillViewValues(values, 2, 1), 0.0f) << c.name;
        ASSERT_EQ(values.GetSize(), 2) << c.name;
        for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(values[i].GetMagnitude(), 0.0f) << c.name << ", point " << i;
    }
}

TEST_F(Frame, BandListKeepsTheBandInsideAndAnEmptyListTerminates) {
    Band(false);
    frame.m_nBand = -1;
    frame.FillBandList();
    EXPECT_EQ(frame.m_nBand, 0);   // FFT: no whole-band entry
    frame.m_nBand = 7;
    frame.FillBandList();
    EXPECT_EQ(frame.m_nBand, 0);   // one band
    // RMS of a fast scan whose records have no band levels: no bands, no
    // whole-band entry, and no endless reselection.
    frame.m_Signal.m_nDomain = CODE_RMS;
    doc.m_Adc.m_fastScan.m_bOn = 1;
    frame.m_nBand = -1;
    frame.RecomputeValues();
    EXPECT_EQ(frame.GetBandCount(), 0);
    EXPECT_EQ(frame.m_nBand, 0);
    // Fast-scan whole band: (1 -+ p / 200) x fc in floating point.
    doc.m_Adc.m_fastScan.m_nPercent = 50;
    doc.m_Adc.m_fastScan.m_fCentre = 1000.0f;
    frame.m_nBand = -1;
    frame.ShowBandRange();
    EXPECT_FLOAT_EQ(frame.GetBandStart(), 750.0f);
    EXPECT_FLOAT_EQ(frame.GetBandEnd(), 1250.0f);
}

TEST_F(Frame, PageUpReachesTheWholeBandOnlyInRms) {
    Band(false, true);
    frame.m_nBand = 0;
    frame.OnPreviousBand();
    EXPECT_EQ(frame.m_nBand, 0);
    frame.m_Signal.m_nDomain = CODE_RMS;
    frame.m_Signal.m_bRms = true;
    doc.m_bFrameRms = 1;
    doc.m_FrameRms.Init(2, 0, 0, 0, 1, 1);
    doc.m_FrameRms.InsertBand(0.0f, 1000.0f, 500.0f);
    frame.OnPreviousBand();
    EXPECT_EQ(frame.m_nBand, -1);
    frame.OnNextBand();
    EXPECT_EQ(frame.m_nBand, 0);
    frame.OnNextBand();
    EXPECT_EQ(frame.m_nBand, 0);   // the last band stays
}

TEST_F(Frame, SpeedStepsBetweenTwentyAndTwoHundred) {
    EXPECT_EQ(frame.GetPeriod(), 40u);
    frame.OnAnimationFaster();
    frame.OnAnimationFaster();
    frame.OnAnimationFaster();
    EXPECT_EQ(frame.GetPeriod(), 20u);
    for (int i = 0; i < 12; ++i) frame.OnAnimationSlower();
    EXPECT_EQ(frame.GetPeriod(), 200u);
    CTavMDIChildWnd other;
    EXPECT_EQ(other.GetPeriod(), 40u);
}

TEST_F(Frame, CaptionNamesTheData) {
    doc.setTitle("T");
    frame.m_Signal.m_nDomain = CODE_FFT;
    frame.m_Signal.m_nChannel = 1;
    const std::string text = frame.GetDataDescription();
    EXPECT_EQ(text.rfind("T [ " + frame.m_Signal.GetDomainLabel() + " - " + frame.m_Signal.GetChannelLabel(), 0), 0u);
    EXPECT_EQ(text.back(), ']');
    CTavView::SetAcquisitionModeQuery([] { return true; });
    EXPECT_EQ(frame.GetDataDescription(), "T");
    CTavView::SetAcquisitionModeQuery({});
}

TEST_F(Frame, AnimationIdleCountsBalance) {
    int count = 0;
    CTavMDIChildWnd::SetIdleSuppressor([&](bool on) { count += on ? 1 : -1; });
    {
        CColorPalettes palettes;
        palettes.BuildPalettes();
        auto* f = new CTavMDIChildWnd;
        ASSERT_TRUE(f->create(nullptr, plat::Rect(0, 0, 300, 200), 0));
        f->Connect(&doc, nullptr);
        f->m_Signal.m_nDomain = CODE_FFT;
        f->m_Signal.m_bPhaseAvailable = true;
        f->m_Signal.m_bFft = true;
        f->OnAnimationStart();
        EXPECT_TRUE(f->IsAnimating());
        f->OnAnimationStart();   // Start All on an animating window
        EXPECT_EQ(count, 1);
        f->OnAnimationStop();
        EXPECT_EQ(count, 0);
        // Without phase no animation starts at all.
        f->m_Signal.m_bPhaseAvailable = false;
        f->OnAnimationStart();
        EXPECT_FALSE(f->IsAnimating());
        f->m_Signal.m_bPhaseAvailable = true;
        f->OnAnimationStart();
        EXPECT_EQ(count, 1);
        f->destroy();   // a frame destroyed while animating gives its count back
    }
    EXPECT_EQ(count, 0);
    CTavMDIChildWnd::SetIdleSuppressor({});
}

TEST_F(Frame, AnimationCommandsAreEnabledByDomainModeAndPeriod) {
    CColorPalettes palettes;
    palettes.BuildPalettes();
    CTavView view(&palettes);
    frame.Connect(&doc, &view);
    struct State { bool e; int mode; u32 display; u32 faster; };
    struct Want { bool startStop, start, stop, step, slower, faster; };
    const auto enabled = [&](u32 id) {
        plat::CmdUI ui(id);
        frame.routeCommand(id, &ui);
        return ui.enabled();
    };
    const std::pair<State, Want> table[] = {
        {{false, 1, CODE_INST_VALUE, 0}, {false, false, false, false, false, false}},
        {{true, 1, CODE_MAGNITUDE, 0}, {true, true, false, false, true, true}},
        {{true, 1, CODE_INST_VALUE, 0}, {true, true, false, true, true, true}},
        {{true, 3, CODE_INST_VALUE, 0}, {false, false, false, false, true, true}},
        {{true, 1, CODE_INST_VALUE, 1}, {true, true, false, true, true, false}},   // period 20
    };
    for (const auto& [state, want] : table) {
        frame.m_Signal.m_nDomain = state.e ? CODE_FFT : CODE_RMS;
        frame.m_Signal.m_bPhaseAvailable = true;
        frame.m_Signal.m_bFft = true;
        frame.m_Signal.m_nDisplay = state.display;
        view.m_nViewMode = state.mode;
        while (frame.GetPeriod() < 40) frame.OnAnimationSlower();
        while (frame.GetPeriod() > 40) frame.OnAnimationFaster();
        for (u32 k = 0; k < state.faster; ++k) frame.OnAnimationFaster();
        EXPECT_EQ(enabled(0x8097), want.startStop) << state.mode;
        EXPECT_EQ(enabled(0x8086), want.start) << state.mode;
        EXPECT_EQ(enabled(0x8087), want.stop) << state.mode;
        EXPECT_EQ(enabled(0x808c), want.step) << state.mode;
        EXPECT_EQ(enabled(0x808d), want.step) << state.mode;
        EXPECT_EQ(enabled(0x80f6), want.slower) << state.mode;
        EXPECT_EQ(enabled(0x80f5), want.faster) << state.mode;
    }
}

TEST_F(Frame, FirstActivationMakesTheToolbarAndSetsUpTheLiveWindow) {
    CColorPalettes palettes;
    palettes.BuildPalettes();
    for (const bool live : {false, true}) {
        doc.m_bLive = live;
        CTavView& view = *new CTavView(&palettes);
        auto* f = new CTavMDIChildWnd;
        ASSERT_TRUE(f->create(nullptr, plat::Rect(0, 0, 300, 200), 0));
        f->Connect(&doc, &view);
        view.Connect(&doc, f);
        ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 300, 200), 0));
        f->OnMDIActivate(true);
        ASSERT_TRUE(f->GetToolBar().isCreated());
        EXPECT_EQ(f->GetToolBar().buttonCount(), 11);
        ExpectEveryButtonDrawn(f->GetToolBar(), "area (129)");
        EXPECT_EQ(f->GetToolBar().isBarVisible(), !live);
        EXPECT_EQ(view.m_nViewMode, live ? 3 : 1);
        // Area > Toolbar toggles it; its update checks it while shown.
        f->routeCommand(CTavMDIChildWnd::ID_AREA_TOOLBAR, nullptr);
        EXPECT_EQ(f->GetToolBar().isBarVisible(), live);
        plat::CmdUI ui(CTavMDIChildWnd::ID_AREA_TOOLBAR);
        f->routeCommand(CTavMDIChildWnd::ID_AREA_TOOLBAR, &ui);
        EXPECT_EQ(ui.check(), live ? 1 : 0);
        f->OnMDIActivate(true);   // later activations make nothing new
        EXPECT_EQ(f->GetToolBar().buttonCount(), 11);
        f->destroy();
        view.destroy();   // views delete themselves
    }
    doc.m_bLive = false;
}

TEST_F(Frame, SignalButtonsFollowTheSelection) {
    frame.m_Signal.m_aDomain = {CSignalMenuItem{"FFT", CSignalSelection::kDomainBase, CODE_FFT}};
    frame.m_Signal.m_aDisplay = {CSignalMenuItem{"Not available", CSignalSelection::kDisplayBase, CODE_NOT_AVAILABLE}};
    frame.m_Signal.m_bChannelAOffered = false;
    frame.m_Signal.m_bChannelBOffered = true;
    frame.m_Signal.m_bTwoChannelOffered = true;
    frame.m_Signal.m_nChannel = 2;
    struct Want { u32 id; bool enabled; int check; };
    for (const Want w : {Want{0x8158, true, 0}, Want{0x8016, false, 0}, Want{0x8017, false, 0}, Want{0x8018, true, 0},
                         Want{0x8019, true, 1}}) {
        plat::CmdUI ui(w.id);
        frame.routeCommand(w.id, &ui);
        EXPECT_EQ(ui.enabled(), w.enabled) << std::hex << w.id;
        EXPECT_EQ(ui.check(), w.check) << std::hex << w.id;
    }
}

TEST_F(Frame, AnimationThatCannotGetItsTimerSaysSoAndStaysStopped) {
    // A frame without a window has no timer to give.
    frame.m_Signal.m_bPhaseAvailable = true;
    frame.m_Signal.m_bFft = true;
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 6004);
    frame.OnAnimationStart();
    EXPECT_FALSE(frame.IsAnimating());
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "Timer initialization failed.");
    EXPECT_TRUE(script.ok());
}

} // namespace

namespace {

using namespace areaids;

// An area window with its view on a 3 x 3 grid of measured points in one FFT
// band, both channels recorded; the selection fills this window's own menu.
struct AreaWindow : ::testing::Test {
    CColorPalettes palettes;
    CTavDoc doc;
    CTavMDIChildWnd* frame = nullptr;
    CTavView* view = nullptr;

    AreaWindow() {
        palettes.BuildPalettes();
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        CTavView::SetAcquisitionModeQuery([] { return false; });
        InstallSignalMenuBar([this]() -> plat::Menu* { return frame ? frame->menu() : nullptr; });
        doc.m_Adc.m_calib.m_nChannels = 1;
        doc.m_Adc.m_nFrames = 0;
        doc.m_Grid.SetGrid(3, 3);
        for (int i = 0; i < 9; ++i) doc.m_Grid.SetStatus(i, 0x19);
        doc.m_pVideoImage->m_ScanRect = {0.2f, 0.2f, 0.8f, 0.8f};
        doc.m_Bands.Init(9, 1, 0, 0, 0, 1);
        doc.m_Bands.InsertBand(90.0f, 110.0f, 100.0f);
        for (int i = 0; i < 9; ++i) doc.m_Bands[0].SpectrumB()[i] = CPolarComplex::FromReal(0.1f * float(i + 1));
    }
    ~AreaWindow() override {
        if (frame) frame->destroy();   // takes its view along
        InstallSignalMenuBar(nullptr);
        CTavView::SetAcquisitionModeQuery({});
    }
    // Creates the window and activates it for the first time.
    void Open(bool live = false) {
        doc.m_bLive = live;
        frame = new CTavMDIChildWnd;
        frame->setAccelerators(CTavView::KeyboardAccelerators());
        ASSERT_TRUE(frame->create(nullptr, plat::Rect(0, 0, 600, 450), 0));
        view = new CTavView(&palettes);
        frame->Connect(&doc, view);
        view->Connect(&doc, frame);
        ASSERT_TRUE(view->create(frame, plat::Rect(0, 0, 440, 300), plat::ws::Child | plat::ws::Visible));
        frame->setActiveView(view);
        frame->OnMDIActivate(true);
    }
    plat::Menu& Area() {
        plat::Menu* bar = frame->menu();
        EXPECT_NE(bar, nullptr);
        EXPECT_EQ(bar->itemCount(), 2);
        return *bar->subMenu(0);
    }
    // The state the menu shows for `id` after an update pass.
    std::pair<bool, int> Shown(u32 id) {
        frame->updateCommandUi();
        return {frame->menu()->isItemEnabled(id), frame->menu()->checkState(id)};
    }
};

TEST_F(AreaWindow, TheAreaMenuHoldsTheSignalPopupsTogglesAndBarsInOrder) {
    Open();
    ASSERT_EQ(frame->menu()->item(0).text, "&Area");
    struct Entry { const char* text; u32 id; bool popup; };
    const Entry want[] = {
        {"&Domain Mode", CSignalSelection::kDomainBase, true},
        {"Channel &A", CSignalSelection::kChannelABase, true},
        {"Channel &B", CSignalSelection::kChannelBBase, true},
        {"Channels A && B", CSignalSelection::kTwoChannelBase, true},
        {"D&isplay Mode", CSignalSelection::kDisplayBase, true},
        {"", 0, false},
        {"&Smooth", ID_SMOOTH, false},
        {"I&nterpolate Data", ID_INTERPOLATE, false},
        {"&Filter Data", ID_FILTER_DATA, false},
        {"", 0, false},
        {"In&validate Selected Point\tCtrl+Space", ID_INVALIDATE_POINT, false},
        {"Display S&pectrum\tCtrl+D", ID_AREA_DISPLAY_SPECTRUM, false},
        {"", 0, false},
        {"&Gauge", ID_GAUGE, false},
        {"&Toolbar", CTavMDIChildWnd::ID_AREA_TOOLBAR, false},
        {"Inf&o Bar", CTavMDIChildWnd::ID_INFO_BAR, false},
    };
    plat::Menu& area = Area();
    ASSERT_EQ(area.itemCount(), int(std::size(want)));
    for (int i = 0; i < area.itemCount(); ++i) {
        const Entry& e = want[i];
        SCOPED_TRACE(i);
        if (!*e.text) {
            EXPECT_TRUE(area.item(i).separator);
            continue;
        }
        EXPECT_EQ(area.item(i).text, e.text);
        if (e.popup) {
            ASSERT_NE(area.subMenu(i), nullptr);
            EXPECT_EQ(area.subMenu(i)->itemId(0), e.id);
        } else {
            EXPECT_EQ(area.itemId(i), e.id);
        }
    }
}

// The Animation menu follows the Area menu: the clock's commands and the
// main frame's Start All and Stop All.
TEST_F(AreaWindow, TheAnimationMenuHoldsTheClocksCommandsInOrder) {
    Open();
    plat::Menu* bar = frame->menu();
    ASSERT_EQ(bar->itemCount(), 2);
    ASSERT_EQ(bar->item(1).text, "A&nimation");
    plat::Menu* animation = bar->subMenu(1);
    ASSERT_NE(animation, nullptr);
    struct Entry { const char* text; u32 id; };
    const Entry want[] = {
        {"&Start", 0x8086}, {"S&top", 0x8087}, {"", 0}, {"Step &Forward", 0x808c}, {"Step &Backward", 0x808d},
        {"", 0}, {"Speed &+", 0x80f5}, {"Speed &-", 0x80f6}, {"", 0}, {"Start &All", 0x815f}, {"Stop A&ll", 0x8160},
    };
    ASSERT_EQ(animation->itemCount(), int(std::size(want)));
    for (int i = 0; i < animation->itemCount(); ++i) {
        SCOPED_TRACE(i);
        if (!*want[i].text) {
            EXPECT_TRUE(animation->item(i).separator);
            continue;
        }
        EXPECT_EQ(animation->item(i).text, want[i].text);
        EXPECT_EQ(animation->itemId(i), want[i].id);
    }
    // The live window of an acquisition has neither menu.
    frame->destroy();
    frame = nullptr;
    Open(true);
    EXPECT_EQ(frame->menu(), nullptr);
}

// Start chosen from the menu runs the clock (and is greyed while it runs),
// Stop stops it; the speed and step entries follow the same state.
TEST_F(AreaWindow, StartAndStopChosenFromTheMenuRunTheAnimation) {
    Open();
    ASSERT_TRUE(frame->AnimationPossible());
    constexpr u32 ID_ANIMATION_START = CTavMDIChildWnd::ID_ANIMATION_START;
    constexpr u32 ID_ANIMATION_STOP = CTavMDIChildWnd::ID_ANIMATION_STOP;
    EXPECT_TRUE(Shown(ID_ANIMATION_START).first);
    EXPECT_FALSE(Shown(ID_ANIMATION_STOP).first);
    EXPECT_TRUE(plat::executeCommand(*frame, ID_ANIMATION_START));
    EXPECT_TRUE(frame->IsAnimating());
    EXPECT_TRUE(view->m_bAnimating);
    EXPECT_EQ(frame->m_Signal.m_nDisplay, u32(CODE_INST_VALUE));
    EXPECT_FALSE(Shown(ID_ANIMATION_START).first);
    EXPECT_TRUE(Shown(ID_ANIMATION_STOP).first);
    EXPECT_TRUE(Shown(CTavMDIChildWnd::ID_STEP_FORWARD).first);
    // Faster from the menu shortens the period of the running clock.
    EXPECT_TRUE(plat::executeCommand(*frame, CTavMDIChildWnd::ID_SPEED_UP));
    EXPECT_EQ(frame->GetPeriod(), 20u);
    EXPECT_FALSE(Shown(CTavMDIChildWnd::ID_SPEED_UP).first);
    EXPECT_TRUE(frame->IsAnimating());
    EXPECT_TRUE(plat::executeCommand(*frame, ID_ANIMATION_STOP));
    EXPECT_FALSE(frame->IsAnimating());
    EXPECT_FALSE(view->m_bAnimating);
    EXPECT_TRUE(Shown(ID_ANIMATION_START).first);
    EXPECT_FALSE(Shown(ID_ANIMATION_STOP).first);
    // A greyed Start chosen anyway does nothing.
    frame->m_Signal.m_nDomain = CODE_THIRD_OCTAVE;
    EXPECT_FALSE(plat::executeCommand(*frame, ID_ANIMATION_START));
    EXPECT_FALSE(frame->IsAnimating());
}

TEST_F(AreaWindow, ARefusedAnimationTimerLeavesThePhaseToBeTyped) {
    Open();
    ASSERT_TRUE(frame->AnimationPossible());
    ASSERT_NE(frame->GetDlgBar(), nullptr);
    plat::refuseTimers(1);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 6004);
    EXPECT_TRUE(plat::executeCommand(*frame, CTavMDIChildWnd::ID_ANIMATION_START));
    EXPECT_TRUE(script.ok());
    EXPECT_FALSE(frame->IsAnimating());
    plat::Control* angle = frame->GetDlgBar()->item(CAreaDlgBar::IDC_ANGLE);
    ASSERT_NE(angle, nullptr);
    EXPECT_TRUE(angle->isEnabled());
}

// Stop sent as a message (Stop All, printing, leaving for acquisition)
// stops an animation even when the window's update state greys Stop.
TEST_F(AreaWindow, StopSentAsAMessageStopsWhateverTheUpdateStateSays) {
    Open();
    ASSERT_TRUE(plat::executeCommand(*frame, CTavMDIChildWnd::ID_ANIMATION_START));
    ASSERT_TRUE(frame->IsAnimating());
    frame->m_Signal.m_nDomain = CODE_THIRD_OCTAVE;   // no longer E: Stop is greyed
    ASSERT_FALSE(plat::queryCommand(*frame, CTavMDIChildWnd::ID_ANIMATION_STOP).enabled());
    frame->send(plat::msg::Command, CTavMDIChildWnd::ID_ANIMATION_STOP, 0);
    EXPECT_FALSE(frame->IsAnimating());
    EXPECT_FALSE(view->m_bAnimating);
    // A Start message to a window that cannot animate starts nothing.
    frame->send(plat::msg::Command, CTavMDIChildWnd::ID_ANIMATION_START, 0);
    EXPECT_FALSE(frame->IsAnimating());
    frame->m_Signal.m_nDomain = CODE_FFT;
    frame->send(plat::msg::Command, CTavMDIChildWnd::ID_ANIMATION_START, 0);
    EXPECT_TRUE(frame->IsAnimating());
}

// The activation filled the popups with the window's offers, and a choice
// made there takes effect and refills the popups that follow from it.
TEST_F(AreaWindow, TheSelectionFillsThePopupsAndTheirChoiceTakesEffect) {
    Open();
    plat::Menu& area = Area();
    const struct { int pos; const CSignalMenuList& list; } popups[] = {
        {0, frame->m_Signal.m_aDomain}, {1, frame->m_Signal.m_aChannelA}, {2, frame->m_Signal.m_aChannelB},
        {3, frame->m_Signal.m_aTwoChannel}, {4, frame->m_Signal.m_aDisplay}};
    const auto expectFilled = [&] {
        for (const auto& p : popups) {
            const plat::Menu* popup = area.subMenu(p.pos);
            ASSERT_NE(popup, nullptr);
            ASSERT_FALSE(p.list.empty());
            ASSERT_EQ(popup->itemCount(), int(p.list.size())) << p.pos;
            for (int i = 0; i < popup->itemCount(); ++i) {
                EXPECT_EQ(popup->item(i).text, p.list[std::size_t(i)].text) << p.pos;
                EXPECT_EQ(popup->itemId(i), p.list[std::size_t(i)].commandId) << p.pos;
            }
        }
    };
    expectFilled();
    // The domain popup offers more than the placeholders' "not available".
    EXPECT_NE(frame->m_Signal.m_aDomain.front().code, u32(CODE_NOT_AVAILABLE));

    // Another display mode chosen from the menu is checked there and named
    // in the caption.
    const auto other = std::find_if(frame->m_Signal.m_aDisplay.begin(), frame->m_Signal.m_aDisplay.end(),
                                    [this](const CSignalMenuItem& item) {
                                        return item.code != frame->m_Signal.m_nDisplay && item.code != CODE_NOT_AVAILABLE;
                                    });
    ASSERT_NE(other, frame->m_Signal.m_aDisplay.end());
    const CSignalMenuItem display = *other;
    EXPECT_EQ(Shown(display.commandId), std::make_pair(true, 0));
    EXPECT_TRUE(plat::executeCommand(*frame, display.commandId));
    EXPECT_EQ(frame->m_Signal.m_nDisplay, display.code);
    EXPECT_EQ(Shown(display.commandId), std::make_pair(true, 1));
    EXPECT_NE(frame->text().find(frame->m_Signal.GetDisplayLabel()), std::string::npos) << frame->text();

    // A signal of channel A rebuilds the display list; the menu follows.
    ASSERT_FALSE(frame->m_Signal.m_aChannelA.empty());
    const CSignalMenuItem a = frame->m_Signal.m_aChannelA.front();
    ASSERT_NE(a.code, u32(CODE_NOT_AVAILABLE));
    EXPECT_TRUE(plat::executeCommand(*frame, a.commandId));
    EXPECT_EQ(frame->m_Signal.m_nChannel, 0);
    expectFilled();
}

// Smooth, Interpolate Data, Filter Data and Gauge chosen from the menu
// switch the view's flags, and the menu's check marks follow them.
TEST_F(AreaWindow, TheTogglesChosenFromTheMenuSwitchTheViewsFlags) {
    Open();
    ASSERT_EQ(view->m_nViewMode, int(CTavViewPicture::MODE_COLORMAP));
    struct Toggle { u32 id; bool CTavView::*flag; };
    for (const Toggle t : {Toggle{ID_SMOOTH, &CTavView::m_bSmooth}, Toggle{ID_INTERPOLATE, &CTavView::m_bInterpolate},
                           Toggle{ID_FILTER_DATA, &CTavView::m_bFilter}, Toggle{ID_GAUGE, &CTavView::m_bGaugeShown}}) {
        SCOPED_TRACE(t.id);
        const bool before = view->*t.flag;
        EXPECT_EQ(Shown(t.id), std::make_pair(true, before ? 1 : 0));
        EXPECT_TRUE(plat::executeCommand(*frame, t.id));
        EXPECT_EQ(view->*t.flag, !before);
        EXPECT_EQ(Shown(t.id), std::make_pair(true, before ? 0 : 1));
    }
    // Smooth belongs to the colour map: greyed in the other modes.
    view->OnSetViewMode(plat::WParam(CTavViewPicture::MODE_ISOLINES), 0);
    const bool smooth = view->m_bSmooth;
    EXPECT_FALSE(Shown(ID_SMOOTH).first);
    EXPECT_FALSE(plat::executeCommand(*frame, ID_SMOOTH));
    EXPECT_EQ(view->m_bSmooth, smooth);
    EXPECT_TRUE(Shown(ID_FILTER_DATA).first);
}

// Ctrl+Space in the window marks the selected point invalid, and the menu's
// entry shows it checked; a second Ctrl+Space makes it valid again.
TEST_F(AreaWindow, CtrlSpaceInvalidatesTheSelectedPoint) {
    Open();
    ASSERT_EQ(view->m_nViewMode, int(CTavViewPicture::MODE_COLORMAP));
    EXPECT_FALSE(Shown(ID_INVALIDATE_POINT).first);   // nothing selected
    const auto select = [this] {
        view->m_bPointSelected = true;
        view->m_SelectedPoint = {1, 1};
    };
    select();
    EXPECT_EQ(Shown(ID_INVALIDATE_POINT), std::make_pair(true, 0));
    plat::input::keyDown(*view, plat::key::Space, plat::mod::Control);
    plat::pumpEvents();   // the accelerator's command runs from the loop
    EXPECT_NE(doc.m_Grid.GetStatus(4) & 0x4, 0);
    EXPECT_EQ(doc.m_Grid.GetStatus(4) & 0x10, 0);
    EXPECT_EQ(doc.m_Grid.GetStatus(3), 0x19);   // its neighbours keep theirs
    // The document has every window rebuild its grid from the new table.
    frame->send(UM_REBUILD_GRID, 0, 0);
    select();
    EXPECT_EQ(Shown(ID_INVALIDATE_POINT), std::make_pair(true, 1));
    plat::input::keyDown(*view, plat::key::Space, plat::mod::Control);
    plat::pumpEvents();   // the accelerator's command runs from the loop
    EXPECT_EQ(doc.m_Grid.GetStatus(4) & 0x4, 0);
    EXPECT_NE(doc.m_Grid.GetStatus(4) & 0x10, 0);
}

// The toolbar's signal buttons pop up the Area menu's popups; the choice
// made there takes effect (FFT opens the display modes). The live window of
// an acquisition has no Area menu and its hidden buttons show nothing.
TEST_F(AreaWindow, SignalButtonsPopUpTheAreaMenusPopups) {
    doc.m_bFrameRms = 1;
    Open();
    frame->m_Signal.SetDomain(CODE_RMS);
    frame->m_Signal.Init(&doc.m_Adc, 2, false, true, false, true);
    ASSERT_EQ(frame->m_Signal.m_aDomain.size(), 2u);   // RMS, FFT
    const u32 fft = frame->m_Signal.m_aDomain[1].commandId;
    ASSERT_EQ(Area().subMenu(0)->findItem(fft), 1);
    const auto enabled = [this](u32 id) { return plat::queryCommand(*frame, id).enabled(); };
    EXPECT_FALSE(enabled(CSignalSelection::kCmdDisplayMode));
    {
        plat::ModalScript script;
        script.answerMenu(fft);
        frame->routeCommand(CSignalSelection::kCmdDomainMode, nullptr);
        EXPECT_TRUE(script.ok());
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].kind, plat::ModalScript::Kind::Menu);
        // The choice runs from the loop, like a menu-bar choice.
        plat::pumpEvents();
    }
    EXPECT_EQ(frame->m_Signal.m_nDomain, u32(CODE_FFT));
    EXPECT_TRUE(enabled(CSignalSelection::kCmdDisplayMode));
    {
        // A dismissed popup changes nothing.
        plat::ModalScript script;
        script.answerMenu(0);
        frame->routeCommand(CSignalSelection::kCmdDomainMode, nullptr);
        plat::pumpEvents();
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(frame->m_Signal.m_nDomain, u32(CODE_FFT));
    }
    frame->destroy();
    frame = nullptr;
    Open(true);
    EXPECT_EQ(frame->menu(), nullptr);
    plat::ModalScript script;
    frame->routeCommand(CSignalSelection::kCmdDomainMode, nullptr);
    EXPECT_TRUE(script.asked().empty());
}

} // namespace
