#include "simulator/antialias.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "simulator/dot_product.h"

namespace sim {

namespace {

constexpr double kPi = std::numbers::pi;
// The filter runs over whole vectors of this many taps: it is padded with
// zero coefficients, and the converters' samples with as many zeros.
constexpr size_t kVectorTaps = 8;

} // namespace

std::vector<double> lowPassFir(int taps, double cutoff, bool blackman) {
    const int n = taps | 1;
    std::vector<double> h(static_cast<size_t>(n), 0.0);
    const int mid = n / 2;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const int k = i - mid;
        const double sinc = k == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * k) / (kPi * k);
        const double x = 2 * kPi * i / (n - 1);
        const double win = blackman ? 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x) : 0.54 - 0.46 * std::cos(x);
        h[size_t(i)] = sinc * win;
        sum += h[size_t(i)];
    }
    for (double& v : h) v /= sum;
    return h;
}

std::vector<double> xr470DecimationFilter() {
    // A Blackman-windowed sinc cutting at the output Nyquist frequency, then a
    // gentle three-point smoother: the droop a real decimator leaves, 0.8 %
    // at the top of the band.
    const std::vector<double> h = lowPassFir(65, 0.25, true);
    constexpr double kSmooth = 0.006;
    std::vector<double> g(h.size() + 2, 0.0);
    for (size_t i = 0; i < h.size(); ++i) {
        g[i] += kSmooth * h[i];
        g[i + 1] += (1 - 2 * kSmooth) * h[i];
        g[i + 2] += kSmooth * h[i];
    }
    return g;
}

double firResponse(const std::vector<double>& fir, double f) {
    if (fir.size() <= 1) return 1.0;
    const double mid = double(fir.size() / 2);
    double re = 0, im = 0;
    for (size_t i = 0; i < fir.size(); ++i) {
        const double w = 2 * kPi * f * (double(i) - mid);
        re += fir[i] * std::cos(w);
        im -= fir[i] * std::sin(w);
    }
    return std::hypot(re, im);
}

FrontEndStream::FrontEndStream(Rig& rig, double t0, double rate, const FrontEnd& fe)
    : rig_(rig), t0_(t0), rate_(rate), fe_(fe) {
    fe_.oversampling = std::clamp(fe_.oversampling, 1, 64);
    if (fe_.fir.size() <= 1 || fe_.fir.size() % 2 == 0) fe_.fir = {1.0};
    h_.assign(fe_.fir.begin(), fe_.fir.end());
    h_.resize((h_.size() + kVectorTaps - 1) / kVectorTaps * kVectorTaps, 0.0f);
    half_ = fe_.fir.size() / 2;
    adcRate_ = rate_ * fe_.oversampling;
    // The converters run before the block starts: the filter needs half its
    // length of samples ahead of the first output sample.
    rawStart_ = t0_ - double(half_) / adcRate_;
    const double earliest = rig_.stateTime() + 1.0 / adcRate_;
    if (rawStart_ < earliest) {
        rawStart_ = earliest;
        t0_ = rawStart_ + double(half_) / adcRate_;
    }
}

void FrontEndStream::extendTo(size_t count) {
    if (count <= b.size()) return;
    const size_t os = size_t(fe_.oversampling), taps = fe_.fir.size(), pad = h_.size() - taps;
    const size_t need = (count - 1) * os + taps;   // converter samples from the stream's start
    rawA_.resize(recorded_);
    rawB_.resize(recorded_);
    while (rawFirst_ + recorded_ < need) {
        const int chunk = int(std::min<size_t>(need - rawFirst_ - recorded_, size_t(1) << 18));
        RigBlock blk = rig_.record(rawStart_ + double(rawFirst_ + recorded_) / adcRate_, adcRate_, chunk);
        if (blk.velocity.empty()) break;
        rawA_.insert(rawA_.end(), blk.force.begin(), blk.force.end());
        rawB_.insert(rawB_.end(), blk.velocity.begin(), blk.velocity.end());
        recorded_ += blk.velocity.size();
        overRange = overRange || blk.overRange;
    }
    rawA_.resize(recorded_ + pad, 0.0f);
    rawB_.resize(recorded_ + pad, 0.0f);
    const size_t from = b.size();
    a.resize(count, 0.0f);
    b.resize(count, 0.0f);
    // The output samples whose windows are recorded (the others stay 0).
    const size_t end = rawFirst_ + recorded_ >= taps ? std::min(count, (rawFirst_ + recorded_ - taps) / os + 1) : 0;
    if (end > from) {
        const size_t at = from * os - rawFirst_;
        decimatingFir(h_.data(), h_.size(), rawA_.data() + at, rawB_.data() + at, os, end - from, a.data() + from,
                      b.data() + from);
    }
    // The samples before the next output's window are done with.
    const size_t drop = std::min(count * os, rawFirst_ + recorded_) - rawFirst_;
    rawA_.erase(rawA_.begin(), rawA_.begin() + ptrdiff_t(drop));
    rawB_.erase(rawB_.begin(), rawB_.begin() + ptrdiff_t(drop));
    rawFirst_ += drop;
    recorded_ -= drop;
}

} // namespace sim
