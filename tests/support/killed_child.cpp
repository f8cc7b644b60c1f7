/*
 * Forks, runs this executable again with a filter for one test, and kills it once a byte arrives
 * over a pipe. The environment carries the file name and the number of the pipe's descriptor
 * across the exec; pipe sets no close-on-exec flag, so that number stays valid in the new program.
 */
#include "support/killed_child.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

constexpr const char* kFileVariable = "TAV_TEST_CHILD_FILE";
constexpr const char* kPipeVariable = "TAV_TEST_CHILD_PIPE";

} // namespace

::testing::AssertionResult KillWhenReady(const std::string& test, const std::string& file) {
    int ready[2];
    if (pipe(ready) != 0) return ::testing::AssertionFailure() << "no pipe";
    const pid_t child = fork();
    if (child < 0) return ::testing::AssertionFailure() << "no child process";
    if (child == 0) {
        close(ready[0]);
        setenv(kFileVariable, file.c_str(), 1);
        setenv(kPipeVariable, std::to_string(ready[1]).c_str(), 1);
        const std::string filter = "--gtest_filter=" + test;
        execl("/proc/self/exe", "child", filter.c_str(), nullptr);
        _exit(5);
    }
    // The parent's copy of the write end must go first, or read would wait forever when the child
    // dies without writing.
    close(ready[1]);
    char done = 0;
    const bool told = read(ready[0], &done, 1) == 1;
    close(ready[0]);
    // Killed and reaped before any result is judged, so a child that ended early leaves no zombie.
    kill(child, SIGKILL);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "the child was lost";
    if (!told) return ::testing::AssertionFailure() << "the child ended before it was ready";
    if (!WIFSIGNALED(status)) return ::testing::AssertionFailure() << "the child was not killed";
    return ::testing::AssertionSuccess();
}

std::string ChildFile() {
    const char* file = std::getenv(kFileVariable);
    return file && std::getenv(kPipeVariable) ? std::string(file) : std::string();
}

void TellParentAndWait() {
    const char done = 1;
    if (write(std::atoi(std::getenv(kPipeVariable)), &done, 1) != 1) _exit(4);
    for (;;) pause();
}

} // namespace testsupport
