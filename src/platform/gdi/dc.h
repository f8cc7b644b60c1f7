#pragma once
// Device contexts: drawing with pens, brushes, fonts, raster operations,
// mapping modes and clipping on a surface.
//
// Surfaces: a window's backing store or any 32-bit image (Bitmap), an 8-bit
// palette-index bitmap (DibSection: every colour is written as the nearest
// index of the context's palette), a monochrome bitmap (MonoBitmap: black
// or white, whichever is nearer), a vector device (printer, preview page)
// and a recording context for tests. On images and index bitmaps the layer
// rasterises everything itself, with one set of pixel rules:
//  - lineTo from a to b sets the pixels from a up to but not including b;
//  - rectangle, ellipse, fillRect and invertRect cover left..right-1 and
//    top..bottom-1 (with a null pen rectangle and ellipse are one pixel
//    smaller at the right and bottom);
//  - polygons fill the pixels whose centres are inside (alternate or winding)
//    and then draw their outline with the pen;
//  - no anti-aliasing, text included;
//  - the raster operation applies per pixel to the RGB bits or to the
//    palette index, so that inverting twice restores the picture;
//  - hatch patterns are 8 x 8 pixels aligned to the device origin.
// Coordinates are logical and go through the mapping (window origin and
// extent, viewport origin and extent); clip regions are in device units,
// clip rectangles and the clip box in logical units.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/geometry.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/logfont.h"
#include "platform/gdi/region.h"

class QPainter;
class QImage;

namespace plat {

class Bitmap;
class DibSection;
class MonoBitmap;
class Palette;

// What a vector device (printer) or a recording context reports as its
// capabilities.
struct DeviceInfo {
    int width = 0;          // printable area in device pixels
    int height = 0;
    int widthMm = 0;
    int heightMm = 0;
    int dpiX = 96;
    int dpiY = 96;
    int bitsPerPixel = 24;
    bool printing = false;
};

// One call as a recording context keeps it, in device units.
struct DrawRecord {
    enum class Kind { Text, Line, Rectangle, Ellipse, Polygon, Fill, Pixel, Invert, Blit };
    Kind kind = Kind::Line;
    std::vector<Point> points;    // device points (text: the reference point)
    Rect rect;                    // device rectangle of rectangle-like calls
    std::string text;
    LogFont font;                 // the selected font, height in logical units
    int deviceFontHeight = 0;
    u32 align = 0;
    ColorRef color = 0;
};

class Dc {
public:
    // Draws on `image` (32-bit), clipped to `clip` (device units) when it is
    // not empty; a reset of the clip region keeps that limit. `onDone` runs
    // when the context ends, with the device rectangle drawn on. With a
    // `pixelScale` of n every device unit is n x n pixels of the image (a
    // window painted at the screen's scale): lines, text and icons are
    // drawn at that resolution, and all sizes the context answers are in
    // units.
    Dc(QImage& image, const Rect& clip, std::function<void(const Rect&)> onDone = {}, int pixelScale = 1);
    // A memory context on a 32-bit bitmap.
    explicit Dc(Bitmap& bitmap);
    // A memory context on an 8-bit index bitmap with `palette` selected.
    Dc(DibSection& dib, const Palette& palette);
    // A memory context on a monochrome bitmap (see MonoBitmap for how its
    // blits onto colour contexts are expanded).
    explicit Dc(MonoBitmap& bitmap);
    // A vector device: drawing goes through `painter` in device units.
    Dc(QPainter& painter, const DeviceInfo& device);
    // A context that draws nothing and records every call.
    static Dc recording(const DeviceInfo& device);
    // A vector context goes on with another painter (the next preview page),
    // keeping its state.
    void setPainter(QPainter& painter);
    ~Dc();
    Dc(Dc&&) noexcept;
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    // ---- objects (each select returns what was selected before)
    Pen selectPen(const Pen& pen);
    Brush selectBrush(const Brush& brush);
    LogFont selectFont(const LogFont& font);
    // The palette that palette-index colours go through (and, on index
    // bitmaps, the one nearest indices are taken from). Not owned.
    const Palette* selectPalette(const Palette* palette);
    const Pen& pen() const;
    const Brush& brush() const;
    const LogFont& font() const;
    const Palette* palette() const;

    void setPen(ColorRef color, int width = 1);
    void setPen(PenStyle style, int width, ColorRef color);
    void setNullPen();
    void setBrush(ColorRef color);
    void setHatchBrush(HatchStyle hatch, ColorRef color);
    void setNullBrush();
    void setFont(const std::string& face, int height, int weight = 400);

    ColorRef setTextColor(ColorRef color);
    ColorRef textColor() const;
    ColorRef setBkColor(ColorRef color);
    ColorRef bkColor() const;
    // Transparent: text, hatch gaps and pen-style gaps keep the background.
    void setBkTransparent(bool transparent);
    BkMode setBkMode(BkMode mode);
    BkMode bkMode() const;
    Rop2 setRop2(Rop2 rop);
    Rop2 rop2() const;
    u32 setTextAlign(u32 flags);
    u32 textAlign() const;
    FillMode setPolyFillMode(FillMode mode);
    FillMode polyFillMode() const;

    // Saves the whole state (objects, modes, mapping, clip, position); returns
    // the level. restore(-1) goes back one level, restore(n) to level n.
    int save();
    bool restore(int level = -1);

    // ---- coordinates
    MapMode setMapMode(MapMode mode);
    MapMode mapMode() const;
    Point setWindowOrg(Point p);
    Point windowOrg() const;
    Point setViewportOrg(Point p);
    Point offsetViewportOrg(int dx, int dy);
    Point viewportOrg() const;
    // Only in the isotropic and anisotropic modes; return the previous extent.
    Size setWindowExt(Size s);
    Size windowExt() const;
    Size setViewportExt(Size s);
    Size viewportExt() const;
    Point lpToDp(Point p) const;
    Rect lpToDp(const Rect& r) const;
    Point dpToLp(Point p) const;
    Rect dpToLp(const Rect& r) const;

    // ---- clipping
    // Replaces the clip region (device units).
    void selectClipRegion(const Region& deviceRegion);
    // Lifts the clip region (the limit of a paint stays).
    void resetClip();
    void intersectClipRect(const Rect& logical);
    void excludeClipRect(const Rect& logical);
    // What is drawn on, in device units: the clip region within the surface.
    Region clipRegion() const;
    // The bounding box of what may be drawn on, in logical units (the whole
    // surface when nothing clips).
    Rect clipBox() const;
    bool ptVisible(Point logical) const;

    // ---- device
    int deviceCaps(DeviceCap cap) const;
    bool isPrinting() const;
    // The surface size in device pixels (printable area for printers).
    Size surfaceSize() const;

    // ---- drawing
    Point moveTo(Point p);   // returns the previous position
    Point currentPosition() const;
    void lineTo(Point p);
    // Connected lines from the first point; the last point is not set.
    void polyline(const Point* points, int count);
    void polyline(const std::vector<Point>& points) { polyline(points.data(), int(points.size())); }
    void polygon(const Point* points, int count);
    void polygon(const std::vector<Point>& points) { polygon(points.data(), int(points.size())); }
    void rectangle(const Rect& r);
    void ellipse(const Rect& r);
    void fillRect(const Rect& r, ColorRef color);
    void fillRect(const Rect& r, const Brush& brush);
    void fillRegion(const Region& deviceRegion, const Brush& brush);
    // A one-pixel border in the brush.
    void frameRect(const Rect& r, const Brush& brush);
    void invertRect(const Rect& r);
    void invertRegion(const Region& deviceRegion);
    // Inverts every other pixel of the border; twice restores it.
    void drawFocusRect(const Rect& r);
    void patBlt(const Rect& r, BlitOp op);
    void setPixel(Point p, ColorRef color);
    ColorRef getPixel(Point p) const;   // 0xFFFFFFFF outside or without pixels
    // Copies `size` (logical units of both) from `src` at `srcPoint`; only
    // the part inside the source is copied.
    void bitBlt(Point dst, Size size, const Dc& src, Point srcPoint, BlitOp op = BlitOp::SrcCopy);
    void stretchBlt(const Rect& dst, const Dc& src, const Rect& srcRect, BlitOp op = BlitOp::SrcCopy);
    // The icon registered under `iconId` (see icon.h) at its natural size.
    void drawIcon(Point p, int iconId);

    // ---- text (the reference point and the alignment as set)
    void textOut(Point p, std::string_view text);
    // Options eto::Opaque (fills `rect` with the background colour first)
    // and eto::Clipped (the text is clipped to `rect`).
    void extTextOut(Point p, u32 options, const Rect* rect, std::string_view text);
    // Text with tab stops every `tabInterval` logical units from p.x (0: 8
    // average character widths); returns the extent.
    Size tabbedTextOut(Point p, std::string_view text, int tabInterval);
    Size textExtent(std::string_view text) const;
    Size tabbedTextExtent(std::string_view text, int tabInterval) const;
    TextMetrics textMetrics() const;

    // The calls of a recording context.
    const std::vector<DrawRecord>& records() const;
    void clearRecords();

    // A painter on the surface for drawing the layer does not offer (its
    // pixel rules do not apply); on index bitmaps and recording contexts it
    // paints into a scratch image that is thrown away.
    QPainter& painter();

    struct Impl;

private:
    explicit Dc(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

} // namespace plat
