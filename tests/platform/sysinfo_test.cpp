// Beep record, memory status and version texts.
#include <gtest/gtest.h>

#include "platform/system/sysinfo.h"

TEST(Beep, IsRecordedInOrder) {
    // The record outlasts a single test, so it is emptied first to keep earlier beeps out of the
    // comparison.
    plat::clearBeepLog();
    plat::beep(400, 50);
    plat::beep(1000, 10);
    EXPECT_EQ(plat::beepLog(), (std::vector<plat::Beep>{{400, 50}, {1000, 10}}));
    plat::clearBeepLog();
    EXPECT_TRUE(plat::beepLog().empty());
}

TEST(MemoryStatus, IsPlausible) {
    const plat::MemoryStatus m = plat::memoryStatus();
    EXPECT_GT(m.totalPhysical, 16u * 1024 * 1024);
    EXPECT_LE(m.availablePhysical, m.totalPhysical);
    // The load is a percentage.
    EXPECT_LE(m.load, 100u);
}

TEST(Version, ComesFromTheBuild) {
    EXPECT_EQ(plat::versionValue("ProductVersion"), plat::versionText());
    // An empty text would pass the character check below, so it is ruled out first.
    EXPECT_FALSE(plat::versionText().empty());
    EXPECT_EQ(plat::versionText().find_first_not_of("0123456789."), std::string::npos);
    // An unknown name gives no value rather than an empty text.
    EXPECT_FALSE(plat::versionValue("Comments").has_value());
}
