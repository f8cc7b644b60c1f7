#include "common/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/array.h"

namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;

// The halfcomplex spectrum of `x` by a direct transform in double, scaled by
// 2 / realSamples. Large sizes get every line up to 64 and then every 61st
// one (with the Nyquist line); `checked` marks the indices computed.
std::vector<double> ReferenceSpectrum(const std::vector<float>& x, double realSamples, std::vector<bool>& checked) {
    const size_t n = x.size();
    std::vector<double> c(n), s(n);
    for (size_t i = 0; i < n; ++i) {
        c[i] = std::cos(2.0 * kPi * double(i) / double(n));
        s[i] = std::sin(2.0 * kPi * double(i) / double(n));
    }
    const double scale = 2.0 / realSamples;
    std::vector<double> out(n, 0.0);
    checked.assign(n, false);
    for (size_t k = 0; k <= n / 2; ++k) {
        if (n > 2048 && k > 64 && k % 61 != 0 && 2 * k != n) continue;
        double re = 0.0, im = 0.0;
        size_t idx = 0;
        for (size_t j = 0; j < n; ++j) {
            re += x[j] * c[idx];
            im -= x[j] * s[idx];
            idx += k;
            if (idx >= n) idx -= n;
        }
        out[k] = re * scale;
        checked[k] = true;
        if (k != 0 && 2 * k != n) {
            out[n - k] = im * scale;
            checked[n - k] = true;
        }
    }
    return out;
}

std::vector<float> RandomSignal(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) v = dist(gen);
    return x;
}

CFloatArray ToArray(const std::vector<float>& x) {
    CFloatArray a(static_cast<i32>(x.size()));
    for (size_t i = 0; i < x.size(); ++i) a[static_cast<i32>(i)] = x[i];
    return a;
}

// Largest error of `got` against `want` over the checked indices, relative
// to the RMS element of the scaled spectrum, scale x sqrt(sum x^2 / 2) by
// Parseval: a float transform stays within a few float epsilons times log2(n).
double RelativeError(const CFloatArray& got, const std::vector<double>& want, const std::vector<bool>& checked,
                     const std::vector<float>& x, double realSamples) {
    double energy = 0.0, worst = 0.0;
    for (float v : x) energy += double(v) * v;
    for (size_t i = 0; i < want.size(); ++i)
        if (checked[i]) worst = std::max(worst, std::fabs(double(got[static_cast<i32>(i)]) - want[i]));
    return worst / (2.0 / realSamples * std::sqrt(energy / 2.0));
}

double Tolerance(size_t n) { return 2.0 * std::numeric_limits<float>::epsilon() * std::log2(double(n)); }

TEST(Fft, SizesOutsideTheRangeLeaveTheBufferUnchanged) {
    struct Case {
        i32 n;
        int result;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {63, 0}, {64, 1}, {16384, 1}, {16385, 0}, {32768, 0}};
    CFft fft;
    for (const Case& c : cases) {
        const std::vector<float> x = RandomSignal(size_t(c.n), 7);
        CFloatArray a = ToArray(x);
        EXPECT_EQ(fft.Transform(a, 0, 0), c.result) << c.n;
        EXPECT_EQ(fft.GetSize(), c.n);
        if (c.result == 0) {
            EXPECT_TRUE(a == ToArray(x)) << c.n;
        } else {
            EXPECT_FALSE(a == ToArray(x)) << c.n;
        }
    }
}

TEST(Fft, IsNotPowerOfTwo) {
    for (i32 b = 0; b < 20; ++b) EXPECT_EQ(CFft::IsNotPowerOfTwo(i32(1) << b), 0) << b;
    for (i32 n : {3, 6, 96, 100, 300, 16383}) EXPECT_EQ(CFft::IsNotPowerOfTwo(n), 1) << n;
}

// Every power of two of the range, sizes that are not (even and odd), and a
// zero-padded frame, on one object so that sizes follow each other in both
// directions through the same scratch buffers.
TEST(Fft, MatchesTheDirectTransformInDouble) {
    struct Case {
        i32 n;
        i32 count;   // 0: all samples are real
    };
    const Case cases[] = {{64, 0},   {128, 0},  {256, 0},  {512, 0},  {1024, 0},  {2048, 0},  {4096, 0},
                          {8192, 0}, {16384, 0}, {1024, 0}, {64, 0},  {96, 0},    {99, 0},    {1000, 0},
                          {512, 300}, {96, 80},  {128, 0}};
    CFft fft;
    unsigned seed = 1;
    for (const Case& c : cases) {
        std::vector<float> x = RandomSignal(size_t(c.n), seed++);
        for (size_t i = size_t(c.count); c.count > 0 && i < x.size(); ++i) x[i] = 0.0f;   // zero padding
        const double realSamples = c.count > 0 ? c.count : c.n;
        std::vector<bool> checked;
        const std::vector<double> want = ReferenceSpectrum(x, realSamples, checked);
        CFloatArray a = ToArray(x);
        ASSERT_EQ(fft.Transform(a, c.count, 0), 1) << c.n;
        EXPECT_EQ(fft.GetNotPowerOfTwo(), CFft::IsNotPowerOfTwo(c.n)) << c.n;
        const double error = RelativeError(a, want, checked, x, realSamples);
        EXPECT_LT(error, Tolerance(size_t(c.n))) << "n " << c.n << " count " << c.count;
    }
}

TEST(Fft, LinesOfPureTonesAndTheHalfcomplexLayout) {
    const i32 n = 512;
    struct Case {
        const char* what;
        double cosAmp, sinAmp, dc;
        i32 line;
        double wantRe, wantIm, wantDc;
    };
    const Case cases[] = {
        {"cosine", 1.0, 0.0, 0.0, 8, 1.0, 0.0, 0.0},
        {"sine", 0.0, 1.0, 0.0, 8, 0.0, -1.0, 0.0},
        {"constant", 0.0, 0.0, 1.0, 8, 0.0, 0.0, 2.0},
        {"mixed", 0.5, 0.25, -0.5, 100, 0.5, -0.25, -1.0},
    };
    CFft fft;
    for (const Case& c : cases) {
        CFloatArray a(n);
        for (i32 j = 0; j < n; ++j) {
            const double phi = 2.0 * kPi * c.line * j / n;
            a[j] = float(c.dc + c.cosAmp * std::cos(phi) + c.sinAmp * std::sin(phi));
        }
        ASSERT_EQ(fft.Transform(a, 0, 0), 1);
        for (i32 i = 0; i < n; ++i) {
            double want = 0.0;
            if (i == 0) want = c.wantDc;
            if (i == c.line) want = c.wantRe;
            if (i == n - c.line) want = c.wantIm;
            EXPECT_NEAR(a[i], want, 2e-6) << c.what << " index " << i;
        }
    }
    // The Nyquist line is real and sits at n/2: x[j] = (-1)^j.
    CFloatArray a(n);
    for (i32 j = 0; j < n; ++j) a[j] = (j % 2) ? -1.0f : 1.0f;
    ASSERT_EQ(fft.Transform(a, 0, 0), 1);
    EXPECT_NEAR(a[n / 2], 2.0, 1e-6);
    EXPECT_NEAR(a[0], 0.0, 1e-6);
}

// A frame of 300 samples padded to 512: the count keeps the amplitude of the
// 300 real samples.
TEST(Fft, CountScalesAZeroPaddedFrame) {
    const i32 n = 512, count = 300, line = 75;
    CFloatArray a(n);
    for (i32 j = 0; j < count; ++j) a[j] = float(std::sin(2.0 * kPi * line * j / n));
    CFloatArray unscaled = a;
    CFft fft;
    ASSERT_EQ(fft.Transform(a, count, 0), 1);
    ASSERT_EQ(fft.Transform(unscaled, 0, 0), 1);
    EXPECT_NEAR(std::hypot(a[line], a[n - line]), 1.0, 0.01);
    for (i32 i = 0; i < n; ++i) EXPECT_NEAR(a[i], unscaled[i] * 512.0f / 300.0f, 1e-5) << i;
}

} // namespace
