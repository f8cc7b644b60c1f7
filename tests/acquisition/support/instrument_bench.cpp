#include "acquisition/support/instrument_bench.h"

#include <memory>

#include "common/kestapp.h"
#include "platform/base/error.h"
#include "platform/devices/gpib.h"
#include "platform/system/clock.h"
#include "platform/ui/modal.h"
#include "simulator/station.h"

int thrownId(const std::function<void()>& f) {
    try {
        f();
    } catch (const plat::ErrorId& e) {
        return e.id();
    }
    return 12345;
}

void SimulatedBusTest::SetUpBus(const char* activeEntry, const char* section, int address) {
    plat::Clock::setVirtual(true);
    plat::GpibBus::instance().detachAll();
    plat::GpibBus::instance().setInterfacePresent(true);
    sim::setRig(std::make_unique<sim::Rig>());
    CKestApp::SetRegInt("Peripheral Hardware", activeEntry, 1, false);
    CKestApp::SetRegInt(section, "IEEE-Address", address, false);
    plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
}

void SimulatedBusTest::TearDownBus() {
    plat::GpibBus::instance().detachAll();
    sim::setRig(nullptr);
    plat::Clock::setVirtual(false);
}
