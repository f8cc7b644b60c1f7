#pragma once
// Float point curves: every curve a graph shows (a spectrum, a time signal, a
// band profile) is a CFPointArray of (x, y) pairs that also remembers its x and
// y ranges, its x step and whether its x values are spaced linearly or
// logarithmically, so that the point at a given x is found by arithmetic.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"

struct FPOINT {
    float x;
    float y;
    FPOINT() = default;   // leaves x and y uninitialised, like every plain pair
    FPOINT(float px, float py) : x(px), y(py) {}
};
static_assert(sizeof(FPOINT) == 8, "FPOINT is two packed floats");

class CFPointArray {
public:
    // X spacing kinds.
    enum : i32 { SPACING_NONE = 0, SPACING_LINEAR = 1, SPACING_LOG = 2 };
    // Largest number of points the archive form can hold (16-bit count).
    static constexpr i32 kMaxArchivedPoints = 65535;

    CFPointArray() = default;
    CFPointArray(const CFPointArray& other) { Copy(other); }
    CFPointArray& operator=(const CFPointArray& other) {
        if (this != &other) Copy(other);
        return *this;
    }
    ~CFPointArray() = default;

    // Size. growBy -1 keeps the stored grow-by (0 = automatic: size / 8, 4..1024).
    void SetSize(i32 newSize, i32 growBy = -1);
    i32 GetSize() const { return size_; }
    i32 GetAllocatedSize() const { return allocated_; }
    i32 GetUpperBound() const { return size_ - 1; }
    bool IsEmpty() const { return size_ == 0; }
    void RemoveAll() { SetSize(0); }
    void FreeExtra();

    // Element access; callers keep the index below GetSize().
    FPOINT* GetData() { return points_.get(); }
    const FPOINT* GetData() const { return points_.get(); }
    FPOINT& operator[](i32 i) { return points_[i]; }
    const FPOINT& operator[](i32 i) const { return points_[i]; }
    FPOINT& ElementAt(i32 i) { return points_[i]; }
    FPOINT GetAt(i32 i) const { return points_[i]; }
    void SetAt(i32 i, FPOINT p) { points_[i] = p; }
    void SetAtGrow(i32 i, FPOINT p);
    i32 Add(FPOINT p);
    void InsertAt(i32 index, FPOINT p, i32 count = 1);
    void InsertArrayAt(i32 start, const CFPointArray& other);
    void RemoveAt(i32 index, i32 count = 1);

    // Limits and spacing.
    void ComputeMinMax();
    void ComputeXStep(i32 kind, float defaultStep);
    float GetXMin() const { return xMin_; }
    float GetXMax() const { return xMax_; }
    float GetYMin() const { return yMin_; }
    float GetYMax() const { return yMax_; }
    float GetXStep() const { return xStep_; }
    float GetYStep() const { return yStep_; }
    i32 GetXSpacing() const { return xSpacing_; }
    i32 GetYSpacing() const { return ySpacing_; }
    void SetXRange(float xMin, float xMax) { xMin_ = xMin; xMax_ = xMax; }
    void SetYRange(float yMin, float yMax) { yMin_ = yMin; yMax_ = yMax; }

    // Index of the point at x (see the .cpp); -1 when the curve has no points
    // or no spacing, else clamped to 0..size-1 with *outOfRange set on clamping.
    i32 FindIndex(float x, bool round, i32* outOfRange = nullptr) const;
    // Both answer 0 when FindIndex has no index to give.
    float NearestX(float x) const;
    float GetYAt(float x, bool interpolate) const;
    float Interpolate(i32 i, float x) const;
    i32 CountInRange(float x1, float x2) const;
    i32 PeakHold(const CFPointArray& other);
    void Copy(const CFPointArray& other);

    // Archive form: u16 count, then count raw 8-byte (x, y) pairs, little-endian.
    // Limits, steps and spacings are not part of it. A curve longer than the
    // count can say is stored with its first 65535 points, so the archive stays
    // readable. Loading a short or damaged archive throws 5027.
    void Serialize(std::vector<u8>& archive) const;
    void Serialize(const u8* data, size_t size, size_t* used = nullptr);

    std::string Dump() const;
    void AssertValid() const;

private:
    void allocateExact(i32 n);

    std::unique_ptr<FPOINT[]> points_;
    i32 size_ = 0;
    i32 allocated_ = 0;
    i32 growBy_ = 0;
    float xMax_ = 0;
    float xMin_ = 0;
    float yMax_ = 0;
    float yMin_ = 0;
    float xStep_ = 0;
    float yStep_ = 0;
    i32 xSpacing_ = 0;
    i32 ySpacing_ = 0;
};
