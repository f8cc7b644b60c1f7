#pragma once
// Chunked binary file streams. Every persisted record is a chunk:
//   u32 format version | u32 id | u32 chunk version | u32 checksum |
//   u32 length (checked part) | u32 length2 (checked part + tail) | body...
// The checksum is the wrapping u32 sum of the record's own summed fields.
// A stream copy shares the open file and its position but keeps its own chunk
// state, which is how nested records get their own checksums.
#include <memory>
#include <string>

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
constexpr int kErrFileCorrupted = 5027;
constexpr int kErrFileTooNew = 5029;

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
    void Close();                   // closes the shared file for every copy
    i32 GetPosition() const;
    void Seek(i32 position);
    void SeekToEnd();
    void Flush();

    void WriteChunkBegin(u32 formatVersion, u32 chunkId, u32 chunkVersion);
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
    void Close();
    i32 GetPosition() const;
    void Seek(i32 position);
    i64 GetFileSize() const;

    u32 ReadChunkBegin(u32 chunkId, i32 maxChunkVersion);     // 16-bit or 32-bit version word
    u32 ReadChunkBegin32(u32 chunkId, i32 maxChunkVersion);   // 32-bit version word
    void ParseChunkHeader(u32 version, u32 chunkId, i32 maxChunkVersion);
    void ReadChunkEnd();
    void SkipChunkTail();

    // Field reads, summed exactly as the writer summed them. Reading past the
    // end of the file throws 5027.
    i16 ReadI16(bool summed = true);
    u16 ReadU16(bool summed = true);
    i32 ReadI32(bool summed = true);
    u32 ReadU32(bool summed = true);
    float ReadFloat(bool summed = true);
    double ReadDouble(bool summed = true);
    void ReadBytes(void* data, size_t size);
    void Skip(size_t size);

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
    void get(void* data, size_t size);

    std::shared_ptr<plat::BinaryFile> file_;
    u32 checksum_ = 0;
    u32 storedChecksum_ = 0;
    i32 endOfChecked_ = -1;
    i32 endOfChunk_ = -1;
};
