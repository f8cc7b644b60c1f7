#pragma once
// The simulated XR470 board behind "\\.\XR470Dev": three byte registers
// (port 0 status/control, port 1 command register, port 2 data FIFO) and the
// board's boot loader and firmware.
//
// Status byte (port 0), one consistent reading of the bits the host tests:
//   0x80 always set (the command register takes a byte), 0x40 always clear
//   (the data register takes a byte); 0x10 set in the boot loader until the
//   first boot byte arrives; 0x08 set while reply bytes wait on port 1;
//   0x01 and 0x02 both set while the FIFO holds less than one chunk.
// Port 1 read with no reply waiting gives a flags byte: 0x04 started and
// waiting for the trigger, 0x08 the whole block is in the FIFO; 0 when no
// acquisition runs.
//
// Boot: control 0 (power-on state, FIFO empty), control 8 (loader, 0x10 set),
// the first boot byte and the boot code on port 2 between controls 0x0A and
// 9, the library as a word stream on port 1 (type, address, count, data)
// ending with type 0, then the firmware answers "OK" (0x4B 0x4F) and its
// chunk size in bytes, and runs once the host sends "ST" (0x54 0x53).
//
// Firmware: a command word (low byte first) is echoed at once, then its
// parameters pass; a lone 0x88 where a command is expected aborts (FIFO and
// flags cleared, reply 0x88). After 0x2010 and 0x2000 the block (two header
// words, N samples of A with two channels, N of B, i16 little-endian) fills
// the FIFO progressively at the sample rate once the trigger has fired.
// The samples pass the board's anti-alias filter first (antialias.h).
// Full scale = 10 V / gain / 10^(dB / 20) from the gain word (bits 4-5 A,
// 0-1 B) and the level register (bits 8-11 A, 0-3 B, 1.5 dB per step).
// Digital input port 0 bit 0 is the start gate, open by default.
#include <deque>
#include <memory>
#include <vector>

#include "acquisition/xr470_regs.h"
#include "platform/devices/driver.h"
#include "simulator/rig.h"
#include "simulator/sim_pc430.h"
#include "simulator/station.h"

namespace sim {

struct Xr470Options {
    Fault fault = Fault::None;   // NoTrigger: no trigger fires; Timeout: the firmware stops answering
                                 // after booting; OverRange: both inputs overloaded
    bool startGate = true;       // digital input port 0, bit 0
    u16 chunkBytes = 128;        // FIFO chunk announced in the handshake

    // "Simulator\XR470": "Fault", "StartGate".
    static Xr470Options fromSettings();
};

class SimXr470 final : public plat::DeviceDriver {
public:
    static constexpr const char* kDeviceName = xr470::kDeviceName;
    enum class State { PowerOn, Loader, BootCode, Library, Handshake, Running };

    explicit SimXr470(const Xr470Options& options = Xr470Options(), Rig* rig = nullptr);

    bool open(u32& error) override { return true; }
    bool ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) override;

    // --- for tests ---------------------------------------------------------
    State state() const { return state_; }
    void setStartGate(bool open) { opt_.startGate = open; }
    void setFault(Fault fault) { opt_.fault = fault; }
    // Reply with a wrong echo (the code + 1) to the next command.
    void corruptNextEcho() { corruptEcho_ = true; }
    // The handshake answers the letters in the wrong order.
    void swapHandshake(bool swap) { swapOk_ = swap; }
    // The firmware stops answering (no echo, no reply, no data).
    void setSilent(bool silent) { silent_ = silent; }
    void failCalls(int count, u32 error = plat::kDevGeneralFailure) { failCount_ = count; failError_ = error; }
    u8 control() const { return control_; }
    u16 gainWord() const { return gain_; }
    u32 levelRegister() const { return level_; }
    const std::vector<u16>& samplingWords() const { return sampling_; }   // last 0x1101
    const std::vector<u16>& triggerWords() const { return trigger_; }     // last 0x1100
    const std::vector<u16>& commandLog() const { return commands_; }
    u32 digitalOutputs() const { return outputs_; }
    size_t bootBytes() const { return bootBytes_; }
    const std::vector<i16>& libraryTypes() const { return libTypes_; }
    bool running() const { return running_; }
    bool streaming() const { return streaming_; }
    int aborts() const { return aborts_; }
    int blocksStarted() const { return blocks_; }

private:
    Rig& rig() const { return rig_ ? *rig_ : sim::rig(); }
    double now() const;
    u8 status();
    u8 flags();
    u8 readCommandRegister();
    void writeCommandRegister(u8 byte);
    void writeControl(u8 value);
    void writeData(u8 byte);
    u8 readData();
    void libraryByte(u8 byte);
    void commandByte(u8 byte);
    void finishCommand();
    void queueWord(u16 w) { reply_.push_back(u8(w)); reply_.push_back(u8(w >> 8)); }
    void startBlock();
    size_t visibleWords();       // words of the block streamed so far
    size_t fifoBytes() { return 2 * visibleWords() - consumedBytes_; }
    double fullScale(bool channelA) const;
    double clockRate() const;

    Xr470Options opt_;
    Rig* rig_;
    State state_ = State::PowerOn;
    u8 control_ = 0;
    std::deque<u8> reply_;
    bool corruptEcho_ = false, swapOk_ = false, silent_ = false;
    int failCount_ = 0;
    u32 failError_ = 0;
    size_t bootBytes_ = 0;

    // Library word stream.
    std::vector<u8> libWord_;
    int libField_ = 0;          // 0 type, 1 address, 2 count, 3 data
    i16 libType_ = 0;
    u32 libDataLeft_ = 0;
    std::vector<i16> libTypes_;

    // Command parser.
    std::vector<u8> pending_;   // bytes of the current command word or parameters
    u16 command_ = 0;
    bool inCommand_ = false;
    size_t paramBytes_ = 0;
    std::vector<u16> commands_;

    // Analog front end and acquisition set-up.
    u16 gain_ = 0;
    u32 level_ = 0;
    std::vector<u16> trigger_ = std::vector<u16>(3, 0);
    std::vector<u16> sampling_ = std::vector<u16>(7, 0);
    u32 outputs_ = 0;
    bool streaming_ = false, running_ = false;
    int aborts_ = 0, blocks_ = 0;
    CapturedBlock block_;
    std::vector<i16> stream_;   // the block's words
    size_t consumedBytes_ = 0;  // bytes of it read by the host
};

std::shared_ptr<SimXr470> installXr470Simulator();

} // namespace sim
