#pragma once
// Shared by the instrument tests: a simulated bus on a virtual clock with a
// fresh model of the station, the instrument enabled in the machine-wide
// settings at its address, and the id a call throws.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_files.h"

// The id a call throws as plat::ErrorId, or 12345 when it throws nothing.
int thrownId(const std::function<void()>& f);

class SimulatedBusTest : public ::testing::Test {
protected:
    // `activeEntry` of "Peripheral Hardware" is set to 1 and `section`'s
    // "IEEE-Address" to `address`; unexpected message boxes fail the test.
    void SetUpBus(const char* activeEntry, const char* section, int address);
    void TearDownBus();
};
