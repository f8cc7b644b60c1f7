#pragma once
// The physical model behind every simulated device: a rectangular plate,
// simply supported at its edges, at a known distance in front of the scanner,
// driven at one point by a shaker and watched by the vibrometer.
//
//  - Bending modes (m, n): shape sin(m pi x / a) sin(n pi y / b), natural
//    frequency f = (pi / 2) sqrt(D / (rho h)) ((m/a)^2 + (n/b)^2), with
//    D = E h^3 / (12 (1 - nu^2)), modal mass rho h a b / 4, one damping ratio.
//  - Force: the shaker turns the excitation voltage into newtons (gain N/V);
//    the force sensor gives channel A (sensitivity V/N) plus sensor noise,
//    through the front end's analog anti-alias filter (flat to 0.41 x the
//    recording rate, over 70 dB down from 0.59 x on, no delay), so a
//    generator's stepped waveform reaches the converter without its images.
//  - Velocity at the aimed point: the sum of the modal responses there; the
//    vibrometer output (channel B) is velocity / (range x 0.001) volts, plus a
//    noise floor that grows where the signal level is low. The signal level is
//    1 inside the plate, falls towards its edges and is 0 off the plate (where
//    the output is noise only). Over-range: |output| above 10 V.
//  - Beam: mirror counts (16-bit, +-32768 = +-maximum deflection) aim the
//    beam through a hidden geometry (distance, offset of the optical axis on
//    the plate, a slight rotation) that calibration has to recover.
//
// The modal state is advanced lazily whenever a block is recorded: each
// mode steps once per sample on the band-limited force (channel A's), and a
// short correction FIR on the same samples makes the velocity exact in the
// band (AliasCorrection), so B over A is the transfer function there. The
// continuous modal state carries over between blocks, gaps and changes of
// the sample rate. A gap is simulated too (only its last part once earlier
// motion has decayed below 1e-13). No thread, no timer.
// Modes above half the sample rate are left out of a block (they only decay).
//
// The truth: transferFunction() (velocity over force, m/s/N) at any point and
// frequency, the modes with their shapes, and pointFromCounts().
#include <complex>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "simulator/alias_correction.h"
#include "simulator/excitation.h"
#include "simulator/modal_group.h"
#include "simulator/mode_kernel.h"

namespace plat { class SettingsStore; }

namespace sim {

struct RigConfig {
    // Plate (metres, SI units): 300 x 200 x 3 mm of aluminium.
    double width = 0.300;
    double height = 0.200;
    double thickness = 0.003;
    double youngsModulus = 70e9;
    double density = 2700.0;
    double poisson = 0.33;
    double damping = 0.01;              // modal damping ratio
    double maxModeFrequency = 250000.0; // modes up to here (past the widest bandwidth)
    // Shaker and force sensor.
    double shakerX = 0.063;             // drive point, from the plate's lower left corner
    double shakerY = 0.047;
    double shakerGain = 1.0;            // N per V of excitation
    double forceSensitivity = 0.1;      // V per N (channel A)
    double forceNoise = 0.0;            // N RMS per sample
    // Vibrometer.
    double velocityNoise = 0.0;         // m/s RMS per sample at full signal level
    double edgeWidth = 0.010;           // m over which the signal level falls at the edges
    double edgeLevel = 0.2;             // signal level right at the edge
    // Hidden scanner geometry.
    double distance = 1.200;            // m from the scanner to the plate
    double axisX = 0.155;               // where the optical axis meets the plate (plate coordinates)
    double axisY = 0.097;
    double rotationDeg = 1.5;           // plate rotated against the scanner axes
    double maxAngleDeg = 20.0;          // optical deflection at full-scale counts
    // Positive Y counts move the beam up the picture, against the image rows:
    // that is what the default "Scanner_Y"="Inverted" compensates for.
    bool invertY = false;
    unsigned seed = 1;

    // Reads "Simulator\Plate", "Simulator\Shaker", "Simulator\Vibrometer" and
    // "Simulator\Geometry" of the store; missing values keep the defaults.
    static RigConfig fromSettings(plat::SettingsStore& store);
};

struct Mode {
    int m = 1, n = 1;
    double frequency = 0;   // Hz
    double damping = 0;     // ratio
    double mass = 0;        // kg (modal mass)
};

struct PlatePoint {
    double x = 0, y = 0;    // m from the lower left corner
};

// One recorded block.
struct RigBlock {
    std::vector<float> force;      // channel A, volts (force sensor)
    std::vector<float> velocity;   // channel B, volts (vibrometer output)
    bool overRange = false;        // the vibrometer output exceeded 10 V
};

class Rig {
public:
    explicit Rig(const RigConfig& config = RigConfig());

    const RigConfig& config() const { return cfg_; }

    // --- drive ---------------------------------------------------------------
    // The source of the shaker's voltage (nullptr = silent). Shared: the
    // instrument simulators keep theirs and may change its parameters by
    // installing a new one.
    void setExcitation(std::shared_ptr<const Excitation> source);
    std::shared_ptr<const Excitation> excitation() const { return source_; }

    // --- vibrometer and beam -----------------------------------------------------
    void setVelocityRange(double mmPerSecondPerVolt);   // default 25 mm/s/V
    double velocityRange() const { return rangeMmsV_; }
    void setVelocityNoise(double rms) { cfg_.velocityNoise = rms; }
    void setForceNoise(double rms) { cfg_.forceNoise = rms; }
    void setBeamCounts(int x, int y) { beamX_ = x; beamY_ = y; }
    int beamX() const { return beamX_; }
    int beamY() const { return beamY_; }
    // Where the beam hits the plate's plane (plate coordinates; may be off it).
    PlatePoint aimedPoint() const { return pointFromCounts(beamX_, beamY_); }
    bool isOnPlate(PlatePoint p) const;
    // 0 off the plate, edgeLevel at the edge rising to 1 edgeWidth inside.
    double signalLevel(PlatePoint p) const;

    // --- recording ---------------------------------------------------------------
    // Records `count` samples at `sampleRate` starting at time `start` (seconds
    // on plat::Clock), at the aimed point. Blocks must not go back in time: a
    // start before the end of the previous block begins at that end.
    RigBlock record(double start, double sampleRate, int count);
    // Time up to which the motion has been computed.
    double stateTime() const { return stateTime_; }
    // Forgets all motion (the plate at rest at time t).
    void reset(double t = 0.0);

    // --- truth -----------------------------------------------------------------
    const std::vector<Mode>& modes() const { return modes_; }
    double modeShape(size_t mode, PlatePoint p) const;
    // Velocity at p over shaker force, m/s per N, at f Hz (modes up to
    // maxModeFrequency, or all when it is <= 0).
    std::complex<double> transferFunction(PlatePoint p, double f, double maxModeFrequency = 0.0) const;
    // Channel B volts over channel A volts at the current velocity range.
    std::complex<double> channelTransfer(PlatePoint p, double f, double maxModeFrequency = 0.0) const;
    PlatePoint pointFromCounts(int x, int y) const;

private:
    // A pure sine drive in closed form (rig_sine.cpp): every driven mode
    // moves as its steady response to the sine plus a transient that decays
    // freely from when the sine (or the mode's being driven) began; a mode
    // left out of the band only decays. The states stay in this form while
    // the sine drives; state_ holds them again once another source does.
    struct SineDrive {
        std::shared_ptr<const Excitation> source;     // the sine this holds, or none
        double omega = 0, force = 0, phase = 0;       // force(t) = force sin(omega t + phase), N
        std::vector<std::complex<double>> up, down;   // steady state: up e^(j theta) - down e^(-j theta)
        std::vector<std::complex<double>> transient;  // the rest of each state, at stateTime_
        std::vector<char> driven;
        // The steady velocity at the aimed point, cos and sin parts, for the
        // modes of the band.
        int beamX = 0, beamY = 0;
        size_t active = size_t(-1);
        double cosPart = 0, sinPart = 0;
        double filterRate = 0, filterGain = 1;        // the force channel's filter at omega
    };
    void recordSine(const SineExcitation& sine, double start, double sampleRate, RigBlock& out);
    void beginSineDrive(const SineExcitation& sine);
    // Back to plain states at stateTime_ (before another source drives).
    void endSineDrive();
    std::complex<double> sineSteadyState(size_t mode, std::complex<double> unit) const;
    void driveModesOfBand(size_t active);
    // The modes below half the rate: the band a block at that rate holds.
    size_t modesInBand(double sampleRate) const;
    // The shapes of modes 0 .. count - 1 at p (modeShape's, each sine once).
    std::vector<double> shapesAt(PlatePoint p, size_t count) const;
    static constexpr double kRestState = 1e-20;   // m/s of modal state: at rest

    // The block's channels from the force and the velocity at the aimed
    // point (empty: 0, the plate at rest): sensor and vibrometer noise, volts,
    // clipping.
    void toChannels(RigBlock& out, std::span<const double> force, std::span<const double> velocity);
    // The band-limited force at from + k T, k < count, into force_: what the
    // last block's holds on the same grid is taken up (a block that
    // continues the last one needs most of that again, its kernel's length
    // before it).
    void bandLimitedForce(double from, double T, size_t count);
    // Integrates the gap before the block and the block of n samples
    // (interval T) for the current source and fills the channels.
    void integrateBlock(RigBlock& out, double start, double T, size_t n);
    // Whether mode i steps in single precision at sample interval T.
    bool singlePrecision(size_t i, double T) const { return -pole_[i].real() * T >= kSinglePrecisionDecay; }
    // Whether mode i belongs to the kernel at sample interval T: modes that
    // decay by kernelDecay_ a sample or more (their kernel is then at most
    // 14 / kernelDecay_ samples long): kKernelDecay, or every
    // single-precision mode where the longer kernel costs less than
    // stepping them (kernelClass).
    static constexpr double kKernelDecay = 2e-3;
    bool inKernel(size_t i, double T) const { return -pole_[i].real() * T >= kernelDecay_; }
    // The kernel's decay class for a block of n samples that does not
    // continue the last one.
    double kernelClass(double T, size_t active, size_t n) const;
    double singleWindow(size_t i, double T) const;
    // The modes' correction at sample interval T (the first `active` modes).
    const AliasCorrection& correctionAt(double T, size_t active);
    // The kernel's modes at interval T on the mode lattice at p (empty when
    // they do not fill a range of n for each m), and the lags their kernel
    // needs.
    ModeLattice kernelLattice(PlatePoint p, double T, size_t active, size_t& lags) const;
    // The kernel's modes' states at stateTime_ again, after blocks that
    // convolved their kernel: from rest over their windows of the current
    // source's force, on the last block's grid.
    void settleKernelModes();
    // About what stepping the kernel's modes through a block of n samples
    // after a gap costs, nanoseconds.
    double kernelStepCost(double T, size_t active, double gap, size_t n) const;

    RigConfig cfg_;
    std::vector<Mode> modes_;
    std::vector<std::complex<double>> pole_;      // s-plane pole of each mode
    std::vector<std::complex<double>> residue_;   // unit residue x drive-point shape / mass
    std::vector<std::complex<double>> state_;     // modal state; velocity = sum shape x 2 Re(state)
    std::shared_ptr<const Excitation> source_;
    double rangeMmsV_ = 25.0;
    int beamX_ = 0, beamY_ = 0;
    double stateTime_ = 0.0;
    long long noiseIndex_ = 0;
    double slowestDecay_ = 1.0;   // s, the longest modal time constant
    double bendingScale_ = 0.0;   // Hz: f = scale ((m/a)^2 + (n/b)^2)
    // From when the current source drives (its first block's gap begins at
    // the last computed point before it).
    double sourceSince_ = 0.0;
    double bandSince_ = 0.0;      // and from when the modes of the groups' band have been in it
    // The integration groups of the last block (in double and in single
    // precision) and the correction at its
    // aimed point, kept while the sample rate and the aimed point stay the
    // same; the modes' corrections at that rate.
    ModalGroup<double> slowModes_;
    ModalGroup<float> fastModes_;   // those that decay by kSinglePrecisionDecay a sample or more
    ModalGroup<float> kernelModes_; // and by kernelDecay_ or more
    // The kernel modes' summed response at the aimed point, with the whole
    // correction: once the current source has driven for its length, a block
    // convolves it instead of stepping the kernel's modes, whose states then
    // stay behind (kernelStale_) until something needs them.
    ModeKernel kernel_;
    double kernelDecay_ = kKernelDecay;   // the groups' (see inKernel)
    ModeLattice kernelLattice_;   // its modes at the aimed point (empty: none, or off the lattice)
    size_t kernelLags_ = 0;
    std::vector<double> kernelCorrection_;
    bool kernelStale_ = false;
    std::vector<double> pointCorrection_;   // reversed: tap 2M - j weighs the force j - M samples later
    // The last block's force and velocity (kept: fresh pages for each block
    // cost more than some of the work on them), and which force that is
    // (forceT_ 0: none to take up).
    std::vector<double> force_, vel_;
    std::shared_ptr<const Excitation> forceSource_;
    double forceSince_ = 0, forceFrom_ = 0, forceT_ = 0;
    double groupsRate_ = 0;
    int groupsBeamX_ = 0, groupsBeamY_ = 0;
    // The corrections of the last few sample rates (a deque: they stay put).
    std::deque<AliasCorrection> corrections_;
    SineDrive sine_;
};

// The gain of the force channel's anti-alias filter at a frequency given in
// cycles per sample (linear phase, centred: real).
double forceFilterGain(double cyclesPerSample);

} // namespace sim
