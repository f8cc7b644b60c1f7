#pragma once
// The simulated PC430 board behind "\\.\PC430Dev": the driver's port and
// DSP-memory I/O control calls, and a DSP program that answers the mailbox
// in DSP memory the way the board's program does.
//
//  - Memory: the configured size is the host's count (it writes a quarter of
//    it to word 0x6E1); a quarter of it is backed by words. Transfers to
//    unbacked words succeed: writes are dropped, reads give 0, so the memory
//    probe finds 0x3FFFF, 0x7FFFF and 0x1FFFFF backed from 0x100000, 0x200000
//    and 0x800000 on.
//  - Reset: control-port writes 0xC0 then 0x00 restart the DSP program. It
//    runs when the loaded image put its identity 0x208 at word 0x4C0: it then
//    answers the handshake (0x4C1 := 0xFFFFFFFF) and drops any running
//    acquisition; the parameter words stay.
//  - Commands (word 0x6C2) run at once while the program runs; busy (0x6C0)
//    stays 0 unless a fault holds it. Every command sets the error word.
//  - Acquisition (commands 2, 3): the samples come from the rig at the rate
//    of word 0x6C5 through the front end of antialias.h: converters at the
//    oversampling of word 0x6C3, the FIR the host loaded (words 0x600 on,
//    length in word 0x6E3), decimation; full scale from the gain codes of
//    word 0x6CB. With command 3 the block waits for its trigger (a level
//    crossing of channel A or B, or the external trigger, which fires once
//    the pretrigger samples exist); the block is complete N / rate after its
//    first sample; a block without trigger is recorded as the clock moves on,
//    a piece at every call of the host. The lock-in capture (control word 0x1011) samples the
//    lock-in amplifier's X and Y outputs instead, at its own instants. Results
//    appear lazily when the host next calls, from the clock: i32 counts
//    (+-32768 = full scale, clipped), overload words, halfcomplex spectra of
//    the windowed counts (unnormalised, so the host's division by N/2 gives
//    amplitudes; with word 0x4C3 set, channel B's spectrum is that of the
//    displacement, the velocity spectrum divided by j 2 pi f; the time block
//    stays velocity, the host integrates it itself), single values (RMS
//    counts) without the DSP FFT, frame boundaries from word 0x4E6 with
//    automatic boundaries, then the ready flags 0x6CE, 0x6CF and 0x6DA.
//  - Digital inputs (command 0x15): bit 7 is the start gate, open by default.
//  - Command 10 aims the rig's beam (12-bit values x 16 = mirror counts).
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "acquisition/pc430_regs.h"
#include "platform/devices/driver.h"
#include "simulator/antialias.h"
#include "simulator/rig.h"
#include "simulator/station.h"

namespace sim {

// A block taken from the rig, started at once or on a trigger: a level
// crossing of channel A (force) or B (velocity) in volts, or an external
// trigger that fires as soon as the pretrigger samples exist. `pre` samples
// of the block lie before the trigger (negative: the block starts after it).
// The search for a crossing is bounded; without one the block never
// completes (triggered false, times infinite).
struct TriggerSpec {
    bool enabled = false;
    bool external = false;
    bool onA = false;
    bool falling = false;
    double level = 0.0;     // volts
    long long pre = 0;      // samples
};
struct CapturedBlock {
    std::vector<float> a, b;   // volts, n each
    bool overRange = false;    // the rig's vibrometer over-range
    bool triggered = false;
    double beginTime = 0, triggerTime = 0, doneTime = 0;   // s
};
// The samples pass the board's front end (antialias.h) first; the trigger
// watches the filtered samples, as the host sees them.
CapturedBlock captureBlock(Rig& rig, double t0, double rate, int n, const TriggerSpec& trigger, bool noTrigger,
                           const FrontEnd& frontEnd = FrontEnd());

struct Pc430Options {
    u32 memorySize = 0x200000;   // the host's count (words as the host counts them)
    Fault fault = Fault::None;   // NoTrigger: no trigger fires; Timeout: the DSP stays busy from the
                                 // first acquisition start on; OverRange: both inputs overloaded
    bool startGate = true;       // digital input bit 7

    // "Simulator\PC430": "MemorySize", "Fault", "StartGate".
    static Pc430Options fromSettings();
};

class SimPc430 final : public plat::DeviceDriver {
public:
    static constexpr const char* kDeviceName = pc430::kDeviceName;
    // Backed DSP addresses of the data buffers the program allocates.
    static constexpr u32 kBufferBase = 0x1000;
    static constexpr u32 kLockInCapture = pc430::kLockInCapture;

    // `rig` (nullptr: the station's shared rig at each use).
    explicit SimPc430(const Pc430Options& options = Pc430Options(), Rig* rig = nullptr);

    bool open(u32& error) override;
    void close() override;
    bool ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) override;

    // --- for tests ---------------------------------------------------------
    u32 word(u32 address);              // DSP memory as the host would read it
    void setWord(u32 address, u32 value);
    void setStartGate(bool open) { opt_.startGate = open; }
    void setFault(Fault fault) { opt_.fault = fault; }
    void setBusyStuck(bool stuck);      // the busy word reads 1 from now on
    void setResetAnswered(bool answered) { resetAnswered_ = answered; }
    void setNextCommandError(u32 code) { nextError_ = code; }   // error word of the next command 1
    // The next `count` I/O control calls fail with `error`.
    void failCalls(int count, u32 error = plat::kDevGeneralFailure) { failCount_ = count; failError_ = error; }
    u8 controlPort() const { return control_; }
    u8 auxiliaryPort() const { return aux_; }
    u32 digitalOutputs() const { return outputs_; }
    bool running() const { return running_; }
    int commandCount(u32 command) const;
    int resetCount() const { return resets_; }
    bool isOpen() const { return openCount_ > 0; }
    // Ordered log of port writes (port << 16 | value) since construction.
    const std::vector<u32>& portWrites() const { return portLog_; }

private:
    Rig& rig() const;
    bool backed(u32 address) const { return address < backedWords_; }
    u32 mem(u32 address) const { return backed(address) ? memory_[address] : 0; }
    void put(u32 address, u32 value) { if (backed(address)) memory_[address] = value; }
    void putWords(u32 address, std::span<const u32> values);   // from address on, as put() does
    void restart();
    void execute(u32 command);
    void configure();
    void start(bool trigger);
    void advance();            // delivers a completed acquisition
    void deliver();
    void takeLockInOutputs();
    FrontEnd frontEnd() const;
    double fullScale(bool channelA) const;

    Pc430Options opt_;
    Rig* rig_;
    u32 backedWords_;
    std::vector<u32> memory_;
    int openCount_ = 0;
    u8 control_ = 0, aux_ = 0;
    bool inReset_ = false, runningProgram_ = false;
    bool resetAnswered_ = true;
    bool busyStuck_ = false;
    u32 nextError_ = 0;
    int failCount_ = 0;
    u32 failError_ = 0;
    u32 outputs_ = 0;
    int resets_ = 0;
    std::vector<int> commandCounts_ = std::vector<int>(0x20, 0);
    std::vector<u32> portLog_;

    // The running acquisition; an untriggered one is recorded by `stream_`
    // as time passes.
    bool running_ = false;
    CapturedBlock block_;
    std::vector<u32> words_;      // a channel's words and samples as the DSP gets them (kept for their pages)
    std::vector<float> samples_;
    std::unique_ptr<FrontEndStream> stream_;
    size_t streamPiece_ = 1;   // output samples recorded at a time
    Rig* streamRig_ = nullptr;   // the plate it records
};

// Creates the simulated board from the machine-wide settings and registers it
// under its device name (replacing an earlier one).
std::shared_ptr<SimPc430> installPc430Simulator();

} // namespace sim
