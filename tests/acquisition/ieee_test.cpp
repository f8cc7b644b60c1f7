// The GPIB device's retry rules, messages and bounds, against a scripted
// instrument on the bus and scripted message boxes.
#include "acquisition/ieee.h"

#include <gtest/gtest.h>

#include "acquisition/support/instrument_bench.h"

#include <deque>
#include <memory>
#include <string>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/devices/gpib.h"
#include "platform/system/clock.h"
#include "platform/ui/modal.h"

namespace {

constexpr int kAddress = 7;

// A write that is accepted moves one entry from replies to pending, and a read hands pending out
// once. With no reply queued the instrument takes commands but stays silent, which the device sees
// as a failed read.
class ScriptedInstrument : public plat::GpibInstrument {
public:
    bool receive(std::span<const u8> bytes, bool) override {
        // Recorded before the failure is decided, so writes counts attempts, including refused
        // ones. A refused write uses up no reply.
        writes.emplace_back(bytes.begin(), bytes.end());
        if (failWrites > 0) {
            --failWrites;
            return false;
        }
        if (!replies.empty()) {
            pending = replies.front();
            replies.pop_front();
        }
        return true;
    }
    bool talk(std::vector<u8>& reply) override {
        ++reads;
        if (pending.empty()) return false;
        reply.assign(pending.begin(), pending.end());
        pending.clear();
        return true;
    }
    u8 statusByte() override { return status; }

    std::deque<std::string> replies;
    std::string pending;
    std::vector<std::string> writes;
    int failWrites = 0;
    int reads = 0;
    u8 status = 0;
};

class IeeeDeviceTest : public GpibBusTest {
protected:
    void SetUp() override {
        GpibBusTest::SetUp();
        plat::GpibBus::instance().attach(kAddress, instrument);
    }
    // Time-out code 10 stands for 300 ms, the figure the silent-instrument test multiplies.
    void open(CIeeeDevice& dev, int timeoutCode = 10) { dev.Open(kAddress, "Meter", timeoutCode, 1, 0x0C0A); }

    std::shared_ptr<ScriptedInstrument> instrument = std::make_shared<ScriptedInstrument>();
};

TEST_F(IeeeDeviceTest, MissingInstrumentShowsItsMessageAndThrowsMinusOneThenStaysOffTheBus) {
    // SetUp has already attached the instrument, so it has to be removed first.
    plat::GpibBus::instance().detach(kAddress);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    CIeeeDevice dev;
    EXPECT_EQ(errorOf([&] { open(dev); }), -1);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text,
              plat::formatC("Failed to initialize IEEE board.\n\nDevice: Meter \nAddress: %i \nibsta = %i \niberr = "
                            "%i \nibcntl = 0",
                            kAddress, plat::kGpibErr, plat::kGpibEnol));
    EXPECT_EQ(script.asked()[0].flags & plat::mb::ButtonMask, plat::mb::Ok);
    EXPECT_FALSE(dev.IsOpen());

    // Put an instrument back: the object that failed to open never reaches it.
    plat::GpibBus::instance().attach(kAddress, instrument);
    // With a reply waiting, the empty answer below shows that the bus was not used, not that the
    // instrument had nothing to say.
    instrument->replies = {"1"};
    dev.Write("X\n");
    EXPECT_EQ(dev.Query("Q\n", 10, 0), "");
    EXPECT_EQ(dev.SerialPoll(), 0);
    EXPECT_TRUE(instrument->writes.empty());
    EXPECT_TRUE(script.ok());
}

TEST_F(IeeeDeviceTest, SilentInstrumentIsAskedFiveTimesBeforeTheReadBoxAndOnceMorePerRetry) {
    CIeeeDevice dev;
    open(dev);
    plat::ModalScript script;
    script.answerMessage(plat::id::Retry).answerMessage(plat::id::Cancel);
    const i64 start = plat::Clock::now();
    EXPECT_EQ(errorOf([&] { dev.Query("LEV\n", 10, 0); }), -1);
    // Five silent attempts come before the first box, and Retry allows one more before the second
    // box: six writes in all, each sending the whole query again. Cancel then throws -1.
    EXPECT_EQ(instrument->writes.size(), 6u);
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[0].text.rfind("IEEE read failed.\n\nDevice: Meter", 0), 0u);
    EXPECT_TRUE(script.asked()[0].flags & plat::mb::TaskModal);
    EXPECT_EQ(script.asked()[0].flags & plat::mb::ButtonMask, plat::mb::RetryCancel);
    // Six time-outs of 300 ms, in virtual time.
    EXPECT_GE(plat::Clock::now() - start, 6 * plat::Clock::fromMs(300));
    EXPECT_TRUE(script.ok());
}

TEST_F(IeeeDeviceTest, NoRetryQueryReturnsAtOnceWithoutABox) {
    CIeeeDevice dev;
    open(dev);
    plat::ModalScript script;
    // The last argument, 1, turns the repeats off: a single write, and an empty string instead of
    // an exception when no reply comes.
    EXPECT_EQ(dev.Query("AF?\n", 10, 1), "");
    EXPECT_EQ(instrument->writes.size(), 1u);
    EXPECT_TRUE(script.asked().empty());
}

TEST_F(IeeeDeviceTest, RepliesAreBoundedByTheMaximumLength) {
    CIeeeDevice dev;
    open(dev);
    instrument->replies = {std::string(100, '7')};
    // The 100-character reply is cut to the limit of 10 passed to Query.
    EXPECT_EQ(dev.Query("ST?\n", 10, 0), std::string(10, '7'));
}

TEST_F(IeeeDeviceTest, TextWriteRetriesOnceSilentlyBinaryWriteAsksAtOnce) {
    CIeeeDevice dev;
    open(dev);
    {
        plat::ModalScript script;
        // Only the first attempt is refused, so the silent second one succeeds and no box appears.
        instrument->failWrites = 1;
        dev.Write("REN\n");
        EXPECT_EQ(instrument->writes.size(), 2u);
        EXPECT_TRUE(script.asked().empty());
    }
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::Retry);
        instrument->writes.clear();
        // The same single failure in a binary write brings up the box at once, and only the answer
        // Retry sends the block a second time.
        instrument->failWrites = 1;
        const u8 block[3] = {1, 2, 3};
        dev.WriteBuffer(block, 3);
        EXPECT_EQ(instrument->writes.size(), 2u);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text.rfind("IEEE write failed.", 0), 0u);
        EXPECT_TRUE(script.ok());
    }
    {
        // A text write that keeps failing asks after its silent retry; Cancel throws -1.
        plat::ModalScript script;
        script.answerMessage(plat::id::Cancel);
        instrument->writes.clear();
        // More failures than the write makes attempts, so Cancel is the only way out. The two
        // writes are the first attempt and its silent repeat.
        instrument->failWrites = 10;
        EXPECT_EQ(errorOf([&] { dev.Write("LLO\n"); }), -1);
        EXPECT_EQ(instrument->writes.size(), 2u);
        EXPECT_TRUE(script.ok());
    }
}

TEST_F(IeeeDeviceTest, SerialPollGivesTheStatusByteAndZeroOnABusError) {
    CIeeeDevice dev;
    open(dev);
    instrument->status = 0x50;
    EXPECT_EQ(dev.SerialPoll(), 0x50);
    plat::GpibBus::instance().detach(kAddress);
    // Zero is also a possible status byte, so a caller cannot tell a bus error from an instrument
    // with no status bits set.
    EXPECT_EQ(dev.SerialPoll(), 0);
}

TEST_F(IeeeDeviceTest, OpeningAgainReleasesTheEarlierDescriptor) {
    // Descriptors are handed out in sequence: the probe tells the next ones.
    const int probe = plat::gpibOpenDevice(0, kAddress, 0, 10, 1, 0x0C0A);
    ASSERT_GT(probe, 0);
    // Takes the probe offline again. Its number is not handed out a second time, so the two opens
    // below get probe + 1 and probe + 2.
    plat::gpibOnline(probe, 0);
    CIeeeDevice dev;
    open(dev);
    open(dev);
    const char byte = 'x';
    // Writes through the descriptors directly, since the device object only knows its latest one.
    // If the first were still online, opening again would leak a descriptor each time.
    plat::gpibWrite(probe + 1, &byte, 1);
    EXPECT_NE(plat::gpibStatus() & plat::kGpibErr, 0) << "the first descriptor is offline";
    plat::gpibWrite(probe + 2, &byte, 1);
    EXPECT_EQ(plat::gpibStatus() & plat::kGpibErr, 0) << "the second one is in use";
}

TEST_F(IeeeDeviceTest, ACopyNamesTheInstrumentButNeverTalksToIt) {
    CIeeeDevice dev;
    open(dev);
    // The copy takes over the address but no descriptor, so only the original holds the open
    // connection. Writing through the copy does nothing and raises no error.
    CIeeeDevice copy(dev);
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_EQ(copy.GetAddress(), kAddress);
    copy.Write("X\n");
    EXPECT_TRUE(instrument->writes.empty());
}

} // namespace
