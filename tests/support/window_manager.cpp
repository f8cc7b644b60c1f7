#include "support/window_manager.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

constexpr int kStartMs = 20000;   // a loaded machine may take its time

std::string gDisplay;

// Starts `argv` as a child that dies with this process, whatever ends it.
pid_t spawn(const std::vector<std::string>& argv, int keepFd = -1) {
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0) return child;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(3);
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    // Their chatter (the displays Xvfb tried first, openbox's notes) is no
    // test's output: a server or manager that fails is reported by SetUp.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Reads from `fd` until a line ends or `ms` pass; false on timeout or end.
bool readLine(int fd, std::string& line, int ms) {
    char c = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n != 1) return false;
        if (c == '\n') return true;
        line += c;
    }
}

void end(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

} // namespace

const std::string& WindowManagerDesktop::Display() { return gDisplay; }

::testing::Environment* UseWindowManagerDesktop() {
    static ::testing::Environment* const desktop = ::testing::AddGlobalTestEnvironment(new WindowManagerDesktop);
    return desktop;
}

void WindowManagerDesktop::SetUp() {
    // The server says its display on a pipe once it takes connections.
    int displayPipe[2];
    ASSERT_EQ(pipe2(displayPipe, O_CLOEXEC), 0);
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    server_ = spawn({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", screen, "-nolisten",
                     "tcp", "-noreset"},
                    displayPipe[1]);
    close(displayPipe[1]);
    std::string number;
    const bool up = readLine(displayPipe[0], number, kStartMs);
    close(displayPipe[0]);
    ASSERT_TRUE(up && !number.empty()) << "Xvfb did not start (scripts/install-deps installs it)";
    gDisplay = ":" + number;
    setenv("DISPLAY", gDisplay.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    // openbox runs its start-up command once it manages the screen; the
    // command writes into a pipe of this folder.
    const std::string fifo = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/openbox-ready";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const int ready = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(ready, 0);
    manager_ = spawn({"openbox", "--sm-disable", "--startup", "sh -c 'echo managed > " + fifo + "'"});
    // No writer has opened the pipe yet: the read waits for the line.
    std::string said;
    const bool managed = readLine(ready, said, kStartMs) && said == "managed";
    close(ready);
    unlink(fifo.c_str());
    ASSERT_TRUE(managed) << "openbox did not start on " << gDisplay << " (scripts/install-deps installs it)";
}

void WindowManagerDesktop::TearDown() {
    end(manager_);
    end(server_);
}

std::string RunOnDisplay(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, size_t(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

std::vector<unsigned long> RootWindows(const std::string& property) {
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400007, 0x600003"
    const std::string text = RunOnDisplay("xprop", {"-root", property});
    std::vector<unsigned long> order;
    const size_t hash = text.find('#');
    if (hash == std::string::npos) return order;
    std::istringstream in(text.substr(hash + 1));
    for (std::string id; std::getline(in, id, ',');) order.push_back(std::strtoul(id.c_str(), nullptr, 16));
    return order;
}

std::vector<unsigned long> StackingOrder() { return RootWindows("_NET_CLIENT_LIST_STACKING"); }

bool SettleWindowManager() {
    // The window manager handles a client's requests in the order it made
    // them: once it has taken in a window mapped now, it has handled every
    // request made before.
    QWidget marker(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    marker.setGeometry(0, 0, 1, 1);
    marker.show();
    const unsigned long id = marker.winId();
    return QTest::qWaitFor(
        [id] {
            const std::vector<unsigned long> order = StackingOrder();
            return std::find(order.begin(), order.end(), id) != order.end();
        },
        kStartMs);
}

QRect FrameOf(const QWidget* w) {
    const QWindow* window = w->windowHandle();
    return window ? window->frameGeometry() : w->geometry();
}

bool Framed(const QWidget* w) {
    const QWindow* window = w->windowHandle();
    return window && !window->frameMargins().isNull();
}

std::string WindowManagerState(unsigned long window) {
    std::ostringstream id;
    id << "0x" << std::hex << window;
    return RunOnDisplay("xprop", {"-id", id.str(), "_NET_WM_STATE"});
}

} // namespace testsupport
