// Feeds arbitrary bytes to the chunk reader the way record readers use it:
// 16-bit-first and 32-bit version words, headerless records, nested records in
// the checked part and in the tail, counts checked before anything is
// allocated, and the file envelope with its directory. Any damage must end in
// plat::ErrorId; anything else (a crash, a sanitizer report, another
// exception, a broken invariant) is a finding.
//
// Record shapes read here (the corpus generator writes the same):
//   leaf   CHUNK_BAND_FRAME, max 1296: u32 count, i16, u16, float, double
//          (summed), 8 text bytes; tail: count u32 values.
//   array  CHUNK_BAND_ARRAY, max 1312: u32 n (summed), n nested leaves in the
//          checked part; tail: nested leaves or arrays up to its end.
//   acq    CHUNK_ACQ_SETTINGS, 16-bit-first, max 1296: headerless forms 0, 1
//          and 1280 hold i32 and u32; the headed form adds a nested leaf.
//   file   "TAV 320 Files" envelope, directory CHUNK_AREA_DIRECTORY at 0x44
//          with the offsets of an array, an acq and a leaf record.
#include <cstdint>
#include <string>
#include <vector>

#include "common/bin_strm.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"

namespace {

constexpr int kMaxDepth = 4;
constexpr int kMaxRecords = 64;

// After a record, the position stands at its end.
void checkLanded(const CBinIStream& in) {
    if (in.HasHeader()) fuzzRequire(in.GetPosition() == in.GetEndOfChunk());
}

u32 peekId(CBinIStream in) {
    const i32 at = in.GetPosition();
    in.ReadU32(false);
    const u32 id = in.ReadU32(false);
    in.Seek(at);
    return id;
}

void readLeaf(CBinIStream in) {
    in.ReadChunkBegin32(CHUNK_BAND_FRAME, kFormatVersion1296);
    const u32 count = in.ReadU32();
    in.ReadI16();
    in.ReadU16();
    in.ReadFloat();
    in.ReadDouble();
    char text[8];
    in.ReadBytes(text, sizeof text);
    in.ReadChunkEnd();
    in.CheckAvailable(u64{count} * sizeof(u32));
    std::vector<u32> values(count);
    for (u32& v : values) v = in.ReadU32(false);
    in.SkipChunkTail();
    checkLanded(in);
}

void readArray(CBinIStream in, int depth) {
    in.ReadChunkBegin32(CHUNK_BAND_ARRAY, kFormatVersion1312);
    const u32 n = in.ReadU32();
    in.CheckAvailable(u64{n} * 24);   // every nested record has at least its header
    const u32 before = in.GetChecksum();
    for (u32 i = 0; i < n; ++i) readLeaf(in);
    fuzzRequire(in.GetChecksum() == before);   // nested fields never reach the outer sum
    in.ReadChunkEnd();
    for (int k = 0; k < kMaxRecords && in.Remaining() >= 24; ++k) {
        if (peekId(in) == CHUNK_BAND_ARRAY && depth < kMaxDepth)
            readArray(in, depth + 1);
        else
            readLeaf(in);
    }
    in.SkipChunkTail();
    checkLanded(in);
}

void readAcq(CBinIStream in) {
    const u32 version = in.ReadChunkBegin(CHUNK_ACQ_SETTINGS, kFormatVersion1296);
    fuzzRequire(in.HasHeader() == (version >= kFormatVersion1296));
    in.ReadI32();
    in.ReadU32();
    if (in.HasHeader()) readLeaf(in);
    in.ReadChunkEnd();
    in.SkipChunkTail();
    checkLanded(in);
}

void readRecordAt(CBinIStream& in, u32 id) {
    switch (id) {
    case CHUNK_BAND_ARRAY: readArray(in, 0); break;
    case CHUNK_BAND_FRAME: readLeaf(in); break;
    default: readAcq(in); break;
    }
}

void readEnvelope(CBinIStream& in, const std::string& text) {
    CheckFileHeaderChecksum(in, text);
    in.Seek(kFileDirectoryOffset);
    in.ReadChunkBegin32(CHUNK_AREA_DIRECTORY, kFormatVersion1312);
    u32 offsets[3];
    for (u32& o : offsets) o = in.ReadU32();
    in.ReadChunkEnd();
    const u32 ids[3] = {CHUNK_BAND_ARRAY, CHUNK_ACQ_SETTINGS, CHUNK_BAND_FRAME};
    for (int i = 0; i < 3; ++i) {
        if (offsets[i] == 0) continue;
        try {
            in.Seek(static_cast<i32>(offsets[i]));   // a damaged offset turns negative: 5027
            readRecordAt(in, ids[i]);
        } catch (const plat::ErrorId&) {
            // a damaged record does not keep the others from being read
        }
    }
}

void readSequence(CBinIStream& in) {
    for (int k = 0; k < kMaxRecords; ++k) {
        const i32 at = in.GetPosition();
        if (at >= in.GetFileSize()) return;
        u32 id = 0;
        try {
            id = peekId(in);
        } catch (const plat::ErrorId&) {
        }
        readRecordAt(in, id);
        fuzzRequire(in.GetPosition() > at);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size);
    CBinIStream in(input.path());
    fuzzRequire(in.IsOpen());
    try {
        const std::string text = ReadFileHeaderText(in);
        fuzzRequire(text.size() <= static_cast<size_t>(kFileHeaderTextSize));
        if (text.rfind("TAV 320 Files", 0) == 0) {
            readEnvelope(in, text);
        } else {
            in.Seek(0);
            readSequence(in);
        }
    } catch (const plat::ErrorId& e) {
        fuzzRequire(e.id() == kErrFileCorrupted || e.id() == kErrFileTooNew);
    }
    return 0;
}
