/*
 * Keeps a growable buffer of (x, y) points and finds the point at a given x by arithmetic on a
 * cached minimum and step instead of a search. Inserting and appending reach the buffer through
 * SetSize, which zeroes the points it adds. Edits and loading do not refresh the cached ranges,
 * step and spacing, so ComputeMinMax (or SetXRange) and ComputeXStep have to run after a change
 * and before FindIndex, on which NearestX, GetYAt and CountInRange rest.
 */
#include "common/fpoint.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/msg_ids.h"
#include "platform/base/error.h"

namespace {

// Below this an x value counts as zero before a logarithm is taken.
constexpr double kLogFloor = 1e-10;

// new FPOINT[] leaves its floats uninitialised; all-zero bytes read as 0.0f. The test keeps a
// negative n from becoming a huge size_t.
void zeroPoints(FPOINT* p, i32 n) {
    if (n > 0) std::memset(static_cast<void*>(p), 0, sizeof(FPOINT) * static_cast<size_t>(n));
}

// to_chars ignores the locale. 64 bytes suffice: the largest float has 39 digits before the point,
// which with sign, point and 6 decimals makes 47 characters.
std::string fixed6(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

} // namespace

void CFPointArray::allocateExact(i32 n) {
    points_.reset(new FPOINT[static_cast<size_t>(n)]);
    zeroPoints(points_.get(), n);
    allocated_ = n;
}

void CFPointArray::SetSize(i32 newSize, i32 growBy) {
    if (growBy != -1) growBy_ = growBy;
    if (newSize < 0) newSize = 0;
    if (newSize == 0) {
        points_.reset();
        size_ = allocated_ = 0;
        return;
    }
    if (!points_) {
        allocateExact(newSize);
        size_ = newSize;
        return;
    }
    if (newSize <= allocated_) {
        // Slots past size_ may still hold points left by RemoveAt or an earlier shrink, so they
        // are cleared before they become visible again.
        if (newSize > size_) zeroPoints(points_.get() + size_, newSize - size_);
        size_ = newSize;
        return;
    }
    i32 step = growBy_;
    // Spare room keeps repeated Add calls from reallocating each time. With 100 points in a full
    // buffer, Add asks for 101; the step is 100 / 8 = 12, so 112 are allocated.
    if (step == 0) step = std::clamp(size_ / 8, 4, 1024);
    const i32 newAllocated = std::max(newSize, allocated_ + step);
    std::unique_ptr<FPOINT[]> grown(new FPOINT[static_cast<size_t>(newAllocated)]);
    std::memcpy(static_cast<void*>(grown.get()), points_.get(), sizeof(FPOINT) * static_cast<size_t>(size_));
    zeroPoints(grown.get() + size_, newAllocated - size_);
    points_ = std::move(grown);
    allocated_ = newAllocated;
    size_ = newSize;
}

void CFPointArray::FreeExtra() {
    if (size_ == allocated_) return;
    // RemoveAt can empty the curve and keep its buffer; it is released here so that allocated_ 0
    // goes with a null points_.
    if (size_ == 0) {
        points_.reset();
        allocated_ = 0;
        return;
    }
    std::unique_ptr<FPOINT[]> exact(new FPOINT[static_cast<size_t>(size_)]);
    std::memcpy(static_cast<void*>(exact.get()), points_.get(), sizeof(FPOINT) * static_cast<size_t>(size_));
    points_ = std::move(exact);
    allocated_ = size_;
}

// A gap between the old end and i is filled with zero points. p comes by value, so it survives
// SetSize moving the buffer it was read from.
void CFPointArray::SetAtGrow(i32 i, FPOINT p) {
    if (i < 0) return;
    if (i >= size_) SetSize(i + 1);
    points_[i] = p;
}

i32 CFPointArray::Add(FPOINT p) {
    const i32 i = size_;
    SetAtGrow(i, p);
    return i;
}

void CFPointArray::InsertAt(i32 index, FPOINT p, i32 count) {
    if (index < 0 || count <= 0) return;
    if (index >= size_) {
        SetSize(index + count);   // grows with zeroed points up to index
    } else {
        // The old size fixes how many points move up. With 5 points, index 2 and count 3, points
        // 2..4 go to 5..7; source and target can overlap, hence memmove.
        const i32 oldSize = size_;
        SetSize(size_ + count);
        std::memmove(static_cast<void*>(points_.get() + index + count), points_.get() + index,
                     sizeof(FPOINT) * static_cast<size_t>(oldSize - index));
    }
    for (i32 k = 0; k < count; ++k) points_[index + k] = p;
}

void CFPointArray::InsertArrayAt(i32 start, const CFPointArray& other) {
    if (start < 0 || other.size_ == 0) return;
    if (&other == this) {
        // InsertAt shifts or replaces the buffer the source points live in, so they are copied
        // first.
        const CFPointArray copy(other);
        InsertArrayAt(start, copy);
        return;
    }
    // Only opens the gap; the repeated first point is overwritten just below.
    InsertAt(start, other.points_[0], other.size_);
    std::memcpy(static_cast<void*>(points_.get() + start), other.points_.get(),
                sizeof(FPOINT) * static_cast<size_t>(other.size_));
}

void CFPointArray::RemoveAt(i32 index, i32 count) {
    if (index < 0 || count <= 0 || index >= size_) return;
    count = std::min(count, size_ - index);
    const i32 moved = size_ - (index + count);
    if (moved > 0)
        std::memmove(static_cast<void*>(points_.get() + index), points_.get() + index + count,
                     sizeof(FPOINT) * static_cast<size_t>(moved));
    size_ -= count;
}

void CFPointArray::ComputeMinMax() {
    if (size_ < 1) return;
    xMin_ = xMax_ = points_[0].x;
    yMin_ = yMax_ = points_[0].y;
    for (i32 i = 1; i < size_; ++i) {
        const FPOINT& p = points_[i];
        if (p.x > xMax_) xMax_ = p.x;
        if (p.x < xMin_) xMin_ = p.x;
        if (p.y > yMax_) yMax_ = p.y;
        if (p.y < yMin_) yMin_ = p.y;
    }
}

// The step is an average over the n intervals from first to last point, so it fits only points
// evenly spaced in x or in log x. 0, 25, 50, 75, 100 give 100 / 4 = 25; 10, 100, 1000 give ln(100)
// / 2 = 2.303. For logarithmic spacing defaultStep is a ratio whose logarithm is stored.
void CFPointArray::ComputeXStep(i32 kind, float defaultStep) {
    // An empty curve has no neighbours to measure; it takes the default step
    // like a one-point curve instead of reading before its first point.
    const i32 n = size_ - 1;
    if (kind == SPACING_LINEAR) {
        if (n <= 0)
            xStep_ = defaultStep;
        else
            xStep_ = (points_[n].x - points_[0].x) / static_cast<float>(n);
    } else if (kind == SPACING_LOG) {
        if (n <= 0) {
            xStep_ = static_cast<float>(std::log(static_cast<double>(defaultStep)));
        } else {
            const float first = points_[0].x;
            const float last = points_[n].x;
            if (!(first >= kLogFloor) || !(last >= kLogFloor)) return;   // step and spacing unchanged
            xStep_ = static_cast<float>(std::log(static_cast<double>(last / first)) / n);
        }
    }
    xSpacing_ = kind;
}

// v counts steps from xMin_. With minimum 0 and step 25, x = 40 gives 1.6: index 2 with round,
// index 1 without, which is the left neighbour that interpolation needs.
i32 CFPointArray::FindIndex(float x, bool round, i32* outOfRange) const {
    if (size_ == 1) return 0;
    if (size_ == 0) {
        if (outOfRange) *outOfRange = 1;
        return -1;
    }
    if (outOfRange) *outOfRange = 0;
    float v;
    if (xSpacing_ == SPACING_LINEAR) {
        // All x equal (step 0): every point answers the same x, take the first.
        if (xStep_ == 0.0f) return 0;
        v = (x - xMin_) / xStep_;
    } else if (xSpacing_ == SPACING_LOG) {
        if (static_cast<double>(x) < kLogFloor) {
            v = 0.0f;
        } else {
            if (xStep_ == 0.0f) return 0;
            v = static_cast<float>(std::log(static_cast<double>(x / xMin_))) / xStep_;
        }
    } else {
        return -1;
    }
    if (round) v += 0.5f;
    // Truncation toward zero: anything above -1 counts as index 0. A value that
    // is not a number (a logarithm of a non-positive minimum) is out of range.
    if (!(v > -1.0f)) {
        if (outOfRange) *outOfRange = 1;
        return 0;
    }
    // Compared as float before the cast, because converting a float too large for i32 is
    // undefined.
    if (v >= static_cast<float>(size_)) {
        if (outOfRange) *outOfRange = 1;
        return size_ - 1;
    }
    i32 i = static_cast<i32>(v);
    if (i >= size_) {
        if (outOfRange) *outOfRange = 1;
        i = size_ - 1;
    }
    return i;
}

float CFPointArray::NearestX(float x) const {
    const i32 i = FindIndex(x, true);
    return i < 0 ? 0.0f : points_[i].x;
}

float CFPointArray::GetYAt(float x, bool interpolate) const {
    if (!interpolate) {
        const i32 i = FindIndex(x, true);
        return i < 0 ? 0.0f : points_[i].y;
    }
    const i32 i = FindIndex(x, false);
    return i < 0 ? 0.0f : Interpolate(i, x);
}

// Divides by the stored step, not by b.x - a.x, so it relies on even spacing. Between (25, 10) and
// (50, 20) with step 25, x = 40 gives 10 + 15 * 10 / 25 = 16.
float CFPointArray::Interpolate(i32 i, float x) const {
    if (size_ == 0 || i < 0) return 0.0f;
    if (i >= size_ - 1) return points_[size_ - 1].y;
    const FPOINT& a = points_[i];
    const FPOINT& b = points_[i + 1];
    if (xStep_ == 0.0f) return a.y;
    if (xSpacing_ == SPACING_LOG) {
        const float t = static_cast<float>(std::log(static_cast<double>(x / a.x)));
        return a.y + t * (b.y - a.y) / xStep_;
    }
    return a.y + (x - a.x) * (b.y - a.y) / xStep_;
}

// Counts from the first point at or above x1 to the last at or below x2. With points at 0, 25, 50,
// 75, 100 and the range 30..80, 30 rounds to index 1, moves on to 2 because 25 < 30, and 80
// truncates to 3: 2 points.
i32 CFPointArray::CountInRange(float x1, float x2) const {
    if (x1 > xMax_ || x2 < xMin_) return 0;
    i32 i1 = FindIndex(x1, true);
    if (i1 < 0) return 0;
    if (points_[i1].x < x1) ++i1;
    const i32 i2 = FindIndex(x2, false);
    return i2 - i1 + 1;
}

// Pairs points by index without comparing their x, and leaves yMin_ and yMax_ as they were.
i32 CFPointArray::PeakHold(const CFPointArray& other) {
    const i32 n = std::min(size_, other.size_);
    for (i32 i = 0; i < n; ++i) points_[i].y = std::max(points_[i].y, other.points_[i].y);
    return n;
}

// growBy_ stays the target's own. The self test comes first because the reallocation below would
// free the points about to be copied.
void CFPointArray::Copy(const CFPointArray& other) {
    if (&other == this) return;
    if (other.size_ == 0) {
        SetSize(0);
        xMax_ = xMin_ = yMax_ = yMin_ = 0;
        xStep_ = yStep_ = 0;
        xSpacing_ = ySpacing_ = 0;
        return;
    }
    if (allocated_ != other.size_) {
        points_.reset(new FPOINT[static_cast<size_t>(other.size_)]);
        allocated_ = other.size_;
    }
    std::memcpy(static_cast<void*>(points_.get()), other.points_.get(), sizeof(FPOINT) * static_cast<size_t>(other.size_));
    size_ = other.size_;
    xMax_ = other.xMax_;
    xMin_ = other.xMin_;
    yMax_ = other.yMax_;
    yMin_ = other.yMin_;
    xStep_ = other.xStep_;
    yStep_ = other.yStep_;
    xSpacing_ = other.xSpacing_;
    ySpacing_ = other.ySpacing_;
}

// Appends the lowest byte first whatever the host's byte order: a count of 300 (0x012C) is written
// as 2C 01.
void CFPointArray::Serialize(std::vector<u8>& archive) const {
    const i32 n = std::min(size_, kMaxArchivedPoints);
    archive.push_back(static_cast<u8>(n & 0xFF));
    archive.push_back(static_cast<u8>((n >> 8) & 0xFF));
    for (i32 i = 0; i < n; ++i) {
        for (float f : {points_[i].x, points_[i].y}) {
            const u32 bits = std::bit_cast<u32>(f);
            for (int b = 0; b < 4; ++b) archive.push_back(static_cast<u8>(bits >> (8 * b)));
        }
    }
}

void CFPointArray::Serialize(const u8* data, size_t size, size_t* used) {
    // Both checks come before SetSize, so a throw leaves the curve unchanged; the first also keeps
    // size - 2 from wrapping.
    if (size < 2) plat::throwId(msgid::kFileCorrupted);
    const i32 n = data[0] | (data[1] << 8);
    if (size - 2 < static_cast<size_t>(n) * 8) plat::throwId(msgid::kFileCorrupted);
    SetSize(n);
    const u8* p = data + 2;
    for (i32 i = 0; i < n; ++i) {
        for (float* f : {&points_[i].x, &points_[i].y}) {
            const u32 bits = u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
            *f = std::bit_cast<float>(bits);
            p += 4;
        }
    }
    if (used) *used = 2 + static_cast<size_t>(n) * 8;
}

std::string CFPointArray::Dump() const {
    std::string s = "with " + std::to_string(size_) + " elements";
    for (i32 i = 0; i < size_; ++i) {
        s += "\n\t[" + std::to_string(i) + "].x = " + fixed6(points_[i].x);
        s += "\n\t[" + std::to_string(i) + "].y = " + fixed6(points_[i].y);
    }
    s += "\n";
    return s;
}

void CFPointArray::AssertValid() const {
    assert(size_ >= 0 && size_ <= allocated_);
    // SetSize tells by the pointer whether there is a buffer to grow, so pointer and capacity must
    // agree.
    assert((allocated_ == 0) == (points_ == nullptr));
    assert(growBy_ >= 0);
}
