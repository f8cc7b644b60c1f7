/*
 * Plays the serial device on the master side of a pseudo-terminal, while the port under test
 * reaches the slave through its mapped name. A second opening of the slave counts queued input and
 * queries the exclusive flag without taking bytes from the port. SetUpPty has to come before the
 * other calls.
 */
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/devices/serial.h"
#include "platform/system/clock.h"

bool pollFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    // poll also reports hang-ups and errors nobody asked for, so the wanted events are checked as
    // well.
    return ::poll(&p, 1, ms) > 0 && (p.revents & events);
}

void PtyTest::SetUpPty(const std::string& portName) {
    plat::Clock::setVirtual(true);
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = ptsname(master);
    observer_ = ::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(observer_, 0);
    portName_ = portName;
    plat::setSerialPortPath(portName_, slave);
}

void PtyTest::TearDown() {
    plat::setSerialPortPath(portName_, "");
    if (observer_ >= 0) ::close(observer_);
    closeMaster();
    plat::Clock::setVirtual(false);
}

namespace {

int queuedAt(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

} // namespace

void PtyTest::reply(const std::string& bytes) {
    // Counts on top of unread input: with 3 bytes queued, a reply of 5 waits for 8.
    const int target = queuedAt(observer_) + int(bytes.size());
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    // The kernel moves the bytes to the port's side a moment later; a reply
    // the test has sent is there before the port reads.
    for (int waited = 0; queuedAt(observer_) < target && waited < 1000; ++waited) ::poll(nullptr, 0, 1);
}

std::string PtyTest::received() {
    std::string s;
    // Only the first bytes are waited for; the master is non-blocking, so the loop below ends once
    // it is drained.
    if (!pollFor(master, POLLIN, 1000)) return s;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    return s;
}

bool PtyTest::lineIsExclusive() const {
    int exclusive = 0;
    EXPECT_EQ(::ioctl(observer_, TIOCGEXCL, &exclusive), 0);
    return exclusive != 0;
}

void PtyTest::closeMaster() {
    if (master >= 0) ::close(master);
    // Lets TearDown call this again after a test has already hung up.
    master = -1;
}
