// The settings functions: both scopes, typed values, removal, read-only
// machine settings, damaged files. They need no application object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/regsettings.h"
#include "platform/system/settings.h"

// The last argument picks the store: false for the machine settings, true for the per-user ones.
// The first read has to come before the writes, because it expects the default 5 for a missing
// value. Storing 1 and 2 under the same name then shows up any mixing of the two stores.
TEST(RegSettings, ScopesAreIndependentAndTyped) {
    EXPECT_EQ(CRegSettings::GetRegInt("Scope", "Value", 5, false), 5);
    EXPECT_TRUE(CRegSettings::SetRegInt("Scope", "Value", 1, false));
    EXPECT_TRUE(CRegSettings::SetRegInt("Scope", "Value", 2, true));
    EXPECT_EQ(CRegSettings::GetRegInt("Scope", "Value", 5, false), 1);
    EXPECT_EQ(CRegSettings::GetRegInt("Scope", "Value", 5, true), 2);
    // A value of the other type counts as missing.
    EXPECT_TRUE(CRegSettings::SetRegString("Scope", "Text", "Normal", false));
    EXPECT_EQ(CRegSettings::GetRegInt("Scope", "Text", -3, false), -3);
    EXPECT_EQ(CRegSettings::GetRegString("Scope", "Value", "dflt", false), "dflt");
    EXPECT_EQ(CRegSettings::GetRegString("Scope", "Text", "dflt", false), "Normal");
    // Text was written to the machine store alone, so a per-user read must give the default and
    // not fall back to the machine value.
    EXPECT_EQ(CRegSettings::GetRegString("Scope", "Text", "dflt", true), "dflt");
}

TEST(RegSettings, FloatsAreStoredAsDecimalText) {
    struct Case { const char* stored; float def; float expect; };
    // A leading number counts and the text after it is ignored, so "12.5 Hz" gives 12.5, while
    // "abc" and the empty text give the default. 1e39 would fit a double but exceeds the largest
    // float, about 3.4e38, so the range that matters is that of float.
    const Case cases[] = {{"7", 1.0f, 7.0f}, {"12.5 Hz", 1.0f, 12.5f}, {"abc", 3.25f, 3.25f}, {"", 2.0f, 2.0f},
                          {"-0.5", 0.0f, -0.5f},
                          // No number a setting can hold: the default stands.
                          {"nan", 4.5f, 4.5f}, {"-NaN", 4.5f, 4.5f}, {"inf", 4.5f, 4.5f}, {"1e39", 4.5f, 4.5f},
                          {"-1e300", 4.5f, 4.5f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(CRegSettings::SetRegString("Float", "F", c.stored, false));
        // Exact comparison works because the expected values, such as 12.5 and 3.25, have exact
        // binary forms. A NaN that slipped through would fail too, since it equals nothing.
        EXPECT_EQ(CRegSettings::GetRegFloat("Float", "F", c.def, false), c.expect) << c.stored;
    }
    EXPECT_TRUE(CRegSettings::SetRegFloat("Float", "G", 0.125f, true));
    EXPECT_EQ(CRegSettings::GetRegString("Float", "G", "", true), "0.125000");
    EXPECT_TRUE(CRegSettings::SetRegFloat("Float", "H", 20.0f, false));
    EXPECT_EQ(CRegSettings::GetRegString("Float", "H", "", false), "20.000000");
    EXPECT_EQ(CRegSettings::GetRegFloat("Float", "Missing", 1.5f, false), 1.5f);
}

TEST(RegSettings, NullEntryRemovesTheSectionNullValueOnlyTheValue) {
    for (bool perUser : {false, true}) {
        ASSERT_TRUE(CRegSettings::SetRegInt("Del", "A", 1, perUser));
        ASSERT_TRUE(CRegSettings::SetRegInt("Del", "B", 2, perUser));
        EXPECT_TRUE(CRegSettings::SetRegString("Del", "A", nullptr, perUser));
        EXPECT_EQ(CRegSettings::GetRegInt("Del", "A", 0, perUser), 0);
        EXPECT_EQ(CRegSettings::GetRegInt("Del", "B", 0, perUser), 2);
        EXPECT_FALSE(CRegSettings::SetRegString("Del", "A", nullptr, perUser));   // nothing left to delete
        EXPECT_TRUE(CRegSettings::SetRegString("Del", nullptr, nullptr, perUser));
        EXPECT_EQ(CRegSettings::GetRegInt("Del", "B", 0, perUser), 0);
        // Asks the store itself, because reading 0 for B cannot tell a removed section from one
        // that was left behind empty.
        EXPECT_FALSE(plat::settingsStore(perUser).hasSection("Del"));
    }
}

TEST(RegSettings, MachineReadsNeedNoWriteAccess) {
    ASSERT_TRUE(CRegSettings::SetRegInt("Computer Hardware", "ADC_Active", 1, false));
    ASSERT_TRUE(CRegSettings::SetRegString("Computer Hardware", "ADC_Board", "PC430", false));
    const std::string path = plat::machineSettingsPath();
    // The two writes above must come first, so that the file exists. Mode 0444 takes write
    // permission from the owner as well, so a read that opened the file for writing would now
    // fail.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const bool root = geteuid() == 0;   // root writes anyway
    EXPECT_EQ(CRegSettings::GetRegInt("Computer Hardware", "ADC_Active", 0, false), 1);
    EXPECT_EQ(CRegSettings::GetRegString("Computer Hardware", "ADC_Board", "", false), "PC430");
    EXPECT_EQ(CRegSettings::GetRegInt("Never Written", "X", 42, false), 42);
    if (!root) {
        EXPECT_FALSE(CRegSettings::SetRegInt("Computer Hardware", "ADC_Active", 0, false));
        EXPECT_FALSE(CRegSettings::SetRegFloat("Software Settings", "Max_Angle_Deflection_X", 20.0f, false));
        // A refused write must leave nothing behind that a later read could see, so the value is
        // still 1 and not 0.
        EXPECT_EQ(CRegSettings::GetRegInt("Computer Hardware", "ADC_Active", 0, false), 1);
    }
    // Makes the file writable again for the next test, which truncates it. The checks since the
    // first chmod are EXPECTs, which do not end the test, so this line is reached even after a
    // failure.
    chmod(path.c_str(), 0644);
}

TEST(RegSettings, StoredTextWithoutTerminatorIsReadSafely) {
    // A file cut in the middle of a quoted text (no closing quote, no line end).
    const std::string path = plat::machineSettingsPath();
    {
        // The stream lives in its own block, so it is closed and its text is on disk before the
        // first read.
        std::ofstream out(path, std::ios::trunc);
        out << "[Video]\n\"KeyColor\"=dword:000000fd\n\"Input\"=\"Channel_A";
    }
    // The entry before the damaged one must still be readable: hexadecimal fd is 15 * 16 + 13 =
    // 253.
    EXPECT_EQ(CRegSettings::GetRegInt("Video", "KeyColor", 0, false), 253);
    const std::string input = CRegSettings::GetRegString("Video", "Input", "Channel_B", false);
    // Both the default and the cut text are accepted; what must not come back is text with
    // anything added beyond the end of the file.
    EXPECT_TRUE(input == "Channel_B" || input == "Channel_A") << input;
    std::filesystem::remove(path);
}
