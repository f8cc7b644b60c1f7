// The graph view's structure, settings, layout and drawing: defaults and the
// profile round trip, pane and axis rectangles, caption merging, grid lines,
// the eight line styles, thinning, markers, the visible-range rule and the
// off-screen header.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/kestapp.h"
#include "platform/gdi/bitmap.h"
#include "graphs/support/test_graph.h"

namespace {

constexpr plat::ColorRef kWhite = 0xFFFFFF;

plat::Dc Screen(int w, int h) {
    plat::DeviceInfo d;
    d.width = w;
    d.height = h;
    return plat::Dc::recording(d);
}

// Lays a 2-pane graph out in a 400 x 349 client: the plot area is then 300 high.
struct TwoPanes : TestGraph {
    TwoPanes() : TestGraph(2) {
        SetDefaults(0, 100, {{0, 100}, {0, 100}});
        Seed();
        plat::Dc dc = Screen(400, 349);
        CalcLayout(&dc, plat::Rect(0, 0, 400, 349));
    }
};

int CountLines(const plat::Dc& dc) {
    int n = 0;
    for (const plat::DrawRecord& r : dc.records()) n += r.kind == plat::DrawRecord::Kind::Line;
    return n;
}

} // namespace

TEST(GraphViewStructure, DefaultsWithAnEmptyProfile) {
    CGraphView view;
    EXPECT_FALSE(view.m_bShowTitle);
    EXPECT_EQ(view.m_strTitle, "Analyzer Title");
    EXPECT_EQ(view.m_nGridStyle, 2);
    EXPECT_EQ(view.m_crGrid, 0xC0C0C0u);
    EXPECT_EQ(view.m_crPlotBackground, 0xFFFFFFu);
    EXPECT_EQ(view.m_crTitle, 0u);
    EXPECT_EQ(view.m_lfTitle.face(), "Arial");
    EXPECT_EQ(view.m_lfTitle.height, -15);
    EXPECT_EQ(view.m_lfTitle.weight, 700);
    EXPECT_EQ(view.m_lfReadout.face(), "MS Sans Serif");
    const std::vector<plat::ColorRef> colours = {0xFF0000, 0x800080, 0x0000FF, 0x000080, 0x008000, 0x800000, 0x008080,
                                                 0x800080, 0x0000FF, 0x000080, 0x008000, 0x800000, 0x008080};
    EXPECT_EQ(view.m_DefaultColors, colours);
    EXPECT_EQ(view.DefaultCurveColor(13), colours[0]);   // more curves than colours wrap
    EXPECT_EQ(view.GetPaneCount(), 1);
    EXPECT_EQ(view.m_YAxes.size(), 1u);
    EXPECT_EQ(view.m_nMouseMode, CGraphView::kPosition);
    EXPECT_EQ(view.m_nPageMask, 7);
    EXPECT_EQ(view.m_nActivePane, -1);
    EXPECT_FALSE(view.HasData());
}

TEST(GraphViewStructure, SettingsRoundTripWithColourHalves) {
    {
        CGraphView view;
        view.m_crGrid = 0x00123456;
        view.m_crPlotBackground = 0x00FF00FF;
        view.m_bShowTitle = true;
        view.m_strTitle = "Plate";
        view.m_nGridStyle = 4;
        view.m_lfTitle.setFace("DejaVu Serif");
        view.SaveSettings();
    }
    EXPECT_EQ(CKestApp::GetRegInt("Graph View", "GridColL", 0, true), 0x3456);
    EXPECT_EQ(CKestApp::GetRegInt("Graph View", "GridColH", 0, true), 0x0012);
    CGraphView back;
    EXPECT_EQ(back.m_crGrid, 0x00123456u);
    EXPECT_EQ(back.m_crPlotBackground, 0x00FF00FFu);
    EXPECT_TRUE(back.m_bShowTitle);
    EXPECT_EQ(back.m_strTitle, "Plate");
    EXPECT_EQ(back.m_nGridStyle, 4);
    EXPECT_EQ(back.m_lfTitle.face(), "DejaVu Serif");

    // A missing half keeps the current one; a grid style no pen has is ignored;
    // a face name longer than the field is cut, not copied past it.
    CKestApp::SetRegString("Graph View", "GridColH", nullptr, true);
    CKestApp::SetRegInt("Graph View", "Grid Style", 9, true);
    CKestApp::SetRegString("Graph View", "Title Font FaceName", std::string(80, 'x'), true);
    CGraphView view;
    view.m_crGrid = 0x00AA0000;
    view.LoadSettings();
    EXPECT_EQ(view.m_crGrid, 0x00AA3456u);
    EXPECT_EQ(view.m_nGridStyle, 2);
    EXPECT_EQ(view.m_lfTitle.face(), std::string(31, 'x'));
    CKestApp::SetRegString("Graph View", nullptr, nullptr, true);
}

TEST(GraphViewStructure, YAxesAndRunningNumbers) {
    TestGraph view(3);
    view.m_YAxes[1].m_strName = "Phase";
    view.m_YAxes[1].m_rectLabel = plat::Rect(1, 2, 3, 4);
    view.SetYAxisCount(3);
    EXPECT_EQ(view.m_YAxes[1].m_strName, "Heading");
    EXPECT_TRUE(view.m_YAxes[1].m_rectLabel.isNull());
    EXPECT_EQ(view.m_YAxes[2].m_nOrientation, 1);

    view.AddDataSet(0, {});
    view.AddDataSet(0, {});
    view.AddDataSet(2, {});
    EXPECT_EQ(view.GetDataSetCount(), 3);
    EXPECT_EQ(view.GetDataSetNumber(2, 0), 2);
    int pane = -1, index = -1;
    ASSERT_TRUE(view.FindDataSet(1, &pane, &index));
    EXPECT_EQ(pane, 0);
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(view.FindDataSet(2, &pane, &index));
    EXPECT_EQ(pane, 2);
    EXPECT_FALSE(view.FindDataSet(3, &pane, &index));
    EXPECT_EQ(view.ReferenceCurve(1), nullptr);   // a pane without data sets
    EXPECT_EQ(view.ReferenceCurve(0), nullptr);   // a data set without curves
}

TEST(GraphViewLayout, PanesAxesAndColumns) {
    TwoPanes v;
    // R = (5, 5, 395, 344); X caption and labels 15 high, ticks 4 deep.
    EXPECT_EQ(v.m_XAxis.m_rectCaption.bottom, 344);
    EXPECT_EQ(v.m_XAxis.m_rectCaption.top, 329);
    EXPECT_EQ(v.m_XAxis.m_rectLabel, plat::Rect(47, 312, 395, 327));
    EXPECT_EQ(v.m_XAxis.m_rectAxis, plat::Rect(47, 307, 395, 311));
    // Y columns: caption 15 wide (text height), labels "100" 18 + 2.
    EXPECT_EQ(v.m_YAxes[0].m_rectCaption.left, 5);
    EXPECT_EQ(v.m_YAxes[0].m_rectCaption.right, 20);
    EXPECT_EQ(v.m_YAxes[0].m_rectLabel.left, 22);
    EXPECT_EQ(v.m_YAxes[0].m_rectLabel.right, 42);
    EXPECT_EQ(v.m_YAxes[1].m_rectAxis.left, 43);
    EXPECT_EQ(v.m_YAxes[1].m_rectAxis.right, 47);
    // Plot area 47..395 x 7..307: 300 high, two panes of 148 with a 4 px gap.
    EXPECT_EQ(v.m_PaneRects[0], plat::Rect(47, 7, 395, 155));
    EXPECT_EQ(v.m_PaneRects[1], plat::Rect(47, 159, 395, 307));
    EXPECT_EQ(v.m_XAxis.m_nPixelMin, 48);
    EXPECT_EQ(v.m_XAxis.m_nPixelMax, 393);
    EXPECT_EQ(v.m_YAxes[1].m_nPixelMax, 160);
    EXPECT_EQ(v.m_YAxes[1].m_nPixelMin, 305);
    // "Frequency"-less X caption "Heading" (7 chars): 42 + 2 wide, centred.
    EXPECT_EQ(v.m_XAxis.m_rectCaption.left, 47 + 348 / 2 - 44 / 2 - 1);
}

TEST(GraphViewLayout, TitleTakesRoomOnScreenOnly) {
    TwoPanes v;
    v.m_bShowTitle = true;
    v.m_strTitle = "Spectrum";
    plat::Dc screen = Screen(400, 349);
    v.CalcLayout(&screen, plat::Rect(0, 0, 400, 349));
    // Title text 17 high: trunc(1.1 * 17) = 18, then the 2 px gap.
    EXPECT_EQ(v.m_rectTitle.top, 5);
    EXPECT_EQ(v.m_rectTitle.bottom, 23);
    EXPECT_EQ(v.m_PaneRects[0].top, 25);
    plat::DeviceInfo printer;
    printer.printing = true;
    plat::Dc print = plat::Dc::recording(printer);
    v.CalcLayout(&print, plat::Rect(0, 0, 400, 349));
    EXPECT_EQ(v.m_PaneRects[0].top, 7);
}

TEST(GraphViewLayout, EqualConsecutiveCaptionsMerge) {
    TestGraph v(4);
    v.SetDefaults(0, 100, {{0, 1}, {0, 1}, {0, 1}, {0, 1}});
    v.Seed();
    for (int i = 0; i < 3; ++i) v.m_YAxes[std::size_t(i)].m_strName = "Velocity";
    v.m_YAxes[3].m_strName = "Phase";
    plat::Dc dc = Screen(400, 600);
    v.CalcLayout(&dc, plat::Rect(0, 0, 400, 600));
    const plat::Rect& first = v.m_YAxes[0].m_rectCaption;
    EXPECT_TRUE(v.m_YAxes[1].m_rectCaption.isNull());
    EXPECT_TRUE(v.m_YAxes[2].m_rectCaption.isNull());
    EXPECT_FALSE(v.m_YAxes[3].m_rectCaption.isNull());
    // Centred between the caption of pane 0/1's union and pane 2's.
    const int w = 8 * 6 + 2;   // "Velocity"
    const int mid2 = v.m_PaneRects[2].top + v.m_PaneRects[2].height() / 2;
    EXPECT_GT(first.top + w / 2, v.m_PaneRects[1].top);
    EXPECT_LT(first.top + w / 2, mid2);
    EXPECT_EQ(first.height(), w + 2);
}

TEST(GraphViewDrawing, GridLinesOnlyStrictlyInside) {
    TwoPanes v;
    plat::Dc dc = Screen(400, 349);
    v.m_bShowGrid = 1;
    v.DrawGrid(&dc, 0);
    const plat::Rect q = v.m_PaneRects[0];
    std::set<int> xs, ys;
    for (const plat::DrawRecord& r : dc.records()) {
        ASSERT_EQ(r.points.size(), 2u);
        if (r.points[0].x == r.points[1].x) {
            xs.insert(r.points[0].x);
            EXPECT_EQ(r.points[0].y, q.top + 1);
            EXPECT_EQ(r.points[1].y, q.bottom - 1);
        } else {
            ys.insert(r.points[0].y);
        }
    }
    // X ticks 0, 25, .., 100: the ends lie on the pane edges and are left out.
    EXPECT_EQ(xs.size(), 3u);
    for (int x : xs) EXPECT_TRUE(q.left + 1 < x && x < q.right - 2);
    EXPECT_EQ(ys.size(), 3u);
    EXPECT_EQ(*xs.begin(), v.m_XAxis.ValueToPixel(25));
    dc.clearRecords();
    v.m_bShowGrid = 0;
    v.DrawGrid(&dc, 0);
    EXPECT_TRUE(dc.records().empty());
}

TEST(GraphViewDrawing, OnlyTheVisibleSamplesAreConverted) {
    TestGraph v(1);
    v.SetDefaults(0, 100000, {{-1, 1}});
    v.Seed();
    v.AddDataSet(0, {LinearCurve(100000, 0, 1, [](float x) { return std::sin(x / 50); })});
    plat::Dc dc = Screen(800, 400);
    v.CalcLayout(&dc, plat::Rect(0, 0, 800, 400));
    ASSERT_TRUE(v.ZoomX(50000, 50200));
    v.BuildAllTickLabels();
    // A clip box a quarter of the pane wide, in the middle.
    const plat::Rect pane = v.m_PaneRects[0];
    const plat::Rect clip(pane.left + pane.width() / 2, pane.top, pane.left + pane.width() * 3 / 4, pane.bottom);
    dc.intersectClipRect(clip);
    v.DrawCurve(&dc, v.m_DataSets[0][0], 0, 0, 0, 99999);
    ASSERT_EQ(dc.records().size(), 2u);   // the polyline and its first pixel
    const auto& pts = dc.records()[0].points;
    // About 50 samples of 200 in view, plus the margin and two on each side.
    EXPECT_LT(pts.size(), 70u);
    EXPECT_GT(pts.size(), 45u);
    EXPECT_LE(pts.front().x, clip.left);
    EXPECT_GE(pts.back().x, clip.right);
}

TEST(GraphViewDrawing, DenseCurvesAreThinnedToTouchingStrokes) {
    TestGraph v(1);
    v.SetDefaults(0, 2000, {{0, 2000}});
    v.Seed();
    // A steep ramp with a jump: consecutive strokes must still touch.
    v.AddDataSet(0, {LinearCurve(2000, 0, 1, [](float x) { return x < 1000 ? x : 2000 - x; })});
    plat::Dc dc = Screen(700, 400);
    v.CalcLayout(&dc, plat::Rect(0, 0, 700, 400));
    v.DrawCurve(&dc, v.m_DataSets[0][0], 0, 0, 0, 1999);
    const auto& recs = dc.records();
    ASSERT_GT(recs.size(), 500u);
    int prevX = -1, prevTop = 0, prevBottom = 0;
    for (const plat::DrawRecord& r : recs) {
        ASSERT_EQ(r.points.size(), 2u);
        ASSERT_EQ(r.points[0].x, r.points[1].x);   // vertical strokes only
        const int bottom = r.points[0].y, top = r.points[1].y + 1;   // pixels top..bottom
        if (prevX >= 0) {
            EXPECT_EQ(r.points[0].x, prevX + 1);
            EXPECT_TRUE(bottom >= prevTop - 1 && top <= prevBottom + 1) << "gap at x " << r.points[0].x;
        }
        prevX = r.points[0].x;
        prevTop = top;
        prevBottom = bottom;
    }
    // The same curve on a logarithmic X axis is drawn in full.
    TestGraph log(1);
    log.SetDefaults(1, 2000, {{0, 2000}}, 2);
    log.Seed();
    log.AddDataSet(0, {LinearCurve(2000, 1, 1, [](float x) { return x; })});
    plat::Dc ldc = Screen(700, 400);
    log.CalcLayout(&ldc, plat::Rect(0, 0, 700, 400));
    log.DrawCurve(&ldc, log.m_DataSets[0][0], 0, 0, 0, 1999);
    ASSERT_EQ(ldc.records().size(), 2u);
    EXPECT_GT(ldc.records()[0].points.size(), 1900u);
}

TEST(GraphViewDrawing, StepPointsAndStyles) {
    TestGraph v(1);
    v.SetDefaults(0, 10, {{0, 10}});
    v.Seed();
    plat::Dc dc = Screen(400, 300);
    v.CalcLayout(&dc, plat::Rect(0, 0, 400, 300));
    const CFPointArray lin = LinearCurve(5, 2, 2, [](float x) { return x; });
    std::vector<plat::Point> pts;
    v.CurveToStepPoints(&lin, 0, pts, -1, -1);
    ASSERT_EQ(pts.size(), 6u);
    EXPECT_EQ(pts[0].x, v.m_XAxis.ValueToPixelByTicks(1));   // bins centred on the samples
    EXPECT_EQ(pts[5].x, v.m_XAxis.ValueToPixelByTicks(11));
    EXPECT_EQ(pts[5].y, pts[4].y);
    const CFPointArray lg = LogCurve(3, 1, 4, [](float) { return 5.0f; });
    v.CurveToStepPoints(&lg, 0, pts, -1, -1);
    EXPECT_EQ(pts[1].x, v.m_XAxis.ValueToPixelByTicks(4.0f / 2.0f));   // x / exp(ln 4 / 2)
    EXPECT_EQ(pts[3].x, v.m_XAxis.ValueToPixelByTicks(16.0f * 2.0f));
    CFPointArray none = lin;
    none.ComputeXStep(CFPointArray::SPACING_NONE, 0);
    v.CurveToStepPoints(&none, 0, pts, -1, -1);
    for (const plat::Point& p : pts) EXPECT_EQ(p, plat::Point());

    // Per style, what is drawn.
    struct Case {
        int style;
        int lines, pixels, fills, blits;
    };
    const Case cases[] = {
        {0, 1, 1, 0, 0},  {1, 1, 1, 0, 0},  {2, 0, 0, 0, 10}, {3, 1, 1, 0, 10},
        {4, 1, 1, 0, 10}, {5, 9, 0, 0, 0},  {6, 5, 0, 0, 0},  {7, 0, 0, 5, 0},
        {9, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestGraph g(1);
        g.SetDefaults(0, 10, {{0, 10}});
        g.Seed();
        g.AddDataSet(0, {lin}, c.style);
        plat::Dc r = Screen(400, 300);
        g.CalcLayout(&r, plat::Rect(0, 0, 400, 300));
        g.DrawPane(&r, 0);
        int lines = 0, pixels = 0, fills = 0, blits = 0;
        for (const plat::DrawRecord& rec : r.records()) {
            lines += rec.kind == plat::DrawRecord::Kind::Line;
            pixels += rec.kind == plat::DrawRecord::Kind::Pixel;
            fills += rec.kind == plat::DrawRecord::Kind::Fill;
            blits += rec.kind == plat::DrawRecord::Kind::Blit;
        }
        EXPECT_EQ(lines, c.lines) << "style " << c.style;
        EXPECT_EQ(pixels, c.pixels) << "style " << c.style;
        EXPECT_EQ(fills, c.fills) << "style " << c.style;
        EXPECT_EQ(blits, c.blits) << "style " << c.style;   // two blits per marker
    }
}

TEST(GraphViewDrawing, MultiCurveColoursAndVisibility) {
    TestGraph v(1);
    v.SetDefaults(0, 10, {{0, 10}});
    v.Seed();
    const CFPointArray c = LinearCurve(5, 0, 2, [](float x) { return x; });
    v.AddDataSet(0, {c, c, c}, 0, 0x123456);
    v.m_CurveVisible = {1, 0};   // curve 2 has no flag: hidden
    plat::Dc dc = Screen(400, 300);
    v.CalcLayout(&dc, plat::Rect(0, 0, 400, 300));
    v.DrawPane(&dc, 0);
    std::vector<plat::ColorRef> colours;
    for (const plat::DrawRecord& r : dc.records())
        if (r.kind == plat::DrawRecord::Kind::Line) colours.push_back(r.color);
    EXPECT_EQ(colours, (std::vector<plat::ColorRef>{0xFF0000}));   // default colour 0, not the set's own

    TestGraph one(1);
    one.SetDefaults(0, 10, {{0, 10}});
    one.Seed();
    one.AddDataSet(0, {c}, 0, 0x123456);   // a single curve is drawn whatever the flags
    plat::Dc odc = Screen(400, 300);
    one.CalcLayout(&odc, plat::Rect(0, 0, 400, 300));
    one.DrawPane(&odc, 0);
    EXPECT_EQ(CountLines(odc), 1);
    EXPECT_EQ(odc.records()[0].color, 0x123456u);
}

TEST(GraphViewDrawing, MarkerPixelsAndDottedLineOnTheScreen) {
    TestGraph v(1);
    v.SetDefaults(0, 10, {{0, 10}});
    v.Seed();
    v.AddDataSet(0, {LinearCurve(3, 2, 3, [](float) { return 5.0f; })}, 4, 0x0000FF);   // dotted + markers
    ASSERT_TRUE(v.Show(400, 300));
    const int x = v.m_XAxis.ValueToPixelByTicks(5), y = v.m_YAxes[0].ValueToPixelByTicks(5);
    // Marker 141, the 7 x 7 diamond, centred: its top row is a single pixel at x.
    EXPECT_EQ(v.pixel({x, y - 3}), 0x0000FFu);
    EXPECT_EQ(v.pixel({x - 1, y - 3}), kWhite);
    EXPECT_EQ(v.pixel({x - 3, y}), 0x0000FFu);
    EXPECT_EQ(v.pixel({x - 3, y - 1}), kWhite);
    // Between the markers the dotted line leaves gaps.
    int set = 0, clear = 0;
    for (int px = x + 5; px < v.m_XAxis.ValueToPixelByTicks(8) - 4; ++px)
        (v.pixel({px, y}) == 0x0000FFu ? set : clear)++;
    EXPECT_GT(set, 0);
    EXPECT_GT(clear, 0);
}

TEST(GraphViewDrawing, TinyWindowsDrawNoEmptyPanes) {
    TestGraph v(3);
    v.SetDefaults(0, 10, {{0, 10}});
    v.Seed();
    v.AddDataSet(0, {LinearCurve(5, 0, 2, [](float x) { return x; })});
    ASSERT_TRUE(v.Show(60, 40));   // no room for three panes: nothing to allocate
    for (const plat::Rect& r : v.m_PaneRects) EXPECT_LE(r.height(), 2);
}

TEST(GraphViewDrawing, OffScreenHeaderColourTable) {
    std::unique_ptr<GraphDibHeader> h;
    CGraphView::CreateDibHeader(h, 8);
    EXPECT_EQ(h->bmiHeader.biBitCount, 8);
    EXPECT_EQ(h->bmiHeader.biClrUsed, 256u);
    EXPECT_EQ(h->bmiHeader.biWidth, 0);
    for (int i = 0; i < 256; ++i) {
        const int want = i < 10 ? i : (i >= 246 ? i - 236 : 0);
        EXPECT_EQ(h->bmiColors[i], want) << i;
    }
    CGraphView::CreateDibHeader(h, 0);
    EXPECT_EQ(h->bmiHeader.biBitCount, 32);
    EXPECT_EQ(h->bmiColors[250], 0);
}

TEST(GraphViewDrawing, MarkersOnEveryVisibleSampleEvenWhenThinned) {
    TestGraph v(1);
    v.SetDefaults(0, 3000, {{-1, 1}});
    v.Seed();
    v.AddDataSet(0, {LinearCurve(3001, 0, 1, [](float x) { return std::sin(x / 30); })}, 4);
    plat::Dc dc = Screen(400, 300);
    v.CalcLayout(&dc, plat::Rect(0, 0, 400, 300));
    const plat::Rect pane = v.m_PaneRects[0];
    dc.intersectClipRect(plat::Rect(pane.left + 100, pane.top, pane.left + 150, pane.bottom));
    v.DrawCurve(&dc, v.m_DataSets[0][0], 0, 0, 0, 3000);
    int blits = 0, strokes = 0;
    for (const plat::DrawRecord& r : dc.records()) {
        blits += r.kind == plat::DrawRecord::Kind::Blit;
        strokes += r.kind == plat::DrawRecord::Kind::Line;
    }
    // The clip box with the marker margin (2 + 4 px each side) and two more
    // samples each side: about 58 px of 8.7 samples each.
    const int first = std::max(0, v.owned[0]->m_Curves[0].FindIndex(v.m_XAxis.PixelToValue(pane.left + 100 - 6), true) - 2);
    const int last = v.owned[0]->m_Curves[0].FindIndex(v.m_XAxis.PixelToValue(pane.left + 150 + 6), true) + 2;
    EXPECT_EQ(blits, 2 * (last - first + 1));   // two blits per mark
    EXPECT_LT(strokes, 70);                      // the line part is thinned to columns
    EXPECT_GT(strokes, 40);
}
