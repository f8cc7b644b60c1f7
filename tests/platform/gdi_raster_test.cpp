// Pixel rules of the drawing layer, on 32-bit bitmaps and on 8-bit
// palette-index bitmaps alike.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dibsection.h"

#include <QImage>
#include <QPainter>

using namespace plat;

namespace {

// Draws small figures through a Dc and compares single pixels with values worked out by hand. The
// tests of RasterTest run twice, once on a colour bitmap and once on palette indices, with the
// same expectations; the separate tests below cover index arithmetic, the paint limit and
// monochrome marker blits. Most of them draw in an inner block, so that the drawing Dc is gone
// before the pixels are read. These six colours are all exact entries of testPalette(), which is
// why both surfaces can be held to the same values.
constexpr ColorRef kBlack = rgb(0, 0, 0), kWhite = rgb(255, 255, 255), kRed = rgb(255, 0, 0),
                   kGreen = rgb(0, 255, 0), kBlue = rgb(0, 0, 255), kGrey = rgb(128, 128, 128);

// The positions matter as much as the colours: tests name entries by index, such as 2 for red, 5
// for grey, 9 for dark grey and 11 for dark red. Moving an entry breaks them.
Palette testPalette() {
    const std::vector<PaletteEntry> e = {{0, 0, 0, 0},       {255, 255, 255, 0}, {255, 0, 0, 0},  {0, 255, 0, 0},
                                         {0, 0, 255, 0},     {128, 128, 128, 0}, {255, 255, 0, 0}, {0, 255, 255, 0},
                                         {255, 0, 255, 0},   {64, 64, 64, 0},    {192, 192, 192, 0}, {128, 0, 0, 0}};
    Palette p;
    p.create(e.data(), int(e.size()));
    return p;
}

enum class Surface { Rgb32, Index8 };

// One drawing surface of 40 x 30 pixels filled with grey.
class RasterTest : public ::testing::TestWithParam<Surface> {
protected:
    void SetUp() override {
        palette = testPalette();
        if (GetParam() == Surface::Rgb32) {
            bitmap = std::make_unique<Bitmap>(40, 30, kGrey);
        } else {
            dib.create(40, 30);
            // Index 5 is the grey of the test palette, so both surfaces start out reading as
            // kGrey.
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) dib.setIndex(x, y, 5);
        }
    }
    // Each call makes a new Dc with default state over the same pixels, so pens, clips and modes
    // from one drawing block don't reach the next.
    Dc dc() { return GetParam() == Surface::Rgb32 ? Dc(*bitmap) : Dc(dib, palette); }
    ColorRef at(int x, int y) {
        Dc d = dc();
        return d.getPixel({x, y});
    }
    // Row by row, so pixel (x, y) is element y * 40 + x of the 1200.
    std::vector<ColorRef> snapshot() {
        Dc d = dc();
        std::vector<ColorRef> v;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) v.push_back(d.getPixel({x, y}));
        return v;
    }
    // The pixels that are not grey, as a bounding rectangle.
    Rect changedBox() {
        // Starts empty and grows by one-pixel rectangles; it stays empty if nothing was drawn.
        Rect box;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (at(x, y) != kGrey) box = unite(box, Rect(x, y, x + 1, y + 1));
        return box;
    }

    Palette palette;
    // Set only for Rgb32; the Index8 runs leave it null and use `dib` instead.
    std::unique_ptr<Bitmap> bitmap;
    DibSection dib;
};

TEST_P(RasterTest, LinesLeaveOutTheirEndPoint) {
    {
        Dc d = dc();
        d.setPen(kBlack);
        d.moveTo({2, 5});
        d.lineTo({7, 5});
        // A tick mark from top + 3 up to top - 1 sets top .. top + 3.
        d.moveTo({20, 13});
        d.lineTo({20, 9});
        d.moveTo({30, 0});
        d.lineTo({35, 5});
        d.moveTo({10, 20});
        d.lineTo({10, 20});   // zero length: nothing
        // A line of no length sets no pixel, but the current position still stands at its end.
        EXPECT_EQ(d.currentPosition(), (Point{10, 20}));
    }
    for (int x = 2; x < 7; ++x) EXPECT_EQ(at(x, 5), kBlack) << x;
    EXPECT_EQ(at(7, 5), kGrey);
    EXPECT_EQ(at(1, 5), kGrey);
    for (int y = 10; y <= 13; ++y) EXPECT_EQ(at(20, y), kBlack) << y;
    EXPECT_EQ(at(20, 9), kGrey);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(at(30 + i, i), kBlack) << i;
    EXPECT_EQ(at(35, 5), kGrey);
    EXPECT_EQ(at(10, 20), kGrey);
}

TEST_P(RasterTest, PolylineSetsEveryVertexButTheLast) {
    {
        Dc d = dc();
        d.setPen(kRed);
        d.polyline(std::vector<Point>{{1, 1}, {5, 1}, {5, 4}, {2, 4}});
    }
    EXPECT_EQ(at(1, 1), kRed);
    EXPECT_EQ(at(5, 1), kRed);
    EXPECT_EQ(at(5, 4), kRed);
    // A pixel inside the last segment, to show that the segment is drawn and only its final vertex
    // (2, 4) is left out.
    EXPECT_EQ(at(3, 4), kRed);
    EXPECT_EQ(at(2, 4), kGrey);
}

TEST_P(RasterTest, RectanglesAndFillsLeaveOutRightAndBottomEdges) {
    {
        Dc d = dc();
        d.setPen(kBlack);
        d.setBrush(kRed);
        d.rectangle(Rect(2, 2, 8, 6));
        d.fillRect(Rect(12, 12, 15, 14), kBlue);
        d.setNullPen();
        d.setBrush(kGreen);
        d.rectangle(Rect(20, 2, 26, 6));
        d.fillRect(Rect(30, 10, 25, 5), kBlue);   // reversed edges are normalised
    }
    // Left and top come from the black frame at (2, 2), the right edge 30 from the reversed blue
    // fill, and the bottom 14 from the first blue one. Anything drawn outside these shapes' extent
    // would widen the box.
    EXPECT_EQ(changedBox(), Rect(2, 2, 30, 14));
    for (int x = 2; x < 8; ++x) {
        EXPECT_EQ(at(x, 2), kBlack);
        EXPECT_EQ(at(x, 5), kBlack);
        EXPECT_EQ(at(x, 6), kGrey);
    }
    for (int y = 2; y < 6; ++y) {
        EXPECT_EQ(at(2, y), kBlack);
        EXPECT_EQ(at(7, y), kBlack);
        EXPECT_EQ(at(8, y), kGrey);
    }
    EXPECT_EQ(at(3, 3), kRed);
    EXPECT_EQ(at(6, 4), kRed);
    EXPECT_EQ(at(12, 12), kBlue);
    EXPECT_EQ(at(14, 13), kBlue);
    EXPECT_EQ(at(15, 13), kGrey);
    EXPECT_EQ(at(14, 14), kGrey);
    // With a null pen the fill is one pixel smaller at the right and bottom.
    EXPECT_EQ(at(20, 2), kGreen);
    // The rectangle 20..26 by 2..6 without a pen fills x 20..24 and y 2..4, so (24, 4) is its last
    // pixel.
    EXPECT_EQ(at(24, 4), kGreen);
    EXPECT_EQ(at(25, 4), kGrey);
    EXPECT_EQ(at(24, 5), kGrey);
    // This corner belongs to the reversed fill, which covers 25..29 by 5..9 once its edges are put
    // in order.
    EXPECT_EQ(at(25, 5), kBlue);
    EXPECT_EQ(at(29, 9), kBlue);
    EXPECT_EQ(at(30, 9), kGrey);
}

TEST_P(RasterTest, WidePensCoverTheirWidth) {
    {
        Dc d = dc();
        d.setPen(kBlack, 2);
        d.moveTo({5, 10});
        d.lineTo({15, 10});
        d.setNullBrush();
        d.rectangle(Rect(20, 5, 30, 15));
    }
    // Two rows for a two-pixel pen, none beyond.
    int rows = 0;
    // Only the number of rows is fixed, not which ones: a two-pixel pen centred on y = 10 may take
    // the row above or the one below.
    for (int y = 7; y <= 13; ++y) rows += at(10, y) == kBlack;
    EXPECT_EQ(rows, 2);
    // The line starts at x = 5 and its pen may reach a pixel further left, but x = 3 is out of its
    // reach.
    EXPECT_EQ(at(4 - 1, 10), kGrey);
    // A rectangle's border is two pixels thick on each side, the inside kept.
    int left = 0, right = 0;
    // The ranges 17..23 and 26..32 surround the two edges at 20 and 30, so a border that is too
    // thick is counted wherever it grows.
    for (int x = 17; x < 24; ++x) left += at(x, 10) == kBlack;
    for (int x = 26; x < 33; ++x) right += at(x, 10) == kBlack;
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 2);
    EXPECT_EQ(at(25, 10), kGrey);
}

TEST_P(RasterTest, InvertingTwiceRestoresThePicture) {
    {
        // Several colours lie under the shapes, as an operation that undoes itself on plain grey
        // might still fail on other values.
        Dc d = dc();
        d.fillRect(Rect(0, 0, 20, 30), kRed);
        d.fillRect(Rect(10, 5, 35, 20), kBlue);
        d.setPen(kWhite);
        d.moveTo({0, 29});
        d.lineTo({39, 0});
    }
    const std::vector<ColorRef> before = snapshot();
    struct Case {
        const char* name;
        std::function<void(Dc&)> draw;
    };
    const std::vector<Case> cases = {
        {"not line", [](Dc& d) { d.setRop2(Rop2::Not); d.moveTo({0, 3}); d.lineTo({39, 27}); }},
        {"xor pen line", [](Dc& d) { d.setRop2(Rop2::XorPen); d.setPen(kGreen); d.moveTo({5, 0}); d.lineTo({5, 29}); }},
        {"notxor wide polyline", [](Dc& d) {
             // Not-xor with black, where the pen's bits are all 0, inverts the target, so a second
             // pass brings it back.
             d.setRop2(Rop2::NotXorPen);
             d.setPen(kBlack, 2);
             d.polyline(std::vector<Point>{{3, 3}, {30, 3}, {30, 25}, {3, 25}, {3, 3}});
         }},
        {"invert rect", [](Dc& d) { d.invertRect(Rect(4, 4, 33, 21)); }},
        {"xor ellipse", [](Dc& d) { d.setRop2(Rop2::XorPen); d.setPen(kBlue); d.setBrush(kRed); d.ellipse(Rect(2, 2, 30, 22)); }},
        {"not polygon", [](Dc& d) {
             d.setRop2(Rop2::Not);
             d.polygon(std::vector<Point>{{20, 2}, {38, 28}, {2, 28}});
         }},
        {"focus rect", [](Dc& d) { d.drawFocusRect(Rect(6, 6, 26, 18)); }},
        {"pixel-exact inverted strip", [](Dc& d) { d.invertRect(Rect(17, 0, 18, 30)); }},
    };
    for (const Case& c : cases) {
        { Dc d = dc(); c.draw(d); }
        // Without this check a case that draws nothing at all would pass the comparison after the
        // second pass.
        EXPECT_NE(snapshot(), before) << c.name;
        { Dc d = dc(); c.draw(d); }
        // The picture is now as it was, which also gives the next case the same starting point.
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

TEST_P(RasterTest, HatchedFillsFollowTheDeviceGrid) {
    {
        Dc d = dc();
        // Transparent leaves the grey between the hatch lines; the opaque mode set further down
        // fills those gaps with the background colour.
        d.setBkTransparent(true);
        d.fillRect(Rect(0, 0, 16, 16), Brush::hatched(HatchStyle::ForwardDiagonal, kBlack));
        d.setBkMode(BkMode::Opaque);
        d.setBkColor(kWhite);
        d.setNullPen();
        d.setHatchBrush(HatchStyle::ForwardDiagonal, kRed);
        d.rectangle(Rect(20, 0, 37, 17));   // fills 20..35 x 0..15
    }
    // The pattern is tied to the surface: a line pixel has x - y divisible by 8, such as (0, 0),
    // (9, 1) or (0, 8), where -8 & 7 is 0 as well.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(at(x, y), ((x - y) & 7) == 0 ? kBlack : kGrey) << x << "," << y;
    EXPECT_EQ(at(16, 0), kGrey);
    // The rectangle starts at x = 20, which is no multiple of 8. Its corner (20, 0) gives 20 & 7 =
    // 4 and is background, while (20, 4) gives 16 & 7 = 0 and is red. A pattern counted from the
    // rectangle would have them the other way round.
    for (int y = 0; y < 16; ++y)
        for (int x = 20; x < 36; ++x) EXPECT_EQ(at(x, y), ((x - y) & 7) == 0 ? kRed : kWhite) << x << "," << y;
    EXPECT_EQ(at(36, 4), kGrey);
}

TEST_P(RasterTest, ClippingWithAnExcludedRectangle) {
    {
        Dc d = dc();
        d.excludeClipRect(Rect(10, 10, 20, 20));
        EXPECT_FALSE(d.ptVisible({15, 15}));
        EXPECT_TRUE(d.ptVisible({9, 15}));
        // The clip box is the bounding rectangle of what is left, so a hole in the middle doesn't
        // shrink it.
        EXPECT_EQ(d.clipBox(), Rect(0, 0, 40, 30));
        d.fillRect(Rect(0, 0, 40, 30), kRed);
        // Needed before the next clip: cut with the old region, the strip 12..13 would lose its
        // rows up to 19 to the hole.
        d.resetClip();
        d.intersectClipRect(Rect(12, 12, 14, 50));
        // The asked bottom of 50 is cut to the surface height of 30.
        EXPECT_EQ(d.clipBox(), Rect(12, 12, 14, 30));
        d.fillRect(Rect(0, 0, 40, 30), kBlue);
    }
    EXPECT_EQ(at(9, 15), kRed);
    EXPECT_EQ(at(20, 15), kRed);
    EXPECT_EQ(at(10, 10), kGrey);
    EXPECT_EQ(at(19, 19), kGrey);
    // Blue inside the former hole proves that the reset took the exclusion away.
    EXPECT_EQ(at(12, 12), kBlue);
    EXPECT_EQ(at(13, 25), kBlue);
    EXPECT_EQ(at(11, 12), kGrey);
}

TEST_P(RasterTest, RubberBandInvertsOnlyTheSymmetricDifference) {
    const Rect a(5, 5, 20, 20), b(10, 8, 30, 25);
    const std::vector<ColorRef> before = snapshot();
    {
        Dc d = dc();
        const Region both = Region::combine(Region(a), Region(b), Region::Op::And);
        // Union less intersection: (7, 7) lies in `a` only and is inverted, (12, 12) lies in both
        // and is kept. The overlap is worked out first and then taken from the union.
        d.selectClipRegion(Region::combine(Region(a) |= Region(b), both, Region::Op::Diff));
        d.invertRect(unite(a, b));
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // For two booleans != is an exclusive or, so this is true for a pixel in exactly one
            // of the rectangles.
            const bool inv = a.contains({x, y}) != b.contains({x, y});
            EXPECT_EQ(at(x, y) != kGrey, inv) << x << "," << y;
        }
    (void)before;
}

TEST_P(RasterTest, PolygonFillRules) {
    // A five-pointed star drawn in one stroke: its centre is inside under
    // the winding rule only.
    const std::vector<Point> star = {{10, 1}, {16, 19}, {1, 7}, {19, 7}, {4, 19}};
    {
        Dc d = dc();
        d.setNullPen();
        d.setBrush(kRed);
        // Drawn before a fill mode is chosen, so this star also pins the default, under which its
        // centre stays empty.
        d.polygon(star);
        d.setPolyFillMode(FillMode::Winding);
        std::vector<Point> moved;
        // The same star 20 pixels to the right; its centre is at (30, 11) and can be compared with
        // the one at (10, 11).
        for (Point p : star) moved.push_back({p.x + 20, p.y});
        d.polygon(moved);
        d.setBrush(kBlue);
        // A plain rectangle as a polygon: with a null pen it covers x 0..7 and y 22..27, leaving
        // out the right and bottom edges.
        d.polygon(std::vector<Point>{{0, 22}, {8, 22}, {8, 28}, {0, 28}});
    }
    // The outline goes round the centre twice: an even count is outside under the alternate rule,
    // while any count but zero is inside under the winding rule.
    EXPECT_EQ(at(10, 11), kGrey);
    EXPECT_EQ(at(30, 11), kRed);
    EXPECT_EQ(at(10, 4), kRed);
    EXPECT_EQ(at(0, 22), kBlue);
    EXPECT_EQ(at(7, 27), kBlue);
    EXPECT_EQ(at(8, 27), kGrey);
    EXPECT_EQ(at(7, 28), kGrey);
    // The same rule decides hits in polygon regions.
    EXPECT_FALSE(Region::polygon(star, FillMode::Alternate).contains({10, 11}));
    EXPECT_TRUE(Region::polygon(star, FillMode::Winding).contains({10, 11}));
}

TEST_P(RasterTest, PenStylesAndBackgroundMode) {
    {
        Dc d = dc();
        d.setPen(PenStyle::Dot, 1, kBlack);
        d.setBkTransparent(true);
        d.moveTo({0, 2});
        // The end point is left out, so ending at x = 40 is what brings the pattern to the last
        // column, 39.
        d.lineTo({40, 2});
        d.setBkMode(BkMode::Opaque);
        d.setBkColor(kWhite);
        d.moveTo({0, 4});
        d.lineTo({40, 4});
        d.setPen(PenStyle::Null, 1, kBlack);
        d.moveTo({0, 6});
        d.lineTo({40, 6});
    }
    int on = 0, gaps = 0;
    for (int x = 0; x < 40; ++x) {
        on += at(x, 2) == kBlack;
        gaps += at(x, 2) == kGrey;
        // Both rows have to show the same dots; only the gaps differ, grey kept in the transparent
        // row and white painted in the opaque one.
        EXPECT_EQ(at(x, 4) == kBlack, at(x, 2) == kBlack) << x;
        EXPECT_EQ(at(x, 4) == kWhite, at(x, 2) == kGrey) << x;
        EXPECT_EQ(at(x, 6), kGrey);
    }
    // The exact length of the dots is left open; more than 10 of the 40 pixels must be dots and
    // more than 10 gaps.
    EXPECT_GT(on, 10);
    EXPECT_GT(gaps, 10);
}

TEST_P(RasterTest, BlitsCopyOnlyThePartInsideTheSource) {
    Bitmap src(8, 6, kBlue);
    {
        Dc s(src);
        s.setPixel({0, 0}, kRed);
        Dc d = dc();
        // Asks for 12 x 12 pixels from a source of 8 x 6. Only 10..17 by 10..15 is written, and
        // the rest of the target keeps its grey.
        d.bitBlt({10, 10}, Size{12, 12}, s, {0, 0});
        // 4 x 2 source pixels become 8 x 4, so source pixel (0, 0) lands on x 30..31 and y 0..1.
        d.stretchBlt(Rect(30, 0, 38, 4), s, Rect(0, 0, 4, 2));
    }
    EXPECT_EQ(at(10, 10), kRed);
    EXPECT_EQ(at(17, 15), kBlue);
    EXPECT_EQ(at(18, 15), kGrey);
    EXPECT_EQ(at(17, 16), kGrey);
    // Stretched two times: the red pixel becomes 2 x 2.
    EXPECT_EQ(at(31, 1), kRed);
    EXPECT_EQ(at(32, 1), kBlue);
    EXPECT_EQ(at(37, 3), kBlue);
    EXPECT_EQ(at(38, 3), kGrey);
}

TEST_P(RasterTest, SaveAndRestoreTheWholeState) {
    Dc d = dc();
    d.setPen(kRed, 3);
    // The state saved here includes the red pen set just before, but none of the changes that
    // follow.
    const int level = d.save();
    d.setPen(kBlue);
    d.setRop2(Rop2::Not);
    d.setViewportOrg({-5, -5});
    d.intersectClipRect(Rect(10, 10, 12, 12));
    d.save();
    d.setTextAlign(ta::Right);
    // Goes back over the inner save too: one call with the outer level drops both saved states.
    EXPECT_TRUE(d.restore(level));
    EXPECT_EQ(d.pen(), (Pen{PenStyle::Solid, 3, kRed}));
    EXPECT_EQ(d.rop2(), Rop2::CopyPen);
    EXPECT_EQ(d.viewportOrg(), (Point{0, 0}));
    EXPECT_EQ(d.clipBox(), Rect(0, 0, 40, 30));
    // Nothing is left on the stack after that, so there is no latest state to go back to.
    EXPECT_FALSE(d.restore(-1));
}

INSTANTIATE_TEST_SUITE_P(Surfaces, RasterTest, ::testing::Values(Surface::Rgb32, Surface::Index8),
                         [](const auto& info) { return info.param == Surface::Rgb32 ? "Rgb32" : "Index8"; });

TEST(IndexBitmap, DrawingWritesTheNearestPaletteIndex) {
    const Palette pal = testPalette();
    DibSection dib;
    ASSERT_TRUE(dib.create(10, 4));
    {
        Dc d(dib, pal);
        EXPECT_EQ(d.deviceCaps(DeviceCap::BitsPixel), 8);
        // Differs from red by only 5, 12 and 3 in its three channels, far less than from any other
        // entry.
        d.fillRect(Rect(0, 0, 10, 1), rgb(250, 12, 3));        // nearest: red (2)
        d.fillRect(Rect(0, 1, 10, 2), paletteIndex(11));        // the index itself
        d.setPen(rgb(60, 70, 60));                              // nearest: dark grey (9)
        d.moveTo({0, 2});
        d.lineTo({10, 2});
        // XOR works on the indices: 1 ^ 2 = 3.
        d.fillRect(Rect(0, 3, 10, 4), kWhite);
        // Row 3 was filled with white, index 1, so the red pen of index 2 gives index 3, which is
        // the palette's green and no mixture of the two colours.
        d.setRop2(Rop2::XorPen);
        d.setPen(kRed);
        d.moveTo({0, 3});
        d.lineTo({5, 3});
    }
    EXPECT_EQ(dib.index(4, 0), 2);
    EXPECT_EQ(dib.index(4, 1), 11);
    EXPECT_EQ(dib.index(9, 2), 9);
    EXPECT_EQ(dib.index(4, 3), 3);
    // The line stops short of x = 5, so this pixel still has the white index of the fill.
    EXPECT_EQ(dib.index(5, 3), 1);
}

TEST(WindowImage, PaintLimitSurvivesAClipReset) {
    Bitmap b(20, 20, kGrey);
    Rect done;
    {
        // This Dc gets a paint limit and a function that reports a rectangle back; `done` is
        // looked at only after the Dc is gone.
        Dc d(b.image(), Rect(5, 5, 10, 10), [&](const Rect& r) { done = r; });
        // Resetting the clip returns to the paint limit, not to the whole image of 20 x 20.
        d.resetClip();
        EXPECT_EQ(d.clipBox(), Rect(5, 5, 10, 10));
        d.fillRect(Rect(0, 0, 20, 20), kRed);
    }
    EXPECT_EQ(b.pixel(4, 5), kGrey);
    EXPECT_EQ(b.pixel(5, 5), kRed);
    EXPECT_EQ(b.pixel(10, 9), kGrey);
    // The fill asked for the whole image, but the rectangle reported is the limit.
    EXPECT_EQ(done, Rect(5, 5, 10, 10));
}

// ---- monochrome sources: marker blits (SrcAnd, then SrcPaint with the
// text colour set to the curve colour and the background to black)

const std::vector<std::string> kDiamond = {"..#..", ".###.", "##.##", ".###.", "..#.."};

// Draws the marker at `at` the way the graph views do.
void drawMarker(Dc& d, Point at, ColorRef curve) {
    // The # cells are the black 0 bits and the dots the white 1 bits.
    MonoBitmap mark = MonoBitmap::fromRows(kDiamond);
    Dc m(mark);
    // Counts on a Dc with black text and white background: 0 bits clear the target to black and 1
    // bits leave it alone.
    d.bitBlt(at, Size{5, 5}, m, {0, 0}, BlitOp::SrcAnd);
    // For the second blit 0 bits carry the curve colour and 1 bits black. Over the cleared pixels
    // the OR gives the pure curve colour, and elsewhere OR with black changes nothing.
    const ColorRef oldText = d.setTextColor(curve), oldBk = d.setBkColor(kBlack);
    d.bitBlt(at, Size{5, 5}, m, {0, 0}, BlitOp::SrcPaint);
    // Put back so that another marker drawn on the same Dc finds the colours its first blit counts
    // on.
    d.setTextColor(oldText);
    d.setBkColor(oldBk);
}

TEST(MonoBlit, MarkerOnRgbImagePaintsItsBlackPixelsInTheCurveColour) {
    Bitmap b(12, 8, kGrey);
    b.setPixel(4, 3, kGreen);   // under the symbol's hole (a white bit)
    b.setPixel(3, 1, kBlue);    // under a white corner
    b.setPixel(4, 1, kBlue);    // under the top tip (a black bit)
    {
        Dc d(b);
        drawMarker(d, {2, 1}, kRed);
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 1 && y < 6;
            // `inside` is tested first and keeps the subtraction from indexing outside the 5 x 5
            // pattern.
            const bool black = inside && kDiamond[std::size_t(y - 1)][std::size_t(x - 2)] == '#';
            ColorRef want = black ? kRed : kGrey;
            if (x == 4 && y == 3) want = kGreen;
            // The third coloured pixel, (4, 1), needs no exception: it lies under a black bit, so
            // its blue must give way to red.
            if (x == 3 && y == 1) want = kBlue;
            EXPECT_EQ(b.pixel(x, y), want) << x << "," << y;
        }
    // Each step by hand: the first blit ANDs 0 bits (text colour, black) and
    // leaves 1 bits (background, white); other colours combine bit by bit.
    Bitmap c(2, 1, rgb(0x5A, 0xC3, 0x0F));
    MonoBitmap two(2, 1);
    // The other bit is expected to be 1, as a new MonoBitmap starts white unless told otherwise;
    // pixel 0 takes the text colour and pixel 1 the background.
    two.setBit(0, 0, false);
    {
        Dc d(c), m(two);
        d.setTextColor(rgb(0xF0, 0x0F, 0x33));
        d.setBkColor(rgb(0x81, 0x42, 0x24));
        d.bitBlt({0, 0}, Size{2, 1}, m, {0, 0}, BlitOp::SrcAnd);
    }
    // In numbers: 0x5A & 0xF0 = 0x50, 0xC3 & 0x0F = 0x03 and 0x0F & 0x33 = 0x03.
    EXPECT_EQ(c.pixel(0, 0), rgb(0x5A & 0xF0, 0xC3 & 0x0F, 0x0F & 0x33));
    EXPECT_EQ(c.pixel(1, 0), rgb(0x5A & 0x81, 0xC3 & 0x42, 0x0F & 0x24));
    {
        Dc d(c), m(two);
        d.setTextColor(rgb(0x01, 0x02, 0x04));
        d.setBkColor(rgb(0x10, 0x20, 0x40));
        d.bitBlt({0, 0}, Size{2, 1}, m, {0, 0}, BlitOp::SrcPaint);
    }
    // The OR builds on the result of the first blit: 0x50 | 0x01 = 0x51, 0x03 | 0x02 = 0x03 and
    // 0x03 | 0x04 = 0x07.
    EXPECT_EQ(c.pixel(0, 0), rgb((0x5A & 0xF0) | 0x01, (0xC3 & 0x0F) | 0x02, (0x0F & 0x33) | 0x04));
    EXPECT_EQ(c.pixel(1, 0), rgb((0x5A & 0x81) | 0x10, (0xC3 & 0x42) | 0x20, (0x0F & 0x24) | 0x40));
}

TEST(MonoBlit, MarkerOnIndexBitmapCombinesPaletteIndices) {
    // Black at 0 and white at 255, as on a system palette: AND with white and
    // OR with black leave an index as it is.
    std::vector<PaletteEntry> e(256, PaletteEntry{});
    // Fills 1 to 254 with distinct colours, none close to pure red: the last one, (254, 1, 127),
    // is still far off in blue. The entry put at 0x21 is thus the clear nearest match. Entry 0
    // keeps its zeros and is black.
    for (int i = 1; i < 255; ++i) e[std::size_t(i)] = PaletteEntry{u8(i), u8(255 - i), u8(i / 2), 0};
    e[255] = {255, 255, 255, 0};
    e[0x21] = {250, 10, 10, 0};   // the curve colour's nearest entry
    Palette pal;
    ASSERT_TRUE(pal.create(e.data(), 256));
    DibSection dib;
    ASSERT_TRUE(dib.create(8, 7));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) dib.setIndex(x, y, 0x5C);
    {
        Dc d(dib, pal);
        // Under a black bit 0x5C & 0 = 0, then 0 | 0x21 = 0x21. Under a white bit 0x5C & 0xFF and
        // then | 0 give 0x5C again.
        drawMarker(d, {1, 1}, rgb(255, 0, 0));
    }
    for (int y = 1; y < 6; ++y)
        for (int x = 1; x < 6; ++x)
            EXPECT_EQ(dib.index(x, y), kDiamond[std::size_t(y - 1)][std::size_t(x - 1)] == '#' ? 0x21 : 0x5C) << x << "," << y;
    EXPECT_EQ(dib.index(6, 3), 0x5C);
    // Index by index: 0 bits take the text colour's index, 1 bits the background's.
    MonoBitmap two(2, 1);
    // Now the second bit is the black one, so the first pixel takes the background's index and the
    // second the text's.
    two.setBit(1, 0, false);
    {
        Dc d(dib, pal), m(two);
        d.setTextColor(paletteIndex(0x0F));
        d.setBkColor(paletteIndex(0x30));
        d.bitBlt({0, 0}, Size{2, 1}, m, {0, 0}, BlitOp::SrcPaint);
    }
    // Row 0 lies above the marker and still holds 0x5C, so the results are 0x7C here and 0x5F in
    // the next pixel.
    EXPECT_EQ(dib.index(0, 0), 0x5C | 0x30);
    EXPECT_EQ(dib.index(1, 0), 0x5C | 0x0F);
}

TEST(MonoBlit, MonochromeContextsAndMasksFromColourPictures) {
    // Starts with all bits 0, so a bit found set later must come from the drawing.
    MonoBitmap mask(6, 2, false);
    {
        Dc m(mask);
        EXPECT_EQ(m.deviceCaps(DeviceCap::BitsPixel), 1);
        m.fillRect(Rect(0, 0, 3, 1), rgb(200, 200, 200));   // nearer white
        m.fillRect(Rect(3, 0, 6, 1), rgb(120, 120, 120));   // nearer black
        EXPECT_EQ(m.getPixel({1, 0}), kWhite);
        EXPECT_EQ(m.getPixel({4, 0}), kBlack);
        // Colour to monochrome: the source's background colour gives 1.
        Bitmap pic(6, 1, kBlue);
        pic.setPixel(2, 0, kRed);
        Dc s(pic);
        // It is the source's background colour that decides, so it is set on `s` and not on the
        // mask's Dc.
        s.setBkColor(kBlue);
        m.bitBlt({0, 1}, Size{6, 1}, s, {0, 0});
    }
    EXPECT_TRUE(mask.bit(2, 0));
    EXPECT_FALSE(mask.bit(3, 0));
    // Only the red pixel at x = 2 differs from that background and becomes 0.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(mask.bit(x, 1), x != 2) << x;
    EXPECT_FALSE(mask.bit(6, 0));   // outside
}

TEST(MonoBlit, MarkerOnAVectorDevicePaintsOnlyTheSymbol) {
    QImage page(10, 8, QImage::Format_RGB32);
    page.fill(QColor(128, 128, 128));
    {
        // The painter lives in an inner block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&page);
        DeviceInfo dev;
        dev.width = 10;
        dev.height = 8;
        // This Dc draws through a QPainter instead of on a bitmap it could read back, yet the two
        // marker blits must leave the same picture.
        Dc d(p, dev);
        drawMarker(d, {2, 1}, kRed);
    }
    for (int y = 1; y < 6; ++y)
        for (int x = 2; x < 7; ++x) {
            const bool black = kDiamond[std::size_t(y - 1)][std::size_t(x - 2)] == '#';
            // QImage gives pixels as 0xAARRGGBB; the mask drops the alpha byte, and red stands in
            // the high byte of what is left.
            EXPECT_EQ(page.pixel(x, y) & 0xFFFFFF, black ? 0xFF0000u : 0x808080u) << x << "," << y;
        }
}

} // namespace
