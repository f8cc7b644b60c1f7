#pragma once
// Serial-port tests against a pseudo-terminal: the port under test opens the
// slave (under the port name given to SetUpPty), the test plays the device on
// the master. The layer's clock is virtual, so the port's time-outs pass
// without real waiting; where the test must know that bytes have crossed the
// kernel, it polls for them, bounded, instead of sleeping.
#include <gtest/gtest.h>

#include <string>

class PtyTest : public ::testing::Test {
protected:
    // Opens the pair, maps `portName` ("COM2") to the slave and opens the
    // observer (before any port, which then opens the slave exclusively).
    void SetUpPty(const std::string& portName);
    void TearDown() override;

    // Sends bytes from the device's side and waits (at most a second) until
    // they are in the port's input queue.
    void reply(const std::string& bytes);
    // What the port has sent the device so far (bytes on their way are
    // waited for, at most a second).
    std::string received();
    // Hangs up the device's side.
    void closeMaster();
    // Whether a port has claimed the line for its use alone (further opens
    // are refused, except to root).
    bool lineIsExclusive() const;

    int master = -1;
    std::string slave;

private:
    int observer_ = -1;   // a second opening of the slave, never read from
    std::string portName_;
};

// Polls `fd` for `events` for at most `ms` milliseconds of real time.
bool pollFor(int fd, short events, int ms);
