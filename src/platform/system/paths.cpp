// File-system helpers on POSIX.
#include "platform/system/paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plat {
namespace {

std::size_t fileStart(std::string_view path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string_view::npos ? 0 : sep + 1;
}

std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

} // namespace

std::string programDirectory() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, std::size_t(n));
        const std::size_t sep = exe.rfind('/');
        if (sep != std::string::npos) return exe.substr(0, sep + 1);
    }
    if (::getcwd(buf, sizeof buf)) return withSlash(buf);
    return "./";
}

std::string directoryPart(std::string_view path) { return std::string(path.substr(0, fileStart(path))); }

std::string filePart(std::string_view path) { return std::string(path.substr(fileStart(path))); }

std::string extension(std::string_view path) {
    const std::string_view file = path.substr(fileStart(path));
    const std::size_t dot = file.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(file.substr(dot));
}

std::string tempDirectory() {
    if (const char* t = std::getenv("TMPDIR"); t && *t) return withSlash(t);
    return "/tmp/";
}

std::string createPrivateTempFile(std::string_view prefix) {
    std::string name = tempDirectory() + std::string(prefix) + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);   // mode 0600
    if (fd < 0) return {};
    ::close(fd);
    return name;
}

std::optional<u64> freeDiskSpace(const std::string& path, std::error_code& cause) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) {
        cause = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    cause.clear();
    return u64(st.f_bavail) * u64(st.f_frsize);
}

std::optional<u64> freeDiskSpace(const std::string& path) {
    std::error_code unused;
    return freeDiskSpace(path, unused);
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa {}, sb {};
    const bool hasA = ::stat(a.c_str(), &sa) == 0, hasB = ::stat(b.c_str(), &sb) == 0;
    if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (hasA != hasB) return false;
    std::error_code ec;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ec);
    if (ec) return a == b;
    const std::filesystem::path cb = std::filesystem::weakly_canonical(b, ec);
    return ec ? a == b : ca == cb;
}

} // namespace plat
