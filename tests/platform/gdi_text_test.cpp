// Text on images: fonts, extents and metrics, alignment, background boxes
// and rotated captions. The program's faces map to DejaVu, so the numbers
// are the same on every machine.
#include <gtest/gtest.h>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc_p.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dibsection.h"
#include "platform/gdi/font.h"

using namespace plat;

namespace {

// Text is painted through a Dc onto small bitmaps, and the tests find it again by scanning the
// pixels. drawnBox() bounds everything that is no longer grey, which is the text cell when the
// background is opaque, and boxOf() bounds a single colour, which gives the ink. These boxes are
// compared with the extent and ascent reported by the same context, so drawing and measuring have
// to agree. Each bitmap is read after the context that drew on it has gone.
constexpr ColorRef kGrey = rgb(128, 128, 128), kBlack = rgb(0, 0, 0), kYellow = rgb(255, 255, 0);

// The box starts empty and unite() ignores an empty operand, so the first hit becomes the box. A
// pixel joins as a rectangle one unit wide and high because right and bottom edges are excluded.
// Without a hit the result stays empty.
Rect boxOf(const Bitmap& b, ColorRef colour) {
    Rect box;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) == colour) box = unite(box, Rect(x, y, x + 1, y + 1));
    return box;
}

// Works only on bitmaps created with kGrey; with another fill the untouched pixels would count as
// drawn.
Rect drawnBox(const Bitmap& b) {
    Rect box;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) != kGrey) box = unite(box, Rect(x, y, x + 1, y + 1));
    return box;
}

TEST(Fonts, ProgramFacesMapToInstalledFonts) {
    EXPECT_EQ(installedFace("Arial"), "DejaVu Sans");
    EXPECT_EQ(installedFace("MS Sans Serif"), "DejaVu Sans");
    EXPECT_EQ(installedFace("Symbol"), "DejaVu Sans");
    EXPECT_EQ(installedFace("Courier New"), "DejaVu Sans Mono");
    // The Symbol face shows Greek letters at Latin codes, so its text has to be rewritten as
    // Unicode before an ordinary font can show it. The colon stays as it is.
    EXPECT_EQ(symbolFaceText("D:"), "Δ:");
    EXPECT_EQ(symbolFaceText("mw"), "μω");
}

TEST(TextMetricsAndExtents, AreConsistentWithTheFont) {
    Bitmap b(10, 10);
    Dc dc(b);
    dc.setFont("Arial", -15, 400);
    const TextMetrics m = dc.textMetrics();
    EXPECT_EQ(m.ascent + m.descent, m.height);
    // A negative height asks for the character height without internal leading, so the whole cell
    // is 15 or a little more.
    EXPECT_GE(m.height, 15);
    EXPECT_LE(m.height, 20);
    EXPECT_GT(m.aveCharWidth, 3);
    EXPECT_EQ(m.weight, 400);
    // Measured at height -15 and used again in the last check, which is why that check selects -15
    // once more.
    const Size zero = dc.textExtent("0");
    EXPECT_EQ(dc.textExtent("0000").cx, 4 * zero.cx);   // digits have one advance
    EXPECT_EQ(zero.cy, m.height);
    EXPECT_EQ(dc.textExtent("").cx, 0);
    const int normal = dc.textExtent("WWWW").cx;
    dc.setFont("Arial", -15, 700);
    EXPECT_GT(dc.textExtent("WWWW").cx, normal);
    // Positive heights are cell heights.
    dc.setFont("Arial", 20);
    EXPECT_NEAR(dc.textMetrics().height, 20, 1);
    // Tabs go to the next multiple of the interval.
    dc.setFont("Arial", -15);
    // The first digit ends well before 100, so the tab moves to 100 and the second digit adds its
    // own width.
    EXPECT_EQ(dc.tabbedTextExtent("0\t0", 100).cx, 100 + zero.cx);
}

TEST(TextOut, AlignmentPlacesTheTextCell) {
    struct Case {
        u32 align;
        int dx, dyAscent;   // cell left = x - dx * width / 2, top = y - ascent when dyAscent
    };
    const Case cases[] = {{ta::Left | ta::Top, 0, 0}, {ta::Center | ta::Top, 1, 0}, {ta::Right | ta::Top, 2, 0},
                          {ta::Left | ta::Baseline, 0, 1}};
    for (const Case& c : cases) {
        Bitmap b(200, 80, kGrey);
        // Extent and ascent are kept outside the block because the expected box is worked out
        // after the context has gone.
        Size ext;
        int ascent = 0;
        {
            Dc dc(b);
            dc.setFont("Arial", -15, 400);
            dc.setTextColor(kBlack);
            dc.setBkColor(kYellow);
            dc.setTextAlign(c.align);
            dc.textOut({100, 40}, "Frequency");
            ext = dc.textExtent("Frequency");
            ascent = dc.textMetrics().ascent;
        }
        // Centring halves the width in whole numbers: a width of 71 would put the left edge at 100
        // - 35 = 65.
        const int left = 100 - (c.dx == 1 ? ext.cx / 2 : c.dx == 2 ? ext.cx : 0);
        const int top = 40 - (c.dyAscent ? ascent : 0);
        // The background is left opaque, so the yellow box paints the complete cell and not just
        // the strokes.
        EXPECT_EQ(drawnBox(b), Rect(left, top, left + ext.cx, top + ext.cy)) << c.align;
        const Rect ink = boxOf(b, kBlack);
        EXPECT_FALSE(ink.isEmpty());
        // The intersection equals the ink only if no stroke leaves the cell.
        EXPECT_EQ(intersect(ink, Rect(left, top, left + ext.cx, top + ext.cy)), ink);
    }
}

TEST(TextOut, TransparentTextLeavesTheBackground) {
    Bitmap b(100, 40, kGrey);
    {
        Dc dc(b);
        dc.setFont("MS Sans Serif", -11);
        dc.setBkTransparent(true);
        dc.setTextColor(kBlack);
        dc.textOut({5, 5}, "0.5 V");
    }
    int ink = 0, other = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const ColorRef c = b.pixel(x, y);
            ink += c == kBlack;
            other += c != kBlack && c != kGrey;
        }
    // Keeps the next check from passing on a bitmap where nothing was drawn.
    EXPECT_GT(ink, 10);
    EXPECT_EQ(other, 0);   // no anti-aliasing: only the two colours
}

// Lit pixels left, right, above and below the unlit centre of the ink's box.
bool isRing(const Bitmap& b, ColorRef ink) {
    const Rect box = boxOf(b, ink);
    // Fewer than three pixels either way leave no room for a hole with ink on both sides.
    if (box.width() < 3 || box.height() < 3) return false;
    // For a box from 10 to 13 the centre is 11; with an even width, 10 to 14, it is 12, the right
    // one of the two middle columns.
    const int cx = box.left + box.width() / 2, cy = box.top + box.height() / 2;
    // The ranges exclude their ends, so each call below searches a strip one pixel wide from the
    // centre to one edge of the box.
    auto litBetween = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (b.pixel(x, y) == ink) return true;
        return false;
    };
    return b.pixel(cx, cy) != ink && litBetween(box.left, cx, cy, cy + 1) && litBetween(cx + 1, box.right, cy, cy + 1) &&
           litBetween(cx, cx + 1, box.top, cy) && litBetween(cx, cx + 1, cy + 1, box.bottom);
}

TEST(TextOut, DegreeSignReadsAsARingAtSmallSizes) {
    struct Case {
        int height;
        bool reference;
    };
    // 8 px is the colour gauge's text; the reference rules paint every text.
    const Case cases[] = {{8, false}, {8, true}, {11, false}, {11, true}};
    for (const Case& c : cases) {
        // The setting lies outside the context and the call returns its former value, which is put
        // back as soon as the text is drawn so that later tests are not affected.
        const bool before = detail::setReferenceRaster(c.reference);
        Bitmap b(40, 30, kGrey);
        {
            Dc dc(b);
            dc.setFont("MS Sans Serif", -c.height);
            dc.setBkTransparent(true);
            dc.setTextColor(kBlack);
            dc.textOut({5, 5}, "25\xc2\xb0");
        }
        detail::setReferenceRaster(before);
        // Only the sign: the digits' pixels are left of its advance.
        Bitmap sign(40, 30, kGrey);
        {
            Dc dc(b);
            dc.setFont("MS Sans Serif", -c.height);
            // The text started at x = 5, so the sign's cell begins after the width of the two
            // digits. This context only measures.
            const int x = 5 + dc.textExtent("25").cx;
            for (int y = 0; y < 30; ++y)
                for (int col = x; col < 40; ++col) sign.setPixel(col, y, b.pixel(col, y));
        }
        EXPECT_TRUE(isRing(sign, kBlack)) << c.height << (c.reference ? " reference" : "");
    }
}

TEST(TextOut, RotatedCaptionOccupiesAColumnRightOfItsReferencePoint) {
    Bitmap b(80, 200, kGrey);
    Size ext;
    {
        Dc dc(b);
        LogFont f = makeLogFont("Arial", -11, 400);
        // Escapement counts tenths of a degree anticlockwise, so 900 makes the text run straight
        // up.
        f.escapement = 900;
        dc.selectFont(f);
        dc.setBkColor(kYellow);
        dc.setTextColor(kBlack);
        dc.textOut({20, 150}, "Velocity [ mm/s ]");
        ext = dc.textExtent("Velocity [ mm/s ]");
    }
    // The cell turns upwards around (20, 150): as wide as the font is high.
    EXPECT_EQ(drawnBox(b), Rect(20, 150 - ext.cx, 20 + ext.cy, 150));
    EXPECT_GT(ext.cx, ext.cy * 3);
    const Rect ink = boxOf(b, kBlack);
    // Ink that is tall and narrow shows that the glyphs turned too, not only their background.
    EXPECT_GT(ink.height(), ink.width() * 3);
}

TEST(TextOut, ExtTextOutFillsAndClipsToItsRectangle) {
    Bitmap b(100, 40, kGrey);
    {
        Dc dc(b);
        dc.setFont("Arial", -15);
        dc.setBkColor(kYellow);
        // The text ends at x = 60 and is wider than the 50 pixels of the rectangle, so it runs out
        // on the left and has to be cut at 10.
        dc.setTextAlign(ta::Right);
        const Rect r(10, 10, 60, 30);
        dc.extTextOut({60, 10}, eto::Opaque | eto::Clipped, &r, "123456789012345");
    }
    EXPECT_EQ(drawnBox(b), Rect(10, 10, 60, 30));
    // No text colour was set, so this also relies on black being the default.
    EXPECT_FALSE(boxOf(b, rgb(0, 0, 0)).isEmpty());
}

TEST(TextOut, OnIndexBitmapsWritesOnlyTheTwoIndices) {
    // The position in this table is the pixel value: 0 black, 1 white, 2 yellow.
    const PaletteEntry e[] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {255, 255, 0, 0}};
    Palette pal;
    pal.create(e, 3);
    DibSection dib;
    dib.create(60, 20);
    {
        Dc dc(dib, pal);
        dc.fillRect(Rect(0, 0, 60, 20), rgb(255, 255, 255));
        dc.setFont("Arial", -12);
        // This colour is not in the palette; the nearest entry is yellow, index 2.
        dc.setBkColor(rgb(250, 250, 10));
        dc.textOut({2, 2}, "Hz");
    }
    int counts[3] = {};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) ++counts[dib.index(x, y) % 3];
    // Index 0 is the ink in the default black and index 2 the box behind it; both must be present.
    EXPECT_GT(counts[0], 5);
    EXPECT_GT(counts[2], 5);
}

} // namespace
