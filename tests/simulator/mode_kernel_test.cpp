#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "simulator/excitation.h"
#include "simulator/mode_kernel.h"

using namespace sim;

namespace {

// A small lattice: 5 values of m, 4 of n, the ranges of n uneven and one m
// without modes.
ModeLattice smallLattice() {
    ModeLattice L;
    for (int m = 1; m <= 5; ++m) {
        L.a.push_back(std::sin(0.7 * m) * std::sin(1.9 * m));
        L.e.push_back(std::polar(1.0 - 0.004 * m, 0.31 * m * m));
    }
    for (int n = 1; n <= 4; ++n) {
        L.b.push_back(std::sin(1.3 * n) * std::sin(0.4 * n));
        L.f.push_back(std::polar(1.0 - 0.003 * n, 0.57 * n * n));
    }
    L.lo = {1, 2, 3, 2, 1};
    L.hi = {4, 3, 2, 2, 1};   // m = 3 holds none
    L.residue = {0.5, 0.005};
    return L;
}

} // namespace

// The kernel is the modes' summed response, each mode's term
// 2 T Re(R a_m b_n (e_m f_n)^d) (half of it at lag 0), mode by mode: to
// rounding while every mode lasts (203 lags), and over a length in which
// the modes die away one by one (each may leave once below e^-14 of its
// start).
TEST(ModeKernel, KernelIsTheSumOfTheModesResponses) {
    const ModeLattice L = smallLattice();
    const double T = 1e-4;
    const std::vector<double> extra = {0.25, -0.5, 1.0};
    for (size_t length : {203u, 2500u}) {
        SCOPED_TRACE(length);
        ModeKernel k;
        k.build(L, T, length, extra, 1);
        ASSERT_EQ(k.taps().size(), length + 1);
        const double tolerance = length > 203 ? 1e-6 * 2 * T * std::abs(L.residue) * 20 : 1e-12;
        double largest = 0, last = 0;
        for (size_t d = 0; d < length; ++d) {
            std::complex<double> sum = 0.0;
            for (size_t m = 0; m < L.a.size(); ++m)
                for (int n = L.lo[m]; n <= L.hi[m]; ++n)
                    sum += L.a[m] * L.b[size_t(n - 1)] * std::pow(L.e[m] * L.f[size_t(n - 1)], double(d));
            double want = (d == 0 ? T : 2 * T) * (L.residue * sum).real();
            if (d + 1 < extra.size()) want += extra[d + 1];
            largest = std::max(largest, std::fabs(want));
            if (d >= 400) last = std::max(last, std::fabs(want));
            ASSERT_NEAR(k.taps()[d + 1], want, tolerance) << d;
        }
        EXPECT_EQ(k.taps()[0], extra[0]);   // the future's tap: the extra alone
        EXPECT_GT(largest, 1e-4);
        if (length > 203) {
            EXPECT_GT(last, 100 * tolerance);   // the slowest modes still there past lag 400
        }
    }
}

// The FFT convolution gives the direct sum for blocks shorter than one
// transform's outputs, about as long, and spanning several transforms; a
// long kernel's transforms go as an array of rows and columns, twice as many
// as rows (5001 taps) or as many (9000), and the segments' outputs begin at
// an even sample of their transform (5001 taps) or an odd one.
TEST(ModeKernel, ConvolutionIsTheDirectSum) {
    struct Case {
        size_t taps;
        double decay;   // the kernel's, lags
        std::vector<size_t> lengths;
        size_t checkEvery;   // samples compared, and the last (direct sums of a long kernel are slow)
    };
    const size_t lead = 3;
    for (const Case& c : {Case{700, 150.0, {1, 37, 1400, 9000}, 1}, Case{5001, 1000.0, {10000}, 7},
                          Case{9000, 2000.0, {20000}, 13}}) {
        std::vector<double> h(c.taps);
        for (size_t j = 0; j < c.taps; ++j) h[j] = gaussianHash(7, (long long)j) * std::exp(-double(j) / c.decay);
        ModeKernel k;
        k.build(ModeLattice{}, 1.0, 0, h, lead);
        ASSERT_EQ(k.history(), c.taps - 1 - lead);
        for (size_t n : c.lengths) {
            SCOPED_TRACE(testing::Message() << c.taps << " taps, " << n << " samples");
            const size_t past = k.history();
            std::vector<double> f(past + n + lead);
            for (size_t i = 0; i < f.size(); ++i) f[i] = gaussianHash(3, (long long)(i + n));
            std::vector<double> vel(n, 1.0);
            k.convolve(f.data() + past, n, vel.data());
            for (size_t s = 0; s < n; s = s + 1 == n ? n : std::min(s + c.checkEvery, n - 1)) {
                double want = 1.0;
                for (size_t j = 0; j < c.taps; ++j) want += h[j] * f[past + s + lead - j];
                ASSERT_NEAR(vel[s], want, 1e-10) << s;
            }
        }
    }
}
