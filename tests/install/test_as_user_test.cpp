// scripts/test-as-user, as `make test` calls it, on a suite of its own: run
// by root it runs the suite again as an ordinary user, with a home, temporary
// and runtime folder of that user's, and fails when a test passes for root
// alone; run by an ordinary user it does nothing, that user's run was
// make test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

struct Suite {
    const char* name;
    const char* test;   // the test's shell command
    bool passesAsAUser;
};

const Suite kSuites[] = {
    {"PrivateFolders", R"sh(test "$(id -u)" -ne 0 && touch "$HOME/h" "$TMPDIR/t" "$XDG_RUNTIME_DIR/r")sh", true},
    {"NeedsRoot", R"sh(test "$(id -u)" -eq 0)sh", false},
};

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A source tree with the script, the ci presets and a configured build tree
// of one test, in a folder any user may read (the user's run reads it).
class ScriptTree {
public:
    explicit ScriptTree(const Suite& suite) {
        std::string dir = "/tmp/tav-as-user-XXXXXX";
        if (!mkdtemp(dir.data())) return;
        root_ = dir;
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(root_ / "scripts");
        fs::copy_file(fs::path(TAV_SOURCE_DIR) / "scripts/test-as-user", root_ / "scripts/test-as-user");
        writeText(root_ / "CMakePresets.json", R"({
  "version": 6,
  "configurePresets": [{ "name": "ci", "binaryDir": "${sourceDir}/build/ci" }],
  "testPresets": [{ "name": "ci", "configurePreset": "ci", "output": { "outputOnFailure": true } }]
})");
        writeText(root_ / "build/ci/CTestTestfile.cmake", std::string("add_test([=[") + suite.name +
                                                               "]=] /bin/sh -c [=[" + suite.test + "]=])\n");
    }
    ~ScriptTree() {
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }
    bool made() const { return !root_.empty(); }
    // Runs the script as make test does; its exit status, its output in `log`.
    int run(std::string& log) const {
        const std::string out = tempPath("test-as-user.log");
        const int rc = std::system(("'" + (root_ / "scripts/test-as-user").string() + "' 1 >'" + out + "' 2>&1").c_str());
        const std::vector<u8> bytes = readFile(out);
        log.assign(bytes.begin(), bytes.end());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    // Files of the build tree that are not root's after the run.
    std::vector<std::string> notRoots() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root_ / "build")) {
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) == 0 && st.st_uid != 0) found.push_back(entry.path().string());
        }
        return found;
    }

private:
    fs::path root_;
};

} // namespace

// As root: the suite runs as the user and the script's status is the user
// run's. As an ordinary user: the script runs nothing and passes.
TEST(TestsAsAUser, RootRunsTheSuiteAgainAsAnOrdinaryUser) {
    const bool root = ::geteuid() == 0;
    for (const Suite& suite : kSuites) {
        SCOPED_TRACE(suite.name);
        ScriptTree tree(suite);
        ASSERT_TRUE(tree.made());
        std::string log;
        const int rc = tree.run(log);
        if (!root) {
            EXPECT_EQ(rc, 0) << log;
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_EQ(rc == 0, suite.passesAsAUser) << log;
        EXPECT_NE(log.find(suite.name), std::string::npos) << log;
        if (!suite.passesAsAUser) {
            EXPECT_NE(log.find("fail as an ordinary user"), std::string::npos) << log;
        }
        // What the user wrote in the build tree is the tree owner's again.
        EXPECT_EQ(tree.notRoots(), std::vector<std::string>{});
    }
}
