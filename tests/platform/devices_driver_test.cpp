#include <gtest/gtest.h>

#include <array>

#include "platform/devices/driver.h"
#include "platform/devices/lebytes.h"

using namespace plat;

namespace {

// Echoes its input reversed for code 1, fails code 2, refuses to open when told.
class EchoDriver : public DeviceDriver {
public:
    bool refuse = false;
    int closes = 0;
    bool open(u32& error) override {
        if (refuse) error = kDevNotReady;
        return !refuse;
    }
    void close() override { ++closes; }
    bool ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) override {
        if (code == 1) {
            const size_t n = std::min(in.size(), out.size());
            for (size_t i = 0; i < n; ++i) out[i] = in[in.size() - 1 - i];
            returned = u32(n);
            return true;
        }
        error = kDevInvalidFunction;
        return false;
    }
};

class DriverRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_shared<EchoDriver>();
        registerDriver("\\\\.\\PC430Dev", driver);
    }
    void TearDown() override { clearDrivers(); }
    std::shared_ptr<EchoDriver> driver;
};

} // namespace

TEST_F(DriverRegistry, OpensByNameIgnoringCaseAndCallsThrough) {
    const DeviceHandle h = openDevice("\\\\.\\pc430dev");
    ASSERT_NE(h, kInvalidDevice);
    const std::array<u8, 3> in{1, 2, 3};
    std::array<u8, 8> out{};
    u32 returned = 99;
    ASSERT_TRUE(deviceIoControl(h, 1, in, out, &returned));
    EXPECT_EQ(returned, 3u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(lastDeviceError(), 0u);

    EXPECT_FALSE(deviceIoControl(h, 2, in, out, &returned));
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(lastDeviceError(), u32(kDevInvalidFunction));

    const DeviceHandle h2 = openDevice("\\\\.\\PC430Dev");
    EXPECT_TRUE(closeDevice(h));
    EXPECT_EQ(driver->closes, 0);   // another handle is still open
    EXPECT_TRUE(closeDevice(h2));
    EXPECT_EQ(driver->closes, 1);
    EXPECT_FALSE(deviceIoControl(h, 1, in, out, &returned));
    EXPECT_EQ(lastDeviceError(), u32(kDevInvalidHandle));
}

TEST_F(DriverRegistry, MissingOrRefusingDeviceCannotBeOpened) {
    EXPECT_EQ(openDevice("\\\\.\\XR470Dev"), kInvalidDevice);
    EXPECT_EQ(lastDeviceError(), u32(kDevFileNotFound));
    driver->refuse = true;
    EXPECT_EQ(openDevice("\\\\.\\PC430Dev"), kInvalidDevice);
    EXPECT_EQ(lastDeviceError(), u32(kDevNotReady));
    unregisterDriver("\\\\.\\PC430DEV");
    EXPECT_FALSE(isDriverRegistered("\\\\.\\PC430Dev"));
}

TEST(LittleEndianRecords, FieldsRoundTripAndShortRecordsAreDetected) {
    LeWriter w;
    w.u32v(0x6DD).u8v(0xAB).u16v(0x1234).u32v(0xF80007FF);
    ASSERT_EQ(w.size(), 11u);
    EXPECT_EQ(w.bytes()[0], 0xDD);
    EXPECT_EQ(w.bytes()[1], 0x06);
    EXPECT_EQ(w.bytes()[5], 0x34);
    LeReader r(w.span());
    EXPECT_EQ(r.u32v(), 0x6DDu);
    EXPECT_EQ(r.u8v(), 0xAB);
    EXPECT_EQ(r.u16v(), 0x1234);
    EXPECT_EQ(r.u32v(), 0xF80007FFu);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.u32v(), 0u);   // past the end
    EXPECT_FALSE(r.ok());
}
