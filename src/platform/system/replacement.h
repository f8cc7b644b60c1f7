#pragma once
// A whole file written beside its place and renamed into it once complete, so
// that a write cut short (a full disk, a kill, a crash of the machine) leaves
// the file that was there as it was. The replacement keeps what an update in
// place keeps: a file that may not be written (or is marked read-only, also
// for root) is refused, the new file has the old one's permissions, and a link
// stays a link (the file it leads to is replaced). The file beside gets a
// name no other file has: a file of the user's is never taken for it.
#include <string>
#include <string_view>

namespace plat {

class FileReplacement {
public:
    // `newFileMode`: the permissions of a file that did not exist yet, less
    // the user's umask.
    explicit FileReplacement(const std::string& path, unsigned newFileMode = 0666);
    // Removes the file beside unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where the content goes: the new, empty file beside the target; the
    // target itself where its folder takes no new file but the file may be
    // written. Empty when the target may not be written (error() says why).
    const std::string& writePath() const { return writePath_; }
    bool ok() const { return !writePath_.empty(); }
    bool inPlace() const { return ok() && writePath_ == target_; }
    // Puts what was written at writePath() on the disk and in the target's
    // place. False (error() says why) when that fails: the target is then as
    // it was, unless it was written in place.
    bool commit();
    // The errno of what failed; 0 when nothing did.
    int error() const { return error_; }

    // The whole file `path` replaced by `content`.
    static bool replaceWith(const std::string& path, std::string_view content, unsigned newFileMode = 0666);

private:
    std::string target_;   // the path with its links followed
    std::string writePath_;
    int error_ = 0;
    bool committed_ = false;
};

} // namespace plat
