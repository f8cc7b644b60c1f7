#include "platform/system/replacement.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/paths.h"

namespace plat {

namespace {

// `path` with its links followed to the file they lead to, which need not
// exist yet (a link to a file still to be written).
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) break;
        const std::string to(buffer, size_t(n));
        path = !to.empty() && to[0] == '/' ? to : directoryPart(path) + to;
    }
    return path;
}

bool syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// A new file beside `target`, named as no file there is: its descriptor, or
// -1 with errno.
int createBeside(const std::string& target, std::string& name, mode_t mode) {
    std::random_device seed;
    std::mt19937 random(seed());
    const std::string stem = directoryPart(target) + "." + filePart(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + std::to_string(random() % 1000000000u) + ".part";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

FileReplacement::FileReplacement(const std::string& path, unsigned newFileMode) : target_(followLinks(path)) {
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error_ = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return;
    }
    // A file marked read-only stays so, also for a user the system would let
    // write it (root).
    if (exists && ((old.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)) {
        error_ = (old.st_mode & 0222) == 0 ? EACCES : errno;
        return;
    }
    std::string beside;
    const int fd = createBeside(target_, beside, exists ? 0600 : mode_t(newFileMode));
    if (fd < 0) {
        error_ = errno;
        // A folder that takes no new file still lets its files be written.
        if (exists && (error_ == EACCES || error_ == EPERM)) {
            error_ = 0;
            writePath_ = target_;
        }
        return;
    }
    if (exists) {
        // The owner may differ only where this user may change it (root);
        // the group is kept where the user belongs to it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // A group the user is not in: the new file has the user's own.
        }
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    ::close(fd);
    writePath_ = beside;
}

FileReplacement::~FileReplacement() {
    if (!committed_ && ok() && !inPlace()) ::unlink(writePath_.c_str());
}

bool FileReplacement::commit() {
    if (!ok()) return false;
    if (!syncPath(writePath_, O_RDONLY)) {
        error_ = errno;
        return false;
    }
    if (inPlace()) return committed_ = true;
    if (::rename(writePath_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        return false;
    }
    committed_ = true;
    // The rename itself reaches the disk with the folder.
    const std::string folder = directoryPart(target_);
    (void)syncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
    return true;
}

bool FileReplacement::replaceWith(const std::string& path, std::string_view content, unsigned newFileMode) {
    FileReplacement replacement(path, newFileMode);
    if (!replacement.ok()) return false;
    const int fd = ::open(replacement.writePath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    bool written = true;
    for (size_t done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += size_t(n);
    }
    written = ::close(fd) == 0 && written;
    return written && replacement.commit();
}

} // namespace plat
