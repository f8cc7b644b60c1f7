// The band selection window of an area-scan file in the program: opened from
// the document, its spectrum from the accumulated spectra, its title and
// offers, a band dragged across the spectrum, edited, saved and loaded back.
#include "graphs/fbndmdi.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>

#include "app/splash.h"
#include "app/tavdoc.h"
#include "common/kestapp.h"
#include "graphs/fbndview.h"
#include "graphs/support/analyzer_bench.h"
#include "graphs/support/band_scan.h"
#include "platform/ui/loop.h"
#include "support/test_files.h"
#include "support/tool_bars.h"

namespace {

class BandWindowTest : public AnalyzerTest {
protected:
    void SetUp() override {
        path = tempPath("band_window.arz");
        ASSERT_TRUE(WriteSpectraScanFile(path, 4, 3, Frames()));
        AnalyzerTest::SetUp();
        // The splash screen would take the first click.
        CSplashWnd::HideSplashScreen();
        doc = dynamic_cast<CTavDoc*>(app->openDocumentFile(path));
        ASSERT_NE(doc, nullptr);
        doc->OnSetupFrequencyBands();
        frame = dynamic_cast<CFreqBandMDI*>(doc->m_pBandFrame);
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CFreqBandView*>(frame->activeView());
        ASSERT_NE(view, nullptr);
        plat::pumpEvents();
    }
    void TearDown() override {
        AnalyzerTest::TearDown();
        std::remove(path.c_str());
    }
    virtual int Frames() const { return 0; }
    const CFPointArray& Spectrum() { return *view->Spectrum(); }
    int PixelOf(float f) { return view->m_XAxis.ValueToPixelByTicks(f); }

    std::string path;
    CTavDoc* doc = nullptr;
    CFreqBandMDI* frame = nullptr;
    CFreqBandView* view = nullptr;
};

TEST_F(BandWindowTest, ShowsTheAccumulatedSpectrumWithItsOwnTitleAndOffers) {
    ASSERT_NE(view->Spectrum(), nullptr);
    const CFPointArray& s = Spectrum();
    ASSERT_GT(s.GetSize(), 100);
    int top = 0;
    for (int i = 1; i < s.GetSize(); ++i)
        if (s[i].y > s[top].y) top = i;
    EXPECT_NEAR(s[top].x, 250.0f, 5.0f);
    EXPECT_TRUE(view->IsEditable());
    EXPECT_EQ(view->m_nMouseMode, CGraphView::kBandSelect);
    const std::string title = frame->GetTitleText();
    EXPECT_EQ(title.rfind("band_window.arz - Freq.-Band-Sel. [ FFT - ", 0), 0u) << title;
    // Only the magnitude forms are offered.
    for (const auto& item : frame->m_Signal.m_aDisplay)
        EXPECT_TRUE(item.code == CODE_MAGNITUDE || item.code == CODE_MAGNITUDE_DB || item.code == CODE_MAGNITUDE_DBA)
            << item.code;
    // A settings change keeps the band offers.
    frame->send(UM_SETTINGS_CHANGED, 0, 0);
    for (const auto& item : frame->m_Signal.m_aDomain) EXPECT_NE(item.code, CODE_TIME);
}

// The band window's bar: every button drawn, the 3rd-octave check box keeps its text.
TEST_F(BandWindowTest, EveryButtonOfItsToolBarIsDrawn) {
    ExpectEveryButtonDrawn(frame->m_wndToolBar, "band (136)", {ID_SELECT_THIRD_OCTAVE_BANDS});
}

TEST_F(BandWindowTest, UnservedSignalLeavesNoCurve) {
    CLineView set;
    set.m_Curves.resize(1);
    set.m_Curves[0].SetSize(3);
    frame->m_Signal.m_nSignal = CODE_COHERENCE;
    EXPECT_FALSE(frame->BuildBandCurves(&set));
    EXPECT_EQ(set.m_Curves[0].GetSize(), 0);
    // A document without accumulated spectra (a scan without FFT) gives none.
    frame->m_Signal.m_nSignal = CODE_VELOCITY;
    frame->m_Signal.m_nChannel = 1;
    EXPECT_TRUE(frame->BuildBandCurves(&set));
    doc->m_AvgSpectrumB = CPolarFrameArray();
    EXPECT_FALSE(frame->BuildBandCurves(&set));
    EXPECT_EQ(set.m_Curves[0].GetSize(), 0);
}

TEST_F(BandWindowTest, LostCaptureEndsTheDragWithoutABand) {
    const plat::Rect pane = view->m_PaneRects.at(0);
    const int y = (pane.top + pane.bottom) / 2;
    view->redrawNow(true);
    const QImage before = view->backingStore().copy();
    plat::input::mouse(*view, plat::msg::LButtonDown, plat::mk::LButton, {PixelOf(200.0f), y});
    plat::input::mouse(*view, plat::msg::MouseMove, plat::mk::LButton, {PixelOf(300.0f), y});
    plat::input::mouse(*view, plat::msg::MouseMove, plat::mk::LButton, {PixelOf(150.0f), y});   // across the anchor
    plat::input::mouse(*view, plat::msg::MouseMove, plat::mk::LButton, {PixelOf(250.0f), y});
    EXPECT_FALSE(view->backingStore() == before);
    ASSERT_EQ(plat::Window::capture(), view);
    plat::Window::releaseCapture();
    // The inverted feedback is taken back pixel for pixel.
    EXPECT_TRUE(view->backingStore() == before);
    EXPECT_EQ(view->m_bDragging, 0);
    EXPECT_EQ(view->GetBands()->GetBandCount(), 0);
    // The next press starts a new drag rather than continuing the lost one.
    plat::input::mouse(*view, plat::msg::LButtonDown, plat::mk::LButton, {PixelOf(600.0f), y});
    plat::input::mouse(*view, plat::msg::LButtonUp, 0, {PixelOf(650.0f), y});
    EXPECT_EQ(view->GetBands()->GetBandCount(), 1);
}

TEST_F(BandWindowTest, ADragToTheRightTakesInTheMousesColumn) {
    // A narrow window: the lines stand one or two columns apart.
    const plat::Rect r = frame->windowRect();
    frame->setWindowPos(plat::Rect(r.left, r.top, r.left + 420, r.bottom));
    plat::pumpEvents();
    view->redrawNow(true);
    const CFPointArray& s = Spectrum();
    ASSERT_GT(s.GetSize(), 100);
    // A line near 300 Hz whose right neighbour stands in the very next column.
    int line = -1;
    for (int i = 1; i + 2 < s.GetSize() && line < 0; ++i) {
        const int p = PixelOf(s[i].x);
        if (s[i].x >= 300.0f && PixelOf(s[i - 1].x) < p && PixelOf(s[i + 1].x) == p + 1 && PixelOf(s[i + 2].x) > p + 1)
            line = i;
    }
    ASSERT_GT(line, 0) << "no line with its neighbour in the next column";
    const plat::Rect pane = view->m_PaneRects.at(0);
    const int y = (pane.top + pane.bottom) / 2;
    const plat::Point from{PixelOf(200.0f), y}, to{PixelOf(s[line].x), y};
    plat::input::mouse(*view, plat::msg::LButtonDown, plat::mk::LButton, from);
    plat::input::mouse(*view, plat::msg::MouseMove, plat::mk::LButton, to);
    // Right of the anchor the band takes in the mouse's column whole: its
    // end is the line drawn just right of it, the live cursor likewise.
    ASSERT_EQ(view->m_Cursors.size(), 2u);
    EXPECT_FLOAT_EQ(view->m_Cursors[0], s[line + 1].x);
    plat::input::mouse(*view, plat::msg::LButtonUp, 0, to);
    ASSERT_EQ(view->GetBands()->GetBandCount(), 1);
    EXPECT_FLOAT_EQ(view->GetBands()->Record(0, 0).GetEnd(), s[line + 1].x);
}

TEST_F(BandWindowTest, BandDraggedEditedSavedAndLoadedBack) {
    const plat::Rect pane = view->m_PaneRects.at(0);
    const int y = (pane.top + pane.bottom) / 2;
    const plat::Point from{PixelOf(200.0f), y}, to{PixelOf(300.0f), y};
    plat::input::mouse(*view, plat::msg::LButtonDown, plat::mk::LButton, from);
    plat::input::mouse(*view, plat::msg::MouseMove, plat::mk::LButton, {from.x + 20, y});
    plat::input::mouse(*view, plat::msg::MouseMove, plat::mk::LButton, to);
    plat::input::mouse(*view, plat::msg::LButtonUp, 0, to);
    CBandDataArray* bands = view->GetBands();
    ASSERT_NE(bands, nullptr);
    ASSERT_EQ(bands->GetBandCount(), 1);
    const CBandFrameData& b = bands->Record(0, 0);
    EXPECT_NEAR(b.GetStart(), 200.0f, 10.0f);
    EXPECT_NEAR(b.GetEnd(), 300.0f, 10.0f);
    EXPECT_EQ(b.GetPeak(), 250.0f);
    EXPECT_EQ(doc->m_EditBands.GetBandCount(), 1);   // the document's working list

    // The editor shows it; its end is changed in the table.
    view->OnFrequencyBandEditor();
    CFreqDlg& dlg = view->GetEditor();
    ASSERT_TRUE(dlg.isCreated());
    plat::Grid* grid = dlg.GetGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_TRUE(grid->userEdit(0, CFreqDlg::COL_END, "700"));
    EXPECT_EQ(bands->Record(0, 0).GetEnd(), 700.0f);

    const std::string table = tempPath("band_window.txt");
    plat::ModalScript files;
    files.answerFile(table).answerFile(table);
    dlg.OnSave();
    const float start = bands->Record(0, 0).GetStart();
    view->OnDeleteAllBands();
    EXPECT_EQ(bands->GetBandCount(), 0);
    dlg.OnLoad();
    EXPECT_TRUE(files.ok());
    ASSERT_EQ(bands->GetBandCount(), 1);
    EXPECT_EQ(bands->Record(0, 0).GetStart(), start);
    EXPECT_EQ(bands->Record(0, 0).GetEnd(), 700.0f);
    EXPECT_EQ(bands->Record(0, 0).GetPeak(), 250.0f);
    EXPECT_EQ(grid->cellText(0, CFreqDlg::COL_END), "700");
    view->OnFrequencyBandEditor();
    EXPECT_FALSE(dlg.isCreated());
    std::remove(table.c_str());
}

} // namespace

namespace {

// The band window's own menu: Edit with the view's deletions, Analyzer with
// its commands and the selection's popups, all reaching the band view.
TEST_F(BandWindowTest, ItsMenuReachesTheBandViewsCommands) {
    plat::Menu* bar = frame->menu();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->itemCount(), 2);
    EXPECT_EQ(bar->item(0).text, "&Edit");
    EXPECT_EQ(bar->item(1).text, "&Analyzer");
    const plat::Menu* edit = bar->subMenu(0);
    ASSERT_EQ(edit->itemCount(), 2);
    EXPECT_EQ(edit->itemId(0), ID_DELETE_BAND);
    EXPECT_EQ(edit->itemId(1), ID_DELETE_ALL_BANDS);
    const plat::Menu* analyzer = bar->subMenu(1);
    const u32 S = 0;   // a separator
    const u32 commands[] = {ID_MODE_POSITION, ID_MODE_MEASURE, ID_SELECT_BANDS, S, ID_ZOOM_IN_X, ID_ZOOM_IN_Y,
                            ID_ZOOM_IN_XY, ID_ZOOM_OUT, S, ID_AUTO_SCALE_Y, S};
    for (int i = 0; i < int(std::size(commands)); ++i) {
        SCOPED_TRACE(i);
        if (commands[i] == S) EXPECT_TRUE(analyzer->item(i).separator);
        else EXPECT_EQ(analyzer->itemId(i), commands[i]);
    }
    const u32 popups[] = {CSignalSelection::kDomainBase, CSignalSelection::kChannelABase,
                          CSignalSelection::kChannelBBase, CSignalSelection::kTwoChannelBase,
                          CSignalSelection::kDisplayBase};
    const int first = int(std::size(commands));
    for (int k = 0; k < 5; ++k) {
        ASSERT_NE(analyzer->subMenu(first + k), nullptr) << k;
        EXPECT_EQ(analyzer->subMenu(first + k)->itemId(0), popups[k]);
    }
    ASSERT_EQ(analyzer->itemCount(), first + 9);
    EXPECT_TRUE(analyzer->item(first + 5).separator);
    EXPECT_EQ(analyzer->itemId(first + 6), ID_VIEW_GRAPH_TOOLBAR);
    EXPECT_EQ(analyzer->itemId(first + 7), ID_VIEW_CURSOR_READOUT);
    EXPECT_EQ(analyzer->itemId(first + 8), ID_FREQUENCY_BAND_EDITOR);
    // The display popup holds the band window's offers: the magnitude forms only.
    EXPECT_EQ(analyzer->subMenu(first + 4)->itemCount(), int(frame->m_Signal.m_aDisplay.size()));

    // Two bands dragged; Delete All from the menu removes them, and the
    // update pass then disables both deletions.
    const plat::Rect pane = view->m_PaneRects.at(0);
    const int y = (pane.top + pane.bottom) / 2;
    for (float f : {200.0f, 500.0f}) {
        plat::input::mouse(*view, plat::msg::LButtonDown, plat::mk::LButton, {PixelOf(f), y});
        plat::input::mouse(*view, plat::msg::MouseMove, plat::mk::LButton, {PixelOf(f + 50.0f), y});
        plat::input::mouse(*view, plat::msg::LButtonUp, 0, {PixelOf(f + 50.0f), y});
    }
    ASSERT_EQ(view->GetBands()->GetBandCount(), 2);
    frame->updateCommandUi();
    EXPECT_TRUE(bar->isItemEnabled(ID_DELETE_ALL_BANDS));
    EXPECT_EQ(bar->isItemEnabled(ID_DELETE_BAND), view->CanDeleteBand());
    EXPECT_TRUE(plat::executeCommand(*frame, ID_DELETE_ALL_BANDS));
    EXPECT_EQ(view->GetBands()->GetBandCount(), 0);
    frame->updateCommandUi();
    EXPECT_FALSE(bar->isItemEnabled(ID_DELETE_ALL_BANDS));
    EXPECT_FALSE(bar->isItemEnabled(ID_DELETE_BAND));

    // Frequency Band Editor opens and closes the editor, with its mark.
    EXPECT_TRUE(plat::executeCommand(*frame, ID_FREQUENCY_BAND_EDITOR));
    EXPECT_TRUE(view->GetEditor().isCreated());
    frame->updateCommandUi();
    EXPECT_EQ(bar->checkState(ID_FREQUENCY_BAND_EDITOR), 1);
    EXPECT_TRUE(plat::executeCommand(*frame, ID_FREQUENCY_BAND_EDITOR));
    EXPECT_FALSE(view->GetEditor().isCreated());
}

TEST_F(BandWindowTest, EditorKeepsItsOffsetFromTheBandWindowAndStaysOnScreen) {
    CFreqDlg& dlg = view->GetEditor();
    view->OnFrequencyBandEditor();
    ASSERT_TRUE(dlg.isCreated());
    const plat::Point v = view->clientToScreen({0, 0});
    dlg.move({v.x + 40, v.y + 30});
    view->OnFrequencyBandEditor();   // closed: the offset is stored
    EXPECT_EQ(CKestApp::GetRegInt(kEditorSection, "X-Position", 0, true), 40);
    EXPECT_EQ(CKestApp::GetRegInt(kEditorSection, "Y-Position", 0, true), 30);
    view->OnFrequencyBandEditor();
    EXPECT_EQ(dlg.windowRect().left - v.x, 40);
    EXPECT_EQ(dlg.windowRect().top - v.y, 30);
    view->OnFrequencyBandEditor();
    // An offset from a larger screen does not put the editor out of reach.
    CKestApp::SetRegInt(kEditorSection, "X-Position", 100000, true);
    view->OnFrequencyBandEditor();
    EXPECT_LT(dlg.windowRect().left, plat::desktopWorkArea().right);
    view->OnFrequencyBandEditor();
    CKestApp::SetRegString(kEditorSection, nullptr, nullptr, true);
}

} // namespace

namespace {

class MultiFrameBandWindowTest : public BandWindowTest {
protected:
    int Frames() const override { return 2; }
};

// On a scan with frames the band window shows its frame bar, whose buttons
// show and hide the average and the single frames' curves.
TEST_F(MultiFrameBandWindowTest, FrameBarShowsTheSingleFrames) {
    plat::ToolBar& bar = frame->m_wndFrameBar;
    ASSERT_TRUE(bar.isBarVisible());
    ASSERT_EQ(bar.buttonCount(), 14);
    EXPECT_EQ(bar.commandOf(1), ID_AVERAGE_SPECTRUM);
    const int first = bar.commandToIndex(ID_SPECTRUM_FRAME_1);
    ASSERT_GE(first, 0);
    frame->updateCommandUi();
    EXPECT_TRUE(bar.isButtonEnabled(first));
    EXPECT_TRUE(bar.isButtonEnabled(first + 1));
    EXPECT_FALSE(bar.isButtonEnabled(first + 2));   // no third frame
    const bool shown = view->m_CurveVisible.size() > 1 && view->m_CurveVisible[1];
    bar.pressButton(first);
    plat::pumpEvents();   // the button's command runs from the loop
    ASSERT_GT(view->m_CurveVisible.size(), 1u);
    EXPECT_NE(bool(view->m_CurveVisible[1]), shown);
}

} // namespace

namespace {

// A title the framework gives (Save As renames the document) still shows as
// the frame's own caption, without the frame being activated again.
TEST_F(BandWindowTest, RenamedDocumentKeepsTheBandWindowsCaption) {
    doc->setTitle("renamed.arz");
    EXPECT_EQ(frame->text().rfind("renamed.arz - Freq.-Band-Sel. [ FFT - ", 0), 0u) << frame->text();
    EXPECT_EQ(frame->text().back(), ']') << frame->text();
}

} // namespace

namespace {

// Escape in the table gives the focus to Close (the template's button 1),
// from where Enter or Space closes the editor.
TEST_F(BandWindowTest, EscapeInTheTableGoesToClose) {
    view->OnFrequencyBandEditor();
    CFreqDlg& dlg = view->GetEditor();
    ASSERT_TRUE(dlg.isCreated());
    plat::Grid* grid = dlg.GetGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(dlg.item(plat::id::Ok), nullptr);
    EXPECT_FALSE(grid->userKey(plat::key::Escape, false, false));
    EXPECT_EQ(plat::Window::focus(), dlg.item(plat::id::Ok));
    view->OnFrequencyBandEditor();
}

} // namespace

namespace {

// The editor: the table over the whole width, its unit under it, then the
// buttons side by side in one row: Save, Load, Calc Peaks, Print, Close.
TEST_F(BandWindowTest, EditorShowsTheUnitUnderTheTableAndOneRowOfButtons) {
    view->OnFrequencyBandEditor();
    CFreqDlg& dlg = view->GetEditor();
    ASSERT_TRUE(dlg.isCreated());
    const plat::Control* table = dlg.item(IDC_BAND_GRID);
    const plat::Control* units = dlg.item(2176);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(dlg.itemText(2176), "Units:  Hz");
    EXPECT_GE(units->windowRect().top, table->windowRect().bottom);
    int left = table->windowRect().left - 1;
    for (int id : {IDC_BAND_SAVE, IDC_BAND_LOAD, IDC_BAND_CALC_PEAKS, IDC_BAND_PRINT, plat::id::Ok}) {
        SCOPED_TRACE(id);
        const plat::Control* button = dlg.item(id);
        ASSERT_NE(button, nullptr);
        EXPECT_GE(button->windowRect().top, units->windowRect().bottom);
        EXPECT_EQ(button->windowRect().top, dlg.item(IDC_BAND_SAVE)->windowRect().top);
        EXPECT_GT(button->windowRect().left, left);
        left = button->windowRect().right - 1;
    }
    EXPECT_LE(left, table->windowRect().right);
    view->OnFrequencyBandEditor();
}

} // namespace
