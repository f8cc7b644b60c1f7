/*
 * Smooths the complex values of a scan grid in place, with the points stored row by row. The first
 * pass picks, from a point and its direct neighbours, the value nearest to the others; the second
 * averages neighbourhoods of the result. Values are held as magnitude and phase, so both passes
 * turn them into real and imaginary parts before comparing or adding. Both first check that the
 * arrays cover the grid, because the index arithmetic after that has no bounds checks.
 */
#include "areaview/tavview_filter.h"

#include <cmath>
#include <vector>

namespace {

bool HasData(const CScanPoints& points, int i) { return (points.GetStatus(i) & 0x8) != 0; }

bool Usable(const CPolarComplexArray& values, const CScanPoints& points, int nx, int ny) {
    // Arrays larger than the grid are accepted. At least 2 points per axis are needed so that each
    // point has a neighbour along every side it lies on.
    return nx >= 2 && ny >= 2 && values.GetSize() >= nx * ny && points.GetCount() >= nx * ny;
}

// The candidates of pass 1 for the point at (c, r), the point itself first.
int DirectCandidates(int i, int c, int r, int nx, int ny, int* k) {
    // Fills k, which must have room for five indices, and returns how many were set: three at
    // corners and sides, five inside. A side point takes only its neighbours along the side, not
    // the one further in.
    const bool left = c == 0, right = c == nx - 1, top = r == 0, bottom = r == ny - 1;
    const int prevCol = i - 1, nextCol = i + 1, prevRow = i - nx, nextRow = i + nx;
    int n = 0;
    k[n++] = i;
    if ((left || right) && (top || bottom)) {
        if (left && top) { k[n++] = nextCol; k[n++] = nextRow; }
        else if (left && bottom) { k[n++] = prevRow; k[n++] = nextCol; }
        else if (right && top) { k[n++] = prevCol; k[n++] = nextRow; }
        else { k[n++] = prevRow; k[n++] = prevCol; }
    } else if (left || right) {
        k[n++] = prevRow; k[n++] = nextRow;
    } else if (top || bottom) {
        k[n++] = prevCol; k[n++] = nextCol;
    } else {
        k[n++] = prevCol; k[n++] = nextCol; k[n++] = prevRow; k[n++] = nextRow;
    }
    return n;
}

} // namespace

void FilterDirectNeighbours(CPolarComplexArray& values, const CScanPoints& points, int nx, int ny) {
    if (!Usable(values, points, nx, ny)) return;
    const CPolarComplexArray saved = values;
    const int count = nx * ny;
    std::vector<float> reals(static_cast<size_t>(count)), imags(static_cast<size_t>(count));
    // Converted once for the whole grid, including points without data, since those still serve as
    // neighbours.
    for (int i = 0; i < count; ++i) {
        const float m = saved[i].GetMagnitude();
        reals[size_t(i)] = m * saved[i].GetPhase().Cos();
        imags[size_t(i)] = m * saved[i].GetPhase().Sin();
    }
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c) {
            const int i = r * nx + c;
            if (!HasData(points, i)) continue;
            int k[5];
            const int n = DirectCandidates(i, c, r, nx, ny, k);
            float sum[5] = {};
            // Each pair is visited once and its distance is added to both members, which gives
            // every candidate its sum over all the others.
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b) {
                    const float dr = reals[size_t(k[a])] - reals[size_t(k[b])];
                    const float di = imags[size_t(k[a])] - imags[size_t(k[b])];
                    const float d = float(std::sqrt(double(dr * dr + di * di)));
                    sum[a] += d;
                    sum[b] += d;
                }
            int best = 0;
            for (int a = 1; a < n; ++a)
                if (sum[a] < sum[best]) best = a;
            values[i] = saved[k[best]];
        }
    }
}

void FilterDiagonalNeighbours(CPolarComplexArray& values, const CScanPoints& points, int nx, int ny) {
    if (!Usable(values, points, nx, ny)) return;
    const CPolarComplexArray saved = values;
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c) {
            const int i = r * nx + c;
            if (!HasData(points, i)) continue;
            const bool sideCol = c == 0 || c == nx - 1, sideRow = r == 0 || r == ny - 1;
            if (sideCol && sideRow) continue;
            int members[10];
            int n = 0;
            double divisor;
            if (sideCol) {
                members[n++] = i + nx; members[n++] = i - nx; members[n++] = i;
                divisor = 3.0;
            } else if (sideRow) {
                members[n++] = i + 1; members[n++] = i - 1; members[n++] = i;
                divisor = 3.0;
            } else {
                // The point itself is listed twice to get weight 2, which makes ten entries for
                // the divisor of 10. A lone 10 among zeros becomes 20 / 10 = 2.
                for (int m : {i - 1, i + 1, i - nx, i + nx, i, i, i - nx - 1, i - nx + 1, i + nx - 1, i + nx + 1})
                    members[n++] = m;
                divisor = 10.0;
            }
            // The running sum is a polar value: it is turned back after every
            // addition, so each step carries the phase's 16-bit quantisation.
            CPolarComplex s = CPolarComplex::FromPolar(0.0f, CAngle(0));
            for (int a = 0; a < n; ++a) {
                const CPolarComplex& v = saved[members[a]];
                const float sr = s.GetMagnitude() * s.GetPhase().Cos() + v.GetMagnitude() * v.GetPhase().Cos();
                const float si = s.GetMagnitude() * s.GetPhase().Sin() + v.GetMagnitude() * v.GetPhase().Sin();
                s = CPolarComplex(sr, si);
            }
            // Dividing a complex sum by a positive number changes only its length, so the phase is
            // taken over as it is.
            values[i] = CPolarComplex::FromPolar(float(s.GetMagnitude() / divisor), s.GetPhase());
        }
    }
}

void FilterAreaData(CPolarComplexArray& values, const CScanPoints& points, int nx, int ny) {
    // The median goes first so that a single outlier is replaced before the mean could spread it
    // over its neighbours.
    FilterDirectNeighbours(values, points, nx, ny);
    FilterDiagonalNeighbours(values, points, nx, ny);
}
