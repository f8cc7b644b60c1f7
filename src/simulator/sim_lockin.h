#pragma once
// The simulated lock-in amplifier on the instrument bus. Commands end in a
// carriage return.
//
//  - "<M> <n>" stores n for the settings AUTOMATIC, DD, FET, OF (oscillator
//    frequency, mHz), OA (oscillator amplitude, mV), IE, SEN and TC; "<M>"
//    answers n. "GP<address> 0" is taken without an answer.
//  - The oscillator drives the shaker: setting OF or OA installs a sine of
//    that frequency and amplitude (peak volts) as the rig's excitation.
//  - "MP." answers "<magnitude>,<phase in degrees>" of the vibrometer output
//    (channel B) at the oscillator frequency, from the rig's transfer function
//    at the aimed point: the magnitude is the RMS input over 10, the scale
//    the host's calibration (sqrt 2 x range x 0.001 x 10) turns into m/s;
//    the phase is that of the velocity against the oscillator. "FRQ."
//    answers the oscillator frequency in Hz.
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
    // The magnitude (MP. units) and phase (degrees) the amplifier measures now.
    void measure(double& magnitude, double& phaseDeg) const;
    // Its X and Y outputs in the same units as the magnitude.
    void outputs(double& x, double& y) const;
    const std::vector<std::string>& commands() const { return commands_; }

private:
    void driveShaker();

    Options options_;
    std::map<std::string, int> values_;
    std::string reply_;
    std::vector<std::string> commands_;
};

} // namespace sim
