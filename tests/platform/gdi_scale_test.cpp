// Contexts with more than one pixel to a device unit (windows painted at
// 200 %): shapes cover exactly the pixels of their 100 % picture enlarged,
// while text and pictures are drawn at the surface's resolution, and every
// size the context answers stays in units.
#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/icon.h"

using namespace plat;

namespace {

// Each test paints through a Dc into a QImage, or asks the Dc for its sizes, and checks the
// answer. paint() makes the surface and passes the context to a callback, so the same drawing can
// run at scale 1 and at scale 2, and enlarged() turns the scale 1 picture into the one expected at
// scale 2. Shapes have to match that picture exactly, while text has to differ from it. Icons are
// registered by number through free functions rather than on a context, so in the last test the
// order of registrations and drawings matters.
constexpr ColorRef kBlue = rgb(0, 0, 255), kRed = rgb(255, 0, 0);

// What `draw` gives on a 40 x 30 unit surface with `scale` pixels to a unit.
QImage paint(int scale, const std::function<void(Dc&)>& draw) {
    // The surface grows with the scale while the callback's coordinates stay the same: 40 x 30
    // units are 80 x 60 pixels at scale 2.
    QImage image(40 * scale, 30 * scale, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    {
        // The inner block ends the context before the image is returned.
        Dc dc(image, Rect(), {}, scale);
        draw(dc);
    }
    return image;
}

QImage enlarged(const QImage& image) {
    // FastTransformation repeats the nearest pixel instead of blending, so each pixel becomes a 2
    // x 2 block of its own colour and the pictures can be compared exactly.
    return image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The lit pixels of row y as a string ('#' not grey).
std::string row(const QImage& image, int y, int x0, int x1) {
    std::string s;
    // The mask drops the top byte, which holds no colour in Format_RGB32.
    for (int x = x0; x < x1; ++x) s += (image.pixel(x, y) & 0xFFFFFF) == 0x808080 ? '.' : '#';
    return s;
}

struct ShapeCase {
    const char* name;
    std::function<void(Dc&)> draw;
};

TEST(PixelScale, ShapesCoverTheirPictureAtOneHundredPercentEnlarged) {
    const std::vector<ShapeCase> cases = {
        {"cosmetic pen lines",
         [](Dc& dc) {
             dc.setPen(PenStyle::Solid, 0, kBlue);
             dc.moveTo({2, 3});
             dc.lineTo({30, 3});
             dc.lineTo({30, 20});
         }},
        {"one-unit pen rectangle", [](Dc& dc) {
             dc.setPen(kRed, 1);
             dc.setBrush(kBlue);
             dc.rectangle(Rect(4, 5, 20, 17));
         }},
        {"fill, frame and inversion", [](Dc& dc) {
             dc.fillRect(Rect(1, 1, 9, 6), kBlue);
             dc.frameRect(Rect(12, 2, 25, 14), Brush::solid(kRed));
             dc.invertRect(Rect(5, 3, 15, 9));
         }},
        {"single pixels", [](Dc& dc) {
             dc.setPixel({0, 0}, kRed);
             // The last unit of the surface: at scale 2 it has to fill pixels 78 to 79 across and
             // 58 to 59 down.
             dc.setPixel({39, 29}, kBlue);
             dc.setPixel({17, 11}, kRed);
         }},
        {"clip region in units and the mapping", [](Dc& dc) {
             dc.selectClipRegion(Region(Rect(0, 0, 20, 30)));
             dc.setViewportOrg({3, 2});
             dc.fillRect(Rect(10, 10, 30, 20), kBlue);
         }},
        {"blit from a memory bitmap", [](Dc& dc) {
             Bitmap source(6, 4, kRed);
             // The source context is given no scale, so at scale 2 the blit itself has to enlarge
             // 6 x 4 pixels to 12 x 8.
             Dc memory(source);
             memory.fillRect(Rect(0, 0, 3, 2), kBlue);
             dc.bitBlt({7, 9}, {6, 4}, memory, {0, 0});
         }},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(paint(2, c.draw) == enlarged(paint(1, c.draw)));
    }
}

TEST(PixelScale, TextIsDrawnAtTheSurfacesResolution) {
    const auto degrees = [](Dc& dc) {
        dc.setFont("MS Sans Serif", -11, 400);
        dc.setTextColor(kBlue);
        dc.setBkTransparent(true);
        dc.textOut({4, 4}, "12.5 \xC2\xB0");
    };
    const QImage sharp = paint(2, degrees), doubled = enlarged(paint(1, degrees));
    // A difference alone would also show for text that is merely shifted, so the run lengths below
    // have to prove the finer resolution.
    EXPECT_FALSE(sharp == doubled);
    // The strokes of a 22 pixel face are one pixel wide here and there; an
    // enlarged picture has none narrower than two.
    bool oddRun = false;
    for (int y = 0; y < sharp.height(); ++y) {
        const std::string r = row(sharp, y, 0, sharp.width());
        for (std::size_t x = 0; x < r.size(); ++x)
            if (r[x] == '#' && (x == 0 || r[x - 1] == '.')) {
                // e stops one past the run: for "..###." it goes from 2 to 5, a length of 3.
                // Doubling each pixel can only give even lengths.
                std::size_t e = x;
                while (e < r.size() && r[e] == '#') ++e;
                oddRun = oddRun || (e - x) % 2 == 1;
            }
    }
    EXPECT_TRUE(oddRun);
}

TEST(PixelScale, TheContextAnswersInUnits) {
    QImage image(80, 60, QImage::Format_RGB32);
    Dc wide(image, Rect(), {}, 2);
    EXPECT_EQ(wide.surfaceSize(), (Size{40, 30}));
    EXPECT_EQ(wide.deviceCaps(DeviceCap::HorzRes), 40);
    EXPECT_EQ(wide.clipBox(), Rect(0, 0, 40, 30));
    wide.selectClipRegion(Region(Rect(5, 6, 15, 16)));
    EXPECT_EQ(wide.clipRegion().box(), Rect(5, 6, 15, 16));
    // Device points are units too, so the result is not the pixel (14, 16).
    EXPECT_EQ(wide.lpToDp(Point{7, 8}), (Point{7, 8}));

    QImage narrow(40, 30, QImage::Format_RGB32);
    Dc one(narrow, Rect());
    one.setFont("MS Sans Serif", -11, 400);
    wide.setFont("MS Sans Serif", -11, 400);
    EXPECT_EQ(wide.textMetrics().height, one.textMetrics().height);
    // Two units of tolerance leave room for glyph advances that round differently at the two
    // scales.
    EXPECT_NEAR(wide.textExtent("0.000\xC2\xB0").cx, one.textExtent("0.000\xC2\xB0").cx, 2);
}

TEST(PixelScale, IconsDrawTheirVariantForTheScaleElseEnlarged) {
    // Opaque blue for the icon and opaque red for its variant, so the colour of a pixel tells
    // which of them was drawn.
    const std::vector<u32> small(4 * 4, 0xFF0000FFu), large(8 * 8, 0xFFFF0000u);
    ASSERT_TRUE(registerIcon(0x7001, 4, 4, small.data()));
    ASSERT_TRUE(registerIcon(0x7002, 4, 4, small.data()));
    ASSERT_TRUE(registerIconVariant(0x7001, 2, 8, 8, large.data()));
    const QImage withVariant = paint(2, [](Dc& dc) { dc.drawIcon({3, 3}, 0x7001); });
    // Unit 3 begins at pixel 6 and the variant is 8 pixels wide, so it covers pixels 6 to 13 and
    // pixel 14 is background again.
    EXPECT_EQ(withVariant.pixel(6, 6) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(withVariant.pixel(13, 13) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(withVariant.pixel(14, 14) & 0xFFFFFF, 0x808080u);
    const QImage without = paint(2, [](Dc& dc) { dc.drawIcon({3, 3}, 0x7002); });
    // Blue as far as pixel 13 shows the icon doubled; its own 4 pixels would have ended at 9.
    EXPECT_EQ(without.pixel(13, 13) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(without.pixel(14, 14) & 0xFFFFFF, 0x808080u);
    // At 100 % the icon itself.
    EXPECT_EQ(paint(1, [](Dc& dc) { dc.drawIcon({3, 3}, 0x7001); }).pixel(6, 6) & 0xFFFFFF, 0x0000FFu);
    // Registering the icon again drops its variant.
    ASSERT_TRUE(registerIcon(0x7001, 4, 4, small.data()));
    EXPECT_EQ(paint(2, [](Dc& dc) { dc.drawIcon({3, 3}, 0x7001); }).pixel(6, 6) & 0xFFFFFF, 0x0000FFu);
}

} // namespace
