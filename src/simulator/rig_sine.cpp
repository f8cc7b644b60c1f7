// A pure sine drive in closed form. For dz/dt = p z + rho F sin(theta),
// theta = omega t + phase, each mode's state is its steady response
//   up e^(j theta) - down e^(-j theta),  up = rho F / (2j (j omega - p)),
//                                        down = rho F / (2j (-j omega - p)),
// plus a transient c e^(p t) carrying whatever differs from it. The steady
// velocity at a point is one cos and one sin term per sample whatever the
// number of modes, and a transient ends (exactly zero) once it has decayed
// below rest, so a long sine drive costs next to nothing per sample and the
// motion is exact rather than integrated on a grid.
#include <cmath>
#include <numbers>

#include "simulator/rig.h"

namespace sim {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr size_t kDecayCheck = 256;     // samples between checks of a transient

} // namespace

void Rig::beginSineDrive(const SineExcitation& sine) {
    SineDrive& d = sine_;
    d.source = source_;
    d.omega = kTwoPi * sine.frequency();
    d.force = cfg_.shakerGain * sine.amplitude();
    d.phase = sine.phase();
    const size_t count = modes_.size();
    d.up.resize(count);
    d.down.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const std::complex<double> k = residue_[i] * d.force / std::complex<double>(0.0, 2.0);
        d.up[i] = k / (std::complex<double>(0.0, d.omega) - pole_[i]);
        d.down[i] = k / (std::complex<double>(0.0, -d.omega) - pole_[i]);
    }
    // No mode is driven yet: its whole state is transient.
    d.transient = state_;
    d.driven.assign(count, 0);
    d.active = size_t(-1);
    d.filterRate = 0;
}

void Rig::endSineDrive() {
    SineDrive& d = sine_;
    if (!d.source) return;
    const std::complex<double> unit = std::polar(1.0, d.omega * stateTime_ + d.phase);
    for (size_t i = 0; i < modes_.size(); ++i)
        state_[i] = d.transient[i] + (d.driven[i] ? sineSteadyState(i, unit) : 0.0);
    d.source.reset();
}

std::complex<double> Rig::sineSteadyState(size_t i, std::complex<double> unit) const {
    return sine_.up[i] * unit - sine_.down[i] * std::conj(unit);
}

void Rig::driveModesOfBand(size_t active) {
    // A mode that enters or leaves the band at stateTime_ keeps its motion
    // there: what its new steady state does not cover becomes transient.
    SineDrive& d = sine_;
    const std::complex<double> unit = std::polar(1.0, d.omega * stateTime_ + d.phase);
    for (size_t i = 0; i < modes_.size(); ++i) {
        const bool want = i < active;
        if (bool(d.driven[i]) == want) continue;
        const std::complex<double> steady = sineSteadyState(i, unit);
        d.transient[i] += want ? -steady : steady;
        d.driven[i] = want;
    }
}

void Rig::recordSine(const SineExcitation& sine, double start, double sampleRate, RigBlock& out) {
    SineDrive& d = sine_;
    if (d.source != source_) beginSineDrive(sine);
    const double T = 1.0 / sampleRate;
    const size_t n = out.force.size();
    const size_t active = modesInBand(sampleRate);
    if (active != d.active) driveModesOfBand(active);

    // The steady velocity at the aimed point: 2 Re(sum shape (up u - down conj u))
    // = cosPart cos(theta) + sinPart sin(theta).
    const PlatePoint p = aimedPoint();
    if (active != d.active || d.beamX != beamX_ || d.beamY != beamY_) {
        std::complex<double> up = 0.0, down = 0.0;
        for (size_t i = 0; i < active; ++i) {
            const double shape = modeShape(i, p);
            up += shape * d.up[i];
            down += shape * d.down[i];
        }
        d.cosPart = 2.0 * (up.real() - down.real());
        d.sinPart = -2.0 * (up.imag() + down.imag());
        d.active = active;
        d.beamX = beamX_;
        d.beamY = beamY_;
    }
    if (d.filterRate != sampleRate) {
        d.filterGain = forceFilterGain(d.omega / kTwoPi * T);
        d.filterRate = sampleRate;
    }

    std::vector<double> force(n), vel(n);
    for (size_t k = 0; k < n; ++k) {
        const double theta = d.omega * (start + double(k) * T) + d.phase;
        const double s = std::sin(theta), c = std::cos(theta);
        force[k] = d.force * d.filterGain * s;
        vel[k] = d.cosPart * c + d.sinPart * s;
    }

    // The transients of the band's modes, each until it has decayed.
    for (size_t i = 0; i < active; ++i) {
        if (d.transient[i] == 0.0) continue;
        const double shape2 = 2.0 * modeShape(i, p);
        if (shape2 == 0.0) continue;
        std::complex<double> z = d.transient[i] * std::exp(pole_[i] * (start - stateTime_));
        const std::complex<double> step = std::exp(pole_[i] * T);
        for (size_t k = 0; k < n; ++k) {
            if (k % kDecayCheck == 0 && std::abs(z) < kRestState) break;
            vel[k] += shape2 * z.real();
            z *= step;
        }
    }

    const double end = start + double(n - 1) * T;
    for (size_t i = 0; i < modes_.size(); ++i) {
        std::complex<double>& c = d.transient[i];
        if (c == 0.0) continue;
        c *= std::exp(pole_[i] * (end - stateTime_));
        if (std::abs(c) < kRestState) c = 0.0;
    }
    stateTime_ = end;
    toChannels(out, force, vel);
}

} // namespace sim
