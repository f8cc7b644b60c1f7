#include "platform/gdi/dc.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dibsection.h"
#include "platform/gdi/font_p.h"
#include "platform/gdi/icon_p.h"

namespace plat {

namespace {

enum class Kind { Image, Dib, Mono, Vector, Recording };

struct State {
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

// How pixels are written: a solid value, a hatch (pattern pixels in `fg`,
// the others in `bg` or left), or the inverse of the destination.
struct Ink {
    enum class Kind { Solid, Hatch, Invert };
    Kind kind = Kind::Solid;
    u32 fg = 0;
    u32 bg = 0;
    bool bgOpaque = false;
    HatchStyle hatch = HatchStyle::Horizontal;
    Rop2 rop = Rop2::CopyPen;
};

bool hatchSet(HatchStyle h, int x, int y) {
    const int px = x & 7, py = y & 7;
    switch (h) {
    case HatchStyle::Horizontal: return py == 0;
    case HatchStyle::Vertical: return px == 0;
    case HatchStyle::ForwardDiagonal: return ((px - py) & 7) == 0;
    case HatchStyle::BackwardDiagonal: return ((px + py) & 7) == 7;
    case HatchStyle::Cross: return px == 0 || py == 0;
    case HatchStyle::DiagonalCross: return ((px - py) & 7) == 0 || ((px + py) & 7) == 7;
    }
    return false;
}

u32 applyRop(Rop2 rop, u32 p, u32 d) {
    const unsigned t = unsigned(rop) - 1;
    u32 r = 0;
    if (t & 1) r |= ~p & ~d;
    if (t & 2) r |= ~p & d;
    if (t & 4) r |= p & ~d;
    if (t & 8) r |= p & d;
    return r;
}

// The on and off runs of the pen styles, in pixels.
const std::vector<int>& stylePattern(PenStyle s) {
    static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (s) {
    case PenStyle::Dash: return dash;
    case PenStyle::Dot: return dot;
    case PenStyle::DashDot: return dashDot;
    case PenStyle::DashDotDot: return dashDotDot;
    default: return none;
    }
}

struct StyleCursor {
    const std::vector<int>* pattern = nullptr;
    int total = 0;
    int phase = 0;
    explicit StyleCursor(PenStyle s) : pattern(&stylePattern(s)) {
        for (int n : *pattern) total += n;
    }
    // Whether the next pixel is drawn (advances).
    bool next() {
        if (total == 0) return true;
        int p = phase;
        phase = (phase + 1) % total;
        for (std::size_t i = 0; i < pattern->size(); ++i) {
            if (p < (*pattern)[i]) return i % 2 == 0;
            p -= (*pattern)[i];
        }
        return true;
    }
};

// The pixels of a one-pixel line from a up to but not including b.
void bresenham(Point a, Point b, StyleCursor& style, std::vector<Point>& on, std::vector<Point>& off) {
    int x = a.x, y = a.y;
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    while (x != b.x || y != b.y) {
        (style.next() ? on : off).push_back({x, y});
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The pixels whose centres lie within width / 2 of the segment (round ends);
// even widths are centred half a pixel up and left, so that a two-pixel line
// covers its own row and the one above.
void wideSegment(Point a, Point b, int width, std::vector<Region::Span>& out) {
    const double shift = (width % 2 == 0) ? -0.5 : 0.0;
    const double ax = a.x + shift, ay = a.y + shift, bx = b.x + shift, by = b.y + shift;
    const double h = width / 2.0, h2 = h * h + 1e-9;
    const double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
    const int y0 = int(std::floor(std::min(ay, by) - h)), y1 = int(std::ceil(std::max(ay, by) + h));
    const int x0 = int(std::floor(std::min(ax, bx) - h)), x1 = int(std::ceil(std::max(ax, bx) + h));
    for (int y = y0; y <= y1; ++y) {
        int first = 0, last = -1;
        bool any = false;
        for (int x = x0; x <= x1; ++x) {
            double t = len2 > 0 ? ((x - ax) * vx + (y - ay) * vy) / len2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x - (ax + t * vx), ey = y - (ay + t * vy);
            if (ex * ex + ey * ey <= h2) {
                if (!any) first = x;
                last = x;
                any = true;
            }
        }
        if (any) out.push_back({y, first, last + 1});
    }
}

// Pixels inside the ellipse inscribed in r (right/bottom excluded).
bool inEllipse(const Rect& r, int x, int y, double shrink) {
    const double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    const double rx = r.width() / 2.0 - shrink, ry = r.height() / 2.0 - shrink;
    if (rx <= 0 || ry <= 0) return false;
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v < 1.0;
}

QColor qColor(ColorRef c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

} // namespace

struct Dc::Impl {
    Kind kind = Kind::Image;
    QImage* image = nullptr;
    DibSection* dib = nullptr;
    MonoBitmap* mono = nullptr;
    QPainter* vec = nullptr;
    DeviceInfo dev;
    State s;
    std::vector<State> saved;
    Rect limit;   // device; empty: none
    std::function<void(const Rect&)> onDone;
    Rect touched;
    std::vector<DrawRecord> records;
    std::unique_ptr<QPainter> ownPainter;
    std::unique_ptr<QImage> scratch;
    mutable std::vector<Rect> clipRects;
    mutable bool clipDirty = true;

    bool raster() const { return kind == Kind::Image || kind == Kind::Dib || kind == Kind::Mono; }

    Size surface() const {
        switch (kind) {
        case Kind::Image: return {image->width(), image->height()};
        case Kind::Dib: return dib->isCreated() ? Size{dib->width(), std::max(0, dib->height())} : Size{};
        case Kind::Mono: return {mono->width(), mono->height()};
        default: return {dev.width, dev.height};
        }
    }
    Rect surfaceRect() const { return Rect(Point{0, 0}, surface()); }

    // ---- mapping
    double scaleX() const { return double(s.viewportExt.cx) / double(s.windowExt.cx); }
    double scaleY() const { return double(s.viewportExt.cy) / double(s.windowExt.cy); }
    Point toDevice(Point p) const {
        return {int(std::floor((p.x - s.windowOrg.x) * scaleX() + 0.5)) + s.viewportOrg.x,
                int(std::floor((p.y - s.windowOrg.y) * scaleY() + 0.5)) + s.viewportOrg.y};
    }
    Point toLogical(Point p) const {
        return {int(std::floor((p.x - s.viewportOrg.x) / scaleX() + 0.5)) + s.windowOrg.x,
                int(std::floor((p.y - s.viewportOrg.y) / scaleY() + 0.5)) + s.windowOrg.y};
    }
    Rect toDeviceRect(const Rect& r) const { return Rect(toDevice(r.topLeft()), toDevice(r.bottomRight())).normalised(); }
    int lengthX(int v) const { return int(std::floor(std::abs(v * scaleX()) + 0.5)); }
    int lengthY(int v) const { return int(std::floor(std::abs(v * scaleY()) + 0.5)); }
    int toLogicalX(int v) const { return int(std::floor(std::abs(v / scaleX()) + 0.5)); }
    int toLogicalY(int v) const { return int(std::floor(std::abs(v / scaleY()) + 0.5)); }
    int penWidth() const {
        if (s.pen.width <= 0) return 1;
        return std::max(1, lengthX(s.pen.width));
    }
    int deviceFontHeight() const {
        if (s.font.height == 0) return 0;
        const int h = std::max(1, lengthY(s.font.height));
        return s.font.height < 0 ? -h : h;
    }
    void adjustIsotropic() {
        if (s.mapMode != MapMode::Isotropic) return;
        Size& v = s.viewportExt;
        const Size w = s.windowExt;
        const double fx = std::abs(double(v.cx) / w.cx), fy = std::abs(double(v.cy) / w.cy);
        auto mulDiv = [](long long a, long long b, long long c) { return int((a * b + c / 2) / c); };
        if (fx > fy) v.cx = (v.cx < 0 ? -1 : 1) * std::max(1, mulDiv(std::abs(w.cx), std::abs(v.cy), std::abs(w.cy)));
        else if (fy > fx) v.cy = (v.cy < 0 ? -1 : 1) * std::max(1, mulDiv(std::abs(w.cy), std::abs(v.cx), std::abs(w.cx)));
    }

    // ---- clipping
    const std::vector<Rect>& clip() const {
        if (!clipDirty) return clipRects;
        Rect base = surfaceRect();
        if (!limit.isEmpty()) base = intersect(base, limit);
        clipRects.clear();
        if (s.clip) {
            clipRects = Region::combine(Region(base), *s.clip, Region::Op::And).rects();
        } else if (!base.isEmpty()) {
            clipRects.push_back(base);
        }
        clipDirty = false;
        return clipRects;
    }
    bool visible(int x, int y) const {
        for (const Rect& r : clip())
            if (r.contains({x, y})) return true;
        return false;
    }
    void clipChanged() {
        clipDirty = true;
        if (kind == Kind::Vector) applyVectorClip();
    }
    void applyVectorClip() {
        if (!vec) return;
        if (!s.clip && limit.isEmpty()) {
            vec->setClipping(false);
            return;
        }
        QRegion rg;
        for (const Rect& r : clip()) rg += QRect(r.left, r.top, r.width(), r.height());
        vec->setClipRegion(rg);
    }

    // ---- pixel values: RGB bits (0xRRGGBB) on images, indices on index bitmaps
    u32 value(ColorRef c) const {
        if (isPaletteIndex(c)) {
            const int i = int(c & 0xFF);
            if (kind == Kind::Dib) return u32(i);
            if (!s.palette) return 0;
            const PaletteEntry e = s.palette->entry(i);
            if (kind == Kind::Mono) return nearWhite(rgb(e.red, e.green, e.blue));
            return (u32(e.red) << 16) | (u32(e.green) << 8) | e.blue;
        }
        if (kind == Kind::Mono) return nearWhite(c);
        if (kind == Kind::Dib) return s.palette ? u32(s.palette->nearestIndex(redOf(c), greenOf(c), blueOf(c))) : 0;
        return (u32(redOf(c)) << 16) | (u32(greenOf(c)) << 8) | blueOf(c);
    }
    ColorRef resolve(ColorRef c) const {
        if (!isPaletteIndex(c)) return c & 0xFFFFFF;
        if (!s.palette) return 0;
        const PaletteEntry e = s.palette->entry(int(c & 0xFF));
        return rgb(e.red, e.green, e.blue);
    }
    // A monochrome surface takes the nearer of black (0) and white (1).
    static u32 nearWhite(ColorRef c) { return u32(redOf(c)) + greenOf(c) + blueOf(c) >= 383 ? 1u : 0u; }
    u32 mask() const { return kind == Kind::Dib ? 0xFFu : kind == Kind::Mono ? 1u : 0xFFFFFFu; }
    u8* row(int y) const {
        if (kind == Kind::Image) return image->scanLine(y);
        if (kind == Kind::Mono) return mono->row(y);
        return dib->bits() + std::size_t(dib->height() - 1 - y) * dib->stride();
    }
    u32 read(const u8* r, int x) const {
        if (kind == Kind::Image) return reinterpret_cast<const u32*>(r)[x] & 0xFFFFFF;
        if (kind == Kind::Mono) return (r[x >> 3] >> (7 - (x & 7))) & 1u;
        return r[x];
    }
    void write(u8* r, int x, u32 v) const {
        if (kind == Kind::Image) {
            reinterpret_cast<u32*>(r)[x] = 0xFF000000u | (v & 0xFFFFFF);
        } else if (kind == Kind::Mono) {
            const u8 m = u8(0x80 >> (x & 7));
            r[x >> 3] = (v & 1) ? u8(r[x >> 3] | m) : u8(r[x >> 3] & ~m);
        } else {
            r[x] = u8(v);
        }
    }
    ColorRef colorOfValue(u32 v) const {
        if (kind == Kind::Image) return rgb(u8(v >> 16), u8(v >> 8), u8(v));
        if (kind == Kind::Mono) return v ? rgb(255, 255, 255) : rgb(0, 0, 0);
        if (!s.palette) return 0;
        const PaletteEntry e = s.palette->entry(int(v));
        return rgb(e.red, e.green, e.blue);
    }
    // The RGB value of a pixel whatever the surface (0xRRGGBB).
    u32 rgbAt(int x, int y) const {
        const u32 v = read(row(y), x);
        if (kind == Kind::Image) return v;
        const ColorRef c = colorOfValue(v);
        return (u32(redOf(c)) << 16) | (u32(greenOf(c)) << 8) | blueOf(c);
    }

    void touch(const Rect& r) { touched = unite(touched, r); }

    void plot(u8* r, int x, int y, const Ink& ink) const {
        u32 src = ink.fg;
        if (ink.kind == Ink::Kind::Hatch && !hatchSet(ink.hatch, x, y)) {
            if (!ink.bgOpaque) return;
            src = ink.bg;
        }
        const u32 d = read(r, x);
        const u32 out = ink.kind == Ink::Kind::Invert ? ~d : applyRop(ink.rop, src, d);
        write(r, x, out & mask());
    }
    void paintRect(const Rect& r0, const Ink& ink) {
        const Rect r = r0.normalised();
        if (r.isEmpty()) return;
        for (const Rect& c : clip()) {
            const Rect q = intersect(r, c);
            if (q.isEmpty()) continue;
            for (int y = q.top; y < q.bottom; ++y) {
                u8* rw = row(y);
                for (int x = q.left; x < q.right; ++x) plot(rw, x, y, ink);
            }
            touch(q);
        }
    }
    void paintRegion(const Region& rg, const Ink& ink) {
        for (const Rect& r : rg.rects()) paintRect(r, ink);
    }
    void paintPixels(const std::vector<Point>& pts, const Ink& ink) {
        for (const Point& p : pts) {
            if (!visible(p.x, p.y)) continue;
            plot(row(p.y), p.x, p.y, ink);
            touch(Rect(p, Size{1, 1}));
        }
    }

    Ink solid(ColorRef c, Rop2 rop) const { return Ink{Ink::Kind::Solid, value(c), 0, false, HatchStyle::Horizontal, rop}; }
    Ink brushInk(const Brush& b, Rop2 rop) const {
        Ink ink = solid(b.color, rop);
        if (b.kind == Brush::Kind::Hatched) {
            ink.kind = Ink::Kind::Hatch;
            ink.hatch = b.hatch;
            ink.bg = value(s.bk);
            ink.bgOpaque = s.bkMode == BkMode::Opaque;
        }
        return ink;
    }

    // ---- outlines with the current pen, device points
    bool penNull() const { return s.pen.style == PenStyle::Null; }
    // Draws connected lines; a closed outline also joins the last point to the first.
    void strokeRaster(const std::vector<Point>& dp, bool closed) {
        if (penNull() || dp.size() < 2) return;
        const int w = penWidth();
        if (w <= 1) {
            StyleCursor style(s.pen.style);
            std::vector<Point> on, off;
            for (std::size_t i = 0; i + 1 < dp.size(); ++i) bresenham(dp[i], dp[i + 1], style, on, off);
            if (closed) bresenham(dp.back(), dp.front(), style, on, off);
            paintPixels(on, solid(s.pen.color, s.rop));
            if (s.bkMode == BkMode::Opaque && !off.empty()) paintPixels(off, solid(s.bk, s.rop));
            return;
        }
        std::vector<Region::Span> spans;
        for (std::size_t i = 0; i + 1 < dp.size(); ++i) wideSegment(dp[i], dp[i + 1], w, spans);
        if (closed) wideSegment(dp.back(), dp.front(), w, spans);
        paintRegion(Region::fromSpans(std::move(spans)), solid(s.pen.color, s.rop));
    }
    Region outlineRegion(const std::vector<Point>& dp, bool closed) const {
        std::vector<Region::Span> spans;
        if (penNull() || dp.size() < 2) return {};
        const int w = penWidth();
        if (w <= 1) {
            StyleCursor style(PenStyle::Solid);
            std::vector<Point> on, off;
            for (std::size_t i = 0; i + 1 < dp.size(); ++i) bresenham(dp[i], dp[i + 1], style, on, off);
            if (closed) bresenham(dp.back(), dp.front(), style, on, off);
            for (const Point& p : on) spans.push_back({p.y, p.x, p.x + 1});
        } else {
            for (std::size_t i = 0; i + 1 < dp.size(); ++i) wideSegment(dp[i], dp[i + 1], w, spans);
            if (closed) wideSegment(dp.back(), dp.front(), w, spans);
        }
        return Region::fromSpans(std::move(spans));
    }

    // ---- vector devices
    QPen qPen() const {
        if (penNull()) return QPen(Qt::NoPen);
        QPen p(qColor(resolve(s.pen.color)));
        p.setWidth(s.pen.width <= 0 ? 0 : penWidth());
        switch (s.pen.style) {
        case PenStyle::Dash: p.setStyle(Qt::DashLine); break;
        case PenStyle::Dot: p.setStyle(Qt::DotLine); break;
        case PenStyle::DashDot: p.setStyle(Qt::DashDotLine); break;
        case PenStyle::DashDotDot: p.setStyle(Qt::DashDotDotLine); break;
        default: break;
        }
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
        return p;
    }
    QBrush qBrush(const Brush& b) const {
        if (b.kind == Brush::Kind::Null) return QBrush(Qt::NoBrush);
        if (b.kind == Brush::Kind::Solid) return QBrush(qColor(resolve(b.color)));
        static const Qt::BrushStyle styles[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(qColor(resolve(b.color)), styles[int(b.hatch)]);
    }
    void vecFillRect(const Rect& r, const Brush& b) {
        if (b.kind == Brush::Kind::Null || r.isEmpty()) return;
        const QRect q(r.left, r.top, r.width(), r.height());
        if (b.kind == Brush::Kind::Hatched && s.bkMode == BkMode::Opaque) vec->fillRect(q, qColor(resolve(s.bk)));
        vec->fillRect(q, qBrush(b));
    }

    DrawRecord record(DrawRecord::Kind k) {
        DrawRecord r;
        r.kind = k;
        r.font = s.font;
        r.deviceFontHeight = deviceFontHeight();
        r.align = s.align;
        return r;
    }

    // ---- text
    QFont qFont() const { return detail::qtFont(s.font, deviceFontHeight()); }
    QFontMetrics metrics(const QFont& f) const {
        if (kind == Kind::Vector && vec && vec->device()) return QFontMetrics(f, vec->device());
        return QFontMetrics(f);
    }
    void drawText(Point lp, std::string_view utf8, const Rect* opaque, const Rect* clipTo) {
        const Point o = toDevice(lp);
        if (kind == Kind::Recording) {
            DrawRecord r = record(DrawRecord::Kind::Text);
            r.points = {o};
            r.text = std::string(utf8);
            r.color = resolve(s.text);
            if (opaque) r.rect = toDeviceRect(*opaque);
            records.push_back(std::move(r));
            return;
        }
        if (opaque) {
            const Rect dr = toDeviceRect(*opaque);
            if (raster()) paintRect(dr, solid(s.bk, Rop2::CopyPen));
            else if (vec) vecFillRect(dr, Brush::solid(s.bk));
        }
        const QString text = detail::drawnText(s.font, utf8);
        if (text.isEmpty()) return;
        const QFont f = qFont();
        const QFontMetrics fm = metrics(f);
        const int w = fm.horizontalAdvance(text), h = fm.height(), asc = fm.ascent();
        int ax = 0, ay = 0;
        switch (s.align & ta::HorizontalMask) {
        case ta::Center: ax = -w / 2; break;
        case ta::Right: ax = -w; break;
        default: break;
        }
        switch (s.align & ta::VerticalMask) {
        case ta::Baseline: ay = -asc; break;
        case ta::Bottom: ay = -h; break;
        default: break;
        }
        QTransform t;
        t.translate(o.x, o.y);
        t.rotate(-s.font.escapement / 10.0);
        const QRectF cell(ax, ay, w, h);
        const bool bkBox = s.bkMode == BkMode::Opaque;

        if (kind == Kind::Vector) {
            if (!vec) return;
            vec->save();
            if (clipTo) {
                const Rect c = toDeviceRect(*clipTo);
                vec->setClipRect(QRect(c.left, c.top, c.width(), c.height()), Qt::IntersectClip);
            }
            vec->setTransform(t, true);
            if (bkBox) vec->fillRect(cell, qColor(resolve(s.bk)));
            vec->setFont(f);
            vec->setPen(qColor(resolve(s.text)));
            vec->drawText(QPointF(ax, ay + asc), text);
            vec->restore();
            return;
        }

        // Raster: the glyphs (red) and the background box (blue) on a mask,
        // written through the clip in the text and background values.
        const int margin = h / 2 + 2;
        QRect bb = t.mapRect(cell).toAlignedRect().adjusted(-margin, -margin, margin, margin);
        Rect area = surfaceRect();
        if (clipTo) area = intersect(area, toDeviceRect(*clipTo));
        bb = bb.intersected(QRect(area.left, area.top, area.width(), area.height()));
        if (bb.isEmpty()) return;
        QImage m(bb.size(), QImage::Format_ARGB32_Premultiplied);
        m.fill(0);
        {
            QPainter p(&m);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.translate(-bb.left(), -bb.top());
            p.setTransform(t, true);
            if (bkBox) p.fillRect(cell, QColor(0, 0, 255));
            p.setFont(f);
            p.setPen(QColor(255, 0, 0));
            p.drawText(QPointF(ax, ay + asc), text);
        }
        const Ink fg = solid(s.text, Rop2::CopyPen), bg = solid(s.bk, Rop2::CopyPen);
        for (int y = 0; y < m.height(); ++y) {
            const QRgb* mr = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            const int dy = bb.top() + y;
            u8* rw = nullptr;
            for (int x = 0; x < m.width(); ++x) {
                const QRgb c = mr[x];
                const bool ink = qRed(c) > 127, box = qBlue(c) > 127;
                if (!ink && !box) continue;
                const int dx = bb.left() + x;
                if (!visible(dx, dy)) continue;
                if (!rw) rw = row(dy);
                plot(rw, dx, dy, ink ? fg : bg);
                touch(Rect(dx, dy, dx + 1, dy + 1));
            }
        }
    }

    // ---- blits: a source value at a source device pixel
    static u32 rgbBits(ColorRef c) { return (u32(redOf(c)) << 16) | (u32(greenOf(c)) << 8) | blueOf(c); }
    // The RGB value a source pixel has on this context (a monochrome source
    // expanded with this context's text and background colours).
    u32 sourceRgb(const Impl& src, int sx, int sy) const {
        if (src.kind == Kind::Mono) return rgbBits(resolve(src.read(src.row(sy), sx) ? s.bk : s.text));
        return src.rgbAt(sx, sy);
    }
    void blit(const Rect& dstDev, const Impl& src, const Rect& srcDev, BlitOp op) {
        if (dstDev.isEmpty()) return;
        const bool needSrc = op == BlitOp::SrcCopy || op == BlitOp::SrcAnd || op == BlitOp::SrcPaint ||
                             op == BlitOp::SrcInvert || op == BlitOp::NotSrcCopy;
        if (needSrc && (!src.raster() || srcDev.isEmpty())) return;
        if (kind == Kind::Recording) {
            DrawRecord r = record(DrawRecord::Kind::Blit);
            r.rect = dstDev;
            records.push_back(std::move(r));
            return;
        }
        const Rect srcSurface = src.surfaceRect();
        if (kind == Kind::Vector) {
            if (!vec) return;
            if (!needSrc) {
                if (op == BlitOp::PatCopy) vecFillRect(dstDev, s.brush);
                else if (op == BlitOp::Blackness || op == BlitOp::Whiteness)
                    vec->fillRect(QRect(dstDev.left, dstDev.top, dstDev.width(), dstDev.height()),
                                  op == BlitOp::Blackness ? Qt::black : Qt::white);
                return;
            }
            // The destination cannot be read back: pixels that leave it as it
            // is (white for SrcAnd, black for SrcPaint and SrcInvert) are left
            // out, the others are painted in the source colour. A marker's
            // SrcAnd and SrcPaint thus paint its symbol and nothing around it.
            QImage img(srcDev.width(), srcDev.height(), QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            for (int y = 0; y < srcDev.height(); ++y)
                for (int x = 0; x < srcDev.width(); ++x) {
                    const int sx = srcDev.left + x, sy = srcDev.top + y;
                    if (!srcSurface.contains({sx, sy})) continue;
                    u32 v = sourceRgb(src, sx, sy);
                    if (op == BlitOp::NotSrcCopy) v = ~v & 0xFFFFFF;
                    if (op == BlitOp::SrcAnd && v == 0xFFFFFF) continue;
                    if ((op == BlitOp::SrcPaint || op == BlitOp::SrcInvert) && v == 0) continue;
                    img.setPixel(x, y, 0xFF000000u | v);
                }
            vec->drawImage(QRect(dstDev.left, dstDev.top, dstDev.width(), dstDev.height()), img);
            return;
        }
        const bool indexCopy = kind == Kind::Dib && src.kind == Kind::Dib;
        const Ink pat = brushInk(s.brush, Rop2::CopyPen);
        const u32 black = value(rgb(0, 0, 0)), white = value(rgb(255, 255, 255));
        for (const Rect& c : clip()) {
            const Rect q = intersect(dstDev, c);
            if (q.isEmpty()) continue;
            for (int y = q.top; y < q.bottom; ++y) {
                u8* rw = row(y);
                const int sy = needSrc ? srcDev.top + int((long long)(y - dstDev.top) * srcDev.height() / dstDev.height()) : 0;
                for (int x = q.left; x < q.right; ++x) {
                    u32 sv = 0;
                    if (needSrc) {
                        const int sx = srcDev.left + int((long long)(x - dstDev.left) * srcDev.width() / dstDev.width());
                        if (!srcSurface.contains({sx, sy})) continue;
                        if (indexCopy || (kind == Kind::Mono && src.kind == Kind::Mono)) {
                            sv = src.read(src.row(sy), sx);
                        } else if (kind == Kind::Mono) {
                            // Colour to monochrome: the source's background colour
                            // becomes white, every other colour black.
                            sv = src.rgbAt(sx, sy) == rgbBits(src.resolve(src.s.bk)) ? 1u : 0u;
                        } else if (src.kind == Kind::Mono) {
                            // Monochrome to colour: 1 takes this context's background
                            // colour, 0 its text colour.
                            sv = value(src.read(src.row(sy), sx) ? s.bk : s.text);
                        } else {
                            const u32 v = src.rgbAt(sx, sy);
                            sv = value(rgb(u8(v >> 16), u8(v >> 8), u8(v)));
                        }
                    }
                    const u32 d = read(rw, x);
                    u32 out = d;
                    switch (op) {
                    case BlitOp::SrcCopy: out = sv; break;
                    case BlitOp::SrcAnd: out = sv & d; break;
                    case BlitOp::SrcPaint: out = sv | d; break;
                    case BlitOp::SrcInvert: out = sv ^ d; break;
                    case BlitOp::NotSrcCopy: out = ~sv; break;
                    case BlitOp::DstInvert: out = ~d; break;
                    case BlitOp::PatCopy:
                    case BlitOp::PatInvert: {
                        u32 p = pat.fg;
                        if (pat.kind == Ink::Kind::Hatch && !hatchSet(pat.hatch, x, y)) {
                            if (!pat.bgOpaque) continue;
                            p = pat.bg;
                        }
                        out = op == BlitOp::PatCopy ? p : (p ^ d);
                        break;
                    }
                    case BlitOp::Blackness: out = black; break;
                    case BlitOp::Whiteness: out = white; break;
                    }
                    write(rw, x, out & mask());
                }
            }
            touch(q);
        }
    }
};

// ------------------------------------------------------------------ construction

Dc::Dc(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

Dc::Dc(QImage& image, const Rect& clip, std::function<void(const Rect&)> onDone) : d_(std::make_unique<Impl>()) {
    if (!image.isNull() && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGB32);
    d_->kind = Kind::Image;
    d_->image = &image;
    d_->limit = clip.normalised();
    d_->onDone = std::move(onDone);
}

Dc::Dc(Bitmap& bitmap) : Dc(bitmap.image(), Rect()) {}

Dc::Dc(DibSection& dib, const Palette& palette) : d_(std::make_unique<Impl>()) {
    d_->kind = Kind::Dib;
    d_->dib = &dib;
    d_->s.palette = &palette;
}

Dc::Dc(MonoBitmap& bitmap) : d_(std::make_unique<Impl>()) {
    d_->kind = Kind::Mono;
    d_->mono = &bitmap;
}

Dc::Dc(QPainter& painter, const DeviceInfo& device) : d_(std::make_unique<Impl>()) {
    d_->kind = Kind::Vector;
    d_->vec = &painter;
    d_->dev = device;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
}

Dc Dc::recording(const DeviceInfo& device) {
    auto impl = std::make_unique<Impl>();
    impl->kind = Kind::Recording;
    impl->dev = device;
    return Dc(std::move(impl));
}

void Dc::setPainter(QPainter& painter) {
    if (d_->kind != Kind::Vector) return;
    d_->vec = &painter;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    d_->clipChanged();
}

Dc::Dc(Dc&&) noexcept = default;

Dc::~Dc() {
    if (!d_) return;
    d_->ownPainter.reset();
    if (d_->onDone) d_->onDone(d_->touched.isEmpty() ? Rect() : intersect(d_->touched, d_->surfaceRect()));
}

QPainter& Dc::painter() {
    if (d_->kind == Kind::Vector) return *d_->vec;
    if (!d_->ownPainter) {
        if (d_->kind == Kind::Image && !d_->image->isNull()) {
            d_->ownPainter = std::make_unique<QPainter>(d_->image);
            if (!d_->limit.isEmpty())
                d_->ownPainter->setClipRect(QRect(d_->limit.left, d_->limit.top, d_->limit.width(), d_->limit.height()));
            d_->touch(d_->limit.isEmpty() ? d_->surfaceRect() : d_->limit);
        } else {
            d_->scratch = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
            d_->ownPainter = std::make_unique<QPainter>(d_->scratch.get());
        }
        d_->ownPainter->setRenderHint(QPainter::Antialiasing, false);
        d_->ownPainter->setRenderHint(QPainter::TextAntialiasing, false);
    }
    return *d_->ownPainter;
}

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
    return std::exchange(d_->s.rop, r >= 1 && r <= 16 ? rop : Rop2::CopyPen);
}
Rop2 Dc::rop2() const { return d_->s.rop; }
u32 Dc::setTextAlign(u32 flags) { return std::exchange(d_->s.align, flags); }
u32 Dc::textAlign() const { return d_->s.align; }
FillMode Dc::setPolyFillMode(FillMode mode) { return std::exchange(d_->s.fill, mode); }
FillMode Dc::polyFillMode() const { return d_->s.fill; }

int Dc::save() {
    d_->saved.push_back(d_->s);
    return int(d_->saved.size());
}

bool Dc::restore(int level) {
    const int n = int(d_->saved.size());
    const int target = level < 0 ? n + level + 1 : level;   // the level to go back to
    if (target < 1 || target > n) return false;
    d_->s = d_->saved[std::size_t(target - 1)];
    d_->saved.resize(std::size_t(target - 1));
    d_->clipChanged();
    return true;
}

// ------------------------------------------------------------------ coordinates

MapMode Dc::setMapMode(MapMode mode) {
    const MapMode old = d_->s.mapMode;
    d_->s.mapMode = mode;
    switch (mode) {
    case MapMode::Text:
        d_->s.windowExt = {1, 1};
        d_->s.viewportExt = {1, 1};
        break;
    case MapMode::Twips:
        d_->s.windowExt = {1440, 1440};
        d_->s.viewportExt = {deviceCaps(DeviceCap::LogPixelsX), -deviceCaps(DeviceCap::LogPixelsY)};
        break;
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
    if (s.cx == 0 || s.cy == 0) return old;
    d_->s.windowExt = s;
    d_->adjustIsotropic();
    return old;
}
Size Dc::windowExt() const { return d_->s.windowExt; }

Size Dc::setViewportExt(Size s) {
    const Size old = d_->s.viewportExt;
    if (d_->s.mapMode != MapMode::Isotropic && d_->s.mapMode != MapMode::Anisotropic) return old;
    if (s.cx == 0 || s.cy == 0) return old;
    d_->s.viewportExt = s;
    d_->adjustIsotropic();
    return old;
}
Size Dc::viewportExt() const { return d_->s.viewportExt; }

Point Dc::lpToDp(Point p) const { return d_->toDevice(p); }
Rect Dc::lpToDp(const Rect& r) const { return Rect(d_->toDevice(r.topLeft()), d_->toDevice(r.bottomRight())); }
Point Dc::dpToLp(Point p) const { return d_->toLogical(p); }
Rect Dc::dpToLp(const Rect& r) const { return Rect(d_->toLogical(r.topLeft()), d_->toLogical(r.bottomRight())); }

// ------------------------------------------------------------------ clipping

void Dc::selectClipRegion(const Region& deviceRegion) {
    d_->s.clip = deviceRegion;
    d_->clipChanged();
}

void Dc::resetClip() {
    d_->s.clip.reset();
    d_->clipChanged();
}

void Dc::intersectClipRect(const Rect& logical) {
    const Region current = d_->s.clip ? *d_->s.clip : Region(d_->surfaceRect());
    d_->s.clip = Region::combine(current, Region(d_->toDeviceRect(logical)), Region::Op::And);
    d_->clipChanged();
}

void Dc::excludeClipRect(const Rect& logical) {
    const Region current = d_->s.clip ? *d_->s.clip : Region(d_->surfaceRect());
    d_->s.clip = Region::combine(current, Region(d_->toDeviceRect(logical)), Region::Op::Diff);
    d_->clipChanged();
}

Region Dc::clipRegion() const {
    Region r;
    for (const Rect& c : d_->clip()) r |= Region(c);
    return r;
}

Rect Dc::clipBox() const {
    Rect box;
    for (const Rect& c : d_->clip()) box = unite(box, c);
    return dpToLp(box);
}

bool Dc::ptVisible(Point logical) const {
    const Point p = d_->toDevice(logical);
    return d_->visible(p.x, p.y);
}

// ------------------------------------------------------------------ device

int Dc::deviceCaps(DeviceCap cap) const {
    const Size sz = d_->surface();
    const bool raster = d_->raster();
    const int dpiX = raster ? 96 : std::max(1, d_->dev.dpiX), dpiY = raster ? 96 : std::max(1, d_->dev.dpiY);
    switch (cap) {
    case DeviceCap::HorzRes: return sz.cx;
    case DeviceCap::VertRes: return sz.cy;
    case DeviceCap::HorzSize:
        return raster || d_->dev.widthMm <= 0 ? int(std::lround(sz.cx * 25.4 / dpiX)) : d_->dev.widthMm;
    case DeviceCap::VertSize:
        return raster || d_->dev.heightMm <= 0 ? int(std::lround(sz.cy * 25.4 / dpiY)) : d_->dev.heightMm;
    case DeviceCap::BitsPixel:
        return d_->kind == Kind::Dib ? 8 : d_->kind == Kind::Mono ? 1 : raster ? 32 : d_->dev.bitsPerPixel;
    case DeviceCap::LogPixelsX: return dpiX;
    case DeviceCap::LogPixelsY: return dpiY;
    case DeviceCap::Planes: return 1;
    }
    return 0;
}

bool Dc::isPrinting() const { return !d_->raster() && d_->dev.printing; }
Size Dc::surfaceSize() const { return d_->surface(); }

// ------------------------------------------------------------------ drawing

Point Dc::moveTo(Point p) { return std::exchange(d_->s.pos, p); }
Point Dc::currentPosition() const { return d_->s.pos; }

void Dc::lineTo(Point p) {
    const Point from = d_->s.pos;
    d_->s.pos = p;
    polyline(std::vector<Point>{from, p});
    d_->s.pos = p;
}

void Dc::polyline(const Point* points, int count) {
    if (!points || count < 2) return;
    std::vector<Point> dp(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) dp[std::size_t(i)] = d_->toDevice(points[i]);
    switch (d_->kind) {
    case Kind::Recording: {
        DrawRecord r = d_->record(DrawRecord::Kind::Line);
        r.points = dp;
        r.color = d_->resolve(d_->s.pen.color);
        d_->records.push_back(std::move(r));
        return;
    }
    case Kind::Vector: {
        if (d_->penNull()) return;
        d_->vec->setPen(d_->qPen());
        QVector<QPoint> q;
        for (const Point& p : dp) q.push_back(QPoint(p.x, p.y));
        d_->vec->drawPolyline(q.data(), int(q.size()));
        return;
    }
    default: d_->strokeRaster(dp, false);
    }
}

void Dc::polygon(const Point* points, int count) {
    if (!points || count < 2) return;
    std::vector<Point> dp(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) dp[std::size_t(i)] = d_->toDevice(points[i]);
    switch (d_->kind) {
    case Kind::Recording: {
        DrawRecord r = d_->record(DrawRecord::Kind::Polygon);
        r.points = dp;
        r.color = d_->resolve(d_->s.pen.color);
        d_->records.push_back(std::move(r));
        return;
    }
    case Kind::Vector: {
        QPolygon q;
        for (const Point& p : dp) q << QPoint(p.x, p.y);
        d_->vec->setPen(d_->qPen());
        d_->vec->setBrush(d_->qBrush(d_->s.brush));
        d_->vec->drawPolygon(q, d_->s.fill == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
        d_->vec->setBrush(Qt::NoBrush);
        return;
    }
    default: break;
    }
    if (d_->s.brush.kind != Brush::Kind::Null) {
        Region inside = Region::polygon(dp, d_->s.fill);
        if (!d_->penNull()) inside -= d_->outlineRegion(dp, true);
        d_->paintRegion(inside, d_->brushInk(d_->s.brush, d_->s.rop));
    }
    d_->strokeRaster(dp, true);
}

void Dc::rectangle(const Rect& r0) {
    const Rect r = d_->toDeviceRect(r0);
    if (r.isEmpty()) return;
    switch (d_->kind) {
    case Kind::Recording: {
        DrawRecord rec = d_->record(DrawRecord::Kind::Rectangle);
        rec.rect = r;
        rec.color = d_->resolve(d_->s.pen.color);
        d_->records.push_back(std::move(rec));
        return;
    }
    case Kind::Vector:
        d_->vecFillRect(r, d_->s.brush);
        if (!d_->penNull()) {
            d_->vec->setPen(d_->qPen());
            d_->vec->setBrush(Qt::NoBrush);
            d_->vec->drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
        }
        return;
    default: break;
    }
    const Ink fill = d_->brushInk(d_->s.brush, d_->s.rop);
    const bool hasFill = d_->s.brush.kind != Brush::Kind::Null;
    if (d_->penNull()) {
        if (hasFill) d_->paintRect(Rect(r.left, r.top, r.right - 1, r.bottom - 1), fill);
        return;
    }
    const int w = d_->penWidth();
    if (w <= 1 && d_->s.pen.style != PenStyle::Solid) {
        if (hasFill) d_->paintRect(Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), fill);
        d_->strokeRaster({{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}}, true);
        return;
    }
    // The pen is centred on the outline through the corner pixels (even
    // widths half a pixel up and left, as for lines).
    const Rect outer(r.left - w / 2, r.top - w / 2, r.right + (w - 1) / 2, r.bottom + (w - 1) / 2);
    Rect inner = outer;
    inner.deflate(w, w);
    if (hasFill && !inner.isEmpty()) d_->paintRect(inner, fill);
    Region border = Region::combine(Region(outer), Region(inner), Region::Op::Diff);
    d_->paintRegion(border, d_->solid(d_->s.pen.color, d_->s.rop));
}

void Dc::ellipse(const Rect& r0) {
    Rect r = d_->toDeviceRect(r0);
    if (r.isEmpty()) return;
    switch (d_->kind) {
    case Kind::Recording: {
        DrawRecord rec = d_->record(DrawRecord::Kind::Ellipse);
        rec.rect = r;
        rec.color = d_->resolve(d_->s.pen.color);
        d_->records.push_back(std::move(rec));
        return;
    }
    case Kind::Vector:
        d_->vec->setPen(d_->qPen());
        d_->vec->setBrush(d_->qBrush(d_->s.brush));
        d_->vec->drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
        d_->vec->setBrush(Qt::NoBrush);
        return;
    default: break;
    }
    if (d_->penNull()) {
        r.right -= 1;
        r.bottom -= 1;
    }
    const int w = d_->penNull() ? 0 : d_->penWidth();
    std::vector<Region::Span> in, ring;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (!inEllipse(r, x, y, 0)) continue;
            bool edge = false;
            if (w == 1) {
                edge = !inEllipse(r, x - 1, y, 0) || !inEllipse(r, x + 1, y, 0) || !inEllipse(r, x, y - 1, 0) ||
                       !inEllipse(r, x, y + 1, 0);
            } else if (w > 1) {
                edge = !inEllipse(r, x, y, w);
            }
            (edge ? ring : in).push_back({y, x, x + 1});
        }
    }
    if (d_->s.brush.kind != Brush::Kind::Null)
        d_->paintRegion(Region::fromSpans(std::move(in)), d_->brushInk(d_->s.brush, d_->s.rop));
    if (w > 0) d_->paintRegion(Region::fromSpans(std::move(ring)), d_->solid(d_->s.pen.color, d_->s.rop));
}

void Dc::fillRect(const Rect& r, ColorRef color) { fillRect(r, Brush::solid(color)); }

void Dc::fillRect(const Rect& r0, const Brush& brush) {
    const Rect r = d_->toDeviceRect(r0);
    if (r.isEmpty() || brush.kind == Brush::Kind::Null) return;
    switch (d_->kind) {
    case Kind::Recording: {
        DrawRecord rec = d_->record(DrawRecord::Kind::Fill);
        rec.rect = r;
        rec.color = d_->resolve(brush.color);
        d_->records.push_back(std::move(rec));
        return;
    }
    case Kind::Vector: d_->vecFillRect(r, brush); return;
    default: d_->paintRect(r, d_->brushInk(brush, Rop2::CopyPen));
    }
}

void Dc::fillRegion(const Region& deviceRegion, const Brush& brush) {
    if (brush.kind == Brush::Kind::Null) return;
    if (d_->raster()) {
        d_->paintRegion(deviceRegion, d_->brushInk(brush, Rop2::CopyPen));
        return;
    }
    for (const Rect& r : deviceRegion.rects()) {
        if (d_->kind == Kind::Vector) d_->vecFillRect(r, brush);
        else {
            DrawRecord rec = d_->record(DrawRecord::Kind::Fill);
            rec.rect = r;
            rec.color = d_->resolve(brush.color);
            d_->records.push_back(std::move(rec));
        }
    }
}

void Dc::frameRect(const Rect& r0, const Brush& brush) {
    const Rect r = d_->toDeviceRect(r0);
    if (r.isEmpty()) return;
    Rect inner = r;
    inner.deflate(1, 1);
    fillRegion(Region::combine(Region(r), Region(inner), Region::Op::Diff), brush);
}

void Dc::invertRect(const Rect& r0) { invertRegion(Region(d_->toDeviceRect(r0))); }

void Dc::invertRegion(const Region& deviceRegion) {
    if (d_->raster()) {
        Ink ink;
        ink.kind = Ink::Kind::Invert;
        d_->paintRegion(deviceRegion, ink);
    } else if (d_->kind == Kind::Recording) {
        for (const Rect& r : deviceRegion.rects()) {
            DrawRecord rec = d_->record(DrawRecord::Kind::Invert);
            rec.rect = r;
            d_->records.push_back(std::move(rec));
        }
    }
    // Printers cannot invert what is on the page; nothing is drawn there.
}

void Dc::drawFocusRect(const Rect& r0) {
    const Rect r = d_->toDeviceRect(r0);
    if (r.isEmpty() || !d_->raster()) return;
    std::vector<Point> pts;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const bool border = x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1;
            if (border && ((x + y) & 1) == 0) pts.push_back({x, y});
        }
    Ink ink;
    ink.kind = Ink::Kind::Invert;
    d_->paintPixels(pts, ink);
}

void Dc::patBlt(const Rect& r, BlitOp op) {
    if (op == BlitOp::DstInvert) {
        invertRect(r);
        return;
    }
    const Rect dr = d_->toDeviceRect(r);
    d_->blit(dr, *d_, Rect(), op);
}

void Dc::setPixel(Point p, ColorRef color) {
    const Point dp = d_->toDevice(p);
    switch (d_->kind) {
    case Kind::Recording: {
        DrawRecord rec = d_->record(DrawRecord::Kind::Pixel);
        rec.points = {dp};
        rec.color = d_->resolve(color);
        d_->records.push_back(std::move(rec));
        return;
    }
    case Kind::Vector: d_->vec->fillRect(QRect(dp.x, dp.y, 1, 1), qColor(d_->resolve(color))); return;
    default: d_->paintPixels({dp}, d_->solid(color, Rop2::CopyPen));
    }
}

ColorRef Dc::getPixel(Point p) const {
    const Point dp = d_->toDevice(p);
    if (!d_->raster() || !d_->surfaceRect().contains(dp)) return 0xFFFFFFFF;
    return d_->colorOfValue(d_->read(d_->row(dp.y), dp.x));
}

void Dc::bitBlt(Point dst, Size size, const Dc& src, Point srcPoint, BlitOp op) {
    stretchBlt(Rect(dst, size), src, Rect(srcPoint, size), op);
}

void Dc::stretchBlt(const Rect& dst, const Dc& src, const Rect& srcRect, BlitOp op) {
    const Rect dr = d_->toDeviceRect(dst);
    const Rect sr = src.d_->toDeviceRect(srcRect);
    if (&src == this && !sr.isEmpty()) {
        // Copy within one surface: read from a snapshot.
        Bitmap snapshot(sr.width(), sr.height());
        Dc tmp(snapshot);
        tmp.d_->blit(Rect(0, 0, sr.width(), sr.height()), *d_, sr, BlitOp::SrcCopy);
        d_->blit(dr, *tmp.d_, Rect(0, 0, sr.width(), sr.height()), op);
        return;
    }
    d_->blit(dr, *src.d_, sr, op);
}

void Dc::drawIcon(Point p, int iconId) {
    const QImage* icon = detail::iconImage(iconId);
    if (!icon) return;
    const Point dp = d_->toDevice(p);
    if (d_->kind == Kind::Recording) {
        DrawRecord rec = d_->record(DrawRecord::Kind::Blit);
        rec.rect = Rect(dp, Size{icon->width(), icon->height()});
        d_->records.push_back(std::move(rec));
        return;
    }
    if (d_->kind == Kind::Vector) {
        d_->vec->drawImage(QPoint(dp.x, dp.y), *icon);
        return;
    }
    for (int y = 0; y < icon->height(); ++y)
        for (int x = 0; x < icon->width(); ++x) {
            const QRgb c = icon->pixel(x, y);
            if (qAlpha(c) < 128) continue;
            d_->paintPixels({{dp.x + x, dp.y + y}},
                            d_->solid(rgb(u8(qRed(c)), u8(qGreen(c)), u8(qBlue(c))), Rop2::CopyPen));
        }
}

// ------------------------------------------------------------------ text

void Dc::textOut(Point p, std::string_view text) { d_->drawText(p, text, nullptr, nullptr); }

void Dc::extTextOut(Point p, u32 options, const Rect* rect, std::string_view text) {
    d_->drawText(p, text, (options & eto::Opaque) && rect ? rect : nullptr, (options & eto::Clipped) && rect ? rect : nullptr);
}

Size Dc::tabbedTextExtent(std::string_view text, int tabInterval) const {
    const int tab = tabInterval > 0 ? tabInterval : 8 * std::max(1, textMetrics().aveCharWidth);
    int x = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t t = text.find('\t', start);
        x += textExtent(text.substr(start, t == std::string_view::npos ? std::string_view::npos : t - start)).cx;
        if (t == std::string_view::npos) break;
        x = (x / tab + 1) * tab;
        start = t + 1;
    }
    return {x, textMetrics().height};
}

Size Dc::tabbedTextOut(Point p, std::string_view text, int tabInterval) {
    const int tab = tabInterval > 0 ? tabInterval : 8 * std::max(1, textMetrics().aveCharWidth);
    const u32 oldAlign = setTextAlign((d_->s.align & ~ta::HorizontalMask) | ta::Left);
    int x = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t t = text.find('\t', start);
        const std::string_view part = text.substr(start, t == std::string_view::npos ? std::string_view::npos : t - start);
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
    m.internalLeading = d_->toLogicalY(std::max(0, fm.height() - f.pixelSize()));
    m.externalLeading = d_->toLogicalY(std::max(0, fm.leading()));
    m.aveCharWidth = d_->toLogicalX(fm.averageCharWidth());
    m.maxCharWidth = d_->toLogicalX(fm.maxWidth());
    m.weight = d_->s.font.weight <= 0 ? 400 : d_->s.font.weight;
    m.italic = d_->s.font.italic != 0;
    return m;
}

const std::vector<DrawRecord>& Dc::records() const { return d_->records; }
void Dc::clearRecords() { d_->records.clear(); }

} // namespace plat
