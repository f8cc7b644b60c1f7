// Path splitting with both separators, program directory, temp files, disk space.
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/paths.h"

// The directory part keeps its closing separator, which is what lets directory and file part be
// joined back into the exact input.
TEST(Paths, SplitTable) {
    struct Case { const char* path; const char* dir; const char* file; const char* ext; };
    // The last separator of either kind ends the directory, and the extension runs from the last
    // dot of the file part: "a.tar.gz" gives ".gz". A dot in a folder name does not count, so
    // "dir.x/run" has no extension.
    for (const Case& c : {Case{"C:\\data\\run.arz", "C:\\data\\", "run.arz", ".arz"},
                          Case{"/home/u/scan.ptz", "/home/u/", "scan.ptz", ".ptz"},
                          Case{"mixed/dir\\a.tar.gz", "mixed/dir\\", "a.tar.gz", ".gz"},
                          Case{"run", "", "run", ""},
                          Case{"dir.x/run", "dir.x/", "run", ""},
                          Case{"dir.x\\", "dir.x\\", "", ""},
                          Case{"name.", "", "name.", "."},
                          Case{"", "", "", ""}}) {
        EXPECT_EQ(plat::directoryPart(c.path), c.dir) << c.path;
        EXPECT_EQ(plat::filePart(c.path), c.file) << c.path;
        EXPECT_EQ(plat::extension(c.path), c.ext) << c.path;
        EXPECT_EQ(plat::directoryPart(c.path) + plat::filePart(c.path), c.path);
    }
}

TEST(Paths, ProgramDirectoryHoldsThisTestProgram) {
    const std::string dir = plat::programDirectory();
    ASSERT_FALSE(dir.empty());
    // The closing slash lets a file name be appended directly, as the access check below does.
    EXPECT_EQ(dir.back(), '/');
    // /proc/self/exe links to the running program, so the test learns its own file name without a
    // fixed text.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_EQ(::access((dir + self).c_str(), X_OK), 0) << dir << self;
}

TEST(Paths, PrivateTempFilesAreNewAndOwnerOnly) {
    // Equal prefixes must still give two different files, and both exist on disk when the calls
    // return.
    const std::string a = plat::createPrivateTempFile("tav"), b = plat::createPrivateTempFile("tav");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(plat::directoryPart(a), plat::tempDirectory());
    // rfind with position 0 can match at the start only, so this checks the prefix and leaves the
    // rest of the name open.
    EXPECT_EQ(plat::filePart(a).rfind("tav", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    ::unlink(a.c_str());
    ::unlink(b.c_str());
}

TEST(Paths, FreeDiskSpace) {
    const auto free = plat::freeDiskSpace(plat::tempDirectory());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    // A folder that cannot be queried gives no value, which keeps a failure apart from a full disk
    // with 0 bytes free.
    EXPECT_FALSE(plat::freeDiskSpace("/no/such/folder/here").has_value());
}

TEST(Paths, SameFileComparesFilesNotPathTexts) {
    const std::string dir = plat::tempDirectory() + "same-file/";
    // The folder "sub" has to exist, since the system can walk "sub/../a.arz" only through a real
    // folder.
    std::filesystem::create_directories(dir + "sub");
    const std::string a = dir + "a.arz", b = dir + "b.arz";
    // Both files are empty, so a comparison by content would wrongly call a and b the same.
    // creat() returns an open descriptor, which is closed at once.
    for (const std::string& f : {a, b}) ::close(::creat(f.c_str(), 0644));
    std::filesystem::create_hard_link(a, dir + "hard.arz");
    std::filesystem::create_symlink(a, dir + "soft.arz");
    struct Case { std::string x, y; bool same; };
    for (const Case& c : {Case{a, a, true},
                          Case{a, dir + "./a.arz", true},
                          Case{a, dir + "sub/../a.arz", true},
                          Case{a, dir + "hard.arz", true},
                          Case{a, dir + "soft.arz", true},
                          Case{a, b, false},
                          // Files not made yet: by their folder and name.
                          Case{dir + "new.arz", dir + "sub/../new.arz", true},
                          Case{dir + "new.arz", dir + "other.arz", false},
                          Case{a, dir + "new.arz", false},
                          Case{"", "", false},
                          Case{a, "", false}}) {
        EXPECT_EQ(plat::sameFile(c.x, c.y), c.same) << c.x << " / " << c.y;
        // The answer must not depend on the order of the two paths.
        EXPECT_EQ(plat::sameFile(c.y, c.x), c.same) << c.y << " / " << c.x;
    }
    std::filesystem::remove_all(dir);
}

// A step back is taken where the system takes it: after a link, in the
// folder of the link's target; a path not on the disk keeps its steps.
TEST(Paths, AbsolutePathsStepBackAsTheSystemDoes) {
    namespace fs = std::filesystem;
    // The temp directory may itself lie behind a link; resolving it first lets the expected texts
    // match the resolved results.
    const std::string dir = fs::canonical(plat::tempDirectory()).string() + "/absolute-path/";
    // Leftovers of an interrupted run would make the creation of the link fail.
    fs::remove_all(dir);
    fs::create_directories(dir + "far/deep");
    fs::create_directories(dir + "sub");
    fs::create_directory_symlink(dir + "far/deep", dir + "link");
    struct Case { std::string path, base, absolute; };
    // "link" leads to far/deep, so "link/.." is far and the result is far/x.arz; cutting the text
    // alone would give x.arz in the top folder. In the third row two steps back from far/deep
    // reach the top folder itself.
    for (const Case& c : {Case{"link/../x.arz", dir, dir + "far/x.arz"},
                          Case{dir + "link/../x.arz", "", dir + "far/x.arz"},
                          Case{dir + "link/./../../x.arz", "", dir + "x.arz"},
                          Case{"sub/../link/../x.arz", dir, dir + "far/x.arz"},
                          Case{"missing/../x.arz", dir, dir + "missing/../x.arz"}}) {
        EXPECT_EQ(plat::absolutePath(c.path, c.base), c.absolute) << c.path << " in " << c.base;
    }
    fs::remove_all(dir);
}
