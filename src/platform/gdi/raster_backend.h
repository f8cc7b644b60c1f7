#pragma once
// The rasteriser shared by the surfaces whose pixels the layer writes
// itself (window backing stores, 32-bit bitmaps, 8-bit palette-index
// sections, monochrome bitmaps). One template per pixel format, so that the
// inner loops know their pixel size; the backends of the surface kinds
// derive from it and only say where their pixels are.
//
// Every call is broken into horizontal spans clipped against the clip
// rectangles once per span: solid fills and copy-mode spans are row fills,
// other raster operations one loop per span, polygons are filled row by row
// from their edges (shapes that go down once and up once, and lie within
// one clip rectangle, straight into the rows; small convex ones of three or
// four corners, outline and all, from their lines, small_polygon.h), lines are stepped straight
// into the rows (steep and flat ones as runs, which a copy pen joins and
// writes once), 1:1 blits copy rows or look each pixel up in a table built
// once per blit (large ones two pixels per lookup), stretch blits
// precompute their source columns, and glyphs are blitted as masks (glyph
// by glyph where no background box is drawn, row by row where one is). With the reference switch (dc_p.h) the same calls go through the plain
// per-pixel rules instead; the tests and the benchmark compare the two.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>

#include "platform/gdi/dc_p.h"

namespace plat::detail {

// Writable pixels of a surface for the length of one drawing call.
struct Pixels {
    u8* top = nullptr;          // row 0
    std::ptrdiff_t stride = 0;  // bytes from one row to the next (negative: bottom-up)
    u8* row(int y) const { return top + std::ptrdiff_t(y) * stride; }
};

// 32-bit 0xAARRGGBB pixels; the value is the RGB part, alpha is set opaque.
struct Rgb32Format {
    static constexpr int kBits = 32;
    static constexpr u32 kMask = 0xFFFFFF;
    static constexpr SourcePixels::Format kFormat = SourcePixels::Format::Rgb32;
    static u32 get(const u8* r, int x) { return reinterpret_cast<const u32*>(r)[x] & kMask; }
    static void put(u8* r, int x, u32 v) { reinterpret_cast<u32*>(r)[x] = 0xFF000000u | (v & kMask); }
    static void fill(u8* r, int x0, int x1, u32 v) {
        const u32 px = 0xFF000000u | (v & kMask);
        if (x1 - x0 <= 8) {
            // Short runs without a call.
            u32* p = reinterpret_cast<u32*>(r);
            for (int x = x0; x < x1; ++x) p[x] = px;
            return;
        }
        // The C library's wide-character fill is its fastest 32-bit fill.
        static_assert(sizeof(wchar_t) == sizeof(u32));
        std::wmemset(reinterpret_cast<wchar_t*>(r) + x0, wchar_t(px), std::size_t(x1 - x0));
    }
    // out = (d & onSet) | (~d & onClear), the raster operation with the pen fixed.
    static void rop(u8* r, int x0, int x1, u32 onSet, u32 onClear) {
        u32* p = reinterpret_cast<u32*>(r);
        for (int x = x0; x < x1; ++x) {
            const u32 d = p[x];
            p[x] = 0xFF000000u | (((d & onSet) | (~d & onClear)) & kMask);
        }
    }
    static u32 value(ColorRef c, const Palette* palette) {
        if (isPaletteIndex(c)) return paletteBits(palette, c & 0xFF);
        return rgbBits(c);
    }
    static ColorRef color(u32 v, const Palette*) { return colorOfBits(v); }
};

// One palette index per pixel.
struct Index8Format {
    static constexpr int kBits = 8;
    static constexpr u32 kMask = 0xFF;
    static constexpr SourcePixels::Format kFormat = SourcePixels::Format::Index8;
    static u32 get(const u8* r, int x) { return r[x]; }
    static void put(u8* r, int x, u32 v) { r[x] = u8(v); }
    static void fill(u8* r, int x0, int x1, u32 v) {
        const int n = x1 - x0;
        if (n <= 0) return;
        u8* p = r + x0;
        if (n > 32) {
            std::memset(p, int(v & kMask), std::size_t(n));
            return;
        }
        // Short runs (most rows of small shapes) as overlapping stores
        // instead of a call; from 8 to 32 pixels the same four, at 0, q,
        // last - q and last with q = (last + 1) / 3, without a branch on
        // the length (the gaps between them stay within 8).
        const std::uint64_t w = 0x0101010101010101ull * (v & kMask);
        if (n >= 8) {
            const int last = n - 8, q = ((last + 1) * 43) >> 7;
            std::memcpy(p, &w, 8);
            std::memcpy(p + q, &w, 8);
            std::memcpy(p + last - q, &w, 8);
            std::memcpy(p + last, &w, 8);
        } else if (n >= 4) {
            std::memcpy(p, &w, 4);
            std::memcpy(p + n - 4, &w, 4);
        } else {
            p[0] = p[n / 2] = p[n - 1] = u8(v);
        }
    }
    static void rop(u8* r, int x0, int x1, u32 onSet, u32 onClear) {
        for (int x = x0; x < x1; ++x) {
            const u32 d = r[x];
            r[x] = u8((d & onSet) | (~d & onClear));
        }
    }
    static u32 value(ColorRef c, const Palette* palette) {
        if (isPaletteIndex(c)) return c & 0xFF;
        return palette ? u32(palette->nearestIndex(redOf(c), greenOf(c), blueOf(c))) : 0;
    }
    static ColorRef color(u32 v, const Palette* palette) { return palette ? colorOfBits(paletteBits(palette, v)) : 0; }
};

// One bit per pixel, most significant first: 0 black, 1 white.
struct Mono1Format {
    static constexpr int kBits = 1;
    static constexpr u32 kMask = 1;
    static constexpr SourcePixels::Format kFormat = SourcePixels::Format::Mono1;
    static u32 get(const u8* r, int x) { return (r[x >> 3] >> (7 - (x & 7))) & 1u; }
    static void put(u8* r, int x, u32 v) {
        const u8 m = u8(0x80 >> (x & 7));
        r[x >> 3] = (v & 1) ? u8(r[x >> 3] | m) : u8(r[x >> 3] & ~m);
    }
    static void fill(u8* r, int x0, int x1, u32 v) {
        for (int x = x0; x < x1; ++x) put(r, x, v);
    }
    static void rop(u8* r, int x0, int x1, u32 onSet, u32 onClear) {
        for (int x = x0; x < x1; ++x) {
            const u32 d = get(r, x);
            put(r, x, (d & onSet) | (~d & onClear));
        }
    }
    static u32 value(ColorRef c, const Palette* palette) {
        if (isPaletteIndex(c)) return palette ? nearWhite(colorOfBits(paletteBits(palette, c & 0xFF))) : 0;
        return nearWhite(c);
    }
    static ColorRef color(u32 v, const Palette*) { return v ? rgb(255, 255, 255) : rgb(0, 0, 0); }
};

// How pixels are written: a solid value, a hatch (pattern pixels in `fg`,
// the others in `bg` or left), or the inverse of the destination; solid and
// inverting inks carry their raster operation as the two masks of rop().
struct Ink {
    enum class Kind { Solid, Hatch, Invert };
    Kind kind = Kind::Solid;
    u32 fg = 0;
    u32 bg = 0;
    bool bgOpaque = false;
    HatchStyle hatch = HatchStyle::Horizontal;
    Rop2 rop = Rop2::CopyPen;
    bool copy = true;   // solid and CopyPen: a plain fill
    u32 onSet = 0, onClear = 0;
};

// A run [x0, x1) of row y.
struct Span {
    int y, x0, x1;
};

template <class Fmt>
class RasterBackend : public DcBackend {
public:
    explicit RasterBackend(Dc::Impl& dc);

    bool raster() const override { return true; }
    int bitsPerPixel() const override { return Fmt::kBits; }
    QPainter& painter() override;
    void finish() override { painter_.reset(); }
    bool sourcePixels(SourcePixels& out) const override;

    void polyline(const std::vector<Point>& dp) override;
    void polygon(const std::vector<Point>& dp) override;
    void rectangle(const Rect& r) override;
    void ellipse(const Rect& r) override;
    void fillRect(const Rect& r, const Brush& brush) override;
    void fillRegion(const Region& rg, const Brush& brush) override;
    void invertRegion(const Region& rg) override;
    void focusRect(const Rect& r) override;
    void setPixel(Point p, ColorRef color) override;
    ColorRef getPixel(Point p) const override;
    void blit(const Rect& dstDev, const DcBackend& src, const Rect& srcDev, BlitOp op) override;
    void drawIcon(Point p, const QImage& icon) override;
    void drawText(Point o, std::string_view utf8, const Rect* opaque, const Rect* clipTo) override;

protected:
    // The surface's pixels for one drawing call (the only place where an
    // image may detach), and for reading.
    virtual Pixels lock() = 0;
    virtual Pixels view() const = 0;
    // The image a painter may draw on directly (32-bit surfaces), or null.
    virtual QImage* paintImage() { return nullptr; }
    // The device rectangle drawn on so far.
    Rect touched() const;

private:
    struct Impl;
    std::unique_ptr<Impl> r_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QImage> scratch_;

public:
    ~RasterBackend() override;
};

extern template class RasterBackend<Rgb32Format>;
extern template class RasterBackend<Index8Format>;
extern template class RasterBackend<Mono1Format>;

} // namespace plat::detail
