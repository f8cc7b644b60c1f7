// scripts/test-as-user, as `make test` calls it, on a suite of its own: run
// by root it runs the suite again as an ordinary user, with a home, temporary
// and runtime folder of that user's, and fails when a test passes for root
// alone; run by an ordinary user it does nothing, that user's run was
// make test's own.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/test_files.h"

extern char** environ;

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
    explicit ScriptTree(const Suite& suite) : ScriptTree(suite.behindAPrivateFolder) {
        if (made()) setSuite(suite.name, suite.test);
    }
    explicit ScriptTree(bool behindAPrivateFolder) {
        std::string dir = "/tmp/tav-as-user-XXXXXX";
        if (!mkdtemp(dir.data())) return;
        top_ = dir;
        root_ = behindAPrivateFolder ? top_ / "checkout" : top_;
        fs::create_directories(root_);
        const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(top_, behindAPrivateFolder ? fs::perms::owner_all : readable);
        fs::permissions(root_, readable);
        fs::create_directories(root_ / "scripts");
        fs::copy_file(fs::path(TAV_SOURCE_DIR) / "scripts/test-as-user", root_ / "scripts/test-as-user");
        writeText(root_ / "CMakePresets.json", R"({
  "version": 6,
  "configurePresets": [{ "name": "ci", "binaryDir": "${sourceDir}/build/ci" }],
  "testPresets": [{ "name": "ci", "configurePreset": "ci", "output": { "outputOnFailure": true } }]
})");
        // Where the user's test says it has started: its shell's pid and its
        // temporary folder.
        fs::create_directories(root_ / "drop");
        fs::permissions(root_ / "drop", fs::perms::all);
    }
    // The build tree's one test, `name`, running the shell command `test`,
    // listed from a test list of the kind ctest executes.
    void setSuite(const std::string& name, const std::string& test) const {
        writeText(build() / "CTestTestfile.cmake", "include(" + (build() / "suite_tests.cmake").string() + ")\n");
        writeText(build() / "suite_tests.cmake", "add_test([=[" + name + "]=] /bin/sh -c [=[" + test + "]=])\n");
    }
    fs::path build() const { return root_ / "build/ci"; }
    fs::path drop() const { return root_ / "drop/started"; }
    ~ScriptTree() {
        std::error_code ignored;
        if (!top_.empty()) fs::remove_all(top_, ignored);
    }
    bool made() const { return !root_.empty(); }
    fs::perms topMode() const { return fs::status(top_).permissions() & fs::perms::mask; }
    // Runs the script as make test does; its exit status, its output in `log`.
    int run(std::string& log, const std::string& user = "") const {
        const pid_t pid = start(user);
        int rc = 0;
        if (pid < 0 || ::waitpid(pid, &rc, 0) != pid) return -1;
        log = this->log();
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    // Starts the script (the test user: `user`, else the script's own); its pid.
    pid_t start(const std::string& user = "") const {
        const std::string script = (root_ / "scripts/test-as-user").string();
        const char* argv[] = {script.c_str(), "1", nullptr};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("TAV_TEST_USER=", 0) != 0) env.emplace_back(*e);
        if (!user.empty()) env.push_back("TAV_TEST_USER=" + user);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, logPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, script.c_str(), &files, nullptr, const_cast<char**>(argv), envp.data());
        posix_spawn_file_actions_destroy(&files);
        return rc == 0 ? pid : -1;
    }
    std::string log() const {
        const std::vector<u8> bytes = readFile(logPath());
        return std::string(bytes.begin(), bytes.end());
    }
    // Whether the user's test has started (written its line in the drop
    // folder), waited for at most `seconds` of real time: the script runs
    // outside the test's clock.
    bool started(int seconds) const {
        for (int i = 0; i < seconds * 100; ++i) {
            std::ifstream in(drop());
            std::string line;
            if (std::getline(in, line) && !line.empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The started test's shell and its temporary folder.
    pid_t startedPid() const {
        std::ifstream in(drop());
        long pid = -1;
        in >> pid;
        return pid_t(pid);
    }
    fs::path startedTemp() const {
        std::ifstream in(drop());
        long pid = -1;
        std::string temp;
        in >> pid >> temp;
        return temp;
    }
    // Whether the folder above the checkout carries an access list beyond
    // its mode.
    bool topHasAnAccessList() const { return ::getxattr(top_.c_str(), "system.posix_acl_access", nullptr, 0) >= 0; }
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
    std::string logPath() const { return tempPath("test-as-user.log"); }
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

namespace {

// The user's test: says it has started (its shell's pid and temporary
// folder), then runs on until it is ended.
std::string waitingTest(const ScriptTree& tree) {
    return "echo \"$$ $TMPDIR\" > '" + tree.drop().string() + "'; exec sleep 60";
}

bool gone(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

// Waits (at most `seconds` of real time) for the script to end; killed
// when it does not.
bool ended(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

// What an interrupted run must not leave: the folder above the checkout
// open, a process of the user, the user's private folder, a file of the
// user's in the build tree.
void expectNothingLeft(const ScriptTree& tree, fs::perms topMode, pid_t userTest, const fs::path& userTemp) {
    EXPECT_EQ(tree.topMode(), topMode);
    EXPECT_FALSE(tree.topHasAnAccessList());
    EXPECT_TRUE(gone(userTest)) << "the user's test " << userTest << " runs on";
    EXPECT_FALSE(userTemp.empty());
    EXPECT_FALSE(fs::exists(userTemp.parent_path())) << userTemp.parent_path();
    EXPECT_EQ(tree.notRoots(), std::vector<std::string>{});
}

bool makeUser(const std::string& name, const std::string& options) {
    std::system(("userdel " + name + " >/dev/null 2>&1").c_str());
    return std::system(("useradd --no-create-home --home-dir /nonexistent " + options + " " + name).c_str()) == 0;
}

} // namespace

// A run killed outright (a CI time-out, the OOM killer) cannot clean up: the
// next run ends the user's suite it left and undoes what it changed.
TEST(TestsAsAUser, TheNextRunUndoesAKilledRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "the script runs the suite again only for root";
    ScriptTree tree(true);
    ASSERT_TRUE(tree.made());
    const fs::perms topMode = tree.topMode();
    tree.setSuite("Waits", waitingTest(tree));
    const pid_t script = tree.start();
    ASSERT_GT(script, 0);
    ASSERT_TRUE(tree.started(60)) << tree.log();
    ::kill(script, SIGKILL);
    ::waitpid(script, nullptr, 0);
    const pid_t userTest = tree.startedPid();
    const fs::path userTemp = tree.startedTemp();

    tree.setSuite("Passes", "true");
    std::string log;
    EXPECT_EQ(tree.run(log), 0) << log;
    expectNothingLeft(tree, topMode, userTest, userTemp);
}

// Stopped by a signal (a CI cancel, a hang-up, Ctrl+C), the script ends the
// user's suite and waits for it before it hands anything back.
TEST(TestsAsAUser, ASignalEndsTheUsersSuiteFirst) {
    if (::geteuid() != 0) GTEST_SKIP() << "the script runs the suite again only for root";
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        ScriptTree tree(true);
        ASSERT_TRUE(tree.made());
        const fs::perms topMode = tree.topMode();
        tree.setSuite("Waits", waitingTest(tree));
        const pid_t script = tree.start();
        ASSERT_GT(script, 0);
        ASSERT_TRUE(tree.started(60)) << tree.log();
        ::kill(script, signal);
        EXPECT_TRUE(ended(script, 30)) << tree.log();
        expectNothingLeft(tree, topMode, tree.startedPid(), tree.startedTemp());
    }
}

// An existing account of the test user's name that someone could log into,
// or that is an ordinary user's, is refused before anything is changed.
TEST(TestsAsAUser, AnAccountSomeoneCouldUseIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "the script runs the suite again only for root";
    struct Account {
        const char* name;
        const char* options;   // useradd's
        const char* said;
    };
    const Account accounts[] = {
        {"tav-login-shell", "--system --shell /bin/sh", "has the login shell '/bin/sh'"},
        {"tav-password", "--system --shell /usr/sbin/nologin --password '$6$salt$c2FsdGVkaGFzaA'", "has a password that works"},
        {"tav-ordinary", "--shell /usr/sbin/nologin", "is not a system account"},
    };
    for (const Account& account : accounts) {
        SCOPED_TRACE(account.name);
        ScriptTree tree(true);
        ASSERT_TRUE(tree.made());
        const fs::perms topMode = tree.topMode();
        tree.setSuite("Runs", "echo \"$$ $TMPDIR\" > '" + tree.drop().string() + "'");
        ASSERT_TRUE(makeUser(account.name, account.options));
        std::string log;
        EXPECT_EQ(tree.run(log, account.name), 1) << log;
        std::system((std::string("userdel ") + account.name).c_str());
        EXPECT_NE(log.find(std::string("test-as-user: ") + account.name + " " + account.said), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(tree.drop())) << "the suite ran as " << account.name;
        EXPECT_EQ(tree.topMode(), topMode);
        EXPECT_FALSE(tree.topHasAnAccessList());
        EXPECT_EQ(tree.notRoots(), std::vector<std::string>{});
    }
}

// The user may write only what nothing run by root reads as code or follows
// afterwards: not the test lists ctest executes, not the folder of the fuzz
// replays' programs; a link it leaves in ctest's folder goes.
TEST(TestsAsAUser, TheUserLeavesNothingThatRootRunsLater) {
    if (::geteuid() != 0) GTEST_SKIP() << "the script runs the suite again only for root";
    ScriptTree tree(true);
    ASSERT_TRUE(tree.made());
    const fs::path build = tree.build();
    fs::create_directories(build / "tests/fuzz/tmp");
    writeText(build / "tests/fuzz/replay_x", "#!/bin/sh\n");
    fs::permissions(build / "tests/fuzz/replay_x", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string b = build.string();
    tree.setSuite("Plants", "echo 'message(planted)' >> '" + b + "/suite_tests.cmake'; ln -s /etc/passwd '" + b +
                                "/Testing/planted'; rm -f '" + b + "/tests/fuzz/replay_x' && echo planted > '" + b +
                                "/tests/fuzz/replay_x'; touch '" + b + "/tests/fuzz/tmp/left'; true");
    std::ifstream before(build / "suite_tests.cmake");
    const std::string lists((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    std::string log;
    EXPECT_EQ(tree.run(log), 0) << log;
    std::ifstream after(build / "suite_tests.cmake");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), lists);
    EXPECT_FALSE(fs::exists(fs::symlink_status(build / "Testing/planted")));
    const std::vector<u8> program = readFile((build / "tests/fuzz/replay_x").string());
    EXPECT_EQ(std::string(program.begin(), program.end()), "#!/bin/sh\n");
    // What the user may write, it wrote: the replays' temporary folder.
    EXPECT_TRUE(fs::exists(build / "tests/fuzz/tmp/left"));
    EXPECT_EQ(tree.notRoots(), std::vector<std::string>{});
}
