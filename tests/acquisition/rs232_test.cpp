#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acquisition/rs232.h"
#include "platform/base/error.h"
#include "platform/devices/serial.h"
#include "platform/system/clock.h"
#include "platform/ui/modal.h"
#include "support/pty.h"

namespace {

// The port on the slave side of a pseudo-terminal, mapped to COM2; the test
// plays the camera on the master side.
class Rs232Test : public PtyTest {
protected:
    void SetUp() override {
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        SetUpPty("COM2");
    }
    void TearDown() override {
        PtyTest::TearDown();
        plat::ModalScript::setFailureHandler(nullptr);
    }
};

i64 msSince(i64 start) { return (plat::Clock::now() - start) / plat::Clock::fromMs(1); }

} // namespace

TEST(Rs232Digit, DigitsAreTriedInOrderNotByPosition) {
    struct Case {
        const char* path;
        const char* digit;
    };
    const Case cases[] = {{"\\\\.\\COM1", "1"}, {"\\\\.\\COM3", "3"}, {"COM21", "1"}, {"COM42", "2"}, {"COM4", "4"},
                          {"COM", "0"}, {"/dev/ttyS9", "0"}};
    for (const Case& c : cases) {
        CRs232 port;
        port.SetPortFromString(c.path);
        EXPECT_EQ(port.GetPortDigit(), c.digit) << c.path;
    }
    CRs232 port;
    port.SetPortFromString("COM3");
    port.SetPortFromString("none");
    EXPECT_EQ(port.GetPortDigit(), "3");
}

TEST_F(Rs232Test, OpenSetsTheLineAndFailsOnAMissingPort) {
    CRs232 port;
    EXPECT_EQ(port.GetPortDigit(), "0");
    EXPECT_EQ(port.Open("\\\\.\\COM2", 50), 1);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.GetPortDigit(), "2");
    plat::setSerialPortPath("COM9", "/nonexistent/tty");
    try {
        CRs232 missing;
        missing.Open("\\\\.\\COM9", 50);
        ADD_FAILURE() << "opened a missing port";
    } catch (const plat::ErrorId& e) {
        EXPECT_EQ(e.id(), 6037);
    }
    plat::setSerialPortPath("COM9", "");
}

TEST_F(Rs232Test, DestructorClosesThePort) {
    {
        CRs232 port;
        port.Open("\\\\.\\COM2", 50);
    }
    CRs232 again;
    EXPECT_EQ(again.Open("\\\\.\\COM2", 50), 1);
    again.Close();
    EXPECT_FALSE(again.IsOpen());
}

TEST_F(Rs232Test, WriteAndRead) {
    CRs232 port;
    port.Open("\\\\.\\COM2", 50);
    const u8 packet[] = {0x81, 0x09, 0x04, 0x38, 0xFF};
    EXPECT_EQ(port.Write(packet, 5), 1);
    EXPECT_EQ(received(), std::string("\x81\x09\x04\x38\xFF", 5));
    reply("\x90\x50\x02\xFF");
    u8 buf[4] = {};
    EXPECT_EQ(port.Read(buf, 4), 1);
    EXPECT_EQ(buf[2], 0x02);
    // A short reply still counts as read.
    reply("\x90");
    EXPECT_EQ(port.Read(buf, 4), 1);
}

TEST_F(Rs232Test, ReadUntilTerminatorOrMaximum) {
    CRs232 port;
    port.Open("\\\\.\\COM2", 20);
    struct Case {
        std::string reply;
        int max;
        std::string expect;
    };
    const Case cases[] = {
        {std::string("\xFF", 1), 16, std::string("\xFF", 1)},
        {"\x90\x50\x02\x03\xFF", 16, "\x90\x50\x02\x03"},
        {"\x90\x50\x02\x03\xFF", 3, "\x90\x50\x02"},
    };
    for (const Case& c : cases) {
        port.Purge(plat::kSerialPurgeRxClear | plat::kSerialPurgeTxClear);
        reply(c.reply);
        std::string out;
        EXPECT_EQ(port.ReadUntil(out, 0.5, c.max, '\xFF'), int(c.expect.size()));
        EXPECT_EQ(out, c.expect);
    }
}

TEST_F(Rs232Test, NoReplyWithinTheTimeOut) {
    CRs232 port;
    port.Open("\\\\.\\COM2", 20);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    std::string out = "old";
    const i64 start = plat::Clock::now();
    EXPECT_EQ(port.ReadUntil(out, 0.2, 16, '\xFF'), 0);
    const i64 ms = msSince(start);
    EXPECT_TRUE(out.empty());
    EXPECT_GE(ms, 200);
    EXPECT_LT(ms, 260);   // the last read's own 20 ms time-out may run past the limit
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text,
              "Error reading data from serial port 2.\nPlease check the connection and make sure the camera is turned on.");
    // A plain read that gets nothing: the read time-out and 6044.
    script.answerMessage(plat::id::Ok);
    u8 b;
    const i64 t = plat::Clock::now();
    EXPECT_EQ(port.Read(&b, 1), 0);
    EXPECT_EQ(msSince(t), 21);   // 20 ms and 1 ms per byte
    EXPECT_TRUE(script.ok());
}

TEST_F(Rs232Test, PurgeDropsPendingInput) {
    CRs232 port;
    port.Open("\\\\.\\COM2", 20);
    reply("\x90\x41\xFF\x90\x51\xFF");   // acknowledgements nobody read
    EXPECT_EQ(port.Purge(plat::kSerialPurgeRxClear | plat::kSerialPurgeTxClear), 1);
    reply("\x90\x50\x03\xFF");
    std::string out;
    EXPECT_EQ(port.ReadUntil(out, 0.5, 4, '\xFF'), 3);
    EXPECT_EQ(out, "\x90\x50\x03");
}

TEST_F(Rs232Test, WriteThatGoesOutOnlyInPartIsReported) {
    // Fill the line until it takes nothing more, then make room for a part
    // of the next packet only.
    const int filler = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    CRs232 port;
    port.Open("\\\\.\\COM2", 20);
    // The kernel moves written bytes on to the master a little later: fill
    // until a whole round takes nothing.
    for (int round = 0; round < 100; ++round) {
        long long taken = 0;
        while (::write(filler, "xxxxxxxxxxxxxxxx", 16) > 0) taken += 16;
        while (::write(filler, "x", 1) == 1) ++taken;
        if (taken == 0) break;
        pollFor(filler, POLLOUT, 20);   // room comes as the kernel moves the bytes on
    }
    // Reading one byte at the far end makes room for about 3.5 KB.
    char drain[1];
    ASSERT_EQ(::read(master, drain, sizeof drain), 1);
    // The room shows a moment later: one more filler byte goes out then.
    bool room = false;
    for (int waited = 0; !room && waited < 1000; ++waited)
        if (!(room = ::write(filler, "x", 1) == 1)) pollFor(filler, POLLOUT, 1);
    ASSERT_TRUE(room);
    ::close(filler);

    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    std::vector<u8> packet(4096, 0x55);   // the port waits 4.6 s of clock time for the rest
    const i64 start = plat::Clock::now();
    EXPECT_EQ(port.Write(packet.data(), int(packet.size())), 0);
    EXPECT_GE(msSince(start), 4596);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text,
              "Error writing data to serial port 2.\nPlease check the connection  and make sure the camera is turned on.");
    // Part of it did go out.
    const std::string line = received();
    const size_t through = size_t(std::count(line.begin(), line.end(), '\x55'));
    EXPECT_GT(through, 0u);
    EXPECT_LT(through, packet.size());
}

TEST_F(Rs232Test, PortErrorBeforeATransfer) {
    CRs232 port;
    port.Open("\\\\.\\COM2", 20);
    closeMaster();   // the far end hangs up
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    const u8 b = 1;
    EXPECT_EQ(port.Write(&b, 1), 0);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "Error in serial port 2.");
}
