#pragma once
// The simulated HP 33120A function generator on the instrument bus (SCPI,
// no end-of-string byte: every write and reply ends with EOI).
//
//  - Functions: "APPL:SIN|SQU|TRI|RAMP|NOIS f,a,offset" and "APPL:USER f,a"
//    (amplitude in Vpp; an APPL turns a sweep off); "FUNC:USER VOLATILE|name"
//    selects the arbitrary waveform, "FUNC:SHAP USER" plays it.
//  - Sweep: "FREQ:STAR f", "FREQ:STOP f", "SWE:TIME t", "SWE:SPAC LIN|LOG",
//    "SWE:STAT ON|OFF".
//  - Arbitrary waveforms: "FORM:BORD SWAP|NORM"; "DATA:DAC VOLATILE, " with
//    an ASCII list or a definite-length block "#<D><n><n bytes>" of 16-bit
//    values -2047..2047 (8..16000 points); "DATA:NVOL:FREE?" (free slots of
//    the non-volatile memory), "DATA:NVOL:CAT?" (the stored names, quoted,
//    comma separated), "DATA:COPY name, VOLATILE", "DATA:DEL name" (not
//    while that waveform plays).
//  - "SYST:ERR?" pops the error queue (+0,"No error" when empty); "VOLT?"
//    answers the amplitude. An amplitude above the limit is clamped and
//    queues -221,"Settings conflict; amplitude has been adjusted".
//  - The output (function, frequency, amplitude, sweep, waveform) is the
//    rig's excitation from every change on.
// Faults: switched off; an instrument that never reports "No error".
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/gpib.h"

namespace sim {

struct SimHp33120aOptions {
    bool switchedOff = false;
    bool garbled = false;           // answers every error query with an error
    bool drivesShaker = true;
    double maxAmplitude = 10.0;     // Vpp
    int slots = 4;                  // non-volatile waveform slots
};

class SimHp33120a : public plat::GpibInstrument {
public:
    enum class Function { Sine, Square, Triangle, Ramp, Noise, User };

    using Options = SimHp33120aOptions;

    explicit SimHp33120a(Options options = Options());

    bool receive(std::span<const u8> bytes, bool end) override;
    bool talk(std::vector<u8>& reply) override;
    bool isPresent() override { return !options_.switchedOff; }
    void deviceClear() override { reply_.clear(); }

    Options& options() { return options_; }
    // Stores a waveform in the non-volatile memory (a slot must be free).
    bool storeWaveform(const std::string& name, std::vector<short> points);
    std::vector<std::string> storedNames() const;
    void queueError(const std::string& error) { errors_.push_back(error); }

    Function function() const { return function_; }
    double frequency() const { return frequency_; }
    double amplitude() const { return amplitude_; }
    bool sweepOn() const { return sweepOn_; }
    const std::string& userWaveform() const { return user_; }
    // The points the generator plays as its arbitrary waveform now.
    const std::vector<short>& playedPoints() const;
    const std::vector<short>& volatilePoints() const { return volatile_; }
    // Every write: text commands as they came, a block as its header text.
    const std::vector<std::string>& commands() const { return commands_; }
    // The last definite-length block as it came, bytes after the header.
    const std::vector<unsigned char>& lastBlock() const { return lastBlock_; }
    void clearLog() { commands_.clear(); }

private:
    void command(const std::string& text);
    bool dataDac(const std::string& text, std::span<const u8> bytes);
    void setAmplitude(double vpp);
    void updateExcitation();
    const std::vector<short>* stored(const std::string& name) const;

    Options options_;
    Function function_ = Function::Sine;
    double frequency_ = 1000.0;
    double amplitude_ = 0.1;
    double sweepStart_ = 100.0, sweepStop_ = 1000.0, sweepTime_ = 1.0;
    bool sweepLog_ = false;
    bool sweepOn_ = false;
    bool swapBytes_ = false;
    std::string user_ = "VOLATILE";
    std::vector<short> volatile_;
    std::vector<std::pair<std::string, std::vector<short>>> nvol_;
    std::deque<std::string> errors_;
    std::string reply_;
    std::vector<std::string> commands_;
    std::vector<unsigned char> lastBlock_;
};

} // namespace sim
