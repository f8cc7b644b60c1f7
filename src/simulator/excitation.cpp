#include "simulator/excitation.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace sim {

Excitation::~Excitation() = default;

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

} // namespace

double gaussianHash(unsigned seed, long long index) {
    const unsigned long long h1 = mix((unsigned long long)index * 2 + ((unsigned long long)seed << 40));
    const unsigned long long h2 = mix(h1 ^ 0xD1B54A32D192ED03ull);
    const double u1 = uniform01(h1), u2 = uniform01(h2);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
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
