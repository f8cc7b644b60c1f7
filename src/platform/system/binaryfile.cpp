#include "platform/system/binaryfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// Pieces from this size on go out straight from the caller's memory, with
// the pending bytes before them in the same call: copying them through the
// buffer would cost more than the call.
constexpr size_t kDirectSize = 16 * 1024;
// A small write this far past the pending bytes joins them, with the file's
// own bytes read in between: a file updated in several nearby places (a
// scan file's records and band arrays at a row end) then costs one write,
// and a read costs less than a write.
constexpr size_t kJoinGap = 4096;

// `head` and then `data`, one after the other from `position`.
bool writeAll(int fd, i64 position, const char* head, size_t headSize, const char* data, size_t size) {
    iovec pieces[2] = {{const_cast<char*>(head), headSize}, {const_cast<char*>(data), size}};
    iovec* next = headSize > 0 ? pieces : pieces + 1;
    int count = headSize > 0 ? 2 : 1;
    while (count > 0) {
        const ssize_t n = ::pwritev(fd, next, count, static_cast<off_t>(position));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        position += n;
        size_t done = static_cast<size_t>(n);
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

size_t readSome(int fd, i64 position, char* data, size_t size) {
    size_t total = 0;
    while (total < size) {
        const ssize_t n = ::pread(fd, data + total, size - total, static_cast<off_t>(position + static_cast<i64>(total)));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}

} // namespace

// Files of this process with buffered writes, and a generation count that
// grows whenever bytes reach a file, so that read buffers filled earlier are
// known to be stale. The program has one thread.
struct PendingWrites {
    static std::vector<BinaryFile*>& list() {
        static auto* files = new std::vector<BinaryFile*>();   // outlives static file objects
        return *files;
    }
    static u64& generation() {
        static u64 value = 1;
        return value;
    }
    static void add(BinaryFile* f) {
        auto& l = list();
        if (std::find(l.begin(), l.end(), f) == l.end()) l.push_back(f);
    }
    static void remove(BinaryFile* f) {
        auto& l = list();
        l.erase(std::remove(l.begin(), l.end(), f), l.end());
    }
    static void writeOutAll() {
        const std::vector<BinaryFile*> files = list();   // writeOut edits the list
        for (BinaryFile* f : files) f->writeOut();
    }
};

BinaryFile::BinaryFile(const std::string& path, Mode mode) : path_(path), mode_(mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::Update:
    case Mode::Append: flags |= O_RDWR; break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    // An emptied file no longer holds what any object last wrote to it.
    if (mode == Mode::CreateTruncate) ++PendingWrites::generation();
    device_ = static_cast<u64>(st.st_dev);
    inode_ = static_cast<u64>(st.st_ino);
    if (mode == Mode::Append) pos_ = static_cast<i64>(st.st_size);
}

BinaryFile::~BinaryFile() {
    close();
}

std::shared_ptr<BinaryFile> BinaryFile::open(const std::string& path, Mode mode) {
    auto file = std::make_shared<BinaryFile>(path, mode);
    if (!file->isOpen()) return nullptr;
    return file;
}

bool BinaryFile::writeOut() {
    if (!wbuf_.empty()) {
        const bool ok = fd_ >= 0 && writeAll(fd_, wstart_, nullptr, 0, wbuf_.data(), wbuf_.size());
        ++PendingWrites::generation();
        if (ok) {
            unstarted_ += wbuf_.size();
            last_.swap(wbuf_);
            lstart_ = wstart_;
            lgen_ = PendingWrites::generation();
        } else {
            failed_ = true;
        }
        wbuf_.clear();
    }
    gapFilled_ = false;
    PendingWrites::remove(this);
    return !failed_;
}

size_t BinaryFile::read(void* data, size_t size) {
    if (!isOpen() || size == 0) return 0;
    PendingWrites::writeOutAll();
    if (rgen_ != PendingWrites::generation()) dropReadBuffer();
    char* out = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        if (rlen_ > 0 && pos_ >= rstart_ && pos_ < rstart_ + static_cast<i64>(rlen_)) {
            const size_t offset = static_cast<size_t>(pos_ - rstart_);
            const size_t n = std::min(size - done, rlen_ - offset);
            std::memcpy(out + done, rbuf_.data() + offset, n);
            done += n;
            pos_ += static_cast<i64>(n);
            continue;
        }
        const size_t want = size - done;
        if (want >= kBufferSize) {
            const size_t n = readSome(fd_, pos_, out + done, want);
            done += n;
            pos_ += static_cast<i64>(n);
            break;
        }
        rbuf_.resize(kBufferSize);
        rstart_ = pos_;
        rlen_ = readSome(fd_, pos_, rbuf_.data(), kBufferSize);
        rgen_ = PendingWrites::generation();
        if (rlen_ == 0) break;
    }
    return done;
}

bool BinaryFile::write(const void* data, size_t size) {
    if (!isWritable()) return false;
    if (!put(data, size)) {
        reported_ = true;
        return false;
    }
    return true;
}

// Whether a small write at the position can go into the pending bytes: it
// falls inside them, follows them, or follows them after a short gap, which
// is then filled with what the file holds there.
bool BinaryFile::joinPending(size_t size) {
    if (wbuf_.empty()) return false;
    const i64 end = wstart_ + static_cast<i64>(wbuf_.size());
    if (pos_ >= wstart_ && pos_ <= end) return true;
    if (pos_ < end || static_cast<size_t>(pos_ - end) > kJoinGap ||
        wbuf_.size() + static_cast<size_t>(pos_ - end) + size > kBufferSize)
        return false;
    // Another object's pending bytes may lie in the gap.
    writeOutOthersOnThisFile(false);
    const size_t gap = static_cast<size_t>(pos_ - end), held = wbuf_.size();
    wbuf_.resize(held + gap);
    // Past the file's end the gap is not joined: the file has no bytes there.
    if (copyLastWritten(end, gap, wbuf_.data() + held) || readSome(fd_, end, wbuf_.data() + held, gap) == gap) {
        gapFilled_ = true;
        return true;
    }
    wbuf_.resize(held);
    return false;
}

// The file's bytes [position, position + size) from those last written out,
// when nothing has reached any file since and they lie inside them.
bool BinaryFile::copyLastWritten(i64 position, size_t size, char* out) const {
    if (lgen_ != PendingWrites::generation() || position < lstart_ ||
        position + static_cast<i64>(size) > lstart_ + static_cast<i64>(last_.size()))
        return false;
    std::memcpy(out, last_.data() + (position - lstart_), size);
    return true;
}

// The pending bytes of the other objects open on this file (only those with
// bytes read from the file to fill a gap, when gapFilledOnly); the pending
// bytes of other files stay where they are.
bool BinaryFile::isFile(const std::string& path) const {
    struct stat st {};
    return isOpen() && !path.empty() && ::stat(path.c_str(), &st) == 0 && u64(st.st_dev) == device_ &&
           u64(st.st_ino) == inode_;
}

void BinaryFile::writeOutOthersOnThisFile(bool gapFilledOnly) {
    for (BinaryFile* f : std::vector<BinaryFile*>(PendingWrites::list()))
        if (f != this && f->device_ == device_ && f->inode_ == inode_ && (f->gapFilled_ || !gapFilledOnly))
            f->writeOut();
}

bool BinaryFile::put(const void* data, size_t size) {
    if (failed_) return false;
    if (size == 0) return true;
    dropReadBuffer();
    // Another object's pending bytes read from this file to fill a gap must
    // not go out over what is written here.
    writeOutOthersOnThisFile(true);
    const bool joins = size < kDirectSize && joinPending(size);
    if (!joins && !wbuf_.empty() && pos_ != wstart_ + static_cast<i64>(wbuf_.size()) && !writeOut()) return false;
    const char* in = static_cast<const char*>(data);
    if (size >= kDirectSize) {
        // The pending bytes end where the piece starts (see above).
        const bool ok = writeAll(fd_, wbuf_.empty() ? pos_ : wstart_, wbuf_.data(), wbuf_.size(), in, size);
        if (ok) unstarted_ += wbuf_.size() + size;
        wbuf_.clear();
        gapFilled_ = false;
        PendingWrites::remove(this);
        ++PendingWrites::generation();
        if (!ok) {
            failed_ = true;
            return false;
        }
    } else {
        if (wbuf_.empty()) {
            wstart_ = pos_;
            wbuf_.reserve(kBufferSize);
            PendingWrites::add(this);
        }
        const size_t at = static_cast<size_t>(pos_ - wstart_);
        if (wbuf_.size() < at + size) wbuf_.resize(at + size);
        std::memcpy(wbuf_.data() + at, in, size);
        if (wbuf_.size() >= kBufferSize && !writeOut()) return false;
    }
    pos_ += static_cast<i64>(size);
    return true;
}

bool BinaryFile::seek(i64 position) {
    if (!isOpen() || position < 0) return false;
    pos_ = position;
    return true;
}

i64 BinaryFile::size() {
    if (!isOpen()) return -1;
    PendingWrites::writeOutAll();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return static_cast<i64>(st.st_size);
}

bool BinaryFile::flush() {
    if (!isOpen()) return false;
    if (!writeOut()) reported_ = true;
    return !failed_;
}

bool BinaryFile::startWriteBack() {
    if (!flush()) return false;
    if (unstarted_ < kWriteBackBytes) return true;
    // Only a hint: the data is the system's already, and a later write or
    // sync reports what the disk refuses.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    unstarted_ = 0;
    return true;
}

bool BinaryFile::close() {
    if (fd_ < 0) return !failed_;
    const bool ok = writeOut();
    ::close(fd_);
    fd_ = -1;
    dropReadBuffer();
    PendingWrites::remove(this);
    if (!ok) reported_ = true;
    return ok;
}

// --- text files ---

TextFileWriter::TextFileWriter(const std::string& path, LineEnd lineEnd)
    : file_(path, BinaryFile::Mode::CreateTruncate), lineEnd_(lineEnd) {}

bool TextFileWriter::write(std::string_view text) {
    ok_ = file_.write(text.data(), text.size()) && ok_;
    return ok_;
}

bool TextFileWriter::writeLine(std::string_view line) {
    write(line);
    return write(lineEnd_ == LineEnd::CrLf ? std::string_view("\r\n") : std::string_view("\n"));
}

bool TextFileWriter::close() {
    const bool closed = file_.close();
    return closed && ok_;
}

TextFileReader::TextFileReader(const std::string& path) : file_(path, BinaryFile::Mode::Read) {}

bool TextFileReader::readLine(std::string& line) {
    line.clear();
    char c;
    bool any = false;
    while (file_.read(&c, 1) == 1) {
        any = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line.push_back(c);
    }
    return any;
}

} // namespace plat
