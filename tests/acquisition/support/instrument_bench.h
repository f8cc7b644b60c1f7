#pragma once
// Shared by the instrument tests: a simulated bus on a virtual clock with a
// fresh model of the station, the instrument enabled in the machine-wide
// settings at its address, and the id a call throws.
#include "support/errors.h"
#include "support/gpib_bus.h"
#include "support/test_files.h"

class SimulatedBusTest : public GpibBusTest {
protected:
    // `activeEntry` of "Peripheral Hardware" is set to 1 and `section`'s
    // "IEEE-Address" to `address`; unexpected message boxes fail the test.
    void SetUpBus(const char* activeEntry, const char* section, int address);
    void TearDownBus();
};
