/*
 * Runs the device registry end to end: a driver object is registered under a name, opening that
 * name yields a handle, and calls on the handle reach the driver's ioControl. The outcome is read
 * back from the return value, the returned count and lastDeviceError. The registry outlives a
 * single test, so the fixture empties it after each one. Small drivers defined here echo, fail,
 * close their own handle or keep their input, to test lifetime and error rules. The last test
 * stands apart and checks the little-endian writer and reader against each other.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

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
            // Counts back from the end of the whole input, so a shorter output gets the last
            // bytes: {1, 2, 3} into two bytes gives {3, 2}.
            for (size_t i = 0; i < n; ++i) out[i] = in[in.size() - 1 - i];
            returned = u32(n);
            return true;
        }
        error = kDevInvalidFunction;
        return false;
    }
};

// Keeps its own pointer to the registered driver, so a test can set refuse or read closes while
// the registry uses the same object.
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
    // 99 matches no expected result, so the check below proves that the call wrote the count.
    u32 returned = 99;
    ASSERT_TRUE(deviceIoControl(h, 1, in, out, &returned));
    EXPECT_EQ(returned, 3u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(lastDeviceError(), 0u);

    EXPECT_FALSE(deviceIoControl(h, 2, in, out, &returned));
    // The driver leaves returned alone when it fails, so this zero cannot come from it; without a
    // reset the 3 of the call before would still stand.
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(lastDeviceError(), u32(kDevInvalidFunction));

    // A second handle on the same driver object: its close may run only when the last of the two
    // is closed.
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
    // Spelled in another case than at registration, so removal has to ignore case as opening does.
    unregisterDriver("\\\\.\\PC430DEV");
    EXPECT_FALSE(isDriverRegistered("\\\\.\\PC430Dev"));
}

TEST_F(DriverRegistry, OnlyAnOpenHandleReachesItsDevice) {
    const DeviceHandle h = openDevice("\\\\.\\PC430Dev");
    ASSERT_NE(h, kInvalidDevice);
    ASSERT_TRUE(closeDevice(h));
    EXPECT_FALSE(closeDevice(h));
    EXPECT_EQ(lastDeviceError(), u32(kDevInvalidHandle));
    // A handle once closed stays closed: the next open gets a new one.
    const DeviceHandle again = openDevice("\\\\.\\PC430Dev");
    ASSERT_NE(again, kInvalidDevice);
    EXPECT_NE(again, h);
    const std::array<u8, 2> in{1, 2};
    std::array<u8, 2> out{};
    struct Case { DeviceHandle handle; const char* what; };
    // One above the newest handle stands for a number not handed out yet.
    const Case cases[] = {{h, "closed"}, {kInvalidDevice, "invalid"}, {0, "zero"}, {again + 1, "never opened"}};
    for (const Case& c : cases) {
        // Set anew in each round, otherwise the zero of the round before would satisfy the check.
        u32 returned = 99;
        EXPECT_FALSE(deviceIoControl(c.handle, 1, in, out, &returned)) << c.what;
        EXPECT_EQ(returned, 0u) << c.what;
        EXPECT_EQ(lastDeviceError(), u32(kDevInvalidHandle)) << c.what;
    }
    u32 returned = 0;
    // The four refused calls must not have disturbed the handle that is still open.
    EXPECT_TRUE(deviceIoControl(again, 1, in, out, &returned));
    EXPECT_EQ(returned, 2u);
    EXPECT_TRUE(closeDevice(again));
}

namespace {

// Opens handles of its own and closes the one it is called through, so that
// nothing but the call holds it any more, then goes on with its work (its
// own members: a driver gone too early is a use after free).
class ClosingDriver : public DeviceDriver {
public:
    // Lives in the test's frame rather than in the driver, because the test reads it after the
    // driver has been destroyed.
    struct Counts {
        int closes = 0, finished = 0;
    };
    explicit ClosingDriver(Counts* counts) : counts_(counts) {}
    // Filled in by the test after opening, since the handle does not exist when the driver is
    // constructed.
    DeviceHandle self = kInvalidDevice;
    void close() override { ++counts_->closes; }
    bool ioControl(u32, std::span<const u8>, std::span<u8> out, u32& returned, u32&) override {
        std::vector<DeviceHandle> others;
        // Twenty handles are added while the outer call is still running, so a reference its
        // caller kept into a growing table could go stale.
        for (int i = 0; i < 20; ++i) others.push_back(openDevice("\\\\.\\DacDev"));
        EXPECT_TRUE(closeDevice(self));
        for (DeviceHandle h : others) closeDevice(h);
        out[0] = 7;
        returned = 1;
        // Reads a member after the last handle is closed, which is valid only while the running
        // call keeps the object alive.
        ++counts_->finished;
        return true;
    }

private:
    Counts* counts_;
};

} // namespace

TEST_F(DriverRegistry, ADriverThatClosesItsLastHandleInACallLivesToTheCallsEnd) {
    ClosingDriver::Counts counts;
    auto closing = std::make_shared<ClosingDriver>(&counts);
    registerDriver("\\\\.\\XR470Dev", closing);
    registerDriver("\\\\.\\DacDev", std::make_shared<EchoDriver>());
    closing->self = openDevice("\\\\.\\XR470Dev");
    ASSERT_NE(closing->self, kInvalidDevice);
    // The open handle must go on working after its name is gone; only the registry's hold by name
    // is dropped here.
    unregisterDriver("\\\\.\\XR470Dev");
    const DeviceHandle self = closing->self;
    // Observes the driver without owning it, so it can tell when the object is destroyed.
    const std::weak_ptr<ClosingDriver> watch = closing;
    // Drops the test's own reference, leaving the open handle as the last holder; hence the copy
    // of self taken above.
    closing.reset();
    std::array<u8, 1> out{};
    u32 returned = 0;
    EXPECT_TRUE(deviceIoControl(self, 1, {}, out, &returned));
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(returned, 1u);
    EXPECT_EQ(counts.finished, 1);
    EXPECT_EQ(counts.closes, 1);
    // Gone once the call has returned.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(deviceIoControl(self, 1, {}, out, &returned));
    EXPECT_EQ(lastDeviceError(), u32(kDevInvalidHandle));
}

namespace {

// Keeps every input record; fails those that begin with 0xFF, and at the
// call `closeAt` (counted from 1) closes the handle it is called through.
class RecordingDriver : public DeviceDriver {
public:
    // Holds copies, because a span only views the caller's buffer.
    std::vector<std::vector<u8>> records;
    DeviceHandle self = kInvalidDevice;
    // Zero means never: the size it is compared with is at least 1 by then.
    size_t closeAt = 0;
    bool ioControl(u32, std::span<const u8> in, std::span<u8>, u32& returned, u32& error) override {
        records.emplace_back(in.begin(), in.end());
        returned = 0;
        // The record is stored first, so the size is the number of the current call. Closing does
        // not fail this call, which goes on to its own result.
        if (records.size() == closeAt) closeDevice(self);
        if (!in.empty() && in[0] == 0xFF) {
            error = kDevGeneralFailure;
            return false;
        }
        return true;
    }
};

} // namespace

TEST_F(DriverRegistry, CallsEachRecordInTurnUntilACallFails) {
    struct Case {
        const char* what;
        std::vector<u8> records;   // three of two bytes
        size_t closeAt;
        // The number of calls that succeeded, and the error left behind afterwards.
        u32 done, error;
    };
    // In the last case the first call succeeds and closes the handle, so the second is refused
    // before it reaches the driver: one call done, one record kept, and an invalid handle as the
    // error.
    const Case cases[] = {
        {"all succeed", {1, 2, 3, 4, 5, 6}, 0, 3, kDevOk},
        {"the second fails", {1, 2, 0xFF, 4, 5, 6}, 0, 1, kDevGeneralFailure},
        {"the first call closes the handle", {1, 2, 3, 4, 5, 6}, 1, 1, kDevInvalidHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto recording = std::make_shared<RecordingDriver>();
        registerDriver("\\\\.\\RecordingDev", recording);
        recording->self = openDevice("\\\\.\\RecordingDev");
        ASSERT_NE(recording->self, kInvalidDevice);
        recording->closeAt = c.closeAt;
        EXPECT_EQ(deviceIoControlEach(recording->self, 1, c.records.data(), 2, 3), c.done);
        EXPECT_EQ(lastDeviceError(), c.error);
        // The calls made, each with its own record: those that succeeded and
        // the one that failed, none through a closed handle.
        const size_t made = c.error == kDevGeneralFailure ? c.done + 1 : c.done;
        // Fatal, because the loop below indexes the kept records up to this count.
        ASSERT_EQ(recording->records.size(), made);
        for (size_t i = 0; i < made; ++i)
            EXPECT_EQ(recording->records[i], std::vector<u8>(c.records.begin() + 2 * i, c.records.begin() + 2 * i + 2));
        // In the case with closeAt 1 the driver has already closed the handle, and a second close
        // would fail.
        if (c.closeAt == 0) {
            EXPECT_TRUE(closeDevice(recording->self));
        }
    }
    unregisterDriver("\\\\.\\RecordingDev");
}

TEST(LittleEndianRecords, FieldsRoundTripAndShortRecordsAreDetected) {
    LeWriter w;
    // 4 + 1 + 2 + 4 bytes make 11. The low byte comes first, so 0x6DD starts with 0xDD, 0x06, and
    // 0x1234 puts 0x34 at offset 5, after the first five bytes.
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
