#pragma once
// Board drivers: opened by device name ("\\.\PC430Dev", "\\.\XR470Dev",
// "\\.\DacDev"), then driven by I/O control calls (a code, an input record,
// an output buffer, the count of bytes returned and, on failure, a system
// error code the caller can show). The drivers come from a registry: the
// simulated station registers its drivers at start-up from the machine-wide
// configuration; a name nobody registered cannot be opened (error 2, as for
// a device that is not installed).
//
// Records are byte strings, serialised explicitly little-endian (lebytes.h).
// Two records of the board protocols carried the address of a buffer in the
// caller's memory (32 bits wide). Here no address ever crosses the layer: such
// a record carries its fixed fields followed directly by the data, so
//   DSP memory write:  u32 word address, u32 word count, count x u32 words
//   XR470 port write:  u32 port, u32 count, count bytes (or count x u16 words)
// and its length is the fixed part plus the data.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace plat {

// System error codes reported by the device calls (the numbers the messages
// show, the same values the original platform used).
enum DeviceError : u32 {
    kDevOk = 0,
    kDevInvalidFunction = 1,     // unknown I/O control code
    kDevFileNotFound = 2,        // no driver of that name
    kDevInvalidHandle = 6,
    kDevNotReady = 21,           // the device does not answer
    kDevGeneralFailure = 31,     // the device failed the request
    kDevInvalidParameter = 87,   // record of the wrong length or content
    kDevBufferTooSmall = 122,
};

class DeviceDriver {
public:
    virtual ~DeviceDriver();

    // A handle is being opened; false (with `error` set) refuses it.
    virtual bool open(u32& error) { return true; }
    // The last handle to the driver was closed.
    virtual void close() {}

    // One I/O control call. Writes at most out.size() bytes into `out` and sets
    // `returned` to their count. On failure returns false and sets `error`.
    virtual bool ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) = 0;
};

// The registry. Names compare without regard to letter case. Registering a
// name again replaces the driver (open handles keep the old one).
void registerDriver(std::string_view deviceName, std::shared_ptr<DeviceDriver> driver);
void unregisterDriver(std::string_view deviceName);
void clearDrivers();
bool isDriverRegistered(std::string_view deviceName);
// The registered driver (nullptr when none); for tests and simulators.
std::shared_ptr<DeviceDriver> findDriver(std::string_view deviceName);

// Where the program's drivers come from (the simulated station, say): the
// program names the provider before its application starts; the application
// installs the drivers once it runs as the one instance, with the machine-wide
// settings in reach, and removes them at its end.
struct DriverProvider {
    std::function<bool()> install;   // true when it installed its drivers
    std::function<void()> uninstall;
};
void setDriverProvider(DriverProvider provider);
// False without a provider, or when the provider installed nothing.
bool installProvidedDrivers();
void uninstallProvidedDrivers();

using DeviceHandle = i64;
constexpr DeviceHandle kInvalidDevice = -1;

// Opens the named device; kInvalidDevice on failure (see lastDeviceError()).
DeviceHandle openDevice(std::string_view deviceName);
bool closeDevice(DeviceHandle handle);
// One I/O control call through an open handle. `bytesReturned` (may be
// nullptr) gets the output count, 0 on failure. False on failure, with the
// code in lastDeviceError().
bool deviceIoControl(DeviceHandle handle, u32 code, const void* in, u32 inSize, void* out, u32 outSize,
                     u32* bytesReturned);
inline bool deviceIoControl(DeviceHandle handle, u32 code, std::span<const u8> in, std::span<u8> out,
                            u32* bytesReturned) {
    return deviceIoControl(handle, code, in.data(), u32(in.size()), out.data(), u32(out.size()), bytesReturned);
}
// `count` calls without output, whose input records lie one after the other,
// `recordSize` bytes each: as many deviceIoControl calls for one look-up of
// the handle (a beam ramp is hundreds of alike writes). Stops at the first
// call that fails. The calls that succeeded, in order (count when all did);
// lastDeviceError() as after the last call made.
u32 deviceIoControlEach(DeviceHandle handle, u32 code, const void* records, u32 recordSize, u32 count);
// The error code of the latest failed device call (0 after a success).
u32 lastDeviceError();

} // namespace plat
