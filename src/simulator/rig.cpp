#include "simulator/rig.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/types.h"
#include "simulator/alias_correction.h"
#include "simulator/dot_product.h"
#include "simulator/modal_group.h"
#include "simulator/vector_units.h"
#include "platform/system/settings.h"

namespace sim {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFullScaleVolts = 10.0;
constexpr double kSettleTimeConstants = 30.0;   // e^-30 ~ 1e-13
// For the modes that step in single precision: e^-14 ~ 8e-7, below what
// single precision holds of their motion (a few parts in a million).
constexpr double kSingleSettleTimeConstants = 14.0;
constexpr double kMinLevel = 0.02;
constexpr int kShiftPoints = 8;         // force intervals onto a block's grid
// About what a sample of the band-limited force costs, nanoseconds.
constexpr double kForceNs = 30.0;

// The force sensor's analog anti-alias filter, linear phase and centred (it
// delays nothing): a Blackman-windowed sinc cutting at half the recording
// rate over +-kAntiAliasHalfWidth samples, flat to 0.41 x the rate (ripple
// ~1e-4) and over 70 dB down from 0.59 x on, so the images of a stepped
// waveform cannot fold into any band a board analyses. The filter integrates
// the force on a grid of kAntiAliasPoints cells per sample, each taken at its
// midpoint: for a waveform that steps on the grid that is the exact integral.
constexpr int kAntiAliasPoints = 16;
constexpr int kAntiAliasHalfWidth = 16;

const std::vector<double>& forceAntiAliasFilter() {
    static const std::vector<double> fir = [] {
        const int cells = 2 * kAntiAliasHalfWidth * kAntiAliasPoints;
        std::vector<double> h(static_cast<size_t>(cells));
        double sum = 0;
        for (int i = 0; i < cells; ++i) {
            const double u = (i + 0.5 - 0.5 * cells) / kAntiAliasPoints;   // samples from the centre
            const double sinc = std::sin(kPi * u) / (kPi * u);
            const double x = 2.0 * kPi * (i + 0.5) / cells;
            h[size_t(i)] = sinc * (0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x));
            sum += h[size_t(i)];
        }
        for (double& v : h) v /= sum;
        return h;
    }();
    return fir;
}

} // namespace

double forceFilterGain(double cyclesPerSample) {
    const std::vector<double>& fir = forceAntiAliasFilter();
    const double cells = double(fir.size());
    double gain = 0;
    for (size_t i = 0; i < fir.size(); ++i) {
        const double u = (double(i) + 0.5 - 0.5 * cells) / kAntiAliasPoints;   // samples from the centre
        gain += fir[i] * std::cos(2.0 * kPi * cyclesPerSample * u);
    }
    return gain;
}

namespace {

// A piece of both channels, volts, from the force and the velocity and
// their noise (b clipped to the converter's range); whether b went past it.
TAV_VECTOR_CLONES
bool channelVolts(const double* f, const double* fz, double fNoise, double sensitivity, const double* v,
                  const double* vz, double vNoise, double toVolts, size_t m, float* a, float* b) {
    int over = 0;
    for (size_t i = 0; i < m; ++i) {
        a[i] = float((f[i] + fNoise * fz[i]) * sensitivity);
        const double bv = (v[i] + vNoise * vz[i]) * toVolts;
        const double below = bv > kFullScaleVolts ? kFullScaleVolts : bv;
        b[i] = float(below < -kFullScaleVolts ? -kFullScaleVolts : below);
        over |= std::fabs(bv) > kFullScaleVolts ? 1 : 0;
    }
    return over != 0;
}

// Each step edge's run (see filterStaircase) into sum.
TAV_VECTOR_CLONES
void addEdgeRuns(const double* value, const size_t* edge, size_t steps, size_t n, const double* phases, double* sum) {
    constexpr size_t P = kAntiAliasPoints, span = 2 * kAntiAliasHalfWidth;
    for (size_t j = 1; j < steps; ++j) {
        const size_t e = edge[j];
        if (e / P >= n + span) break;
        const double down = value[j - 1] - value[j];
        const double* c = phases + (e % P) * span;
        double* at = sum + e / P;   // sample e / P - (span - 1) on
        for (size_t u = 0; u < span; ++u) at[u] += down * c[u];
    }
}

// out[s] = sum[s] + whole x the value of the step that holds sample s's
// last cell (s P + taps - 1), step by step; sum[s] is cleared once read.
TAV_VECTOR_CLONES
void addLastSteps(const double* value, const size_t* edge, size_t n, size_t taps, double whole, double* sum,
                  double* out) {
    constexpr size_t P = kAntiAliasPoints;
    size_t s = 0;
    for (size_t l = 0; s < n; ++l) {
        // The samples whose last cell lies before the step's end.
        const size_t e = edge[l + 1];
        const size_t end = e + 1 > taps ? std::min(n, (e + 1 - taps + P - 1) / P) : 0;
        const double last = value[l] * whole;
        for (; s < end; ++s) {
            out[s] = sum[s] + last;
            sum[s] = 0.0;
        }
    }
}

// The staircase through the filter: sample s sums each step's value times
// the coefficients of the cells it holds (cells s P .. s P + taps - 1; step
// j holds the cells from edge[j] to edge[j + 1]). Summed by parts, that is
// the last step's value times the whole filter plus, for every step edge
// inside the window, the step down there times the coefficients before it.
// An edge at cell e lies inside the windows of the taps / P samples up to
// e / P, at cells e mod P + t P of them (t = 0 .. taps / P - 1): each edge
// adds its step times one phase of the cumulative coefficients to a run of
// samples, edge after edge in order.
void filterStaircase(const double* value, const size_t* edge, size_t steps, std::vector<double>& out) {
    constexpr size_t P = kAntiAliasPoints, span = 2 * kAntiAliasHalfWidth;
    const std::vector<double>& fir = forceAntiAliasFilter();
    const size_t taps = fir.size();
    // Phase r, entry u: the sum of the filter's first r + (span - 1 - u) P
    // coefficients, the share before an edge at that cell of the sample
    // u - (span - 1) samples after e / P.
    // The last entry, past the phases: the whole filter.
    static const std::vector<double> phases = [&fir, taps] {
        std::vector<double> c(taps + 1, 0.0);
        for (size_t k = 0; k < taps; ++k) c[k + 1] = c[k] + fir[k];
        std::vector<double> t(P * span + 1);
        for (size_t r = 0; r < P; ++r)
            for (size_t u = 0; u < span; ++u) t[r * span + u] = c[r + (span - 1 - u) * P];
        t[P * span] = c[taps];
        return t;
    }();
    const size_t n = out.size();
    // Sample s at sum[s + span - 1]; the runs of the last edges reach past n.
    // (Kept between calls, and all zero between them: a gap's force can be
    // megabytes, and fresh pages, or clearing them all before the sums, cost
    // more than clearing each sum once it is read.)
    thread_local std::vector<double> sum;
    if (sum.size() < n + 2 * span) sum.resize(n + 2 * span, 0.0);
    addEdgeRuns(value, edge, steps, n, phases.data(), sum.data());
    addLastSteps(value, edge, n, taps, phases[P * span], sum.data() + span - 1, out.data());
    std::fill_n(sum.begin(), span - 1, 0.0);   // the sums not read: the first runs' heads, the last runs' tails
    std::fill(sum.begin() + std::ptrdiff_t(n + span - 1), sum.begin() + std::ptrdiff_t(n + 2 * span), 0.0);
}

// The cells where steps j0 + 1 .. j0 + steps - 1 begin (step length L, cell
// k at first + k h), between 0 and cells; edge[0] = 0, edge[steps] = cells.
// (Each edge from its own step: the edges rise with j as every operation
// does, so they need not wait for each other.)
TAV_VECTOR_CLONES
void stepEdges(long long j0, double L, double first, double h, size_t cells, size_t steps, size_t* edge) {
    edge[0] = 0;
    for (size_t i = 1; i < steps; ++i) {
        const double j = double(j0 + (long long)i);
        edge[i] = size_t(std::clamp(std::ceil((j * L - first) / h), 0.0, double(cells)));
    }
    edge[steps] = cells;
}

// The filtered force (gain x the source's voltage) at start + s T (s < n).
// Cell k of the filter (midpoint first + k h) takes the force there; a
// staircase with fewer steps than cells is summed step by step instead, each
// step weighing the filter's cells that fall on it.
void antiAliasedForce(const Excitation& source, double gain, double start, double T, size_t n, std::vector<double>& out) {
    const std::vector<double>& fir = forceAntiAliasFilter();
    const size_t P = kAntiAliasPoints, taps = fir.size();
    const double h = T / double(P), first = start - double(taps / 2) * h + 0.5 * h;
    const size_t cells = (n - 1) * P + taps;
    out.resize(n);
    const double L = source.stepLength();
    if (!(L > h)) {
        std::vector<double> c(cells);
        for (size_t k = 0; k < cells; ++k) c[k] = gain * source.voltage(first + double(k) * h);
        for (size_t s = 0; s < n; ++s) out[s] = dotProduct(fir.data(), c.data() + s * P, taps);
        return;
    }
    // Step j0 + i holds value[i] on the cells from edge[i] to edge[i + 1].
    const long long j0 = (long long)std::floor(first / L);
    const long long j1 = (long long)std::floor((first + double(cells - 1) * h) / L);
    const size_t steps = size_t(j1 - j0 + 1);
    thread_local std::vector<double> value;
    thread_local std::vector<size_t> edge;
    value.resize(steps);
    source.stepValues(j0, steps, value.data());
    for (double& v : value) v = gain * v;
    edge.resize(steps + 1);
    stepEdges(j0, L, first, h, cells, steps, edge.data());
    filterStaircase(value.data(), edge.data(), steps, out);
}

// The same at one instant.
double antiAliasedForceAt(const Excitation& source, double gain, double t, double T) {
    std::vector<double> one;
    antiAliasedForce(source, gain, t, T, 1, one);
    return one[0];
}

double readDouble(plat::SettingsStore& s, const char* section, const char* entry, double def) {
    return double(s.getFloat(section, entry, float(def)));
}

} // namespace

RigConfig RigConfig::fromSettings(plat::SettingsStore& s) {
    RigConfig c;
    const char* plate = "Simulator\\Plate";
    c.width = readDouble(s, plate, "Width", c.width);
    c.height = readDouble(s, plate, "Height", c.height);
    c.thickness = readDouble(s, plate, "Thickness", c.thickness);
    c.youngsModulus = readDouble(s, plate, "YoungsModulus", c.youngsModulus);
    c.density = readDouble(s, plate, "Density", c.density);
    c.poisson = readDouble(s, plate, "Poisson", c.poisson);
    c.damping = readDouble(s, plate, "Damping", c.damping);
    c.maxModeFrequency = readDouble(s, plate, "MaxModeFrequency", c.maxModeFrequency);
    const char* shaker = "Simulator\\Shaker";
    c.shakerX = readDouble(s, shaker, "X", c.shakerX);
    c.shakerY = readDouble(s, shaker, "Y", c.shakerY);
    c.shakerGain = readDouble(s, shaker, "Gain", c.shakerGain);
    c.forceSensitivity = readDouble(s, shaker, "ForceSensitivity", c.forceSensitivity);
    c.forceNoise = readDouble(s, shaker, "ForceNoise", c.forceNoise);
    const char* vib = "Simulator\\Vibrometer";
    c.velocityNoise = readDouble(s, vib, "VelocityNoise", c.velocityNoise);
    c.edgeWidth = readDouble(s, vib, "EdgeWidth", c.edgeWidth);
    c.edgeLevel = readDouble(s, vib, "EdgeLevel", c.edgeLevel);
    const char* geo = "Simulator\\Geometry";
    c.distance = readDouble(s, geo, "Distance", c.distance);
    c.axisX = readDouble(s, geo, "AxisX", c.axisX);
    c.axisY = readDouble(s, geo, "AxisY", c.axisY);
    c.rotationDeg = readDouble(s, geo, "Rotation", c.rotationDeg);
    c.maxAngleDeg = readDouble(s, geo, "MaxAngle", c.maxAngleDeg);
    c.invertY = s.getInt(geo, "InvertY", c.invertY ? 1 : 0) != 0;
    c.seed = unsigned(s.getInt("Simulator", "Seed", i32(c.seed)));
    return c;
}

Rig::Rig(const RigConfig& config) : cfg_(config) {
    // Keep the model physical whatever the settings say.
    auto positive = [](double v, double def) { return std::isfinite(v) && v > 0 ? v : def; };
    const RigConfig d;
    cfg_.width = positive(cfg_.width, d.width);
    cfg_.height = positive(cfg_.height, d.height);
    cfg_.thickness = positive(cfg_.thickness, d.thickness);
    cfg_.youngsModulus = positive(cfg_.youngsModulus, d.youngsModulus);
    cfg_.density = positive(cfg_.density, d.density);
    if (!(cfg_.poisson >= 0 && cfg_.poisson < 0.5)) cfg_.poisson = d.poisson;
    if (!(cfg_.damping > 0 && cfg_.damping < 0.5)) cfg_.damping = d.damping;
    cfg_.maxModeFrequency = std::min(positive(cfg_.maxModeFrequency, d.maxModeFrequency), 2e6);
    cfg_.distance = positive(cfg_.distance, d.distance);
    if (!(cfg_.edgeWidth >= 0)) cfg_.edgeWidth = d.edgeWidth;

    const double a = cfg_.width, b = cfg_.height, h = cfg_.thickness;
    const double D = cfg_.youngsModulus * h * h * h / (12.0 * (1.0 - cfg_.poisson * cfg_.poisson));
    const double rhoH = cfg_.density * h;
    const double c = 0.5 * kPi * std::sqrt(D / rhoH);   // f = c ((m/a)^2 + (n/b)^2)
    bendingScale_ = c;
    const double mass = rhoH * a * b / 4.0;
    const double fmax = cfg_.maxModeFrequency;
    for (int m = 1; c * (m / a) * (m / a) <= fmax && m < 2000; ++m) {
        for (int n = 1; m < 2000 && n < 2000; ++n) {
            const double f = c * ((m / a) * (m / a) + (n / b) * (n / b));
            if (f > fmax) break;
            modes_.push_back({m, n, f, cfg_.damping, mass});
        }
    }
    std::sort(modes_.begin(), modes_.end(), [](const Mode& x, const Mode& y) { return x.frequency < y.frequency; });

    const PlatePoint drive{cfg_.shakerX, cfg_.shakerY};
    for (size_t i = 0; i < modes_.size(); ++i) {
        const double w = 2.0 * kPi * modes_[i].frequency, z = modes_[i].damping;
        const double wd = w * std::sqrt(1.0 - z * z);
        const std::complex<double> p(-z * w, wd);
        pole_.push_back(p);
        // s / (s^2 + 2 z w s + w^2) = rho / (s - p) + conj(rho) / (s - conj p)
        residue_.push_back(p / std::complex<double>(0.0, 2.0 * wd) * (modeShape(i, drive) / modes_[i].mass));
    }
    state_.assign(modes_.size(), {0.0, 0.0});
    if (!modes_.empty()) slowestDecay_ = 1.0 / (modes_[0].damping * 2.0 * kPi * modes_[0].frequency);
    source_ = std::make_shared<SilentExcitation>();
}

void Rig::setExcitation(std::shared_ptr<const Excitation> source) {
    settleKernelModes();
    endSineDrive();
    source_ = source ? std::move(source) : std::make_shared<SilentExcitation>();
    sourceSince_ = stateTime_;
}

void Rig::setVelocityRange(double mmPerSecondPerVolt) {
    if (std::isfinite(mmPerSecondPerVolt) && mmPerSecondPerVolt > 0) rangeMmsV_ = mmPerSecondPerVolt;
}

bool Rig::isOnPlate(PlatePoint p) const {
    return p.x >= 0 && p.x <= cfg_.width && p.y >= 0 && p.y <= cfg_.height;
}

double Rig::signalLevel(PlatePoint p) const {
    if (!isOnPlate(p)) return 0.0;
    const double edge = std::min(std::min(p.x, cfg_.width - p.x), std::min(p.y, cfg_.height - p.y));
    if (cfg_.edgeWidth <= 0 || edge >= cfg_.edgeWidth) return 1.0;
    return cfg_.edgeLevel + (1.0 - cfg_.edgeLevel) * edge / cfg_.edgeWidth;
}

double Rig::modeShape(size_t i, PlatePoint p) const {
    if (i >= modes_.size() || !isOnPlate(p)) return 0.0;
    return std::sin(modes_[i].m * kPi * p.x / cfg_.width) * std::sin(modes_[i].n * kPi * p.y / cfg_.height);
}

std::vector<double> Rig::shapesAt(PlatePoint p, size_t count) const {
    std::vector<double> shapes(count, 0.0);
    if (!isOnPlate(p)) return shapes;
    // Each mode's shape is a sine of its m times a sine of its n: each of
    // those once.
    std::vector<double> alongX, alongY;
    for (size_t i = 0; i < count; ++i) {
        const int m = modes_[i].m, n = modes_[i].n;
        while (int(alongX.size()) < m) {
            const int k = int(alongX.size()) + 1;
            alongX.push_back(std::sin(k * kPi * p.x / cfg_.width));
        }
        while (int(alongY.size()) < n) {
            const int k = int(alongY.size()) + 1;
            alongY.push_back(std::sin(k * kPi * p.y / cfg_.height));
        }
        shapes[i] = alongX[size_t(m - 1)] * alongY[size_t(n - 1)];
    }
    return shapes;
}

std::complex<double> Rig::transferFunction(PlatePoint p, double f, double maxModeFrequency) const {
    const PlatePoint drive{cfg_.shakerX, cfg_.shakerY};
    const double w = 2.0 * kPi * f;
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < modes_.size(); ++i) {
        if (maxModeFrequency > 0 && modes_[i].frequency > maxModeFrequency) break;
        const double wi = 2.0 * kPi * modes_[i].frequency;
        const std::complex<double> den(wi * wi - w * w, 2.0 * modes_[i].damping * wi * w);
        sum += modeShape(i, p) * modeShape(i, drive) / modes_[i].mass * std::complex<double>(0.0, w) / den;
    }
    return sum;
}

std::complex<double> Rig::channelTransfer(PlatePoint p, double f, double maxModeFrequency) const {
    // B volts = v / (range x 0.001); A volts = F x sensitivity.
    return transferFunction(p, f, maxModeFrequency) / (rangeMmsV_ * 0.001) / cfg_.forceSensitivity;
}

PlatePoint Rig::pointFromCounts(int x, int y) const {
    const double deg = kPi / 180.0;
    const double ax = double(x) / 32768.0 * cfg_.maxAngleDeg * deg;
    const double ay = double(y) / 32768.0 * cfg_.maxAngleDeg * deg * (cfg_.invertY ? -1.0 : 1.0);
    const double X = cfg_.distance * std::tan(ax), Y = cfg_.distance * std::tan(ay);
    const double r = cfg_.rotationDeg * deg;
    return {cfg_.axisX + std::cos(r) * X + std::sin(r) * Y, cfg_.axisY - std::sin(r) * X + std::cos(r) * Y};
}

size_t Rig::modesInBand(double sampleRate) const {
    size_t active = 0;
    while (active < modes_.size() && modes_[active].frequency < 0.5 * sampleRate) ++active;
    return active;
}

void Rig::reset(double t) {
    sine_.source.reset();
    std::fill(state_.begin(), state_.end(), std::complex<double>(0.0, 0.0));
    kernelStale_ = false;
    stateTime_ = t;
    sourceSince_ = bandSince_ = t;
}

void Rig::toChannels(RigBlock& out, std::span<const double> force, std::span<const double> velocity) {
    const PlatePoint p = aimedPoint();
    const double level = signalLevel(p);
    if (!(level > 0)) velocity = {};   // off the plate: only noise
    const double toVolts = 1.0 / (rangeMmsV_ * 0.001);
    const double fNoise = cfg_.forceNoise > 0 ? cfg_.forceNoise : 0.0;
    const double vNoise = cfg_.velocityNoise > 0 ? cfg_.velocityNoise / std::max(level, kMinLevel) : 0.0;
    // Both sensors' noise from one stream: the two values of each pair are
    // independent. Drawn a piece at a time, a whole piece at once.
    constexpr size_t kPiece = 512;
    static const double zeros[kPiece] = {};
    double vz[kPiece], fz[kPiece];
    const size_t n = out.force.size();
    bool over = false;
    for (size_t s0 = 0; s0 < n; s0 += kPiece) {
        const size_t m = std::min(kPiece, n - s0);
        if (fNoise > 0 || vNoise > 0) {
            gaussianPairs(cfg_.seed * 2u + 1u, noiseIndex_ + (long long)s0, m, vz, fz);
        } else {
            std::fill_n(vz, m, 0.0);
            std::fill_n(fz, m, 0.0);
        }
        const double* f = force.empty() ? zeros : force.data() + s0;
        const double* v = velocity.empty() ? zeros : velocity.data() + s0;
        float* a = out.force.data() + s0;
        float* b = out.velocity.data() + s0;
        over = channelVolts(f, fz, fNoise, cfg_.forceSensitivity, v, vz, vNoise, toVolts, m, a, b) || over;
    }
    noiseIndex_ += (long long)n;
    out.overRange = out.overRange || over;
}

RigBlock Rig::record(double start, double sampleRate, int count) {
    RigBlock out;
    if (count <= 0 || !(sampleRate > 0) || !std::isfinite(sampleRate)) return out;
    const double T = 1.0 / sampleRate;
    if (start < stateTime_ + T) start = stateTime_ + T;
    const size_t n = size_t(count);
    out.force.assign(n, 0.0f);
    out.velocity.assign(n, 0.0f);
    if (const auto* sine = dynamic_cast<const SineExcitation*>(source_.get())) {
        recordSine(*sine, start, sampleRate, out);
        return out;
    }

    // A silent shaker: the motion decays freely up to the block (exactly
    // e^(pole t) per mode), and a plate at rest has nothing to integrate.
    const bool silent = dynamic_cast<const SilentExcitation*>(source_.get()) != nullptr;
    if (silent) {
        for (size_t i = 0; i < modes_.size(); ++i) {
            if (state_[i] == 0.0) continue;
            state_[i] *= std::exp(pole_[i] * (start - stateTime_));
            if (std::abs(state_[i]) < kRestState) state_[i] = 0.0;
        }
        stateTime_ = start;
    }
    if (silent && std::all_of(state_.begin(), state_.end(), [](std::complex<double> z) { return z == 0.0; })) {
        stateTime_ = start + double(n - 1) * T;
        toChannels(out, {}, {});
        return out;
    }

    integrateBlock(out, start, T, n);
    // Without a drive the motion dies away; what has decayed far below the
    // noise floor is rest, which the next silent block need not integrate.
    if (silent)
        for (std::complex<double>& z : state_)
            if (std::abs(z) < kRestState) z = 0.0;
    return out;
}

const AliasCorrection& Rig::correctionAt(double T, size_t active) {
    for (const AliasCorrection& c : corrections_)
        if (c.interval() == T && c.modes() == active) return c;
    // The boards and instruments record at a few rates: the last of them.
    constexpr size_t kKeptRates = 4;
    if (corrections_.size() == kKeptRates) corrections_.pop_front();
    corrections_.emplace_back(pole_, residue_, active, T);
    return corrections_.back();
}

// The samples of a single-precision mode's window at interval T (its last
// kSingleSettleTimeConstants time constants).
double Rig::singleWindow(size_t i, double T) const { return kSingleSettleTimeConstants / (-pole_[i].real() * T); }

ModeLattice Rig::kernelLattice(PlatePoint p, double T, size_t active, size_t& lags) const {
    ModeLattice L;
    lags = 0;
    int mMax = 0, nMax = 0;
    for (size_t i = 0; i < active; ++i)
        if (inKernel(i, T)) mMax = std::max(mMax, modes_[i].m), nMax = std::max(nMax, modes_[i].n);
    if (mMax == 0) return L;
    std::vector<int> lo(size_t(mMax), nMax + 1), hi(size_t(mMax), 0), count(size_t(mMax), 0);
    for (size_t i = 0; i < active; ++i) {
        if (!inKernel(i, T)) continue;
        const size_t m = size_t(modes_[i].m - 1);
        lo[m] = std::min(lo[m], modes_[i].n);
        hi[m] = std::max(hi[m], modes_[i].n);
        ++count[m];
        lags = std::max(lags, size_t(std::ceil(singleWindow(i, T))) + 1);
    }
    for (int m = 0; m < mMax; ++m)
        if (count[size_t(m)] > 0 && count[size_t(m)] != hi[size_t(m)] - lo[size_t(m)] + 1) return {};
    // Pole 2 pi f (-zeta + j s) with f = scale ((m/a)^2 + (n/b)^2): the sum
    // of an m part and an n part.
    const double z = cfg_.damping, w = 2.0 * kPi * bendingScale_;
    const std::complex<double> unit(-z, std::sqrt(1.0 - z * z));
    const bool on = isOnPlate(p);
    const auto side = [&](int k, double length, double at, double drive, double& weight, std::complex<double>& step) {
        weight = on ? std::sin(k * kPi * at / length) * std::sin(k * kPi * drive / length) : 0.0;
        step = std::exp(unit * (w * (k / length) * (k / length) * T));
    };
    L.a.resize(size_t(mMax));
    L.e.resize(size_t(mMax));
    for (int m = 1; m <= mMax; ++m) side(m, cfg_.width, p.x, cfg_.shakerX, L.a[size_t(m - 1)], L.e[size_t(m - 1)]);
    L.b.resize(size_t(nMax));
    L.f.resize(size_t(nMax));
    for (int n = 1; n <= nMax; ++n) side(n, cfg_.height, p.y, cfg_.shakerY, L.b[size_t(n - 1)], L.f[size_t(n - 1)]);
    L.lo = std::move(lo);
    L.hi = std::move(hi);
    // p / (2 j wd) over the modal mass: the same for every mode.
    L.residue = unit / std::complex<double>(0.0, 2.0 * unit.imag()) / modes_[0].mass;
    return L;
}

namespace {
// A mode's step in single precision, sixteen to a vector, with its share of
// the block's sums (measured on a current processor), ns.
constexpr double kStepNs = 0.45;
} // namespace

double Rig::kernelClass(double T, size_t active, size_t n) const {
    // The longer kernel holds the single-precision modes too, at the cost
    // of longer transforms and more force before the block.
    size_t single = 0;
    for (size_t i = 0; i < active; ++i) {
        const double decay = -pole_[i].real() * T;
        single += decay >= kSinglePrecisionDecay && decay < kKernelDecay ? 1 : 0;
    }
    const size_t shortLags = size_t(kSingleSettleTimeConstants / kKernelDecay),
                 longLags = size_t(kSingleSettleTimeConstants / kSinglePrecisionDecay);
    const double longer = ModeKernel::transformCost(longLags, n) - ModeKernel::transformCost(shortLags, n) +
                          kForceNs * double(longLags - shortLags);
    return kStepNs * double(single) * double(n) > longer ? kSinglePrecisionDecay : kKernelDecay;
}

double Rig::kernelStepCost(double T, size_t active, double gap, size_t n) const {
    double samples = 0;
    for (size_t i = 0; i < active; ++i) {
        if (!inKernel(i, T)) continue;
        const double window = singleWindow(i, T);
        // Their states again first, when convolved blocks left them behind.
        samples += double(n) + std::min(gap / T, window) + (kernelStale_ ? window : 0.0);
    }
    return kStepNs * samples;
}

void Rig::settleKernelModes() {
    if (!kernelStale_) return;
    kernelStale_ = false;
    const double T = 1.0 / groupsRate_;
    const size_t active = modesInBand(groupsRate_);
    std::vector<long long> gapPoints(active, 0);
    const std::vector<char> truncated(active, 1);
    long long longest = 0;
    for (size_t i = 0; i < active; ++i) {
        if (!inKernel(i, T)) continue;
        gapPoints[i] = (long long)std::ceil(singleWindow(i, T));
        longest = std::max(longest, gapPoints[i]);
    }
    const int M = AliasCorrection::kHalfLength;
    std::vector<double>& force = force_;
    forceT_ = 0;   // another grid's
    antiAliasedForce(*source_, cfg_.shakerGain, stateTime_ - double(longest + M) * T, T, size_t(longest + 2 * M + 1),
                     force);
    const double* at = force.data() + longest + M;   // the force at stateTime_
    kernelModes_.setGaps(gapPoints, truncated);
    kernelModes_.runGap([&](long long q) { return at[-q]; }, [](size_t, long long) { return std::complex<double>(0.0); });
    kernelModes_.store(state_, at[0]);
    const AliasCorrection& correction = correctionAt(T, active);
    for (size_t i = 0; i < active; ++i)
        if (inKernel(i, T)) state_[i] += correction.stateDifference(i, at);
}

void Rig::bandLimitedForce(double from, double T, size_t count) {
    std::vector<double>& force = force_;
    size_t kept = 0;
    if (forceT_ == T && forceSource_ == source_ && forceSince_ == sourceSince_) {
        const double at = (from - forceFrom_) / T, k = std::round(at);
        if (std::fabs(at - k) < 1e-6 && k >= 0 && k < double(force.size())) {
            kept = std::min(force.size() - size_t(k), count);
            std::copy(force.begin() + std::ptrdiff_t(k), force.begin() + std::ptrdiff_t(k + double(kept)), force.begin());
        }
    }
    if (kept == 0) {
        antiAliasedForce(*source_, cfg_.shakerGain, from, T, count, force);
    } else {
        force.resize(kept);
        if (kept < count) {
            thread_local std::vector<double> rest;
            antiAliasedForce(*source_, cfg_.shakerGain, from + double(kept) * T, T, count - kept, rest);
            force.insert(force.end(), rest.begin(), rest.end());
        }
    }
    forceSource_ = source_;
    forceSince_ = sourceSince_;
    forceFrom_ = from;
    forceT_ = T;
}

void Rig::integrateBlock(RigBlock& out, double start, double T, size_t n) {
    const double sampleRate = 1.0 / T;
    // Another rate regroups the modes: the kernel modes' states come first.
    // Modes that enter the band start from their states at the last
    // computed point: a kernel holding them waits its length from there.
    // So does a block of the other length class (see inKernel); a block
    // that continues the last one keeps its class.
    const size_t active = modesInBand(sampleRate);
    const bool continues = groupsRate_ == sampleRate && start - stateTime_ < 1.5 * T;
    const double kernelDecay = continues ? kernelDecay_ : kernelClass(T, active, n);
    const bool regroup = groupsRate_ != sampleRate || kernelDecay != kernelDecay_;
    if (regroup) {
        settleKernelModes();
        if (groupsRate_ != sampleRate && (groupsRate_ == 0 || active > modesInBand(groupsRate_))) bandSince_ = stateTime_;
        kernelDecay_ = kernelDecay;
    }
    const int M = AliasCorrection::kHalfLength;

    for (size_t i = active; i < modes_.size(); ++i) state_[i] *= std::exp(pole_[i] * (start + double(n - 1) * T - stateTime_));
    const AliasCorrection& correction = correctionAt(T, active);
    // The active modes integrated together, with their correction at the
    // aimed point; both kept while the sample rate and the aimed point stay.
    // (Which group a mode joins depends on the rate and the length class
    // only: at another point the groups take the new shapes.)
    if (regroup || groupsBeamX_ != beamX_ || groupsBeamY_ != beamY_) {
        const PlatePoint p = aimedPoint();
        const std::vector<double> shapes = shapesAt(p, active);
        const std::vector<double> fir = correction.at(shapes);
        pointCorrection_.assign(fir.rbegin(), fir.rend());   // tap k weighs the force k samples earlier
        if (regroup) {
            slowModes_.clear();
            fastModes_.clear();
            kernelModes_.clear();
            for (size_t i = 0; i < active; ++i) {
                if (inKernel(i, T))
                    kernelModes_.add(i, pole_[i], residue_[i], T, shapes[i]);
                else if (singlePrecision(i, T))
                    fastModes_.add(i, pole_[i], residue_[i], T, shapes[i]);
                else
                    slowModes_.add(i, pole_[i], residue_[i], T, shapes[i]);
            }
            slowModes_.prepare();
            fastModes_.prepare();
            kernelModes_.prepare();
        } else {
            slowModes_.reshape(shapes);
            fastModes_.reshape(shapes);
            kernelModes_.reshape(shapes);
        }
        // The kernel is worked out when a block first convolves it.
        kernel_.clear();
        kernelLattice_ = kernelLattice(p, T, active, kernelLags_);
        kernelCorrection_ = fir;
        groupsRate_ = sampleRate;
        groupsBeamX_ = beamX_;
        groupsBeamY_ = beamY_;
    }
    // The kernel's modes and the correction by the kernel once the current
    // source has driven for its whole length (a silent plate only rings
    // down, which its steps follow to rest).
    const bool silent = dynamic_cast<const SilentExcitation*>(source_.get()) != nullptr;
    // A block whose transforms (and force before it) would cost more than
    // the modes' steps steps them.
    const size_t history = kernelLags_ > 0 ? kernelLags_ - 1 : 0;
    const bool convolve = !kernelLattice_.a.empty() && !silent &&
                          start - double(history) * T >= std::max(sourceSince_, bandSince_) &&
                          kernel_.cost(kernelLattice_, kernelLags_, size_t(M), n) + kForceNs * double(history) <
                              kernelStepCost(T, active, start - stateTime_, n);
    if (convolve && kernel_.empty()) kernel_.build(kernelLattice_, T, kernelLags_, kernelCorrection_, size_t(M));
    if (!convolve) settleKernelModes();
    const auto stepped = [&](size_t i) { return !convolve || !inKernel(i, T); };

    // The gap since the last computed point: each stepped mode needs only
    // its own last kSettleTimeConstants time constants of it (fewer in
    // single precision), on the block's grid.
    const double gap = start - stateTime_;
    std::vector<long long> gapPoints(active, 0);
    std::vector<char> truncated(active, 0);
    long long longest = 0;
    for (size_t i = 0; i < active; ++i) {
        if (!stepped(i)) continue;
        const double tau = 1.0 / (modes_[i].damping * 2.0 * kPi * modes_[i].frequency);
        const double settle = (singlePrecision(i, T) ? kSingleSettleTimeConstants : kSettleTimeConstants) * tau;
        truncated[i] = gap > settle;
        const double window = std::min(gap, settle);
        gapPoints[i] = std::max(0LL, (long long)std::floor(window / T + 1e-6));
        longest = std::max(longest, gapPoints[i]);
    }

    // The band-limited force on the block's grid, from the correction's half
    // length before the longest window (or the kernel's length) to as far
    // past the block's end; sample k of it at start + (k - before) T.
    const size_t reach = std::max(size_t(longest), convolve ? kernel_.history() : 0);
    const size_t before = reach + size_t(M);
    bandLimitedForce(start - double(before) * T, T, before + n + size_t(M));
    const std::vector<double>& force = force_;

    std::vector<double>& vel = vel_;
    vel.assign(n, 0.0);
    const double* blockForce = force.data() + before;
    // The modes keep their continuous state between blocks: a mode's state
    // moves from the last computed point onto the block's grid (less than a
    // sample later) for a force linear between kShiftPoints points of the
    // band-limited force, and becomes the grid's sampled state there.
    const double shift = start - double(longest) * T - stateTime_;
    std::vector<double> shiftForce(kShiftPoints + 1);
    for (int j = 0; j <= kShiftPoints; ++j)
        shiftForce[size_t(j)] = antiAliasedForceAt(*source_, cfg_.shakerGain, stateTime_ + shift * j / kShiftPoints, T);
    const auto startState = [&](size_t i, long long q) {
        const std::complex<double> p = pole_[i];
        std::complex<double> z = state_[i];
        if (q == longest && std::fabs(shift) > 1e-6 * T) {
            const double h = shift / kShiftPoints;
            const std::complex<double> e = std::exp(p * h), i0 = (e - 1.0) / p, i1 = (e - 1.0 - p * h) / (p * p);
            for (int j = 0; j < kShiftPoints; ++j)
                z = e * z + residue_[i] * (shiftForce[size_t(j)] * i0 + (shiftForce[size_t(j) + 1] - shiftForce[size_t(j)]) / h * i1);
        }
        return z - correction.stateDifference(i, blockForce - q);
    };
    const auto run = [&](auto& group) {
        if (group.size() == 0) return;
        const auto gapForce = [&](long long q) { return blockForce[-q]; };
        group.setGaps(gapPoints, truncated);
        group.runGap(gapForce, startState);
        group.runBlock(blockForce, n, vel.data());
        group.store(state_, blockForce[n - 1]);
    };
    run(slowModes_);
    run(fastModes_);
    if (convolve) {
        kernel_.convolve(blockForce, n, vel.data());
        kernelStale_ = true;
    } else {
        run(kernelModes_);
        if (active > 0)
            for (size_t s = 0; s < n; ++s)
                vel[s] += dotProduct(pointCorrection_.data(), blockForce + s - M, pointCorrection_.size());
    }
    for (size_t i = 0; i < active; ++i)
        if (stepped(i)) state_[i] += correction.stateDifference(i, blockForce + n - 1);
    stateTime_ = start + double(n - 1) * T;
    toChannels(out, std::span<const double>(blockForce, n), vel);
}

} // namespace sim
