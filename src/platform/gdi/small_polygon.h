#pragma once
// Small strictly convex polygons of three or four corners (the cells of a
// mesh), filled and outlined with next to no branch per row or per pixel:
// the general scanner's edge walk and the line stepper's runs each take a
// few unpredictable branches per shape, which cost more than the pixels of
// a cell of a few hundred.
//
// The fill takes the pixels whose centres lie inside, as the scanner does.
// Each row of a convex polygon lies between the rightmost crossing of the
// lines of its left edges and the leftmost crossing of the lines of its
// right edges, so every row takes the maximum and the minimum of the same
// few lines, extended beyond their edges. Each crossing minus one half is
// stepped in fixed point, 32 bits of fraction, from the top row on, never
// above its exact value and less than 1 / (2 dy) below it (the exact value
// is a multiple of that), so both round up to the same pixel. The slopes
// come from a table of 2^32 / d rounded down, d up to kMaxSpan, with no
// division: dx times it, less |dx| + 1, is below the exact slope by at most
// |dx| + 1 units of 2^-32; a line starts at its edge's top row below the
// exact value and is carried back to the polygon's top with a slope |dx| +
// 2 units steeper, which keeps it below. Over at most 2 kMaxSpan steps of
// at most kMaxSpan + 2 units the value stays within 2^18 units, far less
// than 1 / (2 dy) = 2^32 / (2 dy) units.
//
// The outline is the one-pixel line of every side, a to b without b: pixel
// i of a side lies i steps from a along the longer axis and floor((2 minor
// i + major) / (2 major)) steps along the shorter one (the stepper's
// pixels), here the top 32 bits of 1/2 + i minor / major in fixed point
// with the slope from the same table, rounded up by at most minor units,
// which over at most kMaxSpan pixels stays below the next whole number (at
// least 2^32 / (2 major) units away).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "platform/base/geometry.h"

namespace plat::detail {

class SmallConvexPolygon {
public:
    static constexpr int kMaxSpan = 256;   // the widest and tallest box

    // False unless the corners make a strictly convex polygon (every turn
    // the same way, none straight or back) of three or four corners within
    // kMaxSpan x kMaxSpan.
    bool set(const Point* p, int n) {
        if (n < 3 || n > 4) return false;
        x0_ = x1_ = p[0].x;
        y0_ = y1_ = p[0].y;
        for (int k = 1; k < n; ++k) {
            x0_ = std::min(x0_, p[k].x), x1_ = std::max(x1_, p[k].x);
            y0_ = std::min(y0_, p[k].y), y1_ = std::max(y1_, p[k].y);
        }
        if (std::abs(x0_) > kLimit || std::abs(x1_) > kLimit || std::abs(y0_) > kLimit || std::abs(y1_) > kLimit) return false;
        if (x1_ - x0_ > kMaxSpan || y1_ - y0_ > kMaxSpan) return false;
        // The corners once round and two more, for each side and turn.
        std::copy(p, p + n, corner_);
        corner_[n] = p[0];
        corner_[n + 1] = p[1];
        n_ = n;
        std::int64_t first = 0;
        for (int k = 0; k < n; ++k) {
            const Point a = corner_[k], b = corner_[k + 1], c = corner_[k + 2];
            const std::int64_t turn = std::int64_t(b.x - a.x) * (c.y - b.y) - std::int64_t(b.y - a.y) * (c.x - b.x);
            if (turn == 0 || (k > 0 && (turn > 0) != (first > 0))) return false;
            if (k == 0) first = turn;
        }
        // Turning clockwise on the screen (y down), the edges going down
        // bound the right side. Each edge's line goes to the next slot of
        // its side; flat edges bound no row's centre and go to the spare
        // slot (without a branch: which side the top and bottom edges of a
        // mesh's cells fall on is as good as random).
        const bool downIsRight = first > 0;
        left_ = right_ = 0;
        for (int k = 0; k < n; ++k) {
            const Point a = corner_[k], b = corner_[k + 1];
            const bool flat = a.y == b.y, isRight = (b.y > a.y) == downIsRight;
            const int slot = flat ? kSpare : isRight ? kSide + right_ : left_;
            line_[slot] = lineOf(a, b);
            right_ += !flat && isRight;
            left_ += !flat && !isRight;
        }
        return true;
    }

    // The corners' box, inclusive.
    int left() const { return x0_; }
    int top() const { return y0_; }
    int right() const { return x1_; }
    int bottom() const { return y1_; }

    // Calls span(y, x0, x1) for the pixels of each row, top down.
    template <class Span>
    void rows(Span&& span) const {
        // One loop for each count of lines on the left and on the right
        // (at least one each, four at most), so that each row takes only
        // the lines there are.
        switch (left_ * 4 + right_) {
        case 1 * 4 + 1: rowsOf<1, 1>(span); break;
        case 1 * 4 + 2: rowsOf<1, 2>(span); break;
        case 1 * 4 + 3: rowsOf<1, 3>(span); break;
        case 2 * 4 + 1: rowsOf<2, 1>(span); break;
        case 2 * 4 + 2: rowsOf<2, 2>(span); break;
        case 3 * 4 + 1: rowsOf<3, 1>(span); break;
        default: break;
        }
    }

    // Calls side(a, count, major, minor, slope) for each side: its pixel i
    // lies i steps along `major` (a unit step) from a and the top 32 bits of
    // 2^31 + i * slope steps along `minor`.
    template <class Side>
    void sides(Side&& side) const {
        for (int k = 0; k < n_; ++k) {
            const Point a = corner_[k], b = corner_[k + 1];
            const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
            const Point sx{a.x < b.x ? 1 : -1, 0}, sy{0, a.y < b.y ? 1 : -1};
            const bool flat = dx >= dy;
            const int major = flat ? dx : dy, minor = flat ? dy : dx;
            side(a, major, flat ? sx : sy, flat ? sy : sx, std::uint64_t(minor) * (kReciprocal[major] + 1));
        }
    }

private:
    static constexpr int kLimit = 1 << 20;
    static constexpr int kSide = 3;   // lines a side can have
    static constexpr int kSpare = 2 * kSide;

    template <int Left, int Right, class Span>
    void rowsOf(Span& span) const {
        std::int64_t c[Left + Right], s[Left + Right];
        for (int k = 0; k < Left; ++k) c[k] = line_[k].c, s[k] = line_[k].s;
        for (int k = 0; k < Right; ++k) c[Left + k] = line_[kSide + k].c, s[Left + k] = line_[kSide + k].s;
        for (int y = y0_; y < y1_; ++y) {
            int l = int(c[0] >> 32), r = int(c[Left] >> 32);
            for (int k = 1; k < Left; ++k) l = std::max(l, int(c[k] >> 32));
            for (int k = 1; k < Right; ++k) r = std::min(r, int(c[Left + k] >> 32));
            for (int k = 0; k < Left + Right; ++k) c[k] += s[k];
            if (l < r) span(y, l, r);
        }
    }

    // A line's crossing minus one half, rounded up when taken: c at the
    // polygon's top row (with 2^32 - 1 added), s from row to row.
    struct Line {
        std::int64_t c, s;
    };
    Line lineOf(Point a, Point b) const {
        const Point top = a.y < b.y ? a : b, bottom = a.y < b.y ? b : a;
        const int dx = bottom.x - top.x, adx = std::abs(dx);
        // (A flat edge's line goes to the spare slot; any d will do.)
        const std::int64_t s = dx * kReciprocal[std::max(1, bottom.y - top.y)] - (dx < 0 ? adx : 0) - 1;
        // At the edge's top row: top.x + slope / 2 - 1 / 2; then back up.
        std::int64_t c = (std::int64_t(top.x) << 32) + (s >> 1) - (std::int64_t(1) << 31);
        c -= std::int64_t(top.y - y0_) * (s + adx + 2);
        return {c + 0xFFFFFFFFll, s};
    }

    // 2^32 / d rounded down.
    static constexpr std::array<std::int64_t, kMaxSpan + 1> kReciprocal = [] {
        std::array<std::int64_t, kMaxSpan + 1> r{};
        for (int d = 1; d <= kMaxSpan; ++d) r[std::size_t(d)] = (std::int64_t(1) << 32) / d;
        return r;
    }();

    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    int n_ = 0, left_ = 0, right_ = 0;
    Point corner_[6];
    Line line_[2 * kSide + 1];   // the left side's, the right side's, a spare
};

} // namespace plat::detail
