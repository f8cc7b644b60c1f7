#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "platform/devices/serial.h"
#include "platform/system/clock.h"
#include "support/pty.h"
#include "support/test_files.h"

using namespace plat;

namespace {

// A pseudo-terminal pair: the port opens the slave (as COM3 or by its path),
// the test plays the device on the master.
class PtyPair : public PtyTest {
protected:
    void SetUp() override { SetUpPty("COM3"); }
    void TearDown() override {
        if (pump) removeSerialPump(pump);
        PtyTest::TearDown();
    }
    i32 pump = 0;
};

} // namespace

TEST(SerialSettings, ParsesTheLineSettingsText) {
    struct Case { const char* text; bool ok; SerialLineSettings expect; };
    const Case cases[] = {
        {"baud=9600 parity=N data=8 stop=1", true, {9600, 'N', 8, 1}},
        {"BAUD=19200 parity=e", true, {19200, 'E', 8, 1}},
        {"stop=2 data=7", true, {9600, 'N', 7, 2}},
        {"baud=9601", false, {}},
        {"parity=X", false, {}},
        {"speed=9600", false, {}},
        {"data=", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SerialLineSettings s;
        EXPECT_EQ(parseSerialSettings(c.text, s), c.ok);
        if (c.ok) EXPECT_EQ(s, c.expect);
        else EXPECT_EQ(s, SerialLineSettings{});
    }
}

TEST(SerialNames, MapToDeviceFiles) {
    EXPECT_EQ(serialPortPath("\\\\.\\COM1"), "/dev/ttyS0");
    EXPECT_EQ(serialPortPath("com4"), "/dev/ttyS3");
    EXPECT_EQ(serialPortPath("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(serialPortPath("\\\\.\\None"), "");
    setSerialPortPath("\\\\.\\COM2", "/tmp/x");
    EXPECT_EQ(serialPortPath("COM2"), "/tmp/x");
    setSerialPortPath("COM2", "");
    EXPECT_EQ(serialPortPath("COM2"), "/dev/ttyS1");
}

// A test program opens pseudo-terminals only: a port on any other device
// of the machine, by its path, by a name mapped to it or through a link,
// fails the test that opened it and is refused before the device is opened.
TEST_F(PtyPair, APortOnADeviceOfTheMachineFailsTheTest) {
    const std::string link = tempPath("port-link");
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    setSerialPortPath("COM8", "/dev/zero");
    struct Case {
        std::string name;
        std::string device;
    };
    const Case cases[] = {{"/dev/null", "/dev/null"}, {"\\\\.\\COM8", "/dev/zero"}, {link, link}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialPort port;
        bool opened = true;
        EXPECT_NONFATAL_FAILURE(opened = port.open(c.name), "opened the device " + c.device + "; tests may open pseudo-terminals only");
        EXPECT_FALSE(opened);
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.lastError(), EPERM);
    }
    setSerialPortPath("COM8", "");
    // The fixture's pseudo-terminal opens, by its name and by its path.
    for (const std::string& name : {std::string("COM3"), slave}) {
        SerialPort port;
        EXPECT_TRUE(port.open(name)) << name;
    }
}

// The guard judges the file, not its name: a device node made outside /dev
// (as root can, and as a container mounts devices elsewhere), or a link to
// one, is refused for a device of the machine, character or block; the
// fixture's pseudo-terminal, through a link outside /dev, is accepted (the
// kernel opens a pseudo-terminal only through its own /dev/pts node). Making
// a node needs root: as an ordinary user the test skips.
TEST_F(PtyPair, ADeviceNodeOutsideDevIsJudgedByWhatItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    struct Case {
        const char* name;
        mode_t type;   // 0: the fixture's pseudo-terminal
        dev_t device;
    };
    const Case cases[] = {
        {"null-node", S_IFCHR, makedev(1, 3)},   // the null device
        {"ram-node", S_IFBLK, makedev(1, 0)},    // a RAM disk (block)
        {"tty-node", S_IFCHR, makedev(5, 0)},    // the controlling terminal
        {"pty", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string node = slave;
        if (c.type) {
            node = tempPath(c.name);
            ASSERT_EQ(::mknod(node.c_str(), c.type | 0600, c.device), 0) << node;
        }
        const std::string link = tempPath(std::string(c.name) + "-link");
        ASSERT_EQ(::symlink(node.c_str(), link.c_str()), 0);
        for (const std::string& path : {node, link}) {
            SerialPort port;
            if (!c.type) {
                EXPECT_TRUE(port.open(path)) << path << ": " << port.lastError();
                continue;
            }
            bool opened = true;
            EXPECT_NONFATAL_FAILURE(opened = port.open(path), "opened the device " + path + "; tests may open pseudo-terminals only");
            EXPECT_FALSE(opened);
            EXPECT_EQ(port.lastError(), EPERM);
        }
    }
}

// A port has its line to itself while it is open, and gives it up when it
// closes although the line stays open at the far end: the next port opens,
// for an ordinary user as for root (who would get past the claim).
TEST_F(PtyPair, AClosedPortNoLongerHoldsTheLine) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SerialPort port;
        ASSERT_TRUE(port.open("COM3"));
        EXPECT_TRUE(lineIsExclusive());
        port.close();
        EXPECT_FALSE(lineIsExclusive());
    }
}

TEST_F(PtyPair, OpensByNameAndTransfersBytesBothWays) {
    SerialPort port;
    ASSERT_TRUE(port.open("\\\\.\\COM3"));
    SerialLineSettings s;
    ASSERT_TRUE(parseSerialSettings("baud=9600 parity=N data=8 stop=1", s));
    ASSERT_TRUE(port.setSettings(s));
    SerialLineSettings back;
    ASSERT_TRUE(port.getSettings(back));
    EXPECT_EQ(back, s);

    const u8 packet[] = {0x81, 0x09, 0x04, 0x38, 0xFF};
    u32 done = 0;
    ASSERT_TRUE(port.write(packet, 5, done));
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(received(), std::string(reinterpret_cast<const char*>(packet), 5));

    reply("\x90\x50\x02\xFF");
    port.setTimeouts({500, 1, 300, 1, 500});
    u8 reply[4] = {};
    ASSERT_TRUE(port.read(reply, 4, done));
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(reply[1], 0x50);
    u32 errors = 1;
    EXPECT_TRUE(port.clearErrors(errors));
    EXPECT_EQ(errors, 0u);
}

TEST_F(PtyPair, ReadEndsAtTheTotalTimeoutWithWhatCame) {
    SerialPort port;
    ASSERT_TRUE(port.open(slave));
    port.setTimeouts({0, 0, 80, 0, 500});
    reply("ab");
    char buf[8] = {};
    u32 done = 0;
    const i64 start = Clock::now();
    ASSERT_TRUE(port.read(buf, 8, done));
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(Clock::now() - start, Clock::fromMs(80));
}

TEST_F(PtyPair, PurgeDropsPendingInputAndPumpsServeTheFarEnd) {
    SerialPort port;
    ASSERT_TRUE(port.open("COM3"));
    reply("stale");
    EXPECT_TRUE(port.purge(kSerialPurgeRxClear | kSerialPurgeTxClear));
    // A device served without a thread: it answers each byte it reads with
    // that byte plus one.
    pump = addSerialPump([this] {
        char c;
        while (::read(master, &c, 1) == 1) {
            const char r = char(c + 1);
            (void)!::write(master, &r, 1);
        }
    });
    // Clock time is virtual: a long time-out leaves the kernel room to move
    // the bytes both ways.
    port.setTimeouts({0, 1, 5000, 1, 500});
    u32 done = 0;
    ASSERT_TRUE(port.write("A", 1, done));
    char r = 0;
    ASSERT_TRUE(port.read(&r, 1, done));
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(r, 'B');
}
