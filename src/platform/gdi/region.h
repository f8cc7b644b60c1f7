#pragma once
// Regions: sets of pixels kept as disjoint rectangles, built from
// rectangles or polygons and combined with the set operations. A polygon
// region holds the pixels whose centres lie inside the polygon under its
// fill rule, so that its right and bottom edges are left out as they are for
// rectangles.
#include <vector>

#include "platform/base/geometry.h"
#include "platform/gdi/gdi.h"

namespace plat {

class Region {
public:
    enum class Op { And, Or, Xor, Diff, Copy };

    Region() = default;
    explicit Region(const Rect& r);
    static Region polygon(const Point* points, int count, FillMode mode);
    // Pixel runs [x0, x1) of row y, in any order, overlaps allowed.
    struct Span {
        int y, x0, x1;
    };
    static Region fromSpans(std::vector<Span> spans);
    static Region polygon(const std::vector<Point>& points, FillMode mode) {
        return polygon(points.data(), int(points.size()), mode);
    }

    // a op b (Copy: a).
    static Region combine(const Region& a, const Region& b, Op op);
    Region& operator&=(const Region& o) { return *this = combine(*this, o, Op::And); }
    Region& operator|=(const Region& o) { return *this = combine(*this, o, Op::Or); }
    Region& operator-=(const Region& o) { return *this = combine(*this, o, Op::Diff); }
    Region& operator^=(const Region& o) { return *this = combine(*this, o, Op::Xor); }

    bool isEmpty() const { return rects_.empty(); }
    bool contains(Point p) const;
    // The bounding rectangle (all zero when empty).
    Rect box() const;
    void offset(int dx, int dy);
    // The same pixels on a surface with `factor` device pixels to a unit
    // (factor >= 1): every pixel becomes a factor x factor block.
    Region scaled(int factor) const;
    // Disjoint rectangles, sorted by top, then left.
    const std::vector<Rect>& rects() const { return rects_; }
    bool operator==(const Region& o) const { return rects_ == o.rects_; }

private:
    std::vector<Rect> rects_;
    friend struct RegionBuilder;
};

} // namespace plat
