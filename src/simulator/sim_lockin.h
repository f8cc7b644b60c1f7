#pragma once
// The simulated lock-in amplifier on the instrument bus. Commands end in a
// carriage return.
//
//  - "<M> <n>" stores n for the settings AUTOMATIC, DD, FET, OF (oscillator
//    frequency, mHz), OA (oscillator amplitude, mV), IE, SEN and TC; "<M>"
//    answers n. "GP<address> 0" is taken without an answer.
//  - The oscillator drives the shaker: setting OF or OA installs a sine of
//    that frequency and amplitude (peak volts) as the rig's excitation.
//  - The amplifier demodulates what it sees: the vibrometer output (the rig's
//    channel B volts at the aimed point, noise and clipping included),
//    multiplied by sqrt 2 sin and sqrt 2 cos of the oscillator and smoothed by
//    a single-pole low-pass of the time constant "TC" (6 dB per octave, so
//    the host's settle time of 4 time constants brings it within 2 %). The
//    demodulator runs lazily on the layer's clock whenever it is asked, and
//    before a change of "OF", "OA" or "TC": it samples the rig at 4 points
//    per oscillator period (at least 20 per time constant and 5120 per
//    second) over the time since its last reading, at most the last 12 time
//    constants (earlier input has decayed below 1e-5) and at most 16384
//    samples. Input it cannot sample (beyond that bound, or what the rig has
//    already gone past because a board captured it) counts as the mean of
//    the stretch it samples, as a steady input would.
//  - The reference is always the internal oscillator.
//  - "MP." answers "<magnitude>,<phase in degrees>" of the demodulator's X
//    and Y outputs: the magnitude is the RMS input over 10, the scale the
//    host's calibration (sqrt 2 x range x 0.001 x 10) turns into m/s; the
//    phase is that of the velocity against the oscillator. "FRQ." answers
//    the oscillator frequency in Hz.
//  - Serial poll: bit 0x10 is an overload.
// Faults: switched off, read-backs that never match (off by one), overload.
#include <map>
#include <string>
#include <vector>

#include "platform/devices/gpib.h"

namespace sim {

struct SimLockInOptions {
    bool switchedOff = false;
    bool mismatch = false;
    bool overload = false;
    bool drivesShaker = true;
};

class SimLockIn : public plat::GpibInstrument {
public:
    using Options = SimLockInOptions;

    explicit SimLockIn(Options options = Options());

    bool receive(std::span<const u8> bytes, bool end) override;
    bool talk(std::vector<u8>& reply) override;
    u8 statusByte() override { return options_.overload ? 0x10 : 0x00; }
    bool isPresent() override { return !options_.switchedOff; }
    void deviceClear() override { reply_.clear(); }

    Options& options() { return options_; }
    // A stored setting (0 when never set).
    int value(const std::string& mnemonic) const;
    double oscillatorFrequency() const { return value("OF") / 1000.0; }
    double oscillatorAmplitude() const { return value("OA") / 1000.0; }
    // The time constant of "TC" in seconds (an unknown index: 100 ms).
    double timeConstant() const;
    // The magnitude (MP. units) and phase (degrees) the amplifier shows now.
    void measure(double& magnitude, double& phaseDeg);
    // Its X and Y outputs now, in the same units as the magnitude.
    void outputs(double& x, double& y);
    // The X and Y outputs at `count` instants `rate` apart from t0 (seconds on
    // the clock; later than any earlier reading), as a board capturing them
    // sees them.
    void outputSamples(double t0, double rate, int count, std::vector<double>& x, std::vector<double>& y);
    const std::vector<std::string>& commands() const { return commands_; }

private:
    void driveShaker();
    // Runs the demodulator up to time t.
    void demodulate(double t);

    Options options_;
    std::map<std::string, int> values_;
    std::string reply_;
    std::vector<std::string> commands_;
    // Demodulator: X and Y (MP. units) at time demodTime_.
    double x_ = 0, y_ = 0, demodTime_ = -1;
};

} // namespace sim
