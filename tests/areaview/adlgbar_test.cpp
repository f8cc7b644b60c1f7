// The area info bar: frequency texts and the band list, the phase text, the
// readout's rows, labels and shared prefix, the frame list, the messages it
// sends for the user's choices, and that its own writes (the phase shown on
// every animation tick) never come back as the user's.
#include <gtest/gtest.h>

#include <vector>

#include "app/tavdoc.h"
#include "areaview/adlgbar.h"
#include "areaview/apropsht.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "platform/system/clock.h"
#include "platform/ui/frame.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"

namespace {

CPolarComplex P(float m, u16 phase = 0) { return CPolarComplex::FromPolar(m, CAngle(phase)); }

// A frame that records what its bar sends.
class Recorder : public plat::FrameWindow {
public:
    struct Sent { u32 message; i64 value; };
    std::vector<Sent> sent;
    Recorder() {
        for (u32 m : {UM_SET_BAND, UM_SET_PHASE, UM_SET_FRAME})
            addHandler(m, [this, m](plat::WParam w, plat::LParam) {
                sent.push_back({m, i64(int(w))});
                return plat::LResult(0);
            });
    }
};

struct Bar : ::testing::Test {
    Recorder* frame = new Recorder;
    CAreaDlgBar bar{CAreaDlgBar::IDD_WITH_FRAMES};
    Bar() {
        EXPECT_TRUE(frame->create(nullptr, plat::Rect(0, 0, 500, 400), 0));
        EXPECT_TRUE(bar.Create(*frame, CAreaDlgBar::IDD_WITH_FRAMES));
        bar.InitFonts();
    }
    ~Bar() override { frame->destroy(); }
    plat::ComboBox& Bands() { return *bar.itemAs<plat::ComboBox>(CAreaDlgBar::IDC_BAND); }
};

TEST(AreaBarText, FrequenciesAndPhases) {
    EXPECT_EQ(CAreaDlgBar::FormatFrequency(1250.0f, false), "1.25 kHz");
    EXPECT_EQ(CAreaDlgBar::FormatFrequency(1250.0f, true), "1.25 kHz");
    EXPECT_EQ(CAreaDlgBar::FormatFrequency(100.0f, false), "100 Hz");
    struct Case { u16 a; const char* text; };
    for (const Case c : {Case{0x8000, "-180"}, Case{0x4000, "90"}, Case{0xC000, "-90"}, Case{182, "1"},
                         Case{0xFF4A, "-1"}, Case{0, "0"}})
        EXPECT_EQ(CAreaDlgBar::PhaseText(CAngle(c.a)), c.text) << c.a;
}

TEST_F(Bar, BandListEntriesAndTheWholeBandEntry) {
    std::vector<float> peaks(10, 1250.0f);
    bar.FillBandList(true, 10, 2, peaks, false);
    ASSERT_EQ(Bands().getCount(), 11);
    EXPECT_EQ(Bands().getLBText(0), "Entire bandwidth");
    EXPECT_EQ(Bands().getLBText(1), "1   =  1.25 kHz");
    EXPECT_EQ(Bands().getLBText(10), "10 =  1.25 kHz");
    EXPECT_EQ(Bands().getCurSel(), 3);   // band 2, one below the list index
    EXPECT_EQ(bar.GetBandIndex(), 2);
    bar.SelectBand(-1);
    EXPECT_EQ(bar.GetBandIndex(), -1);
    // The user's choice goes to the frame as a band index; filling sends nothing.
    EXPECT_TRUE(frame->sent.empty());
    Bands().chooseIndex(0);
    plat::pumpEvents();
    ASSERT_EQ(frame->sent.size(), 1u);
    EXPECT_EQ(frame->sent[0].message, UM_SET_BAND);
    EXPECT_EQ(frame->sent[0].value, -1);
    // Without the whole-band entry the list index is the band.
    bar.FillBandList(false, 3, 1, {100.0f, 200.0f, 300.0f}, false);
    EXPECT_EQ(Bands().getLBText(0), "1   =  100 Hz");
    EXPECT_EQ(bar.GetBandIndex(), 1);
}

TEST_F(Bar, FrameListAndItsChoice) {
    bar.FillFrameList(4);
    auto& frames = *bar.itemAs<plat::ComboBox>(CAreaDlgBar::IDC_FRAME);
    ASSERT_EQ(frames.getCount(), 4);
    EXPECT_EQ(frames.getLBText(0), "Average");
    EXPECT_EQ(frames.getLBText(3), "3");
    frames.chooseIndex(2);
    ASSERT_EQ(frame->sent.size(), 1u);   // sent, not posted
    EXPECT_EQ(frame->sent[0].message, UM_SET_FRAME);
    EXPECT_EQ(frame->sent[0].value, 2);
}

TEST(AreaBarTemplate, WithoutTheFrameListTheFrameCallsDoNothing) {
    Recorder* frame = new Recorder;
    ASSERT_TRUE(frame->create(nullptr, plat::Rect(0, 0, 500, 400), 0));
    CAreaDlgBar bar(CAreaDlgBar::IDD_WITHOUT_FRAMES);
    ASSERT_TRUE(bar.Create(*frame, CAreaDlgBar::IDD_WITHOUT_FRAMES));
    EXPECT_FALSE(bar.m_bFrameList);
    EXPECT_EQ(bar.item(CAreaDlgBar::IDC_FRAME), nullptr);
    bar.FillFrameList(4);
    bar.OnSelChangeFrame();
    EXPECT_TRUE(frame->sent.empty());
    frame->destroy();
}

TEST_F(Bar, TypedAnglesAreReadAsLeadingDigitsAndShownPhasesAreNotEchoed) {
    auto& edit = *bar.itemAs<plat::Edit>(CAreaDlgBar::IDC_ANGLE);
    struct Case { const char* typed; i64 degrees; };
    for (const Case c : {Case{"abc", 0}, Case{"-45x", -45}, Case{"120", 120}}) {
        frame->sent.clear();
        edit.setWindowText(c.typed);   // as the user's typing changes the text
        plat::pumpEvents();
        ASSERT_FALSE(frame->sent.empty()) << c.typed;
        EXPECT_EQ(frame->sent.back().message, UM_SET_PHASE);
        EXPECT_EQ(frame->sent.back().value, c.degrees) << c.typed;
    }
    frame->sent.clear();
    bar.ShowPhase(CAngle(0x4000));
    plat::pumpEvents();
    EXPECT_EQ(edit.windowText(), "90");
    EXPECT_TRUE(frame->sent.empty());
}

TEST(AreaBarReadout, RowsAndLabelsOfEachCase) {
    using M = CAreaDlgBar::ReadoutModel;
    const CUnitStr ms(CUnitStr::kMetrePerSecond);
    // Not valid: nothing of the readout.
    M m = CAreaDlgBar::ComputeReadout(false, false, true, false, false, false, 0, 0, 0, P(1.0f), "", CAngle(), ms);
    EXPECT_FALSE(m.valid);
    EXPECT_FALSE(m.row1.shown || m.row2.shown || m.real.shown || m.imag.shown || m.unit.shown);
    // Valid without data: position and state only.
    m = CAreaDlgBar::ComputeReadout(true, false, true, false, false, false, 0, 2, 4, P(1.0f), "Not measured", CAngle(), ms);
    EXPECT_EQ(m.x, "3");
    EXPECT_EQ(m.y, "5");
    EXPECT_EQ(m.status, "Not measured");
    EXPECT_FALSE(m.row1.shown || m.row2.shown || m.real.shown);
    // Complex data, instantaneous display: phase, magnitude, real, imaginary,
    // the instantaneous value and the unit row; one prefix for all.
    m = CAreaDlgBar::ComputeReadout(true, true, true, false, true, false, 0, 0, 0, P(1234.6f, 0x8000), "Valid",
                                    CAngle(0x8000), ms);
    EXPECT_EQ(m.row1.label, 4452);
    EXPECT_EQ(m.row1.text, "-180.0 \xC2\xB0");
    EXPECT_EQ(m.row2.label, 4451);
    EXPECT_EQ(m.row2.text, "1.235");
    EXPECT_EQ(m.real.label, 4453);
    EXPECT_EQ(m.real.text, "-1.235");
    EXPECT_TRUE(m.imag.shown);
    EXPECT_EQ(m.inst.label, 4455);
    EXPECT_EQ(m.inst.text, "1.235");   // cos(0x8000 + 0x8000) = 1
    EXPECT_TRUE(m.unit.shown);
    EXPECT_EQ(m.unit.text, "km/s");
    // Complex data, other displays: the Inst row says "Unit:" with the unit.
    m = CAreaDlgBar::ComputeReadout(true, true, true, false, false, false, 0, 0, 0, P(0.5f, 0x4000), "Valid", CAngle(), ms);
    EXPECT_FALSE(m.unit.shown);
    EXPECT_TRUE(m.inst.shown);
    EXPECT_EQ(m.inst.label, 4456);
    EXPECT_EQ(m.inst.text, "mm/s");
    // RMS: never phase, real or imaginary; RMS and unit, the index when shown.
    m = CAreaDlgBar::ComputeReadout(true, true, true, true, false, true, 17, 0, 0, P(2.0f), "Valid", CAngle(), ms);
    EXPECT_EQ(m.row1.label, 4458);
    EXPECT_EQ(m.row1.text, "2.000");
    EXPECT_EQ(m.row2.label, 4456);
    EXPECT_EQ(m.row2.text, "m/s");
    EXPECT_FALSE(m.imag.shown);
    EXPECT_TRUE(m.real.shown);
    EXPECT_EQ(m.real.label, 4457);
    EXPECT_EQ(m.real.text, "17");
    // Magnitude only without index; an empty unit reads "1".
    m = CAreaDlgBar::ComputeReadout(true, true, false, false, false, false, 0, 0, 0, P(2.0f), "Valid", CAngle(), CUnitStr());
    EXPECT_EQ(m.row1.label, 4451);
    EXPECT_EQ(m.row2.text, "1");
    EXPECT_FALSE(m.real.shown);
}

TEST_F(Bar, ReadoutShowsAndHidesItsControls) {
    // On screen, so that what the readout shows is visible and what it hides is not.
    frame->show(true);
    bar.show(true);
    plat::pumpEvents();
    bar.UpdateReadout(true, true, false, true, false, false, 0, 0, 0, P(2.0f), "Valid", CAngle(), CUnitStr(4));
    EXPECT_TRUE(bar.item(CAreaDlgBar::IDC_X)->isVisible());
    EXPECT_TRUE(bar.item(CAreaDlgBar::IDC_ROW1)->isVisible());
    EXPECT_EQ(bar.itemText(CAreaDlgBar::IDC_ROW1_LABEL), "RMS:");
    EXPECT_EQ(bar.m_Row1.GetText(), "2.000");
    EXPECT_EQ(bar.m_Row2.GetText(), "m/s");
    bar.UpdateReadout(false, false, false, false, false, false, 0, 0, 0, P(2.0f), "", CAngle(), CUnitStr(4));
    EXPECT_FALSE(bar.item(CAreaDlgBar::IDC_X)->isVisible());
    EXPECT_FALSE(bar.item(CAreaDlgBar::IDC_ROW1)->isVisible());
    EXPECT_FALSE(bar.item(CAreaDlgBar::IDC_ANGLE)->isVisible());   // not instantaneous
}

// The rows of the Bandwidth box lie below its caption (the bar's 11-pixel
// font), in the box's own coordinates, and the box holds them whole.
TEST_F(Bar, BandwidthRowsLieBelowTheBoxCaption) {
    const int kBox = 2152, kFromLabel = 2153;
    bar.show(true);
    plat::pumpEvents();
    const plat::Rect box = bar.item(kBox)->windowRect();
    for (int id : {kFromLabel, int(CAreaDlgBar::IDC_START_FREQ)}) {
        const plat::Rect row = bar.item(id)->windowRect();
        EXPECT_GE(row.top, 11) << id;
        EXPECT_LE(row.bottom, box.height()) << id;
    }
}

// The animation clock writes the phase into the bar on every tick; the
// write must not come back as a typed phase (which would set the free phase
// and stall the animation on its first frame).
TEST(AreaBarAnimation, TicksShowThePhaseWithoutRestartingTheAnimation) {
    plat::Clock::setVirtual(true, plat::Clock::fromMs(10000));
    CKestApp::SetRegString("Area View", nullptr, nullptr, true);
    CColorPalettes palettes;
    palettes.BuildPalettes();
    CTavDoc doc;
    doc.m_Grid.SetGrid(2, 2);
    for (int i = 0; i < 4; ++i) doc.m_Grid.SetStatus(i, 0x19);
    doc.m_Adc.m_nFrames = 0;
    CTavView& view = *new CTavView(&palettes);
    auto* f = new CTavMDIChildWnd;
    ASSERT_TRUE(f->create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    f->Connect(&doc, &view);
    view.Connect(&doc, f);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 300, 200), 0));
    f->OnMDIActivate(true);
    ASSERT_NE(f->GetDlgBar(), nullptr);
    f->m_Signal.m_nDomain = CODE_FFT;
    f->m_Signal.m_bPhaseAvailable = true;
    f->m_Signal.m_bFft = true;
    f->OnAnimationStart();
    ASSERT_TRUE(f->IsAnimating());
    std::vector<int> frames;
    for (int tick = 0; tick < 5; ++tick) {
        plat::pumpFor(plat::Clock::fromMs(f->GetPeriod()));
        frames.push_back(view.m_nCurrentFrame);
        EXPECT_EQ(f->GetDlgBar()->itemText(CAreaDlgBar::IDC_ANGLE), CAreaDlgBar::PhaseText(view.m_Phase));
    }
    // Each tick one frame further, never the free phase.
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], (frames[i - 1] + 1) % view.m_nFrames) << i;
    EXPECT_GE(frames.front(), 0);
    f->OnAnimationStop();
    f->destroy();
    view.destroy();
    plat::Clock::setVirtual(false);
}

// A window opened from a file is activated by the framework before its view
// exists; the view's initial update then makes the bars, with the frame list
// for a document with frames.
TEST(AreaBarCreation, TheViewsInitialUpdateDoesAPendingFirstActivation) {
    CKestApp::SetRegString("Area View", nullptr, nullptr, true);
    CColorPalettes palettes;
    palettes.BuildPalettes();
    CTavDoc doc;
    doc.m_Grid.SetGrid(2, 2);
    doc.m_Adc.m_nFrames = 3;
    auto* f = new CTavMDIChildWnd;
    ASSERT_TRUE(f->create(nullptr, plat::Rect(0, 0, 600, 400), 0));
    f->OnMDIActivate(true);   // no view, no document yet: nothing happens
    EXPECT_TRUE(f->FirstActivationPending());
    f->Connect(&doc, nullptr);
    CTavView& view = *new CTavView(&palettes);
    view.Connect(&doc, f);
    ASSERT_TRUE(view.create(f, plat::Rect(0, 0, 400, 300), plat::ws::Child | plat::ws::Visible));
    EXPECT_EQ(f->GetAreaView(), &view);   // found among the frame's children
    view.onInitialUpdate();
    EXPECT_FALSE(f->FirstActivationPending());
    ASSERT_NE(f->GetDlgBar(), nullptr);
    EXPECT_TRUE(f->GetDlgBar()->m_bFrameList);
    EXPECT_EQ(f->GetDlgBar()->itemAs<plat::ComboBox>(CAreaDlgBar::IDC_FRAME)->getCount(), 4);
    EXPECT_TRUE(f->GetToolBar().isCreated());
    f->destroy();
}

// Display > Status from the sheet goes through the view's mode switch, which
// stops the window's animation first.
TEST(AreaSheetMode, StatusFromTheSheetStopsTheAnimation) {
    CKestApp::SetRegString("Area View", nullptr, nullptr, true);
    CColorPalettes palettes;
    palettes.BuildPalettes();
    CTavDoc doc;
    doc.m_Grid.SetGrid(2, 2);
    for (int i = 0; i < 4; ++i) doc.m_Grid.SetStatus(i, 0x19);
    doc.m_Adc.m_nFrames = 0;
    CTavView& view = *new CTavView(&palettes);
    auto* f = new CTavMDIChildWnd;
    ASSERT_TRUE(f->create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    f->Connect(&doc, &view);
    view.Connect(&doc, f);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 300, 200), 0));
    f->m_Signal.m_nDomain = CODE_FFT;
    f->m_Signal.m_bPhaseAvailable = true;
    f->m_Signal.m_bFft = true;
    f->OnAnimationStart();
    ASSERT_TRUE(view.m_bAnimating);
    plat::ModalScript script;
    script.answerDialog(CAreaPropSheet::kScriptId, [](plat::Window& w) {
        dynamic_cast<CAreaPropSheet&>(w).m_GeneralPage.itemAs<plat::ComboBox>(1039)->chooseIndex(3);
        return plat::id::Ok;
    });
    view.OpenPresentationProperties(1);
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(view.m_nViewMode, 3);
    EXPECT_FALSE(f->IsAnimating());
    EXPECT_FALSE(view.m_bAnimating);
    f->destroy();
    view.destroy();
}

} // namespace
