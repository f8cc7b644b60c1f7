#pragma once
// A test on the layer's GPIB bus: virtual time, an empty bus with its
// interface present, and every message box the test does not script fails it.
// TearDown leaves the bus empty and the clock real again.
#include <gtest/gtest.h>

class GpibBusTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
