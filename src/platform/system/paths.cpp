// File-system helpers on POSIX.
#include "platform/system/paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plat {
namespace {

// Splits and joins path strings, finds the program, temporary and documents folders, and asks the
// system about files and disk space. The splitting functions go through fileStart, so they agree
// on where the file name begins. The program, temporary and documents folders come back ending in
// '/', so a name can be appended directly. System failures come back as an empty string, nullopt
// or a fallback folder.
std::size_t fileStart(std::string_view path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string_view::npos ? 0 : sep + 1;
}

} // namespace

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    return withSlash(std::string(folder)) + std::string(name);
}

std::string programDirectory() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        // readlink writes no terminating zero, so the string is built from the returned length.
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
    std::string name = joinPath(tempDirectory(), std::string(prefix) + "XXXXXX");
    // mkostemp writes the chosen letters over the six X's, so it needs the string's own writable
    // buffer; name then holds the real path.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);   // mode 0600
    if (fd < 0) return {};
    ::close(fd);
    return name;
}

std::string absolutePath(std::string_view path, std::string_view base) {
    if (path.empty()) return {};
    namespace fs = std::filesystem;
    const fs::path given{std::string(path)};
    fs::path folder;
    if (given.is_relative()) {
        std::error_code ec;
        folder = base.empty() ? fs::current_path(ec) : fs::path(std::string(base));
        // Without a current folder the steps start from an empty path, and the result stays
        // relative.
        if (ec) folder.clear();
    }
    // Step by step as the system walks a path: "." stays where it is; ".."
    // leaves the folder the steps so far lead to, which for a symbolic link
    // is the parent of its target, not of the link. Past a folder that does
    // not exist the rest stays as given: the system finds nothing there either.
    fs::path result = given.is_relative() ? folder : given.root_path();
    for (const fs::path& step : given.relative_path()) {
        // A path ending in '/' yields an empty last step, skipped here; the separator is put back
        // at the end.
        if (step.empty() || step == ".") continue;
        if (step != "..") {
            result /= step;
            continue;
        }
        std::error_code ec;
        const fs::path real = fs::canonical(result, ec);
        // If /data/link points to /srv/x, then "/data/link/.." becomes /srv/x and then its parent
        // /srv. At the root, ".." stays at "/".
        result = ec ? result / step : real.parent_path();
    }
    std::string text = result.string();
    // A trailing separator names a folder: it is kept as given.
    if ((path.back() == '/') && !text.empty() && text.back() != '/') text += '/';
    return text;
}

std::string recentFileDisplayName(const std::string& path, const std::string& currentFolder, std::size_t maxLength) {
    const std::string name = filePart(path);
    if (!currentFolder.empty() && directoryPart(path) == withSlash(currentFolder)) return name;
    // An empty path also returns here, which keeps path.front() below valid.
    if (path.size() <= maxLength) return path;
    constexpr std::string_view kEllipsis = "...";
    const std::size_t root = path.front() == '/' ? 1 : 0;   // the root kept before "..."
    // The 1 is the separator before the name. With a root and maxLength 30, a name of 25
    // characters just fits: 1 + 3 + 1 + 25.
    if (root + kEllipsis.size() + 1 + name.size() > maxLength) return name;
    // The tail kept after "...": from a separator on, as many folders as fit.
    std::size_t tail = path.find('/', root);
    // With maxLength 30, "/home/user/projects/deep/run.arz" has 32 characters. The tail from
    // position 5 would give 1 + 3 + 27 = 31, so the loop moves to position 10, giving
    // "/.../projects/deep/run.arz" with 26.
    while (tail != std::string::npos && root + kEllipsis.size() + (path.size() - tail) > maxLength)
        tail = path.find('/', tail + 1);
    if (tail == std::string::npos) return name;
    return path.substr(0, root) + std::string(kEllipsis) + path.substr(tail);
}

namespace {

std::string homeDirectory() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The value of `XDG_DOCUMENTS_DIR="..."` in user-dirs.dirs: a quoted path,
// absolute or starting with $HOME (the only forms the file may use).
std::optional<std::string> documentsFromUserDirs(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(file);
    std::optional<std::string> found;
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        const std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
        std::string value = line.substr(at + key.size());
        // When the last quote is at position 0 it is the opening one, so the value was never
        // closed.
        if (value.size() < 2 || value.front() != '"' || value.rfind('"') == 0) continue;
        value = value.substr(1, value.rfind('"') - 1);
        // rfind from position 0 matches only at the start, and 5 is the length of "$HOME":
        // "$HOME/Documents" becomes home + "/Documents".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value.front() == '/') found = value;   // the last line wins, as in a shell
    }
    return found;
}

} // namespace

std::string documentsDirectory() {
    const std::string home = homeDirectory();
    std::optional<std::string> named = documentsFromUserDirs(home);
    if (!named)
        if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env == '/') named = env;
    return withSlash(named && isDirectory(*named) ? *named : home);
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{u64(st.st_dev), u64(st.st_ino)};
}

std::optional<u64> freeDiskSpace(const std::string& path, std::error_code& cause) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) {
        cause = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    cause.clear();
    // f_bavail leaves out blocks reserved for root and counts in units of f_frsize, not f_bsize.
    // Widening both first keeps the product in 64 bits.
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
    // A file that exists and one that does not cannot be the same, so only two missing files go on
    // to the comparison by path.
    if (hasA != hasB) return false;
    std::error_code ec;
    // Resolves the part that exists and tidies the rest by text, so "/data/./new" and "/data/new"
    // match before the file is made. On an error the plain spellings decide.
    const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ec);
    if (ec) return a == b;
    const std::filesystem::path cb = std::filesystem::weakly_canonical(b, ec);
    return ec ? a == b : ca == cb;
}

} // namespace plat
