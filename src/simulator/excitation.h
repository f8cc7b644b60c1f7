#pragma once
// What drives the shaker: a voltage as a function of time. The function
// generator's simulator (or the lock-in amplifier's oscillator in lock-in
// mode) installs one on the rig; the shaker turns the voltage into force.
//
// Every source is a pure function of time (seconds on plat::Clock), so the
// signal is continuous across blocks, independent of when and how often it is
// sampled, and the same in every run. Noise sources are white at a given rate:
// their value is held for 1/rate seconds and comes from a hash of the step
// number and a seed.
#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace sim {

class Excitation {
public:
    virtual ~Excitation();
    // Volts at time t.
    virtual double voltage(double t) const = 0;
    // > 0: the voltage is a staircase, constant on every [k L, (k + 1) L)
    // (L this length, k integer); 0: it may change at any time.
    virtual double stepLength() const { return 0.0; }
    // A staircase's values: out[i] is the voltage of step first + i (on
    // [(first + i) L, (first + i + 1) L)), i < count.
    virtual void stepValues(long long first, size_t count, double* out) const;
};

// Nothing connected.
class SilentExcitation final : public Excitation {
public:
    double voltage(double) const override { return 0.0; }
};

class SineExcitation final : public Excitation {
public:
    SineExcitation(double frequency, double amplitude, double phaseRad = 0.0)
        : f_(frequency), a_(amplitude), p_(phaseRad) {}
    double voltage(double t) const override;
    double frequency() const { return f_; }
    double amplitude() const { return a_; }
    double phase() const { return p_; }

private:
    double f_, a_, p_;
};

// Linear or logarithmic sweep from f1 to f2 in `duration` s, repeated.
class SweepExcitation final : public Excitation {
public:
    SweepExcitation(double f1, double f2, double duration, double amplitude, bool logarithmic);
    double voltage(double t) const override;

private:
    double f1_, f2_, T_, a_;
    bool log_;
};

// Gaussian white noise of the given RMS, a new value every 1/rate s.
class NoiseExcitation final : public Excitation {
public:
    NoiseExcitation(double rate, double rms, unsigned seed = 1) : rate_(rate), rms_(rms), seed_(seed) {}
    double voltage(double t) const override;
    double stepLength() const override { return rate_ > 0 ? 1.0 / rate_ : 0.0; }
    // The values a block of pairs at a time: the same as voltage() gives.
    void stepValues(long long first, size_t count, double* out) const override;

private:
    double rate_, rms_;
    unsigned seed_;
    // The values of steps from first on.
    void drawSteps(long long first, size_t count, double* out) const;
    // The last step asked for and its value (the simulator runs on one thread).
    mutable long long lastStep_ = -1LL << 62;
    mutable double lastValue_ = 0.0;
    // The last range of steps asked for (but a few), from cacheFirst_ on:
    // the next block of the plate's force asks for most of them again (its
    // past).
    mutable std::vector<double> cache_, drawn_;
    mutable long long cacheFirst_ = 0;
};

// Periodic pseudo-random signal: equal-amplitude cosines at every multiple of
// 1/period up to maxFrequency, with random phases, scaled to the given RMS.
// Sampled at N samples per period it excites every FFT line without leakage.
class PeriodicRandomExcitation final : public Excitation {
public:
    PeriodicRandomExcitation(double period, double maxFrequency, double rms, unsigned seed = 1);
    double voltage(double t) const override;

private:
    double period_;
    double amp_;
    std::vector<double> re_, im_;   // e^{j phase} of line k+1
};

// Samples of one period played back as a staircase (arbitrary waveforms).
class WaveformExcitation final : public Excitation {
public:
    WaveformExcitation(std::vector<double> samples, double frequency, double amplitude)
        : s_(std::move(samples)), f_(frequency), a_(amplitude) {}
    double voltage(double t) const override;
    double stepLength() const override { return s_.empty() || f_ <= 0 ? 0.0 : 1.0 / (f_ * double(s_.size())); }

private:
    std::vector<double> s_;
    double f_, a_;
};

// A deterministic standard normal value for (seed, index): the same on every
// processor.
double gaussianHash(unsigned seed, long long index);
// Two independent standard normal values for each index from `index` on
// (`count` of them): first[i] is gaussianHash(seed, index + i), second[i] its
// partner of the same pair.
void gaussianPairs(unsigned seed, long long index, size_t count, double* first, double* second);

} // namespace sim
