// The application base: its settings functions, fonts in the profile, the
// start-up check.
#include <gtest/gtest.h>

#include <cstring>

#include "common/kestapp.h"
#include "platform/system/settings.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"

TEST(KestAppSettings, TheApplicationsSettingsFunctionsAreTheSharedOnes) {
    // Measurement code writes through CRegSettings; the application reads the same value.
    ASSERT_TRUE(CRegSettings::SetRegInt("Shared", "Value", 7, true));
    EXPECT_EQ(CKestApp::GetRegInt("Shared", "Value", 0, true), 7);
    EXPECT_TRUE(CKestApp::SetRegFloat("Shared", "F", 2.5f, false));
    EXPECT_EQ(CRegSettings::GetRegFloat("Shared", "F", 0.0f, false), 2.5f);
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
