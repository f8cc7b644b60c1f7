// Single-instance lock on flock.
#include "platform/system/instancelock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/system/paths.h"

namespace plat {

// Keeps one holder per name by taking a non-blocking exclusive flock on a file derived from that
// name. tryAcquire stores the descriptor only once the lock is held, so fd_ >= 0 is the state that
// release and the destructor go by.
std::string InstanceLock::lockPath(std::string_view name) {
    std::string dir;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) {
        dir = r;
        if (dir.back() != '/') dir += '/';
    } else {
        dir = joinPath(tempDirectory(), "tav-" + std::to_string(::getuid()) + "-");
    }
    return dir + std::string(name) + ".lock";
}

InstanceLock::Result InstanceLock::tryAcquire(std::string_view name) {
    if (fd_ >= 0) {
        if (name_ == name) return Result::Acquired;
        release();
    }
    const std::string path = lockPath(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::CannotCreate;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may overwrite errno. EWOULDBLOCK means another open descriptor
        // has the lock; other errors count as CannotCreate.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::HeldElsewhere : Result::CannotCreate;
    }
    fd_ = fd;
    name_ = std::string(name);
    return Result::Acquired;
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    name_.clear();
}

InstanceLock::~InstanceLock() { release(); }

} // namespace plat
