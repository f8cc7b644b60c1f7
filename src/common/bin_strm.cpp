/*
 * Stores records as chunks with a checksum and two lengths, and reads them back with the same
 * bounds and sums. On the writing side WriteChunkBegin leaves room for the checksum and lengths,
 * the field writes add to a running sum, and WriteChunkEnd and then WriteChunkTail go back to fill
 * them in. On the reading side ParseChunkHeader turns the lengths into absolute end positions,
 * which ReadChunkEnd, SkipChunkTail and the availability checks use. Stream copies move one common
 * file position, so a nested record must be finished before its parent goes on. The functions at
 * the end handle the text header at the start of the file.
 */
#include "common/bin_strm.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/base/error.h"
#include "platform/system/binaryfile.h"

static_assert(std::endian::native == std::endian::little, "file fields are stored in host byte order");

namespace {

// Positions are 32-bit signed in every chunked file: no file exceeds 2 GB.
constexpr i64 kMaxPosition = std::numeric_limits<i32>::max();

constexpr u32 kHeadedVersion = kFormatVersion1296;

plat::BinaryFile::Mode fileMode(CBinOStream::Mode mode) {
    switch (mode) {
    case CBinOStream::Mode::Update: return plat::BinaryFile::Mode::Update;
    case CBinOStream::Mode::Append: return plat::BinaryFile::Mode::Append;
    case CBinOStream::Mode::CreateTruncate: break;
    }
    return plat::BinaryFile::Mode::CreateTruncate;
}

[[noreturn]] void corrupted() {
    plat::throwId(kErrFileCorrupted);
}

} // namespace

// ---------------------------------------------------------------- CBinOStream

CBinOStream::CBinOStream(const std::string& path, Mode mode)
    : file_(plat::BinaryFile::open(path, fileMode(mode))) {}

// The copy starts with the running checksum and data start of its source, and WriteChunkBegin on
// the copy replaces both. The parent's sum therefore misses the nested fields, while its length
// includes the nested bytes, because lengths come from the shared position.
CBinOStream::CBinOStream(const CBinOStream& other) = default;

CBinOStream::~CBinOStream() = default;

bool CBinOStream::IsOnFile(const std::string& path) const { return file_ && file_->isFile(path); }

bool CBinOStream::IsOpen() const {
    return file_ && file_->isOpen();
}

void CBinOStream::Close() {
    if (!IsOpen()) return;
    // A failure a write has already thrown is not thrown again, so that Close
    // is safe in the handler of that error.
    const bool alreadyThrown = file_->failureReported();
    if (!file_->close() && !alreadyThrown) plat::throwId(writeErrorId_);
}

i32 CBinOStream::GetPosition() const {
    return file_ ? static_cast<i32>(file_->tell()) : 0;
}

void CBinOStream::Seek(i32 position) {
    if (!IsOpen() || !file_->seek(position)) plat::throwId(writeErrorId_);
}

void CBinOStream::SeekToEnd() {
    if (!IsOpen()) plat::throwId(writeErrorId_);
    const i64 size = file_->size();
    if (size < 0 || size > kMaxPosition || !file_->seek(size)) plat::throwId(writeErrorId_);
}

void CBinOStream::Flush() {
    if (!IsOpen() || !file_->flush()) plat::throwId(writeErrorId_);
}

void CBinOStream::StartWriteBack() {
    if (!IsOpen() || !file_->startWriteBack()) plat::throwId(writeErrorId_);
}

// Every write passes through here, so the size limit holds for the end of the data and not just
// its start. The field writers add to the checksum only after this returns, so a failed write is
// not summed.
void CBinOStream::put(const void* data, size_t size) {
    if (!IsOpen()) plat::throwId(writeErrorId_);
    if (static_cast<u64>(file_->tell()) + size > static_cast<u64>(kMaxPosition)) plat::throwId(writeErrorId_);
    if (!file_->write(data, size)) plat::throwId(writeErrorId_);
}

void CBinOStream::ThrowWriteError() const { plat::throwId(writeErrorId_); }

CBinIStream CBinOStream::Reader() const { return CBinIStream(file_); }

void CBinOStream::WriteChunkBegin(u32 formatVersion, u32 chunkId, u32 chunkVersion) {
    const u32 head[6] = {formatVersion, chunkId, chunkVersion, 0, 0, 0};
    put(head, sizeof head);
    checksum_ = 0;
    // The header is 24 bytes, and the patches are addressed backwards from here: checksum at -12,
    // length at -8, length2 at -4. A chunk begun at 256 has its data start at 280.
    dataStart_ = GetPosition();
}

void CBinOStream::WriteChunkBeginKnown(u32 formatVersion, u32 chunkId, u32 chunkVersion, u32 checksum, u32 length,
                                       u32 length2) {
    const u32 head[6] = {formatVersion, chunkId, chunkVersion, checksum, length, length2};
    put(head, sizeof head);
    // The known checksum goes only into the file. The running sum still starts at 0, because
    // WriteChunkEnd overwrites the stored value with what was really summed.
    checksum_ = 0;
    dataStart_ = GetPosition();
}

// With data from 280 to 320 this writes the checksum at 268 and the length 40 at 272, then returns
// to 320 so that tail fields can follow. length2 is not touched here.
void CBinOStream::WriteChunkEnd() {
    const i32 p = GetPosition();
    const u32 patch[2] = {checksum_, static_cast<u32>(p - dataStart_)};
    Seek(dataStart_ - 12);
    put(patch, sizeof patch);
    Seek(p);
}

// Needed even when no tail was written: length2 then equals the length. If it stayed 0 after a
// non-empty checked part, ParseChunkHeader would reject the chunk, since length2 may not be below
// the length.
void CBinOStream::WriteChunkTail() {
    const i32 p = GetPosition();
    const u32 length2 = static_cast<u32>(p - dataStart_);
    Seek(dataStart_ - 4);
    put(&length2, sizeof length2);
    Seek(p);
}

void CBinOStream::WriteI16(i16 v, bool summed) {
    put(&v, sizeof v);
    // Sign extension makes -1 add 0xFFFFFFFF, which lowers the wrapping sum by 1; the same bits
    // written by WriteU16 add 65535. The reader must use the matching type.
    if (summed) checksum_ += static_cast<u32>(static_cast<i32>(v));
}

void CBinOStream::WriteU16(u16 v, bool summed) {
    put(&v, sizeof v);
    if (summed) checksum_ += static_cast<u32>(v);
}

void CBinOStream::WriteI32(i32 v, bool summed) {
    put(&v, sizeof v);
    if (summed) checksum_ += static_cast<u32>(v);
}

void CBinOStream::WriteU32(u32 v, bool summed) {
    put(&v, sizeof v);
    if (summed) checksum_ += v;
}

void CBinOStream::WriteFloat(float v, bool summed) {
    put(&v, sizeof v);
    if (summed) checksum_ += std::bit_cast<u32>(v);
}

void CBinOStream::WriteDouble(double v, bool summed) {
    put(&v, sizeof v);
    if (summed) {
        const u64 bits = std::bit_cast<u64>(v);
        checksum_ += static_cast<u32>(bits);
        checksum_ += static_cast<u32>(bits >> 32);
    }
}

void CBinOStream::WriteBytes(const void* data, size_t size) {
    put(data, size);
}

void CBinOStream::WriteZeros(size_t size) {
    static const char zeros[4096] = {};
    // 10000 bytes go out as 4096, 4096 and 1808; a size of 0 writes nothing.
    while (size > 0) {
        const size_t n = std::min(size, sizeof zeros);
        put(zeros, n);
        size -= n;
    }
}

// ---------------------------------------------------------------- CBinIStream

CBinIStream::CBinIStream(const std::string& path)
    : file_(plat::BinaryFile::open(path, plat::BinaryFile::Mode::Read)) {}

CBinIStream::CBinIStream(std::shared_ptr<plat::BinaryFile> file) : file_(std::move(file)) {}

CBinIStream::CBinIStream(const CBinIStream& other) = default;

CBinIStream::~CBinIStream() = default;

bool CBinIStream::IsOnFile(const std::string& path) const { return file_ && file_->isFile(path); }

bool CBinIStream::IsOpen() const {
    return file_ && file_->isOpen();
}

void CBinIStream::Close() {
    if (file_) file_->close();
}

i32 CBinIStream::GetPosition() const {
    return file_ ? static_cast<i32>(file_->tell()) : 0;
}

void CBinIStream::Seek(i32 position) {
    if (!IsOpen() || !file_->seek(position)) corrupted();
}

i64 CBinIStream::GetFileSize() const {
    return IsOpen() ? file_->size() : 0;
}

void CBinIStream::get(void* data, size_t size) {
    if (!IsOpen()) corrupted();
    if (static_cast<u64>(file_->tell()) + size > static_cast<u64>(kMaxPosition)) corrupted();
    if (file_->read(data, size) != size) corrupted();
}

u32 CBinIStream::ReadChunkBegin(u32 chunkId, i32 maxChunkVersion) {
    i16 shortVersion;
    get(&shortVersion, sizeof shortVersion);
    // No program ever wrote a negative version word.
    if (shortVersion < 0) corrupted();
    u32 version = static_cast<u32>(shortVersion);
    if (version >= kHeadedVersion) {
        // The low half comes first in the file, so 1296 already reads as 1296 from two bytes.
        // Going back 2 lets the full word be taken; an older record keeps the position right after
        // its 16-bit word.
        Seek(GetPosition() - 2);
        get(&version, sizeof version);
    }
    ParseChunkHeader(version, chunkId, maxChunkVersion);
    return version;
}

u32 CBinIStream::ReadChunkBegin32(u32 chunkId, i32 maxChunkVersion) {
    u32 version;
    get(&version, sizeof version);
    // A record without header has used up 4 bytes here, against 2 in ReadChunkBegin.
    ParseChunkHeader(version, chunkId, maxChunkVersion);
    return version;
}

void CBinIStream::ParseChunkHeader(u32 version, u32 chunkId, i32 maxChunkVersion) {
    if (version < kHeadedVersion) {
        // The -1 marks turn ReadChunkEnd and SkipChunkTail into no-ops and drop the bounds of an
        // earlier chunk, which would otherwise limit this record.
        endOfChecked_ = -1;
        endOfChunk_ = -1;
        storedChecksum_ = 0;
        checksum_ = 0;
        return;
    }
    u32 head[5];   // id, chunk version, checksum, length, length2
    get(head, sizeof head);
    if (head[0] != chunkId) corrupted();
    // Unsigned: a damaged version word must not pass as a small negative one.
    if (maxChunkVersion < 0 || head[1] > static_cast<u32>(maxChunkVersion)) plat::throwId(kErrFileTooNew);
    const u32 length = head[3];
    const u32 length2 = head[4];
    const i64 body = file_->tell();
    if (length2 < length) corrupted();
    // Summed in 64 bits, as length2 can be as large as 4294967295. Once the end is within the
    // limit, both casts to i32 below fit, because the length is not above length2.
    const i64 end = body + static_cast<i64>(length2);
    if (end > kMaxPosition || end > file_->size()) corrupted();
    storedChecksum_ = head[2];
    endOfChecked_ = static_cast<i32>(body + static_cast<i64>(length));
    endOfChunk_ = static_cast<i32>(end);
    checksum_ = 0;
}

void CBinIStream::ReadChunkEnd() {
    if (endOfChecked_ == -1) return;
    const i32 p = GetPosition();
    if (p > endOfChecked_) corrupted();
    // The sums can be compared only when every checked field was read. If the reader stops
    // earlier, the stored sum also covers fields it never added.
    if (p == endOfChecked_) {
        if (checksum_ != storedChecksum_) corrupted();
        return;
    }
    // A later program wrote fields this reader does not know: skip them.
    Seek(endOfChecked_);
}

void CBinIStream::SkipChunkTail() {
    if (endOfChunk_ == -1) return;
    if (GetPosition() > endOfChunk_) corrupted();
    Seek(endOfChunk_);
}

i16 CBinIStream::ReadI16(bool summed) {
    i16 v;
    get(&v, sizeof v);
    if (summed) checksum_ += static_cast<u32>(static_cast<i32>(v));
    return v;
}

u16 CBinIStream::ReadU16(bool summed) {
    u16 v;
    get(&v, sizeof v);
    if (summed) checksum_ += static_cast<u32>(v);
    return v;
}

i32 CBinIStream::ReadI32(bool summed) {
    i32 v;
    get(&v, sizeof v);
    if (summed) checksum_ += static_cast<u32>(v);
    return v;
}

u32 CBinIStream::ReadU32(bool summed) {
    u32 v;
    get(&v, sizeof v);
    if (summed) checksum_ += v;
    return v;
}

float CBinIStream::ReadFloat(bool summed) {
    u32 bits;
    get(&bits, sizeof bits);
    if (summed) checksum_ += bits;
    return std::bit_cast<float>(bits);
}

double CBinIStream::ReadDouble(bool summed) {
    u64 bits;
    get(&bits, sizeof bits);
    if (summed) {
        checksum_ += static_cast<u32>(bits);
        checksum_ += static_cast<u32>(bits >> 32);
    }
    return std::bit_cast<double>(bits);
}

void CBinIStream::ReadBytes(void* data, size_t size) {
    // Returns before the open check, so an empty read succeeds even on a closed stream.
    if (size == 0) return;
    get(data, size);
}

void CBinIStream::Skip(size_t size) {
    if (!IsOpen()) corrupted();
    const u64 target = static_cast<u64>(file_->tell()) + size;
    if (target > static_cast<u64>(kMaxPosition)) corrupted();
    Seek(static_cast<i32>(target));
}

i64 CBinIStream::Remaining() const {
    if (!IsOpen()) return 0;
    i64 limit = file_->size();
    if (HasHeader()) limit = std::min<i64>(limit, endOfChunk_);
    // A position already past the limit gives 0, not a negative count.
    return std::max<i64>(0, limit - file_->tell());
}

void CBinIStream::CheckAvailable(u64 bytes) const {
    if (!IsOpen()) corrupted();
    i64 limit = file_->size();
    if (HasHeader()) limit = std::min<i64>(limit, endOfChunk_);
    const i64 p = file_->tell();
    // The position is tested first, because a negative difference cast to unsigned would let
    // almost any size through.
    if (p > limit || bytes > static_cast<u64>(limit - p)) corrupted();
}

// ---------------------------------------------------------------- envelope

u32 FileHeaderChecksum(const char* text, size_t maxLength) {
    // Bytes from 0x80 up lower the sum: 0xE4 counts as -28.
    u32 sum = 0;
    for (size_t i = 0; i < maxLength && text[i] != '\0'; ++i)
        sum += static_cast<u32>(static_cast<i32>(static_cast<signed char>(text[i])));
    return sum;
}

void WriteFileHeader(CBinOStream& out, std::string_view text) {
    char head[kFileFirstRecordOffset] = {};
    std::memcpy(head, text.data(), std::min<size_t>(text.size(), kFileHeaderTextSize));
    // Summed from the buffer, not from the argument, so that text cut at 64 characters gets the
    // checksum of what is stored. The zeros after it also blank the directory area, so the
    // directory has to be written after this call.
    const u32 checksum = FileHeaderChecksum(head, kFileHeaderTextSize);
    std::memcpy(head + kFileHeaderChecksumOffset, &checksum, sizeof checksum);
    out.Seek(0);
    out.WriteBytes(head, sizeof head);
}

std::string ReadFileHeaderText(CBinIStream& in) {
    char head[kFileHeaderTextSize] = {};
    const i64 size = in.GetFileSize();
    const size_t n = static_cast<size_t>(std::clamp<i64>(size, 0, kFileHeaderTextSize));
    in.Seek(0);
    if (n > 0) in.ReadBytes(head, n);
    // The search is bounded by n, since a text that fills all 64 bytes has no zero byte after it.
    // An empty file gives an empty string.
    return std::string(head, strnlen(head, n));
}

void CheckFileHeaderChecksum(CBinIStream& in, const std::string& text) {
    in.Seek(kFileHeaderChecksumOffset);
    // Read unsummed, so a running checksum is left alone; the position ends at 0x44, where the
    // directory record begins.
    const u32 stored = in.ReadU32(false);
    if (stored != FileHeaderChecksum(text.c_str(), std::min<size_t>(text.size(), kFileHeaderTextSize))) corrupted();
}
