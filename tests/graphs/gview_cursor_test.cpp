// Reading cursors: snapping (window, ties, peak search, radius 0), stepping
// and the arrow keys, the inverted lines, and the readout data.
#include <gtest/gtest.h>

#include <cmath>

#include "graphs/graph_ids.h"
#include "graphs/support/test_graph.h"

namespace {

// Stands in for the readout bar and keeps the calls in order, so a test can check both what was
// sent and how often. Data is copied in, face holds the font of the last layout only, and the list
// of integers is not kept.
class RecordingReadout : public CGraphReadout {
public:
    struct Layout {
        int cursorMode, dataSets, curves;
    };
    void SetReadoutLayout(const LOGFONT& font, const std::vector<int>&, int cursorMode, int dataSetCount,
                          int curveCount) override {
        layouts.push_back({cursorMode, dataSetCount, curveCount});
        face = font.face();
    }
    void SetReadoutData(const CReadoutData& d) override { data.push_back(d); }
    std::vector<Layout> layouts;
    std::vector<CReadoutData> data;
    std::string face;
};

struct CursorFixture : ::testing::Test {
    TestGraph view{1};
    // The data goes in before Show, so the first layout and drawing already include it. The ASSERT
    // leaves only this function: when Show fails, the test body still runs on, with the active
    // pane not chosen.
    void Build(CFPointArray curve, int style = 0, float xMax = 20) {
        view.SetDefaults(0, xMax, {{-10, 10}});
        view.Seed();
        view.AddDataSet(0, {std::move(curve)}, style);
        ASSERT_TRUE(view.Show(500, 300));
        view.m_nActivePane = 0;
    }
    void TearDown() override {
        if (view.isCreated()) view.destroy();
    }
    // Needs the pixel range that the layout sets, so call it after Build. After a zoom the same x
    // gives another pixel.
    int Px(float x) const { return view.m_XAxis.ValueToPixelByTicks(x); }
};

// Samples lie at x = 0 .. n - 1, all 0.5 high but for the one at index at. Rounding x first keeps
// float error out of the comparison.
CFPointArray Peak(int n, int at, float height) {
    return LinearCurve(n, 0, 1, [=](float x) { return int(std::lround(x)) == at ? height : 0.5f; });
}

} // namespace

TEST_F(CursorFixture, SnapsToThePeakWithinTheRadius) {
    Build(Peak(21, 10, 8));
    EXPECT_FLOAT_EQ(view.SnapCursorX(Px(10) + 1), 10);
    EXPECT_FLOAT_EQ(view.SnapCursorX(Px(10) - 2), 10);
    // Radius 0 between samples: a line lets the cursor fall where clicked.
    view.m_nSnapRadius = 0;
    const int between = (Px(12) + Px(13)) / 2;
    EXPECT_FLOAT_EQ(view.SnapCursorX(between), view.m_XAxis.PixelToValue(between));
    EXPECT_FLOAT_EQ(view.SnapCursorX(Px(12)), 12);   // on a sample: that sample
}

TEST_F(CursorFixture, MarkersAndBarsSnapToTheNearestSample) {
    Build(Peak(21, 10, 8), 6);
    view.m_nSnapRadius = 0;
    // Three quarters of the way to the next sample goes to 13 even at radius 0, where a plain line
    // would keep the clicked value.
    const int nearer13 = Px(12) + (Px(13) - Px(12)) * 3 / 4;
    EXPECT_FLOAT_EQ(view.SnapCursorX(nearer13), 13);
    EXPECT_TRUE(view.IsSnapToSample(0));
}

TEST_F(CursorFixture, TiesGoLeftAndPeakSearchIgnoresDeepValues) {
    // A thousand steps across less than 500 pixels put samples 500 to 502 within the snap radius
    // of one click. Their heights 5, 4, 5 tie at the ends, so the left one wins. With -9 in the
    // middle |y| picks 501, and peak search, which compares signed values, goes back to 500.
    CFPointArray c = LinearCurve(1001, 0, 1, [](float) { return 0.1f; });
    c[500].y = 5;
    c[502].y = 5;
    c[501].y = 4;
    Build(c, 0, 1000);
    EXPECT_FLOAT_EQ(view.SnapCursorX(Px(501)), 500);
    view.m_DataSets[0][0]->m_Curves[0][501].y = -9;
    EXPECT_FLOAT_EQ(view.SnapCursorX(Px(501)), 501);   // the largest |y|
    view.owned[0]->m_bPeakSearch = 1;
    EXPECT_FLOAT_EQ(view.SnapCursorX(Px(501)), 500);   // the largest y
}

TEST_F(CursorFixture, NoDataGivesTheRawValue) {
    Build(Peak(21, 10, 8));
    view.hasData = false;
    EXPECT_FLOAT_EQ(view.SnapCursorX(Px(7) + 3), view.m_XAxis.PixelToValue(Px(7) + 3));
    view.hasData = true;
    view.m_DataSets[0].clear();   // a pane without data sets
    EXPECT_FLOAT_EQ(view.SnapCursorX(Px(7)), view.m_XAxis.PixelToValue(Px(7)));
    view.m_Cursors = {3};
    view.OnCursorRight();   // nothing to step on
    EXPECT_FLOAT_EQ(view.m_Cursors[0], 3);
}

TEST_F(CursorFixture, SteppingFromOnAndBetweenSamples) {
    Build(LinearCurve(21, 0, 1, [](float x) { return x / 4; }));
    struct Case {
        float at, prev, next;
    };
    // A cursor a small fraction of a step away counts as on the sample: 7.02 and 6.98 both step to
    // 6 or 8, while 7.3 steps to its neighbours 7 and 8. At the ends, 0 and 20, the outward step
    // stays put.
    const Case cases[] = {{7, 6, 8}, {7.02f, 6, 8}, {7.3f, 7, 8}, {6.98f, 6, 8}, {0, 0, 1}, {20, 19, 20}};
    for (const Case& c : cases) {
        view.m_Cursors = {c.at};
        EXPECT_FLOAT_EQ(view.PrevSampleX(), c.prev) << c.at;
        EXPECT_FLOAT_EQ(view.NextSampleX(), c.next) << c.at;
    }
}

TEST(GraphCursor, SteppingOnLogarithmicSpacing) {
    TestGraph view(1);
    view.SetDefaults(1, 1000, {{0, 1}}, 2);
    view.Seed();
    view.AddDataSet(0, {LogCurve(31, 1, std::pow(10.0f, 0.1f), [](float) { return 0.5f; })});
    view.m_nActivePane = 0;
    const CFPointArray& c = view.owned[0]->m_Curves[0];
    view.m_Cursors = {c[10].x};
    EXPECT_FLOAT_EQ(view.NextSampleX(), c[11].x);
    EXPECT_FLOAT_EQ(view.PrevSampleX(), c[9].x);
    // Sample 10 is at x = 10 and sample 11 near 12.59, so 10.5 lies about a fifth of a logarithmic
    // step on, too far to count as on the sample.
    view.m_Cursors = {c[10].x * 1.05f};   // between 10 and 11
    EXPECT_FLOAT_EQ(view.NextSampleX(), c[11].x);
    EXPECT_FLOAT_EQ(view.PrevSampleX(), c[10].x);
}

TEST_F(CursorFixture, ArrowKeysStayInTheVisibleRange) {
    Build(LinearCurve(101, 0, 1, [](float x) { return x / 20; }), 0, 100);
    ASSERT_TRUE(view.ZoomX(20, 40));
    const CAxisRange& r = view.m_XAxis.Current();
    view.m_Cursors = {r.m_fMax};
    view.routeCommand(ID_CURSOR_RIGHT, nullptr);
    EXPECT_FLOAT_EQ(view.m_Cursors[0], r.m_fMax);   // past the edge: nothing
    view.routeCommand(ID_CURSOR_LEFT, nullptr);
    EXPECT_FLOAT_EQ(view.m_Cursors[0], r.m_fMax - 1);
    view.m_Cursors = {5};   // left of the visible range
    // A plain step from 5 would go to 6, still out of sight, so the right arrow brings the cursor
    // to the left edge instead. The left arrow would lead further away and does nothing.
    view.routeCommand(ID_CURSOR_RIGHT, nullptr);
    EXPECT_FLOAT_EQ(view.m_Cursors[0], r.m_fMin);
    view.m_Cursors = {5};
    view.routeCommand(ID_CURSOR_LEFT, nullptr);
    EXPECT_FLOAT_EQ(view.m_Cursors[0], 5);
    view.m_nCursorMode = CGraphView::kMeasure;   // Measure: the arrows do nothing
    view.m_Cursors = {30, 25};
    view.routeCommand(ID_CURSOR_RIGHT, nullptr);
    EXPECT_FLOAT_EQ(view.m_Cursors[0], 30);
}

TEST_F(CursorFixture, LinesAreInvertedOnceAndErasedExactly) {
    Build(LinearCurve(21, 0, 1, [](float) { return 0.0f; }));
    const plat::Rect pane = view.m_PaneRects[0];
    const int y = pane.top + 10;
    const int x = Px(6);   // not on a grid line
    const plat::ColorRef before = view.pixel({x, y});
    const plat::ColorRef topEdge = view.pixel({x, pane.top});
    view.m_Cursors = {6, 6};   // two cursors on one pixel: one line
    // Drawing inverts pixels, so a second call at the same positions restores them. Cursors that
    // share a pixel must invert it once, for twice would cancel and leave no line. For the same
    // reason m_Cursors may change only while the lines are off the screen, or the old line stays.
    view.DrawCursorsInAllPanes();
    EXPECT_EQ(view.pixel({x, y}), before ^ 0xFFFFFFu);
    EXPECT_EQ(view.pixel({x, pane.top + 1}), view.pixel({x, y}));
    EXPECT_EQ(view.pixel({x, pane.top}), topEdge);   // from top + 1 to bottom - 2
    view.DrawCursorsInAllPanes();
    view.m_Cursors[0] = 8;   // cursor 0 moved away: both show
    view.DrawCursorsInAllPanes();
    EXPECT_NE(view.pixel({x, y}), before);
    EXPECT_NE(view.pixel({Px(8), y}), before);
    // A repaint draws them into the fresh pane picture.
    view.Paint();
    EXPECT_NE(view.pixel({Px(8), y}), before);
    // Erasing needs the positions in m_Cursors to invert the lines back, so the list may be
    // emptied only after that.
    view.EraseCursors();
    EXPECT_TRUE(view.m_Cursors.empty());
    EXPECT_EQ(view.pixel({x, y}), before);
    EXPECT_EQ(view.pixel({Px(8), y}), before);
    const plat::Point at{x, y};
    EXPECT_EQ(view.HitTestCursor(&at), -1);
}

TEST_F(CursorFixture, HitTestWithinThreePixels) {
    Build(LinearCurve(21, 0, 1, [](float) { return 0.0f; }));
    view.m_Cursors = {5, 12};
    const int y = view.m_PaneRects[0].top + 20;
    plat::Point p{Px(12) + 3, y};
    EXPECT_EQ(view.HitTestCursor(&p), 1);
    p.x = Px(12) + 4;
    EXPECT_EQ(view.HitTestCursor(&p), -1);
    p = {Px(5), 1};   // outside the panes
    EXPECT_EQ(view.HitTestCursor(&p), -1);
}

TEST_F(CursorFixture, ReadoutOfSetsAndCurves) {
    Build(LinearCurve(21, 0, 1, [](float x) { return x; }));
    RecordingReadout bar;
    view.m_pReadoutBar = &bar;
    view.UpdateCursorReadout();
    ASSERT_EQ(bar.layouts.size(), 1u);
    EXPECT_EQ(bar.layouts[0].cursorMode, 0);
    EXPECT_EQ(bar.layouts[0].dataSets, 0);
    EXPECT_TRUE(bar.data.empty());

    // A second set of three frame curves: the layout is sized for three.
    const CFPointArray f = LinearCurve(21, 0, 1, [](float x) { return 1000 * x; });
    view.AddDataSet(0, {f, f, f}, 6, 0x00FF00, "Frames");
    view.m_XAxis.SetQuantityName("Frequency", CUnitStr(CUnitStr::kHertz), 0, 0.0001f, "");
    view.m_Cursors = {12.5f, 4};
    view.m_nCursorMode = CGraphView::kMeasure;
    view.UpdateCursorReadout();
    ASSERT_EQ(bar.layouts.size(), 2u);
    EXPECT_EQ(bar.layouts[1].cursorMode, CGraphView::kMeasure);
    EXPECT_EQ(bar.layouts[1].dataSets, 2);
    EXPECT_EQ(bar.layouts[1].curves, 3);
    EXPECT_EQ(bar.face, "MS Sans Serif");
    ASSERT_EQ(bar.data.size(), 1u);
    const CReadoutData& d = bar.data[0];
    EXPECT_FLOAT_EQ(d.x1, 4);   // ordered in Measure mode
    EXPECT_FLOAT_EQ(d.x2, 12.5f);
    EXPECT_EQ(d.xCaption, "Frequency");
    ASSERT_EQ(d.sets.size(), 2u);
    EXPECT_FLOAT_EQ(d.sets[0].value2[0], 12.5f);   // a line interpolates
    EXPECT_EQ(d.sets[0].colours[0], 0xFF0000u);
    ASSERT_EQ(d.sets[1].value1.size(), 3u);
    // At 12.5 a line would read 12500; the bar reads sample 13, that is 1000 * 13.
    EXPECT_FLOAT_EQ(d.sets[1].value2[2], 13000);   // bars take the nearest sample
    // A set of several curves takes the default colours in turn, and its own 0x00FF00 is not used.
    EXPECT_EQ(d.sets[1].colours, (std::vector<plat::ColorRef>{0xFF0000, 0x800080, 0x0000FF}));
    EXPECT_EQ(d.sets[1].name, "Frames");
    // The set reads 4000 and 13000 at the two cursors, and the larger is the reference for both.
    EXPECT_DOUBLE_EQ(d.sets[1].format.GetReference(), 13000);   // one prefix for the set
}

TEST_F(CursorFixture, ArrowsNeedAUniformlySpacedCurve) {
    CFPointArray c = LinearCurve(21, 0, 1, [](float x) { return x; });
    // The samples are still one apart. The arrows go by the spacing mark, so clearing it is enough
    // to stop them.
    c.ComputeXStep(CFPointArray::SPACING_NONE, 0);
    Build(c);
    view.m_Cursors = {7};
    view.OnCursorRight();
    view.OnCursorLeft();
    EXPECT_FLOAT_EQ(view.m_Cursors[0], 7);
    // Snapping still finds the samples by scanning them all.
    EXPECT_FLOAT_EQ(view.SnapCursorX(Px(12) + 1), 12);
}
