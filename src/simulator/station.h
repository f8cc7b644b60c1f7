#pragma once
// The simulated station: the shared model (Rig) and the simulated devices,
// installed behind the device layer according to the machine-wide settings.
// The program offers it to the device layer before its application starts
// (offerStation); tests do the same, or call the parts (or build their own
// Rig) as they need.
#include <memory>
#include <string>
#include <string_view>

#include "simulator/rig.h"

namespace plat { class SettingsStore; }

namespace sim {

// The default machine configuration, the text of data/machine.reg.
const char* defaultMachineConfiguration();
// Registers it as the machine-wide store's built-in defaults, which the store
// holds while no machine-wide file exists (idempotent).
void registerDefaultConfiguration();

// Installs the station when machine-wide "Simulator"/"Active" is not 0:
// creates the rig from the settings and registers every simulated device whose
// "Simulator\<device>"/"Present" is not 0. Returns whether it installed.
bool installStation();
// Removes everything installStation registered.
void uninstallStation();
// The program's choice of the simulated station: registers the default
// configuration and names installStation and uninstallStation as the device
// layer's driver provider, which the application runs at its start and end.
void offerStation();

// The shared model (created from the machine-wide settings on first use).
Rig& rig();
// Replaces the shared model (tests); nullptr recreates it on next use.
void setRig(std::unique_ptr<Rig> rig);

// Fault injection, a setting of each simulator ("Simulator\<device>"/"Fault").
enum class Fault { None, NoTrigger, Timeout, OverRange, Missing };
// The setting as every simulator reads it: lower case, without blanks, '-'
// and '_' ("No Trigger" is "notrigger"); "none" when unset or empty. The bus
// instruments have faults of their own ("off", "mismatch", ...) in this form.
std::string faultSetting(std::string_view device);
Fault parseFault(std::string_view text);   // unknown text: None
Fault deviceFault(std::string_view device);
// "Simulator\<device>"/"Present" (default 1) and the fault is not Missing.
bool devicePresent(std::string_view device);

} // namespace sim
