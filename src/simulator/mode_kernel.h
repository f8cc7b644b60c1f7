#pragma once
// The summed response of many modes at one point as one FIR on the force,
// applied by FFT convolution: its cost per sample grows with the logarithm of
// its length, not with the number of modes it holds.
//
// The plate's modes lie on a lattice: mode (m, n) has the frequency
// cx m^2 + cy n^2 and, with one damping ratio, the pole
// 2 pi f (-zeta + j sqrt(1 - zeta^2)) = P_m + Q_n, so its step factor per
// sample is E_m F_n; its residue at a point is R A_m B_n (A_m and B_n the
// products of the sines of the drive point and the point). The kernel of the
// modes with lo[m] <= n <= hi[m] is the response of their trapezoidal
// recursion (ModalGroup):
//   h(0) = T Re(R sum A_m B_n),  h(d) = 2 T Re(R sum A_m B_n (E_m F_n)^d),
// worked out lag by lag as a sum over m of A_m E_m^d times the sum over the
// n range of B_n F_n^d (prefix sums over n): O(m + n) a lag, not O(m n).
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace sim {

struct ModeLattice {
    // By m - 1 and by n - 1: the sines' products and the step factors.
    std::vector<double> a, b;
    std::vector<std::complex<double>> e, f;
    // By m - 1: the range of n of the modes held (lo > hi: none).
    std::vector<int> lo, hi;
    std::complex<double> residue;   // R
};

class ModeKernel {
public:
    // The modes' response over `length` lags at sample interval T, and
    // `extra` added to it (tap j of extra weighs the force j - lead samples
    // earlier; lead samples of the future).
    void build(const ModeLattice& lattice, double T, size_t length, const std::vector<double>& extra, size_t lead);
    void clear();
    bool empty() const { return h_.empty(); }
    // Samples of the past the convolution needs before the first output.
    size_t history() const { return h_.empty() ? 0 : h_.size() - 1 - lead_; }
    size_t lead() const { return lead_; }
    const std::vector<double>& taps() const { return h_; }

    // vel[s] += sum_j h[j] f[s + lead - j] for s < n: f[-history()] ..
    // f[n - 1 + lead()] must be there.
    void convolve(const double* f, size_t n, double* vel);
    // About what convolving n samples costs, nanoseconds, with building
    // the kernel first (of `length` lags of L) when it is not built.
    double cost(const ModeLattice& L, size_t length, size_t lead, size_t n) const;
    // The transforms' share of it, for a kernel of `taps` taps.
    static double transformCost(size_t taps, size_t n);

private:
    static std::pair<size_t, double> transformSize(size_t taps, size_t n);
    // A segment of `size` real points goes through one complex transform of
    // half as many (even samples as real parts, odd ones as imaginary).
    // Point k of that transform and its partner, point half - k, give the
    // segment's spectrum at k and k + half; with the kernel's there, the
    // product's packed transform at k is a(k) times point k plus b(k) times
    // the partner's conjugate (spectrum sets a and b up for a size, scaled
    // for the inverse, by the points' places in the transform's order).
    void spectrum(size_t size);
    // Each place's partner and the angle 2 pi k / size of its point k.
    void setUpPartners(size_t size);
    // y = conj(a x + b conj(x at the partner)) at every place of the packed
    // transform of `half` points.
    void multiplyPairs(size_t half, const double* xr, const double* xi, double* yr, double* yi) const;
    // One forward transform in place of `size` points, with this size's
    // factors and scratch (set up by setUpFactors). From kBlockedSize on, the
    // points go as a rows x columns array and the spectrum comes out in
    // that array's order (not the natural one): sequences in that order
    // multiply point by point as in the natural one, and `backward` takes
    // it back, giving the forward transform of the natural sequence.
    // (Each of the two passes over the array then works on a row, or on
    // eight columns, that stays in the cache.)
    void forward(size_t size, double* xr, double* xi);
    void backward(size_t size, double* xr, double* xi);
    // The same of re[i] for i < reCount and im[i] for i < imCount (zero past
    // them) into x, for a blocked size: it reads them where they lie.
    void forwardFrom(size_t size, const double* re, size_t reCount, const double* im, size_t imCount, double* xr,
                     double* xi);
    // A blocked transform's two passes: every row's transform; the columns'
    // (input from re and im as forwardFrom's when re is given, else from x).
    void rowPass(double* xr, double* xi);
    void columnPass(double* xr, double* xi, bool turnAfter, const double* re = nullptr, size_t reCount = 0,
                    const double* im = nullptr, size_t imCount = 0);
    void setUpFactors(size_t size);
    static constexpr size_t kBlockedSize = 8192;

    std::vector<double> h_;
    size_t lead_ = 0;
    size_t spectrumSize_ = 0;                   // real points of the segments a and b are for
    std::vector<double> ar_, ai_, br_, bi_;     // by place
    size_t partnersSize_ = 0;
    std::vector<size_t> partner_;               // by place
    std::vector<double> cos_, sin_;             // by place
    std::vector<double> xr_, xi_, re_, im_, wr_, wi_, w1_;  // the transform's buffers and factors
    std::vector<double> evens_, odds_;          // a segment's samples apart, then the product's transform
    // The blocked transforms': the array's shape, the rows' factors (as wr_,
    // wi_, w1_ for their size), the columns' (interleaved), the turns'
    // lane factors and the columns' scratch.
    size_t rows_ = 0, columns_ = 0;
    std::vector<double> rowWr_, rowWi_, rowW1_, columnW_, near_, columnScratch_;
};

} // namespace sim
