// The application base: settings in both scopes, fonts in the profile, the
// start-up check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "common/kestapp.h"
#include "platform/system/settings.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"

TEST(KestAppSettings, ScopesAreIndependentAndTyped) {
    EXPECT_EQ(CKestApp::GetRegInt("Scope", "Value", 5, false), 5);
    EXPECT_TRUE(CKestApp::SetRegInt("Scope", "Value", 1, false));
    EXPECT_TRUE(CKestApp::SetRegInt("Scope", "Value", 2, true));
    EXPECT_EQ(CKestApp::GetRegInt("Scope", "Value", 5, false), 1);
    EXPECT_EQ(CKestApp::GetRegInt("Scope", "Value", 5, true), 2);
    // A value of the other type counts as missing.
    EXPECT_TRUE(CKestApp::SetRegString("Scope", "Text", "Normal", false));
    EXPECT_EQ(CKestApp::GetRegInt("Scope", "Text", -3, false), -3);
    EXPECT_EQ(CKestApp::GetRegString("Scope", "Value", "dflt", false), "dflt");
    EXPECT_EQ(CKestApp::GetRegString("Scope", "Text", "dflt", false), "Normal");
    EXPECT_EQ(CKestApp::GetRegString("Scope", "Text", "dflt", true), "dflt");
}

TEST(KestAppSettings, FloatsAreStoredAsDecimalText) {
    struct Case { const char* stored; float def; float expect; };
    const Case cases[] = {{"7", 1.0f, 7.0f}, {"12.5 Hz", 1.0f, 12.5f}, {"abc", 3.25f, 3.25f}, {"", 2.0f, 2.0f},
                          {"-0.5", 0.0f, -0.5f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(CKestApp::SetRegString("Float", "F", c.stored, false));
        EXPECT_EQ(CKestApp::GetRegFloat("Float", "F", c.def, false), c.expect) << c.stored;
    }
    EXPECT_TRUE(CKestApp::SetRegFloat("Float", "G", 0.125f, true));
    EXPECT_EQ(CKestApp::GetRegString("Float", "G", "", true), "0.125000");
    EXPECT_TRUE(CKestApp::SetRegFloat("Float", "H", 20.0f, false));
    EXPECT_EQ(CKestApp::GetRegString("Float", "H", "", false), "20.000000");
    EXPECT_EQ(CKestApp::GetRegFloat("Float", "Missing", 1.5f, false), 1.5f);
}

TEST(KestAppSettings, NullEntryRemovesTheSectionNullValueOnlyTheValue) {
    for (bool perUser : {false, true}) {
        ASSERT_TRUE(CKestApp::SetRegInt("Del", "A", 1, perUser));
        ASSERT_TRUE(CKestApp::SetRegInt("Del", "B", 2, perUser));
        EXPECT_TRUE(CKestApp::SetRegString("Del", "A", nullptr, perUser));
        EXPECT_EQ(CKestApp::GetRegInt("Del", "A", 0, perUser), 0);
        EXPECT_EQ(CKestApp::GetRegInt("Del", "B", 0, perUser), 2);
        EXPECT_FALSE(CKestApp::SetRegString("Del", "A", nullptr, perUser));   // nothing left to delete
        EXPECT_TRUE(CKestApp::SetRegString("Del", nullptr, nullptr, perUser));
        EXPECT_EQ(CKestApp::GetRegInt("Del", "B", 0, perUser), 0);
        EXPECT_FALSE(plat::settingsStore(perUser).hasSection("Del"));
    }
}

TEST(KestAppSettings, MachineReadsNeedNoWriteAccess) {
    ASSERT_TRUE(CKestApp::SetRegInt("Computer Hardware", "ADC_Active", 1, false));
    ASSERT_TRUE(CKestApp::SetRegString("Computer Hardware", "ADC_Board", "PC430", false));
    const std::string path = plat::machineSettingsPath();
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const bool root = geteuid() == 0;   // root writes anyway
    EXPECT_EQ(CKestApp::GetRegInt("Computer Hardware", "ADC_Active", 0, false), 1);
    EXPECT_EQ(CKestApp::GetRegString("Computer Hardware", "ADC_Board", "", false), "PC430");
    EXPECT_EQ(CKestApp::GetRegInt("Never Written", "X", 42, false), 42);
    if (!root) {
        EXPECT_FALSE(CKestApp::SetRegInt("Computer Hardware", "ADC_Active", 0, false));
        EXPECT_FALSE(CKestApp::SetRegFloat("Software Settings", "Max_Angle_Deflection_X", 20.0f, false));
        EXPECT_EQ(CKestApp::GetRegInt("Computer Hardware", "ADC_Active", 0, false), 1);
    }
    chmod(path.c_str(), 0644);
}

TEST(KestAppSettings, StoredTextWithoutTerminatorIsReadSafely) {
    // A file cut in the middle of a quoted text (no closing quote, no line end).
    const std::string path = plat::machineSettingsPath();
    {
        std::ofstream out(path, std::ios::trunc);
        out << "[Video]\n\"KeyColor\"=dword:000000fd\n\"Input\"=\"Channel_A";
    }
    EXPECT_EQ(CKestApp::GetRegInt("Video", "KeyColor", 0, false), 253);
    const std::string input = CKestApp::GetRegString("Video", "Input", "Channel_B", false);
    EXPECT_TRUE(input == "Channel_B" || input == "Channel_A") << input;
    std::filesystem::remove(path);
}

TEST(KestAppFonts, RoundTripDefaultsAndLongFaceNames) {
    LOGFONT def{};
    def.height = -15;
    def.weight = 700;
    def.pitchAndFamily = 0x22;
    std::strcpy(def.faceName, "Arial");
    // Never written: the defaults come back unchanged.
    LOGFONT r = ReadLogFont("Graph View", "Title Font", &def);
    EXPECT_EQ(std::memcmp(&r, &def, sizeof r), 0);

    LOGFONT f = def;
    f.italic = 255;
    f.charSet = 0xB2;
    f.escapement = 900;
    std::memset(f.faceName, 'x', sizeof f.faceName);   // 32 characters, no terminator
    WriteLogFont("Graph View", "Title Font", &f);
    EXPECT_EQ(plat::userSettings().getInt("Graph View", "Title Font Italic", -1), 255);
    EXPECT_EQ(plat::userSettings().getInt("Graph View", "Title Font CharSet", -1), 0xB2);
    r = ReadLogFont("Graph View", "Title Font", &def);
    EXPECT_EQ(r.escapement, 900);
    EXPECT_EQ(r.italic, 255);
    EXPECT_EQ(std::string(r.faceName), std::string(31, 'x'));
    EXPECT_EQ(r.faceName[31], '\0');
    // Byte fields take the low 8 bits of a larger stored number.
    plat::userSettings().setInt("Graph View", "Title Font Quality", 0x1FF);
    EXPECT_EQ(ReadLogFont("Graph View", "Title Font", &def).quality, 0xFF);
}

TEST(KestAppStart, InitInstanceKeepsTheCounterFrequencyAndAboutIsACommand) {
    CKestApp app;
    plat::ModalScript script;   // no box is expected
    EXPECT_TRUE(app.initInstance());
    EXPECT_EQ(app.PerformanceFrequency(), 10'000'000);
    EXPECT_TRUE(plat::queryCommand(app, plat::cmd::AppAbout).enabled());
    EXPECT_EQ(app.appName(), "tav");
    EXPECT_TRUE(script.ok());
}
