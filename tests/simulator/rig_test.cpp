#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iterator>
#include <numbers>
#include <utility>
#include <vector>

#include "simulator/rig.h"

using namespace sim;

namespace {

constexpr double kPi = std::numbers::pi;

// Least-squares amplitude and phase of a sine of known frequency.
std::complex<double> phasor(const std::vector<float>& x, double f, double fs, double t0) {
    std::complex<double> acc = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = t0 + double(i) / fs;
        acc += double(x[i]) * std::exp(std::complex<double>(0, -2 * kPi * f * t));
    }
    return acc * (2.0 / double(x.size()));
}

RigConfig quiet() {
    RigConfig c;
    c.velocityNoise = 0;
    c.forceNoise = 0;
    return c;
}

} // namespace

TEST(RigModes, DefaultPlateHasTheTextbookFrequencies) {
    // A simply supported aluminium plate 300 x 200 x 3 mm, E = 70 GPa,
    // rho = 2700 kg/m3, nu = 0.33: D = E h^3 / (12 (1 - nu^2)) = 176.748 N m,
    // f(m,n) = (pi/2) sqrt(D / (rho h)) ((m/a)^2 + (n/b)^2), worked out by hand.
    RigConfig c = quiet();
    c.width = 0.300;
    c.height = 0.200;
    c.thickness = 0.003;
    c.youngsModulus = 70e9;
    c.density = 2700;
    c.poisson = 0.33;
    Rig rig(c);
    const auto& m = rig.modes();
    ASSERT_GT(m.size(), 100u);
    struct Expected {
        int m, n;
        double hz;
    };
    const Expected table[] = {{1, 1, 264.97}, {2, 1, 509.56}, {1, 2, 815.29}, {3, 1, 917.20}, {2, 2, 1059.88}};
    for (size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m[i].m, table[i].m);
        EXPECT_EQ(m[i].n, table[i].n);
        EXPECT_NEAR(m[i].frequency, table[i].hz, 0.01);
    }
    // Modal mass of a simply supported plate: rho h a b / 4 = 0.1215 kg.
    EXPECT_NEAR(m[0].mass, 0.1215, 1e-6);
    EXPECT_GT(m.back().frequency, 200000.0);
    for (size_t i = 1; i < m.size(); ++i) ASSERT_LE(m[i - 1].frequency, m[i].frequency);
    // The shape vanishes at the edges and off the plate.
    EXPECT_DOUBLE_EQ(rig.modeShape(0, {0.0, 0.1}), 0.0);
    EXPECT_NEAR(rig.modeShape(0, {c.width / 2, c.height / 2}), 1.0, 1e-12);
    EXPECT_EQ(rig.modeShape(0, {-0.01, 0.1}), 0.0);
}

TEST(RigModes, DrivePointMobilityAtTheFirstResonance) {
    // On resonance a lightly damped mode's mobility is phi(p) phi(q) / (2 zeta
    // omega M): at the plate's centre driven at the centre, 1 / (2 x 0.01 x
    // 2 pi x 264.97 x 0.1215) = 0.2472 m/s/N, plus a little of the other modes.
    RigConfig c = quiet();
    c.shakerX = 0.150;
    c.shakerY = 0.100;
    Rig rig(c);
    const std::complex<double> h = rig.transferFunction({0.150, 0.100}, 264.97);
    EXPECT_NEAR(h.real(), 0.2472, 0.0025);
    EXPECT_NEAR(std::abs(h), 0.2472, 0.0025);

    // The simulated motion: 0.5 N at 264.97 Hz gives 0.1236 m/s at the centre,
    // 4.94 V at 25 mm/s/V, in phase with the force.
    rig.setExcitation(std::make_shared<SineExcitation>(264.97, 0.5));
    const double fs = 10240.0, t0 = 3.0;   // 50 time constants of the mode
    // Aimed at the centre, to within the plate's slight rotation.
    rig.setBeamCounts(int(std::lround((0.150 - c.axisX) / c.distance / std::tan(c.maxAngleDeg * kPi / 180) * 32768)),
                      int(std::lround((0.100 - c.axisY) / c.distance / std::tan(c.maxAngleDeg * kPi / 180) * 32768)));
    const PlatePoint at = rig.aimedPoint();
    ASSERT_NEAR(at.x, 0.150, 0.002);
    ASSERT_NEAR(at.y, 0.100, 0.002);
    RigBlock b = rig.record(t0, fs, 8192);
    const std::complex<double> v = phasor(b.velocity, 264.97, fs, t0) * (rig.velocityRange() * 0.001);
    const std::complex<double> f = phasor(b.force, 264.97, fs, t0) / c.forceSensitivity;
    EXPECT_NEAR(std::abs(f), 0.5, 1e-3);
    EXPECT_NEAR(std::abs(v), 0.1236, 0.0015);
    EXPECT_NEAR(std::arg(v / f), 0.0, 0.02);
}

TEST(RigResponse, SteadySineMatchesTheTransferFunction) {
    Rig rig(quiet());
    const double fs = 10240.0;
    const double f1 = rig.modes()[0].frequency, f2 = rig.modes()[1].frequency;
    // On resonance, between modes, above the second mode.
    for (double f : {f1, 0.5 * (f1 + f2), f2, 1.7 * f2}) {
        SCOPED_TRACE(f);
        rig.reset(0.0);
        rig.setExcitation(std::make_shared<SineExcitation>(f, 0.5));
        rig.setBeamCounts(-3000, 2000);
        const double t0 = 3.0;   // > 30 time constants of the lowest mode
        RigBlock b = rig.record(t0, fs, 8192);
        const auto a = phasor(b.force, f, fs, t0);
        const auto v = phasor(b.velocity, f, fs, t0);
        const auto truth = rig.channelTransfer(rig.aimedPoint(), f, fs / 2);
        EXPECT_NEAR(std::abs(a), 0.5 * rig.config().shakerGain * rig.config().forceSensitivity, 1e-3);
        EXPECT_NEAR(std::abs(v / a) / std::abs(truth), 1.0, 0.005);
        EXPECT_NEAR(std::arg((v / a) / truth), 0.0, 0.005);
    }
}

TEST(RigResponse, MotionIsContinuousAcrossBlocksGapsAndRates) {
    const double fs = 5120.0;
    auto make = [] {
        auto r = std::make_unique<Rig>(quiet());
        r->setExcitation(std::make_shared<SweepExcitation>(100, 2000, 0.7, 1.0, false));
        r->setBeamCounts(1000, 1000);
        return r;
    };
    auto whole = make();
    RigBlock w = whole->record(1.0, fs, 4096);   // 0.8 s
    // Same samples from two blocks, and from a late block after a gap.
    auto split = make();
    RigBlock s1 = split->record(1.0, fs, 1024);
    RigBlock s2 = split->record(1.0 + 1024 / fs, fs, 1024);
    auto gapped = make();
    gapped->record(1.0, fs, 256);
    RigBlock g = gapped->record(1.0 + 3072 / fs, fs, 1024);
    double peak = 0;
    for (float x : w.velocity) peak = std::max(peak, double(std::fabs(x)));
    ASSERT_GT(peak, 0.01);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_NEAR(s1.velocity[i], w.velocity[i], 1e-5 * peak);
        ASSERT_NEAR(s2.velocity[i], w.velocity[1024 + i], 1e-5 * peak);
        ASSERT_NEAR(g.velocity[i], w.velocity[3072 + i], 1e-5 * peak);
    }
    // A block at another rate continues the same motion: its first sample at
    // a time of the whole record matches it.
    auto rated = make();
    rated->record(1.0, fs, 1024);
    RigBlock r = rated->record(1.0 + 2048 / fs, 2 * fs, 64);
    EXPECT_NEAR(r.velocity[0], w.velocity[2048], 0.02 * peak);
}

// The same voltage as a sine, through the general integration (the rig
// works a pure sine out in closed form).
class SineByTheGrid final : public Excitation {
public:
    SineByTheGrid(double f, double amplitude) : sine_(f, amplitude) {}
    double voltage(double t) const override { return sine_.voltage(t); }

private:
    SineExcitation sine_;
};

// A sine drive's closed form follows the plate as the general integration
// does: from rest (the transients of every mode), across a gap, a beam move
// and a change of rate (modes entering the band), and after the sine stops.
TEST(RigResponse, ASineDriveMovesThePlateAsTheGeneralIntegrationDoes) {
    const double f = 1234.5;
    struct Step {
        double start, fs;
        int count, beamX;
        bool drive;
    };
    const Step steps[] = {{0.0, 5120.0, 2048, 1000, true},   {0.5, 5120.0, 1024, 1000, true},
                          {0.7, 5120.0, 512, -4000, true},    {0.8, 20480.0, 2048, -4000, true},
                          {0.9, 20480.0, 1024, -4000, false}, {1.0, 5120.0, 1024, 2500, false}};
    Rig closed(quiet()), grid(quiet());
    closed.setExcitation(std::make_shared<SineExcitation>(f, 0.5));
    grid.setExcitation(std::make_shared<SineByTheGrid>(f, 0.5));
    std::vector<std::pair<RigBlock, RigBlock>> blocks;
    double peak = 0;   // of the whole run: the grid's error is a share of the plate's motion
    for (const Step& st : steps) {
        if (!st.drive) {
            closed.setExcitation(nullptr);
            grid.setExcitation(nullptr);
        }
        closed.setBeamCounts(st.beamX, 1500);
        grid.setBeamCounts(st.beamX, 1500);
        blocks.emplace_back(closed.record(st.start, st.fs, st.count), grid.record(st.start, st.fs, st.count));
        EXPECT_EQ(closed.stateTime(), grid.stateTime());
        for (float x : blocks.back().second.velocity) peak = std::max(peak, double(std::fabs(x)));
    }
    ASSERT_GT(peak, 0.01);
    for (size_t s = 0; s < blocks.size(); ++s) {
        SCOPED_TRACE(steps[s].start);
        const RigBlock &a = blocks[s].first, &b = blocks[s].second;
        ASSERT_EQ(a.velocity.size(), b.velocity.size());
        for (size_t i = 0; i < a.velocity.size(); ++i) {
            ASSERT_NEAR(a.force[i], b.force[i], 1e-5) << i;
            ASSERT_NEAR(a.velocity[i], b.velocity[i], 0.003 * peak) << i;
        }
    }
}

// With the shaker switched off the plate rings down at its modes' own decay
// (the first mode, driven at its resonance, dominates), and once the motion
// has died away the plate is at rest: nothing but its noise floor.
TEST(RigResponse, AnUndrivenPlateRingsDownAndComesToRest) {
    const double fs = 5120.0;
    Rig rig(quiet());
    rig.setBeamCounts(1000, 1000);
    const Mode first = rig.modes()[0];
    rig.setExcitation(std::make_shared<SineExcitation>(first.frequency, 1.0));
    rig.record(0.0, fs, 8192);   // 1.6 s: near the steady state
    rig.setExcitation(nullptr);
    const double off = rig.stateTime();
    const double dt = 0.1;   // the blocks follow each other (512 samples)
    const RigBlock early = rig.record(off + 0.02, fs, 512);
    const RigBlock late = rig.record(off + 0.02 + dt, fs, 512);
    const double fd = first.frequency * std::sqrt(1 - first.damping * first.damping);
    const double a0 = std::abs(phasor(early.velocity, fd, fs, 0.0));
    const double a1 = std::abs(phasor(late.velocity, fd, fs, 0.0));
    ASSERT_GT(a0, 1e-3);
    EXPECT_NEAR(a1 / a0, std::exp(-first.damping * 2 * kPi * first.frequency * dt), 0.02);
    // 30 time constants of the first mode later.
    const double rest = off + 30.0 / (first.damping * 2 * kPi * first.frequency);
    for (double t = late.velocity.size() / fs + off + 0.1; t < rest; t += 0.1) rig.record(t, fs, 512);
    const RigBlock still = rig.record(rest + 0.1, fs, 512);
    for (float v : still.velocity) ASSERT_LT(std::fabs(v), 1e-9f);
}

// The force channel passes its analog anti-alias filter: a stepped waveform
// (the generator's arbitrary waveforms) keeps its true harmonics below the
// band edge instead of gaining the images of its steps folded back, and a
// tone above the filter's stop edge does not reach the samples at all.
TEST(RigForce, AntiAliasFilterKeepsTheStepsImagesOut) {
    Rig rig(quiet());
    const double fs = 10240.0, f0 = 40.0;   // 64 steps a period: a step every 4 samples
    const double scale = rig.config().shakerGain * rig.config().forceSensitivity;
    std::vector<double> steps(64);
    for (size_t i = 0; i < steps.size(); ++i) steps[i] = std::sin(0.37 * double(i * i)) + 0.3 * std::cos(1.9 * double(i));
    rig.setExcitation(std::make_shared<WaveformExcitation>(steps, f0, 1.0));
    const double t0 = 1.0;
    const RigBlock b = rig.record(t0, fs, 10240);   // 40 whole periods
    // The staircase's Fourier coefficient at k f0: the steps' DFT times the
    // hold's sinc and half a step's delay.
    const auto truth = [&](int k) {
        const double N = double(steps.size());
        std::complex<double> dft = 0;
        for (size_t i = 0; i < steps.size(); ++i) dft += steps[i] * std::exp(std::complex<double>(0, -2 * kPi * k * double(i) / N));
        const double x = kPi * k / N;
        return 2.0 * scale * dft / N * (std::sin(x) / x) * std::exp(std::complex<double>(0, -x));
    };
    double largest = 0, worst = 0;
    for (int k = 1; k * f0 < 0.39 * fs; ++k) {
        const std::complex<double> want = truth(k);
        largest = std::max(largest, std::abs(want));
        worst = std::max(worst, std::abs(phasor(b.force, k * f0, fs, t0) - want));
    }
    EXPECT_LT(worst, 5e-4 * largest);

    // A tone at 0.7 x the rate would otherwise fold onto 0.3 x.
    rig.setExcitation(std::make_shared<SineExcitation>(0.7 * fs, 1.0));
    const RigBlock high = rig.record(3.0, fs, 4096);
    double peak = 0;
    for (float a : high.force) peak = std::max(peak, double(std::fabs(a)));
    EXPECT_LT(peak, 3e-4 * scale);
}

// A source's voltage with no steps declared: the rig then samples every
// cell of its force filter instead of summing the filter step by step.
class UnsteppedExcitation final : public Excitation {
public:
    explicit UnsteppedExcitation(std::shared_ptr<const Excitation> s) : s_(std::move(s)) {}
    double voltage(double t) const override { return s_->voltage(t); }

private:
    std::shared_ptr<const Excitation> s_;
};

// Summed step by step, the force filter gives what it gives cell by cell:
// steps shorter than a sample (many in each sample's window) and longer,
// blocks of every length.
TEST(RigForce, AStaircaseFilteredStepByStepIsTheFilterOfItsCells) {
    const auto noise = std::make_shared<NoiseExcitation>(200000.0, 0.3, 9);
    for (const double fs : {102400.0, 1024000.0})
        for (const int n : {1, 7, 9, 1001}) {
            SCOPED_TRACE(testing::Message() << fs << " " << n);
            RigConfig c = quiet();
            c.maxModeFrequency = 1000.0;   // the force alone matters here
            Rig stepped(c), cells(c);
            stepped.setExcitation(noise);
            cells.setExcitation(std::make_shared<UnsteppedExcitation>(noise));
            const RigBlock a = stepped.record(1e-3, fs, n), b = cells.record(1e-3, fs, n);
            ASSERT_EQ(a.force.size(), size_t(n));
            for (int i = 0; i < n; ++i) ASSERT_NEAR(a.force[size_t(i)], b.force[size_t(i)], 1e-6 * 0.03) << i;
        }
}

TEST(RigVibrometer, SignalLevelNoiseOffPlateAndOverRange) {
    RigConfig c = quiet();
    c.velocityNoise = 1e-5;
    Rig rig(c);
    struct Case { PlatePoint p; double level; };
    const Case cases[] = {{{0.15, 0.10}, 1.0}, {{0.0, 0.10}, c.edgeLevel}, {{0.005, 0.10}, 0.6}, {{0.31, 0.1}, 0.0}};
    for (const Case& k : cases) EXPECT_NEAR(rig.signalLevel(k.p), k.level, 1e-12);

    // Off the plate: only the noise floor, scaled up; no plate motion at all.
    rig.setExcitation(std::make_shared<SineExcitation>(rig.modes()[0].frequency, 1.0));
    rig.setBeamCounts(32767, 0);
    ASSERT_FALSE(rig.isOnPlate(rig.aimedPoint()));
    RigBlock off = rig.record(2.0, 5120, 2048);
    double rms = 0;
    for (float v : off.velocity) rms += double(v) * v;
    rms = std::sqrt(rms / 2048) * rig.velocityRange() * 0.001;   // back to m/s
    EXPECT_NEAR(rms, c.velocityNoise / 0.02, 0.1 * c.velocityNoise / 0.02);
    EXPECT_FALSE(off.overRange);

    // On resonance with a sensitive range the output clips at 10 V.
    rig.setVelocityRange(1.0);
    rig.setBeamCounts(0, 0);
    RigBlock over = rig.record(4.0, 5120, 2048);
    EXPECT_TRUE(over.overRange);
    float peak = 0;
    for (float v : over.velocity) peak = std::max(peak, std::fabs(v));
    EXPECT_FLOAT_EQ(peak, 10.0f);
}

TEST(RigGeometry, CountsAimThroughTheHiddenGeometry) {
    Rig rig(quiet());
    const RigConfig& c = rig.config();
    const PlatePoint axis = rig.pointFromCounts(0, 0);
    EXPECT_DOUBLE_EQ(axis.x, c.axisX);
    EXPECT_DOUBLE_EQ(axis.y, c.axisY);
    const PlatePoint px = rig.pointFromCounts(8192, 0);   // 5 degrees
    const double dx = px.x - axis.x, dy = px.y - axis.y;
    EXPECT_NEAR(std::hypot(dx, dy), c.distance * std::tan(5.0 * kPi / 180), 1e-12);
    EXPECT_NEAR(std::atan2(dy, dx) * 180 / kPi, -c.rotationDeg, 1e-9);
    // Positive Y counts move the beam up the plate unless the mirror is mounted inverted.
    EXPECT_GT(rig.pointFromCounts(0, 4000).y, axis.y);
    RigConfig inverted = quiet();
    inverted.invertY = true;
    EXPECT_LT(Rig(inverted).pointFromCounts(0, 4000).y, axis.y);
}

TEST(RigNoise, SameConfigurationGivesTheSameNumbers) {
    RigConfig c;
    c.velocityNoise = 1e-4;
    c.forceNoise = 1e-3;
    auto run = [&](unsigned seed) {
        c.seed = seed;
        Rig rig(c);
        rig.setExcitation(std::make_shared<NoiseExcitation>(5120, 1.0, 7));
        return rig.record(0.5, 5120, 512);
    };
    const RigBlock a = run(1), b = run(1), d = run(2);
    EXPECT_EQ(a.velocity, b.velocity);
    EXPECT_EQ(a.force, b.force);
    EXPECT_NE(a.velocity, d.velocity);
}

// A broadband drive (a staircase of random steps, periodic in one record)
// at several sample rates: in the steady state the DFT of one period of
// channel B over that of channel A is the plate's transfer function at every
// line of the band, whatever the steps put above half the rate. The beam
// moves between blocks, and the source changes, without disturbing it.
TEST(RigResponse, BroadbandDriveGivesTheTransferFunctionOverTheBand) {
    struct Case {
        double rate, damping, maxMode;
        int stepsPerPeriod;
    };
    // Higher rates use a plate that settles sooner and has fewer modes, so
    // that the test stays quick; every case holds modes up to half its rate.
    const Case cases[] = {{10240, 0.01, 250000, 300}, {102400, 0.02, 60000, 700}, {1024000, 0.05, 250000, 1500}};
    constexpr size_t N = 2048;   // samples per period
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rate);
        RigConfig c = quiet();
        c.damping = k.damping;
        c.maxModeFrequency = k.maxMode;
        Rig rig(c);
        const auto staircase = [&](unsigned seed) {
            std::vector<double> steps(size_t(k.stepsPerPeriod));
            for (size_t i = 0; i < steps.size(); ++i) steps[i] = gaussianHash(seed, (long long)i);
            return std::make_shared<WaveformExcitation>(steps, k.rate / N, 1.0);
        };
        const double settle = 30.0 / (k.damping * 2 * kPi * rig.modes()[0].frequency);
        const auto check = [&](double t0, int beamX, int beamY) {
            rig.setBeamCounts(beamX, beamY);
            const RigBlock b = rig.record(t0, k.rate, int(N));
            std::vector<std::complex<double>> ratio, truth;
            double largest = 0, strongest = 0;
            std::vector<std::complex<double>> A(N / 2), B(N / 2);
            for (size_t line = 1; line < N / 2; ++line) {
                for (size_t i = 0; i < N; ++i) {
                    const std::complex<double> w = std::polar(1.0, -2 * kPi * double(line * i % N) / double(N));
                    A[line] += double(b.force[i]) * w;
                    B[line] += double(b.velocity[i]) * w;
                }
                strongest = std::max(strongest, std::abs(A[line]));
            }
            double worst = 0;
            for (size_t line = 1; double(line) < 0.39 * double(N); ++line)
                largest = std::max(largest, std::abs(rig.channelTransfer(rig.aimedPoint(), double(line) * k.rate / N, k.rate / 2)));
            for (size_t line = 1; double(line) < 0.39 * double(N); ++line) {
                if (std::abs(A[line]) < 1e-2 * strongest) continue;   // a null of the steps' spectrum
                const std::complex<double> h = rig.channelTransfer(rig.aimedPoint(), double(line) * k.rate / N, k.rate / 2);
                worst = std::max(worst, std::abs(B[line] / A[line] - h) / std::max(std::abs(h), 0.02 * largest));
            }
            EXPECT_LT(worst, 2e-3);
        };
        rig.setExcitation(staircase(5));
        const double t0 = settle + 0.5;
        check(t0, -3000, 2000);
        check(t0 + N / k.rate, 4000, -1500);   // the next period, the beam elsewhere
        rig.setExcitation(staircase(6));
        check(t0 + 2 * settle, 1000, 500);
    }
}

// A block that starts a fraction of a sample off the grid of the block
// before (the boards' blocks follow the clock, not the rig's grid): its
// motion is the one a rig recording that block alone, from long before, gives.
TEST(RigResponse, BlockOffTheGridOfTheBlockBeforeContinuesTheMotion) {
    const double fs = 2560.0;
    auto make = [&] {
        auto r = std::make_unique<Rig>(quiet());
        r->setExcitation(std::make_shared<PeriodicRandomExcitation>(1024 / fs, 1000.0, 1.0, 3));
        r->setBeamCounts(-3000, 2000);
        return r;
    };
    for (double fraction : {0.25, 0.5, 0.9}) {
        SCOPED_TRACE(fraction);
        auto stepped = make();
        stepped->record(3.0, fs, 1024);
        const double t = 3.0 + (1023 + 7 + fraction) / fs;
        const RigBlock b = stepped->record(t, fs, 1024);
        const RigBlock alone = make()->record(t, fs, 1024);
        double worst = 0, peak = 0;
        for (size_t i = 0; i < alone.velocity.size(); ++i) {
            worst = std::max(worst, double(std::fabs(b.velocity[i] - alone.velocity[i])));
            peak = std::max(peak, double(std::fabs(alone.velocity[i])));
        }
        EXPECT_LT(worst, 1e-3 * peak);
    }
}

// The plate at rest: the sensors' noise alone, at its configured RMS on both
// channels, white, the two channels independent, and the same numbers
// however the record is cut into blocks.
TEST(RigNoise, AtRestBothChannelsCarryTheirOwnWhiteNoise) {
    RigConfig c;
    c.velocityNoise = 1e-4;
    c.forceNoise = 1e-3;
    Rig rig(c);
    rig.setBeamCounts(0, 0);
    ASSERT_EQ(rig.signalLevel(rig.aimedPoint()), 1.0);
    const int n = 1 << 17;
    const double fs = 102400;
    const RigBlock r = rig.record(1.0, fs, n);
    const double rmsVolts[] = {c.forceNoise * c.forceSensitivity, c.velocityNoise / (rig.velocityRange() * 0.001)};
    const std::vector<float>* channel[] = {&r.force, &r.velocity};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const std::vector<float>& x = *channel[k];
        double power = 0, lag1 = 0, lag2 = 0;
        for (size_t i = 2; i < x.size(); ++i) {
            power += double(x[i]) * x[i];
            lag1 += double(x[i]) * x[i - 1];
            lag2 += double(x[i]) * x[i - 2];
        }
        EXPECT_NEAR(std::sqrt(power / (n - 2)), rmsVolts[k], 0.01 * rmsVolts[k]);
        EXPECT_NEAR(lag1 / power, 0.0, 0.015);
        EXPECT_NEAR(lag2 / power, 0.0, 0.015);
    }
    double cross = 0;
    for (int i = 0; i < n; ++i) cross += double(r.force[size_t(i)]) * r.velocity[size_t(i)];
    EXPECT_NEAR(cross / n / (rmsVolts[0] * rmsVolts[1]), 0.0, 0.015);

    // The same record in blocks of odd lengths.
    Rig pieces(c);
    pieces.setBeamCounts(0, 0);
    std::vector<float> force, velocity;
    for (const int len : {1, 511, 513, 1000, 4096}) {
        const RigBlock b = pieces.record(1.0 + double(force.size()) / fs, fs, len);
        force.insert(force.end(), b.force.begin(), b.force.end());
        velocity.insert(velocity.end(), b.velocity.begin(), b.velocity.end());
    }
    EXPECT_EQ(force, std::vector<float>(r.force.begin(), r.force.begin() + ptrdiff_t(force.size())));
    EXPECT_EQ(velocity, std::vector<float>(r.velocity.begin(), r.velocity.begin() + ptrdiff_t(velocity.size())));
}

// Long blocks of a broadband drive convolve the fast modes' summed response
// instead of stepping them: the motion is the one the steps give. A source
// set again between two blocks (the same voltage) makes the next block step
// those modes from the states the convolved blocks left, and so does a
// change of the sample rate; both continue the motion. A shorter piece that
// continues a long block keeps its longer kernel (and convolves it); a short
// block after a gap takes the shorter one, and the modes only the longer one
// held step again from their states.
TEST(RigResponse, ConvolvedBlocksContinueAsTheSteppedModesWould) {
    // Enough modes and samples that convolving costs less than stepping.
    const double fs = 204800;
    const int n = 65536;
    const auto source = std::make_shared<NoiseExcitation>(40000.0, 0.5, 3);
    Rig convolved(quiet()), stepped(quiet());
    for (Rig* r : {&convolved, &stepped}) {
        r->setExcitation(source);
        r->setBeamCounts(-2500, 1800);
        r->record(1.0, fs, n);
    }
    stepped.setExcitation(source);   // from here on the steps, from the states left
    const double t1 = convolved.stateTime() + 1.0 / fs;
    const RigBlock a = convolved.record(t1, fs, n), b = stepped.record(t1, fs, n);
    stepped.setExcitation(source);
    const double t3 = convolved.stateTime() + 1.0 / fs;
    const RigBlock e = convolved.record(t3, fs, 8000), f = stepped.record(t3, fs, 8000);
    stepped.setExcitation(source);
    const double t4 = convolved.stateTime() + 100.0 / fs;
    const RigBlock g = convolved.record(t4, fs, 2000), h = stepped.record(t4, fs, 2000);
    // Another rate: the convolved rig's fast modes need their states again.
    const double t2 = convolved.stateTime() + 0.5 / fs;
    const RigBlock c = convolved.record(t2, 2 * fs, 4096), d = stepped.record(t2, 2 * fs, 4096);
    for (const auto& [x, y] : {std::pair{&a, &b}, std::pair{&e, &f}, std::pair{&g, &h}, std::pair{&c, &d}}) {
        double worst = 0, peak = 0;
        for (size_t i = 0; i < x->velocity.size(); ++i) {
            worst = std::max(worst, double(std::fabs(x->velocity[i] - y->velocity[i])));
            peak = std::max(peak, double(std::fabs(y->velocity[i])));
        }
        ASSERT_GT(peak, 1e-3);
        EXPECT_LT(worst, 1e-4 * peak);
    }
}
