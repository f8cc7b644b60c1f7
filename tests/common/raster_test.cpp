// Raster primitives of CDIB on small pictures, against pixels worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/dib.h"

namespace {

using Rows = std::vector<std::vector<int>>;

// The picture top-down, one vector per row.
Rows pixels(CDIB& d) {
    Rows r(std::size_t(std::abs(d.GetHeight())), std::vector<int>(std::size_t(d.GetWidth())));
    for (int y = 0; y < int(r.size()); ++y)
        for (int x = 0; x < d.GetWidth(); ++x) r[std::size_t(y)][std::size_t(x)] = *d.GetPixelAddress(x, y);
    return r;
}

CDIB& blank(CDIB& d, int w, int h) {
    EXPECT_TRUE(d.Create(w, h));
    return d;
}

TEST(RasterTest, FillRectClipsAndExcludesRightAndBottom) {
    CDIB d;
    blank(d, 6, 4).FillRect(-5, 1, 100, 3, 7);
    EXPECT_EQ(pixels(d), (Rows{{0, 0, 0, 0, 0, 0}, {7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7}, {0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(d.GetBits()[2 * 8 + 5], 7);   // row 1 from the top is memory row 2
    EXPECT_EQ(d.GetBits()[2 * 8 + 6], 0);   // padding untouched
    d.FillRect(3, 0, 3, 4, 9);
    d.FillRect(4, 0, 2, 4, 9);
    EXPECT_EQ(pixels(d)[0], (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST(RasterTest, InvertRectUsesTheUsedColourCount) {
    CDIB d;
    blank(d, 2, 1);
    *d.GetPixelAddress(0, 0) = 3;
    *d.GetPixelAddress(1, 0) = 20;
    d.InvertRect(0, 0, 2, 1);
    EXPECT_EQ(pixels(d), (Rows{{252, 235}}));
    d.GetHeader()->biClrUsed = 16;
    d.InvertRect(0, 0, 2, 1);   // 15 - p modulo 256
    EXPECT_EQ(pixels(d), (Rows{{19, 36}}));
}

TEST(RasterTest, GradientFillRunsFromTheBottomRowUp) {
    CDIB d;
    blank(d, 4, 4).GradientFill(0, 0, 4, 4, 0, 60, 120, 180);
    EXPECT_EQ(pixels(d), (Rows{{0, 15, 30, 45}, {30, 45, 60, 75}, {60, 75, 90, 105}, {90, 105, 120, 135}}));

    blank(d, 4, 2).GradientFill(0, 1, 4, 2, 0, 80, 200, 200);   // one row: from a towards b
    EXPECT_EQ(pixels(d), (Rows{{0, 0, 0, 0}, {0, 20, 40, 60}}));

    blank(d, 4, 1).GradientFill(-4, 0, 4, 1, 0, 80, 0, 80);   // spread over the visible part
    EXPECT_EQ(pixels(d), (Rows{{0, 20, 40, 60}}));

    blank(d, 3, 3).GradientFill(-2, -2, 9, 9, 37, 37, 37, 37);
    EXPECT_EQ(pixels(d), (Rows{{37, 37, 37}, {37, 37, 37}, {37, 37, 37}}));
}

TEST(RasterTest, LinesDrawBothEndsWithInterpolatedIndices) {
    CDIB d;
    blank(d, 5, 5).DrawShadedLine(0, 0, 4, 0, 0, 8);
    EXPECT_EQ(pixels(d)[0], (std::vector<int>{0, 2, 4, 6, 8}));
    blank(d, 5, 5).DrawShadedLine(4, 0, 0, 0, 8, 0);
    EXPECT_EQ(pixels(d)[0], (std::vector<int>{0, 2, 4, 6, 8}));

    blank(d, 3, 5).DrawLine(0, 0, 2, 4, 10);   // steep: one pixel per row
    EXPECT_EQ(pixels(d), (Rows{{10, 0, 0}, {0, 10, 0}, {0, 10, 0}, {0, 0, 10}, {0, 0, 10}}));

    blank(d, 2, 5).DrawShadedLine(1, 4, 0, 0, 40, 0);   // steep, swapped with its indices
    EXPECT_EQ(pixels(d), (Rows{{0, 0}, {10, 0}, {0, 20}, {0, 30}, {0, 40}}));

    blank(d, 4, 3).DrawShadedLine(3, 2, 3, 2, 5, 9);   // a single point takes index0
    EXPECT_EQ(pixels(d)[2], (std::vector<int>{0, 0, 0, 5}));

    blank(d, 3, 2).DrawLine(-2, 1, 4, 1, 4);   // outside pixels are skipped
    EXPECT_EQ(pixels(d), (Rows{{0, 0, 0}, {4, 4, 4}}));

    const plat::Point square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    blank(d, 4, 4).DrawOutline(square, 1, 4);
    EXPECT_EQ(pixels(d), (Rows{{1, 1, 1, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}}));
}

TEST(RasterTest, ShadedTriangleIsFilledRowByRowWithBothEdges) {
    // Index = 10 x + 20 y over the triangle (0,0), (4,0), (0,4).
    const Rows expected = {{0, 10, 20, 30, 40, 0},
                           {20, 30, 40, 50, 0, 0},
                           {40, 50, 60, 0, 0, 0},
                           {60, 70, 0, 0, 0, 0},
                           {80, 0, 0, 0, 0, 0},
                           {0, 0, 0, 0, 0, 0}};
    CDIB d;
    const plat::Point p[] = {{0, 0}, {4, 0}, {0, 4}};
    const u8 c[] = {0, 40, 80};
    blank(d, 6, 6).FillShadedFacet(p, c, 3);
    EXPECT_EQ(pixels(d), expected);

    // The other winding: the left chain lies right of the right one.
    const plat::Point q[] = {{0, 0}, {0, 4}, {4, 0}};
    const u8 qc[] = {0, 80, 40};
    blank(d, 6, 6).FillShadedFacet(q, qc, 3);
    EXPECT_EQ(pixels(d), expected);

    // Partly outside: each row still spreads its indices from edge to edge,
    // and only the pixels inside are written.
    const plat::Point r[] = {{-2, 0}, {4, 0}, {-2, 6}};
    const u8 rc[] = {0, 60, 60};
    blank(d, 5, 3).FillShadedFacet(r, rc, 3);
    EXPECT_EQ(pixels(d), (Rows{{12, 24, 36, 48, 60}, {23, 35, 48, 60, 0}, {33, 47, 60, 0, 0}}));
}

// Golden pictures worked out step by step from the scanline rules: a convex
// quadrilateral (the right chain reaches its vertex first, then the left) and
// a triangle whose right chain turns after one row (a joint row written twice).
TEST(RasterTest, ConvexFiguresFollowTheScanlineRulesAcrossJoints) {
    struct Case {
        std::vector<plat::Point> points;
        std::vector<u8> indices;
        int width, height;
        Rows expected;
    };
    const Case cases[] = {
        {{{2, 0}, {5, 2}, {3, 5}, {0, 3}},
         {0, 60, 120, 180},
         6,
         6,
         {{0, 0, 0, 0, 0, 0},
          {0, 60, 50, 40, 30, 0},
          {0, 120, 105, 90, 75, 60},
          {180, 155, 130, 105, 80, 0},
          {0, 0, 150, 125, 100, 0},
          {0, 0, 0, 120, 0, 0}}},
        {{{1, 0}, {4, 1}, {0, 4}},
         {10, 200, 90},
         5,
         5,
         {{0, 10, 0, 0, 0}, {0, 30, 87, 143, 200}, {0, 50, 107, 163, 0}, {70, 127, 0, 0, 0}, {90, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points.size());
        CDIB d;
        blank(d, c.width, c.height).FillShadedFacet(c.points.data(), c.indices.data(), int(c.points.size()));
        EXPECT_EQ(pixels(d), c.expected);
    }
}

TEST(RasterTest, FacetsWithNoPointInsideDrawNothing) {
    CDIB d;
    const plat::Point p[] = {{-5, -5}, {20, -5}, {20, 20}, {-5, 20}};   // covers the picture
    const u8 c[] = {9, 9, 9, 9};
    blank(d, 4, 4).FillShadedFacet(p, c, 4);
    EXPECT_EQ(pixels(d), (Rows(4, std::vector<int>(4, 0))));
}

TEST(RasterTest, QuadrilateralsAreSplitByTheirTurns) {
    CDIB d;
    const u8 c[] = {50, 50, 50, 50};
    // Bow-tie: the triangles (0, 1, 2) and (0, 3, 2) on the diagonal 0-2.
    const plat::Point bow[] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    blank(d, 12, 12).FillShadedFacet(bow, c, 4);
    EXPECT_EQ(*d.GetPixelAddress(5, 2), 50);   // in (0,0), (10,10), (10,0)
    EXPECT_EQ(*d.GetPixelAddress(2, 5), 50);   // in (0,0), (0,10), (10,0)
    EXPECT_EQ(*d.GetPixelAddress(9, 8), 50);
    EXPECT_EQ(*d.GetPixelAddress(2, 9), 0);    // below both
    EXPECT_EQ(*d.GetPixelAddress(8, 9), 0);

    // Concave at point 1: the triangles (0, 1, 3) and (1, 3, 2) leave the dent free.
    const plat::Point dart[] = {{0, 0}, {3, 2}, {6, 0}, {3, 6}};
    blank(d, 8, 8).FillShadedFacet(dart, c, 4);
    EXPECT_EQ(*d.GetPixelAddress(3, 1), 0);
    EXPECT_EQ(*d.GetPixelAddress(3, 4), 50);
    EXPECT_EQ(*d.GetPixelAddress(1, 1), 50);
    EXPECT_EQ(*d.GetPixelAddress(5, 1), 50);

    // Convex: filled as one figure.
    const plat::Point box[] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    blank(d, 5, 5).FillShadedFacet(box, c, 4);
    EXPECT_EQ(pixels(d), (Rows{{0, 0, 0, 0, 0}, {0, 50, 50, 50, 0}, {0, 50, 50, 50, 0}, {0, 50, 50, 50, 0}, {0, 0, 0, 0, 0}}));
}

TEST(RasterTest, ScreenDoorCopyByMode) {
    CDIB src, d;
    blank(src, 4, 2).FillRect(0, 0, 4, 2, 5);
    const Rows byMode[] = {
        {{0, 0, 0, 0}, {5, 0, 5, 0}},   // 1
        {{0, 5, 0, 5}, {5, 0, 5, 0}},   // 2
        {{5, 5, 5, 5}, {5, 0, 5, 0}},   // 3
    };
    for (int mode = 1; mode <= 3; ++mode) {
        blank(d, 4, 2);
        src.CopyRectPattern(d, {0, 0}, {4, 2}, {0, 0}, mode);
        EXPECT_EQ(pixels(d), byMode[mode - 1]) << "mode " << mode;
    }
    blank(d, 4, 2);
    src.CopyRectPattern(d, {2, 0}, {4, 2}, {0, 0}, 3);   // not inside the destination
    EXPECT_EQ(pixels(d), (Rows(2, std::vector<int>(4, 0))));
}

TEST(RasterTest, MarkEdgesMarksTheHigherSideInsideTheBorder) {
    CDIB src, d;
    blank(src, 6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) *src.GetPixelAddress(x, y) = x < 3 ? 2 : 3;
    *src.GetPixelAddress(5, 2) = 1;   // a step at the outer column
    u8 table[256] = {};
    table[2] = 77;
    table[3] = 99;
    blank(d, 6, 5).MarkEdges(0, 0, 6, 5, src, table);
    EXPECT_EQ(pixels(d), (Rows{{0, 0, 0, 0, 0, 0},
                               {0, 0, 0, 99, 0, 0},
                               {0, 0, 0, 99, 99, 0},
                               {0, 0, 0, 99, 0, 0},
                               {0, 0, 0, 0, 0, 0}}));
}

TEST(RasterTest, ScaleIndicesDividesEveryByte) {
    CDIB d;
    blank(d, 3, 1);
    *d.GetPixelAddress(0, 0) = 159;
    *d.GetPixelAddress(1, 0) = 80;
    d.ScaleIndices(160, 31);
    EXPECT_EQ(pixels(d), (Rows{{30, 15, 0}}));
}

TEST(RasterTest, ResampleTakesPixelCentresAndKeepsTopDownSourcesUpright) {
    CDIB src;
    blank(src, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) *src.GetPixelAddress(x, y) = u8(y * 8 + x);
    CDIB d;
    blank(d, 4, 4).ResampleFrom(src);
    const Rows expected = {{1, 3, 5, 7}, {17, 19, 21, 23}, {33, 35, 37, 39}, {49, 51, 53, 55}};
    EXPECT_EQ(pixels(d), expected);

    // The same picture stored top-down (negative height) stays upright; its
    // rows are sampled from the last memory row on, so the samples fall one
    // row lower: rows 1, 3, 5 and 7.
    std::vector<u8> packed(40 + 1024 + 64);
    plat::BitmapInfoHeader h;
    h.biWidth = 8;
    h.biHeight = -8;
    std::memcpy(packed.data(), &h, sizeof h);
    for (int i = 0; i < 64; ++i) packed[40 + 1024 + std::size_t(i)] = u8(i);
    CDIB topDown;
    ASSERT_TRUE(topDown.CreateFromPacked(packed.data(), packed.size()));
    blank(d, 4, 4).ResampleFrom(topDown);
    EXPECT_EQ(pixels(d), (Rows{{9, 11, 13, 15}, {25, 27, 29, 31}, {41, 43, 45, 47}, {57, 59, 61, 63}}));
}

TEST(RasterTest, ConvertToGreyMapsIntoTheGreyRampThroughTheOldTable) {
    CDIB d;
    blank(d, 3, 1);
    d.GetColorTable()[1] = plat::RgbQuad{255, 255, 255, 0};
    d.GetColorTable()[2] = plat::RgbQuad{0, 0, 0, 0};
    d.GetColorTable()[20] = plat::RgbQuad{60, 30, 90, 0};   // 180 / 12 + 16 = 31
    *d.GetPixelAddress(0, 0) = 1;
    *d.GetPixelAddress(1, 0) = 2;
    *d.GetPixelAddress(2, 0) = 20;
    d.ConvertToGrey();
    EXPECT_EQ(pixels(d), (Rows{{79, 16, 31}}));
    for (int i = 0; i < 64; ++i) {
        const plat::RgbQuad q = d.GetColorTable()[16 + i];
        ASSERT_TRUE(q.rgbRed == 4 * i && q.rgbGreen == 4 * i && q.rgbBlue == 4 * i) << i;
    }
}

} // namespace
