/*
 * Isolates tests that share the one process-wide bus by emptying it before and after each.
 */
#include "support/gpib_bus.h"

#include <string>

#include "platform/devices/gpib.h"
#include "platform/system/clock.h"
#include "platform/ui/modal.h"

void GpibBusTest::SetUp() {
    plat::Clock::setVirtual(true);
    plat::GpibBus::instance().detachAll();
    plat::GpibBus::instance().setInterfacePresent(true);
    plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
}

void GpibBusTest::TearDown() {
    plat::GpibBus::instance().detachAll();
    // The test may have set the interface absent, and the next user of the bus would inherit that.
    plat::GpibBus::instance().setInterfacePresent(true);
    plat::ModalScript::setFailureHandler(nullptr);
    plat::Clock::setVirtual(false);
}
