#pragma once
// Serial ports over termios, with the semantics the camera link expects of
// its port: opened by name ("\\.\COM1", "COM1" or a device path), exclusive,
// raw bytes, line settings from a "baud=9600 parity=N data=8 stop=1" text,
// read and write time-outs (interval, per-byte multiplier, constant, in
// milliseconds; 0 means no limit of that kind) and purges.
//
// Port names map to device files: a mapping set with setSerialPortPath()
// (the simulated station maps its camera's port to a pseudo-terminal), else
// machine-wide "Serial Ports"/<name> ("COM1"="/dev/ttyUSB0"), else COMn is
// /dev/ttyS<n-1>. A name beginning with '/' is a path.
//
// No thread serves a simulated device at the far end of a pseudo-terminal:
// while a port waits for data or for room to write, it runs the registered
// pumps (addSerialPump), which let such devices answer.
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace plat {

struct SerialLineSettings {
    i32 baud = 9600;
    char parity = 'N';   // N, E, O
    i32 dataBits = 8;    // 5..8
    i32 stopBits = 1;    // 1, 2
    bool operator==(const SerialLineSettings&) const = default;
};

// Applies "baud=9600 parity=N data=8 stop=1" (any subset, any order, letter
// case of the keys ignored) on top of `settings`. False on an unknown key or
// value; `settings` is then unchanged.
bool parseSerialSettings(std::string_view text, SerialLineSettings& settings);

struct SerialTimeouts {
    u32 readInterval = 0;
    u32 readTotalMultiplier = 0;
    u32 readTotalConstant = 0;
    u32 writeTotalMultiplier = 0;
    u32 writeTotalConstant = 0;
};

enum SerialPurgeFlags : u32 {
    kSerialPurgeTxAbort = 0x1,
    kSerialPurgeRxAbort = 0x2,
    kSerialPurgeTxClear = 0x4,
    kSerialPurgeRxClear = 0x8,
};

// The device file a port name stands for.
std::string serialPortPath(std::string_view name);
// Maps a port name ("COM1", letter case ignored, with or without "\\.\") to a
// path; an empty path removes the mapping.
void setSerialPortPath(std::string_view name, std::string path);

// A process that must never reach a device of the machine (a test program)
// sets the environment variable TAV_PSEUDO_TERMINALS_ONLY=1, which its child
// processes inherit: a port may then open a pseudo-terminal or a file that
// is no device, and any other character or block device, wherever its node
// lies, is refused (EPERM) before it is opened. The refusal goes to the
// handler set here; without one it is written to standard error and the
// process aborts, so that it cannot pass unseen.
void setRefusedDeviceHandler(std::function<void(const std::string& path)> handler);

// Pumps run while a port waits. Returns an id for removeSerialPump.
i32 addSerialPump(std::function<void()> pump);
void removeSerialPump(i32 id);

// The far end of a serial line for a device simulated in this process: the
// master side of a pseudo-terminal, whose slave is a device path a port can
// open (map a port name to slavePath() with setSerialPortPath). The slave is
// kept open without being read, in raw mode, so the line stays up while no
// port has it open and never echoes. Transfers never block: read takes what
// has arrived, write sends what fits.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool open();   // false: see lastError() (errno value)
    void close();
    bool isOpen() const { return master_ >= 0; }
    const std::string& slavePath() const { return slave_; }

    // Up to `count` bytes that have arrived from the port (0 when none).
    u32 read(void* buffer, u32 count);
    // Sends up to `count` bytes to the port; returns the count sent.
    u32 write(const void* data, u32 count);
    // Waits at most `ms` milliseconds of real time for bytes from the port (a
    // bounded wait for the kernel to move them across).
    bool waitReadable(i32 ms);
    // Bytes sent that wait in the port's input queue.
    u32 queuedAtPort() const;
    // Waits at most `ms` milliseconds of real time until at least `count`
    // bytes wait there (the kernel moves written bytes across a moment later).
    bool waitQueuedAtPort(u32 count, i32 ms) const;

    int lastError() const { return error_; }

private:
    int master_ = -1;
    int keeper_ = -1;   // the slave, held open
    std::string slave_;
    int error_ = 0;
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool open(std::string_view name);   // false: see lastError() (errno value)
    void close();
    bool isOpen() const { return fd_ >= 0; }

    bool getSettings(SerialLineSettings& settings);
    bool setSettings(const SerialLineSettings& settings);
    void setTimeouts(const SerialTimeouts& timeouts) { timeouts_ = timeouts; }
    const SerialTimeouts& timeouts() const { return timeouts_; }

    // Transfers up to `count` bytes within the time-outs; `done` gets the count
    // moved. False only on a failure of the port (not on a time-out).
    bool write(const void* data, u32 count, u32& done);
    bool read(void* buffer, u32 count, u32& done);
    // Reports and clears the port's error state (non-zero `errors`: the line
    // failed or hung up).
    bool clearErrors(u32& errors);
    bool purge(u32 flags);

    int lastError() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    SerialTimeouts timeouts_;
};

} // namespace plat
