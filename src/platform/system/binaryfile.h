#pragma once
// Byte-stream files. A BinaryFile is one open file with one position; the
// chunk streams hold it through std::shared_ptr so that every copy of a
// stream reads and writes at the same position.
//
// Several BinaryFile objects may be open on one file at once (a document
// reads a file through one and extends it through another). Within this
// process they stay coherent: pending writes of any file object go out before
// any file object reads or asks for a size, and a read buffer filled before
// such a write is not used again.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace plat {

class BinaryFile {
public:
    enum class Mode {
        Read,             // existing file, read only; never created; others may read and write it too
        CreateTruncate,   // create the file or empty an existing one; read and write
        Update,           // existing file, read and write, position 0, contents kept
        Append            // existing file, read and write, position at its end, contents kept
    };

    BinaryFile(const std::string& path, Mode mode);
    ~BinaryFile();   // writes out pending data and closes
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // nullptr when the file cannot be opened in that mode.
    static std::shared_ptr<BinaryFile> open(const std::string& path, Mode mode);

    bool isOpen() const { return fd_ >= 0; }
    bool isWritable() const { return isOpen() && mode_ != Mode::Read; }
    const std::string& path() const { return path_; }
    // Whether `path` names the file this object has open now, whatever name
    // it was opened by or has been given since (a rename, a link).
    bool isFile(const std::string& path) const;

    // Reads up to `size` bytes at the position and moves past them. Returns the
    // number read: less than `size` only at the end of the file or on an error.
    size_t read(void* data, size_t size);
    // Writes at the position and moves past the bytes; writing past the end
    // extends the file (a gap reads as zeros). False when the file is read only,
    // closed, or a write has failed (then every later write fails too).
    bool write(const void* data, size_t size);
    // Any position from 0 on, also past the end. False for a negative one.
    bool seek(i64 position);
    i64 tell() const { return pos_; }
    // Current size, including data not yet written out. -1 when closed.
    i64 size();
    // Writes out pending data. False when a write has failed.
    bool flush();
    // Writes out pending data and, once at least kWriteBackBytes have
    // reached the file since the last start, has the system start writing the
    // file's data to the disk, without waiting for it: a file written for a
    // long time then never leaves gigabytes for a final sync, and a file
    // updated often in the same places (a fast scan's records and band
    // values at every row end) does not start the disk for every few
    // kilobytes. False when a write has failed; a file system that cannot
    // start the writing early is no failure.
    bool startWriteBack();
    static constexpr u64 kWriteBackBytes = u64(8) << 20;
    // Flushes and closes. False when a write has failed. Closing twice is harmless.
    bool close();
    // True once write, flush or close has returned false: the failure has been
    // told to a caller. A failure of buffered data found later (when another
    // file object's read writes it out) stays untold until the next call.
    bool failureReported() const { return reported_; }

private:
    friend struct PendingWrites;
    bool writeOut();          // this file's pending data
    bool put(const void* data, size_t size);
    bool joinPending(size_t size);
    void writeOutOthersOnThisFile(bool gapFilledOnly);
    bool copyLastWritten(i64 position, size_t size, char* out) const;
    void dropReadBuffer() { rlen_ = 0; }

    std::string path_;
    Mode mode_;
    int fd_ = -1;
    // Which file it is, whatever name it was opened by.
    u64 device_ = 0;
    u64 inode_ = 0;
    i64 pos_ = 0;
    bool failed_ = false;
    bool reported_ = false;
    // Pending writes: bytes for [wstart_, wstart_ + wbuf_.size()), some of
    // them read from the file to join nearby writes when gapFilled_.
    std::vector<char> wbuf_;
    i64 wstart_ = 0;
    bool gapFilled_ = false;
    // The pending bytes last written out, [lstart_, lstart_ + last_.size()):
    // what the file holds there while the process-wide write generation
    // equals lgen_, so that a gap of a later join is filled from memory (a
    // file updated in the same few places again and again reads nothing).
    std::vector<char> last_;
    i64 lstart_ = 0;
    u64 lgen_ = 0;
    // Bytes that reached the file since the disk was last started on it.
    u64 unstarted_ = 0;
    // Read buffer: bytes of [rstart_, rstart_ + rlen_), valid while the
    // process-wide write generation equals rgen_.
    std::vector<char> rbuf_;
    i64 rstart_ = 0;
    size_t rlen_ = 0;
    u64 rgen_ = 0;
};

// Text files: bytes as they stand (the caller converts to and from
// Windows-1252 where a format needs it); numbers are formatted by the caller
// in the C locale. Lines end with LF or, where the format wants it, CR LF.
class TextFileWriter {
public:
    enum class LineEnd { Lf, CrLf };
    // Creates or truncates the file.
    TextFileWriter(const std::string& path, LineEnd lineEnd = LineEnd::CrLf);
    bool isOpen() const { return file_.isOpen(); }
    bool write(std::string_view text);        // as is, no line end added
    bool writeLine(std::string_view line);    // the line and a line end
    bool close();                             // false when any write failed

private:
    BinaryFile file_;
    LineEnd lineEnd_;
    bool ok_ = true;
};

class TextFileReader {
public:
    explicit TextFileReader(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }
    // The next line without its LF or CR LF; a last line without a line end
    // counts. False at the end of the file.
    bool readLine(std::string& line);

private:
    BinaryFile file_;
};

} // namespace plat
