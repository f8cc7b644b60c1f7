#include "simulator/antialias.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "simulator/dot_product.h"

namespace sim {

namespace {

constexpr double kPi = std::numbers::pi;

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
    const size_t os = size_t(fe_.oversampling);
    const size_t need = (count - 1) * os + 2 * half_ + 1;
    rawA_.reserve(need);
    rawB_.reserve(need);
    while (rawB_.size() < need) {
        const int chunk = int(std::min<size_t>(need - rawB_.size(), size_t(1) << 16));
        RigBlock blk = rig_.record(rawStart_ + double(rawB_.size()) / adcRate_, adcRate_, chunk);
        if (blk.velocity.empty()) break;
        rawA_.insert(rawA_.end(), blk.force.begin(), blk.force.end());
        rawB_.insert(rawB_.end(), blk.velocity.begin(), blk.velocity.end());
        overRange = overRange || blk.overRange;
    }
    const std::vector<double>& h = fe_.fir;
    a.reserve(count);
    b.reserve(count);
    for (size_t j = b.size(); j < count; ++j) {
        const size_t base = j * os;
        const bool recorded = base + h.size() <= rawB_.size();
        a.push_back(recorded ? float(dotProduct(h.data(), rawA_.data() + base, h.size())) : 0.0f);
        b.push_back(recorded ? float(dotProduct(h.data(), rawB_.data() + base, h.size())) : 0.0f);
    }
}

} // namespace sim
