/*
 * Installs a fresh rig once the bus base is set up, then enters the instrument in the settings;
 * tear-down removes the rig before the base.
 */
#include "acquisition/support/instrument_bench.h"

#include <memory>

#include "common/kestapp.h"
#include "simulator/station.h"

void SimulatedBusTest::SetUpBus(const char* activeEntry, const char* section, int address) {
    GpibBusTest::SetUp();
    sim::setRig(std::make_unique<sim::Rig>());
    CKestApp::SetRegInt("Peripheral Hardware", activeEntry, 1, false);
    CKestApp::SetRegInt(section, "IEEE-Address", address, false);
}

void SimulatedBusTest::TearDownBus() {
    sim::setRig(nullptr);
    GpibBusTest::TearDown();
}
