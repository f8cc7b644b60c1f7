#include "platform/gdi/raster_backend.h"

#include <QTransform>

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "platform/gdi/font_p.h"
#include "platform/gdi/degree_ring.h"
#include "platform/gdi/glyph_cache.h"
#include "platform/gdi/small_polygon.h"

namespace plat::detail {

namespace {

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

// a / b rounded down and the remainder, 0 <= rest < b (b > 0): through the
// floating-point divider, whose latency is about half the integer one's. The
// quotient truncates correctly while b < 2^21: a true quotient off a whole
// number is at least 1 / b from it, far more than the rounding error.
struct Quotient {
    int q, rest;
};
Quotient floorDivide(int a, int b) {
    int q = b < (1 << 21) ? int(double(a) / double(b)) : a / b;
    int rest = a - q * b;
    if (rest < 0) {
        rest += b;
        --q;
    }
    return {q, rest};
}

// Steps a one-pixel line from a up to but not including b, calling
// plot(x, y) for each pixel and nextRow() after each step to the next row.
template <class F, class G = void (*)()>
void stepLine(Point a, Point b, F&& plot, G&& nextRow = [] {}) {
    int x = a.x, y = a.y;
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    while (x != b.x || y != b.y) {
        plot(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
            nextRow();
        }
    }
}

// The pixels of stepLine(a, b) as runs along the line's longer axis: calls
// run(x, y, n, horizontal, dir) for n pixels from (x, y) on, one step of dir
// (+-1) apart along the row or the column. stepLine steps the longer axis
// every time and the shorter one when its error term says, which puts
// pixel i (0 <= i < major) at offset floor((2 minor i + major) / (2 major))
// along the shorter axis; so run k starts at i = ceil((2k - 1) major /
// (2 minor)), and each start follows from the one before without a
// division.
template <class F>
void stepLineRuns(Point a, Point b, F&& run) {
    const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    const bool horizontal = dx >= dy;
    const int major = horizontal ? dx : dy, minor = horizontal ? dy : dx, dir = horizontal ? sx : sy;
    if (major == 0) return;
    if (minor == 0) {
        run(a.x, a.y, major, horizontal, dir);
        return;
    }
    // 2 major = step * d + stepRest; a run ends at end = ceil(n / d) with
    // n = end * d - rest, 0 <= rest < d.
    const auto [step, left] = floorDivide(major, minor);
    const int d = 2 * minor, stepRest = 2 * left;
    int begin = 0;
    int end = (step + 1) / 2 + ((step % 2 == 0 && left > 0) ? 1 : 0);
    int rest = end * d - major;
    for (int k = 0;; ++k) {
        const int n = std::min(end, major) - begin;
        if (n > 0) {
            if (horizontal) run(a.x + sx * begin, a.y + sy * k, n, true, dir);
            else run(a.x + sx * k, a.y + sy * begin, n, false, dir);
        }
        if (k == minor) break;
        begin = end;
        end += step;
        rest -= stepRest;
        // (Without a branch: whether a run is one longer is as good as random.)
        const int longer = rest >> 31;   // all ones where rest < 0
        rest += d & longer;
        end -= longer;
    }
}

// The pixels whose centres lie within width / 2 of the segment (round ends);
// even widths are centred half a pixel up and left, so that a two-pixel line
// covers its own row and the one above.
void wideSegment(Point a, Point b, int width, std::vector<Span>& out) {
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

// Sorts spans by row and start and joins the overlapping ones, so that every
// pixel is in one span once (what a region of them holds).
void unionSpans(std::vector<Span>& s) {
    std::sort(s.begin(), s.end(), [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    std::size_t n = 0;
    for (const Span& sp : s) {
        if (sp.x0 >= sp.x1) continue;
        if (n > 0 && s[n - 1].y == sp.y && s[n - 1].x1 >= sp.x0) s[n - 1].x1 = std::max(s[n - 1].x1, sp.x1);
        else s[n++] = sp;
    }
    s.resize(n);
}

// a minus b, both as unionSpans leaves them; the result in the same order.
void subtractSpans(const std::vector<Span>& a, const std::vector<Span>& b, std::vector<Span>& out) {
    out.clear();
    std::size_t j = 0;
    for (const Span& sp : a) {
        while (j < b.size() && (b[j].y < sp.y || (b[j].y == sp.y && b[j].x1 <= sp.x0))) ++j;
        int x = sp.x0;
        for (std::size_t k = j; k < b.size() && b[k].y == sp.y && b[k].x0 < sp.x1; ++k) {
            if (b[k].x0 > x) out.push_back({sp.y, x, b[k].x0});
            x = std::max(x, b[k].x1);
        }
        if (x < sp.x1) out.push_back({sp.y, x, sp.x1});
    }
}

// The corners' box, [x0, x1] x [y0, y1]; x0 > x1 without corners.
struct Box {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
};
Box bounds(const std::vector<Point>& pts) {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const Point p : pts) {
        x0 = p.x < x0 ? p.x : x0;
        x1 = p.x > x1 ? p.x : x1;
        y0 = p.y < y0 ? p.y : y0;
        y1 = p.y > y1 ? p.y : y1;
    }
    return {x0, y0, x1, y1};
}

// The pixel rows of a polygon under its fill rule: the pixels whose centres
// lie inside, as Region::polygon has them. Region::polygon takes the
// crossing of each edge with a row's centre line in floating point and
// rounds up; here each edge steps its rounded-up crossing from row to row in
// integers. The two agree exactly while coordinates stay within +-2^20: a
// crossing minus one half is a multiple of 1 / (4 dy), so it is either a
// whole number (which the floating-point quotient gives exactly) or at least
// 2^-23 from one, far more than the floating-point error. Larger
// coordinates take the floating-point formula itself.
class PolygonScanner {
public:
    // Calls report(y, x0, x1) for the runs of each row, top down, left to
    // right, overlapping runs joined.
    template <class Emit>
    void scan(const std::vector<Point>& pts, FillMode mode, Emit&& report) {
        const int n = int(pts.size());
        if (n < 3) return;
        // Written in place rather than appended (a check per edge costs
        // more than the edge).
        if (edges_.size() < std::size_t(n)) edges_.resize(std::size_t(n));
        std::size_t count = 0;
        int ymin = pts[0].y, ymax = pts[0].y;
        bool small = true;
        for (int i = 0; i < n; ++i) {
            const Point a = pts[std::size_t(i)], b = pts[std::size_t(i + 1 < n ? i + 1 : 0)];
            ymin = std::min(ymin, a.y);
            ymax = std::max(ymax, a.y);
            small = small && std::abs(a.x) <= kLimit && std::abs(a.y) <= kLimit;
            if (a.y == b.y) continue;
            // An edge crosses the centres of rows lo .. hi - 1.
            Edge& e = edges_[count++];
            e.a = a;
            e.b = b;
            e.lo = std::min(a.y, b.y);
            e.hi = std::max(a.y, b.y);
            e.dir = b.y < a.y ? -1 : 1;
        }
        edges_.resize(count);
        if (small && monotone()) {
            if (ymax - ymin <= kFixedRows) chains<Fixed>(ymin, ymax, report);
            else chains<Stepper>(ymin, ymax, report);
            return;
        }
        std::sort(edges_.begin(), edges_.end(), [](const Edge& p, const Edge& q) { return p.lo < q.lo; });
        active_.resize(edges_.size());
        cross_.resize(edges_.size());
        if (small) rows<true>(ymin, ymax, mode, report);
        else rows<false>(ymin, ymax, mode, report);
    }

private:
    template <bool Small, class Emit>
    void rows(int ymin, int ymax, FillMode mode, Emit& report) {
        std::size_t next = 0, nActive = 0;
        for (int y = ymin; y < ymax; ++y) {
            while (next < edges_.size() && edges_[next].lo <= y) {
                Edge& e = edges_[next++];
                if constexpr (Small) e.s = start(e, y);
                active_[nActive++] = &e;
            }
            std::size_t k = 0;
            for (std::size_t i = 0; i < nActive; ++i)
                if (active_[i]->hi > y) active_[k++] = active_[i];
            nActive = k;
            if (nActive == 0) {
                // Rows no edge crosses, up to the next edge.
                if (next == edges_.size()) break;
                y = edges_[next].lo - 1;
                continue;
            }
            for (std::size_t i = 0; i < nActive; ++i) {
                Edge& e = *active_[i];
                if constexpr (Small) {
                    cross_[i] = {e.s.x(), e.dir};
                    e.s.step();
                } else {
                    const double yc = y + 0.5;
                    const Point a = e.a, b = e.b;
                    const double x = a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y);
                    cross_[i] = {int(std::ceil(x - 0.5)), e.dir};
                }
            }
            if (nActive == 2) {
                // Two crossings of opposite directions: inside between them
                // under either rule.
                const int x0 = std::min(cross_[0].x, cross_[1].x), x1 = std::max(cross_[0].x, cross_[1].x);
                if (x0 < x1) report(y, x0, x1);
                continue;
            }
            // Only the order of the rounded crossings matters: runs between
            // equal ones are empty.
            for (std::size_t i = 1; i < nActive; ++i)
                for (std::size_t j = i; j > 0 && cross_[j].x < cross_[j - 1].x; --j) std::swap(cross_[j], cross_[j - 1]);
            int wind = 0, openX0 = 0, openX1 = 0;
            bool open = false;
            for (std::size_t c = 0; c + 1 < nActive; ++c) {
                wind += cross_[c].dir;
                const bool inside = mode == FillMode::Alternate ? (c % 2 == 0) : wind != 0;
                if (!inside) continue;
                const int x0 = cross_[c].x, x1 = cross_[c + 1].x;
                if (x0 >= x1) continue;
                if (open && openX1 >= x0) {
                    openX1 = std::max(openX1, x1);
                    continue;
                }
                if (open) report(y, openX0, openX1);
                openX0 = x0, openX1 = x1, open = true;
            }
            if (open) report(y, openX0, openX1);
        }
    }

    // Whether the edges, in the polygon's order, go down once and up once
    // (each row's centre line then crosses exactly two of them, one of each
    // direction, as the shapes of meshes and most polygons do).
    bool monotone() const {
        if (edges_.size() < 2) return false;
        int turns = edges_.front().dir != edges_.back().dir;
        for (std::size_t i = 1; i < edges_.size(); ++i) turns += edges_[i - 1].dir != edges_[i].dir;
        return turns == 2;
    }

    // The rows of a monotone polygon: the downward edges from the top and
    // the upward ones from the bottom are two chains, each covering every
    // row once, walked one edge after the other.
    template <class S, class Emit>
    [[gnu::flatten]] void chains(int ymin, int ymax, Emit& report) {
        Edge* const first = edges_.data();
        Edge* const last = first + edges_.size() - 1;
        const auto next = [&](Edge* e) { return e == last ? first : e + 1; };
        const auto previous = [&](Edge* e) { return e == first ? last : e - 1; };
        // The first downward edge after an upward one starts at the top.
        Edge* l = first;
        while (!(l->dir > 0 && previous(l)->dir < 0)) ++l;
        Edge* r = previous(l);
        // Each edge starts at its top row; their divisions all at once.
        for (Edge& e : edges_) stepperOf<S>(e) = startOf<S>(e);
        // The walk's state in locals, which stay in registers around report().
        S left = stepperOf<S>(*l), right = stepperOf<S>(*r);
        int leftEnd = l->hi, rightEnd = r->hi;
        for (int y = ymin; y < ymax;) {
            if (y == leftEnd) {
                l = next(l);
                left = stepperOf<S>(*l);
                leftEnd = l->hi;
            }
            if (y == rightEnd) {
                r = previous(r);
                right = stepperOf<S>(*r);
                rightEnd = r->hi;
            }
            // The rows down to the next corner.
            for (const int until = std::min(leftEnd, rightEnd); y < until; ++y) {
                const int a = left.x(), b = right.x();
                left.step();
                right.step();
                const int x0 = std::min(a, b), x1 = std::max(a, b);
                if (x0 < x1) report(y, x0, x1);
            }
        }
    }

private:
    static constexpr int kLimit = 1 << 20;
    // An edge's rounded-up crossing minus one half, n / m with n = q m + r,
    // 0 <= r < m, and its step from row to row, 2 dx = sq m + sr.
    struct Stepper {
        int q = 0, r = 0, m = 1, sq = 0, sr = 0;
        int x() const { return q + (r > 0); }
        void step() {
            q += sq;
            r += sr;
            // (Without a branch: whether the remainder wraps is as good as random.)
            const bool wrap = r >= m;
            r -= wrap ? m : 0;
            q += wrap;
        }
    };
    // The same crossing minus one half in fixed point, 32 bits of fraction:
    // never above the exact value and less than 1 / (2 dy) below it while an
    // edge spans at most kFixedRows rows, so both round up to the same pixel
    // (the exact value is a multiple of 1 / (2 dy)). The slope comes from one
    // floating-point division, taken less than 3 units of 2^-32 low; the
    // start is less than 2 units low, and each row adds less than 3.
    struct Fixed {
        std::int64_t c = 0, s = 0;
        int x() const { return int((c + 0xFFFFFFFFll) >> 32); }
        void step() { c += s; }
    };
    static constexpr int kFixedRows = 1 << 14;
    struct Edge {
        Point a, b;
        int lo, hi, dir;
        Stepper s;
        Fixed f;
    };
    template <class S>
    static S& stepperOf(Edge& e) {
        if constexpr (std::is_same_v<S, Fixed>) return e.f;
        else return e.s;
    }
    template <class S>
    static S startOf(const Edge& e) {
        if constexpr (std::is_same_v<S, Fixed>) return fixedStart(e);
        else return start(e, e.lo);
    }
    // At the edge's top row: top.x + slope / 2 - 1 / 2.
    static Fixed fixedStart(const Edge& e) {
        const Point top = e.a.y < e.b.y ? e.a : e.b, bottom = e.a.y < e.b.y ? e.b : e.a;
        const double v = double(bottom.x - top.x) / double(bottom.y - top.y) * 4294967296.0;
        std::int64_t slope = std::int64_t(v);
        if (double(slope) > v) --slope;   // rounded down
        Fixed f;
        f.s = slope - 1;
        f.c = (std::int64_t(top.x) << 32) + (f.s >> 1) - (std::int64_t(1) << 31);
        return f;
    }
    struct Cross {
        int x, dir;
    };
    // At the edge's top row: crossing - 1/2 = top.x + (dx - dy) / (2 dy),
    // which with dx = step dy + rest, 0 <= rest < dy, needs no second
    // division; then one step per row down to y.
    static Stepper start(const Edge& e, int y) {
        const Point top = e.a.y < e.b.y ? e.a : e.b, bottom = e.a.y < e.b.y ? e.b : e.a;
        const int dx = bottom.x - top.x, dy = bottom.y - top.y;
        const auto [step, rest] = floorDivide(dx, dy);
        Stepper s;
        s.m = 2 * dy;
        s.sq = step;
        s.sr = 2 * rest;
        // (dx - dy) / (2 dy) = ((step - 1) dy + rest) / (2 dy)
        if (step & 1) {
            s.q = top.x + (step - 1) / 2;
            s.r = rest;
        } else {
            s.q = top.x + (step - 2) / 2;
            s.r = dy + rest;
        }
        for (int row = top.y; row < y; ++row) s.step();
        return s;
    }

    std::vector<Edge> edges_;
    std::vector<Edge*> active_;   // the first nActive are the edges of the row
    std::vector<Cross> cross_;
};

// d[i] = table[s[i]], four indices per load. (Faster here than the
// processors' gathers.)
void lookupRow(const u8* s, const u32* table, u32* d, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        u32 w;
        std::memcpy(&w, s + i, 4);
        d[i] = table[w & 0xFF];
        d[i + 1] = table[(w >> 8) & 0xFF];
        d[i + 2] = table[(w >> 16) & 0xFF];
        d[i + 3] = table[w >> 24];
    }
    for (; i < n; ++i) d[i] = table[s[i]];
}

// The values of every pair of indices, pairs[a | b << 8] = table[a] |
// table[b] << 32, so that one lookup and one store convert two pixels.
// Built when a large blit needs it and kept while the table stays the same
// (a window repainted from one section through one palette).
const u64* pairTable(const u32* table) {
    static_assert(std::endian::native == std::endian::little);
    thread_local std::vector<u64> pairs;
    thread_local std::array<u32, 256> builtFrom{};
    if (!pairs.empty() && std::memcmp(builtFrom.data(), table, sizeof builtFrom) == 0) return pairs.data();
    pairs.resize(std::size_t(256) * 256);
    std::memcpy(builtFrom.data(), table, sizeof builtFrom);
    for (int b = 0; b < 256; ++b) {
        const u64 high = u64(table[b]) << 32;
        u64* row = pairs.data() + std::size_t(b) * 256;
        for (int a = 0; a < 256; ++a) row[a] = table[a] | high;
    }
    return pairs.data();
}

// lookupRow() through the pair table: eight pixels per index load.
void lookupPairsRow(const u8* s, const u64* pairs, u32* d, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 w;
        std::memcpy(&w, s + i, 8);
        const u64 v[4] = {pairs[w & 0xFFFF], pairs[(w >> 16) & 0xFFFF], pairs[(w >> 32) & 0xFFFF], pairs[w >> 48]};
        std::memcpy(d + i, v, sizeof v);
    }
    for (; i + 2 <= n; i += 2) {
        u16 w;
        std::memcpy(&w, s + i, 2);
        std::memcpy(d + i, &pairs[w], 8);
    }
    if (i < n) d[i] = u32(pairs[s[i]]);
}

// Blits of at least this many pixels convert through the pair table.
constexpr std::size_t kPairTablePixels = std::size_t(1) << 18;

} // namespace

// ------------------------------------------------------------------ the rasteriser

template <class Fmt>
struct RasterBackend<Fmt>::Impl {
    RasterBackend& be;
    Dc::Impl& dc;
    const bool reference;
    Pixels px;
    // Touched so far, [x0, x1) x [y0, y1); empty while x0 >= x1.
    int tx0 = INT_MAX, ty0 = INT_MAX, tx1 = INT_MIN, ty1 = INT_MIN;
    std::vector<Span> spans, spans2, spans3;
    std::vector<int> colBuffer;
    std::vector<u32> valBuffer;
    PolygonScanner scanner;

    Impl(RasterBackend& b, Dc::Impl& d) : be(b), dc(d), reference(referenceRaster()) {}

    // ---- values
    u32 value(ColorRef c) const { return Fmt::value(c, dc.s.palette); }
    Ink solid(ColorRef c, Rop2 rop) const {
        Ink ink;
        ink.fg = value(c);
        ink.rop = rop;
        const unsigned t = unsigned(rop) - 1;
        const u32 p = ink.fg;
        ink.onClear = ((t & 1) ? ~p : 0u) | ((t & 4) ? p : 0u);
        ink.onSet = ((t & 2) ? ~p : 0u) | ((t & 8) ? p : 0u);
        ink.copy = rop == Rop2::CopyPen;
        return ink;
    }
    Ink brushInk(const Brush& b, Rop2 rop) const {
        Ink ink = solid(b.color, rop);
        if (b.kind == Brush::Kind::Hatched) {
            ink.kind = Ink::Kind::Hatch;
            ink.hatch = b.hatch;
            ink.bg = value(dc.s.bk);
            ink.bgOpaque = dc.s.bkMode == BkMode::Opaque;
            ink.copy = false;
        }
        return ink;
    }
    static Ink invert() {
        Ink ink;
        ink.kind = Ink::Kind::Invert;
        ink.copy = false;
        ink.onSet = 0;
        ink.onClear = ~0u;
        return ink;
    }

    // The clip cannot change within a call, so it is looked up once.
    const std::vector<Rect>* clipRects = nullptr;
    bool oneClip = false;
    Rect clip1;
    void begin() {
        px = be.lock();
        clipRects = &dc.clip();
        oneClip = clipRects->size() == 1;
        if (oneClip) clip1 = clipRects->front();
    }
    // Callers pass non-empty rectangles only.
    void touch(int x0, int y0, int x1, int y1) {
        tx0 = std::min(tx0, x0), ty0 = std::min(ty0, y0), tx1 = std::max(tx1, x1), ty1 = std::max(ty1, y1);
    }

    // ---- fast paths: spans

    // One clipped run.
    void run(u8* row, int y, int x0, int x1, const Ink& ink) {
        switch (ink.kind) {
        case Ink::Kind::Solid:
            if (ink.copy) Fmt::fill(row, x0, x1, ink.fg);
            else Fmt::rop(row, x0, x1, ink.onSet, ink.onClear);
            break;
        case Ink::Kind::Invert: Fmt::rop(row, x0, x1, 0, ~0u); break;
        case Ink::Kind::Hatch:
            for (int x = x0; x < x1; ++x) {
                u32 src = ink.fg;
                if (!hatchSet(ink.hatch, x, y)) {
                    if (!ink.bgOpaque) continue;
                    src = ink.bg;
                }
                Fmt::put(row, x, applyRop(ink.rop, src, Fmt::get(row, x)) & Fmt::kMask);
            }
            break;
        }
    }

    // A span clipped against each clip rectangle.
    void span(int y, int x0, int x1, const Ink& ink) {
        if (oneClip) {
            if (y < clip1.top || y >= clip1.bottom) return;
            const int a = std::max(x0, clip1.left), b = std::min(x1, clip1.right);
            if (a >= b) return;
            run(px.row(y), y, a, b, ink);
            touch(a, y, b, y + 1);
            return;
        }
        for (const Rect& c : *clipRects) {
            if (c.top > y) break;
            if (y >= c.bottom) continue;
            const int a = std::max(x0, c.left), b = std::min(x1, c.right);
            if (a >= b) continue;
            run(px.row(y), y, a, b, ink);
            touch(a, y, b, y + 1);
        }
    }
    void paintSpans(const std::vector<Span>& s, const Ink& ink) {
        for (const Span& sp : s) span(sp.y, sp.x0, sp.x1, ink);
    }
    void paintRect(const Rect& r0, const Ink& ink) {
        const Rect r = r0.normalised();
        if (r.isEmpty()) return;
        const int width = dc.surface().cx;
        for (const Rect& c : *clipRects) {
            const Rect q = intersect(r, c);
            if (q.isEmpty()) continue;
            touch(q.left, q.top, q.right, q.bottom);
            // Whole rows of a surface without padding are one block.
            const bool block = q.left == 0 && q.right == width && std::abs(px.stride) * 8 == std::ptrdiff_t(width) * Fmt::kBits;
            if (block && ink.kind == Ink::Kind::Solid && ink.copy) {
                u8* first = px.stride > 0 ? px.row(q.top) : px.row(q.bottom - 1);
                Fmt::fill(first, 0, width * q.height(), ink.fg);
                continue;
            }
            for (int y = q.top; y < q.bottom; ++y) run(px.row(y), y, q.left, q.right, ink);
        }
    }

    // Whether the box [minX, maxX] x [minY, maxY] lies within one clip rectangle.
    bool insideClip(int minX, int minY, int maxX, int maxY) const {
        for (const Rect& c : *clipRects)
            if (c.left <= minX && maxX < c.right && c.top <= minY && maxY < c.bottom) return true;
        return false;
    }

    bool insideClip(const Box& b) const { return b.x0 <= b.x1 && insideClip(b.x0, b.y0, b.x1, b.y1); }

    // The runs of a one-pixel solid pen, written straight into the rows. A
    // copy pen joins the runs that continue one another along a column or a
    // row and writes each pixel of the joined run once: what it writes does
    // not depend on what is under it, so a pixel stepped on twice (where
    // segments meet or double back) comes out the same. Other raster
    // operations write every run as it comes.
    struct PenRuns {
        Impl& r;
        const Ink& ink;
        bool open = false;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // the open run, inclusive

        void add(int x, int y, int n, bool horizontal, int dir) {
            const int end = x + (horizontal ? (n - 1) * dir : 0), endY = y + (horizontal ? 0 : (n - 1) * dir);
            const int ax = std::min(x, end), bx = std::max(x, end), ay = std::min(y, endY), by = std::max(y, endY);
            if (open && ink.copy) {
                if (ax == bx && x0 == x1 && ax == x0 && ay <= y1 + 1 && by >= y0 - 1) {
                    y0 = std::min(y0, ay), y1 = std::max(y1, by);
                    return;
                }
                if (ay == by && y0 == y1 && ay == y0 && ax <= x1 + 1 && bx >= x0 - 1) {
                    x0 = std::min(x0, ax), x1 = std::max(x1, bx);
                    return;
                }
            }
            flush();
            x0 = ax, y0 = ay, x1 = bx, y1 = by, open = true;
            if (!ink.copy) flush();
        }
        void flush() {
            if (!open) return;
            open = false;
            r.touch(x0, y0, x1 + 1, y1 + 1);
            if (y0 == y1) {
                u8* row = r.px.row(y0);
                if (ink.copy) Fmt::fill(row, x0, x1 + 1, ink.fg);
                else Fmt::rop(row, x0, x1 + 1, ink.onSet, ink.onClear);
                return;
            }
            u8* row = r.px.row(y0);
            for (int y = y0; y <= y1; ++y, row += r.px.stride) {
                if (ink.copy) {
                    Fmt::put(row, x0, ink.fg);
                } else {
                    const u32 d = Fmt::get(row, x0);
                    Fmt::put(row, x0, (d & ink.onSet) | (~d & ink.onClear));
                }
            }
        }
    };

    // The pixels of stepLine(a, b) written straight into the rows, pixel i
    // along the longer axis at offset floor((2 minor i + major) / (2 major))
    // along the other (see stepLineRuns), with no branch in the loop.
    template <bool Horizontal>
    void steppedLine(Point a, Point b, const Ink& ink) {
        const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
        const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
        const int major = Horizontal ? dx : dy, minor = Horizontal ? dy : dx;
        const std::ptrdiff_t rowStep = sy * px.stride;
        const u32 fg = ink.fg, onSet = ink.onSet, onClear = ink.onClear;
        const bool copy = ink.copy;
        u8* row = px.row(a.y);
        int x = a.x;
        // 2 minor i + major less 2 major for each step along the shorter axis.
        int acc = major;
        for (int i = 0; i < major; ++i) {
            if (copy) {
                Fmt::put(row, x, fg);
            } else {
                const u32 d = Fmt::get(row, x);
                Fmt::put(row, x, (d & onSet) | (~d & onClear));
            }
            acc += 2 * minor;
            const int stepMinor = (2 * major - 1 - acc) >> 31;   // all ones where acc >= 2 major
            acc -= 2 * major & stepMinor;
            if constexpr (Horizontal) {
                x += sx;
                row += rowStep & std::ptrdiff_t(stepMinor);
            } else {
                row += rowStep;
                x += sx & stepMinor;
            }
        }
    }
    void steppedLine(Point a, Point b, const Ink& ink) {
        if (std::abs(b.x - a.x) >= std::abs(b.y - a.y)) steppedLine<true>(a, b, ink);
        else steppedLine<false>(a, b, ink);
    }
    // Touches what stepLine(a, b) sets (a != b): the last pixel is one short
    // of b along the longer axis, and one short along the other too where
    // the line is steeper than 1 : 2.
    void touchLine(Point a, Point b) {
        const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
        const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
        const int major = std::max(dx, dy), minor = std::min(dx, dy);
        const int lastMinor = 2 * minor > major ? minor - 1 : minor;
        const Point last = dx >= dy ? Point{a.x + sx * (major - 1), a.y + sy * lastMinor}
                                    : Point{a.x + sx * lastMinor, a.y + sy * (major - 1)};
        touch(std::min(a.x, last.x), std::min(a.y, last.y), std::max(a.x, last.x) + 1, std::max(a.y, last.y) + 1);
    }

    // A closed outline within one clip rectangle, every segment stepped
    // straight into the rows. Each corner starts a segment, so what it sets
    // spans the corners' box.
    // (box: the corners' box, when the caller has it.)
    bool closedOutline(const std::vector<Point>& dp, const Ink& ink, const Box* box = nullptr) {
        const Box b = box ? *box : bounds(dp);
        if (!insideClip(b)) return false;
        if (b.x0 == b.x1 && b.y0 == b.y1) return true;   // one point: nothing to draw
        for (std::size_t i = 0; i < dp.size(); ++i) segmentInside(dp[i], dp[i + 1 < dp.size() ? i + 1 : 0], ink);
        touch(b.x0, b.y0, b.x1 + 1, b.y1 + 1);
        return true;
    }
    // The pixels of stepLine(a, b) within one clip rectangle, without
    // touching: lines at most 1 : 4 from the horizontal as one fill per row,
    // the others pixel by pixel.
    void segmentInside(Point a, Point b, const Ink& ink) {
        const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
        if (dx < 4 * dy || dx == 0) {
            if (a != b) steppedLine(a, b, ink);
            return;
        }
        stepLineRuns(a, b, [&](int x, int y, int n, bool, int dir) {
            const int x0 = dir > 0 ? x : x - n + 1;
            u8* row = px.row(y);
            if (ink.copy) Fmt::fill(row, x0, x0 + n, ink.fg);
            else Fmt::rop(row, x0, x0 + n, ink.onSet, ink.onClear);
        });
    }

    // One-pixel solid lines through the points. A segment within one clip
    // rectangle is stepped straight into the rows; otherwise each pixel is
    // clipped.
    [[gnu::flatten]] void solidLines(const std::vector<Point>& dp, bool closed, const Ink& ink) {
        if (closed && closedOutline(dp, ink)) return;
        PenRuns runs{*this, ink};
        // (Long traces mostly lie within one clip rectangle as a whole.)
        const bool allInside = insideClip(bounds(dp));
        const auto segment = [&](Point a, Point b) {
            if (a == b) return;
            if (allInside || insideClip(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y))) {
                const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
                // Long runs (steep and flat lines) as runs, the others
                // pixel by pixel: each run costs a few unpredictable branches.
                if (std::max(dx, dy) >= 8 * std::min(dx, dy)) {
                    stepLineRuns(a, b, [&](int x, int y, int n, bool horizontal, int dir) { runs.add(x, y, n, horizontal, dir); });
                } else {
                    steppedLine(a, b, ink);
                    touchLine(a, b);
                }
                return;
            }
            runs.flush();
            stepLine(a, b, [&](int x, int y) { span(y, x, x + 1, ink); });
        };
        for (std::size_t i = 0; i + 1 < dp.size(); ++i) segment(dp[i], dp[i + 1]);
        if (closed) segment(dp.back(), dp.front());
        runs.flush();
    }

    // Adds a pixel to runs of consecutive pixels in one row, each pixel as
    // often as it is stepped on.
    struct RunBuilder {
        std::vector<Span>& out;
        int dir = 0;
        bool open = false;
        void add(int x, int y) {
            if (open) {
                Span& s = out.back();
                if (s.y == y && x == s.x1 && dir >= 0) {
                    ++s.x1;
                    dir = 1;
                    return;
                }
                if (s.y == y && x == s.x0 - 1 && dir <= 0) {
                    --s.x0;
                    dir = -1;
                    return;
                }
            }
            out.push_back({y, x, x + 1});
            dir = 0;
            open = true;
        }
    };

    void stroke(const std::vector<Point>& dp, bool closed) {
        if (dc.penNull() || dp.size() < 2) return;
        const int w = dc.penWidth();
        const Ink pen = solid(dc.s.pen.color, dc.s.rop);
        if (dc.pixelScale > 1 && dc.unitPenWidth() == 1) {
            blockStroke(dp, closed, pen);
            return;
        }
        if (w <= 1 && dc.s.pen.style == PenStyle::Solid) {
            solidLines(dp, closed, pen);
            return;
        }
        if (w <= 1) {
            StyleCursor style(dc.s.pen.style);
            spans.clear();
            spans2.clear();
            RunBuilder on{spans}, off{spans2};
            auto seg = [&](Point a, Point b) { stepLine(a, b, [&](int x, int y) { (style.next() ? on : off).add(x, y); }); };
            for (std::size_t i = 0; i + 1 < dp.size(); ++i) seg(dp[i], dp[i + 1]);
            if (closed) seg(dp.back(), dp.front());
            paintSpans(spans, pen);
            if (dc.s.bkMode == BkMode::Opaque && !spans2.empty()) paintSpans(spans2, solid(dc.s.bk, dc.s.rop));
            return;
        }
        wideOutline(dp, closed, w, spans);
        paintSpans(spans, pen);
    }
    // A one-unit pen on a surface of k x k pixels to a unit: the pixels of
    // its line at one pixel to a unit, each as its block.
    void blockStroke(const std::vector<Point>& dp, bool closed, const Ink& pen) {
        const int k = dc.pixelScale;
        const auto unit = [k](Point p) {
            return Point{int(std::floor(double(p.x) / k)), int(std::floor(double(p.y) / k))};
        };
        StyleCursor style(dc.s.pen.style);
        spans.clear();
        spans2.clear();
        auto seg = [&](Point a, Point b) {
            stepLine(unit(a), unit(b), [&](int x, int y) {
                std::vector<Span>& out = style.next() ? spans : spans2;
                for (int r = 0; r < k; ++r) out.push_back({y * k + r, x * k, x * k + k});
            });
        };
        for (std::size_t i = 0; i + 1 < dp.size(); ++i) seg(dp[i], dp[i + 1]);
        if (closed) seg(dp.back(), dp.front());
        paintSpans(spans, pen);
        if (dc.s.pen.style != PenStyle::Solid && dc.s.bkMode == BkMode::Opaque && !spans2.empty())
            paintSpans(spans2, solid(dc.s.bk, dc.s.rop));
    }
    void wideOutline(const std::vector<Point>& dp, bool closed, int w, std::vector<Span>& out) {
        out.clear();
        for (std::size_t i = 0; i + 1 < dp.size(); ++i) wideSegment(dp[i], dp[i + 1], w, out);
        if (closed) wideSegment(dp.back(), dp.front(), w, out);
        unionSpans(out);
    }
    // Every pixel the outline of a closed polygon covers, once.
    void outlineSpans(const std::vector<Point>& dp, std::vector<Span>& out) {
        out.clear();
        if (dc.penNull() || dp.size() < 2) return;
        const int w = dc.penWidth();
        if (w > 1) {
            wideOutline(dp, true, w, out);
            return;
        }
        RunBuilder b{out};
        for (std::size_t i = 0; i < dp.size(); ++i)
            stepLine(dp[i], dp[(i + 1) % dp.size()], [&](int x, int y) { b.add(x, y); });
        unionSpans(out);
    }

    // A small convex polygon with a solid brush and a solid one-pixel pen
    // or none, in copy mode within one clip rectangle (a mesh's cells): the
    // rows straight from its lines, then the sides pixel by pixel. Returns
    // false where the general rules apply.
    [[gnu::flatten]] bool smallConvex(const std::vector<Point>& dp) {
        if constexpr (Fmt::kBits < 8) {
            return false;
        } else {
            const DcState& s = dc.s;
            if (dp.size() < 3 || dp.size() > 4 || s.rop != Rop2::CopyPen || s.brush.kind != Brush::Kind::Solid) return false;
            const bool outlined = !dc.penNull();
            if (outlined && (s.pen.style != PenStyle::Solid || dc.pixelScale != 1 || dc.penWidth() > 1)) return false;
            SmallConvexPolygon poly;
            if (!poly.set(dp.data(), int(dp.size())) || !insideClip(poly.left(), poly.top(), poly.right(), poly.bottom()))
                return false;
            const u32 fill = value(s.brush.color);
            const std::ptrdiff_t stride = px.stride;
            u8* row = px.row(poly.top());
            if (!outlined) {
                int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;   // what the fill wrote
                poly.rows([&](int y, int a, int b) {
                    Fmt::fill(row + std::ptrdiff_t(y - poly.top()) * stride, a, b, fill);
                    x0 = std::min(x0, a), x1 = std::max(x1, b), y0 = std::min(y0, y), y1 = y;
                });
                if (x0 < x1) touch(x0, y0, x1, y1 + 1);
                return true;
            }
            poly.rows([&](int y, int a, int b) { Fmt::fill(row + std::ptrdiff_t(y - poly.top()) * stride, a, b, fill); });
            // Each corner starts a side, so the outline spans the corners' box.
            const u32 pen = value(s.pen.color);
            constexpr std::ptrdiff_t bytes = Fmt::kBits / 8;
            poly.sides([&](Point a, int count, Point major, Point minor, std::uint64_t slope) {
                u8* p = px.row(a.y) + a.x * bytes;
                const std::ptrdiff_t along = major.x * bytes + major.y * stride, across = minor.x * bytes + minor.y * stride;
                const auto at = [&](u8* q, std::uint64_t v) { Fmt::put(q + std::ptrdiff_t(v >> 32) * across, 0, pen); };
                // Two pixels a step, then the last one (again where the
                // count is even: it is the same pixel in the same value).
                std::uint64_t v = std::uint64_t(1) << 31;
                for (int i = 0; i + 1 < count; i += 2, p += 2 * along, v += 2 * slope) {
                    at(p, v);
                    at(p + along, v + slope);
                }
                at(px.row(a.y) + a.x * bytes + (count - 1) * along, (std::uint64_t(1) << 31) + std::uint64_t(count - 1) * slope);
            });
            touch(poly.left(), poly.top(), poly.right() + 1, poly.bottom() + 1);
            return true;
        }
    }

    void polygon(const std::vector<Point>& dp) {
        if (smallConvex(dp)) return;
        if (dc.s.brush.kind != Brush::Kind::Null) {
            const Ink fill = brushInk(dc.s.brush, dc.s.rop);
            // In copy mode a solid outline covers whatever the fill put
            // under it; otherwise the fill leaves the outline's pixels out.
            const bool styledGaps = dc.penWidth() <= 1 && dc.s.pen.style != PenStyle::Solid && dc.s.bkMode != BkMode::Opaque;
            if (!dc.penNull() && (dc.s.rop != Rop2::CopyPen || styledGaps)) {
                spans3.clear();
                scanner.scan(dp, dc.s.fill, [&](int y, int x0, int x1) { spans3.push_back({y, x0, x1}); });
                outlineSpans(dp, spans2);
                subtractSpans(spans3, spans2, spans);
                paintSpans(spans, fill);
            } else if (const Box box = bounds(dp); fill.kind == Ink::Kind::Solid && fill.copy && insideClip(box)) {
                // Every row within the clip: filled straight. A solid
                // one-pixel outline passes through every corner, so what it
                // touches holds the whole fill; it lies within the clip too.
                if (!dc.penNull() && dc.s.pen.style == PenStyle::Solid && dc.pixelScale == 1 && dc.penWidth() <= 1) {
                    scanner.scan(dp, dc.s.fill, [&](int y, int a, int b) { Fmt::fill(px.row(y), a, b, fill.fg); });
                    closedOutline(dp, solid(dc.s.pen.color, dc.s.rop), &box);
                    return;
                } else {
                    int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
                    scanner.scan(dp, dc.s.fill, [&](int y, int a, int b) {
                        Fmt::fill(px.row(y), a, b, fill.fg);
                        x0 = std::min(x0, a), x1 = std::max(x1, b), y0 = std::min(y0, y), y1 = y;
                    });
                    if (x0 < x1) touch(x0, y0, x1, y1 + 1);
                }
            } else {
                scanner.scan(dp, dc.s.fill, [&](int y, int x0, int x1) { span(y, x0, x1, fill); });
            }
        }
        stroke(dp, true);
    }

    void rectangle(const Rect& r) {
        const Ink fill = brushInk(dc.s.brush, dc.s.rop);
        const bool hasFill = dc.s.brush.kind != Brush::Kind::Null;
        if (dc.penNull()) {
            if (hasFill) fillPaint(Rect(r.left, r.top, r.right - 1, r.bottom - 1), fill);
            return;
        }
        const int w = dc.penWidth();
        if (w <= 1 && dc.s.pen.style != PenStyle::Solid) {
            if (hasFill) fillPaint(Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), fill);
            strokePaint({{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}}, true);
            return;
        }
        // The pen is centred on the outline through the corner pixels (even
        // widths half a pixel up and left, as for lines).
        const Rect outer(r.left - w / 2, r.top - w / 2, r.right + (w - 1) / 2, r.bottom + (w - 1) / 2);
        Rect inner = outer;
        inner.deflate(w, w);
        if (hasFill && !inner.isEmpty()) fillPaint(inner, fill);
        // The border: the outer rectangle without the (normalised) inner one.
        const Ink pen = solid(dc.s.pen.color, dc.s.rop);
        const Rect hole = intersect(outer, inner.normalised());
        if (reference) {
            refPaintRegion(Region::combine(Region(outer), Region(inner), Region::Op::Diff), pen);
            return;
        }
        if (hole.isEmpty()) {
            paintRect(outer, pen);
            return;
        }
        paintRect(Rect(outer.left, outer.top, outer.right, hole.top), pen);
        paintRect(Rect(outer.left, hole.top, hole.left, hole.bottom), pen);
        paintRect(Rect(hole.right, hole.top, outer.right, hole.bottom), pen);
        paintRect(Rect(outer.left, hole.bottom, outer.right, outer.bottom), pen);
    }

    void ellipse(Rect r) {
        if (dc.penNull()) {
            r.right -= 1;
            r.bottom -= 1;
        }
        const int w = dc.penNull() ? 0 : dc.penWidth();
        spans.clear();
        spans2.clear();
        for (int y = r.top; y < r.bottom; ++y) {
            RunBuilder in{spans}, ring{spans2};
            for (int x = r.left; x < r.right; ++x) {
                if (!inEllipse(r, x, y, 0)) continue;
                bool edge = false;
                if (w == 1) {
                    edge = !inEllipse(r, x - 1, y, 0) || !inEllipse(r, x + 1, y, 0) || !inEllipse(r, x, y - 1, 0) ||
                           !inEllipse(r, x, y + 1, 0);
                } else if (w > 1) {
                    edge = !inEllipse(r, x, y, w);
                }
                (edge ? ring : in).add(x, y);
            }
        }
        if (dc.s.brush.kind != Brush::Kind::Null) spansPaint(spans, brushInk(dc.s.brush, dc.s.rop));
        if (w > 0) spansPaint(spans2, solid(dc.s.pen.color, dc.s.rop));
    }

    // ---- dispatch between the fast paths and the reference
    void fillPaint(const Rect& r, const Ink& ink) {
        if (reference) refPaintRect(r, ink);
        else paintRect(r, ink);
    }
    void spansPaint(const std::vector<Span>& s, const Ink& ink) {
        if (reference) {
            for (const Span& sp : s)
                for (int x = sp.x0; x < sp.x1; ++x) refPlotVisible(x, sp.y, ink);
        } else {
            paintSpans(s, ink);
        }
    }
    void strokePaint(const std::vector<Point>& dp, bool closed) {
        if (reference) refStroke(dp, closed);
        else stroke(dp, closed);
    }

    // ---- the reference: every pixel on its own through the plain rules

    void refPlot(u8* r, int x, int y, const Ink& ink) {
        u32 src = ink.fg;
        if (ink.kind == Ink::Kind::Hatch && !hatchSet(ink.hatch, x, y)) {
            if (!ink.bgOpaque) return;
            src = ink.bg;
        }
        const u32 d = Fmt::get(r, x);
        const u32 out = ink.kind == Ink::Kind::Invert ? ~d : applyRop(ink.rop, src, d);
        Fmt::put(r, x, out & Fmt::kMask);
    }
    void refPlotVisible(int x, int y, const Ink& ink) {
        if (!dc.visible(x, y)) return;
        refPlot(px.row(y), x, y, ink);
        touch(x, y, x + 1, y + 1);
    }
    void refPaintRect(const Rect& r0, const Ink& ink) {
        const Rect r = r0.normalised();
        if (r.isEmpty()) return;
        for (const Rect& c : dc.clip()) {
            const Rect q = intersect(r, c);
            if (q.isEmpty()) continue;
            for (int y = q.top; y < q.bottom; ++y)
                for (int x = q.left; x < q.right; ++x) refPlot(px.row(y), x, y, ink);
            touch(q.left, q.top, q.right, q.bottom);
        }
    }
    void refPaintRegion(const Region& rg, const Ink& ink) {
        for (const Rect& r : rg.rects()) refPaintRect(r, ink);
    }
    void refPaintPixels(const std::vector<Point>& pts, const Ink& ink) {
        for (const Point& p : pts) refPlotVisible(p.x, p.y, ink);
    }
    void refStroke(const std::vector<Point>& dp, bool closed) {
        if (dc.penNull() || dp.size() < 2) return;
        const int w = dc.penWidth();
        if (w <= 1) {
            StyleCursor style(dc.s.pen.style);
            std::vector<Point> on, off;
            auto seg = [&](Point a, Point b) {
                stepLine(a, b, [&](int x, int y) { (style.next() ? on : off).push_back({x, y}); });
            };
            for (std::size_t i = 0; i + 1 < dp.size(); ++i) seg(dp[i], dp[i + 1]);
            if (closed) seg(dp.back(), dp.front());
            refPaintPixels(on, solid(dc.s.pen.color, dc.s.rop));
            if (dc.s.bkMode == BkMode::Opaque && !off.empty()) refPaintPixels(off, solid(dc.s.bk, dc.s.rop));
            return;
        }
        refPaintRegion(refOutline(dp, closed), solid(dc.s.pen.color, dc.s.rop));
    }
    Region refOutline(const std::vector<Point>& dp, bool closed) {
        std::vector<Region::Span> out;
        if (dc.penNull() || dp.size() < 2) return {};
        const int w = dc.penWidth();
        if (w <= 1) {
            for (std::size_t i = 0; i + 1 < dp.size(); ++i)
                stepLine(dp[i], dp[i + 1], [&](int x, int y) { out.push_back({y, x, x + 1}); });
            if (closed) stepLine(dp.back(), dp.front(), [&](int x, int y) { out.push_back({y, x, x + 1}); });
        } else {
            std::vector<Span> wide;
            for (std::size_t i = 0; i + 1 < dp.size(); ++i) wideSegment(dp[i], dp[i + 1], w, wide);
            if (closed) wideSegment(dp.back(), dp.front(), w, wide);
            for (const Span& s : wide) out.push_back({s.y, s.x0, s.x1});
        }
        return Region::fromSpans(std::move(out));
    }
    void refPolygon(const std::vector<Point>& dp) {
        if (dc.s.brush.kind != Brush::Kind::Null) {
            Region inside = Region::polygon(dp, dc.s.fill);
            if (!dc.penNull()) inside -= refOutline(dp, true);
            refPaintRegion(inside, brushInk(dc.s.brush, dc.s.rop));
        }
        refStroke(dp, true);
    }

    // ---- blits

    // Source pixels converted to this surface's values: through a table for
    // index and monochrome sources, per pixel for 32-bit ones.
    struct Converter {
        enum class Mode { Table, Identity, Nearest, EqualsBk } mode = Mode::Table;
        u32 table[256] = {};
        u32 bk = 0;
        const Palette* palette = nullptr;
        u32 lastKey = 0xFFFFFFFF, lastValue = 0;
        u32 operator()(u32 raw) {
            switch (mode) {
            case Mode::Table: return table[raw & 0xFF];
            case Mode::Identity: return raw;
            case Mode::EqualsBk: return raw == bk ? 1u : 0u;
            case Mode::Nearest:
                if (raw != lastKey) {
                    lastKey = raw;
                    lastValue = palette ? u32(palette->nearestIndex(u8(raw >> 16), u8(raw >> 8), u8(raw))) : 0;
                }
                return lastValue;
            }
            return 0;
        }
    };

    void makeConverter(const SourcePixels& sp, const Dc::Impl& src, Converter& cv) const {
        using F = SourcePixels::Format;
        constexpr bool toIndex = Fmt::kFormat == F::Index8, toMono = Fmt::kFormat == F::Mono1;
        const u32 srcBk = rgbBits(src.resolve(src.s.bk));
        if (sp.format == F::Rgb32) {
            if (toMono) {
                // Colour to monochrome: the source's background colour
                // becomes white, every other colour black.
                cv.mode = Converter::Mode::EqualsBk;
                cv.bk = srcBk;
            } else if (toIndex) {
                cv.mode = Converter::Mode::Nearest;
                cv.palette = dc.s.palette;
            } else {
                cv.mode = Converter::Mode::Identity;
            }
            return;
        }
        cv.mode = Converter::Mode::Table;
        const int n = sp.format == F::Mono1 ? 2 : 256;
        for (int i = 0; i < n; ++i) {
            if (sp.format == F::Mono1) {
                // Monochrome to colour: 1 takes this context's background
                // colour, 0 its text colour; monochrome to monochrome copies.
                cv.table[i] = toMono ? u32(i) : value(i ? dc.s.bk : dc.s.text);
            } else if (toIndex) {
                cv.table[i] = u32(i);
            } else {
                const u32 v = paletteBits(src.s.palette, u32(i));
                cv.table[i] = toMono ? (v == srcBk ? 1u : 0u) : v;
            }
            // 32-bit pixels as they are stored (values are masked when read).
            if constexpr (Fmt::kFormat == F::Rgb32) cv.table[i] |= 0xFF000000u;
        }
    }

    static u32 blitOp(BlitOp op, u32 sv, u32 d) {
        switch (op) {
        case BlitOp::SrcCopy: return sv;
        case BlitOp::SrcAnd: return sv & d;
        case BlitOp::SrcPaint: return sv | d;
        case BlitOp::SrcInvert: return sv ^ d;
        case BlitOp::NotSrcCopy: return ~sv;
        default: return d;
        }
    }

    void blit(const Rect& dstDev, const DcBackend& srcBe, const Rect& srcDev, BlitOp op) {
        if (!needsSource(op)) {
            patternBlit(dstDev, op);
            return;
        }
        SourcePixels sp;
        if (!srcBe.sourcePixels(sp)) return;
        if (reference) {
            refBlit(dstDev, srcBe, sp, srcDev, op);
            return;
        }
        Converter cv;
        makeConverter(sp, srcBe.owner(), cv);
        const bool oneToOne = srcDev.width() == dstDev.width();
        const bool sameRows = srcDev.height() == dstDev.height();
        std::vector<int>& cols = colBuffer;
        std::vector<u32>& vals = valBuffer;
        for (const Rect& c : dc.clip()) {
            const Rect q = intersect(dstDev, c);
            if (q.isEmpty()) continue;
            // The source column of each destination column; the ones inside
            // the source are one contiguous range.
            cols.resize(std::size_t(q.width()));
            int xa = q.right, xb = q.left;
            for (int x = q.left; x < q.right; ++x) {
                const int sx = oneToOne ? srcDev.left + (x - dstDev.left)
                                        : srcDev.left + int((long long)(x - dstDev.left) * srcDev.width() / dstDev.width());
                cols[std::size_t(x - q.left)] = sx;
                if (sx >= 0 && sx < sp.width) {
                    xa = std::min(xa, x);
                    xb = std::max(xb, x + 1);
                }
            }
            touch(q.left, q.top, q.right, q.bottom);
            if (xa >= xb) continue;
            const int* col = cols.data() + (xa - q.left);
            const int n = xb - xa;
            vals.resize(std::size_t(n));
            const u64* pairs = Fmt::kFormat == SourcePixels::Format::Rgb32 && sp.format == SourcePixels::Format::Index8 && oneToOne &&
                                       std::size_t(n) * std::size_t(q.height()) >= kPairTablePixels
                                   ? pairTable(cv.table)
                                   : nullptr;
            for (int y = q.top; y < q.bottom; ++y) {
                const int sy = sameRows ? srcDev.top + (y - dstDev.top)
                                        : srcDev.top + int((long long)(y - dstDev.top) * srcDev.height() / dstDev.height());
                if (sy < 0 || sy >= sp.height) continue;
                const u8* srow = sp.row(sy);
                u8* drow = px.row(y);
                if (op == BlitOp::SrcCopy && copyRow(sp, cv, srow, col, oneToOne, pairs, n, drow, xa)) continue;
                fetch(sp, cv, srow, col, n, vals.data());
                for (int i = 0; i < n; ++i) {
                    const int x = xa + i;
                    Fmt::put(drow, x, blitOp(op, vals[std::size_t(i)], Fmt::get(drow, x)) & Fmt::kMask);
                }
            }
        }
    }

    // Source values of one row at the given columns.
    static void fetch(const SourcePixels& sp, Converter& cv, const u8* srow, const int* col, int n, u32* out) {
        switch (sp.format) {
        case SourcePixels::Format::Rgb32: {
            const u32* s = reinterpret_cast<const u32*>(srow);
            for (int i = 0; i < n; ++i) out[i] = cv(s[col[i]] & 0xFFFFFF);
            break;
        }
        case SourcePixels::Format::Index8:
            for (int i = 0; i < n; ++i) out[i] = cv.table[srow[col[i]]];
            break;
        case SourcePixels::Format::Mono1:
            for (int i = 0; i < n; ++i) out[i] = cv.table[(srow[col[i] >> 3] >> (7 - (col[i] & 7))) & 1u];
            break;
        }
    }

    // SrcCopy rows written straight into the destination where the formats
    // allow: 32-bit targets from any source, index copies between sections.
    // (pairs: the pair table of cv's table, for large index-to-32-bit copies.)
    bool copyRow(const SourcePixels& sp, Converter& cv, const u8* srow, const int* col, bool oneToOne, const u64* pairs,
                 int n, u8* drow, int xa) {
        using F = SourcePixels::Format;
        if constexpr (Fmt::kFormat == F::Rgb32) {
            u32* d = reinterpret_cast<u32*>(drow) + xa;
            if (sp.format == F::Index8) {
                const u32* table = cv.table;
                if (oneToOne) {
                    if (pairs) lookupPairsRow(srow + col[0], pairs, d, n);
                    else lookupRow(srow + col[0], table, d, n);
                } else {
                    for (int i = 0; i < n; ++i) d[i] = table[srow[col[i]]];
                }
                return true;
            }
            if (sp.format == F::Rgb32) {
                const u32* s = reinterpret_cast<const u32*>(srow);
                if (oneToOne) {
                    s += col[0];
                    for (int i = 0; i < n; ++i) d[i] = s[i] | 0xFF000000u;
                } else {
                    for (int i = 0; i < n; ++i) d[i] = s[col[i]] | 0xFF000000u;
                }
                return true;
            }
            return false;
        } else if constexpr (Fmt::kFormat == F::Index8) {
            if (sp.format != F::Index8) return false;
            if (oneToOne) std::memcpy(drow + xa, srow + col[0], std::size_t(n));
            else
                for (int i = 0; i < n; ++i) drow[xa + i] = srow[col[i]];
            return true;
        } else {
            return false;
        }
    }

    // The operations without a source: the brush, black, white.
    void patternBlit(const Rect& dstDev, BlitOp op) {
        const Ink pat = brushInk(dc.s.brush, Rop2::CopyPen);
        const u32 black = value(rgb(0, 0, 0)), white = value(rgb(255, 255, 255));
        for (const Rect& c : dc.clip()) {
            const Rect q = intersect(dstDev, c);
            if (q.isEmpty()) continue;
            for (int y = q.top; y < q.bottom; ++y) {
                u8* rw = px.row(y);
                if (!reference && (op == BlitOp::Blackness || op == BlitOp::Whiteness)) {
                    Fmt::fill(rw, q.left, q.right, op == BlitOp::Blackness ? black : white);
                    continue;
                }
                if (!reference && op == BlitOp::PatCopy && pat.kind == Ink::Kind::Solid) {
                    Fmt::fill(rw, q.left, q.right, pat.fg);
                    continue;
                }
                for (int x = q.left; x < q.right; ++x) {
                    const u32 d = Fmt::get(rw, x);
                    u32 out = d;
                    switch (op) {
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
                    case BlitOp::DstInvert: out = ~d; break;
                    default: break;
                    }
                    Fmt::put(rw, x, out & Fmt::kMask);
                }
            }
            touch(q.left, q.top, q.right, q.bottom);
        }
    }

    // The RGB bits of a source pixel (index sources through their palette).
    static u32 refRgbAt(const SourcePixels& sp, const Dc::Impl& src, int x, int y) {
        const u32 v = sp.at(x, y);
        switch (sp.format) {
        case SourcePixels::Format::Rgb32: return v;
        case SourcePixels::Format::Index8: return paletteBits(src.s.palette, v);
        case SourcePixels::Format::Mono1: return v ? 0xFFFFFFu : 0u;
        }
        return 0;
    }

    void refBlit(const Rect& dstDev, const DcBackend& srcBe, const SourcePixels& sp, const Rect& srcDev, BlitOp op) {
        using F = SourcePixels::Format;
        const Dc::Impl& src = srcBe.owner();
        const bool rawCopy = (Fmt::kFormat == F::Index8 && sp.format == F::Index8) ||
                             (Fmt::kFormat == F::Mono1 && sp.format == F::Mono1);
        for (const Rect& c : dc.clip()) {
            const Rect q = intersect(dstDev, c);
            if (q.isEmpty()) continue;
            for (int y = q.top; y < q.bottom; ++y) {
                u8* rw = px.row(y);
                const int sy = srcDev.top + int((long long)(y - dstDev.top) * srcDev.height() / dstDev.height());
                for (int x = q.left; x < q.right; ++x) {
                    const int sx = srcDev.left + int((long long)(x - dstDev.left) * srcDev.width() / dstDev.width());
                    if (sx < 0 || sy < 0 || sx >= sp.width || sy >= sp.height) continue;
                    u32 sv = 0;
                    if (rawCopy) {
                        sv = sp.at(sx, sy);
                    } else if (Fmt::kFormat == F::Mono1) {
                        sv = refRgbAt(sp, src, sx, sy) == rgbBits(src.resolve(src.s.bk)) ? 1u : 0u;
                    } else if (sp.format == F::Mono1) {
                        sv = value(sp.at(sx, sy) ? dc.s.bk : dc.s.text);
                    } else {
                        sv = value(colorOfBits(refRgbAt(sp, src, sx, sy)));
                    }
                    Fmt::put(rw, x, blitOp(op, sv, Fmt::get(rw, x)) & Fmt::kMask);
                }
            }
            touch(q.left, q.top, q.right, q.bottom);
        }
    }

    // ---- text

    void text(Point o, std::string_view utf8, const Rect* opaque, const Rect* clipTo) {
        if (opaque) fillPaint(*opaque, solid(dc.s.bk, Rop2::CopyPen));
        TextLayout t;
        if (!dc.layoutText(utf8, t)) return;
        Rect area = dc.surfaceRect();
        if (clipTo) area = intersect(area, *clipTo);
        const bool bkBox = dc.s.bkMode == BkMode::Opaque;
        const Ink fg = solid(dc.s.text, Rop2::CopyPen), bg = solid(dc.s.bk, Rop2::CopyPen);
        // The glyphs (red) and the background box (blue) are drawn on a
        // mask, then written through the clip in the text and background values.
        const int margin = t.height / 2 + 2;
        if (!reference && dc.s.font.escapement == 0) {
            GlyphRun run;
            if (glyphs().layout(dc.s.font, dc.deviceFontHeight(), t, run)) {
                cachedText(o, t, run, area, margin, bkBox, fg, bg);
                return;
            }
        }
        QTransform tr;
        tr.translate(o.x, o.y);
        tr.rotate(-dc.s.font.escapement / 10.0);
        const QRectF cell(t.ax, t.ay, t.width, t.height);
        QRect bb = tr.mapRect(cell).toAlignedRect().adjusted(-margin, -margin, margin, margin);
        bb = bb.intersected(QRect(area.left, area.top, area.width(), area.height()));
        if (bb.isEmpty()) return;
        QImage m(bb.size(), QImage::Format_ARGB32_Premultiplied);
        m.fill(0);
        {
            QPainter p(&m);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.translate(-bb.left(), -bb.top());
            p.setTransform(tr, true);
            if (bkBox) p.fillRect(cell, QColor(0, 0, 255));
            p.setFont(t.font);
            p.setPen(QColor(255, 0, 0));
            drawLayerText(p, QPointF(t.ax, t.ay + t.ascent), t.text);
        }
        for (int y = 0; y < m.height(); ++y) {
            const QRgb* mr = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            const int dy = bb.top() + y;
            if (reference) {
                for (int x = 0; x < m.width(); ++x) {
                    const bool ink = qRed(mr[x]) > 127, box = qBlue(mr[x]) > 127;
                    if (ink || box) refPlotVisible(bb.left() + x, dy, ink ? fg : bg);
                }
                continue;
            }
            // Runs of glyph and of box pixels.
            int x = 0;
            while (x < m.width()) {
                const int kind = qRed(mr[x]) > 127 ? 1 : qBlue(mr[x]) > 127 ? 2 : 0;
                int e = x + 1;
                while (e < m.width() && (qRed(mr[e]) > 127 ? 1 : qBlue(mr[e]) > 127 ? 2 : 0) == kind) ++e;
                if (kind) span(dy, bb.left() + x, bb.left() + e, kind == 1 ? fg : bg);
                x = e;
            }
        }
    }

    // Unrotated text from the glyph cache: the box and the glyph masks
    // within the mask area the general path would use.
    void cachedText(Point o, const TextLayout& t, const GlyphRun& run, const Rect& area, int margin, bool bkBox,
                    const Ink& fg, const Ink& bg) {
        const Rect cell(o.x + t.ax, o.y + t.ay, o.x + t.ax + t.width, o.y + t.ay + t.height);
        Rect bb(cell.left - margin, cell.top - margin, cell.right + margin, cell.bottom + margin);
        bb = intersect(bb, area);
        if (bb.isEmpty()) return;
        const int baseline = o.y + t.ay + t.ascent;
        if (!bkBox) {
            // Without a box only the glyphs' pixels are written, all in the
            // text value: glyph by glyph, a pixel of two glyphs twice. Within
            // one clip rectangle straight into the rows.
            const bool inside = insideClip(bb.left, bb.top, bb.right - 1, bb.bottom - 1);
            int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;   // what was written
            for (const PlacedGlyph& g : run.glyphs) {
                const GlyphMask& gm = *g.mask;
                const int gx = o.x + t.ax + g.x + gm.left, gy = baseline + gm.top;
                const int r0 = std::max(gm.inkTop, bb.top - gy), r1 = std::min(gm.inkBottom, bb.bottom - gy);
                for (int row = r0; row < r1; ++row)
                    for (const GlyphMask::Run& r : gm.rowRuns(row)) {
                        const int a = std::max(gx + r.x0, bb.left), b = std::min(gx + r.x1, bb.right);
                        if (a >= b) continue;
                        if (!inside) {
                            span(gy + row, a, b, fg);
                            continue;
                        }
                        Fmt::fill(px.row(gy + row), a, b, fg.fg);
                        x0 = std::min(x0, a), x1 = std::max(x1, b);
                        y0 = std::min(y0, gy + row), y1 = std::max(y1, gy + row + 1);
                    }
            }
            if (x0 < x1) touch(x0, y0, x1, y1);
            return;
        }
        for (int y = bb.top; y < bb.bottom; ++y) {
            const bool inBox = y >= cell.top && y < cell.bottom;
            // The glyph runs of this row, in order; the box fills the gaps.
            int boxFrom = std::max(bb.left, cell.left);
            const int boxTo = std::min(bb.right, cell.right);
            spans.clear();
            for (const PlacedGlyph& g : run.glyphs) {
                const GlyphMask& gm = *g.mask;
                const int row = y - (baseline + gm.top);
                if (row < 0 || row >= gm.height) continue;
                const int gx = o.x + t.ax + g.x + gm.left;
                for (const GlyphMask::Run& r : gm.rowRuns(row)) {
                    const int a = std::max(gx + r.x0, bb.left), b = std::min(gx + r.x1, bb.right);
                    if (a < b) spans.push_back({y, a, b});
                }
            }
            if (run.overlaps) unionSpans(spans);
            for (const Span& s : spans) {
                if (inBox && s.x0 > boxFrom) span(y, boxFrom, std::min(s.x0, boxTo), bg);
                span(y, s.x0, s.x1, fg);
                if (inBox) boxFrom = std::max(boxFrom, s.x1);
            }
            if (inBox && boxFrom < boxTo) span(y, boxFrom, boxTo, bg);
        }
    }
};

// ------------------------------------------------------------------ the backend calls

template <class Fmt>
RasterBackend<Fmt>::RasterBackend(Dc::Impl& dc) : DcBackend(dc), r_(std::make_unique<Impl>(*this, dc)) {}

template <class Fmt>
RasterBackend<Fmt>::~RasterBackend() = default;

template <class Fmt>
Rect RasterBackend<Fmt>::touched() const {
    if (r_->tx0 >= r_->tx1) return {};
    return Rect(r_->tx0, r_->ty0, r_->tx1, r_->ty1);
}

template <class Fmt>
QPainter& RasterBackend<Fmt>::painter() {
    if (!painter_) {
        QImage* image = paintImage();
        if (image && !image->isNull()) {
            painter_ = std::make_unique<QPainter>(image);
            const Rect lim = limit();
            if (!lim.isEmpty()) painter_->setClipRect(QRect(lim.left, lim.top, lim.width(), lim.height()));
            const Rect all = lim.isEmpty() ? dc_.surfaceRect() : lim;
            if (!all.isEmpty()) r_->touch(all.left, all.top, all.right, all.bottom);
        } else {
            scratch_ = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
            painter_ = std::make_unique<QPainter>(scratch_.get());
        }
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setRenderHint(QPainter::TextAntialiasing, false);
    }
    return *painter_;
}

template <class Fmt>
bool RasterBackend<Fmt>::sourcePixels(SourcePixels& out) const {
    const Pixels p = view();
    const Size sz = surface();
    out.format = Fmt::kFormat;
    out.top = p.top;
    out.stride = p.stride;
    out.width = sz.cx;
    out.height = sz.cy;
    return true;
}

template <class Fmt>
void RasterBackend<Fmt>::polyline(const std::vector<Point>& dp) {
    r_->begin();
    r_->strokePaint(dp, false);
}

template <class Fmt>
void RasterBackend<Fmt>::polygon(const std::vector<Point>& dp) {
    r_->begin();
    if (r_->reference) r_->refPolygon(dp);
    else r_->polygon(dp);
}

template <class Fmt>
void RasterBackend<Fmt>::rectangle(const Rect& r) {
    r_->begin();
    r_->rectangle(r);
}

template <class Fmt>
void RasterBackend<Fmt>::ellipse(const Rect& r) {
    r_->begin();
    r_->ellipse(r);
}

template <class Fmt>
void RasterBackend<Fmt>::fillRect(const Rect& r, const Brush& brush) {
    r_->begin();
    r_->fillPaint(r, r_->brushInk(brush, Rop2::CopyPen));
}

template <class Fmt>
void RasterBackend<Fmt>::fillRegion(const Region& rg, const Brush& brush) {
    r_->begin();
    const Ink ink = r_->brushInk(brush, Rop2::CopyPen);
    for (const Rect& r : rg.rects()) r_->fillPaint(r, ink);
}

template <class Fmt>
void RasterBackend<Fmt>::invertRegion(const Region& rg) {
    r_->begin();
    for (const Rect& r : rg.rects()) r_->fillPaint(r, Impl::invert());
}

template <class Fmt>
void RasterBackend<Fmt>::focusRect(const Rect& r) {
    r_->begin();
    // Every other pixel of the border; twice restores it.
    std::vector<Span>& s = r_->spans;
    s.clear();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const bool border = x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1;
            if (border && ((x + y) & 1) == 0) s.push_back({y, x, x + 1});
        }
    r_->spansPaint(s, Impl::invert());
}

template <class Fmt>
void RasterBackend<Fmt>::setPixel(Point p, ColorRef color) {
    r_->begin();
    if (r_->reference) r_->refPlotVisible(p.x, p.y, r_->solid(color, Rop2::CopyPen));
    else r_->span(p.y, p.x, p.x + 1, r_->solid(color, Rop2::CopyPen));
}

template <class Fmt>
ColorRef RasterBackend<Fmt>::getPixel(Point p) const {
    const Pixels px = view();
    return Fmt::color(Fmt::get(px.row(p.y), p.x), dc_.s.palette);
}

template <class Fmt>
void RasterBackend<Fmt>::blit(const Rect& dstDev, const DcBackend& src, const Rect& srcDev, BlitOp op) {
    r_->begin();
    r_->blit(dstDev, src, srcDev, op);
}

template <class Fmt>
void RasterBackend<Fmt>::drawIcon(Point p, const QImage& icon) {
    r_->begin();
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb c = icon.pixel(x, y);
            if (qAlpha(c) < 128) continue;
            const Ink ink = r_->solid(rgb(u8(qRed(c)), u8(qGreen(c)), u8(qBlue(c))), Rop2::CopyPen);
            if (r_->reference) r_->refPlotVisible(p.x + x, p.y + y, ink);
            else r_->span(p.y + y, p.x + x, p.x + x + 1, ink);
        }
}

template <class Fmt>
void RasterBackend<Fmt>::drawText(Point o, std::string_view utf8, const Rect* opaque, const Rect* clipTo) {
    r_->begin();
    r_->text(o, utf8, opaque, clipTo);
}

template class RasterBackend<Rgb32Format>;
template class RasterBackend<Index8Format>;
template class RasterBackend<Mono1Format>;

} // namespace plat::detail
