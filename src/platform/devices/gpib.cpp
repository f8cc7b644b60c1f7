/*
 * Runs an instrument bus in memory, with C-style calls that work on numbered descriptors. A call
 * resolves its descriptor to a bus address, finds the instrument there and passes bytes to it or
 * asks it for a reply. Descriptors and the status, error and count words sit in one process-wide
 * state without a lock, so a caller reads the words before it makes the next call. A reply longer
 * than the read buffer stays with its descriptor for later reads.
 */
#include "platform/devices/gpib.h"

#include <algorithm>

#include "platform/system/clock.h"

namespace plat {

GpibInstrument::~GpibInstrument() = default;

i64 GpibInstrument::countsUntilReply() { return Clock::fromMs(1); }

namespace {

struct Descriptor {
    i32 address = 0;
    i64 timeout = 0;
    i32 eot = 1;
    i32 eos = 0;
    std::vector<u8> pending;   // the rest of a reply that did not fit a read
};

struct BusState {
    std::map<i32, Descriptor> descriptors;
    i32 next = 1;
    i32 sta = 0;
    i32 err = 0;
    i32 cnt = 0;
};

BusState& st() {
    static BusState s;
    return s;
}

// Leaves the count alone; the calls that use it have set it to 0 before, here or in lookup().
// Likewise done() leaves the error code, which therefore describes the latest failure even after a
// success.
i32 fail(i32 error, i32 extraBits = 0) {
    BusState& s = st();
    s.sta = kGpibErr | extraBits;
    s.err = error;
    return s.sta;
}

i32 done(i32 bits, i32 count) {
    BusState& s = st();
    s.sta = bits;
    s.cnt = count;
    return s.sta;
}

// The descriptor and its instrument, or nullptr after setting the failure.
Descriptor* lookup(i32 ud) {
    BusState& s = st();
    s.cnt = 0;
    if (!GpibBus::instance().interfacePresent()) {
        fail(kGpibEdvr);
        return nullptr;
    }
    auto it = s.descriptors.find(ud);
    if (it == s.descriptors.end()) {
        fail(kGpibEarg);
        return nullptr;
    }
    return &it->second;
}

// Returns a shared pointer so that the instrument outlives the call in progress even if it is
// detached meanwhile. A switched-off instrument looks the same as an empty address.
std::shared_ptr<GpibInstrument> listener(i32 address) {
    auto inst = GpibBus::instance().instrumentAt(address);
    return inst && inst->isPresent() ? inst : nullptr;
}

} // namespace

i64 gpibTimeoutCounts(i32 code) {
    // 10 us, 30 us, 100 us, ... 1000 s in 1-3-10 steps.
    static const i64 us[] = {0, 10, 30, 100, 300, 1000, 3000, 10000, 30000, 100000, 300000, 1000000,
                             3000000, 10000000, 30000000, 100000000, 300000000, 1000000000};
    // Code 0 is mapped to 17 here, so the 0 at the head of the table just keeps codes and indices
    // in line.
    if (code <= 0 || code > 17) code = 17;
    return Clock::fromUs(us[code]);
}

GpibBus& GpibBus::instance() {
    static GpibBus bus;
    return bus;
}

void GpibBus::attach(i32 address, std::shared_ptr<GpibInstrument> instrument) {
    if (instrument) instruments_[address] = std::move(instrument);
    else instruments_.erase(address);
}

void GpibBus::detach(i32 address) { instruments_.erase(address); }

void GpibBus::detachAll() { instruments_.clear(); }

std::shared_ptr<GpibInstrument> GpibBus::instrumentAt(i32 address) const {
    auto it = instruments_.find(address);
    return it == instruments_.end() ? nullptr : it->second;
}

i32 gpibOpenDevice(i32 board, i32 pad, i32 sad, i32 timeoutCode, i32 eot, i32 eosMode) {
    BusState& s = st();
    s.cnt = 0;
    if (!GpibBus::instance().interfacePresent()) {
        fail(kGpibEdvr);
        return -1;
    }
    // The secondary address is accepted but not used. Nor is the instrument looked for: opening a
    // silent address succeeds, and the first transfer reports kGpibEnol.
    if (board != 0 || pad < 0 || pad > 30 || timeoutCode < 0 || timeoutCode > 17) {
        fail(kGpibEarg);
        return -1;
    }
    Descriptor d;
    d.address = pad;
    d.timeout = gpibTimeoutCounts(timeoutCode);
    d.eot = eot;
    d.eos = eosMode;
    // Numbers go up and are not given out again, so a descriptor taken offline does not come to
    // mean another device.
    const i32 ud = s.next++;
    s.descriptors[ud] = std::move(d);
    done(kGpibCmpl, 0);
    return ud;
}

i32 gpibClear(i32 ud) {
    Descriptor* d = lookup(ud);
    if (!d) return st().sta;
    auto inst = listener(d->address);
    if (!inst) return fail(kGpibEnol);
    d->pending.clear();
    inst->deviceClear();
    return done(kGpibCmpl, 0);
}

i32 gpibWrite(i32 ud, const void* data, i32 count) {
    Descriptor* d = lookup(ud);
    if (!d) return st().sta;
    if (count < 0 || (count > 0 && !data)) return fail(kGpibEarg);
    auto inst = listener(d->address);
    if (!inst) return fail(kGpibEnol);
    // A new command discards output the controller did not read.
    d->pending.clear();
    const auto* bytes = static_cast<const u8*>(data);
    // A refused transfer is reported as a time-out, though no time passes on the clock here.
    if (!inst->receive({bytes, size_t(count)}, d->eot != 0)) return fail(kGpibEabo, kGpibTimo);
    return done(kGpibCmpl, count);
}

i32 gpibRead(i32 ud, void* buffer, i32 maxCount) {
    Descriptor* d = lookup(ud);
    if (!d) return st().sta;
    if (maxCount < 0 || (maxCount > 0 && !buffer)) return fail(kGpibEarg);
    auto inst = listener(d->address);
    if (!inst) return fail(kGpibEnol);
    // The instrument is asked for a new message only when the last one has been read to its end;
    // leftovers are delivered without a wait.
    if (d->pending.empty()) {
        const i64 start = Clock::now();
        std::vector<u8> reply;
        for (;;) {
            if (inst->talk(reply) && !reply.empty()) break;
            reply.clear();
            const i64 elapsed = Clock::now() - start;
            // Tested after talk(), so the instrument is asked at least once, and once more when
            // the deadline has been reached.
            if (elapsed >= d->timeout) return fail(kGpibEabo, kGpibTimo);
            // Here elapsed is below the time-out, so the upper bound is at least 1 and the clamp
            // is valid. kNoReplyComing is cut to the time left: with a 30 s time-out the wait is a
            // single step to the deadline, one last talk(), then the failure.
            const i64 step = std::clamp<i64>(inst->countsUntilReply(), 1, d->timeout - elapsed);
            if (Clock::isVirtual()) {
                Clock::advance(step);
            } else {
                const i64 until = Clock::now() + step;
                while (Clock::now() < until) {
                }
            }
        }
        d->pending = std::move(reply);
    }
    // Deliver up to maxCount bytes, stopping after the EOS byte when asked to.
    size_t n = std::min(d->pending.size(), size_t(maxCount));
    bool eosHit = false;
    // Without kGpibBin the top bit is ignored, so 0x8D matches an EOS byte of 0x0D. The matching
    // byte is itself delivered.
    if (d->eos & kGpibReos) {
        const u8 eosByte = u8(d->eos & 0xFF);
        for (size_t i = 0; i < n; ++i) {
            const bool match = (d->eos & kGpibBin) ? d->pending[i] == eosByte
                                                   : (d->pending[i] & 0x7F) == (eosByte & 0x7F);
            if (match) {
                n = i + 1;
                eosHit = true;
                break;
            }
        }
    }
    std::copy_n(d->pending.begin(), n, static_cast<u8*>(buffer));
    d->pending.erase(d->pending.begin(), d->pending.begin() + std::ptrdiff_t(n));
    // END marks the end of a message, not of a full buffer: a 10-byte reply read 4 bytes at a time
    // gives 4, 4 and 2, with kGpibEnd on the last read.
    const bool end = eosHit || d->pending.empty();
    return done(kGpibCmpl | (end ? kGpibEnd : 0), i32(n));
}

i32 gpibOnline(i32 ud, i32 online) {
    Descriptor* d = lookup(ud);
    if (!d) return st().sta;
    // This destroys the descriptor d points to, so d must not be used after it.
    if (online == 0) st().descriptors.erase(ud);
    return done(kGpibCmpl, 0);
}

// Polls by address and needs no descriptor; unread reply bytes stay where they are.
i32 gpibReadStatusByte(i32 board, i32 pad, u16* result) {
    BusState& s = st();
    s.cnt = 0;
    if (!GpibBus::instance().interfacePresent()) return fail(kGpibEdvr);
    if (board != 0 || !result) return fail(kGpibEarg);
    auto inst = listener(pad);
    if (!inst) return fail(kGpibEnol);
    *result = inst->statusByte();
    return done(kGpibCmpl, 0);
}

i32 gpibStatus() { return st().sta; }
i32 gpibError() { return st().err; }
i32 gpibCount() { return st().cnt; }

} // namespace plat
