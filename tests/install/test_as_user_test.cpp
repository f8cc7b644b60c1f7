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
    bool behindAPrivateFolder;   // the checkout lies in a folder of mode 0700, as under /root
};

const char kUsesPrivateFolders[] = R"sh(test "$(id -u)" -ne 0 && touch "$HOME/h" "$TMPDIR/t" "$XDG_RUNTIME_DIR/r")sh";

const Suite kSuites[] = {
    {"PrivateFolders", kUsesPrivateFolders, true, false},
    {"NeedsRoot", R"sh(test "$(id -u)" -eq 0)sh", false, false},
    {"CheckoutInAPrivateFolder", kUsesPrivateFolders, true, true},
};

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A source tree with the script, the ci presets and a configured build tree
// of one test, in a folder any user may read (the user's run reads it), or in
// a folder of such a tree's inside one that only its owner may enter.
class ScriptTree {
public:
    explicit ScriptTree(const Suite& suite) {
        std::string dir = "/tmp/tav-as-user-XXXXXX";
        if (!mkdtemp(dir.data())) return;
        top_ = dir;
        root_ = suite.behindAPrivateFolder ? top_ / "checkout" : top_;
        fs::create_directories(root_);
        const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(top_, suite.behindAPrivateFolder ? fs::perms::owner_all : readable);
        fs::permissions(root_, readable);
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
        if (!top_.empty()) fs::remove_all(top_, ignored);
    }
    bool made() const { return !root_.empty(); }
    fs::perms topMode() const { return fs::status(top_).permissions() & fs::perms::mask; }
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
    fs::path top_;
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
        const fs::perms topMode = tree.topMode();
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
        // What the user wrote in the build tree is the tree owner's again, and
        // a private folder above the tree is private again.
        EXPECT_EQ(tree.notRoots(), std::vector<std::string>{});
        EXPECT_EQ(tree.topMode(), topMode);
    }
}
