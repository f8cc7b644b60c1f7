/*
 * Answers the lock-in's text commands and computes its X and Y outputs from the rig's recorded
 * velocity. A received command stores a setting or prepares a reply, which the next talk hands
 * out. Readings go through one demodulator step that brings the filter state up to the requested
 * time, so times must ascend. A new frequency, amplitude or time constant takes effect only after
 * the input so far has been processed with the old one.
 */
#include "simulator/sim_lockin.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>

#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "simulator/station.h"

namespace sim {

namespace {

const char* const kSettings[] = {"AUTOMATIC", "DD", "FET", "OF", "OA", "IE", "SEN", "TC"};

constexpr double kPi = std::numbers::pi;
constexpr double kWindowTimeConstants = 12.0;   // e^-12 ~ 6e-6
constexpr double kPointsPerPeriod = 4.0;   // the reference's double frequency at most at Nyquist
constexpr double kPointsPerTimeConstant = 20.0;
// At least this rate, so the plate's lower modes are all in the samples.
constexpr double kMinRate = 5120.0;
constexpr long long kMaxSamples = 1 << 14;

double seconds() { return double(plat::Clock::now()) / double(plat::Clock::kFrequency); }

bool isSetting(const std::string& m) {
    for (const char* s : kSettings)
        if (m == s) return true;
    return false;
}

} // namespace

SimLockIn::SimLockIn(Options options) : options_(options) {
    // The start values mean 1000 Hz, 0.1 V and, for TC 11, 100 ms. The shaker is not driven until
    // an OF or OA command arrives.
    values_["OF"] = 1000000;
    values_["OA"] = 100;
    values_["DD"] = 44;
    values_["TC"] = 11;
    values_["SEN"] = 27;
}

int SimLockIn::value(const std::string& mnemonic) const {
    auto it = values_.find(mnemonic);
    return it == values_.end() ? 0 : it->second;
}

double SimLockIn::timeConstant() const {
    // 10 us doubling to 640 us, then 5 ms, then 10 ms to 2 ks in 1-2-5 steps.
    const int i = value("TC");
    if (i < 0 || i > 24) return 0.1;
    if (i < 7) return 10e-6 * double(1 << i);
    if (i == 7) return 5e-3;
    // Index 8 is 10 ms and three indices make a decade: 11 gives 10 ms x 10 x 1 = 100 ms, 24 gives
    // 10 ms x 10^5 x 2 = 2000 s.
    constexpr double kSteps[] = {1.0, 2.0, 5.0};
    return 10e-3 * std::pow(10.0, double((i - 8) / 3)) * kSteps[(i - 8) % 3];
}

void SimLockIn::demodulate(double t) {
    if (t <= demodTime_) return;
    Rig& r = rig();
    const double f = oscillatorFrequency();
    const double tau = timeConstant();
    // At 1000 Hz and 100 ms the three candidates are 4000, 200 and 5120, so the minimum rate wins.
    const double rate = std::max({kPointsPerPeriod * f, kPointsPerTimeConstant / tau, kMinRate});
    const double dt = 1.0 / rate;
    // The first sample: right after the last one, but no earlier than the
    // window that still matters, the rig's present state, and the budget.
    const bool started = demodTime_ >= 0;
    double start = t - kWindowTimeConstants * tau;
    if (started) start = std::max(start, demodTime_ + dt);
    start = std::max(start, r.stateTime() + dt);
    // Counts both ends: a span of 2 sample steps gives 3 samples. The 1e-9 keeps rounding from
    // losing the last one. When start lies past t the count is 0 or less and the state stays as it
    // is.
    long long count = (long long)std::floor((t - start) * rate + 1e-9) + 1;
    if (count <= 0) return;
    // Keeps the latest samples; at 5120 per second they span 3.2 s. What is cut off in front
    // enters the missed time below.
    if (count > kMaxSamples) {
        count = kMaxSamples;
        start = t - double(count - 1) * dt;
    }
    RigBlock block = r.record(start, rate, int(count));
    const double w = 2.0 * kPi * f;
    std::vector<double> px(static_cast<size_t>(count)), py(static_cast<size_t>(count));
    double meanX = 0, meanY = 0;
    for (long long i = 0; i < count; ++i) {
        const double ti = start + double(i) * dt;
        // sqrt 2 x the reference, over 10: X and Y in MP. units.
        const double v = double(block.velocity[size_t(i)]) * std::sqrt(2.0) / 10.0;
        // The phase comes from absolute clock time, so it runs on across calls. A 1 V peak sine in
        // phase with the oscillator averages to 0.0707 in X, its RMS over 10, and to 0 in Y.
        px[size_t(i)] = v * std::sin(w * ti);
        py[size_t(i)] = v * std::cos(w * ti);
        meanX += px[size_t(i)];
        meanY += py[size_t(i)];
    }
    meanX /= double(count);
    meanY /= double(count);
    // Input the demodulator could not sample counts as the stretch's mean.
    const double missed = started ? start - demodTime_ - dt : kWindowTimeConstants * tau;
    // Without a gap keep is 1 and the old state goes on unchanged; at the first reading it is
    // e^-12, so the filter starts practically at the mean.
    const double keep = std::exp(-std::max(0.0, missed) / tau);
    x_ = meanX + ((started ? x_ : 0.0) - meanX) * keep;
    y_ = meanY + ((started ? y_ : 0.0) - meanY) * keep;
    // The exact single-pole step for an input held over dt. As dt is at most tau / 20, the factor
    // stays below 0.05.
    const double a = 1.0 - std::exp(-dt / tau);
    for (long long i = 0; i < count; ++i) {
        x_ += a * (px[size_t(i)] - x_);
        y_ += a * (py[size_t(i)] - y_);
    }
    // The time of the last sample, not t, so the next call continues exactly one step later.
    demodTime_ = start + double(count - 1) * dt;
}

void SimLockIn::measure(double& magnitude, double& phaseDeg) {
    demodulate(seconds());
    magnitude = std::hypot(x_, y_);
    // X = Y = 0.05 shows as magnitude 0.0707 and 45 degrees.
    phaseDeg = std::atan2(y_, x_) * 180.0 / kPi;
}

void SimLockIn::outputs(double& x, double& y) {
    demodulate(seconds());
    x = x_;
    y = y_;
}

void SimLockIn::outputSamples(double t0, double rate, int count, std::vector<double>& x, std::vector<double>& y) {
    x.clear();
    y.clear();
    for (int i = 0; i < count; ++i) {
        // Instants closer together than the demodulator's own step can repeat the previous
        // outputs.
        demodulate(t0 + double(i) / rate);
        x.push_back(x_);
        y.push_back(y_);
    }
}

void SimLockIn::driveShaker() {
    if (!options_.drivesShaker) return;
    rig().setExcitation(std::make_shared<SineExcitation>(oscillatorFrequency(), oscillatorAmplitude()));
}

bool SimLockIn::receive(std::span<const u8> bytes, bool) {
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    commands_.push_back(text);
    // A new command discards an answer that was not fetched.
    reply_.clear();
    if (text == "MP.") {
        double m = 0, ph = 0;
        measure(m, ph);
        reply_ = plat::formatC("%.6e,%.2f", m, ph);
        return true;
    }
    if (text == "FRQ.") {
        reply_ = plat::formatC("%.4f", oscillatorFrequency());
        return true;
    }
    const size_t blank = text.find(' ');
    // Without a blank this is the whole text: "TC" asks, "TC 11" sets.
    const std::string mnemonic = text.substr(0, blank);
    if (!isSetting(mnemonic)) return true;   // "GP<address> 0" and unknown commands
    if (blank == std::string::npos) {
        const int v = value(mnemonic);
        reply_ = std::to_string(options_.mismatch ? v + 1 : v);
        return true;
    }
    const int v = std::atoi(text.c_str() + blank + 1);
    // The input so far was demodulated with the settings it had.
    if (mnemonic == "OF" || mnemonic == "OA" || mnemonic == "TC") demodulate(seconds());
    values_[mnemonic] = v;
    // Must follow the store, since driveShaker reads the frequency and amplitude back from the
    // settings.
    if (mnemonic == "OF" || mnemonic == "OA") driveShaker();
    return true;
}

bool SimLockIn::talk(std::vector<u8>& reply) {
    if (reply_.empty()) return false;
    reply.insert(reply.end(), reply_.begin(), reply_.end());
    // An answer can be fetched once; a second talk returns false.
    reply_.clear();
    return true;
}

} // namespace sim
