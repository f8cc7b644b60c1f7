// Fuzz harness for what the DDE link takes from a peer: the wire frames of
// the local transport (a stream of them, as a socket delivers it) and the
// partner's info record. Decoding must stop at a malformed or incomplete
// frame; the record checks and the status text must stay inside the record.
#include <cstdint>
#include <vector>

#include "app/tavdde.h"
#include "platform/dde/dde.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    for (;;) {
        plat::dde::Frame f;
        size_t used = 0;
        if (plat::dde::decodeFrame(data + at, size - at, &f, &used) != 1) break;
        // What was decoded encodes to the same bytes.
        if (plat::dde::encodeFrame(f) != std::vector<u8>(data + at, data + at + used)) __builtin_trap();
        at += used;
    }
    const std::vector<u8> record(data, data + size);
    if (CTavDdeLink::QualifiesWithStatus(record) && !CTavDdeLink::IsInfoRecord(record)) __builtin_trap();
    if (CTavDdeLink::StatusText(record).size() > 256) __builtin_trap();
    return 0;
}
