/*
 * Checks that the simulated station follows the machine settings. The tests register the default
 * configuration, change single entries, call installStation again and ask the platform layer which
 * drivers, video library and bus instruments are then there. The settings store and the registered
 * devices are shared by the whole process, so a value one test leaves behind can reach the next.
 * For that reason the tests set the entries they depend on, and those that install the station
 * call uninstallStation when they are done.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/devices/driver.h"
#include "platform/devices/gpib.h"
#include "platform/devices/video.h"
#include "platform/system/settings.h"
#include "simulator/station.h"

using namespace sim;

TEST(Station, DefaultConfigurationIsTheCompleteSimulatedStation) {
    registerDefaultConfiguration();
    plat::SettingsStore& m = plat::machineSettings();
    struct Case { const char* section; const char* entry; int value; };
    const Case ints[] = {{"Computer Hardware", "ADC_Active", 1}, {"Computer Hardware", "DAC_Active", 1},
                         {"Computer Hardware", "Video_Active", 1}, {"Peripheral Hardware", "Controller_Active", 1},
                         {"Peripheral Hardware", "LockIn_Active", 1}, {"Peripheral Hardware", "Generator_Active", 1},
                         {"VibController", "IEEE-Address", 5}, {"Lock In Amplifier", "IEEE-Address", 6},
                         {"Generator", "IEEE-Address", 10}, {"Video", "KeyColor", 253}, {"Simulator", "Active", 1}};
    // The fallback -1 is none of the expected values, so a missing entry fails here instead of
    // passing as its default.
    for (const Case& c : ints) EXPECT_EQ(m.getInt(c.section, c.entry, -1), c.value) << c.section << "/" << c.entry;
    EXPECT_EQ(m.getString("Computer Hardware", "ADC_Board", ""), "AD_PC430_P2_1");
    EXPECT_EQ(m.getString("Computer Hardware", "Video_Board", ""), "VID_WIN_TV");
    EXPECT_EQ(m.getString("Camera", "Port", ""), "COM1");
    EXPECT_FLOAT_EQ(m.getFloat("Software Settings", "Max_Angle_Deflection_X", 0), 20.0f);
    EXPECT_TRUE(m.damagedLines().empty());

    // The model's settings in the file are the model's own defaults.
    const RigConfig fromFile = RigConfig::fromSettings(m), builtIn;
    // Compared as float, within 4 units in the last place, so digits lost beyond float precision
    // on the way through the settings do not count as a difference.
    EXPECT_FLOAT_EQ(float(fromFile.width), float(builtIn.width));
    EXPECT_FLOAT_EQ(float(fromFile.thickness), float(builtIn.thickness));
    EXPECT_FLOAT_EQ(float(fromFile.youngsModulus), float(builtIn.youngsModulus));
    EXPECT_FLOAT_EQ(float(fromFile.damping), float(builtIn.damping));
    EXPECT_FLOAT_EQ(float(fromFile.shakerX), float(builtIn.shakerX));
    EXPECT_FLOAT_EQ(float(fromFile.rotationDeg), float(builtIn.rotationDeg));
    EXPECT_EQ(fromFile.invertY, builtIn.invertY);
}

TEST(Station, InstallsFromTheSettingsAndFaultsAreSettings) {
    registerDefaultConfiguration();
    EXPECT_TRUE(installStation());
    // A default-constructed Rig serves as the reference: the installed one, built from the default
    // settings, must have as many modes.
    EXPECT_EQ(rig().modes().size(), Rig().modes().size());
    EXPECT_TRUE(devicePresent("PC430"));
    // Every board of the default configuration answers: scanner mirrors and camera too.
    for (const char* device : {"\\\\.\\PC430Dev", "\\\\.\\DacDev"})
        EXPECT_TRUE(plat::isDriverRegistered(device)) << device;
    EXPECT_TRUE(plat::isVideoLibraryInstalled());
    struct Case { const char* text; Fault fault; };
    const Case cases[] = {{"none", Fault::None}, {"No Trigger", Fault::NoTrigger}, {"timeout", Fault::Timeout},
                          {"over-range", Fault::OverRange}, {"missing", Fault::Missing}, {"???", Fault::None}};
    for (const Case& c : cases) EXPECT_EQ(parseFault(c.text), c.fault) << c.text;

    // No installStation follows this change: deviceFault and devicePresent must see the new
    // setting at once.
    ASSERT_TRUE(plat::machineSettings().setString("Simulator\\PC430", "Fault", "missing"));
    EXPECT_EQ(deviceFault("PC430"), Fault::Missing);
    EXPECT_FALSE(devicePresent("PC430"));
    // With Active at 0 installStation returns false and also takes away what the earlier call had
    // registered, which the next checks show.
    ASSERT_TRUE(plat::machineSettings().setInt("Simulator", "Active", 0));
    EXPECT_FALSE(installStation());
    EXPECT_FALSE(plat::isDriverRegistered("\\\\.\\DacDev"));
    EXPECT_FALSE(plat::isVideoLibraryInstalled());
    uninstallStation();
}

TEST(Station, EachDeviceFollowsItsOwnSection) {
    registerDefaultConfiguration();
    plat::SettingsStore& m = plat::machineSettings();
    // Set here and not left to the defaults, because the test before this one ends with Active at
    // 0 in the shared store.
    ASSERT_TRUE(m.setInt("Simulator", "Active", 1));
    struct Case {
        const char* device;
        const char* entry;
        const char* value;
        // A callable, since the same question is asked twice for each case: with the device there
        // and after it is taken away.
        std::function<bool()> installed;
    };
    // A device can be taken away in two ways, by the fault "missing" in any case of letters or by
    // Present at 0. The lock-in is looked up at address 6, its IEEE-Address in the default
    // configuration.
    const std::vector<Case> cases = {
        {"PC430", "Fault", "Missing", [] { return plat::isDriverRegistered("\\\\.\\PC430Dev"); }},
        {"XR470", "Present", "0", [] { return plat::isDriverRegistered("\\\\.\\XR470Dev"); }},
        {"DAC", "Fault", "missing", [] { return plat::isDriverRegistered("\\\\.\\DacDev"); }},
        {"Video", "Present", "0", [] { return plat::isVideoLibraryInstalled(); }},
        {"LockIn", "Present", "0", [] { return plat::GpibBus::instance().instrumentAt(6) != nullptr; }},
    };
    // Present is stored as a number and Fault as text. Comparing with a std::string compares the
    // characters; two const char* would compare addresses.
    auto set = [&](const Case& c, const char* value) {
        const std::string section = std::string("Simulator\\") + c.device;
        return c.entry == std::string("Present") ? m.setInt(section, c.entry, std::atoi(value))
                                                 : m.setString(section, c.entry, value);
    };
    // Brings all five devices into the present state first, as an earlier test may have left the
    // PC430 fault at "missing".
    for (const Case& c : cases) ASSERT_TRUE(set(c, c.entry == std::string("Present") ? "1" : "none"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_TRUE(installStation());
        EXPECT_TRUE(c.installed());
        ASSERT_TRUE(set(c, c.value));
        // The second installation must drop what the first one registered, yet it still returns
        // true: one absent device does not make the station inactive.
        ASSERT_TRUE(installStation());
        EXPECT_FALSE(c.installed());
        // The other devices are still there.
        EXPECT_EQ(plat::isVideoLibraryInstalled(), c.device != std::string("Video"));
        // Puts the device back for the next case. Without this the video library would still be
        // gone in the LockIn case, which expects it to be there.
        ASSERT_TRUE(set(c, c.entry == std::string("Present") ? "1" : "none"));
    }
    uninstallStation();
    EXPECT_FALSE(plat::isDriverRegistered("\\\\.\\PC430Dev"));
    EXPECT_FALSE(plat::isVideoLibraryInstalled());
    EXPECT_EQ(plat::GpibBus::instance().instrumentAt(6), nullptr);
}

TEST(Station, FaultSettingsAreReadInOneForm) {
    registerDefaultConfiguration();
    plat::SettingsStore& m = plat::machineSettings();
    struct Case { const char* text; const char* setting; Fault fault; };
    // faultSetting gives lower case without blanks, hyphens or underscores, so " TIME_OUT "
    // becomes "timeout", and an empty entry becomes "none". "Switched Off" keeps its own text
    // although deviceFault maps it to None, so only faultSetting can tell it from no fault.
    const Case cases[] = {{"No Trigger", "notrigger", Fault::NoTrigger}, {" TIME_OUT ", "timeout", Fault::Timeout},
                          {"Over-Range", "overrange", Fault::OverRange}, {"", "none", Fault::None},
                          {"Switched Off", "switchedoff", Fault::None}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m.setString("Simulator\\XR470", "Fault", c.text));
        EXPECT_EQ(faultSetting("XR470"), c.setting) << c.text;
        EXPECT_EQ(deviceFault("XR470"), c.fault) << c.text;
    }
    ASSERT_TRUE(m.setString("Simulator\\XR470", "Fault", "none"));
    // A device without a section of its own reads as having no fault.
    EXPECT_EQ(faultSetting("NoSuchDevice"), "none");
}
