/*
 * Checks virtual time, moved by counter reads or explicit advances, and that real time never steps
 * back between two reads.
 */
#include <gtest/gtest.h>

#include "platform/system/clock.h"

using plat::Clock;

namespace {

class VirtualClock : public ::testing::Test {
protected:
    void SetUp() override { Clock::setVirtual(true, 0); Clock::setReadStep(10); }
    // The clock mode is static and would otherwise carry into later tests.
    void TearDown() override { Clock::setVirtual(false); }
};

} // namespace

TEST_F(VirtualClock, BusyWaitReadsAdvanceTimeSoPollsTerminate) {
    const i64 start = Clock::counter();
    int reads = 0;
    while (Clock::counter() - start < Clock::fromMs(1)) ++reads;
    // The 1000th loop read reaches 10000 and ends the loop uncounted.
    EXPECT_EQ(reads, 999);   // 1 ms = 10000 counts at 10 counts per read
}

TEST_F(VirtualClock, TickCountFollowsExplicitAdvanceAndWraps) {
    Clock::advance(Clock::fromMs(1500));
    EXPECT_EQ(Clock::tickCount(), 1500u);
    // 2^32 ms plus 7 ms, so a 32-bit millisecond count wraps to 7.
    Clock::setVirtual(true, (i64{1} << 32) * 10000 + Clock::fromMs(7));
    EXPECT_EQ(Clock::tickCount(), 7u);
}

TEST_F(VirtualClock, NowDoesNotAdvanceAndNegativeAdvanceIsIgnored) {
    Clock::advance(100);
    Clock::advance(-50);
    EXPECT_EQ(Clock::now(), 100);
    EXPECT_EQ(Clock::now(), 100);
}

TEST(RealClock, IsMonotonic) {
    Clock::setVirtual(false);
    const i64 a = Clock::counter();
    const i64 b = Clock::counter();
    // Both reads may fall on the same count.
    EXPECT_LE(a, b);
}
