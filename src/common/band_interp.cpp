// Fill of grid points without a valid value. The fill does not average: it
// copies the values of the one valid neighbour whose reference value is most
// typical of the neighbourhood (the smallest sum of distances to the others),
// so a filled point always shows a value that was really measured.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/band.h"
#include "common/bin_strm.h"
#include "common/point.h"

namespace {

struct RingOffset {
    i32 a, b;
};

// In order of growing distance. Only the first kSearchedRings are searched, so
// no source lies farther than 4 grid steps; the last two are never reached.
constexpr RingOffset kRings[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {3, 0},
                                 {3, 1}, {3, 2}, {4, 0}, {4, 1}, {3, 3}};
constexpr i32 kSearchedRings = 9;
constexpr size_t kWantedSources = 4;

// The positions of a ring in direction order: four quarter turns, and four more
// mirrored ones when the offset is neither axial nor diagonal.
i32 ringPositions(RingOffset r, RingOffset out[8]) {
    const i32 a = r.a, b = r.b;
    out[0] = {a, b};
    out[1] = {-b, a};
    out[2] = {-a, -b};
    out[3] = {b, -a};
    if (b == 0 || a == b) return 4;
    out[4] = {a, -b};
    out[5] = {b, a};
    out[6] = {-a, b};
    out[7] = {-b, -a};
    return 8;
}

} // namespace

void CBandFrameData::ClearPoint(i32 target) {
    if (target < 0 || target >= points_) return;
    auto zeroPolar = [target](bool present, CPolarComplexArray& a) {
        if (present && target < a.GetSize()) a[target] = CPolarComplex::FromPolar(0.0f, CAngle(0));
    };
    auto zeroFloat = [target](bool present, CFloatArray& a) {
        if (present && target < a.GetSize()) a[target] = 0.0f;
    };
    zeroPolar(hasSpectrumB_, spectrumB_);
    zeroPolar(hasSpectrumA_, spectrumA_);
    zeroFloat(hasPowerB_, powerB_);
    zeroFloat(hasPowerA_, powerA_);
    zeroPolar(hasCross_, cross_);
    zeroFloat(hasMagnitudeB_, magnitudeB_);
    zeroFloat(hasMagnitudeA_, magnitudeA_);
}

void CBandFrameData::InterpolatePoint(const CScanPoints& grid, i32 x, i32 y) {
    const i32 nx = grid.GetNx();
    const i32 ny = grid.GetNy();
    if (x < 0 || y < 0 || x >= nx || y >= ny) return;
    const i32 target = y * nx + x;
    // Records whose point count does not match the grid are left alone rather
    // than indexed past their arrays.
    const i32 limit = std::min(points_, grid.GetCount());
    if (target >= limit) return;

    // Rings are searched until kWantedSources are found: at most one ring
    // (8 positions) beyond kWantedSources - 1. The fill runs for every
    // unmeasured point at every file update of a scan, so it keeps to the
    // stack.
    constexpr size_t kMostFound = kWantedSources - 1 + 8;
    i32 found[kMostFound];
    size_t count = 0;
    for (i32 r = 0; r < kSearchedRings && count < kWantedSources; ++r) {
        RingOffset pos[8];
        const i32 n = ringPositions(kRings[r], pos);
        for (i32 k = 0; k < n; ++k) {
            const i32 cx = x + pos[k].a;
            const i32 cy = y + pos[k].b;
            if (cx < 0 || cx >= nx || cy < 0 || cy >= ny) continue;
            const i32 index = cy * nx + cx;
            if (index >= limit) continue;
            if (grid.GetStatus(index) & 0x10) found[count++] = index;
        }
    }

    if (count < kWantedSources) {
        ClearPoint(target);
        return;
    }

    // Reference values: the cross spectrum, else the B spectrum, else the B
    // magnitude. A record with none of them has nothing to judge by.
    float re[kMostFound] = {}, im[kMostFound] = {};
    if (hasCross_ || hasSpectrumB_) {
        const CPolarComplexArray& ref = hasCross_ ? cross_ : spectrumB_;
        for (size_t k = 0; k < count; ++k) {
            re[k] = ref[found[k]].GetRe();
            im[k] = ref[found[k]].GetIm();
        }
    } else if (hasMagnitudeB_) {
        for (size_t k = 0; k < count; ++k) re[k] = magnitudeB_[found[k]];
    } else {
        return;
    }

    float sum[kMostFound] = {};
    for (size_t k = 0; k < count; ++k) {
        for (size_t m = k + 1; m < count; ++m) {
            const float dr = re[k] - re[m];
            const float di = im[k] - im[m];
            const float sq = dr * dr + di * di;
            const float d = static_cast<float>(std::sqrt(static_cast<double>(sq)));
            sum[k] += d;
            sum[m] += d;
        }
    }
    size_t best = 0;
    for (size_t k = 1; k < count; ++k)
        if (sum[k] < sum[best]) best = k;
    const i32 source = found[best];

    auto copyPolar = [target, source](bool present, CPolarComplexArray& a) {
        if (present) a[target] = a[source];
    };
    auto copyFloat = [target, source](bool present, CFloatArray& a) {
        if (present) a[target] = a[source];
    };
    copyPolar(hasSpectrumB_, spectrumB_);
    copyPolar(hasSpectrumA_, spectrumA_);
    copyFloat(hasPowerB_, powerB_);
    copyFloat(hasPowerA_, powerA_);
    copyPolar(hasCross_, cross_);
    copyFloat(hasMagnitudeB_, magnitudeB_);
    copyFloat(hasMagnitudeA_, magnitudeA_);
}

namespace {

// For each row (or column) from..to whether a valid point (status bit 0x10)
// lies within kReach rows (columns) of it: a point without one both ways has
// no source. Only the lines within reach of from..to are looked at, so a
// running scan's update of a few rows costs what those rows cost.
constexpr i32 kReach = CBandFrameData::kFillReach;

std::vector<char> validNear(const CScanPoints& grid, bool rows, i32 from, i32 to) {
    const i32 nx = grid.GetNx(), ny = grid.GetNy();
    const i32 lines = rows ? ny : nx, across = rows ? nx : ny;
    const i32 lo = std::max(0, from - kReach), hi = std::min(lines - 1, to + kReach);
    std::vector<char> valid(size_t(std::max(0, hi - lo + 1)), 0);
    for (i32 l = lo; l <= hi; ++l)
        for (i32 k = 0; k < across && !valid[size_t(l - lo)]; ++k) {
            const i32 i = rows ? l * nx + k : k * nx + l;
            valid[size_t(l - lo)] = i < grid.GetCount() && (grid.GetStatus(i) & 0x10) != 0;
        }
    std::vector<char> near(size_t(std::max(0, to - from + 1)), 0);
    for (i32 l = from; l <= to; ++l)
        for (i32 r = std::max(lo, l - kReach); r <= std::min(hi, l + kReach) && !near[size_t(l - from)]; ++r)
            near[size_t(l - from)] = valid[size_t(r - lo)];
    return near;
}

// Fills (or clears, far from every valid point, where the search would find
// nothing) the unmeasured points of columns x0..x1 of rows y0..y1 below
// `limit`.
void fillUnmeasured(CBandFrameData& data, const CScanPoints& grid, i32 x0, i32 x1, i32 y0, i32 y1, i32 limit) {
    const std::vector<char> nearRow = validNear(grid, true, y0, y1), nearColumn = validNear(grid, false, x0, x1);
    for (i32 y = y0; y <= y1; ++y)
        for (i32 x = x0; x <= x1; ++x) {
            const i32 index = y * grid.GetNx() + x;
            if (index >= limit) return;
            if (grid.GetStatus(index) & (0x10 | 0x4)) continue;
            if (nearRow[size_t(y - y0)] && nearColumn[size_t(x - x0)])
                data.InterpolatePoint(grid, x, y);
            else
                data.ClearPoint(index);
        }
}

} // namespace

void CBandFrameData::InterpolateUnmeasured(const CScanPoints& grid) {
    fillUnmeasured(*this, grid, 0, grid.GetNx() - 1, 0, grid.GetNy() - 1, grid.GetCount());
}

void CBandFrameData::InterpolateInvalidated(const CScanPoints& grid) {
    for (i32 y = 0; y < grid.GetNy(); ++y)
        for (i32 x = 0; x < grid.GetNx(); ++x) {
            const i32 index = y * grid.GetNx() + x;
            if (index >= grid.GetCount()) return;
            if (grid.GetStatus(index) & 0x4) InterpolatePoint(grid, x, y);
        }
}

void CBandFrameData::WritePoints(CBinOStream& out, i32 arrays, const CScanPoints& grid, i32 x0, i32 x1, i32 y0, i32 y1,
                                 bool fill, CBandFrameData& written) const {
    const i32 nx = grid.GetNx(), ny = grid.GetNy();
    x0 = std::max(x0, 0);
    x1 = std::min(x1, nx - 1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, ny - 1);
    const i32 limit = std::min({points_, grid.GetCount(), written.points_});
    if (arrays < 0 || x0 > x1 || y0 > y1 || y0 * nx + x0 >= limit) return;
    // The box's points in `written` (what the file holds) become the
    // record's values, filled: the fill works on the record's own values
    // and reads valid points only, so it runs on `written`, whose valid
    // points hold the record's values once the box's own are copied in.
    for (i32 y = y0; y <= y1; ++y) {
        const i32 first = y * nx + x0;
        const i32 count = std::min(x1 - x0 + 1, limit - first);
        if (count <= 0) break;
        written.copyPoints(*this, first, count);
    }
    if (fill) fillUnmeasured(written, grid, x0, x1, y0, y1, limit);
    // One write per kind, from the box's first point to its last.
    const i32 first = y0 * nx + x0, last = std::min(y1 * nx + x1, limit - 1);
    const auto put = [&](Kind kind, const auto& array) {
        if (!Has(kind)) return;
        out.Seek(arrays + offsets_[kind] + first * i32(sizeof(array[0])));
        out.WriteBytes(array.GetData() + first, size_t(last - first + 1) * sizeof(array[0]));
    };
    put(KIND_SPECTRUM_B, written.spectrumB_);
    put(KIND_SPECTRUM_A, written.spectrumA_);
    put(KIND_POWER_B, written.powerB_);
    put(KIND_POWER_A, written.powerA_);
    put(KIND_CROSS, written.cross_);
    put(KIND_MAGNITUDE_B, written.magnitudeB_);
    put(KIND_MAGNITUDE_A, written.magnitudeA_);
}

void CBandFrameData::copyPoints(const CBandFrameData& from, i32 first, i32 count) {
    forEachArrayWith(from, [&](bool present, auto& to, const auto& source) {
        if (present) std::copy(source.GetData() + first, source.GetData() + first + count, to.GetData() + first);
    });
}
