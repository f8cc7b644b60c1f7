#include "simulator/excitation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

#include "simulator/vector_units.h"

namespace sim {

Excitation::~Excitation() = default;

void Excitation::stepValues(long long first, size_t count, double* out) const {
    const double L = stepLength();
    for (size_t i = 0; i < count; ++i) out[i] = voltage((double(first + (long long)i) + 0.5) * L);
}

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

unsigned long long mix(unsigned long long x) {
    // splitmix64 finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double uniform01(unsigned long long h) { return (double(h >> 11) + 0.5) * (1.0 / 9007199254740992.0); }

// The normal values are worked out with our own polynomials in plain IEEE
// arithmetic rather than with the C library's log and cos: those differ in
// their last bits between processors (their fused multiply-add variants),
// these give the same numbers everywhere, and they vectorise.
constexpr unsigned long long kExponentOne = 0x3FF0000000000000ull;
constexpr unsigned long long kMantissa = 0x000FFFFFFFFFFFFFull;

// A double from 52 bits: 1 + bits 2^-52, in [1, 2).
[[gnu::always_inline]] inline double fromMantissa(unsigned long long bits) { return std::bit_cast<double>(kExponentOne | (bits & kMantissa)); }

// ln u for u in (0, 1): u = m 2^e with m in [sqrt 1/2, sqrt 2), ln m =
// 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.1716, by its series to s^21
// (the rest is under 1e-17 of it).
[[gnu::always_inline]] inline double logUnit(double u) {
    const unsigned long long bits = std::bit_cast<unsigned long long>(u);
    // The exponent as a double, through the 2^52 bias trick. Both choices
    // are worked out and one is picked: a loop without branches vectorises.
    const double m1 = fromMantissa(bits), m2 = 0.5 * m1;
    const double e1 = std::bit_cast<double>(0x4330000000000000ull | (bits >> 52)) - (4503599627370496.0 + 1023.0);
    const double e2 = e1 + 1.0;
    const bool high = m1 > std::numbers::sqrt2;
    const double m = high ? m2 : m1, e = high ? e2 : e1;
    const double s = (m - 1.0) / (m + 1.0), z = s * s;
    const double p =
        1.0 + z * (1.0 / 3 + z * (1.0 / 5 + z * (1.0 / 7 + z * (1.0 / 9 + z * (1.0 / 11 + z * (1.0 / 13 + z * (1.0 / 15 +
        z * (1.0 / 17 + z * (1.0 / 19 + z * (1.0 / 21))))))))));
    // ln 2 in two parts: the first times any exponent here is exact.
    constexpr double kLn2High = 6.93147180369123816490e-01, kLn2Low = 1.90821492927058770002e-10;
    return e * kLn2High + (2.0 * s * p + e * kLn2Low);
}

// cos and sin of x in [-pi/4, pi/4] by their Taylor series to x^16 and x^15
// (the rest is under 1e-16).
[[gnu::always_inline]] inline void sinCosQuarter(double x, double& c, double& s) {
    const double z = x * x;
    c = 1.0 + z * (-1.0 / 2 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 +
        z * (1.0 / 479001600 + z * (-1.0 / 87178291200 + z * (1.0 / 20922789888000))))))));
    s = x * (1.0 + z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800 +
        z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000))))))));
}

// Both values of the Box-Muller pair of (seed, index): r cos theta and
// r sin theta, r = sqrt(-2 ln u1), theta = 2 pi u2, two independent
// standard normal values.
[[gnu::always_inline]] inline void normalPair(unsigned seed, long long index, double& first, double& second) {
    const unsigned long long h1 = mix((unsigned long long)index * 2 + ((unsigned long long)seed << 40));
    const unsigned long long h2 = mix(h1 ^ 0xD1B54A32D192ED03ull);
    // u1 = (j + 1/2) 2^-52 from the top 52 bits: in (0, 1), exactly.
    const double u1 = fromMantissa(h1 >> 12) - (1.0 - 0x1p-53);
    const double r = std::sqrt(-2.0 * logUnit(u1));
    // theta = (pi/2) (q + v): the quadrant q from the top two bits, v in
    // [0, 1) from the next 52; taken to the nearest quadrant, v - 1 when
    // v >= 1/2, so that the series sees |x| <= pi/4.
    const double v = fromMantissa(h2 >> 10) - 1.0, below = v - 1.0;
    const bool up = v >= 0.5;
    const unsigned quadrant = unsigned((h2 >> 62) + (up ? 1 : 0)) & 3u;
    double c, s;
    sinCosQuarter((up ? below : v) * (0.5 * std::numbers::pi), c, s);
    const bool swap = (quadrant & 1u) != 0;
    const double cq = swap ? s : c, sq = swap ? c : s;
    first = r * (quadrant == 1 || quadrant == 2 ? -cq : cq);
    second = r * (quadrant >= 2 ? -sq : sq);
}

#pragma GCC diagnostic ignored "-Wpsabi"
TAV_VECTOR_CLONES
void normalPairs(unsigned seed, long long index, size_t count, double* first, double* second) {
    for (size_t i = 0; i < count; ++i) normalPair(seed, index + (long long)i, first[i], second[i]);
}

} // namespace

double gaussianHash(unsigned seed, long long index) {
    double first, second;
    normalPair(seed, index, first, second);
    return first;
}

void gaussianPairs(unsigned seed, long long index, size_t count, double* first, double* second) {
    normalPairs(seed, index, count, first, second);
}

double SineExcitation::voltage(double t) const { return a_ * std::sin(kTwoPi * f_ * t + p_); }

SweepExcitation::SweepExcitation(double f1, double f2, double duration, double amplitude, bool logarithmic)
    : f1_(f1), f2_(f2), T_(duration > 0 ? duration : 1.0), a_(amplitude), log_(logarithmic && f1 > 0 && f2 > 0) {}

double SweepExcitation::voltage(double t) const {
    const double tau = std::fmod(t, T_);
    double phase;
    if (log_ && f1_ != f2_) {
        const double k = std::log(f2_ / f1_) / T_;
        phase = kTwoPi * f1_ * (std::exp(k * tau) - 1.0) / k;
    } else {
        phase = kTwoPi * (f1_ * tau + 0.5 * (f2_ - f1_) / T_ * tau * tau);
    }
    return a_ * std::sin(phase);
}

double NoiseExcitation::voltage(double t) const {
    if (rate_ <= 0) return 0.0;
    // Sampled many times per step: the step's value is worked out once.
    const long long step = (long long)std::floor(t * rate_);
    if (step != lastStep_) {
        lastStep_ = step;
        lastValue_ = rms_ * gaussianHash(seed_, step);
    }
    return lastValue_;
}

void NoiseExcitation::stepValues(long long first, size_t count, double* out) const {
    if (rate_ <= 0) {
        std::fill_n(out, count, 0.0);
        return;
    }
    // The steps the last range holds are copied from it, the others drawn.
    const long long cacheEnd = cacheFirst_ + (long long)cache_.size(), end = first + (long long)count;
    const long long from = std::max(first, cacheFirst_), to = std::min(end, cacheEnd);
    if (from >= to) {
        drawSteps(first, count, out);
    } else {
        drawSteps(first, size_t(from - first), out);
        std::copy(cache_.begin() + (from - cacheFirst_), cache_.begin() + (to - cacheFirst_), out + (from - first));
        drawSteps(to, size_t(end - to), out + (to - first));
    }
    // A few steps (the force at one instant) leave the range for the next block.
    if (count < 64) return;
    drawn_.assign(out, out + count);
    std::swap(cache_, drawn_);
    cacheFirst_ = first;
}

void NoiseExcitation::drawSteps(long long first, size_t count, double* out) const {
    // The pairs' partners are not needed; they are drawn in pieces.
    constexpr size_t kPiece = 256;
    double partner[kPiece];
    for (size_t i0 = 0; i0 < count; i0 += kPiece) {
        const size_t m = std::min(kPiece, count - i0);
        gaussianPairs(seed_, first + (long long)i0, m, out + i0, partner);
        for (size_t i = 0; i < m; ++i) out[i0 + i] = rms_ * out[i0 + i];
    }
}

PeriodicRandomExcitation::PeriodicRandomExcitation(double period, double maxFrequency, double rms, unsigned seed)
    : period_(period > 0 ? period : 1.0) {
    const int lines = int(std::floor(maxFrequency * period_ + 1e-9));
    for (int k = 0; k < lines; ++k) {
        const std::complex<double> c =
            std::polar(1.0, kTwoPi * uniform01(mix((unsigned long long)seed * 1000003ull + (unsigned long long)k)));
        re_.push_back(c.real());
        im_.push_back(c.imag());
    }
    amp_ = lines > 0 ? rms * std::sqrt(2.0 / lines) : 0.0;
}

double PeriodicRandomExcitation::voltage(double t) const {
    // sum_k cos(k x + phase_k) = Re sum_k c_k w^k, w = e^{jx}, by Horner's
    // rule in plain doubles (this runs for every point of the rig's grid).
    const double x = kTwoPi * std::fmod(t, period_) / period_;
    const double wr = std::cos(x), wi = std::sin(x);
    double ar = 0.0, ai = 0.0;
    const double* re = re_.data();
    const double* im = im_.data();
    for (size_t k = re_.size(); k-- > 0;) {
        const double r = ar * wr - ai * wi + re[k];
        ai = ar * wi + ai * wr + im[k];
        ar = r;
    }
    return amp_ * (ar * wr - ai * wi);
}

double WaveformExcitation::voltage(double t) const {
    if (s_.empty() || f_ <= 0) return 0.0;
    double cycle = t * f_;
    cycle -= std::floor(cycle);
    size_t i = size_t(cycle * double(s_.size()));
    if (i >= s_.size()) i = s_.size() - 1;
    return a_ * s_[i];
}

} // namespace sim
