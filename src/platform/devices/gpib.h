#pragma once
// The instrument bus (IEEE 488, "GPIB") with the NI-488.2 style calls the
// instrument classes use: open a device by primary address with a time-out
// code, EOT flag and EOS mode; device clear; write; read; serial poll; take
// offline. After every call the process-wide status word, error code and byte
// count describe it (gpibStatus(), gpibError(), gpibCount()), as the callers
// read them right after the call.
//
// Instruments are objects on the bus, attached by address. The simulated
// station attaches its instruments at start-up; a test attaches its own. To
// add an instrument: derive from GpibInstrument, answer receive() and talk()
// (and statusByte() when the host polls it), and attach it with
// GpibBus::attach(address, instrument).
//
// Time: a read waits for a reply until the device's time-out passes on
// plat::Clock (polling the instrument about every millisecond, or when the
// instrument says its reply can come; a virtual clock is advanced by the wait
// itself, so a 30 s time-out takes no real time). Instruments compute their
// state lazily from the clock.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/types.h"

namespace plat {

// Status word bits.
constexpr i32 kGpibErr = 0x8000;    // the call failed (see gpibError())
constexpr i32 kGpibTimo = 0x4000;   // time limit exceeded
constexpr i32 kGpibEnd = 0x2000;    // END (EOI) or the EOS byte ended the read
constexpr i32 kGpibCmpl = 0x0100;   // I/O completed
// Error codes.
constexpr i32 kGpibEdvr = 0;        // no bus interface
constexpr i32 kGpibEnol = 2;        // no listener / nobody at the address
constexpr i32 kGpibEarg = 4;        // invalid argument
constexpr i32 kGpibEabo = 6;        // I/O aborted (time-out)
// EOS mode bits; the low byte is the end-of-string byte.
constexpr i32 kGpibReos = 0x0400;   // end reads on the EOS byte
constexpr i32 kGpibXeos = 0x0800;   // send EOI with the EOS byte on writes
constexpr i32 kGpibBin = 0x1000;    // compare all 8 bits of the EOS byte

// The time-out a code stands for, in clock counts (code 9 = 100 ms, 10 =
// 300 ms, 14 = 30 s, ...). Code 0 ("no limit") and codes above 17 wait the
// longest time, 1000 s, so that a wait always ends.
i64 gpibTimeoutCounts(i32 code);

class GpibInstrument {
public:
    virtual ~GpibInstrument();

    // The controller sent `bytes` (one whole write; `end` when EOI came with
    // the last byte). Return false to fail the transfer (fault injection).
    virtual bool receive(std::span<const u8> bytes, bool end) = 0;
    // The controller reads. Append the next reply message to `reply` and
    // return true, or return false when there is nothing to send yet (the read
    // asks again until its time-out). A message ends with EOI.
    virtual bool talk(std::vector<u8>& reply) = 0;
    // Asked after talk() had nothing: the clock counts until it may have
    // something, the read asking again then (or at its time-out, if sooner).
    // The default asks again after a millisecond; an instrument that speaks
    // only in answer to a command returns kNoReplyComing while none is due.
    static constexpr i64 kNoReplyComing = INT64_MAX;
    virtual i64 countsUntilReply();
    // Serial-poll status byte.
    virtual u8 statusByte() { return 0; }
    // Selected device clear.
    virtual void deviceClear() {}
    // False: the instrument is switched off or unplugged; its address is silent.
    virtual bool isPresent() { return true; }
};

class GpibBus {
public:
    static GpibBus& instance();

    // Board 0's instruments by primary address (0..30).
    void attach(i32 address, std::shared_ptr<GpibInstrument> instrument);
    void detach(i32 address);
    void detachAll();
    std::shared_ptr<GpibInstrument> instrumentAt(i32 address) const;

    // False: the interface library is missing; every call fails.
    void setInterfacePresent(bool present) { interfacePresent_ = present; }
    bool interfacePresent() const { return interfacePresent_; }

private:
    std::map<i32, std::shared_ptr<GpibInstrument>> instruments_;
    bool interfacePresent_ = true;
};

// The calls. `board` must be 0.
i32 gpibOpenDevice(i32 board, i32 primaryAddress, i32 secondaryAddress, i32 timeoutCode, i32 eot, i32 eosMode);
i32 gpibClear(i32 descriptor);
i32 gpibWrite(i32 descriptor, const void* data, i32 count);
i32 gpibRead(i32 descriptor, void* buffer, i32 maxCount);
i32 gpibOnline(i32 descriptor, i32 online);   // 0 takes the device offline and frees the descriptor
i32 gpibReadStatusByte(i32 board, i32 primaryAddress, u16* result);

i32 gpibStatus();   // status word of the latest call
i32 gpibError();    // error code of the latest failed call
i32 gpibCount();    // bytes transferred by the latest call

} // namespace plat
