/*
 * Drives the GPIB calls against instruments defined here and attached to a simulated bus. Opening
 * an address gives a descriptor; a write through it arrives at the instrument's receive, and a
 * read fetches the reply from its talk. Each call leaves its outcome in the shared status, count
 * and error, so they must be read before the next call. Time-outs run on the virtual clock, which
 * lets a test cover 30 seconds and compare exact durations.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/devices/gpib.h"
#include "platform/system/clock.h"
#include "support/gpib_bus.h"

using namespace plat;

namespace {

// Answers every write with a scripted reply; can be made silent or failing.
class ScriptedInstrument : public GpibInstrument {
public:
    std::string reply;
    std::string lastWrite;
    bool silent = false, failWrites = false, present = true;
    int clears = 0;
    u8 status = 0;
    bool receive(std::span<const u8> bytes, bool) override {
        // Refuses before recording, so lastWrite keeps the previous message.
        if (failWrites) return false;
        lastWrite.assign(bytes.begin(), bytes.end());
        return true;
    }
    bool talk(std::vector<u8>& out) override {
        if (silent) return false;
        // Hands over the whole reply each time it is asked; splitting it at an end byte or a
        // maximum count is left to the bus layer.
        out.assign(reply.begin(), reply.end());
        return true;
    }
    u8 statusByte() override { return status; }
    void deviceClear() override { ++clears; }
    bool isPresent() override { return present; }
};

class Bus : public GpibBusTest {
protected:
    void SetUp() override {
        // The base fixture prepares the bus first, then the instrument is attached at address 6.
        GpibBusTest::SetUp();
        inst = std::make_shared<ScriptedInstrument>();
        GpibBus::instance().attach(6, inst);
    }
    // Returns just the bytes that the count reports, so a failed read with count 0 gives an empty
    // string. The status is not returned; tests ask for it straight afterwards.
    std::string read(i32 ud, i32 max) {
        std::string buf(size_t(max), '\0');
        gpibRead(ud, buf.data(), max);
        buf.resize(size_t(gpibCount()));
        return buf;
    }
    std::shared_ptr<ScriptedInstrument> inst;
};

} // namespace

TEST_F(Bus, OpenClearWriteQueryAndPoll) {
    const i32 ud = gpibOpenDevice(0, 6, 0, 9, 1, 0x0C0C);
    ASSERT_GT(ud, 0);
    EXPECT_FALSE(gpibClear(ud) & kGpibErr);
    EXPECT_EQ(inst->clears, 1);
    EXPECT_FALSE(gpibWrite(ud, "MP.\r", 4) & kGpibErr);
    EXPECT_EQ(gpibCount(), 4);
    EXPECT_EQ(inst->lastWrite, "MP.\r");
    inst->reply = "1.5,20";
    EXPECT_EQ(read(ud, 30), "1.5,20");
    EXPECT_TRUE(gpibStatus() & kGpibEnd);
    inst->status = 0x10;
    u16 sb = 0;
    // The poll names the board and address, not the descriptor.
    EXPECT_FALSE(gpibReadStatusByte(0, 6, &sb) & kGpibErr);
    EXPECT_EQ(sb, 0x10);
    EXPECT_FALSE(gpibOnline(ud, 0) & kGpibErr);
    EXPECT_TRUE(gpibWrite(ud, "X", 1) & kGpibErr);   // descriptor freed
}

TEST_F(Bus, ReadsStopAtTheEosByteOnlyWhenAskedAndKeepTheRest) {
    // An empty second means no second read. With a maximum of 2, the first read takes "12" and
    // stops on the count, so END stays clear; the next goes on at the newline.
    struct Case { i32 eos; i32 max; const char* first; bool end; const char* second; };
    const Case cases[] = {
        {0x0C0A, 20, "12\n", true, "34\n"},   // REOS with 0x0A: one line per read
        {0x0000, 20, "12\n34\n", true, ""},   // no EOS: the whole message
        {0x0C0A, 2, "12", false, "\n"},       // maximum count first
        {0x0C0C, 20, "12\n34\n", true, ""},   // EOS byte not in the reply
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eos);
        const i32 ud = gpibOpenDevice(0, 6, 0, 10, 1, c.eos);
        inst->reply = "12\n34\n";
        gpibWrite(ud, "Q\n", 2);
        EXPECT_EQ(read(ud, c.max), c.first);
        EXPECT_EQ((gpibStatus() & kGpibEnd) != 0, c.end);
        // With nothing left over, another read would ask the instrument again and get the full
        // reply once more.
        if (*c.second) { EXPECT_EQ(read(ud, 20), c.second); }
        gpibOnline(ud, 0);
    }
}

TEST_F(Bus, WriteDiscardsUnreadOutput) {
    const i32 ud = gpibOpenDevice(0, 6, 0, 10, 1, 0x0C0A);
    inst->reply = "old\nrest\n";
    gpibWrite(ud, "A\n", 2);
    EXPECT_EQ(read(ud, 20), "old\n");
    inst->reply = "new\n";
    // "rest\n" is still unread here; if the write did not drop it, the next read would return it
    // instead of "new\n".
    gpibWrite(ud, "B\n", 2);
    EXPECT_EQ(read(ud, 20), "new\n");
}

TEST_F(Bus, SilentInstrumentTimesOutAfterItsTimeoutOfVirtualTime) {
    inst->silent = true;
    // Pairs of time-out code and the milliseconds it stands for.
    for (auto [code, ms] : {std::pair{9, 100}, {10, 300}, {14, 30000}}) {
        const i32 ud = gpibOpenDevice(0, 6, 0, code, 1, 0);
        const i64 start = Clock::now();
        char buf[8];
        const i32 sta = gpibRead(ud, buf, 8);
        const i64 waited = Clock::now() - start;
        EXPECT_TRUE(sta & kGpibErr);
        EXPECT_TRUE(sta & kGpibTimo);
        EXPECT_EQ(gpibError(), kGpibEabo);
        EXPECT_EQ(gpibCount(), 0);
        EXPECT_GE(waited, Clock::fromMs(ms));
        // Leaves room for a wait taken in small steps: 100 ms may measure up to just under 102.
        EXPECT_LT(waited, Clock::fromMs(ms) + Clock::fromMs(2));
        gpibOnline(ud, 0);
    }
}

namespace {

// Speaks at a set moment of the clock and says so; counts how often it is asked.
class TimedInstrument : public GpibInstrument {
public:
    i64 speaksAt = GpibInstrument::kNoReplyComing;
    int asked = 0;
    bool receive(std::span<const u8>, bool) override { return true; }
    bool talk(std::vector<u8>& out) override {
        ++asked;
        if (Clock::now() < speaksAt) return false;
        out = {'o', 'k'};
        return true;
    }
    // Relative to now, so it shrinks as the clock advances. The no-reply constant must be passed
    // on as it is, since subtracting the time would turn it into an ordinary delay.
    i64 countsUntilReply() override {
        return speaksAt == kNoReplyComing ? kNoReplyComing : speaksAt - Clock::now();
    }
};

} // namespace

TEST_F(Bus, AReadAsksAgainWhenTheInstrumentSaysItsReplyCanCome) {
    auto timed = std::make_shared<TimedInstrument>();
    GpibBus::instance().attach(7, timed);
    const i32 ud = gpibOpenDevice(0, 7, 0, 14, 1, 0);   // 30 s
    // No reply coming: the time-out passes at once, without a poll per millisecond.
    i64 start = Clock::now();
    char buf[8];
    EXPECT_TRUE(gpibRead(ud, buf, 8) & kGpibTimo);
    EXPECT_EQ(Clock::now() - start, Clock::fromMs(30000));
    // Two asks cover the whole 30 s, where a poll per millisecond would need thousands.
    EXPECT_EQ(timed->asked, 2);
    // A reply due in 7.5 ms is read at that moment.
    timed->asked = 0;
    start = Clock::now();
    timed->speaksAt = start + Clock::fromUs(7500);
    EXPECT_FALSE(gpibRead(ud, buf, 8) & kGpibErr);
    EXPECT_EQ(std::string(buf, size_t(gpibCount())), "ok");
    EXPECT_EQ(Clock::now() - start, Clock::fromUs(7500));
    // The first ask comes before the 7.5 ms are over and is refused; the second, at the set
    // moment, gets the reply.
    EXPECT_EQ(timed->asked, 2);
    gpibOnline(ud, 0);
}

TEST_F(Bus, MissingInstrumentsAndMissingInterfaceFail) {
    // Nobody at address 5: opening works (as with real buses), clear fails.
    const i32 ud = gpibOpenDevice(0, 5, 0, 10, 1, 0x0C0A);
    ASSERT_GT(ud, 0);
    EXPECT_TRUE(gpibClear(ud) & kGpibErr);
    EXPECT_EQ(gpibError(), kGpibEnol);
    u16 sb = 7;
    EXPECT_TRUE(gpibReadStatusByte(0, 5, &sb) & kGpibErr);

    inst->present = false;   // switched off
    const i32 ud6 = gpibOpenDevice(0, 6, 0, 10, 1, 0);
    EXPECT_TRUE(gpibClear(ud6) & kGpibErr);
    // Switched on again, so that the next failure comes from the refused write and not from
    // absence.
    inst->present = true;
    inst->failWrites = true;
    EXPECT_TRUE(gpibWrite(ud6, "X", 1) & kGpibErr);
    EXPECT_EQ(gpibCount(), 0);

    GpibBus::instance().setInterfacePresent(false);
    EXPECT_EQ(gpibOpenDevice(0, 6, 0, 10, 1, 0), -1);
    EXPECT_TRUE(gpibStatus() & kGpibErr);
    EXPECT_TRUE(gpibWrite(ud6, "X", 1) & kGpibErr);
}
