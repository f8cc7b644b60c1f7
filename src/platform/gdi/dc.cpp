/*
 * Turns drawing calls in logical coordinates into calls on a backend that works in surface pixels.
 * A drawing call maps its points or rectangle through window, viewport and pixel scale, drops work
 * that is empty or has a null brush, and hands the rest to the backend, which keeps a reference to
 * the same Impl and finds the selected objects there. The whole selectable state sits in one
 * value, s, so save() and restore() simply copy it. A change of s.clip must be followed by
 * clipChanged(), because the clip rectangles are cached. Text measuring runs the other way, from
 * font metrics in surface pixels back to logical units.
 */
#include "platform/gdi/dc.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc_p.h"
#include "platform/gdi/dibsection.h"
#include "platform/gdi/font_p.h"
#include "platform/gdi/icon_p.h"

namespace plat {

namespace detail {

namespace {
// One flag for the whole process, not one per context.
bool gReference = false;
} // namespace

// Returns the previous setting, so a caller can put it back afterwards.
bool setReferenceRaster(bool on) { return std::exchange(gReference, on); }
bool referenceRaster() { return gReference; }

} // namespace detail

// ------------------------------------------------------------------ shared state

Point Dc::Impl::toDevice(Point p) const {
    // The shortcut skips the pixel scale too, so identity() may only hold when pixelScale is 1.
    // Otherwise floor(v + 0.5) rounds halves upwards on both sides of zero: at a scale of 0.5, x =
    // 5 gives 3 and x = -5 gives -2. The pixel scale is applied last, so a mapped point is the top
    // left pixel of its block.
    if (identity()) return p;
    return {(int(std::floor((p.x - s.windowOrg.x) * scaleX() + 0.5)) + s.viewportOrg.x) * pixelScale,
            (int(std::floor((p.y - s.windowOrg.y) * scaleY() + 0.5)) + s.viewportOrg.y) * pixelScale};
}

Point Dc::Impl::toLogical(Point p) const {
    // Goes back to whole units before undoing the mapping. Floor is needed left of and above the
    // origin: at pixelScale 3, pixel -1 belongs to unit -1, while an integer division would give
    // 0.
    const double x = std::floor(double(p.x) / pixelScale), y = std::floor(double(p.y) / pixelScale);
    return {int(std::floor((x - s.viewportOrg.x) / scaleX() + 0.5)) + s.windowOrg.x,
            int(std::floor((y - s.viewportOrg.y) / scaleY() + 0.5)) + s.windowOrg.y};
}

// Lengths drop the sign, since an extent may be negative, and are rounded in units before the
// pixel scale is applied. With a scale of 0.5 and pixelScale 2, a length of 3 becomes 2 units and
// so 4 pixels; rounding last would give 3, which is not a whole number of blocks.
int Dc::Impl::lengthX(int v) const { return int(std::floor(std::abs(v * scaleX()) + 0.5)) * pixelScale; }
int Dc::Impl::lengthY(int v) const { return int(std::floor(std::abs(v * scaleY()) + 0.5)) * pixelScale; }
// The way back divides by both scales and rounds once, so a size of 7 pixels at pixelScale 2 and a
// mapping scale of 1 is 4 logical units.
int Dc::Impl::toLogicalX(int v) const { return int(std::floor(std::abs(v / (scaleX() * pixelScale)) + 0.5)); }
int Dc::Impl::toLogicalY(int v) const { return int(std::floor(std::abs(v / (scaleY() * pixelScale)) + 0.5)); }

int Dc::Impl::unitPenWidth() const {
    // Width 0 or less means one unit whatever the mapping. Other widths follow the horizontal
    // scale alone and never fall below one unit, so a pen does not vanish when the mapping
    // shrinks.
    if (s.pen.width <= 0) return 1;
    return std::max(1, int(std::floor(std::abs(s.pen.width * scaleX()) + 0.5)));
}

int Dc::Impl::penWidth() const { return unitPenWidth() * pixelScale; }

int Dc::Impl::penShift() const {
    // The backends centre a pen on the pixel a point names (even widths half
    // a pixel up and left); a unit's point names the top left pixel of its
    // block, so the pen is moved to cover the blocks its 100 % line covers.
    const int u = unitPenWidth(), k = pixelScale;
    // With an even u the two terms cancel and the shift is 0; with an odd u it is k / 2. One unit
    // at pixelScale 2 gives 1 - 0 = 1, two units give 2 - 2 = 0. At pixelScale 1 the result is 0
    // for every width.
    return u * k / 2 - k * (u / 2);
}

Region Dc::Impl::fromSurface(const Region& r) const {
    // Rounds outwards, so a unit that is only partly covered still counts: at pixelScale 2, pixels
    // 3 to 5 become units 1 to 3. Rectangles that overlap after the rounding are merged by the
    // union.
    if (pixelScale == 1) return r;
    const auto down = [k = pixelScale](int v) { return int(std::floor(double(v) / k)); };
    const auto up = [k = pixelScale](int v) { return int(std::ceil(double(v) / k)); };
    Region out;
    for (const Rect& c : r.rects()) out |= Region(Rect(down(c.left), down(c.top), up(c.right), up(c.bottom)));
    return out;
}

int Dc::Impl::deviceFontHeight() const {
    // Height 0 is passed on as it is instead of being raised to 1.
    if (s.font.height == 0) return 0;
    const int h = std::max(1, lengthY(s.font.height));
    // lengthY() has dropped the sign, but positive and negative heights are different requests to
    // the font code, so it is put back. A height of -12 at pixelScale 2 and a mapping scale of 1
    // gives -24.
    return s.font.height < 0 ? -h : h;
}

// Makes both axes scale alike by shrinking the viewport extent of the axis with the larger scale;
// the signs, and so the axis directions, stay. Window 100 x 50 with viewport 200 x 200 has the
// scales 2 and 4, so the viewport height becomes 50 * 200 / 100 = 100. Both window extents must be
// non-zero, which the setters see to.
void Dc::Impl::adjustIsotropic() {
    if (s.mapMode != MapMode::Isotropic) return;
    Size& v = s.viewportExt;
    const Size w = s.windowExt;
    const double fx = std::abs(double(v.cx) / w.cx), fy = std::abs(double(v.cy) / w.cy);
    // The product is formed in 64 bits so that two large extents do not overflow; c / 2 rounds to
    // the nearest value for the non-negative arguments used here.
    auto mulDiv = [](long long a, long long b, long long c) { return int((a * b + c / 2) / c); };
    if (fx > fy) v.cx = (v.cx < 0 ? -1 : 1) * std::max(1, mulDiv(std::abs(w.cx), std::abs(v.cy), std::abs(w.cy)));
    else if (fy > fx) v.cy = (v.cy < 0 ? -1 : 1) * std::max(1, mulDiv(std::abs(w.cy), std::abs(v.cx), std::abs(w.cx)));
}

Size Dc::Impl::surface() const { return backend->surface(); }

const std::vector<Rect>& Dc::Impl::clip() const {
    // Rebuilt only on the first request after a change, since drawing may ask for the list very
    // often. The reference stays good until the next rebuild.
    if (!clipDirty) return clipRects;
    Rect base = surfaceRect();
    const Rect lim = backend->limit();
    // An empty limit means there is none. It is applied here and not stored in s.clip, so neither
    // resetClip() nor restore() can lift it.
    if (!lim.isEmpty()) base = intersect(base, lim);
    clipRects.clear();
    if (s.clip) {
        clipRects = Region::combine(Region(base), *s.clip, Region::Op::And).rects();
    } else if (!base.isEmpty()) {
        // An empty base leaves the list empty, and then nothing is visible.
        clipRects.push_back(base);
    }
    clipDirty = false;
    return clipRects;
}

// Takes surface pixels, not units or logical coordinates.
bool Dc::Impl::visible(int x, int y) const {
    for (const Rect& r : clip())
        if (r.contains({x, y})) return true;
    return false;
}

void Dc::Impl::clipChanged() {
    // The flag is set first, so a backend that asks for clip() while it handles the call gets the
    // new list.
    clipDirty = true;
    backend->clipChanged();
}

ColorRef Dc::Impl::resolve(ColorRef c) const {
    // A plain colour keeps its 24 colour bits and loses the top byte. A palette index is looked up
    // by its low 8 bits, and without a palette it becomes black.
    if (!isPaletteIndex(c)) return c & 0xFFFFFF;
    if (!s.palette) return 0;
    const PaletteEntry e = s.palette->entry(int(c & 0xFF));
    return rgb(e.red, e.green, e.blue);
}

QFont Dc::Impl::qFont() const {
    // Building a font asks the font system for metrics; labels in a row
    // share one font, so the last one is kept.
    struct Cached {
        LogFont font;
        int height = 0;
        QFont q;
        bool valid = false;
    };
    // Kept for the life of the process (never destroyed after the
    // application object; one GUI thread).
    static Cached& cache = *new Cached;
    // The key uses the device height, so a change of mapping or pixel scale rebuilds the font even
    // when the selected LogFont is the same.
    const int h = deviceFontHeight();
    // Compares raw bytes, so LogFont has to remain a plain structure without members that own
    // memory. Equal fonts that differ in unused bytes only cost a rebuild.
    if (!cache.valid || cache.height != h || std::memcmp(&cache.font, &s.font, sizeof(LogFont)) != 0) {
        cache.q = detail::qtFont(s.font, h);
        cache.font = s.font;
        cache.height = h;
        cache.valid = true;
    }
    return cache.q;
}

QFontMetrics Dc::Impl::metrics(const QFont& f) const {
    // Metrics depend on the resolution of the device, so a backend with its own font device is
    // measured on that one and not on the screen.
    if (QPaintDevice* dev = backend->fontDevice()) return QFontMetrics(f, dev);
    return QFontMetrics(f);
}

namespace {
// The width of a string in a font on the screen. Measuring shapes the
// string, which costs more than drawing it from the glyph cache, and a
// window draws the same labels in the same font at every repaint; so the
// widths in the last font are kept (a bounded number of them).
int screenWidth(const QFont& font, const QString& text, const QFontMetrics& fm) {
    struct Widths {
        QFont font;
        QHash<QString, int> of;
    };
    // Kept for the life of the process (one GUI thread), like the font.
    static Widths& w = *new Widths;
    // The table holds for one font only, and fm must have been made from that same font. Switching
    // back and forth between two fonts empties it each time.
    if (!(w.font == font)) {
        w.font = font;
        w.of.clear();
    }
    if (const auto it = w.of.constFind(text); it != w.of.constEnd()) return it.value();
    // A full table is dropped as a whole, which needs no record of which entries are old.
    if (w.of.size() >= 4096) w.of.clear();
    const int width = fm.horizontalAdvance(text);
    w.of.insert(text, width);
    return width;
}
} // namespace

bool Dc::Impl::layoutText(std::string_view utf8, detail::TextLayout& out) const {
    out.text = detail::drawnText(s.font, utf8);
    if (out.text.isEmpty()) return false;
    out.font = qFont();
    const QFontMetrics fm = metrics(out.font);
    // The kept widths are keyed by font and text but not by device, so a backend with its own font
    // device must measure afresh.
    out.width = backend->fontDevice() ? fm.horizontalAdvance(out.text) : screenWidth(out.font, out.text, fm);
    out.height = fm.height();
    out.ascent = fm.ascent();
    out.ax = out.ay = 0;
    switch (s.align & ta::HorizontalMask) {
    // A width of 41 gives -20, as the division cuts towards zero.
    case ta::Center: out.ax = -out.width / 2; break;
    case ta::Right: out.ax = -out.width; break;
    default: break;
    }
    switch (s.align & ta::VerticalMask) {
    case ta::Baseline: out.ay = -out.ascent; break;
    case ta::Bottom: out.ay = -out.height; break;
    default: break;
    }
    return true;
}

// Fills in what comes from the state; points, rectangle, text and colour keep their defaults here.
DrawRecord Dc::Impl::record(DrawRecord::Kind k) const {
    DrawRecord r;
    r.kind = k;
    r.font = s.font;
    r.deviceFontHeight = deviceFontHeight();
    r.align = s.align;
    return r;
}

// ------------------------------------------------------------------ construction

Dc::Dc(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

Dc::Dc(QImage& image, const Rect& clip, std::function<void(const Rect&)> onDone, int pixelScale)
    : d_(std::make_unique<Impl>()) {
    // The caller's own image is replaced when its format is not one of the 32-bit ones. This has
    // to come before the backend is made, since that keeps a reference to the image and writes
    // 32-bit pixels. The image must therefore outlive the context.
    if (!image.isNull() && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGB32);
    // At least 1, because sizes and points are divided by it throughout.
    d_->pixelScale = std::max(1, pixelScale);
    const int k = d_->pixelScale;
    const Rect limit = clip.normalised();
    // The clip arrives in units while the backend's limit is in surface pixels: 10 to 20 at
    // pixelScale 2 becomes 20 to 40.
    d_->backend = detail::makeWindowBackend(*d_, image, Rect(limit.left * k, limit.top * k, limit.right * k, limit.bottom * k),
                                            std::move(onDone));
}

Dc::Dc(Bitmap& bitmap) : d_(std::make_unique<Impl>()) {
    d_->backend = detail::makeBitmapBackend(*d_, bitmap.image());
}

Dc::Dc(DibSection& dib, const Palette& palette) : d_(std::make_unique<Impl>()) {
    // Only the address is kept, so the palette must live as long as it is selected here or held in
    // a saved state.
    d_->s.palette = &palette;
    d_->backend = detail::makeDibBackend(*d_, dib);
}

Dc::Dc(MonoBitmap& bitmap) : d_(std::make_unique<Impl>()) { d_->backend = detail::makeMonoBackend(*d_, bitmap); }

Dc::Dc(QPainter& painter, const DeviceInfo& device) : d_(std::make_unique<Impl>()) {
    d_->backend = detail::makePrinterBackend(*d_, painter, device);
}

Dc Dc::recording(const DeviceInfo& device) {
    auto impl = std::make_unique<Impl>();
    // The backend refers to the Impl on the heap, which stays where it is when the pointer is
    // moved into the Dc.
    impl->backend = detail::makeRecordingBackend(*impl, device);
    return Dc(std::move(impl));
}

void Dc::setPainter(QPainter& painter) { d_->backend->setPainter(painter); }

// Moving hands over the pointer only; the Impl keeps its address, so the backend's reference to it
// stays valid.
Dc::Dc(Dc&&) noexcept = default;

Dc::~Dc() {
    // A context that was moved from has no Impl and reports nothing, so the end is announced once,
    // by the last owner. It runs in the body, while the Impl is still whole, because finish() of a
    // window backend reads the surface size and the pixel scale.
    if (d_ && d_->backend) d_->backend->finish();
}

QPainter& Dc::painter() { return d_->backend->painter(); }

// ------------------------------------------------------------------ objects and modes

Pen Dc::selectPen(const Pen& pen) { return std::exchange(d_->s.pen, pen); }
Brush Dc::selectBrush(const Brush& brush) { return std::exchange(d_->s.brush, brush); }
LogFont Dc::selectFont(const LogFont& font) { return std::exchange(d_->s.font, font); }
const Palette* Dc::selectPalette(const Palette* palette) { return std::exchange(d_->s.palette, palette); }
const Pen& Dc::pen() const { return d_->s.pen; }
const Brush& Dc::brush() const { return d_->s.brush; }
const LogFont& Dc::font() const { return d_->s.font; }
const Palette* Dc::palette() const { return d_->s.palette; }

void Dc::setPen(ColorRef color, int width) { d_->s.pen = Pen{PenStyle::Solid, width, color}; }
void Dc::setPen(PenStyle style, int width, ColorRef color) { d_->s.pen = Pen{style, width, color}; }
// Only the style changes; width and colour stay readable through pen().
void Dc::setNullPen() { d_->s.pen.style = PenStyle::Null; }
void Dc::setBrush(ColorRef color) { d_->s.brush = Brush::solid(color); }
void Dc::setHatchBrush(HatchStyle hatch, ColorRef color) { d_->s.brush = Brush::hatched(hatch, color); }
void Dc::setNullBrush() { d_->s.brush = Brush::null(); }
void Dc::setFont(const std::string& face, int height, int weight) { d_->s.font = makeLogFont(face, height, weight); }

ColorRef Dc::setTextColor(ColorRef color) { return std::exchange(d_->s.text, color); }
ColorRef Dc::textColor() const { return d_->s.text; }
ColorRef Dc::setBkColor(ColorRef color) { return std::exchange(d_->s.bk, color); }
ColorRef Dc::bkColor() const { return d_->s.bk; }
void Dc::setBkTransparent(bool transparent) { d_->s.bkMode = transparent ? BkMode::Transparent : BkMode::Opaque; }
BkMode Dc::setBkMode(BkMode mode) { return std::exchange(d_->s.bkMode, mode); }
BkMode Dc::bkMode() const { return d_->s.bkMode; }
Rop2 Dc::setRop2(Rop2 rop) {
    const int r = int(rop);
    // A number outside 1 to 16 that was cast to Rop2 selects CopyPen.
    return std::exchange(d_->s.rop, r >= 1 && r <= 16 ? rop : Rop2::CopyPen);
}
Rop2 Dc::rop2() const { return d_->s.rop; }
u32 Dc::setTextAlign(u32 flags) { return std::exchange(d_->s.align, flags); }
u32 Dc::textAlign() const { return d_->s.align; }
FillMode Dc::setPolyFillMode(FillMode mode) { return std::exchange(d_->s.fill, mode); }
FillMode Dc::polyFillMode() const { return d_->s.fill; }

int Dc::save() {
    d_->saved.push_back(d_->s);
    // The level is the depth of the stack, counted from 1.
    return int(d_->saved.size());
}

bool Dc::restore(int level) {
    const int n = int(d_->saved.size());
    // With three saved states, -1 gives level 3, the newest, and -3 gives level 1. Level 0 and
    // levels beyond the stack are refused without touching the state.
    const int target = level < 0 ? n + level + 1 : level;   // the level to go back to
    if (target < 1 || target > n) return false;
    // Copied before the stack is cut, since the cut removes this entry along with all newer ones.
    d_->s = d_->saved[std::size_t(target - 1)];
    d_->saved.resize(std::size_t(target - 1));
    // The restored state may bring another clip region, so the cached list must go.
    d_->clipChanged();
    return true;
}

// ------------------------------------------------------------------ coordinates

MapMode Dc::setMapMode(MapMode mode) {
    const MapMode old = d_->s.mapMode;
    d_->s.mapMode = mode;
    switch (mode) {
    case MapMode::Text:
        // Only the extents are reset; the origins stay in force.
        d_->s.windowExt = {1, 1};
        d_->s.viewportExt = {1, 1};
        break;
    case MapMode::Twips:
        d_->s.windowExt = {1440, 1440};
        // The negative height makes y grow upwards. At 96 dpi, 1440 twips map to 96 units, so 15
        // twips are one unit; the pixel scale comes in later, in toDevice().
        d_->s.viewportExt = {deviceCaps(DeviceCap::LogPixelsX), -deviceCaps(DeviceCap::LogPixelsY)};
        break;
    // Starts from the extents of the previous mode, as the anisotropic mode does, but evens out
    // their scales.
    case MapMode::Isotropic: d_->adjustIsotropic(); break;
    case MapMode::Anisotropic: break;
    }
    return old;
}
MapMode Dc::mapMode() const { return d_->s.mapMode; }
Point Dc::setWindowOrg(Point p) { return std::exchange(d_->s.windowOrg, p); }
Point Dc::windowOrg() const { return d_->s.windowOrg; }
Point Dc::setViewportOrg(Point p) { return std::exchange(d_->s.viewportOrg, p); }
Point Dc::offsetViewportOrg(int dx, int dy) {
    const Point old = d_->s.viewportOrg;
    d_->s.viewportOrg.offset(dx, dy);
    return old;
}
Point Dc::viewportOrg() const { return d_->s.viewportOrg; }

Size Dc::setWindowExt(Size s) {
    const Size old = d_->s.windowExt;
    if (d_->s.mapMode != MapMode::Isotropic && d_->s.mapMode != MapMode::Anisotropic) return old;
    // A zero extent would lead to a division by zero in the scales and in adjustIsotropic().
    if (s.cx == 0 || s.cy == 0) return old;
    d_->s.windowExt = s;
    // In isotropic mode this can shrink the viewport extent, and it never grows back by itself, so
    // the window extent should be set first. From window 1 x 1, setting viewport 200 x 100 stores
    // 100 x 100, and a following window of 200 x 100 cuts that to 100 x 50. In the other order 200
    // x 100 is kept.
    d_->adjustIsotropic();
    return old;
}
Size Dc::windowExt() const { return d_->s.windowExt; }

Size Dc::setViewportExt(Size s) {
    const Size old = d_->s.viewportExt;
    if (d_->s.mapMode != MapMode::Isotropic && d_->s.mapMode != MapMode::Anisotropic) return old;
    if (s.cx == 0 || s.cy == 0) return old;
    d_->s.viewportExt = s;
    // The stored extent may end up smaller than the one asked for; viewportExt() tells the result.
    d_->adjustIsotropic();
    return old;
}
Size Dc::viewportExt() const { return d_->s.viewportExt; }

// Device units as the callers see them (surface pixels over the scale).
Point Dc::lpToDp(Point p) const {
    const Point d = d_->toDevice(p);
    // Mapped points are whole multiples of the pixel scale, so the division is exact for negative
    // values too.
    return {d.x / d_->pixelScale, d.y / d_->pixelScale};
}
Rect Dc::lpToDp(const Rect& r) const { return Rect(lpToDp(r.topLeft()), lpToDp(r.bottomRight())); }
Point Dc::dpToLp(Point p) const { return d_->toLogical({p.x * d_->pixelScale, p.y * d_->pixelScale}); }
Rect Dc::dpToLp(const Rect& r) const { return Rect(dpToLp(r.topLeft()), dpToLp(r.bottomRight())); }

// ------------------------------------------------------------------ clipping

void Dc::selectClipRegion(const Region& deviceRegion) {
    // Stored in surface pixels, so later changes of the mapping do not move the clip.
    d_->s.clip = d_->toSurface(deviceRegion);
    d_->clipChanged();
}

void Dc::resetClip() {
    d_->s.clip.reset();
    d_->clipChanged();
}

void Dc::intersectClipRect(const Rect& logical) {
    // No clip region means that nothing is cut off, so the whole surface is the region to start
    // from.
    const Region current = d_->s.clip ? *d_->s.clip : Region(d_->surfaceRect());
    d_->s.clip = Region::combine(current, Region(d_->toDeviceRect(logical)), Region::Op::And);
    d_->clipChanged();
}

void Dc::excludeClipRect(const Rect& logical) {
    // Without this start there would be nothing to subtract from when no clip region is set.
    const Region current = d_->s.clip ? *d_->s.clip : Region(d_->surfaceRect());
    d_->s.clip = Region::combine(current, Region(d_->toDeviceRect(logical)), Region::Op::Diff);
    d_->clipChanged();
}

Region Dc::clipRegion() const {
    Region r;
    for (const Rect& c : d_->clip()) r |= Region(c);
    return d_->fromSurface(r);
}

Rect Dc::clipBox() const {
    Rect box;
    for (const Rect& c : d_->clip()) box = unite(box, c);
    // When everything is clipped away the empty box still goes through the mapping, so its corners
    // need not be 0: with a window origin of 50, 50 both are 50, 50. Test for emptiness, not for
    // zeros.
    return Rect(d_->toLogical(box.topLeft()), d_->toLogical(box.bottomRight()));
}

bool Dc::ptVisible(Point logical) const {
    const Point p = d_->toDevice(logical);
    // Tests the top left pixel of the unit's block only.
    return d_->visible(p.x, p.y);
}

// ------------------------------------------------------------------ device

int Dc::deviceCaps(DeviceCap cap) const {
    const Size sz = surfaceSize();
    const DeviceInfo* dev = d_->backend->device();
    const bool raster = !dev;
    // Surfaces without device information count as 96 dpi. Reported values are raised to at least
    // 1, as they are divisors below.
    const int dpiX = raster ? 96 : std::max(1, dev->dpiX), dpiY = raster ? 96 : std::max(1, dev->dpiY);
    switch (cap) {
    case DeviceCap::HorzRes: return sz.cx;
    case DeviceCap::VertRes: return sz.cy;
    case DeviceCap::HorzSize:
        // Computed from the resolution when the device gives no size: 960 units at 96 dpi are 254
        // mm.
        return raster || dev->widthMm <= 0 ? int(std::lround(sz.cx * 25.4 / dpiX)) : dev->widthMm;
    case DeviceCap::VertSize:
        return raster || dev->heightMm <= 0 ? int(std::lround(sz.cy * 25.4 / dpiY)) : dev->heightMm;
    case DeviceCap::BitsPixel: return d_->backend->bitsPerPixel();
    case DeviceCap::LogPixelsX: return dpiX;
    case DeviceCap::LogPixelsY: return dpiY;
    case DeviceCap::Planes: return 1;
    }
    return 0;
}

bool Dc::isPrinting() const {
    const DeviceInfo* dev = d_->backend->device();
    return dev && dev->printing;
}
Size Dc::surfaceSize() const {
    const Size sz = d_->surface();
    // A partly covered unit at the edge is not counted: 101 pixels at pixelScale 2 are 50 units.
    return {sz.cx / d_->pixelScale, sz.cy / d_->pixelScale};
}

// ------------------------------------------------------------------ drawing

Point Dc::moveTo(Point p) { return std::exchange(d_->s.pos, p); }
Point Dc::currentPosition() const { return d_->s.pos; }

void Dc::lineTo(Point p) {
    const Point from = d_->s.pos;
    d_->s.pos = p;
    const Point line[2] = {from, p};
    // polyline() maps both ends and shifts a wide pen, so the position is kept in logical units
    // and follows later changes of the mapping.
    polyline(line, 2);
    d_->s.pos = p;
}

namespace {
// The points in device units, in a buffer the context keeps for the next call.
std::vector<Point>& devicePoints(Dc::Impl& d, const Point* points, int count) {
    // The buffer is shared by all calls on this context: the result is valid only until the next
    // one, and callers may change it in place without touching the caller's points. The count must
    // not be negative; both callers have turned away anything below 2.
    std::vector<Point>& dp = d.points;
    dp.resize(static_cast<std::size_t>(count));
    if (d.identity()) std::copy_n(points, count, dp.begin());
    else
        for (int i = 0; i < count; ++i) dp[std::size_t(i)] = d.toDevice(points[i]);
    return dp;
}
} // namespace

void Dc::polyline(const Point* points, int count) {
    if (!points || count < 2) return;
    std::vector<Point>& dp = devicePoints(*d_, points, count);
    // (A one-unit pen is drawn block by block from the points as they are.)
    if (const int shift = d_->penShift(); shift != 0 && d_->unitPenWidth() > 1)
        for (Point& q : dp) q.offset(shift, shift);
    d_->backend->polyline(dp);
}

void Dc::polygon(const Point* points, int count) {
    if (!points || count < 2) return;
    d_->backend->polygon(devicePoints(*d_, points, count));
}

void Dc::rectangle(const Rect& r0) {
    Rect r = d_->toDeviceRect(r0);
    if (r.isEmpty()) return;
    if (const int k = d_->pixelScale; k > 1) {
        // The blocks of the 100 % rectangle: its border (or, without a pen,
        // the one unit smaller fill) on whole blocks.
        if (d_->penNull()) {
            // The backend itself leaves out one pixel at the right and bottom when there is no
            // pen, but a whole unit has to go. At pixelScale 2, 0 to 20 becomes 0 to 19 here and
            // is filled as 0 to 18, which is 9 units.
            r.right -= k - 1;
            r.bottom -= k - 1;
        } else {
            const int u = d_->unitPenWidth(), w = u * k;
            // Moves the edges so that the centred pen lands on whole blocks. One unit at
            // pixelScale 3 gives near = 1 and far = 0 - 1 = -1, so 0 to 30 becomes 1 to 29: the
            // left line covers pixels 0 to 2 and the right one, centred on 28, covers 27 to 29.
            const int near = d_->penShift(), far = k * ((u - 1) / 2) - (w - 1) / 2;
            r = Rect(r.left + near, r.top + near, r.right + far, r.bottom + far);
        }
    }
    d_->backend->rectangle(r);
}

void Dc::ellipse(const Rect& r0) {
    const Rect r = d_->toDeviceRect(r0);
    if (r.isEmpty()) return;
    d_->backend->ellipse(r);
}

void Dc::fillRect(const Rect& r, ColorRef color) { fillRect(r, Brush::solid(color)); }

void Dc::fillRect(const Rect& r0, const Brush& brush) {
    const Rect r = d_->toDeviceRect(r0);
    if (r.isEmpty() || brush.kind == Brush::Kind::Null) return;
    d_->backend->fillRect(r, brush);
}

void Dc::fillRegion(const Region& deviceRegion, const Brush& brush) {
    if (brush.kind == Brush::Kind::Null) return;
    d_->backend->fillRegion(d_->toSurface(deviceRegion), brush);
}

void Dc::frameRect(const Rect& r0, const Brush& brush) {
    const Rect r = d_->toDeviceRect(r0);
    if (r.isEmpty() || brush.kind == Brush::Kind::Null) return;
    Rect inner = r;
    // The border is one unit thick, which is pixelScale pixels.
    inner.deflate(d_->pixelScale, d_->pixelScale);
    d_->backend->fillRegion(Region::combine(Region(r), Region(inner), Region::Op::Diff), brush);
}

void Dc::invertRect(const Rect& r0) { d_->backend->invertRegion(Region(d_->toDeviceRect(r0))); }

void Dc::invertRegion(const Region& deviceRegion) { d_->backend->invertRegion(d_->toSurface(deviceRegion)); }

void Dc::drawFocusRect(const Rect& r0) {
    const Rect r = d_->toDeviceRect(r0);
    if (r.isEmpty()) return;
    d_->backend->focusRect(r);
}

void Dc::patBlt(const Rect& r, BlitOp op) {
    if (op == BlitOp::DstInvert) {
        invertRect(r);
        return;
    }
    const Rect dr = d_->toDeviceRect(r);
    // There is no source here, so an operation that reads one is turned away.
    if (dr.isEmpty() || detail::needsSource(op)) return;
    // The backend stands in as its own source only to fill the parameter; the operation does not
    // read it.
    d_->backend->blit(dr, *d_->backend, Rect(), op);
}

void Dc::setPixel(Point p, ColorRef color) {
    const Point dp = d_->toDevice(p);
    const int k = d_->pixelScale;
    // At larger scales one logical point sets the whole block of its unit.
    if (k == 1) d_->backend->setPixel(dp, color);
    else
        for (int y = 0; y < k; ++y)
            for (int x = 0; x < k; ++x) d_->backend->setPixel({dp.x + x, dp.y + y}, color);
}

ColorRef Dc::getPixel(Point p) const {
    const Point dp = d_->toDevice(p);
    // Only the surface counts, not the clip, so clipped pixels can still be read. The value
    // returned outside cannot be a plain colour, which has just 24 bits.
    if (!d_->surfaceRect().contains(dp)) return 0xFFFFFFFF;
    return d_->backend->getPixel(dp);
}

void Dc::bitBlt(Point dst, Size size, const Dc& src, Point srcPoint, BlitOp op) {
    // The same logical size is mapped by each context on its own, so contexts with different
    // scales stretch the picture: 10 units from a context at pixelScale 1 fill 20 pixels at
    // pixelScale 2.
    stretchBlt(Rect(dst, size), src, Rect(srcPoint, size), op);
}

void Dc::stretchBlt(const Rect& dst, const Dc& src, const Rect& srcRect, BlitOp op) {
    const Rect dr = d_->toDeviceRect(dst);
    const Rect sr = src.d_->toDeviceRect(srcRect);
    // Where the two rectangles overlap, a direct copy could read pixels it has already
    // overwritten.
    if (&src == this && !sr.isEmpty()) {
        // Copy within one surface: read from a snapshot.
        Bitmap snapshot(sr.width(), sr.height());
        // Declared after the snapshot so that it ends first, since its backend refers to the
        // snapshot's image. Its mapping is untouched, so the rectangles are in surface pixels.
        Dc tmp(snapshot);
        const Rect whole(0, 0, sr.width(), sr.height());
        if (d_->backend->raster()) tmp.d_->backend->blit(whole, *d_->backend, sr, BlitOp::SrcCopy);
        if (!dr.isEmpty()) d_->backend->blit(dr, *tmp.d_->backend, whole, op);
        return;
    }
    if (dr.isEmpty()) return;
    // An operation that ignores the source goes ahead whatever the source is.
    if (detail::needsSource(op) && (!src.d_->backend->raster() || sr.isEmpty())) return;
    d_->backend->blit(dr, *src.d_->backend, sr, op);
}

void Dc::drawIcon(Point p, int iconId) {
    // The image is picked for the pixel scale, and only the position goes through the mapping. An
    // id without an image draws nothing.
    const QImage* icon = detail::iconImage(iconId, d_->pixelScale);
    if (!icon) return;
    d_->backend->drawIcon(d_->toDevice(p), *icon);
}

// ------------------------------------------------------------------ text

void Dc::textOut(Point p, std::string_view text) { extTextOut(p, 0, nullptr, text); }

void Dc::extTextOut(Point p, u32 options, const Rect* rect, std::string_view text) {
    std::optional<Rect> opaque, clipTo;
    // Either option without a rectangle is ignored; the backend then gets a null pointer, meaning
    // no background fill or no clipping.
    if ((options & eto::Opaque) && rect) opaque = d_->toDeviceRect(*rect);
    if ((options & eto::Clipped) && rect) clipTo = d_->toDeviceRect(*rect);
    d_->backend->drawText(d_->toDevice(p), text, opaque ? &*opaque : nullptr, clipTo ? &*clipTo : nullptr);
}

Size Dc::tabbedTextExtent(std::string_view text, int tabInterval) const {
    // The lower bound of 1 keeps the default interval above 0, as it is a divisor below.
    // tabbedTextOut() must use the same rule, or text would not fit the extent measured here.
    const int tab = tabInterval > 0 ? tabInterval : 8 * std::max(1, textMetrics().aveCharWidth);
    int x = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t t = text.find('\t', start);
        x += textExtent(text.substr(start, t == std::string_view::npos ? std::string_view::npos : t - start)).cx;
        if (t == std::string_view::npos) break;
        // Moves to the next stop strictly to the right: with stops every 40 units, 39 goes to 40
        // but 40 goes to 80.
        x = (x / tab + 1) * tab;
        start = t + 1;
    }
    return {x, textMetrics().height};
}

Size Dc::tabbedTextOut(Point p, std::string_view text, int tabInterval) {
    const int tab = tabInterval > 0 ? tabInterval : 8 * std::max(1, textMetrics().aveCharWidth);
    // The parts are placed by their left edges, so centred or right alignment would shift each one
    // by its own width. The vertical alignment stays, and the old flags come back at the end.
    const u32 oldAlign = setTextAlign((d_->s.align & ~ta::HorizontalMask) | ta::Left);
    int x = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t t = text.find('\t', start);
        const std::string_view part = text.substr(start, t == std::string_view::npos ? std::string_view::npos : t - start);
        // Neighbouring tabs give empty parts, which only move x on to the next stop.
        if (!part.empty()) textOut(Point{p.x + x, p.y}, part);
        x += textExtent(part).cx;
        if (t == std::string_view::npos) break;
        x = (x / tab + 1) * tab;
        start = t + 1;
    }
    setTextAlign(oldAlign);
    return {x, textMetrics().height};
}

Size Dc::textExtent(std::string_view text) const {
    const QFont f = d_->qFont();
    const QFontMetrics fm = d_->metrics(f);
    // Measures the string that layoutText() would draw, which may differ from the raw text.
    const QString s = detail::drawnText(d_->s.font, text);
    return {d_->toLogicalX(fm.horizontalAdvance(s)), d_->toLogicalY(fm.height())};
}

TextMetrics Dc::textMetrics() const {
    const QFont f = d_->qFont();
    const QFontMetrics fm = d_->metrics(f);
    TextMetrics m;
    m.height = d_->toLogicalY(fm.height());
    m.ascent = d_->toLogicalY(fm.ascent());
    m.descent = d_->toLogicalY(fm.descent());
    // The part of the line height beyond the font's pixel size: 16 over 13 gives 3 pixels,
    // converted to logical units.
    m.internalLeading = d_->toLogicalY(std::max(0, fm.height() - f.pixelSize()));
    m.externalLeading = d_->toLogicalY(std::max(0, fm.leading()));
    m.aveCharWidth = d_->toLogicalX(fm.averageCharWidth());
    m.maxCharWidth = d_->toLogicalX(fm.maxWidth());
    // A weight that was not set is reported as 400.
    m.weight = d_->s.font.weight <= 0 ? 400 : d_->s.font.weight;
    m.italic = d_->s.font.italic != 0;
    return m;
}

const std::vector<DrawRecord>& Dc::records() const {
    // Lets contexts that record nothing return a reference that stays valid.
    static const std::vector<DrawRecord> none;
    const std::vector<DrawRecord>* r = d_->backend->records();
    return r ? *r : none;
}

void Dc::clearRecords() {
    if (std::vector<DrawRecord>* r = d_->backend->records()) r->clear();
}

} // namespace plat
