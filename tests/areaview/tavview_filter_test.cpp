// The area data filter on small grids against values worked out by hand:
// the vector median's candidates, distances and tie rule, the weighted mean's
// kernels, the per-pass copies, the points without data, and the view taking
// its maximum from the filtered values.
#include <gtest/gtest.h>

#include "app/tavdoc.h"
#include "areaview/support/area_doc.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "areaview/tavview_filter.h"
#include "common/kestapp.h"
#include "common/palette.h"

namespace {

CPolarComplex P(float m, u16 phase = 0) { return CPolarComplex::FromPolar(m, CAngle(phase)); }

struct Grid {
    int nx, ny;
    CScanPoints points;
    CPolarComplexArray values;
    Grid(int x, int y, u16 status = 0x19) : nx(x), ny(y) {
        points.SetGrid(x, y);
        for (int i = 0; i < x * y; ++i) points.SetStatus(i, status);
        values.SetSize(x * y);
        for (int i = 0; i < x * y; ++i) values[i] = P(1.0f);
    }
    CPolarComplex& at(int c, int r) { return values[r * nx + c]; }
};

void ExpectSame(const CPolarComplex& a, const CPolarComplex& b, const char* what) {
    EXPECT_EQ(a.GetMagnitude(), b.GetMagnitude()) << what;
    EXPECT_EQ(a.GetPhase().GetUnits(), b.GetPhase().GetUnits()) << what;
}

TEST(AreaFilterMedian, AnInteriorOutlierTakesItsPreviousColumnNeighbourExactly) {
    Grid g(3, 3);
    for (int i = 0; i < 9; ++i) g.values[i] = P(2.0f, 0x1234);
    g.at(1, 1) = P(50.0f, 0x9000);
    FilterDirectNeighbours(g.values, g.points, 3, 3);
    ExpectSame(g.at(1, 1), P(2.0f, 0x1234), "outlier");
    for (int i = 0; i < 9; ++i) ExpectSame(g.values[i], P(2.0f, 0x1234), "all");
}

TEST(AreaFilterMedian, TiesGoToTheEarlierCandidate) {
    // Side row point (1, 0) at 5j, previous column 1, next column -1: the two
    // neighbours have equal sums below the point's; the earlier one wins.
    Grid g(3, 2);
    g.at(1, 0) = CPolarComplex(0.0f, 5.0f);
    g.at(0, 0) = P(1.0f, 0x0000);
    g.at(2, 0) = P(1.0f, 0x8000);
    const CPolarComplex previous = g.at(0, 0);
    FilterDirectNeighbours(g.values, g.points, 3, 2);
    ExpectSame(g.at(1, 0), previous, "tie");
    // All candidates equal: the point keeps its own value (it is first).
    Grid h(3, 3);
    for (int i = 0; i < 9; ++i) h.values[i] = P(4.0f, 0x2000);
    FilterDirectNeighbours(h.values, h.points, 3, 3);
    for (int i = 0; i < 9; ++i) ExpectSame(h.values[i], P(4.0f, 0x2000), "equal");
}

TEST(AreaFilterMedian, CornersChooseAmongThemselvesAndTheirTwoNeighbours) {
    // A 2 x 2 grid is all corners. (0, 0) = 10 with next column 1 at 1.4
    // degrees and next row 1 at 0: the next row is nearest to the other two
    // (9 + e against 9.0002 + e) and wins. (1, 0) = 1 at 1.4 degrees with
    // previous column 10 (the saved value, not the new one) and next row
    // 1 at 0: again the next row's sum is smallest.
    Grid g(2, 2);
    g.at(0, 0) = P(10.0f);
    g.at(1, 0) = P(1.0f, 0x0100);
    FilterDirectNeighbours(g.values, g.points, 2, 2);
    ExpectSame(g.at(0, 0), P(1.0f, 0), "corner (0, 0)");
    ExpectSame(g.at(1, 0), P(1.0f, 0), "corner (1, 0)");
    ExpectSame(g.at(1, 1), P(1.0f, 0), "corner (1, 1)");
    // Pass 2 leaves every corner alone.
    Grid h(2, 2);
    h.at(0, 0) = P(10.0f);
    FilterDiagonalNeighbours(h.values, h.points, 2, 2);
    ExpectSame(h.at(0, 0), P(10.0f), "pass 2 corner");
}

TEST(AreaFilterMean, KernelsOfInteriorSidesAndCorners) {
    // Interior: (prev col + next col + prev row + next row + 2 point + 4
    // diagonals) / 10; all 1 except the previous column 11: 20 / 10.
    Grid g(3, 3);
    g.at(0, 1) = P(11.0f);
    FilterDiagonalNeighbours(g.values, g.points, 3, 3);
    EXPECT_FLOAT_EQ(g.at(1, 1).GetMagnitude(), 2.0f);
    // The left column's middle point: (next row + prev row + point) / 3 =
    // (1 + 1 + 11) / 3; the interior neighbour across the side is unused.
    EXPECT_FLOAT_EQ(g.at(0, 1).GetMagnitude(), 13.0f / 3.0f);
    EXPECT_FLOAT_EQ(g.at(0, 0).GetMagnitude(), 1.0f);   // corner unchanged
    // Side row (1, 0): next col + prev col + point; the row below is unused.
    EXPECT_FLOAT_EQ(g.at(1, 0).GetMagnitude(), 1.0f);
}

TEST(AreaFilterMean, OppositePhasesCancelInTheComplexMean) {
    Grid g(2, 3);
    g.at(0, 0) = P(3.0f, 0x0000);
    g.at(0, 2) = P(3.0f, 0x8000);
    g.at(0, 1) = P(1.5f, 0x4000);
    g.at(1, 1) = P(1000.0f);   // across the side: not a member
    FilterDiagonalNeighbours(g.values, g.points, 2, 3);
    EXPECT_NEAR(g.at(0, 1).GetMagnitude(), 0.5f, 1e-5f);
    EXPECT_NEAR(double(g.at(0, 1).GetPhase().GetUnits()), double(0x4000), 2.0);
}

TEST(AreaFilterMean, EachPassReadsTheValuesFromBeforeThePass) {
    // Row 0 of a 4 x 3 grid: 0, 3, 9, 30. (1, 0) = (9 + 0 + 3) / 3 = 4;
    // (2, 0) = (30 + 3 + 9) / 3 = 14 from the old 3 (an in-place sweep would
    // use the new 4 and give 14.33).
    Grid g(4, 3);
    g.at(0, 0) = P(0.0f);
    g.at(1, 0) = P(3.0f);
    g.at(2, 0) = P(9.0f);
    g.at(3, 0) = P(30.0f);
    FilterDiagonalNeighbours(g.values, g.points, 4, 3);
    EXPECT_FLOAT_EQ(g.at(1, 0).GetMagnitude(), 4.0f);
    EXPECT_FLOAT_EQ(g.at(2, 0).GetMagnitude(), 14.0f);
}

TEST(AreaFilter, PointsWithoutDataKeepTheirValueButCountAsNeighbours) {
    Grid g(4, 3);
    g.at(1, 1) = P(11.0f);
    g.points.SetStatus(1 * 4 + 1, 0x21);   // invalid, no data bit
    FilterAreaData(g.values, g.points, 4, 3);
    EXPECT_FLOAT_EQ(g.at(1, 1).GetMagnitude(), 11.0f);
    // (2, 1): pass 1 keeps it (tie with the point first); pass 2 adds the
    // 11 of its previous column: (11 + 9 x 1) / 10.
    EXPECT_FLOAT_EQ(g.at(2, 1).GetMagnitude(), 2.0f);
}

TEST(AreaFilter, GridsWithAOnePointAxisOrShortArraysAreLeftAlone) {
    for (const auto& [nx, ny] : {std::pair{1, 3}, std::pair{3, 1}, std::pair{1, 1}}) {
        Grid g(nx, ny);
        g.values[0] = P(7.0f);
        FilterAreaData(g.values, g.points, nx, ny);
        EXPECT_FLOAT_EQ(g.values[0].GetMagnitude(), 7.0f) << nx << "x" << ny;
    }
    Grid g(3, 3);
    g.values.SetSize(4);   // fewer values than the grid holds
    FilterAreaData(g.values, g.points, 3, 3);
    EXPECT_EQ(g.values.GetSize(), 4);
}

// The view: the filter runs in the value computation and the maximum is the
// filtered one; the toggle recomputes from the document.
struct FilteredView : ::testing::Test {
    CColorPalettes palettes;
    CTavDoc doc;
    CTavMDIChildWnd frame;
    FilteredView() {
        palettes.BuildPalettes();
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        areatest::FillDocument(doc, 3, 3, [](int i) { return CPolarComplex::FromReal(i == 4 ? 10.0f : 1.0f); });
        areatest::ShowVelocityB(frame);
    }
};

TEST_F(FilteredView, MaximumFromFilteredValuesAndToggleRestoresTheRawOnes) {
    CTavView view(&palettes);
    frame.Connect(&doc, &view);
    view.Connect(&doc, &frame);
    ASSERT_TRUE(view.m_bFilter);   // on by default
    view.ComputeValues();
    EXPECT_FLOAT_EQ(view.m_fMaxMagnitude, 1.0f);
    EXPECT_FLOAT_EQ(view.m_Values[4].GetMagnitude(), 1.0f);
    plat::CmdUI ui(0x8084);
    view.routeCommand(0x8084, &ui);
    EXPECT_TRUE(ui.enabled());
    EXPECT_EQ(ui.check(), 1);
    view.routeCommand(0x8084, nullptr);   // Area > Filter Data
    EXPECT_FALSE(view.m_bFilter);
    EXPECT_FLOAT_EQ(view.m_fMaxMagnitude, 10.0f);
    EXPECT_FLOAT_EQ(view.m_Values[4].GetMagnitude(), 10.0f);
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "Filter", 1, true), 0);
}

} // namespace
