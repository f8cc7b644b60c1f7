#pragma once
// Chunked binary file streams. Every persisted record is a chunk:
//   u32 format version | u32 id | u32 chunk version | u32 checksum |
//   u32 length (checked part) | u32 length2 (checked part + tail) | body...
// The checksum is the wrapping u32 sum of the record's own summed fields.
// A stream copy shares the open file and its position but keeps its own chunk
// state, which is how nested records get their own checksums.
#include <memory>
#include <string>
#include <string_view>

#include "common/msg_ids.h"
#include "platform/base/types.h"

namespace plat { class BinaryFile; }

// Format version words.
constexpr u32 kFormatVersion0 = 0;
constexpr u32 kFormatVersion1 = 1;
constexpr u32 kFormatVersion1280 = 1280;   // first generation, no headers
constexpr u32 kFormatVersion1296 = 1296;   // headed records
constexpr u32 kFormatVersion1312 = 1312;   // records added later

// Chunk ids.
enum : u32 {
    CHUNK_AREA_DIRECTORY = 10001,
    CHUNK_POINT_DIRECTORY = 10002,
    CHUNK_DOC_INFO = 10003,
    CHUNK_VIB_CONTROLLER = 10004,
    CHUNK_ACQ_SETTINGS = 10005,
    CHUNK_CHANNEL_CALIB = 10006,
    CHUNK_LOCKIN = 10007,
    CHUNK_FRAMES = 10008,
    CHUNK_GENERATOR = 10009,
    CHUNK_VIDEO_TRANSFORM = 10010,
    CHUNK_SCAN_POINTS = 10011,
    CHUNK_AREA_AVERAGES = 10012,
    CHUNK_BAND_ARRAY = 10013,
    CHUNK_BAND_FRAME = 10014,
    CHUNK_DATA_AREA1 = 10015,
    CHUNK_DATA_AREA2 = 10016,
    CHUNK_PEAK_HOLD = 10017,
    CHUNK_FAST_SCAN_BAND = 10018,
    CHUNK_SETTINGS_DIRECTORY = 11000,
    CHUNK_SETTINGS_FLAGS = 11001,
};

// Error ids thrown by readers.
constexpr int kErrFileCorrupted = msgid::kFileCorrupted;
constexpr int kErrFileTooNew = msgid::kFileTooNew;

class CBinIStream;

class CBinOStream {
public:
    enum class Mode {
        CreateTruncate,   // create or truncate (the default of a new file)
        Update,           // open an existing file for writing, keeping its contents
        Append            // open an existing file for writing at its end
    };

    explicit CBinOStream(const std::string& path, Mode mode = Mode::CreateTruncate);
    CBinOStream(const CBinOStream& other);            // shares file and position
    CBinOStream& operator=(const CBinOStream&) = delete;
    ~CBinOStream();

    bool IsOpen() const;
    // Whether `path` names the open file, under whatever name it has now.
    bool IsOnFile(const std::string& path) const;
    // Closes the shared file for every copy. Throws the write error id when
    // data still buffered cannot be written (unless a write already threw it).
    void Close();
    i32 GetPosition() const;
    void Seek(i32 position);        // past the end is fine: the next write extends the file
    void SeekToEnd();
    void Flush();
    // Flush, and the disk starts writing the file without being waited for.
    void StartWriteBack();

    // The header goes out with both lengths 0: a chunk cut short before
    // WriteChunkEnd / WriteChunkTail fill them in reads as never finished.
    void WriteChunkBegin(u32 formatVersion, u32 chunkId, u32 chunkVersion);
    // For a chunk rewritten in place whose checksum and lengths are known
    // before its data: the header is whole from the start, so that a rewrite
    // cut short leaves a readable chunk of new and old data. The chunk ends
    // with WriteChunkEnd and WriteChunkTail as any other.
    void WriteChunkBeginKnown(u32 formatVersion, u32 chunkId, u32 chunkVersion, u32 checksum, u32 length,
                              u32 length2);
    void WriteChunkEnd();
    void WriteChunkTail();

    // Field writes. With summed = true the value goes into the running checksum
    // by the checksum rule (16-bit signed sign-extended, unsigned zero-extended,
    // float by its bit pattern, double low word then high word).
    void WriteI16(i16 v, bool summed = true);
    void WriteU16(u16 v, bool summed = true);
    void WriteI32(i32 v, bool summed = true);
    void WriteU32(u32 v, bool summed = true);
    void WriteFloat(float v, bool summed = true);
    void WriteDouble(double v, bool summed = true);
    // Never summed: text fields and raw blocks.
    void WriteBytes(const void* data, size_t size);
    void WriteZeros(size_t size);

    u32 GetChecksum() const { return checksum_; }
    void AddToChecksum(u32 v) { checksum_ += v; }

    // Errors while writing throw plat::ErrorId with this id (set per file kind).
    void SetWriteErrorId(int id) { writeErrorId_ = id; }
    [[noreturn]] void ThrowWriteError() const;

    // A reading stream on this stream's own file, for the records a rewrite
    // must leave alone. It shares the file's position: seek after using it.
    CBinIStream Reader() const;

private:
    void put(const void* data, size_t size);

    std::shared_ptr<plat::BinaryFile> file_;
    u32 checksum_ = 0;
    i32 dataStart_ = 0;
    int writeErrorId_ = kErrFileCorrupted;
};

class CBinIStream {
public:
    explicit CBinIStream(const std::string& path);    // read-only, shared read access
    CBinIStream(const CBinIStream& other);            // shares file and position
    CBinIStream& operator=(const CBinIStream&) = delete;
    ~CBinIStream();

    bool IsOpen() const;
    // Whether `path` names the open file, under whatever name it has now.
    bool IsOnFile(const std::string& path) const;
    void Close();                   // closes the shared file for every copy
    i32 GetPosition() const;
    void Seek(i32 position);        // a negative position (a damaged offset) throws 5027
    i64 GetFileSize() const;

    // Both return the record's format version word. A word below 1296 means a
    // record without header. A chunk id other than chunkId, or lengths that do
    // not fit (length2 < length, or beyond the end of the file), throw 5027; a
    // chunk version above maxChunkVersion (unsigned compare) throws 5029.
    u32 ReadChunkBegin(u32 chunkId, i32 maxChunkVersion);     // 16-bit first, re-read as 32 bits from 1296 on
    u32 ReadChunkBegin32(u32 chunkId, i32 maxChunkVersion);   // 32-bit version word
    void ParseChunkHeader(u32 version, u32 chunkId, i32 maxChunkVersion);
    // Past the end of the checked part: 5027. At its end: the running checksum
    // must equal the stored one (5027). Before it: skips the fields this reader
    // does not know, without a checksum test.
    void ReadChunkEnd();
    // Past the end of the chunk: 5027; otherwise moves to the chunk's end.
    void SkipChunkTail();

    // Field reads, summed exactly as the writer summed them. Reading past the
    // end of the file throws 5027.
    i16 ReadI16(bool summed = true);
    u16 ReadU16(bool summed = true);
    i32 ReadI32(bool summed = true);
    u32 ReadU32(bool summed = true);
    float ReadFloat(bool summed = true);
    double ReadDouble(bool summed = true);
    void ReadBytes(void* data, size_t size);   // never summed
    void Skip(size_t size);                    // moves on; reads nothing

    // Throws 5027 unless `bytes` more bytes lie before the end of the current
    // chunk (when it has a header) and before the end of the file. Readers call
    // it with a size or count from the file before allocating anything for it.
    void CheckAvailable(u64 bytes) const;
    // Bytes left before the end of the current chunk, or of the file when the
    // record has no header.
    i64 Remaining() const;

    bool HasHeader() const { return endOfChecked_ != -1; }
    i32 GetEndOfChecked() const { return endOfChecked_; }
    i32 GetEndOfChunk() const { return endOfChunk_; }
    u32 GetChecksum() const { return checksum_; }
    void AddToChecksum(u32 v) { checksum_ += v; }

private:
    friend class CBinOStream;
    explicit CBinIStream(std::shared_ptr<plat::BinaryFile> file);
    void get(void* data, size_t size);

    std::shared_ptr<plat::BinaryFile> file_;
    u32 checksum_ = 0;
    u32 storedChecksum_ = 0;
    i32 endOfChecked_ = -1;
    i32 endOfChunk_ = -1;
};

// File envelope shared by the chunked file kinds: the header text at 0,
// zero-padded to 64 bytes; the header checksum at 0x40; the directory record
// at 0x44 (written last); the first data record at 0x100.
constexpr i32 kFileHeaderTextSize = 64;
constexpr i32 kFileHeaderChecksumOffset = 0x40;
constexpr i32 kFileDirectoryOffset = 0x44;
constexpr i32 kFileFirstRecordOffset = 0x100;

// Wrapping sum of the text's characters, each as a signed 8-bit value,
// up to its first zero byte and never beyond maxLength characters.
u32 FileHeaderChecksum(const char* text, size_t maxLength = kFileHeaderTextSize);
// Writes the header text (at most 64 characters) at 0, zeros up to 0x100 and
// the header checksum at 0x40; leaves the position at 0x100.
void WriteFileHeader(CBinOStream& out, std::string_view text);
// The header text: the first 64 bytes of the file (fewer when it is shorter)
// up to the first zero byte.
std::string ReadFileHeaderText(CBinIStream& in);
// Throws 5027 unless the u32 at 0x40 is the checksum of `text`.
void CheckFileHeaderChecksum(CBinIStream& in, const std::string& text);
