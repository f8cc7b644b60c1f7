// The raster backends' fast paths against the plain per-pixel rules: every
// drawing call, under every raster operation and blit operation, through
// every kind of clip, on every surface the layer rasterises itself, must give
// the same pixels (and the same drawn-on rectangle) both ways. The pictures
// start as noise so that raster operations, left-out pixels and pixels
// painted twice all show.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dc_p.h"
#include "platform/gdi/dibsection.h"
#include "platform/gdi/icon.h"

using namespace plat;

namespace {

constexpr int kW = 48, kH = 40;

Palette noisePalette() {
    std::vector<PaletteEntry> e;
    for (int i = 0; i < 16; ++i) e.push_back({u8((i * 53) & 0xFF), u8((i * 97) & 0xFF), u8((i * 31) & 0xFF), 0});
    e[0] = {0, 0, 0, 0};
    e[1] = {255, 255, 255, 0};
    Palette p;
    p.create(e.data(), int(e.size()));
    return p;
}

const Palette& palette() {
    static const Palette p = noisePalette();
    return p;
}

enum class Kind { Window, Bitmap32, Index8, Mono };
enum class ClipKind { None, Rect, Holes, Limit };

// One surface of any kind, filled with the same noise for the same seed.
struct Surface {
    Kind kind;
    QImage image;
    Bitmap bitmap;
    DibSection dib;
    MonoBitmap mono;
    Rect touched;

    Surface(Kind k, unsigned seed) : kind(k) {
        std::mt19937 gen(seed);
        switch (k) {
        case Kind::Window:
        case Kind::Bitmap32: {
            QImage& img = k == Kind::Window ? image : bitmap.image();
            img = QImage(kW, kH, QImage::Format_RGB32);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) img.setPixel(x, y, 0xFF000000u | (gen() & 0xFFFFFF));
            break;
        }
        case Kind::Index8:
            dib.create(kW, kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) dib.setIndex(x, y, u8(gen() % 16));
            break;
        case Kind::Mono:
            mono.create(kW, kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) mono.setBit(x, y, gen() & 1);
            break;
        }
    }

    Dc dc(ClipKind clip) {
        switch (kind) {
        case Kind::Window:
            return Dc(image, clip == ClipKind::Limit ? Rect(5, 3, 41, 33) : Rect(), [this](const Rect& r) { touched = r; });
        case Kind::Bitmap32: return Dc(bitmap);
        case Kind::Index8: return Dc(dib, palette());
        case Kind::Mono: return Dc(mono);
        }
        return Dc(bitmap);
    }

    std::vector<u8> bytes() const {
        switch (kind) {
        case Kind::Window:
        case Kind::Bitmap32: {
            const QImage& img = kind == Kind::Window ? image : bitmap.image();
            return std::vector<u8>(img.constBits(), img.constBits() + img.sizeInBytes());
        }
        case Kind::Index8: return std::vector<u8>(dib.bits(), dib.bits() + dib.bitsSize());
        case Kind::Mono: {
            std::vector<u8> v;
            for (int y = 0; y < kH; ++y) v.insert(v.end(), mono.row(y), mono.row(y) + mono.stride());
            return v;
        }
        }
        return {};
    }
};

void applyClip(Dc& dc, ClipKind clip) {
    switch (clip) {
    case ClipKind::Rect: dc.intersectClipRect(Rect(4, 6, 37, 31)); break;
    case ClipKind::Holes:
        // Several rectangles per row band, and rows with none.
        dc.excludeClipRect(Rect(10, 0, 14, kH));
        dc.excludeClipRect(Rect(20, 12, 30, 18));
        dc.excludeClipRect(Rect(0, 25, kW, 27));
        dc.excludeClipRect(Rect(33, 30, 40, 38));
        break;
    default: break;
    }
}

// The pictures blits read from.
struct Sources {
    Bitmap bitmap{13, 11};
    DibSection dib;
    MonoBitmap mono{13, 11};
    Sources() {
        std::mt19937 gen(7);
        dib.create(13, 11);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 13; ++x) {
                bitmap.setPixel(x, y, rgb(u8(gen()), u8(gen()), u8(gen())));
                dib.setIndex(x, y, u8(gen() % 16));
                mono.setBit(x, y, gen() & 1);
            }
        // Colours the colour-to-monochrome rule compares with the background.
        bitmap.setPixel(2, 2, rgb(255, 255, 255));
        dib.setIndex(3, 3, 1);
    }
};

using Scene = std::function<void(Dc&, Sources&)>;

struct NamedScene {
    const char* name;
    Scene draw;
};

const std::vector<Point> kStar = {{24, 2}, {30, 36}, {6, 12}, {44, 14}, {14, 38}};
const std::vector<Point> kConcave = {{3, 3}, {40, 5}, {20, 15}, {42, 35}, {2, 30}};

std::vector<NamedScene> scenes() {
    return {
        {"lines",
         [](Dc& dc, Sources&) {
             dc.setPen(rgb(200, 30, 90));
             dc.moveTo({-5, 3});
             dc.lineTo({60, 9});
             dc.lineTo({20, 45});
             dc.lineTo({20, 1});
             dc.moveTo({7, 7});
             dc.lineTo({7, 7});
             // Back over itself: the middle pixels are stepped on twice.
             dc.polyline(std::vector<Point>{{2, 20}, {30, 20}, {10, 20}, {40, 39}, {1, 0}});
             dc.setPen(PenStyle::Solid, 0, paletteIndex(5));
             dc.polyline(std::vector<Point>{{45, 1}, {3, 38}, {46, 37}});
         }},
        {"styled lines",
         [](Dc& dc, Sources&) {
             dc.setBkColor(rgb(10, 200, 10));
             dc.setPen(PenStyle::Dash, 1, rgb(250, 250, 0));
             dc.polyline(std::vector<Point>{{1, 1}, {46, 30}, {2, 38}, {40, 2}});
             dc.setBkTransparent(true);
             dc.setPen(PenStyle::DashDotDot, 1, rgb(0, 0, 250));
             dc.polyline(std::vector<Point>{{1, 30}, {47, 32}, {24, 0}});
         }},
        {"wide lines",
         [](Dc& dc, Sources&) {
             dc.setPen(PenStyle::Solid, 3, rgb(30, 30, 200));
             dc.polyline(std::vector<Point>{{2, 2}, {40, 10}, {10, 35}});
             dc.setPen(PenStyle::Dot, 4, rgb(230, 30, 20));
             dc.polyline(std::vector<Point>{{45, 3}, {30, 38}, {-3, 20}});
         }},
        {"polygons",
         [](Dc& dc, Sources&) {
             dc.setPen(rgb(0, 0, 0));
             dc.setBrush(rgb(255, 128, 0));
             dc.polygon(kStar);
             dc.setPolyFillMode(FillMode::Winding);
             dc.setBrush(paletteIndex(9));
             dc.polygon(std::vector<Point>{{30, 20}, {60, 25}, {35, 45}});
             dc.polygon(kConcave);
             dc.setNullPen();
             dc.polygon(std::vector<Point>{{0, 0}, {10, 0}, {0, 10}});
             dc.polygon(std::vector<Point>{{5, 5}, {9, 9}});   // two points: the outline only
             // Far outside: the crossings are taken in floating point (without
             // an outline, whose millions of pixels would all be clipped).
             dc.polygon(std::vector<Point>{{-3000000, 5}, {2500000, 20}, {30, 38}});
         }},
        {"meshes",
         [](Dc& dc, Sources&) {
             // A jittered grid of small quadrilaterals, some of them
             // degenerate, some running off the surface, each orientation.
             std::mt19937 gen(11);
             std::uniform_int_distribution<int> jitter(-2, 2);
             dc.setPen(rgb(0, 0, 0));
             for (int i = 0; i < 6; ++i)
                 for (int j = 0; j < 7; ++j) {
                     const int x = j * 8 - 4, y = i * 8 - 3;
                     std::vector<Point> q = {{x + jitter(gen), y + jitter(gen)},
                                             {x + 9 + jitter(gen), y + jitter(gen)},
                                             {x + 9 + jitter(gen), y + 8 + jitter(gen)},
                                             {x + jitter(gen), y + 8 + jitter(gen)}};
                     if ((i + j) % 3 == 0) std::reverse(q.begin(), q.end());
                     if ((i * 7 + j) % 5 == 0) dc.setNullPen();
                     else dc.setPen(paletteIndex((i + j) % 16));
                     dc.setBrush(paletteIndex((i * 7 + j) % 16));
                     dc.polygon(q);
                 }
             dc.setPen(rgb(255, 255, 255));
             dc.setBrush(rgb(0, 200, 0));
             dc.polygon(std::vector<Point>{{10, 10}, {20, 10}, {20, 10}, {10, 10}});     // no area
             dc.polygon(std::vector<Point>{{30, 5}, {35, 15}, {40, 25}});                 // on one line
             dc.polygon(std::vector<Point>{{5, 30}, {5, 30}, {12, 36}, {5, 38}});         // a point twice
             dc.polygon(std::vector<Point>{{22, 22}, {30, 20}, {28, 30}, {30, 38}, {20, 36}});   // one row pinched
             dc.polygon(std::vector<Point>{{40, 30}, {47, 39}, {40, 39}, {47, 30}});      // crossed, down once and up once
             // Outlines whose flat edges are filled row by row: 1 : 4 exactly
             // (either way along), and just steeper.
             dc.setPen(paletteIndex(3));
             dc.polygon(std::vector<Point>{{2, 2}, {14, 5}, {13, 9}, {1, 6}});
             dc.polygon(std::vector<Point>{{20, 3}, {31, 6}, {32, 10}, {21, 7}});
         }},
        {"line fans",
         [](Dc& dc, Sources&) {
             // Every octant and many slopes, from one pixel to beyond the surface.
             dc.setPen(rgb(250, 120, 0));
             for (int k = 0; k < 48; ++k) {
                 const double angle = k * 3.14159265358979 / 24;
                 const int len = 2 + (k * 7) % 30;
                 dc.moveTo({24, 20});
                 dc.lineTo({24 + int(std::lround(len * std::cos(angle))), 20 + int(std::lround(len * std::sin(angle)))});
             }
             // A trace going up and down within a few columns: runs in one
             // column that overlap or touch.
             std::vector<Point> trace;
             for (int i = 0; i < 40; ++i) trace.push_back({2 + i / 6, (i * 17) % 37 + 1});
             dc.setPen(paletteIndex(6));
             dc.polyline(trace);
             // Flat and steep segments meeting end to end along one row and one column.
             dc.polyline(std::vector<Point>{{12, 38}, {30, 38}, {20, 38}, {46, 37}, {46, 2}, {46, 30}, {45, 10}});
         }},
        {"polygon outlines",
         [](Dc& dc, Sources&) {
             dc.setHatchBrush(HatchStyle::DiagonalCross, rgb(0, 90, 255));
             dc.setBkTransparent(true);
             dc.setPen(PenStyle::Dot, 1, rgb(255, 255, 255));
             dc.polygon(kStar);
             dc.setBkTransparent(false);
             dc.setPen(PenStyle::Solid, 3, rgb(40, 40, 40));
             dc.setBrush(rgb(90, 255, 90));
             dc.polygon(kConcave);
             dc.setPolyFillMode(FillMode::Winding);
             dc.setPen(PenStyle::Solid, 1, rgb(200, 0, 200));
             dc.polygon(kStar);
         }},
        {"rectangles",
         [](Dc& dc, Sources&) {
             dc.setPen(rgb(255, 0, 0));
             dc.setBrush(rgb(0, 0, 255));
             dc.rectangle(Rect(2, 2, 20, 15));
             dc.setPen(PenStyle::Solid, 3, rgb(0, 255, 0));
             dc.rectangle(Rect(25, 3, 45, 20));
             dc.setPen(PenStyle::Solid, 5, rgb(0, 255, 255));
             dc.rectangle(Rect(8, 25, 11, 27));   // the pen is wider than the box
             dc.setPen(PenStyle::Dash, 1, rgb(255, 255, 0));
             dc.setHatchBrush(HatchStyle::Cross, rgb(255, 0, 255));
             dc.rectangle(Rect(15, 22, 46, 39));
             dc.rectangle(Rect(3, 30, 4, 38));    // one pixel wide
             dc.setNullPen();
             dc.setBrush(rgb(128, 64, 32));
             dc.rectangle(Rect(-4, 33, 12, 44));
             dc.setNullBrush();
             dc.setPen(rgb(10, 10, 10));
             dc.rectangle(Rect(1, 1, 47, 39));
         }},
        {"ellipses",
         [](Dc& dc, Sources&) {
             dc.setPen(rgb(255, 255, 255));
             dc.setBrush(rgb(0, 128, 255));
             dc.ellipse(Rect(2, 2, 30, 25));
             dc.setPen(PenStyle::Solid, 3, rgb(255, 0, 0));
             dc.ellipse(Rect(20, 10, 47, 39));
             dc.setNullPen();
             dc.setHatchBrush(HatchStyle::BackwardDiagonal, rgb(0, 0, 0));
             dc.ellipse(Rect(-5, 20, 20, 45));
         }},
        {"fills",
         [](Dc& dc, Sources&) {
             dc.fillRect(Rect(3, 3, 30, 20), rgb(12, 34, 56));
             dc.fillRect(Rect(50, 30, 20, 10), Brush::hatched(HatchStyle::Vertical, rgb(255, 255, 255)));
             dc.setBkTransparent(true);
             dc.fillRect(Rect(0, 22, 40, 40), Brush::hatched(HatchStyle::ForwardDiagonal, paletteIndex(3)));
             Region rg(Rect(5, 5, 15, 35));
             rg |= Region(Rect(10, 30, 45, 38));
             dc.fillRegion(rg, Brush::solid(rgb(250, 0, 0)));
             dc.frameRect(Rect(20, 2, 46, 28), Brush::solid(rgb(0, 250, 0)));
             dc.invertRect(Rect(8, 8, 40, 33));
             dc.drawFocusRect(Rect(2, 2, 44, 37));
             for (int i = 0; i < 30; ++i) dc.setPixel({i * 3 - 20, i + 5}, rgb(u8(i * 8), 0, 255));
             dc.patBlt(Rect(30, 0, 48, 12), BlitOp::PatInvert);
             dc.patBlt(Rect(0, 0, 12, 12), BlitOp::Whiteness);
             dc.patBlt(Rect(12, 30, 24, 40), BlitOp::Blackness);
             dc.patBlt(Rect(36, 28, 48, 40), BlitOp::PatCopy);
             dc.patBlt(Rect(20, 14, 30, 24), BlitOp::DstInvert);
             // An icon with see-through pixels, partly outside.
             constexpr int kIcon = 60901;
             if (!hasIcon(kIcon)) {
                 std::vector<u32> argb(12 * 10);
                 for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = (i % 3 ? 0xFF000000u : 0x40000000u) | u32(i * 0x020305);
                 registerIcon(kIcon, 12, 10, argb.data());
             }
             dc.drawIcon({40, 33}, kIcon);
             dc.drawIcon({14, 14}, kIcon);
         }},
        {"text",
         [](Dc& dc, Sources&) {
             dc.setFont("Arial", -13);
             dc.setTextColor(rgb(255, 255, 0));
             dc.setBkColor(rgb(0, 0, 128));
             dc.textOut({-3, 1}, "Freq 12.5 kHz");
             dc.setBkTransparent(true);
             dc.setTextAlign(ta::Center | ta::Baseline);
             dc.textOut({24, 22}, "ffij%W");
             dc.setTextAlign(ta::Right | ta::Bottom);
             dc.setFont("Times New Roman", -15, 700);
             dc.textOut({47, 39}, "Ay\xc2\xb0\xc2\xb5");
             dc.setBkTransparent(false);
             dc.setTextAlign(ta::Left | ta::Top);
             const Rect box(4, 24, 30, 34);
             dc.extTextOut({2, 23}, eto::Opaque | eto::Clipped, &box, "Clipped text");
             LogFont italic = makeLogFont("Courier New", -12);
             italic.italic = 1;
             dc.selectFont(italic);
             dc.textOut({0, 12}, "fffx");
             // Without a box, glyph by glyph: overlapping italics, within
             // the clip and running off the surface's left and bottom edges.
             dc.setBkTransparent(true);
             dc.textOut({20, 16}, "fff");
             dc.textOut({-5, 31}, "Wiffy");
             dc.setBkTransparent(false);
             dc.setFont("Symbol", -12);
             dc.textOut({26, 12}, "abD");
             dc.setFont("Arial", -11);
             dc.textOut({10, 30}, "\xe2\x86\x92 e\xcc\x81");   // an arrow and a combining accent
             LogFont up = makeLogFont("Arial", -12);
             up.escapement = 900;
             dc.selectFont(up);
             dc.textOut({40, 38}, "Up 90");
         }},
    };
}

std::vector<NamedScene> blitScenes() {
    const BlitOp ops[] = {BlitOp::SrcCopy, BlitOp::SrcAnd, BlitOp::SrcPaint, BlitOp::SrcInvert, BlitOp::NotSrcCopy};
    std::vector<NamedScene> out;
    for (BlitOp op : ops) {
        out.push_back({"blits", [op](Dc& dc, Sources& s) {
                           Dc fromBitmap(s.bitmap), fromDib(s.dib, palette()), fromMono(s.mono);
                           fromBitmap.setBkColor(rgb(255, 255, 255));
                           dc.setTextColor(rgb(200, 0, 0));
                           dc.setBkColor(rgb(0, 0, 90));
                           dc.bitBlt({1, 1}, {13, 11}, fromBitmap, {0, 0}, op);
                           dc.bitBlt({16, 1}, {13, 11}, fromDib, {0, 0}, op);
                           dc.bitBlt({31, 1}, {13, 11}, fromMono, {0, 0}, op);
                           // Partly outside the source and the destination.
                           dc.bitBlt({-4, 14}, {20, 8}, fromDib, {-3, 4}, op);
                           dc.bitBlt({40, 14}, {20, 8}, fromBitmap, {5, -2}, op);
                           // Stretched up and down.
                           dc.stretchBlt(Rect(2, 22, 28, 40), fromDib, Rect(0, 0, 13, 9), op);
                           dc.stretchBlt(Rect(28, 22, 35, 28), fromBitmap, Rect(0, 0, 13, 11), op);
                           dc.stretchBlt(Rect(35, 22, 47, 39), fromMono, Rect(2, 1, 8, 9), op);
                           // Within one surface.
                           dc.bitBlt({20, 14}, {20, 12}, dc, {10, 8}, op);
                       }});
    }
    return out;
}

class FastPaths : public ::testing::TestWithParam<std::tuple<Kind, ClipKind>> {
protected:
    // Draws the scene on two copies of the same noise, one through the fast
    // paths, one through the reference, and compares them.
    void compare(const NamedScene& scene, Rop2 rop, unsigned seed) {
        const auto [kind, clip] = GetParam();
        Surface fast(kind, seed), ref(kind, seed);
        for (Surface* s : {&fast, &ref}) {
            const bool old = detail::setReferenceRaster(s == &ref);
            {
                Dc dc = s->dc(clip);
                applyClip(dc, clip);
                dc.setRop2(rop);
                scene.draw(dc, sources);
            }
            detail::setReferenceRaster(old);
        }
        const std::vector<u8> a = fast.bytes(), b = ref.bytes();
        ASSERT_EQ(a.size(), b.size());
        std::size_t first = a.size();
        for (std::size_t i = 0; i < a.size() && first == a.size(); ++i)
            if (a[i] != b[i]) first = i;
        EXPECT_EQ(first, a.size()) << scene.name << ", rop " << int(rop) << ": first differing byte " << first;
        EXPECT_EQ(fast.touched, ref.touched) << scene.name << ", rop " << int(rop);
    }

    Sources sources;
};

TEST_P(FastPaths, DrawingCallsUnderEveryRasterOperation) {
    unsigned seed = 1;
    for (const NamedScene& scene : scenes())
        for (int rop = 1; rop <= 16; ++rop) compare(scene, Rop2(rop), ++seed);
}

TEST_P(FastPaths, BlitsUnderEveryBlitOperation) {
    unsigned seed = 100;
    for (const NamedScene& scene : blitScenes()) compare(scene, Rop2::CopyPen, ++seed);
}

// The fast paths must also change something: a blank fill check would
// pass the comparison above trivially.
TEST_P(FastPaths, ScenesDrawSomething) {
    const auto [kind, clip] = GetParam();
    for (const NamedScene& scene : scenes()) {
        Surface before(kind, 5), after(kind, 5);
        {
            Dc dc = after.dc(clip);
            applyClip(dc, clip);
            scene.draw(dc, sources);
        }
        EXPECT_NE(before.bytes(), after.bytes()) << scene.name;
    }
}

// What a window reports as drawn on, one shape at a time (a scene's union
// would hide one shape's error): outlined and bare polygons, a triangle
// whose tip row holds no pixel centre, lines in each direction (the last
// point is not drawn), shapes of one point.
TEST(FastPathTouched, EachShapeAlone) {
    const std::vector<std::function<void(Dc&)>> shapes = {
        [](Dc& dc) { dc.polygon(std::vector<Point>{{5, 4}, {17, 6}, {15, 15}, {4, 13}}); },
        [](Dc& dc) {
            dc.setNullPen();
            dc.polygon(std::vector<Point>{{5, 4}, {17, 6}, {15, 15}, {4, 13}});
        },
        [](Dc& dc) {
            dc.setNullPen();
            dc.polygon(std::vector<Point>{{10, 3}, {20, 30}, {2, 30}});
        },
        [](Dc& dc) { dc.polygon(std::vector<Point>{{8, 8}, {8, 8}, {8, 8}}); },
        [](Dc& dc) { dc.polygon(std::vector<Point>{{30, 8}, {31, 9}, {30, 8}}); },
        [](Dc& dc) { dc.polyline(std::vector<Point>{{3, 3}, {20, 9}}); },
        [](Dc& dc) { dc.polyline(std::vector<Point>{{20, 9}, {3, 3}}); },
        [](Dc& dc) { dc.polyline(std::vector<Point>{{3, 30}, {9, 3}}); },
        [](Dc& dc) { dc.polyline(std::vector<Point>{{9, 3}, {3, 30}}); },
        [](Dc& dc) { dc.polyline(std::vector<Point>{{3, 3}, {30, 30}}); },
        [](Dc& dc) { dc.polyline(std::vector<Point>{{40, 5}, {40, 30}, {12, 30}}); },
    };
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        Surface fast(Kind::Window, 3), ref(Kind::Window, 3);
        for (Surface* s : {&fast, &ref}) {
            const bool old = detail::setReferenceRaster(s == &ref);
            {
                Dc dc = s->dc(ClipKind::None);
                dc.setPen(rgb(10, 20, 30));
                dc.setBrush(rgb(200, 100, 0));
                shapes[i](dc);
            }
            detail::setReferenceRaster(old);
        }
        EXPECT_EQ(fast.touched, ref.touched) << "shape " << i;
        EXPECT_EQ(fast.bytes(), ref.bytes()) << "shape " << i;
    }
}

// Sections blitted 1:1 onto 32-bit surfaces, large enough to be converted
// two pixels at a time: odd widths (a last single pixel), a destination
// partly off the surface, and palettes changing from one blit to the next
// (each must be converted through its own colours).
TEST(FastPathBlits, LargeSectionsThroughChangingPalettes) {
    constexpr int w = 641, h = 413;
    DibSection dib;
    dib.create(w, h);
    std::mt19937 gen(21);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dib.setIndex(x, y, u8(gen()));
    std::vector<PaletteEntry> e(256);
    for (int i = 0; i < 256; ++i) e[std::size_t(i)] = {u8(255 - i), u8(i * 3), u8(i * 11), 0};
    Palette full;
    full.create(e.data(), 256);
    struct Case {
        const Palette* palette;
        Point at;
    };
    const Case cases[] = {{&full, {0, 0}}, {&palette(), {0, 0}}, {&full, {-3, 5}}, {&full, {2, -1}}};
    for (const Case& c : cases) {
        QImage fast(w + 6, h + 4, QImage::Format_RGB32), ref(w + 6, h + 4, QImage::Format_RGB32);
        fast.fill(0xFF102030u);
        ref.fill(0xFF102030u);
        for (QImage* img : {&fast, &ref}) {
            const bool old = detail::setReferenceRaster(img == &ref);
            {
                Dc src(dib, *c.palette);
                Dc dst(*img, Rect(), {});
                dst.bitBlt(c.at, {w, h}, src, {0, 0});
            }
            detail::setReferenceRaster(old);
        }
        EXPECT_TRUE(fast == ref) << "blit at " << c.at.x << ", " << c.at.y;
        EXPECT_NE(fast.pixel(w / 2, h / 2), 0xFF102030u);
    }
}

// The fill's crossings stepped in fixed point against the exact ones of the
// reference, at the fixed point's limits: polygons as tall as it takes and
// one row taller, edges whose crossings fall on whole pixels in every row
// (slopes 1 and 3: rounding must not step over them), a slope of a few
// pixels over the whole height, and near-horizontal edges two million
// pixels long, on a narrow tall section that clips them.
TEST(FastPathPolygons, TallPolygonsAndLongEdges) {
    constexpr int kRows = 1 << 14;   // the tallest polygon stepped in fixed point
    constexpr int w = 40, h = kRows + 8;
    const std::vector<std::vector<Point>> cases = {
        {{0, 0}, {kRows, kRows}, {3, kRows}},
        {{0, 0}, {5, 0}, {3 * kRows + 5, kRows + 1}, {4, kRows + 1}},
        {{1, 2}, {30, 2}, {37, kRows + 2}, {2, kRows + 2}},
        {{-1000000, 3}, {1000000, 9}, {20, 40}},
        {{1040000, 1}, {-1040000, kRows + 1}, {35, 17}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        DibSection fast, ref;
        for (DibSection* d : {&fast, &ref}) {
            d->create(w, h);
            std::memset(d->bits(), 0, d->bitsSize());
            const bool old = detail::setReferenceRaster(d == &ref);
            {
                Dc dc(*d, palette());
                dc.setNullPen();
                dc.setBrush(paletteIndex(5));
                dc.polygon(cases[i]);
            }
            detail::setReferenceRaster(old);
        }
        EXPECT_EQ(std::memcmp(fast.bits(), ref.bits(), fast.bitsSize()), 0) << "polygon " << i;
        EXPECT_TRUE(std::any_of(fast.bits(), fast.bits() + fast.bitsSize(), [](u8 v) { return v == 5; })) << "polygon " << i;
    }
}

// Three- and four-cornered polygons, which meshes draw by the thousand and
// which have a path of their own where they are convex: each drawn alone,
// outlined and bare, on a window (what it reports as drawn on counts too)
// and on an 8-bit section, with and without a clip rectangle, against the
// reference. The table holds both turning directions, slivers, sides
// through pixel centres, the shapes that must take the general rules
// (concave, crossed, corners repeated or in a line, a point), shapes
// running off the surface or the clip, and boxes at the size limit and one
// beyond; a sweep of random cells follows.
TEST(FastPathPolygons, SmallConvexShapesAgainstTheRules) {
    constexpr int w = 300, h = 280;
    struct Case {
        const char* name;
        std::vector<Point> corners;
    };
    std::vector<Case> cases = {
        {"cell, clockwise", {{10, 10}, {29, 12}, {27, 22}, {9, 21}}},
        {"cell, counter-clockwise", {{9, 21}, {27, 22}, {29, 12}, {10, 10}}},
        {"cell, flat top and bottom", {{40, 10}, {60, 10}, {58, 21}, {41, 21}}},
        {"triangle", {{5, 5}, {40, 20}, {12, 35}}},
        {"triangle, counter-clockwise", {{12, 35}, {40, 20}, {5, 5}}},
        {"sliver", {{3, 40}, {90, 42}, {4, 43}}},
        {"needle", {{120, 2}, {122, 2}, {121, 150}}},
        {"diamond, sides through pixel centres", {{60, 30}, {80, 50}, {60, 70}, {40, 50}}},
        {"flat and steep sides at 1 : 4", {{102, 52}, {114, 55}, {113, 59}, {101, 56}}},
        {"steep sides leaning both ways", {{150, 10}, {158, 12}, {151, 60}, {140, 58}}},
        {"concave", {{10, 100}, {40, 110}, {10, 120}, {20, 110}}},
        {"crossed", {{50, 100}, {80, 120}, {80, 100}, {50, 120}}},
        {"a corner twice", {{90, 100}, {90, 100}, {110, 110}, {90, 120}}},
        {"three corners in a line", {{120, 100}, {130, 100}, {140, 100}, {130, 120}}},
        {"all in a line", {{150, 100}, {160, 110}, {170, 120}, {180, 130}}},
        {"one point", {{200, 100}, {200, 100}, {200, 100}, {200, 100}}},
        {"off the left and the top", {{-5, -3}, {20, 2}, {18, 15}, {-2, 12}}},
        {"off the right and the bottom", {{w - 12, h - 9}, {w + 4, h - 6}, {w + 2, h + 5}, {w - 10, h + 3}}},
        {"on the last column and row", {{w - 20, h - 15}, {w - 1, h - 14}, {w - 2, h - 1}, {w - 19, h - 2}}},
        {"box at the size limit", {{0, 0}, {256, 0}, {256, 256}, {0, 256}}},
        {"box one wider", {{10, 5}, {267, 9}, {265, 200}, {12, 196}}},
        {"box one taller", {{20, 2}, {60, 2}, {61, 259}, {19, 259}}},
        {"across the clip's edge", {{60, 140}, {90, 150}, {85, 175}, {55, 165}}},
    };
    // Random cells of meshes of many sizes, some partly off the surface.
    std::mt19937 gen(17);
    for (int i = 0; i < 300; ++i) {
        const int size = 2 + int(gen() % 40), jitter = 1 + int(gen() % 8);
        const int x = int(gen() % (w - 20)) - 10, y = int(gen() % (h - 20)) - 10;
        const auto j = [&] { return int(gen() % unsigned(2 * jitter + 1)) - jitter; };
        std::vector<Point> q = {{x + j(), y + j()}, {x + size + j(), y + j()}, {x + size + j(), y + size / 2 + j()}, {x + j(), y + size / 2 + j()}};
        if (i % 4 == 0) q.erase(q.begin() + 1);
        if (i % 3 == 0) std::reverse(q.begin(), q.end());
        cases.push_back({"random cell", q});
    }
    for (std::size_t c = 0; c < cases.size(); ++c)
        for (const bool outlined : {true, false})
            for (const bool clipped : {false, true})
                for (const bool window : {true, false}) {
                    const auto draw = [&](Dc& dc) {
                        if (clipped) dc.intersectClipRect(Rect(3, 4, 240, 160));
                        if (outlined) dc.setPen(paletteIndex(2));
                        else dc.setNullPen();
                        dc.setBrush(paletteIndex(7));
                        dc.polygon(cases[c].corners);
                    };
                    const std::string what = std::string(cases[c].name) + " " + std::to_string(c) + (outlined ? ", outlined" : ", bare") +
                                             (clipped ? ", clipped" : "") + (window ? ", window" : ", section");
                    if (window) {
                        QImage fast(w, h, QImage::Format_RGB32), ref(w, h, QImage::Format_RGB32);
                        fast.fill(0xFF405060u);
                        ref.fill(0xFF405060u);
                        Rect fastTouched, refTouched;
                        for (QImage* img : {&fast, &ref}) {
                            const bool old = detail::setReferenceRaster(img == &ref);
                            {
                                Rect& touched = img == &ref ? refTouched : fastTouched;
                                Dc dc(*img, Rect(), [&touched](const Rect& r) { touched = r; });
                                dc.selectPalette(&palette());
                                draw(dc);
                            }
                            detail::setReferenceRaster(old);
                        }
                        EXPECT_TRUE(fast == ref) << what;
                        EXPECT_EQ(fastTouched, refTouched) << what;
                    } else {
                        DibSection fast, ref;
                        for (DibSection* d : {&fast, &ref}) {
                            d->create(w, h);
                            std::memset(d->bits(), 1, d->bitsSize());
                            const bool old = detail::setReferenceRaster(d == &ref);
                            {
                                Dc dc(*d, palette());
                                draw(dc);
                            }
                            detail::setReferenceRaster(old);
                        }
                        EXPECT_EQ(std::memcmp(fast.bits(), ref.bits(), fast.bitsSize()), 0) << what;
                    }
                }
}

// Right-aligned text stands where its measured width puts it, when the
// same label is drawn in one font, another and the first again (widths of
// labels are kept from one call to the next).
TEST(FastPathText, RightAlignedLabelsThroughChangingFonts) {
    const char* label = "12.5 kHz";
    const LogFont fonts[] = {makeLogFont("Arial", -13), makeLogFont("Times New Roman", -17, 700), makeLogFont("Arial", -13)};
    for (const LogFont& f : fonts) {
        QImage white(kW * 2, kH, QImage::Format_RGB32);
        white.fill(0xFFFFFFFFu);
        QImage right = white, left = white;
        int width = 0;
        {
            Dc dc(right, Rect(), {});
            dc.selectFont(f);
            dc.setBkTransparent(true);
            dc.setTextAlign(ta::Right | ta::Top);
            dc.textOut({kW * 2 - 3, 5}, label);
            width = dc.textExtent(label).cx;
        }
        {
            Dc dc(left, Rect(), {});
            dc.selectFont(f);
            dc.setBkTransparent(true);
            dc.textOut({kW * 2 - 3 - width, 5}, label);
        }
        EXPECT_TRUE(right == left) << f.face();
        EXPECT_FALSE(right == white) << f.face();
    }
}

std::string paramName(const ::testing::TestParamInfo<FastPaths::ParamType>& info) {
    static const char* kinds[] = {"Window", "Bitmap32", "Index8", "Mono"};
    static const char* clips[] = {"NoClip", "ClipRect", "ClipHoles", "PaintLimit"};
    return std::string(kinds[int(std::get<0>(info.param))]) + "_" + clips[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Surfaces, FastPaths,
                         ::testing::Combine(::testing::Values(Kind::Window, Kind::Bitmap32, Kind::Index8, Kind::Mono),
                                            ::testing::Values(ClipKind::None, ClipKind::Rect, ClipKind::Holes)),
                         paramName);
INSTANTIATE_TEST_SUITE_P(Paint, FastPaths, ::testing::Values(std::make_tuple(Kind::Window, ClipKind::Limit)), paramName);

} // namespace
