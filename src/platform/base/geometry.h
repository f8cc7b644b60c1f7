#pragma once
// Integer points, sizes and rectangles in device or logical units. A Rect runs
// from (left, top) inclusive to (right, bottom) exclusive, the way pixel
// drawing treats it: contains() excludes the right and bottom edges and an
// empty rectangle (no width or no height) contains nothing.
#include <algorithm>

namespace plat {

struct Size {
    int cx = 0;
    int cy = 0;
    constexpr bool operator==(const Size&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
    constexpr void offset(int dx, int dy) { x += dx; y += dy; }
    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator+(Size s) const { return {x + s.cx, y + s.cy}; }
    constexpr Point operator-(Size s) const { return {x - s.cx, y - s.cy}; }
    constexpr bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    constexpr Rect(Point topLeft, Size size)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.cx), bottom(topLeft.y + size.cy) {}
    constexpr Rect(Point topLeft, Point bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr Size size() const { return {width(), height()}; }
    constexpr Point topLeft() const { return {left, top}; }
    constexpr Point bottomRight() const { return {right, bottom}; }
    constexpr Point center() const { return {(left + right) / 2, (top + bottom) / 2}; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool isNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }

    // Swaps the edges where needed so that left <= right and top <= bottom.
    constexpr void normalise() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    constexpr Rect normalised() const { Rect r = *this; r.normalise(); return r; }

    constexpr bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr void offset(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    constexpr void offset(Point d) { offset(d.x, d.y); }
    // Moves every edge outwards by dx / dy (inwards when negative).
    constexpr void inflate(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    constexpr void deflate(int dx, int dy) { inflate(-dx, -dy); }
    constexpr void setEmpty() { *this = Rect(); }

    constexpr bool operator==(const Rect&) const = default;
};

// The common part of a and b; the all-zero rectangle when they do not overlap.
constexpr Rect intersect(const Rect& a, const Rect& b) {
    Rect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    return r.isEmpty() ? Rect() : r;
}

// The smallest rectangle holding a and b; an empty operand is ignored, and two
// empty operands give the all-zero rectangle.
constexpr Rect unite(const Rect& a, const Rect& b) {
    if (a.isEmpty()) return b.isEmpty() ? Rect() : b;
    if (b.isEmpty()) return a;
    return Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
}

} // namespace plat
