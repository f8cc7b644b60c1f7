#pragma once
// Inside of the device context: what every surface shares (the selected
// objects, the modes, the mapping and the clip) and the interface of the
// backends that draw on one kind of surface each: a window's backing store,
// a 32-bit bitmap, an 8-bit palette-index section, a monochrome bitmap (the
// raster backends, raster_backend.h), a printer or preview page
// (printer_backend.cpp) and a recording context (recording_backend.cpp).
// Dc (dc.cpp) maps coordinates to device units and hands each call to its
// backend.
#include <QFont>
#include <QFontMetrics>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/dibsection.h"

class QPaintDevice;

namespace plat {

namespace detail {

struct DcState {
    Pen pen;
    Brush brush = Brush::solid(rgb(255, 255, 255));
    LogFont font;
    ColorRef text = rgb(0, 0, 0);
    ColorRef bk = rgb(255, 255, 255);
    BkMode bkMode = BkMode::Opaque;
    Rop2 rop = Rop2::CopyPen;
    u32 align = ta::Left | ta::Top;
    FillMode fill = FillMode::Alternate;
    MapMode mapMode = MapMode::Text;
    Point windowOrg, viewportOrg;
    Size windowExt{1, 1}, viewportExt{1, 1};
    std::optional<Region> clip;   // device units
    Point pos;                    // logical
    const Palette* palette = nullptr;
};

class DcBackend;

inline u32 rgbBits(ColorRef c) { return (u32(redOf(c)) << 16) | (u32(greenOf(c)) << 8) | blueOf(c); }
inline ColorRef colorOfBits(u32 v) { return rgb(u8(v >> 16), u8(v >> 8), u8(v)); }
// The RGB bits of a palette entry (black without a palette).
inline u32 paletteBits(const Palette* palette, u32 index) {
    if (!palette) return 0;
    const PaletteEntry e = palette->entry(int(index));
    return (u32(e.red) << 16) | (u32(e.green) << 8) | e.blue;
}
// A monochrome surface takes the nearer of black (0) and white (1).
inline u32 nearWhite(ColorRef c) { return u32(redOf(c)) + greenOf(c) + blueOf(c) >= 383 ? 1u : 0u; }

// Where the text of a context goes: the cell of the whole string relative to
// the reference point (alignment applied), in device pixels.
struct TextLayout {
    QString text;
    QFont font;
    int width = 0, height = 0, ascent = 0;
    int ax = 0, ay = 0;
};

// Whether raster backends created from now on draw every call through the
// plain per-pixel rules instead of their fast paths (the tests and the
// benchmark compare the two). Returns the previous setting.
bool setReferenceRaster(bool on);
bool referenceRaster();

} // namespace detail

struct Dc::Impl {
    detail::DcState s;
    std::vector<detail::DcState> saved;
    std::unique_ptr<detail::DcBackend> backend;
    mutable std::vector<Rect> clipRects;
    mutable bool clipDirty = true;
    std::vector<Point> points;   // device points of the current call
    // Surface pixels to a device unit: a window painted at the screen's
    // scale has 2 at 200 %. What the context's callers call device units
    // (clip regions, the surface size) stays in units; the backends draw in
    // surface pixels.
    int pixelScale = 1;

    // ---- mapping
    double scaleX() const { return double(s.viewportExt.cx) / double(s.windowExt.cx); }
    double scaleY() const { return double(s.viewportExt.cy) / double(s.windowExt.cy); }
    bool identity() const {
        return pixelScale == 1 && s.windowOrg == Point{} && s.viewportOrg == Point{} &&
               s.viewportExt.cx == s.windowExt.cx && s.viewportExt.cy == s.windowExt.cy;
    }
    // A region in the callers' device units on the surface, and back.
    Region toSurface(const Region& r) const { return r.scaled(pixelScale); }
    Region fromSurface(const Region& r) const;
    Point toDevice(Point p) const;
    Point toLogical(Point p) const;
    Rect toDeviceRect(const Rect& r) const { return Rect(toDevice(r.topLeft()), toDevice(r.bottomRight())).normalised(); }
    int lengthX(int v) const;
    int lengthY(int v) const;
    int toLogicalX(int v) const;
    int toLogicalY(int v) const;
    int penWidth() const;   // surface pixels
    int unitPenWidth() const;
    // How far a line's surface points move so that its pen covers whole
    // blocks of pixels (0 at one pixel to a unit).
    int penShift() const;
    bool penNull() const { return s.pen.style == PenStyle::Null; }
    int deviceFontHeight() const;
    void adjustIsotropic();

    // ---- surface and clip (device units)
    Size surface() const;
    Rect surfaceRect() const { return Rect(Point{0, 0}, surface()); }
    // The clip within the surface (and the paint's limit) as disjoint
    // rectangles sorted by top, then left.
    const std::vector<Rect>& clip() const;
    bool visible(int x, int y) const;
    void clipChanged();

    // ---- colours and text
    // The RGB colour of a colour reference (palette indices through the
    // selected palette, black without one).
    ColorRef resolve(ColorRef c) const;
    QFont qFont() const;
    QFontMetrics metrics(const QFont& f) const;
    // The text laid out at the selected font and alignment; false when there
    // is nothing to draw.
    bool layoutText(std::string_view utf8, detail::TextLayout& out) const;
    DrawRecord record(DrawRecord::Kind k) const;
};

namespace detail {

// The pixels of a raster surface as a blit source reads them.
struct SourcePixels {
    enum class Format { Rgb32, Index8, Mono1 };
    Format format = Format::Rgb32;
    const u8* top = nullptr;        // row 0
    std::ptrdiff_t stride = 0;      // bytes from one row to the next (negative: bottom-up)
    int width = 0, height = 0;
    const u8* row(int y) const { return top + std::ptrdiff_t(y) * stride; }
    // The value of a pixel: RGB bits, palette index or bit.
    u32 at(int x, int y) const {
        const u8* r = row(y);
        switch (format) {
        case Format::Rgb32: return reinterpret_cast<const u32*>(r)[x] & 0xFFFFFF;
        case Format::Index8: return r[x];
        case Format::Mono1: return (r[x >> 3] >> (7 - (x & 7))) & 1u;
        }
        return 0;
    }
};

class DcBackend {
public:
    explicit DcBackend(Dc::Impl& dc) : dc_(dc) {}
    virtual ~DcBackend() = default;
    DcBackend(const DcBackend&) = delete;
    DcBackend& operator=(const DcBackend&) = delete;

    const Dc::Impl& owner() const { return dc_; }

    // ---- device
    virtual Size surface() const = 0;
    // The limit of a paint within the surface (empty: none).
    virtual Rect limit() const { return {}; }
    virtual bool raster() const { return false; }
    virtual int bitsPerPixel() const = 0;
    virtual const DeviceInfo* device() const { return nullptr; }
    virtual QPaintDevice* fontDevice() const { return nullptr; }
    virtual void clipChanged() {}
    virtual void setPainter(QPainter&) {}
    // Runs when the context ends.
    virtual void finish() {}
    virtual QPainter& painter() = 0;
    // A raster surface's pixels for reading (false for other surfaces).
    virtual bool sourcePixels(SourcePixels&) const { return false; }
    virtual std::vector<DrawRecord>* records() { return nullptr; }

    // ---- drawing, all in device units
    virtual void polyline(const std::vector<Point>& dp) = 0;
    virtual void polygon(const std::vector<Point>& dp) = 0;
    virtual void rectangle(const Rect& r) = 0;
    virtual void ellipse(const Rect& r) = 0;
    virtual void fillRect(const Rect& r, const Brush& brush) = 0;
    virtual void fillRegion(const Region& rg, const Brush& brush) = 0;
    virtual void invertRegion(const Region& rg) = 0;
    virtual void focusRect(const Rect&) {}
    virtual void setPixel(Point p, ColorRef color) = 0;
    virtual ColorRef getPixel(Point) const { return 0xFFFFFFFF; }
    // srcDev is empty for the operations that need no source.
    virtual void blit(const Rect& dstDev, const DcBackend& src, const Rect& srcDev, BlitOp op) = 0;
    virtual void drawIcon(Point p, const QImage& icon) = 0;
    // `opaque` and `clipTo` in device units (or null).
    virtual void drawText(Point o, std::string_view utf8, const Rect* opaque, const Rect* clipTo) = 0;

protected:
    Dc::Impl& dc_;
};

std::unique_ptr<DcBackend> makeWindowBackend(Dc::Impl& dc, QImage& image, const Rect& limit,
                                             std::function<void(const Rect&)> onDone);
std::unique_ptr<DcBackend> makeBitmapBackend(Dc::Impl& dc, QImage& image);
std::unique_ptr<DcBackend> makeDibBackend(Dc::Impl& dc, DibSection& dib);
std::unique_ptr<DcBackend> makeMonoBackend(Dc::Impl& dc, MonoBitmap& bitmap);
std::unique_ptr<DcBackend> makePrinterBackend(Dc::Impl& dc, QPainter& painter, const DeviceInfo& device);
std::unique_ptr<DcBackend> makeRecordingBackend(Dc::Impl& dc, const DeviceInfo& device);

inline bool needsSource(BlitOp op) {
    return op == BlitOp::SrcCopy || op == BlitOp::SrcAnd || op == BlitOp::SrcPaint || op == BlitOp::SrcInvert ||
           op == BlitOp::NotSrcCopy;
}

} // namespace detail
} // namespace plat
