#pragma once
// File-system helpers: the program's directory, path splitting, temporary
// files and free disk space. Stored paths may come from the original platform,
// so the splitting helpers accept both '/' and '\' as separators.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/base/types.h"

namespace plat {

// The directory of the running program with a trailing '/', from
// /proc/self/exe; the current directory (also with '/') when it is unknown.
std::string programDirectory();

// `folder` with a trailing '/' ("" gives "/").
std::string withSlash(std::string folder);
// `name` in `folder`, whether the folder was given with its trailing '/' or
// without: ("/data", "run.arz") and ("/data/", "run.arz") give
// "/data/run.arz"; an empty folder gives `name` as it is.
std::string joinPath(std::string_view folder, std::string_view name);

// "C:\data\run.arz" -> "C:\data\" ; "run.arz" -> "" (the separator is kept,
// so directoryPart(p) + filePart(p) == p).
std::string directoryPart(std::string_view path);
// "C:\data\run.arz" -> "run.arz"
std::string filePart(std::string_view path);
// The extension of the file part with its dot: "run.arz" -> ".arz",
// "a.tar.gz" -> ".gz", "run" -> "", "dir.x/run" -> "".
std::string extension(std::string_view path);

// The folder for temporary files with a trailing '/': $TMPDIR, else /tmp.
std::string tempDirectory();
// Creates a new empty file only this user may read and write (mode 0600) in
// the temporary folder, its name starting with `prefix`; returns its path,
// or an empty string when it cannot be created.
std::string createPrivateTempFile(std::string_view prefix);

// `path` made absolute against `base` (an absolute folder; empty: the
// process's current folder), its steps taken as the system takes them: "./"
// goes, "a/.." leads where the system's "a/.." leads (for a link, the parent
// of its target), found on the disk wherever "a" exists. Other links stay
// as named. An empty path stays empty.
std::string absolutePath(std::string_view path, std::string_view base = {});

// How a recent-file entry names `path` in a menu: a file in `currentFolder`
// (the folder the program works in, with or without its trailing '/') by
// its name alone; any other by its path, and a path longer than `maxLength`
// characters with folders after the root replaced by "..." from the left
// until it fits ("/.../deep/run.arz"), or by the name alone when even the
// root, "..." and the name are too long.
std::string recentFileDisplayName(const std::string& path, const std::string& currentFolder,
                                  std::size_t maxLength = 30);

// The user's documents folder with a trailing '/', as xdg-user-dir names
// it: XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (else of the
// environment), else the home folder. A named folder that does not exist
// gives the home folder.
std::string documentsDirectory();

// What a file is, whatever its name: its device and inode.
struct FileIdentity {
    u64 device = 0;
    u64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file `path` names now; nothing when there is none.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// Whether both paths name one file, whatever their spellings: one device and
// inode when both exist, else the same canonical path (a file not made yet
// in a folder that exists). Empty paths name no file.
bool sameFile(const std::string& a, const std::string& b);

// Bytes available to this user on the file system holding `path`;
// nullopt when the query fails, with `cause` saying why.
std::optional<u64> freeDiskSpace(const std::string& path, std::error_code& cause);
std::optional<u64> freeDiskSpace(const std::string& path);

} // namespace plat
