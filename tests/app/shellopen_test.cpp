// A file opened from the desktop while the program runs opens in the copy
// that runs: the desktop entry's command line starts the program a second
// time with the file, and that start hands the file over and ends without a
// word. In acquisition mode the running copy refuses it with its beep. A
// second start without a file, or with nothing that takes the file, still
// says that the program is running.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "app/filetypes.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/tavapp_bench.h"
#include "platform/dde/shell.h"
#include "platform/system/instancelock.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

extern char** environ;

namespace {

// The desktop entry's Exec line with `file` in the place of %f, as the
// desktop splits it into the program and its arguments.
std::vector<std::string> DesktopCommandLine(const std::string& file) {
    std::istringstream text(DesktopEntryText(TAV_PROGRAM));
    std::string line;
    while (std::getline(text, line) && line.rfind("Exec=", 0) != 0) {
    }
    std::istringstream words(line.substr(5));
    std::vector<std::string> argv;
    for (std::string w; words >> w;) argv.push_back(w == "%f" ? file : w);
    return argv;
}

// Starts the program as the desktop would and serves the running copy (this
// test's) until that start ends; false when it did not end by itself in a
// generous real time (it would then be showing a message no one answers).
bool StartFromTheDesktop(const std::string& file, int& status) {
    const std::vector<std::string> args = DesktopCommandLine(file);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    if (child < 0) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(child, &status, WNOHANG) == child) return true;
        plat::pumpEvents();
        plat::dde::poll(10);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

class ShellOpenTest : public TavAppTest {};

struct RunningCase {
    const char* name;
    bool acquisition;
};

class ShellOpenByASecondStart : public ShellOpenTest, public ::testing::WithParamInterface<RunningCase> {};

TEST_P(ShellOpenByASecondStart, EndsWithoutAWordAndTheRunningCopyAnswers) {
    ASSERT_TRUE(Start({"-Embedding"}));
    if (GetParam().acquisition) {
        app->m_LiveVideo.m_bTransformValid = 1;
        app->OnViewAcquisition();
        plat::pumpEvents();
        ASSERT_TRUE(app->m_bAcquisitionMode);
    }
    plat::clearBeepLog();
    const std::string file = TestDocumentFile("from the desktop.tst");
    int status = 0;
    ASSERT_TRUE(StartFromTheDesktop(file, status)) << "the second start did not end by itself";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_GE(TraceIndex("DdeCommand " + plat::dde::shellOpenCommand(file)), 0) << "the running copy got no open command";
    if (GetParam().acquisition) {
        EXPECT_EQ(TraceIndex("Opened "), -1) << "acquisition mode opens no file";
        ASSERT_EQ(plat::beepLog().size(), 1u);
        EXPECT_EQ(plat::beepLog()[0].frequency, 400u);
        EXPECT_EQ(plat::beepLog()[0].durationMs, 50u);
    } else {
        EXPECT_GE(TraceIndex("Opened from the desktop.tst"), 0);
        EXPECT_TRUE(plat::beepLog().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ShellOpenByASecondStart,
                         ::testing::Values(RunningCase{"Presentation", false}, RunningCase{"Acquisition", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second start's side in this process, with another holder of the lock
// and, where the row says, a server of the shell's commands.
struct SecondStartCase {
    const char* name;
    bool withFile;
    bool serverThere;
    bool toldRunning;   // 6066
};

class ShellOpenSecondStart : public ShellOpenTest, public ::testing::WithParamInterface<SecondStartCase> {};

TEST_P(ShellOpenSecondStart, SaysTheProgramRunsOnlyWhenNothingTakesTheFile) {
    const SecondStartCase& c = GetParam();
    plat::InstanceLock other;
    ASSERT_TRUE(other.acquire(plat::InstanceLock::kTavInstance));
    std::vector<std::string> got;
    plat::dde::ShellServer server;
    if (c.serverThere) {
        ASSERT_TRUE(server.enable("TAV", [&](const std::string& command) {
            got.push_back(command);
            return true;
        }));
    }
    plat::ModalScript script;
    if (c.toldRunning) script.answerMessage(plat::id::Ok, IDS_ALREADY_RUNNING);
    const std::string file = TestDocumentFile("second.tst");
    std::vector<std::string> args = {"-Embedding"};
    if (c.withFile) args.push_back(file);
    EXPECT_FALSE(Start(args));
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(script.asked().size(), c.toldRunning ? 1u : 0u);
    EXPECT_EQ(app->mainWindow(), nullptr);
    if (c.serverThere && c.withFile) {
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(plat::dde::pathOfShellOpen(got[0]), file);
    } else {
        EXPECT_TRUE(got.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellOpenSecondStart,
                         ::testing::Values(SecondStartCase{"FileHandedOver", true, true, false},
                                           SecondStartCase{"NoFile", false, true, true},
                                           SecondStartCase{"NoServer", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShellOpenCommand, ThePathComesBackWhole) {
    for (const std::string path : {"/a/b.arz", "/with \"quotes\")]/x.arz", "/a/[open(\"x\")].arz"})
        EXPECT_EQ(plat::dde::pathOfShellOpen(plat::dde::shellOpenCommand(path)), path);
    for (const std::string other : {"", "[open(\"\")]", "[print(\"/a.arz\")]", "[open(\"/a.arz\""})
        EXPECT_EQ(plat::dde::pathOfShellOpen(other), "") << other;
}

} // namespace
