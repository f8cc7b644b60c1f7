/*
 * Gives the program serial ports on top of POSIX terminals, and pseudo-terminal pairs whose master
 * can play the device at the far end. A port name is resolved to a path, checked against the
 * pseudo-terminals-only rule, opened non-blocking and put in raw mode; reads and writes then build
 * their time-outs themselves from short polls on the layer's clock. Between polls they run the
 * registered pumps, which lets simulated devices in the same thread answer while a port waits.
 * Port paths, pumps and the refusal handler are process-wide and have no lock.
 */
#include "platform/devices/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/settings.h"

namespace plat {

namespace {

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string_view stripDevicePrefix(std::string_view name) {
    if (name.substr(0, 4) == "\\\\.\\") name.remove_prefix(4);
    return name;
}

// Paths set by setSerialPortPath, keyed by the port name in capitals and without its device
// prefix. Look-ups must form the key the same way.
std::map<std::string, std::string>& portMap() {
    static std::map<std::string, std::string> m;
    return m;
}

struct Pumps {
    std::map<i32, std::function<void()>> fns;
    i32 next = 1;
};
Pumps& pumps() {
    static Pumps p;
    return p;
}

std::function<void(const std::string&)>& refusedDeviceHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

// The variable is read at each call, so a change takes effect at the next open. Unset, empty and
// exactly "0" mean off; other values mean on.
bool pseudoTerminalsOnly() {
    const char* only = std::getenv("TAV_PSEUDO_TERMINALS_ONLY");
    return only && *only && std::string_view(only) != "0";
}

// Unix98 pseudo-terminals: the slaves' majors and the multiplexer's number.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorCount = 8;
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;

// Slaves have majors 136 to 143; the multiplexer is recognised by major and minor together,
// because other terminals share its major.
bool isPseudoTerminal(dev_t device) {
    const unsigned ma = major(device);
    if (ma >= kPtySlaveMajorFirst && ma < kPtySlaveMajorFirst + kPtySlaveMajorCount) return true;
    return ma == kPtmxMajor && minor(device) == kPtmxMinor;
}

// A character or block device other than a pseudo-terminal, wherever its
// node lies (a node made outside /dev, a link to one, a container's devices
// mounted elsewhere): what counts is the file, not its name.
bool isMachineDevice(const struct stat& st) {
    if (S_ISBLK(st.st_mode)) return true;
    return S_ISCHR(st.st_mode) && !isPseudoTerminal(st.st_rdev);
}

// The refusal: to the handler when one is set, else the process aborts.
bool refuse(const std::string& path) {
    // A handler that returns leads to true, which the callers turn into a failed open with EPERM.
    // Without a handler this function does not return.
    if (refusedDeviceHandler()) {
        refusedDeviceHandler()(path);
        return true;
    }
    std::fprintf(stderr, "serial port: %s is a device of this machine; this process may open pseudo-terminals only\n",
                 path.c_str());
    std::abort();
}

// Refuses, in a process that may open pseudo-terminals only, a path that
// leads to any other device, before it is opened. Links are followed.
bool refusedDevice(const std::string& path) {
    struct stat st {};
    // A path that cannot be examined is not refused here: the open that follows fails with its own
    // error, or the opened file is checked again.
    if (!pseudoTerminalsOnly() || ::stat(path.c_str(), &st) != 0 || !isMachineDevice(st)) return false;
    return refuse(path);
}

// The same on the opened file: the path may have been replaced between the
// look and the open.
bool refusedOpenedDevice(int fd, const std::string& path) {
    struct stat st {};
    if (!pseudoTerminalsOnly()) return false;
    // Unlike the check by path, a failed fstat leads to the refusal, since the file is already
    // open and its kind unknown.
    if (::fstat(fd, &st) == 0 && !isMachineDevice(st)) return false;
    return refuse(path);
}

void runPumps() {
    // Copy: a pump may add or remove pumps.
    std::vector<std::function<void()>> fns;
    // Runs in the order of the ids, which is the order in which the pumps were added.
    for (auto& [id, fn] : pumps().fns) fns.push_back(fn);
    for (auto& fn : fns) fn();
}

struct BaudEntry {
    i32 baud;
    speed_t code;
};
// The rates a port can have: the parser, getSettings and setSettings share this table, so a new
// rate needs an entry here alone.
const BaudEntry kBauds[] = {{110, B110},     {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
                            {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
                            {115200, B115200}};

// The port's time-outs run on the layer's clock. On a virtual clock a wait
// still gives the kernel a moment per slice to move bytes across a
// pseudo-terminal, then moves the clock on by the slice, so that a time-out
// of seconds passes in a fraction of one and every run waits the same.
i64 nowMs() { return Clock::now() / Clock::fromMs(1); }
i64 msSince(i64 startMs) { return nowMs() - startMs; }

int pollSlice(pollfd& p, int sliceMs) {
    if (!Clock::isVirtual()) return ::poll(&p, 1, sliceMs);
    const timespec moment{0, 200'000};
    const int r = ::ppoll(&p, 1, &moment, nullptr);
    // The clock moves just when nothing was ready; data that is there costs no virtual time. A
    // wait of 100 ms takes 20 slices of 5 ms, each at most about 0.2 ms of kernel waiting, so
    // about 4 ms in reality.
    if (r == 0) Clock::advance(Clock::fromMs(sliceMs));
    return r;
}

// Waits up to `ms` (negative: no limit) for the fd to become ready, running
// the pumps in between. Returns the poll revents, 0 on time-out.
short waitReady(int fd, short events, i64 ms) {
    const i64 start = nowMs();
    for (;;) {
        runPumps();
        pollfd p{fd, events, 0};
        // Slices are at most 5 ms, even without a limit, so that the pumps run often enough to
        // produce what is being waited for. On a virtual clock a wait of 12 ms goes in slices of
        // 5, 5 and 2.
        const i64 left = ms < 0 ? 5 : ms - msSince(start);
        const int slice = int(std::max<i64>(0, std::min<i64>(left, 5)));
        const int r = pollSlice(p, slice);
        if (r > 0) return p.revents;
        // An interrupted poll is no error; it goes on to the deadline test and then round again.
        if (r < 0 && errno != EINTR) return POLLERR;
        // At the deadline the pumps run once more and the fd gets a look without waiting, so that
        // bytes a pump delivers at the last moment still count.
        if (ms >= 0 && msSince(start) >= ms) {
            runPumps();
            pollfd q{fd, events, 0};
            return ::poll(&q, 1, 0) > 0 ? q.revents : 0;
        }
    }
}

} // namespace

// Reads items such as "baud=9600 parity=n data=8 stop=1", in any order and letter case. It works
// on a copy: keys not named keep their value, and one bad item leaves the caller's settings
// untouched. Of a repeated key the last one wins.
bool parseSerialSettings(std::string_view text, SerialLineSettings& settings) {
    SerialLineSettings s = settings;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        const std::string_view item = text.substr(i, j - i);
        i = j;
        const size_t eq = item.find('=');
        // Both the sign and a value are required; "baud=" and "baud" fail. Blanks around the sign
        // split the item and fail too.
        if (eq == std::string_view::npos || eq + 1 >= item.size()) return false;
        const std::string key = upper(item.substr(0, eq));
        const std::string value = upper(item.substr(eq + 1));
        int n = 0;
        bool numeric = !value.empty();
        for (char c : value) {
            // The bound is tested before the next digit is added, so n reaches at most 100000009
            // and cannot overflow an int.
            if (!std::isdigit(static_cast<unsigned char>(c)) || n > 10000000) { numeric = false; break; }
            n = n * 10 + (c - '0');
        }
        if (key == "BAUD") {
            bool known = false;
            for (const BaudEntry& b : kBauds) known = known || (numeric && b.baud == n);
            if (!known) return false;
            s.baud = n;
        } else if (key == "PARITY") {
            if (value != "N" && value != "E" && value != "O") return false;
            s.parity = value[0];
        } else if (key == "DATA") {
            if (!numeric || n < 5 || n > 8) return false;
            s.dataBits = n;
        } else if (key == "STOP") {
            if (!numeric || (n != 1 && n != 2)) return false;
            s.stopBits = n;
        } else {
            return false;
        }
    }
    settings = s;
    return true;
}

void setRefusedDeviceHandler(std::function<void(const std::string& path)> handler) {
    refusedDeviceHandler() = std::move(handler);
}

// The first source that knows the name decides: an absolute path stands for itself, then come the
// paths set by the program, the machine settings and last the COM rule. An empty result means an
// unknown port, which open() reports as ENOENT.
std::string serialPortPath(std::string_view name) {
    const std::string_view bare = stripDevicePrefix(name);
    if (!bare.empty() && bare[0] == '/') return std::string(bare);
    const std::string key = upper(bare);
    auto it = portMap().find(key);
    if (it != portMap().end()) return it->second;
    if (auto configured = machineSettings().readString("Serial Ports", key); configured && !configured->empty())
        return *configured;
    if (key.size() > 3 && key.substr(0, 3) == "COM") {
        int n = 0;
        for (char c : key.substr(3)) {
            // The bound keeps n small however long the digits are. COM10 becomes /dev/ttyS9, as
            // the device numbers start at 0; COM0 and names with other characters after COM give
            // no path.
            if (!std::isdigit(static_cast<unsigned char>(c)) || n > 1000) return {};
            n = n * 10 + (c - '0');
        }
        if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
    }
    return {};
}

// An empty path removes the entry, and the name is again resolved from the settings or the COM
// rule.
void setSerialPortPath(std::string_view name, std::string path) {
    const std::string key = upper(stripDevicePrefix(name));
    if (path.empty()) portMap().erase(key);
    else portMap()[key] = std::move(path);
}

i32 addSerialPump(std::function<void()> pump) {
    const i32 id = pumps().next++;
    pumps().fns[id] = std::move(pump);
    return id;
}

void removeSerialPump(i32 id) { pumps().fns.erase(id); }

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(std::string_view name) {
    // A port that is open is given up first, even when the new name then turns out to be unusable.
    close();
    const std::string path = serialPortPath(name);
    if (path.empty()) {
        error_ = ENOENT;
        return false;
    }
    if (refusedDevice(path)) {
        error_ = EPERM;
        return false;
    }
    // Non-blocking, so that neither the open nor a later read or write can hang outside the
    // time-outs kept here. O_NOCTTY keeps the line from becoming the process's controlling
    // terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    if (refusedOpenedDevice(fd, path)) {
        ::close(fd);
        error_ = EPERM;
        return false;
    }
    termios t{};
    if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
        error_ = isatty(fd) ? errno : ENOTTY;
        ::close(fd);
        return false;
    }
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        // Exclusive use is best effort (pseudo-terminals may refuse it).
    }
    // Raw mode turns off echo, line editing and the translation of line ends, which would alter
    // binary data. CLOCAL makes the line ignore the modem's carrier signal, and CREAD enables the
    // receiver.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // With both at 0 a read returns at once with what is there; the waiting is left to
    // waitReady().
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
    fd_ = fd;
    error_ = 0;
    return true;
}

void SerialPort::close() {
    if (fd_ >= 0) {
        // The claim to exclusive use ends with the port: a line that stays
        // open elsewhere (the far end of a pseudo-terminal keeps it open)
        // would otherwise refuse the next port (root alone gets past it).
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    fd_ = -1;
}

bool SerialPort::getSettings(SerialLineSettings& settings) {
    termios t{};
    if (fd_ < 0 || tcgetattr(fd_, &t) != 0) {
        error_ = fd_ < 0 ? EBADF : errno;
        return false;
    }
    // A speed that is not in the table leaves the caller's baud value as it was.
    const speed_t speed = cfgetospeed(&t);
    for (const BaudEntry& b : kBauds)
        if (b.code == speed) settings.baud = b.baud;
    settings.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
    switch (t.c_cflag & CSIZE) {
    case CS5: settings.dataBits = 5; break;
    case CS6: settings.dataBits = 6; break;
    case CS7: settings.dataBits = 7; break;
    default: settings.dataBits = 8; break;
    }
    settings.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return true;
}

bool SerialPort::setSettings(const SerialLineSettings& s) {
    termios t{};
    if (fd_ < 0 || tcgetattr(fd_, &t) != 0) {
        error_ = fd_ < 0 ? EBADF : errno;
        return false;
    }
    speed_t code = 0;
    bool known = false;
    // Rate, data bits and stop bits are checked before anything is changed, so a rejected request
    // leaves the line as it is.
    for (const BaudEntry& b : kBauds)
        if (b.baud == s.baud) { code = b.code; known = true; }
    if (!known || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2)) {
        error_ = EINVAL;
        return false;
    }
    cfsetispeed(&t, code);
    cfsetospeed(&t, code);
    // The old bits must go first: the character size is a field of several bits, and setting a new
    // size over an old one would mix the two. Odd parity needs PARENB as well as PARODD.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= s.dataBits == 5 ? CS5 : s.dataBits == 6 ? CS6 : s.dataBits == 7 ? CS7 : CS8;
    if (s.parity == 'E') t.c_cflag |= PARENB;
    if (s.parity == 'O') t.c_cflag |= PARENB | PARODD;
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    if (tcsetattr(fd_, TCSANOW, &t) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

// Running out of time is not a failure: the result is true and `done` tells how many bytes went
// out, so callers must compare it with `count`. False means a closed port or an error on the line.
bool SerialPort::write(const void* data, u32 count, u32& done) {
    done = 0;
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    // Computed in 64 bits because the product of two 32-bit values may not fit in 32. With a
    // multiplier of 2, a constant of 100 and 50 bytes the limit is 200 ms; with both at 0 there is
    // no limit.
    const u64 totalMs = u64(timeouts_.writeTotalMultiplier) * count + timeouts_.writeTotalConstant;
    const bool limited = timeouts_.writeTotalMultiplier != 0 || timeouts_.writeTotalConstant != 0;
    const i64 start = nowMs();
    const auto* p = static_cast<const u8*>(data);
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, count - done);
        if (n > 0) {
            done += u32(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            error_ = errno;
            return false;
        }
        // The time left is worked out anew in each round, so partial writes do not extend the
        // total.
        const i64 left = limited ? i64(totalMs) - msSince(start) : -1;
        if (limited && left <= 0) break;
        const short ev = waitReady(fd_, POLLOUT, left);
        if (ev & (POLLERR | POLLNVAL)) {
            error_ = EIO;
            return false;
        }
        if (!(ev & POLLOUT) && limited && msSince(start) >= i64(totalMs)) break;
    }
    runPumps();   // let the far end see the bytes at once
    return true;
}

// Returns true with fewer bytes, possibly none, when a time limit passes or the far end is gone.
// Two limits apply: one for the whole call and one for the gap between bytes. When neither is set,
// it waits until `count` bytes have come.
bool SerialPort::read(void* buffer, u32 count, u32& done) {
    done = 0;
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    const bool totalLimited = timeouts_.readTotalMultiplier != 0 || timeouts_.readTotalConstant != 0;
    const i64 totalMs = i64(u64(timeouts_.readTotalMultiplier) * count + timeouts_.readTotalConstant);
    const i64 start = nowMs();
    i64 lastByte = start;
    auto* p = static_cast<u8*>(buffer);
    for (;;) {
        // Pumps run before the read so that an answer they produce is picked up in the same round.
        runPumps();
        const ssize_t n = ::read(fd_, p + done, count - done);
        if (n > 0) {
            done += u32(n);
            lastByte = nowMs();
            if (done == count) break;
            continue;
        }
        // EIO is let through because a terminal may report it once its far end has closed; the
        // poll below then sees the hang-up and ends the read with the bytes received so far.
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
            error_ = errno;
            return false;
        }
        // Reached with a request for 0 bytes, which would otherwise wait for data it has no room
        // for.
        if (done == count) break;
        // Time left under the total and the interval limits, if any.
        bool limited = false;
        i64 left = 0;
        if (totalLimited) {
            limited = true;
            left = totalMs - msSince(start);
        }
        // The gap limit starts with the first byte; until then just the total counts. With an
        // interval of 20 ms, the last byte 5 ms ago and 300 ms left of the total, the wait is 15
        // ms.
        if (timeouts_.readInterval != 0 && done > 0) {
            const i64 interval = i64(timeouts_.readInterval) - msSince(lastByte);
            left = limited ? std::min(left, interval) : interval;
            limited = true;
        }
        if (limited && left <= 0) break;
        // A wait that times out does not end the read by itself: the loop tries the fd once more
        // and then leaves through the test above.
        const short ev = waitReady(fd_, POLLIN, limited ? left : -1);
        if (ev & POLLNVAL) {
            error_ = EBADF;
            return false;
        }
        // POLLIN is looked at first, so bytes that arrived before a hang-up are still read.
        if (!(ev & POLLIN) && (ev & (POLLHUP | POLLERR))) break;   // nobody at the other end
    }
    return true;
}

bool SerialPort::clearErrors(u32& errors) {
    errors = 0;
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    // The value 1 just says that poll reported an error, not which one. A hang-up does not count.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLNVAL))) errors = 1;
    return true;
}

bool SerialPort::purge(u32 flags) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    // The abort and clear bits of a direction have the same effect.
    const bool rx = flags & (kSerialPurgeRxAbort | kSerialPurgeRxClear);
    const bool tx = flags & (kSerialPurgeTxAbort | kSerialPurgeTxClear);
    if (rx || tx) tcflush(fd_, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH);
    if (rx) {
        // A pseudo-terminal may keep bytes in flight; drain what is readable.
        u8 scratch[256];
        // Ends when the queue is empty, because the fd is non-blocking.
        while (::read(fd_, scratch, sizeof scratch) > 0) {
        }
    }
    return true;
}

} // namespace plat

namespace plat {

PseudoTerminal::~PseudoTerminal() { close(); }

bool PseudoTerminal::open() {
    close();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) {
        error_ = errno;
        return false;
    }
    const char* name = nullptr;
    // The slave can be opened only after grantpt and unlockpt have succeeded.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || (name = ::ptsname(master)) == nullptr) {
        error_ = errno;
        ::close(master);
        return false;
    }
    // Copied at once, because ptsname returns a buffer that its next call may overwrite.
    const std::string slave = name;
    // The slave side is held open for as long as the pair exists. Otherwise the master would see a
    // hang-up whenever the port closes, and there would be no fd on which to count the queued
    // bytes. Nothing is read through it, as that would take bytes away from the port.
    const int keeper = ::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (keeper < 0 || tcgetattr(keeper, &t) != 0) {
        error_ = errno;
        if (keeper >= 0) ::close(keeper);
        ::close(master);
        return false;
    }
    // Raw from the start, so that bytes written before a port opens the slave are neither echoed
    // back nor translated.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    tcsetattr(keeper, TCSANOW, &t);
    // The members are set when nothing can fail any more; after an error the object stays closed.
    master_ = master;
    keeper_ = keeper;
    slave_ = slave;
    error_ = 0;
    return true;
}

void PseudoTerminal::close() {
    if (keeper_ >= 0) ::close(keeper_);
    if (master_ >= 0) ::close(master_);
    keeper_ = master_ = -1;
    slave_.clear();
}

// Does not wait. 0 stands for no data as well as for a failure; with nothing to read, error_
// becomes EAGAIN. A success does not reset error_.
u32 PseudoTerminal::read(void* buffer, u32 count) {
    if (master_ < 0 || count == 0) return 0;
    const ssize_t n = ::read(master_, buffer, count);
    if (n < 0) {
        error_ = errno;
        return 0;
    }
    return u32(n);
}

// May accept fewer bytes than given when the queue is full; the caller has to send the rest.
u32 PseudoTerminal::write(const void* data, u32 count) {
    if (master_ < 0 || count == 0) return 0;
    const ssize_t n = ::write(master_, data, count);
    if (n < 0) {
        error_ = errno;
        return 0;
    }
    return u32(n);
}

bool PseudoTerminal::waitReadable(i32 ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    // A negative time is taken as 0, since poll would wait without end on it.
    return ::poll(&p, 1, std::max(0, ms)) > 0 && (p.revents & POLLIN);
}

// Counts the bytes sent by the master that the port has not read yet, as seen from the slave side;
// 0 also when the pair is closed or the query fails.
u32 PseudoTerminal::queuedAtPort() const {
    int n = 0;
    return keeper_ >= 0 && ::ioctl(keeper_, FIONREAD, &n) == 0 && n > 0 ? u32(n) : 0;
}

// Counts rounds of about 1 ms of real time, whatever the layer's clock does, and runs no pumps.
// With ms at 3 it looks four times and sleeps three times; with 0 it looks once.
bool PseudoTerminal::waitQueuedAtPort(u32 count, i32 ms) const {
    for (i32 waited = 0;; ++waited) {
        if (queuedAtPort() >= count) return true;
        if (waited >= ms) return false;
        ::poll(nullptr, 0, 1);
    }
}

} // namespace plat
