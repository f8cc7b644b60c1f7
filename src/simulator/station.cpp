#include "simulator/station.h"

#include <cctype>

#include "platform/devices/driver.h"
#include "platform/devices/gpib.h"
#include "platform/devices/video.h"
#include "platform/system/settings.h"
#include "simulator/sim_camera.h"
#include "simulator/sim_dac.h"
#include "simulator/sim_instruments.h"
#include "simulator/sim_pc430.h"
#include "simulator/sim_video.h"
#include "simulator/sim_xr470.h"

namespace sim {

namespace {

std::unique_ptr<Rig>& rigSlot() {
    static std::unique_ptr<Rig> r;
    return r;
}

std::string lower(std::string_view s) {
    std::string r;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            r += char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string section(std::string_view device) { return "Simulator\\" + std::string(device); }

} // namespace

void registerDefaultConfiguration() {
    static bool done = false;
    if (done) return;
    done = true;
    plat::machineSettings().addBuiltInDefaults(defaultMachineConfiguration());
}

Rig& rig() {
    if (!rigSlot()) rigSlot() = std::make_unique<Rig>(RigConfig::fromSettings(plat::machineSettings()));
    return *rigSlot();
}

void setRig(std::unique_ptr<Rig> r) { rigSlot() = std::move(r); }

Fault parseFault(std::string_view text) {
    const std::string t = lower(text);
    if (t == "notrigger") return Fault::NoTrigger;
    if (t == "timeout") return Fault::Timeout;
    if (t == "overrange") return Fault::OverRange;
    if (t == "missing") return Fault::Missing;
    return Fault::None;
}

Fault deviceFault(std::string_view device) {
    return parseFault(plat::machineSettings().getString(section(device), "Fault", "none"));
}

bool devicePresent(std::string_view device) {
    return plat::machineSettings().getInt(section(device), "Present", 1) != 0 && deviceFault(device) != Fault::Missing;
}

bool installStation() {
    uninstallStation();
    if (plat::machineSettings().getInt("Simulator", "Active", 0) == 0) return false;
    setRig(std::make_unique<Rig>(RigConfig::fromSettings(plat::machineSettings())));
    // One call per simulated device; each checks its own "Present" and fault.
    if (devicePresent("PC430")) installPc430Simulator();
    if (devicePresent("XR470")) installXr470Simulator();
    installDacSimulator();     // these check their own "Present"
    installVideoSimulator();
    installCameraSimulator();
    plat::GpibBus::instance().setInterfacePresent(true);
    installInstruments();
    return true;
}

void uninstallStation() {
    uninstallInstruments();
    uninstallCameraSimulator();
    plat::GpibBus::instance().detachAll();
    plat::clearDrivers();
    plat::installVideoLibrary(nullptr);
    setRig(nullptr);
}

} // namespace sim
