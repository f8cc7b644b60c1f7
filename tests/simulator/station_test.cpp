#include <gtest/gtest.h>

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
    for (const Case& c : ints) EXPECT_EQ(m.getInt(c.section, c.entry, -1), c.value) << c.section << "/" << c.entry;
    EXPECT_EQ(m.getString("Computer Hardware", "ADC_Board", ""), "AD_PC430_P2_1");
    EXPECT_EQ(m.getString("Computer Hardware", "Video_Board", ""), "VID_WIN_TV");
    EXPECT_EQ(m.getString("Camera", "Port", ""), "COM1");
    EXPECT_FLOAT_EQ(m.getFloat("Software Settings", "Max_Angle_Deflection_X", 0), 20.0f);
    EXPECT_TRUE(m.damagedLines().empty());

    // The model's settings in the file are the model's own defaults.
    const RigConfig fromFile = RigConfig::fromSettings(m), builtIn;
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

    ASSERT_TRUE(plat::machineSettings().setString("Simulator\\PC430", "Fault", "missing"));
    EXPECT_EQ(deviceFault("PC430"), Fault::Missing);
    EXPECT_FALSE(devicePresent("PC430"));
    ASSERT_TRUE(plat::machineSettings().setInt("Simulator", "Active", 0));
    EXPECT_FALSE(installStation());
    EXPECT_FALSE(plat::isDriverRegistered("\\\\.\\DacDev"));
    EXPECT_FALSE(plat::isVideoLibraryInstalled());
    uninstallStation();
}
