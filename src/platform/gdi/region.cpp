/*
 * Builds and combines pixel regions by cutting them into horizontal bands, within which the
 * covered x intervals do not change. Set operations, polygons and pixel runs each work out the
 * intervals of a band and hand them, top down, to a RegionBuilder, which turns them into
 * rectangles. Touching intervals are joined and equal neighbouring bands merged, so the same
 * pixels give the same rectangle list however they were reached. The comparison in the header,
 * which compares the lists, depends on this.
 */
#include "platform/gdi/region.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plat {

using Spans = std::vector<std::pair<int, int>>;   // [x0, x1) intervals, sorted, disjoint

// Collects rows of spans band by band and merges equal neighbouring bands.
struct RegionBuilder {
    Region out;
    int bandTop = 0, bandBottom = 0;
    Spans band;

    void add(int top, int bottom, const Spans& spans) {
        if (top >= bottom) return;
        // Only a band that touches the pending one may extend it. Rows 0 to 5 and 5 to 9 with
        // equal spans become one band from 0 to 9; with a gap between them they stay two.
        if (!band.empty() && bandBottom == top && spans == band) {
            bandBottom = bottom;
            return;
        }
        flush();
        bandTop = top;
        bandBottom = bottom;
        band = spans;
    }
    void flush() {
        for (const auto& [x0, x1] : band) out.rects_.push_back(Rect(x0, bandTop, x1, bandBottom));
        band.clear();
    }
    Region done() {
        // The last band is still pending here and would be lost without this flush.
        flush();
        return std::move(out);
    }
};

namespace {

Spans spansAt(const Region& r, int y) {
    Spans s;
    for (const Rect& q : r.rects())
        if (q.top <= y && y < q.bottom) s.emplace_back(q.left, q.right);
    std::sort(s.begin(), s.end());
    return s;
}

bool inSpans(const Spans& s, int x) {
    for (const auto& [a, b] : s)
        if (a <= x && x < b) return true;
    return false;
}

// Between two neighbouring ends from either list, membership in a and b cannot change, so testing
// the left end settles the whole interval. For a = [0, 10), b = [4, 6) and Diff the ends are 0, 4,
// 6, 10, and the result is [0, 4) and [6, 10).
Spans combineSpans(const Spans& a, const Spans& b, Region::Op op) {
    std::vector<int> xs;
    for (const auto& [x0, x1] : a) { xs.push_back(x0); xs.push_back(x1); }
    for (const auto& [x0, x1] : b) { xs.push_back(x0); xs.push_back(x1); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans out;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const bool ia = inSpans(a, xs[i]), ib = inSpans(b, xs[i]);
        bool in = false;
        switch (op) {
        case Region::Op::And: in = ia && ib; break;
        case Region::Op::Or: in = ia || ib; break;
        case Region::Op::Xor: in = ia != ib; break;
        case Region::Op::Diff: in = ia && !ib; break;
        case Region::Op::Copy: in = ia; break;
        }
        if (!in) continue;
        // Joins pieces that were cut only by an end of the other operand. Or of the same two lists
        // gives one [0, 10) again, which lets add() recognise equal bands.
        if (!out.empty() && out.back().second == xs[i]) out.back().second = xs[i + 1];
        else out.emplace_back(xs[i], xs[i + 1]);
    }
    return out;
}

} // namespace

Region::Region(const Rect& r) {
    const Rect n = r.normalised();
    // An empty rectangle is not stored, so isEmpty() can go by the list alone.
    if (!n.isEmpty()) rects_.push_back(n);
}

Region Region::combine(const Region& a, const Region& b, Op op) {
    if (op == Op::Copy) return a;
    // Every top and bottom is a possible change of spans, so one sample at the top of each strip
    // is enough. Or of rows 0 to 10 and 5 to 15 with equal sides looks at strips starting at 0, 5
    // and 10, and the builder merges them into one rectangle.
    std::vector<int> ys;
    for (const Rect& r : a.rects_) { ys.push_back(r.top); ys.push_back(r.bottom); }
    for (const Rect& r : b.rects_) { ys.push_back(r.top); ys.push_back(r.bottom); }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    RegionBuilder builder;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const Spans s = combineSpans(spansAt(a, ys[i]), spansAt(b, ys[i]), op);
        if (s.empty()) {
            builder.flush();
            continue;
        }
        builder.add(ys[i], ys[i + 1], s);
    }
    return builder.done();
}

Region Region::polygon(const Point* pts, int n, FillMode mode) {
    RegionBuilder builder;
    if (!pts || n < 3) return builder.done();
    int ymin = pts[0].y, ymax = pts[0].y;
    for (int i = 1; i < n; ++i) {
        ymin = std::min(ymin, pts[i].y);
        ymax = std::max(ymax, pts[i].y);
    }
    std::vector<std::pair<double, int>> cross;   // x, winding direction
    for (int y = ymin; y < ymax; ++y) {
        // Corners have whole coordinates, so a row's centre line never passes through one and each
        // crossing belongs clearly to its edge.
        const double yc = y + 0.5;
        cross.clear();
        for (int i = 0; i < n; ++i) {
            const Point a = pts[i], b = pts[(i + 1) % n];
            // A flat edge crosses no centre line, and would divide by zero below.
            if (a.y == b.y) continue;
            const bool up = b.y < a.y;
            const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
            if (yc < lo || yc >= hi) continue;
            const double x = a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y);
            cross.emplace_back(x, up ? -1 : 1);
        }
        std::sort(cross.begin(), cross.end());
        Spans spans;
        int wind = 0;
        for (std::size_t k = 0; k + 1 < cross.size(); ++k) {
            wind += cross[k].second;
            // Alternate fills every second gap between crossings; the other rule fills while the
            // edges crossed so far, down +1 and up -1, do not cancel out.
            const bool inside = mode == FillMode::Alternate ? (k % 2 == 0) : wind != 0;
            if (!inside) continue;
            // Pixels whose centre x + 0.5 lies in [x0, x1).
            const int x0 = int(std::ceil(cross[k].first - 0.5));
            const int x1 = int(std::ceil(cross[k + 1].first - 0.5));
            if (x0 >= x1) continue;
            if (!spans.empty() && spans.back().second >= x0) spans.back().second = std::max(spans.back().second, x1);
            else spans.emplace_back(x0, x1);
        }
        if (spans.empty()) builder.flush();
        else builder.add(y, y + 1, spans);
    }
    return builder.done();
}

Region Region::fromSpans(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
    });
    RegionBuilder builder;
    std::size_t i = 0;
    while (i < spans.size()) {
        const int y = spans[i].y;
        Spans row;
        for (; i < spans.size() && spans[i].y == y; ++i) {
            if (spans[i].x0 >= spans[i].x1) continue;
            // Sorted by x0, a run can only overlap or touch the last one kept. The maximum matters
            // when it lies inside that one: [0, 9) then [2, 5) stays [0, 9).
            if (!row.empty() && row.back().second >= spans[i].x0) row.back().second = std::max(row.back().second, spans[i].x1);
            else row.emplace_back(spans[i].x0, spans[i].x1);
        }
        if (row.empty()) continue;
        if (builder.bandBottom != y) builder.flush();
        builder.add(y, y + 1, row);
    }
    return builder.done();
}

bool Region::contains(Point p) const {
    for (const Rect& r : rects_)
        if (r.contains(p)) return true;
    return false;
}

Rect Region::box() const {
    Rect b;
    for (const Rect& r : rects_) b = unite(b, r);
    return b;
}

void Region::offset(int dx, int dy) {
    for (Rect& r : rects_) r.offset(dx, dy);
}

Region Region::scaled(int factor) const {
    Region out = *this;
    // Zero and negative factors also return the region unchanged.
    if (factor <= 1) return out;
    // Blocks of disjoint rectangles stay disjoint and in the same order.
    for (Rect& r : out.rects_) r = Rect(r.left * factor, r.top * factor, r.right * factor, r.bottom * factor);
    return out;
}

} // namespace plat
