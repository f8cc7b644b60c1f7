#include "simulator/mode_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "simulator/vector_units.h"

namespace sim {

namespace {

#pragma GCC diagnostic ignored "-Wpsabi"
// Vectors, and vectors at any double's address. In the versions for the
// vector units a vector crosses no call by value (clang refuses that between
// a version and a function built for no unit), and vectors are read through
// pointers to LanesAt, not references (clang 14 forgets the lesser alignment
// of a reference a function returns).
typedef double Lanes __attribute__((vector_size(64)));
typedef double LanesAt __attribute__((vector_size(64), aligned(alignof(double))));
constexpr size_t kLanes = sizeof(Lanes) / sizeof(double);

// Lags worked out side by side (one vector of doubles).
constexpr size_t V = kLanes;

// The lattice's sums for lags d0 .. d0 + V - 1 (see the header): e the
// powers E_m^(d0 + l) by m, f the powers F_n^(d0 + l) by n (real parts,
// then imaginary parts), advanced by V lags on return; c scratch for the
// prefix sums over n; out[l] = Re(R sum).
// Only the rows m < mm and the n < nn count, each row up to hi[m].
TAV_VECTOR_CLONES
void latticeLags(const ModeLattice& L, size_t mm, size_t nn, const int* hi, const std::complex<double>* stepE,
                 const std::complex<double>* stepF, LanesAt* e, LanesAt* f, LanesAt* c, double* out) {
    c[0] = c[1] = Lanes{};
    for (size_t n = 0; n < nn; ++n) {
        const double b = L.b[n], sr = stepF[n].real(), si = stepF[n].imag();
        const Lanes xr = f[2 * n], xi = f[2 * n + 1];
        c[2 * n + 2] = c[2 * n] + b * xr;
        c[2 * n + 3] = c[2 * n + 1] + b * xi;
        f[2 * n] = xr * sr - xi * si;
        f[2 * n + 1] = xr * si + xi * sr;
    }
    Lanes ar = {}, ai = {};
    for (size_t m = 0; m < mm; ++m) {
        if (L.lo[m] > hi[m]) continue;
        const size_t top = 2 * size_t(hi[m]), lo = 2 * size_t(L.lo[m] - 1);
        const double a = L.a[m], sr = stepE[m].real(), si = stepE[m].imag();
        const Lanes xr = e[2 * m], xi = e[2 * m + 1];
        const Lanes pr = c[top] - c[lo], pi = c[top + 1] - c[lo + 1];
        const Lanes tr = a * xr, ti = a * xi;
        ar += tr * pr - ti * pi;
        ai += tr * pi + ti * pr;
        e[2 * m] = xr * sr - xi * si;
        e[2 * m + 1] = xr * si + xi * sr;
    }
    const Lanes r = L.residue.real() * ar - L.residue.imag() * ai;
    for (size_t l = 0; l < V; ++l) out[l] = r[l];
}

// The powers z^0 .. z^(V - 1) into lanes (real parts, imaginary parts), and z^V.
std::complex<double> lanePowers(std::complex<double> z, LanesAt* lanes) {
    std::complex<double> p = 1.0;
    for (size_t l = 0; l < V; ++l) {
        lanes[0][l] = p.real();
        lanes[1][l] = p.imag();
        p *= z;
    }
    return p;
}

// The radix-4 butterfly: inputs a, b, c, d (real, imaginary) at x[0..7],
// outputs a + b + c + d and the other three turned by the twiddle factors
// w (cos, sin of each) at y[0..7]. Real is double or Lanes (and W with it,
// or double for the same factors in every lane).
template <class Real, class W>
[[gnu::always_inline]] inline void radix4(const Real* x, const W* w, Real* y) {
    const Real pr = x[0] + x[4], pi = x[1] + x[5], mr = x[0] - x[4], mi = x[1] - x[5];
    const Real qr = x[2] + x[6], qi = x[3] + x[7];
    const Real jr = x[3] - x[7], ji = x[6] - x[2];   // -j (b - d)
    const Real ur = mr + jr, ui = mi + ji, vr = pr - qr, vi = pi - qi, tr = mr - jr, ti = mi - ji;
    y[0] = pr + qr;
    y[1] = pi + qi;
    y[2] = ur * w[0] - ui * w[1];
    y[3] = ur * w[1] + ui * w[0];
    y[4] = vr * w[2] - vi * w[3];
    y[5] = vr * w[3] + vi * w[2];
    y[6] = tr * w[4] - ti * w[5];
    y[7] = tr * w[5] + ti * w[4];
}

// The last radix-2 stage (no twiddle factors) for q from q0 to s: a value
// and its partner s on, sum and difference. Real is double or Lanes.
template <class Real>
[[gnu::always_inline]] inline void radix2(const Real* xr, const Real* xi, Real* yr, Real* yi, size_t s, size_t q0) {
    for (size_t q = q0; q < s; ++q) {
        const Real ar = xr[q], ai = xi[q], br = xr[q + s], bi = xi[q + s];
        yr[q] = ar + br;
        yi[q] = ai + bi;
        yr[q + s] = ar - br;
        yi[q + s] = ai - bi;
    }
}

// The butterfly of one stage (see transform) on the values of q at xr, xi
// (one, or a vector of them): the inputs a quarter of the stage apart, the
// outputs s apart.
template <class Real, class At, class Store>
[[gnu::always_inline]] inline void butterfly4(const double* xr, const double* xi, double* yr, double* yi, size_t s,
                                              size_t quarter, const double* w, const At& at, const Store& store) {
    Real x[8], y[8];
    #pragma GCC unroll 6
    for (size_t k = 0; k < 4; ++k) {
        x[2 * k] = *at(xr + k * s * quarter);
        x[2 * k + 1] = *at(xi + k * s * quarter);
    }
    radix4(x, w, y);
    #pragma GCC unroll 6
    for (size_t k = 0; k < 4; ++k) {
        store(yr + k * s, y[2 * k]);
        store(yi + k * s, y[2 * k + 1]);
    }
}

// One forward transform of n points (a power of two) on split real and
// imaginary parts, self-sorting (Stockham; radix 4, and one radix-2 stage
// when n is not a power of 4): x holds the input and the output, y is
// scratch; c holds exp(-2 pi i k / n) for k < n, and `first` the first
// stage's factors in vectors (see firstStageFactors). Stage by stage the
// sub-transforms have m points and come s = n / m apart; q runs along s,
// eight at a time from s = 8 on.
TAV_VECTOR_CLONES
void transform(size_t n, double* xr, double* xi, double* yr, double* yi, const double* cr, const double* ci,
               const double* first) {
    const auto at1 = [](const double* p) { return p; };
    const auto store1 = [](double* p, double v) { *p = v; };
    const auto vecAt = [](const double* p) -> const LanesAt* { return reinterpret_cast<const LanesAt*>(p); };
    const auto storeV = [](double* p, const Lanes& v) { *reinterpret_cast<LanesAt*>(p) = v; };
    bool inY = false;
    size_t m = n, s = 1;
    // The first stage (s = 1) along p, a vector of p at a time: its four
    // outputs of each p go to neighbouring places, interleaved.
    if (n >= 4 * kLanes && n % 4 == 0) {
        // The lanes of the low and of the high halves of a and b, interleaved.
        const auto lo = [](Lanes a, Lanes b) { return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11); };
        const auto hi = [](Lanes a, Lanes b) { return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15); };
        const size_t quarter = n / 4;
        const auto put = [&](double* y, const Lanes& u0, const Lanes& u1, const Lanes& u2, const Lanes& u3) {
            const Lanes t0 = lo(u0, u2), t1 = hi(u0, u2);
            const Lanes t2 = lo(u1, u3), t3 = hi(u1, u3);
            storeV(y, lo(t0, t2));
            storeV(y + kLanes, hi(t0, t2));
            storeV(y + 2 * kLanes, lo(t1, t3));
            storeV(y + 3 * kLanes, hi(t1, t3));
        };
        for (size_t p = 0; p < quarter; p += kLanes) {
            Lanes w[6];
            #pragma GCC unroll 6
            for (size_t k = 0; k < 6; ++k) w[k] = *vecAt(first + 6 * p + k * kLanes);
            Lanes x[8], y[8];
            #pragma GCC unroll 6
            for (size_t k = 0; k < 4; ++k) {
                x[2 * k] = *vecAt(xr + p + k * quarter);
                x[2 * k + 1] = *vecAt(xi + p + k * quarter);
            }
            radix4(x, w, y);
            put(yr + 4 * p, y[0], y[2], y[4], y[6]);
            put(yi + 4 * p, y[1], y[3], y[5], y[7]);
        }
        std::swap(xr, yr);
        std::swap(xi, yi);
        inY = true;
        m /= 4;
        s = 4;
    }
    for (; m >= 4; m /= 4, s *= 4) {
        const size_t quarter = m / 4;
        // At s = half a vector, a vector holds the s values of two p: their
        // inputs lie side by side, their outputs go to two places.
        if (2 * s == kLanes && quarter % 2 == 0) {
            typedef double Half __attribute__((vector_size(32), aligned(alignof(double))));
            const auto putHalves = [&](double* y0, const Lanes& v) {
                *reinterpret_cast<Half*>(y0) = __builtin_shufflevector(v, v, 0, 1, 2, 3);
                *reinterpret_cast<Half*>(y0 + 4 * s) = __builtin_shufflevector(v, v, 4, 5, 6, 7);
            };
            for (size_t p = 0; p < quarter; p += 2) {
                Lanes w[6] = {};
                #pragma GCC unroll 6
                for (size_t k = 0; k < 3; ++k) {
                    const size_t i = (k + 1) * p * s, j = (k + 1) * (p + 1) * s;
                    w[2 * k] = Lanes{cr[i], cr[i], cr[i], cr[i], cr[j], cr[j], cr[j], cr[j]};
                    w[2 * k + 1] = Lanes{ci[i], ci[i], ci[i], ci[i], ci[j], ci[j], ci[j], ci[j]};
                }
                Lanes x[8], y[8];
                #pragma GCC unroll 6
                for (size_t k = 0; k < 4; ++k) {
                    x[2 * k] = *vecAt(xr + s * p + k * s * quarter);
                    x[2 * k + 1] = *vecAt(xi + s * p + k * s * quarter);
                }
                radix4(x, w, y);
                #pragma GCC unroll 6
                for (size_t k = 0; k < 4; ++k) {
                    putHalves(yr + s * 4 * p + k * s, y[2 * k]);
                    putHalves(yi + s * 4 * p + k * s, y[2 * k + 1]);
                }
            }
            std::swap(xr, yr);
            std::swap(xi, yi);
            inY = !inY;
            continue;
        }
        for (size_t p = 0; p < quarter; ++p) {
            const double w[6] = {cr[p * s], ci[p * s], cr[2 * p * s], ci[2 * p * s], cr[3 * p * s], ci[3 * p * s]};
            const double* ar = xr + s * p;
            const double* ai = xi + s * p;
            double* ur = yr + s * 4 * p;
            double* ui = yi + s * 4 * p;
            size_t q = 0;
            if (s >= kLanes)
                for (; q < s; q += kLanes)
                    butterfly4<Lanes>(ar + q, ai + q, ur + q, ui + q, s, quarter, w, vecAt, storeV);
            for (; q < s; ++q) butterfly4<double>(ar + q, ai + q, ur + q, ui + q, s, quarter, w, at1, store1);
        }
        std::swap(xr, yr);
        std::swap(xi, yi);
        inY = !inY;
    }
    if (m == 2) {   // the last stage: no twiddle factors
        size_t q = 0;
        for (; q + kLanes <= s; q += kLanes) {
            const Lanes ar = *vecAt(xr + q), ai = *vecAt(xi + q), br = *vecAt(xr + q + s), bi = *vecAt(xi + q + s);
            storeV(yr + q, ar + br);
            storeV(yi + q, ai + bi);
            storeV(yr + q + s, ar - br);
            storeV(yi + q + s, ai - bi);
        }
        radix2(xr, xi, yr, yi, s, q);
        std::swap(xr, yr);
        std::swap(xi, yi);
        inY = !inY;
    }
    if (inY) {   // the result is in the caller's scratch
        std::copy(xr, xr + n, yr);
        std::copy(xi, xi + n, yi);
    }
}

// A transform's input read where it lies: re[i] for i < reCount and im[i]
// for i < imCount, zero past them.
struct Source {
    const double* re = nullptr;
    size_t reCount = 0;
    const double* im = nullptr;
    size_t imCount = 0;
    // The vector of points i .. i + kLanes - 1 of p (count of them there),
    // into out.
    [[gnu::always_inline]] static void at(const double* p, size_t count, size_t i, Lanes& out) {
        if (i + kLanes <= count) {
            out = *reinterpret_cast<const LanesAt*>(p + i);
            return;
        }
        Lanes v = {};
        for (size_t l = 0; i + l < count && l < kLanes; ++l) v[l] = p[i + l];
        out = v;
    }
};

// Forward transforms of n points (a power of two, at least 4) along the
// lanes: lane l of x[j] is point j of transform l. Stockham as transform,
// with whole vectors as its values: x holds the input and the output, y is
// scratch, c (cos, sin interleaved) exp(-2 pi i k / n) for k < n.
[[gnu::always_inline]] inline void laneTransforms(size_t n, Lanes* xr, Lanes* xi, Lanes* yr, Lanes* yi, const double* c) {
    bool inY = false;
    size_t m = n, s = 1;
    for (; m >= 4; m /= 4, s *= 4) {
        const size_t quarter = m / 4;
        for (size_t p = 0; p < quarter; ++p) {
            const double w[6] = {c[2 * p * s], c[2 * p * s + 1], c[4 * p * s], c[4 * p * s + 1], c[6 * p * s],
                                 c[6 * p * s + 1]};
            for (size_t q = 0; q < s; ++q) {
                Lanes x[8], y[8];
                for (size_t k = 0; k < 4; ++k) {
                    x[2 * k] = xr[q + s * (p + k * quarter)];
                    x[2 * k + 1] = xi[q + s * (p + k * quarter)];
                }
                radix4(x, w, y);
                for (size_t k = 0; k < 4; ++k) {
                    yr[q + s * (4 * p + k)] = y[2 * k];
                    yi[q + s * (4 * p + k)] = y[2 * k + 1];
                }
            }
        }
        std::swap(xr, yr);
        std::swap(xi, yi);
        inY = !inY;
    }
    if (m == 2) {
        radix2(xr, xi, yr, yi, s, 0);
        std::swap(xr, yr);
        std::swap(xi, yi);
        inY = !inY;
    }
    if (inY) {
        std::copy(xr, xr + n, yr);
        std::copy(xi, xi + n, yi);
    }
}

// The transforms along the columns of a rows x columns array (row r at
// x + r columns), eight neighbouring columns at a time, each value of
// column j and row r turned by exp(-2 pi i r j / (rows columns)) after the
// column's transform (`turnAfter`) or before it. c (cos, sin interleaved)
// holds the columns' transform factors, big the whole size's (cr, ci), and
// near exp(-2 pi i r l / size) for r < rows, l < kLanes (real parts, then
// imaginary parts, by r). With `from`, the input comes from there instead
// of x.
TAV_VECTOR_CLONES
void columnTransforms(size_t rows, size_t columns, double* xr, double* xi, const double* c, const double* cr,
                      const double* ci, const double* near, bool turnAfter, double* scratch, const Source& from) {
    Lanes* ar = reinterpret_cast<Lanes*>(scratch);   // 64-byte aligned by the caller
    Lanes *ai = ar + rows, *br = ai + rows, *bi = br + rows;
    const auto vecAt = [](const double* p) -> const LanesAt* { return reinterpret_cast<const LanesAt*>(p); };
    const auto storeV = [](double* p, const Lanes& v) { *reinterpret_cast<LanesAt*>(p) = v; };
    const auto turn = [&](size_t j0) {
        for (size_t r = 0; r < rows; ++r) {
            // exp(-2 pi i r (j0 + l) / size): the column group's first power times the lanes' own.
            const double wr = cr[r * j0], wi = ci[r * j0];
            const Lanes vr = *vecAt(near + 2 * r * kLanes), vi = *vecAt(near + (2 * r + 1) * kLanes);
            const Lanes tr = wr * vr - wi * vi, ti = wr * vi + wi * vr;
            const Lanes xr0 = ar[r], xi0 = ai[r];
            ar[r] = xr0 * tr - xi0 * ti;
            ai[r] = xr0 * ti + xi0 * tr;
        }
    };
    for (size_t j0 = 0; j0 < columns; j0 += kLanes) {
        if (from.re) {
            for (size_t r = 0; r < rows; ++r) {
                from.at(from.re, from.reCount, r * columns + j0, ar[r]);
                from.at(from.im, from.imCount, r * columns + j0, ai[r]);
            }
        } else {
            for (size_t r = 0; r < rows; ++r) {
                ar[r] = *vecAt(xr + r * columns + j0);
                ai[r] = *vecAt(xi + r * columns + j0);
            }
        }
        if (!turnAfter) turn(j0);
        laneTransforms(rows, ar, ai, br, bi, c);
        if (turnAfter) turn(j0);
        for (size_t r = 0; r < rows; ++r) {
            storeV(xr + r * columns + j0, ar[r]);
            storeV(xi + r * columns + j0, ai[r]);
        }
    }
}

// The first stage's twiddle factors c^((k + 1) p), k < 3, for the vectors
// of kLanes p in turn: real parts of k = 0, imaginary parts, then k = 1, 2.
std::vector<double> firstStageFactors(size_t n, const std::vector<double>& cr, const std::vector<double>& ci) {
    const size_t quarter = n / 4;
    std::vector<double> w(6 * quarter + 6 * kLanes, 0.0);
    for (size_t p = 0; p < quarter; ++p)
        for (size_t k = 0; k < 3; ++k) {
            const size_t at = 6 * (p - p % kLanes) + 2 * k * kLanes + p % kLanes;
            w[at] = cr[(k + 1) * p];
            w[at + kLanes] = ci[(k + 1) * p];
        }
    return w;
}

} // namespace

// The transform size (real points) with the fewest operations for n
// outputs of a kernel of K taps, and that count: transforms x points x
// stages of the half-size complex transforms.
std::pair<size_t, double> ModeKernel::transformSize(size_t K, size_t n) {
    size_t size = 0;
    double least = 0;
    for (size_t s = 4, bits = 2; s <= (size_t(1) << 23); s *= 2, ++bits) {
        if (s < K) continue;
        const double cost = 2.0 * std::ceil(double(n) / double(s - K + 1)) * double(s / 2) * double(bits - 1);
        if (size == 0 || cost < least) size = s, least = cost;
    }
    return {size, least};
}

namespace {
// Measured on the vector units of a current processor: a lag of one row of
// the lattice, a butterfly's share of a transform.
constexpr double kLatticeNs = 1.5, kTransformNs = 2.0;
} // namespace

double ModeKernel::transformCost(size_t taps, size_t n) { return kTransformNs * transformSize(taps, n).second; }

double ModeKernel::cost(const ModeLattice& L, size_t length, size_t lead, size_t n) const {
    double ns = transformCost(length + lead, n);
    if (h_.empty()) {
        size_t rows = 0;
        for (size_t m = 0; m < L.lo.size(); ++m) rows += L.lo[m] <= L.hi[m] ? 1 : 0;
        ns += kLatticeNs * double(length) * double(rows + L.b.size());
    }
    return ns;
}

void ModeKernel::clear() {
    h_.clear();
    spectrumSize_ = 0;
}

void ModeKernel::build(const ModeLattice& L, double T, size_t length, const std::vector<double>& extra, size_t lead) {
    lead_ = lead;
    spectrumSize_ = 0;
    h_.assign(std::max(length + lead, extra.size()), 0.0);
    for (size_t j = 0; j < extra.size(); ++j) h_[j] = extra[j];
    const size_t mm = L.a.size(), nn = L.b.size();
    // Vectors of lanes in plain arrays of doubles: the allocator need not
    // know the vectors' alignment.
    std::vector<double> es(2 * mm * V), fs(2 * nn * V), cs(2 * (nn + 1) * V);
    const auto lanes = [](std::vector<double>& v) { return reinterpret_cast<LanesAt*>(v.data()); };
    LanesAt *e = lanes(es), *f = lanes(fs), *c = lanes(cs);
    std::vector<std::complex<double>> stepE(mm), stepF(nn);
    for (size_t m = 0; m < mm; ++m) stepE[m] = lanePowers(L.e[m], &e[2 * m]);
    for (size_t n = 0; n < nn; ++n) stepF[n] = lanePowers(L.f[n], &f[2 * n]);
    // A mode leaves the sums once it has decayed below kGone of its start
    // (the kernel's length holds its slowest mode to about that): each row's
    // range of n shrinks from its top (decay grows with n), and the rows and
    // columns past every range are no longer stepped.
    constexpr double kGone = 14.0;   // e^-14 = 8e-7
    std::vector<double> rowDecay(mm), columnDecay(nn);
    for (size_t m = 0; m < mm; ++m) rowDecay[m] = -std::log(std::abs(L.e[m]));
    for (size_t n = 0; n < nn; ++n) columnDecay[n] = -std::log(std::abs(L.f[n]));
    std::vector<int> hi(L.hi);
    size_t rows = mm, columns = nn;
    double out[V];
    for (size_t d0 = 0; d0 < length; d0 += V) {
        if (d0 > 0) {
            const double bound = kGone / double(d0);
            size_t lastRow = 0, lastColumn = 0;
            for (size_t m = 0; m < rows; ++m) {
                while (hi[m] >= L.lo[m] && rowDecay[m] + columnDecay[size_t(hi[m] - 1)] > bound) --hi[m];
                if (hi[m] >= L.lo[m]) lastRow = m + 1, lastColumn = std::max(lastColumn, size_t(hi[m]));
            }
            rows = lastRow;
            columns = lastColumn;
            if (rows == 0) break;   // every mode gone: the rest of the kernel is 0
        }
        latticeLags(L, rows, columns, hi.data(), stepE.data(), stepF.data(), e, f, c, out);
        for (size_t l = 0; l < V && d0 + l < length; ++l) h_[lead + d0 + l] += (d0 + l == 0 ? T : 2.0 * T) * out[l];
    }
}

namespace {

// exp(-2 pi i k / n) for k < n: real parts and imaginary parts.
void unitRoots(size_t n, std::vector<double>& re, std::vector<double>& im) {
    re.resize(n);
    im.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const double a = -2.0 * std::numbers::pi * double(k) / double(n);
        re[k] = std::cos(a);
        im[k] = std::sin(a);
    }
}

// 64-byte aligned room for `count` doubles in v.
double* alignedIn(std::vector<double>& v, size_t count) {
    v.resize(count + kLanes);
    const auto at = reinterpret_cast<std::uintptr_t>(v.data());
    return v.data() + (sizeof(Lanes) - at % sizeof(Lanes)) % sizeof(Lanes) / sizeof(double);
}

} // namespace

void ModeKernel::setUpFactors(size_t size) {
    if (wr_.size() == size) return;
    unitRoots(size, wr_, wi_);
    re_.resize(size);
    im_.resize(size);
    if (size < kBlockedSize) {
        w1_ = firstStageFactors(size, wr_, wi_);
        return;
    }
    size_t bits = 0;
    while ((size_t(1) << bits) < size) ++bits;
    rows_ = size_t(1) << (bits / 2);
    columns_ = size / rows_;
    unitRoots(columns_, rowWr_, rowWi_);
    rowW1_ = firstStageFactors(columns_, rowWr_, rowWi_);
    columnW_.resize(2 * rows_);
    for (size_t k = 0; k < rows_; ++k) {
        columnW_[2 * k] = wr_[k * columns_];   // exp(-2 pi i k / rows)
        columnW_[2 * k + 1] = wi_[k * columns_];
    }
    near_.resize(2 * rows_ * kLanes);
    for (size_t r = 0; r < rows_; ++r)
        for (size_t l = 0; l < kLanes; ++l) {
            near_[2 * r * kLanes + l] = wr_[r * l];
            near_[(2 * r + 1) * kLanes + l] = wi_[r * l];
        }
}

void ModeKernel::rowPass(double* xr, double* xi) {
    for (size_t r = 0; r < rows_; ++r)
        transform(columns_, xr + r * columns_, xi + r * columns_, re_.data(), im_.data(), rowWr_.data(),
                  rowWi_.data(), rowW1_.data());
}

void ModeKernel::columnPass(double* xr, double* xi, bool turnAfter, const double* re, size_t reCount,
                            const double* im, size_t imCount) {
    columnTransforms(rows_, columns_, xr, xi, columnW_.data(), wr_.data(), wi_.data(), near_.data(), turnAfter,
                     alignedIn(columnScratch_, 4 * rows_ * kLanes), Source{re, reCount, im, imCount});
}

void ModeKernel::forward(size_t size, double* xr, double* xi) {
    if (size < kBlockedSize) {
        transform(size, xr, xi, re_.data(), im_.data(), wr_.data(), wi_.data(), w1_.data());
        return;
    }
    columnPass(xr, xi, true);
    rowPass(xr, xi);
}

void ModeKernel::forwardFrom(size_t size, const double* re, size_t reCount, const double* im, size_t imCount,
                             double* xr, double* xi) {
    columnPass(xr, xi, true, re, reCount, im, imCount);
    rowPass(xr, xi);
}

void ModeKernel::backward(size_t size, double* xr, double* xi) {
    if (size < kBlockedSize) {
        forward(size, xr, xi);
        return;
    }
    rowPass(xr, xi);
    columnPass(xr, xi, false);
}

namespace {

// The product's factors at each place p (see spectrum) from the kernel's
// packed transform z.
TAV_VECTOR_CLONES
void pairFactors(size_t n, const double* __restrict zr, const double* __restrict zi, const size_t* __restrict partner,
                 const double* __restrict cs, const double* __restrict sn, double scale, double* __restrict ar,
                 double* __restrict ai, double* __restrict br, double* __restrict bi) {
    for (size_t p = 0; p < n; ++p) {
        // e = (z + y) / 2, o = (z - y) / 2i with y the partner's conjugate;
        // t o with t = cos - i sin; H1 + H2 = 2 e, H1 - H2 = 2 t o.
        const size_t q = partner[p];
        const double er = 0.5 * (zr[p] + zr[q]), ei = 0.5 * (zi[p] - zi[q]);
        const double or_ = 0.5 * (zi[p] + zi[q]), oi = -0.5 * (zr[p] - zr[q]);
        const double c = cs[p], s = sn[p];
        const double ur = c * or_ + s * oi, ui = c * oi - s * or_;
        ar[p] = 2.0 * scale * (er - s * ur);
        ai[p] = 2.0 * scale * (ei - s * ui);
        br[p] = -2.0 * scale * c * ui;
        bi[p] = 2.0 * scale * c * ur;
    }
}

// y = conj(a x + b conj(w)) over a run of places, w the partners' values:
// those of a run of places that goes the other way (w[-i] partners x[i]).
TAV_VECTOR_CLONES
void pairProducts(size_t n, const double* __restrict xr, const double* __restrict xi, const double* wr,
                  const double* wi, const double* __restrict ar, const double* __restrict ai,
                  const double* __restrict br, const double* __restrict bi, double* __restrict yr,
                  double* __restrict yi) {
    for (size_t p = 0; p < n; ++p) {
        const double zr = xr[p], zi = xi[p], vr = wr[-std::ptrdiff_t(p)], vi = -wi[-std::ptrdiff_t(p)];
        yr[p] = ar[p] * zr - ai[p] * zi + (br[p] * vr - bi[p] * vi);
        yi[p] = -(ar[p] * zi + ai[p] * zr + (br[p] * vi + bi[p] * vr));
    }
}

// even[m] = x[2 m], odd[m] = x[2 m + 1] for the count samples of x.
TAV_VECTOR_CLONES
void splitSamples(const double* __restrict x, size_t count, double* __restrict even, double* __restrict odd) {
    const size_t pairs = count / 2;
    for (size_t m = 0; m < pairs; ++m) {
        even[m] = x[2 * m];
        odd[m] = x[2 * m + 1];
    }
    if (count % 2 == 1) even[pairs] = x[count - 1];
}

// vel[2 m] += re[m], vel[2 m + 1] -= im[m] for the n samples of vel.
TAV_VECTOR_CLONES
void addSamples(const double* __restrict re, const double* __restrict im, size_t n, double* __restrict vel) {
    const size_t pairs = n / 2;
    for (size_t m = 0; m < pairs; ++m) {
        vel[2 * m] += re[m];
        vel[2 * m + 1] -= im[m];
    }
    if (n % 2 == 1) vel[n - 1] += re[pairs];
}

} // namespace

void ModeKernel::setUpPartners(size_t size) {
    if (partnersSize_ == size) return;
    const size_t half = size / 2;
    // Natural point k lies at k, or in the blocked order at row k mod rows,
    // column k / rows.
    const bool blocked = half >= kBlockedSize;
    const auto placeOf = [&](size_t k) { return blocked ? k % rows_ * columns_ + k / rows_ : k; };
    partner_.resize(half);
    cos_.resize(half);
    sin_.resize(half);
    for (size_t k = 0; k < half; ++k) {
        const size_t p = placeOf(k);
        partner_[p] = placeOf((half - k) % half);
        const double angle = 2.0 * std::numbers::pi * double(k) / double(size);
        cos_[p] = std::cos(angle);
        sin_[p] = std::sin(angle);
    }
    partnersSize_ = size;
}

void ModeKernel::multiplyPairs(size_t half, const double* xr, const double* xi, double* yr, double* yi) const {
    // In the blocked order the partner of row r > 0, column c is row rows - r,
    // column columns - 1 - c; in row 0 (the natural order: one row), that of
    // column c is column (columns - c) mod columns.
    const size_t rows = half >= kBlockedSize ? rows_ : 1, columns = half / rows;
    const auto run = [&](size_t p, size_t q, size_t n) {
        pairProducts(n, xr + p, xi + p, xr + q, xi + q, ar_.data() + p, ai_.data() + p, br_.data() + p,
                     bi_.data() + p, yr + p, yi + p);
    };
    run(0, 0, 1);
    run(1, columns - 1, columns - 1);
    for (size_t r = 1; r < rows; ++r) run(r * columns, (rows - r) * columns + columns - 1, columns);
}

void ModeKernel::spectrum(size_t size) {
    if (spectrumSize_ == size) return;
    const size_t half = size / 2;
    setUpFactors(half);
    setUpPartners(size);
    // The kernel's packed transform z gives its spectrum H1 at k and H2 at
    // k + half; a = ((H1 + H2) - sin (H1 - H2)) / 2 and b = i cos (H1 - H2) / 2,
    // over half for the inverse.
    // (In the segments' buffers, free until a segment comes.)
    std::vector<double>& zr = evens_;
    std::vector<double>& zi = odds_;
    zr.assign(half, 0.0);
    zi.assign(half, 0.0);
    splitSamples(h_.data(), h_.size(), zr.data(), zi.data());
    forward(half, zr.data(), zi.data());
    for (std::vector<double>* v : {&ar_, &ai_, &br_, &bi_}) v->resize(half);
    pairFactors(half, zr.data(), zi.data(), partner_.data(), cos_.data(), sin_.data(), 0.5 / double(half), ar_.data(),
                ai_.data(), br_.data(), bi_.data());
    spectrumSize_ = size;
}

void ModeKernel::convolve(const double* f, size_t n, double* vel) {
    if (h_.empty() || n == 0) return;
    const size_t K = h_.size();
    // Overlap-save on segments of `size` real points, each giving `span`
    // outputs.
    const size_t size = transformSize(K, n).first, half = size / 2;
    const size_t span = size - K + 1;
    spectrum(size);
    xr_.resize(half);
    xi_.resize(half);
    evens_.resize(half);
    odds_.resize(half);
    double* xr = xr_.data();
    double* xi = xi_.data();
    const double* first = f + lead_ - (K - 1);   // input i of output s0 at first[s0 + i]
    const size_t available = n + K - 1;         // inputs from `first` on
    // A segment's samples go apart where a blocked transform reads them,
    // else where it works.
    const bool apart = half >= kBlockedSize;
    double* even = apart ? evens_.data() : xr;
    double* odd = apart ? odds_.data() : xi;
    for (size_t s0 = 0; s0 < n; s0 += span) {
        const size_t count = std::min(size, available - s0);
        const double* x = first + s0;
        splitSamples(x, count, even, odd);
        if (apart) {
            forwardFrom(half, even, (count + 1) / 2, odd, count / 2, xr, xi);
        } else {
            std::fill(xr + (count + 1) / 2, xr + half, 0.0);
            std::fill(xi + count / 2, xi + half, 0.0);
            forward(half, xr, xi);
        }
        double* yr = evens_.data();
        double* yi = odds_.data();
        multiplyPairs(half, xr, xi, yr, yi);
        backward(half, yr, yi);
        // Sample j of the segment's result: j / 2 of yr when j is even, of
        // -yi when it is odd; output i is sample K - 1 + i.
        const size_t outputs = std::min(span, n - s0);
        size_t i = 0, j = K - 1;
        if (j % 2 == 1) vel[s0 + i++] -= yi[j++ / 2];
        addSamples(yr + j / 2, yi + j / 2, outputs - i, vel + s0 + i);
    }
}

} // namespace sim
