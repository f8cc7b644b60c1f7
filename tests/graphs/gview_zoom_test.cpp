// Mouse modes, zoom drags and scale histories, driven with mouse input the
// way a user gives it: drag thresholds and beeps, the sample rule, Zoom Out
// over hidden levels, the lock-step histories, ResetScales, the inverted
// feedback on the backing store, capture loss and double clicks.
#include <gtest/gtest.h>

#include <functional>

#include "graphs/gpropsht.h"
#include "graphs/graph_dialogs.h"
#include "graphs/graph_ids.h"
#include "graphs/support/test_graph.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/modal.h"

namespace {

using plat::input::mouse;
namespace msg = plat::msg;

// Each test starts from one shown pane of 500 x 300 with X 0..1000, Y -10..10 and a curve of 1001
// samples one unit apart, so an X span holds about as many samples as it is wide. The beep log is
// cleared last, which keeps beeps from the set-up out of the counts, and TearDown destroys the
// window after each test.
struct ZoomFixture : ::testing::Test {
    TestGraph view{1};
    void SetUp() override {
        view.SetDefaults(0, 1000, {{-10, 10}});
        view.Seed();
        view.AddDataSet(0, {LinearCurve(1001, 0, 1, [](float x) { return 5 * std::sin(x / 40); })});
        ASSERT_TRUE(view.Show(500, 300));
        plat::clearBeepLog();
    }
    void TearDown() override { view.destroy(); }
    // Offsets count from the top left corner of pane 0, so the pane rectangles must have been laid
    // out by Show first.
    plat::Point Inside(int dx, int dy) const {
        const plat::Rect& p = view.m_PaneRects[0];
        return {p.left + dx, p.top + dy};
    }
    // Sends a full drag with a stop half way, so the feedback is drawn and moved at least once.
    // The button-up carries only the extra flags, because the left button is no longer down by
    // then.
    void Drag(plat::Point a, plat::Point b, u32 flags = 0) {
        mouse(view, msg::LButtonDown, plat::mk::LButton | flags, a);
        mouse(view, msg::MouseMove, plat::mk::LButton | flags, {(a.x + b.x) / 2, (a.y + b.y) / 2});
        mouse(view, msg::MouseMove, plat::mk::LButton | flags, b);
        mouse(view, msg::LButtonUp, flags, b);
    }
    std::size_t Beeps() const { return plat::beepLog().size(); }
    // Pixels are stored row by row, so {x, y} is found at y * width + x. The feedback test relies
    // on this with a width of 500.
    std::vector<plat::ColorRef> Snapshot() const {
        std::vector<plat::ColorRef> px;
        const plat::Size s = view.backingSize();
        for (int y = 0; y < s.cy; ++y)
            for (int x = 0; x < s.cx; ++x) px.push_back(view.pixel({x, y}));
        return px;
    }
    // Zooming one axis adds an entry to every history, a repeated one where nothing changed. Equal
    // lengths let Zoom Out take one entry off each list and land on matching ranges.
    void ExpectLockStep() {
        const std::size_t n = view.XHistory().size();
        for (const auto& list : view.YHistories()) EXPECT_EQ(list.size(), n);
    }
};

} // namespace

// Single-axis modes are silent at 0 pixels, beep at 3 or 4 and zoom from 5. Zoom X & Y needs
// enough travel in both directions: 20 x 8 beeps and 9 x 9 zooms, while 20 x 0 counts as no drag
// at all and stays silent.
TEST_F(ZoomFixture, DragThresholdsBeepOrZoom) {
    struct Case {
        int mode, dx, dy;
        bool zooms;
        std::size_t beeps;
    };
    const Case cases[] = {
        {CGraphView::kZoomX, 0, 0, false, 0},  {CGraphView::kZoomX, 3, 0, false, 1},
        {CGraphView::kZoomX, 5, 0, true, 0},   {CGraphView::kZoomY, 0, 0, false, 0},
        {CGraphView::kZoomY, 0, 4, false, 1},  {CGraphView::kZoomY, 0, 5, true, 0},
        {CGraphView::kZoomXY, 20, 8, false, 1}, {CGraphView::kZoomXY, 20, 0, false, 0},
        {CGraphView::kZoomXY, 9, 9, true, 0},
    };
    for (const Case& c : cases) {
        view.m_nMouseMode = c.mode;
        // ResetScales keeps zoom levels while the defaults are unchanged, so the histories are
        // also cut back to their base entry by hand. Otherwise a level from the case before would
        // spoil the size check.
        view.ResetScales();
        view.XHistory().resize(1);
        for (auto& l : view.YHistories()) l.resize(1);
        plat::clearBeepLog();
        Drag(Inside(100, 50), Inside(100 + c.dx, 50 + c.dy));
        EXPECT_EQ(view.XHistory().size(), c.zooms ? 2u : 1u) << c.mode << " " << c.dx << "x" << c.dy;
        EXPECT_EQ(Beeps(), c.beeps) << c.mode << " " << c.dx << "x" << c.dy;
        if (c.beeps) { EXPECT_EQ(plat::beepLog()[0].frequency, 400u); }
        ExpectLockStep();
    }
}

TEST_F(ZoomFixture, FewerThanFourSamplesCannotBeZoomedTo) {
    // With samples one unit apart, 10.2..12.5 holds two of them, fewer than the four needed. The
    // refusal beeps once and adds no level.
    EXPECT_FALSE(view.ZoomX(10.2f, 12.5f));   // samples 11 and 12
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(view.XHistory().size(), 1u);
    // Zoom X & Y over the same span still applies the Y range.
    EXPECT_TRUE(view.ZoomXY(10.2f, 12.5f, -2, 2, 0));
    // The X list grows although its range was refused: it repeats its last entry to stay as long
    // as the Y list.
    EXPECT_EQ(view.XHistory().size(), 2u);
    EXPECT_EQ(view.XHistory()[1], view.XHistory()[0]);
    EXPECT_FLOAT_EQ(view.m_YAxes[0].Current().m_fMin, -2);
    ExpectLockStep();
    // The same candidate again beeps; the same X & Y again is silent.
    plat::clearBeepLog();
    // The Y axis already shows -2..2 from the call above, so this zoom would add a level that
    // changes nothing.
    EXPECT_FALSE(view.ZoomY(-2, 2, 0));
    EXPECT_EQ(Beeps(), 1u);
    // Y is still -2..2, but X changes, and one changed axis is enough for the combined zoom to
    // succeed. The span 100..200 holds 101 samples, well above the minimum.
    EXPECT_TRUE(view.ZoomXY(100, 200, -2, 2, 0));
    plat::clearBeepLog();
    EXPECT_FALSE(view.ZoomXY(100, 200, -2, 2, 0));
    EXPECT_EQ(Beeps(), 0u);
    // Reversed pairs are refused with a beep, X included.
    EXPECT_FALSE(view.ZoomXY(200, 100, -1, 1, 0));
    EXPECT_FALSE(view.ZoomX(5, 5));
    // One beep comes from the reversed X pair 200..100 and one from the empty span 5..5; the
    // silent repeat before them added none.
    EXPECT_EQ(Beeps(), 2u);
}

TEST_F(ZoomFixture, ZoomOutUndoesOneLevelOrAllWithShift) {
    const CAxisRange x0 = view.XHistory()[0], y0 = view.YHistories()[0][0];
    ASSERT_TRUE(view.ZoomX(100, 600));
    ASSERT_TRUE(view.ZoomX(200, 400));
    ASSERT_TRUE(view.ZoomY(-3, 3, 0));
    ExpectLockStep();
    // With a CmdUI, routeCommand asks for the state of the command; with nullptr it runs it.
    plat::CmdUI ui(0);
    view.routeCommand(ID_ZOOM_OUT, &ui);
    EXPECT_TRUE(ui.enabled());
    // Three zooms made the lists four entries long, and each run takes off one level, since every
    // level changed an axis that is shown.
    for (int i = 0; i < 3; ++i) view.routeCommand(ID_ZOOM_OUT, nullptr);
    EXPECT_EQ(view.XHistory().size(), 1u);
    EXPECT_FALSE(view.m_XAxis.Current() != x0);
    EXPECT_FALSE(view.m_YAxes[0].Current() != y0);
    plat::CmdUI off(0);
    view.routeCommand(ID_ZOOM_OUT, &off);
    // Only the base entry is left, so there is nothing to undo and the command is greyed.
    EXPECT_FALSE(off.enabled());

    ASSERT_TRUE(view.ZoomX(100, 600));
    ASSERT_TRUE(view.ZoomY(-3, 3, 0));
    ASSERT_TRUE(view.ZoomX(200, 400));
    plat::input::keyDown(view, plat::key::Shift);
    // With SHIFT down a single command goes from four entries back to the base one.
    view.routeCommand(ID_ZOOM_OUT, nullptr);
    plat::input::keyUp(view, plat::key::Shift);
    EXPECT_EQ(view.XHistory().size(), 1u);
    ExpectLockStep();
}

// SHIFT counts as the keyboard has it when Zoom Out runs, not as the view
// last heard of it: the key may go down or up while another window has it.
TEST_F(ZoomFixture, ZoomOutReadsShiftAsItIsNow) {
    plat::Window other;
    ASSERT_TRUE(other.create(nullptr, plat::Rect(0, 0, 100, 100), 0));
    // Three nested spans with at least 101 samples each, so none is refused and the history grows
    // from one entry to four.
    const auto zoomThrice = [&] {
        ASSERT_TRUE(view.ZoomX(100, 600));
        ASSERT_TRUE(view.ZoomX(200, 400));
        ASSERT_TRUE(view.ZoomX(250, 350));
    };
    zoomThrice();
    // The key goes down in the other window and the view gets no key message. A flag kept from the
    // view's own messages would undo just one level here.
    plat::input::keyDown(other, plat::key::Shift);
    view.routeCommand(ID_ZOOM_OUT, nullptr);
    EXPECT_EQ(view.XHistory().size(), 1u);   // all undone
    plat::input::keyUp(other, plat::key::Shift);

    zoomThrice();
    // The reverse case: the view hears the key go down but not up. A remembered flag would still
    // say SHIFT and undo all three levels.
    plat::input::keyDown(view, plat::key::Shift);
    plat::input::keyUp(other, plat::key::Shift);
    view.routeCommand(ID_ZOOM_OUT, nullptr);
    EXPECT_EQ(view.XHistory().size(), 3u);   // one level
    other.destroy();
}

TEST(GraphZoom, LevelsOfHiddenHistoriesGoWithTheNextVisibleOne) {
    TestGraph view(1);
    view.SetDefaults(0, 1000, {{-10, 10}, {-180, 180}});   // list 1 (phase) is not shown
    view.Seed();
    ASSERT_EQ(view.YHistories().size(), 2u);
    ASSERT_TRUE(view.ZoomX(100, 600));   // L1
    // L2: only the hidden list changes.
    view.XHistory().push_back(view.XHistory().back());
    // All lists get the copied entry, so the lengths still match; the next line then changes the
    // new entry of list 1 alone.
    for (auto& l : view.YHistories()) l.push_back(l.back());
    view.YHistories()[1].back().SetRange(-90, 90, false, true, 0);
    // Undoing L2 alone would change nothing on the screen, so the same command goes on through L1.
    // The lists shrink from three entries to one.
    view.ZoomOut();
    EXPECT_EQ(view.XHistory().size(), 1u);
    for (const auto& l : view.YHistories()) EXPECT_EQ(l.size(), 1u);
}

// The first Y list's zoom survives a new X default, but a zoom in another list does not, and then
// all histories fall back to one entry together.
TEST(GraphZoom, ResetScalesKeepsOrCollapsesHistories) {
    struct Case {
        const char* what;
        bool changeX;
        int zoomList;   // -1 none, 0 first Y list, 1 another
        std::size_t xSize, y0Size, y1Size;
    };
    const Case cases[] = {
        {"unchanged defaults keep every level", false, 0, 2, 2, 2},
        {"new X default keeps the first Y list's zoom", true, 0, 2, 2, 2},
        {"new X default loses another list's zoom", true, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        TestGraph view(2);
        view.SetDefaults(0, 1000, {{-10, 10}, {-180, 180}});
        view.Seed();
        if (c.zoomList >= 0) { ASSERT_TRUE(view.ZoomY(-2, 2, c.zoomList)) << c.what; }
        // The default is changed after the zoom and before ResetScales, which compares it with
        // what the histories hold.
        if (c.changeX) view.defaultX[0].SetRange(0, 500, false, true, 0);
        view.ResetScales();
        EXPECT_EQ(view.XHistory().size(), c.xSize) << c.what;
        EXPECT_EQ(view.YHistories()[0].size(), c.y0Size) << c.what;
        EXPECT_EQ(view.YHistories()[1].size(), c.y1Size) << c.what;
        if (c.changeX) {
            EXPECT_FLOAT_EQ(view.XHistory()[0].m_fMax, 500) << c.what;
            // In the case that keeps the zoom there are two X entries, and both must take the new
            // maximum. Otherwise the kept level would still show X up to 1000.
            EXPECT_FLOAT_EQ(view.XHistory().back().m_fMax, 500) << c.what;
        }
        if (c.changeX && c.zoomList == 0) { EXPECT_FLOAT_EQ(view.YHistories()[0][1].m_fMax, 2); }
    }
}

TEST_F(ZoomFixture, FeedbackIsInvertedAndRestored) {
    const auto before = Snapshot();
    for (int mode : {CGraphView::kZoomX, CGraphView::kZoomY, CGraphView::kZoomXY}) {
        view.m_nMouseMode = mode;
        // The mouse goes from left of and below the anchor to right of and above it, so the band
        // flips over in X and in Y.
        const plat::Point a = Inside(100, 40), b = Inside(60, 90), c = Inside(140, 20);
        mouse(view, msg::LButtonDown, plat::mk::LButton, a);
        mouse(view, msg::MouseMove, plat::mk::LButton, b);
        // The band between anchor and mouse is inverted, nothing else.
        const plat::Rect& pane = view.m_PaneRects[0];
        // Half way between anchor and mouse, at offset 80, 65, the point lies in the band in all
        // three modes, whether that spans a column, a row or a box.
        const plat::Point inside{(a.x + b.x) / 2, (a.y + b.y) / 2};
        EXPECT_NE(view.pixel(inside), before[std::size_t(inside.y * 500 + inside.x)]) << mode;
        EXPECT_EQ(view.pixel({pane.right - 5, pane.bottom - 5}),
                  before[std::size_t((pane.bottom - 5) * 500 + pane.right - 5)]);
        mouse(view, msg::MouseMove, plat::mk::LButton, c);   // across the anchor
        // Refuse the zoom by going back to the anchor's neighbourhood (3 px).
        mouse(view, msg::MouseMove, plat::mk::LButton, {a.x + 3, a.y + 3});
        // Three pixels are too few to zoom but enough to end a real drag. Without a zoom the
        // scales stay, so any pixel that differs afterwards is left over from the band.
        mouse(view, msg::LButtonUp, 0, {a.x + 3, a.y + 3});
        EXPECT_TRUE(Snapshot() == before) << "mode " << mode;
        EXPECT_EQ(view.XHistory().size(), 1u);
    }
}

TEST_F(ZoomFixture, PointerConfinementAndCaptureLoss) {
    // The show count is shared by all windows, so the test compares with its starting value and
    // not with a fixed number.
    const int shown = plat::Window::cursorShowCount();
    view.m_nMouseMode = CGraphView::kZoomX;
    const auto before = Snapshot();
    mouse(view, msg::LButtonDown, plat::mk::LButton, Inside(50, 50));
    EXPECT_EQ(plat::Window::capture(), &view);
    EXPECT_EQ(plat::Window::cursorShowCount(), shown - 1);
    EXPECT_FALSE(plat::Window::cursorClip().isEmpty());
    mouse(view, msg::MouseMove, plat::mk::LButton, Inside(120, 50));
    // Another program becomes active: the drag ends without zooming.
    plat::input::activateApplication(false);
    plat::input::activateApplication(true);
    // Losing the capture must undo all that the button-down set up: the drag flag, the hidden
    // pointer and its confinement. No button-up arrives here to do it.
    EXPECT_EQ(view.m_bDragging, 0);
    EXPECT_EQ(plat::Window::cursorShowCount(), shown);
    EXPECT_TRUE(plat::Window::cursorClip().isEmpty());
    EXPECT_TRUE(Snapshot() == before);   // the band was taken back
    EXPECT_EQ(view.XHistory().size(), 1u);

    // A button-up after a double click hides nothing and shows nothing.
    plat::ModalScript script;
    // The double click opens a modal sheet, which the script closes with Cancel so that the test
    // can go on.
    script.answerDialog(IDD_GRAPH_PROPERTIES, [](plat::Window&) { return plat::id::Cancel; });
    mouse(view, msg::LButtonDown, plat::mk::LButton, Inside(50, 50));
    mouse(view, msg::LButtonUp, 0, Inside(50, 50));
    mouse(view, msg::LButtonDblClk, plat::mk::LButton, Inside(50, 50));
    // This button-up has no button-down of its own, as the second press came as a double click.
    // Showing the pointer here would leave the count one too high.
    mouse(view, msg::LButtonUp, 0, Inside(50, 50));
    EXPECT_EQ(plat::Window::cursorShowCount(), shown);
}

TEST_F(ZoomFixture, DoubleClickOpensThePageOfTheArea) {
    struct Case {
        // A function, so the point is read from the view's rectangles at the time of the click.
        std::function<plat::Point()> where;
        int mask;
        // With mask 7 the sheet has three pages: data, General and Ranges, at 0, 1 and 2. Mask 3
        // leaves out Ranges, so a click on an axis label falls back to General at 1.
        int page;   // index among the sheet's pages
        int dataSet;
    };
    const Case cases[] = {
        {[&] { return Inside(50, 50); }, 7, 0, 0},
        {[&] { return view.m_YAxes[0].m_rectLabel.center(); }, 7, 2, -1},
        {[&] { return view.m_XAxis.m_rectLabel.center(); }, 7, 2, -1},
        {[&] { return view.m_YAxes[0].m_rectLabel.center(); }, 3, 1, -1},   // no Ranges: General
        {[&] { return plat::Point{2, 2}; }, 7, 1, -1},
    };
    for (const Case& c : cases) {
        view.m_nPageMask = c.mask;
        plat::ModalScript script;
        // The values start at -1, so the page check fails if the sheet never opens.
        int page = -1, selected = -1, pages = 0;
        // The sheet is inspected while it is open, and what the checks need is copied to locals
        // that outlast it.
        script.answerDialog(IDD_GRAPH_PROPERTIES, [&](plat::Window& w) {
            auto& sheet = dynamic_cast<CGraphPropSheet&>(w);
            page = sheet.activeIndex();
            pages = sheet.pageCount();
            selected = sheet.m_DataPage.m_nSelected;
            return plat::id::Cancel;
        });
        mouse(view, msg::LButtonDblClk, plat::mk::LButton, c.where());
        mouse(view, msg::LButtonUp, 0, c.where());
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(pages, c.mask == 7 ? 3 : 2);
        if (c.dataSet >= 0) { EXPECT_EQ(selected, c.dataSet); }
    }
}

TEST(GraphZoom, DoubleClickInTheSecondPaneSelectsItsFirstDataSet) {
    TestGraph view(2);
    view.SetDefaults(0, 10, {{0, 1}, {0, 1}});
    view.Seed();
    view.AddDataSet(0, {LinearCurve(11, 0, 1, [](float) { return 0.5f; })});
    view.AddDataSet(0, {LinearCurve(11, 0, 1, [](float) { return 0.2f; })});
    view.AddDataSet(1, {LinearCurve(11, 0, 1, [](float) { return 0.7f; })});
    ASSERT_TRUE(view.Show(400, 400));
    plat::ModalScript script;
    int selected = -1;
    script.answerDialog(IDD_GRAPH_PROPERTIES, [&](plat::Window& w) {
        selected = dynamic_cast<CGraphPropSheet&>(w).m_DataPage.m_nSelected;
        return plat::id::Cancel;
    });
    const plat::Point p = view.m_PaneRects[1].center();
    mouse(view, msg::LButtonDblClk, plat::mk::LButton, p);
    mouse(view, msg::LButtonUp, 0, p);
    // Data sets are numbered through all panes: 0 and 1 are in the first, so the first one of the
    // second pane is 2.
    EXPECT_EQ(selected, 2);
    view.destroy();
}

TEST_F(ZoomFixture, GrabbingACursorLineInAZoomMode) {
    view.OnMeasure();
    const plat::Point a = Inside(100, 50), b = Inside(200, 50);
    Drag(a, b);   // cursors at the snapped values of b (0) and a (1)
    ASSERT_EQ(view.m_Cursors.size(), 2u);
    const float fixed = view.m_Cursors[1];
    view.OnZoomInX();
    // Two pixels beside the line is still close enough to grab it.
    const plat::Point onFixed{view.m_XAxis.ValueToPixel(fixed) + 2, a.y};
    mouse(view, msg::LButtonDown, plat::mk::LButton, onFixed);
    // Pressing on a cursor line switches from Zoom X to measuring at once, so the rest of the drag
    // moves the cursor and does not zoom.
    EXPECT_EQ(view.m_nMouseMode, CGraphView::kMeasure);
    EXPECT_FLOAT_EQ(view.m_Cursors[0], fixed);   // the grabbed one is cursor 0
    mouse(view, msg::MouseMove, plat::mk::LButton, Inside(300, 50));
    mouse(view, msg::LButtonUp, 0, Inside(300, 50));
    EXPECT_NE(view.m_Cursors[0], fixed);
    EXPECT_EQ(view.XHistory().size(), 1u);   // no zoom
}

TEST_F(ZoomFixture, ModeCommandsAndTheirChecks) {
    struct Case {
        u32 command;
        int mode;
    };
    for (const Case& c : {Case{ID_ZOOM_IN_X, 3}, Case{ID_ZOOM_IN_Y, 4}, Case{ID_ZOOM_IN_XY, 5},
                          Case{ID_MODE_MEASURE, 6}, Case{ID_MODE_POSITION, 1}}) {
        view.routeCommand(c.command, nullptr);
        EXPECT_EQ(view.m_nMouseMode, c.mode);
        // After each command all five are asked for their check mark, and only the one just run
        // may have it.
        for (u32 other : {ID_ZOOM_IN_X, ID_ZOOM_IN_Y, ID_ZOOM_IN_XY, ID_MODE_MEASURE, ID_MODE_POSITION}) {
            plat::CmdUI ui(0);
            view.routeCommand(other, &ui);
            EXPECT_EQ(ui.check(), other == c.command ? 1 : 0);
        }
    }
    // Zoom modes keep the cursor mode; Position again clears the cursors.
    view.OnMeasure();
    // Measuring leaves a cursor at each end of the drag, whereas the same kind of drag in position
    // mode further down leaves one.
    Drag(Inside(100, 50), Inside(150, 50));
    view.OnZoomInX();
    EXPECT_EQ(view.m_nCursorMode, CGraphView::kMeasure);
    EXPECT_EQ(view.m_Cursors.size(), 2u);
    view.OnPosition();
    EXPECT_TRUE(view.m_Cursors.empty());
    Drag(Inside(100, 50), Inside(110, 50));
    EXPECT_EQ(view.m_Cursors.size(), 1u);
    view.OnPosition();
    EXPECT_TRUE(view.m_Cursors.empty());
}

namespace {

// Counts the display-mode requests a drag with deferred live updates sends.
class DeferringGraph : public TestGraph {
public:
    DeferringGraph() : TestGraph(1) {
        // Counts the message and answers it with 0. The handler holds a pointer to this object, so
        // the view must stay where it was built.
        addHandler(UM_SET_DISPLAY_MODE, [this](plat::WParam, plat::LParam) {
            ++requests;
            return plat::LResult(0);
        });
    }
    int requests = 0;
};

} // namespace

TEST(GraphZoom, CurvesArrivingDuringADragAreFetchedAtTheEnd) {
    DeferringGraph view;
    view.SetDefaults(0, 100, {{0, 1}});
    view.Seed();
    view.AddDataSet(0, {LinearCurve(101, 0, 1, [](float) { return 0.5f; })});
    ASSERT_TRUE(view.Show(400, 300));
    const plat::Point p = view.m_PaneRects[0].center();
    mouse(view, msg::LButtonDown, plat::mk::LButton, p);
    // Pressing the button leaves the flag at 0, so the request counted below can only come from
    // the value set by hand next.
    EXPECT_EQ(view.m_bDeferredUpdate, 0);
    view.m_bDeferredUpdate = 1;   // as the live update does while the drag runs
    mouse(view, msg::LButtonUp, 0, p);
    EXPECT_EQ(view.requests, 1);
    mouse(view, msg::LButtonDown, plat::mk::LButton, p);
    mouse(view, msg::LButtonUp, 0, p);
    // The first button-up must also have cleared the flag, or this second drag would send another
    // request and the count would be 2.
    EXPECT_EQ(view.requests, 1);   // nothing deferred, nothing sent
    view.destroy();
}

TEST(GraphZoom, NoReferenceCurveMeansNoSampleRule) {
    TestGraph view(2);
    view.SetDefaults(0, 100, {{0, 1}, {0, 1}});
    view.Seed();
    view.AddDataSet(1, {LinearCurve(101, 0, 1, [](float) { return 0.5f; })});   // pane 0 has none
    // The span holds only sample 11 of the curve in pane 1, and a reference curve would refuse
    // that as fewer than four. The zoom succeeds because a curve outside pane 0 does not serve as
    // the reference.
    EXPECT_TRUE(view.ZoomX(10.5f, 11.5f));
    EXPECT_EQ(view.CountSamplesInRange(10.5f, 11.5f), 1);
}
