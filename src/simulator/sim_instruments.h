#pragma once
// Attaches the simulated bus instruments (vibrometer controller, lock-in
// amplifier, HP 33120A generator) at their configured addresses, each when
// "Simulator\<device>"/"Present" is not 0 and its fault is not "missing":
//
//   [Simulator\VibController]  "Fault": "none", "off" (switched off),
//       "mismatch" (read-backs never match), "overrange"; "Ranges": the
//       ranges it has, "1,5,10,25,125,1000" by default; "Older"=1: a
//       controller without the status and filter commands.
//   [Simulator\LockIn]         "Fault": "none", "off", "mismatch", "overload".
//   [Simulator\Generator]      "Fault": "none", "off", "garbled" (never says
//       "No error"); "MaxAmplitude" (Vpp, "10.0"); "Slots" (4).
#include <memory>
#include <string_view>

#include "simulator/sim_hp33120a.h"
#include "simulator/sim_lockin.h"
#include "simulator/sim_vibrometer.h"

namespace sim {

void installInstruments();
void uninstallInstruments();

// The attached instruments (nullptr when not attached).
std::shared_ptr<SimVibController> simVibController();
std::shared_ptr<SimLockIn> simLockIn();
std::shared_ptr<SimHp33120a> simGenerator();

// The instrument fault of "Simulator\<device>"/"Fault", lower case without
// blanks ("none" when unset).
std::string instrumentFault(std::string_view device);

} // namespace sim
