#include "simulator/station.h"

#include <cctype>
#include <iterator>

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

std::string section(std::string_view device) { return "Simulator\\" + std::string(device); }

// The fault settings the boards act on; any other text is no fault.
struct FaultName {
    const char* text;   // as faultSetting() gives it
    Fault fault;
};
constexpr FaultName kFaultNames[] = {
    {"none", Fault::None}, {"notrigger", Fault::NoTrigger}, {"timeout", Fault::Timeout},
    {"overrange", Fault::OverRange}, {"missing", Fault::Missing},
};

std::string normalizedFault(std::string_view text) {
    std::string r;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            r += char(std::tolower(static_cast<unsigned char>(c)));
    return r.empty() ? "none" : r;
}

void installBusInstruments() {
    plat::GpibBus::instance().setInterfacePresent(true);
    installInstruments();
}

void uninstallBusInstruments() {
    uninstallInstruments();
    plat::GpibBus::instance().detachAll();
}

// The simulated devices, in the order they are installed (and removed in
// reverse). A device with a section is installed only while that section
// says it is present; the bus row's instruments each check their own.
struct StationDevice {
    const char* device;    // "Simulator\<device>", or nullptr
    void (*install)();
    void (*uninstall)();   // nullptr: the device is a driver, removed with all drivers
};
const StationDevice kStationDevices[] = {
    {"PC430", [] { installPc430Simulator(); }, nullptr},
    {"XR470", [] { installXr470Simulator(); }, nullptr},
    {"DAC", [] { installDacSimulator(); }, nullptr},
    {"Video", [] { installVideoSimulator(); }, [] { plat::installVideoLibrary(nullptr); }},
    {nullptr, [] { installCameraSimulator(); }, uninstallCameraSimulator},  // checks its own "Present"
    {nullptr, installBusInstruments, uninstallBusInstruments},   // controller, lock-in, generator
};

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

std::string faultSetting(std::string_view device) {
    return normalizedFault(plat::machineSettings().getString(section(device), "Fault", "none"));
}

Fault parseFault(std::string_view text) {
    const std::string t = normalizedFault(text);
    for (const FaultName& f : kFaultNames)
        if (t == f.text) return f.fault;
    return Fault::None;
}

Fault deviceFault(std::string_view device) { return parseFault(faultSetting(device)); }

bool devicePresent(std::string_view device) {
    return plat::machineSettings().getInt(section(device), "Present", 1) != 0 && deviceFault(device) != Fault::Missing;
}

bool installStation() {
    uninstallStation();
    if (plat::machineSettings().getInt("Simulator", "Active", 0) == 0) return false;
    setRig(std::make_unique<Rig>(RigConfig::fromSettings(plat::machineSettings())));
    for (const StationDevice& d : kStationDevices)
        if (!d.device || devicePresent(d.device)) d.install();
    return true;
}

void uninstallStation() {
    for (auto d = std::rbegin(kStationDevices); d != std::rend(kStationDevices); ++d)
        if (d->uninstall) d->uninstall();
    plat::clearDrivers();
    setRig(nullptr);
}

void offerStation() {
    registerDefaultConfiguration();
    plat::setDriverProvider({installStation, uninstallStation});
}

} // namespace sim
