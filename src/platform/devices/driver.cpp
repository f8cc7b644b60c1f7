#include "platform/devices/driver.h"

#include <cctype>
#include <map>

namespace plat {

DeviceDriver::~DeviceDriver() = default;

namespace {

std::string foldName(std::string_view name) {
    std::string s(name);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Registry {
    std::map<std::string, std::shared_ptr<DeviceDriver>> drivers;
    std::map<DeviceHandle, std::shared_ptr<DeviceDriver>> handles;
    DeviceHandle next = 1;
    u32 lastError = 0;
};

Registry& reg() {
    static Registry r;
    return r;
}

} // namespace

void registerDriver(std::string_view deviceName, std::shared_ptr<DeviceDriver> driver) {
    if (!driver) {
        unregisterDriver(deviceName);
        return;
    }
    reg().drivers[foldName(deviceName)] = std::move(driver);
}

void unregisterDriver(std::string_view deviceName) { reg().drivers.erase(foldName(deviceName)); }

void clearDrivers() { reg().drivers.clear(); }

bool isDriverRegistered(std::string_view deviceName) { return reg().drivers.count(foldName(deviceName)) != 0; }

std::shared_ptr<DeviceDriver> findDriver(std::string_view deviceName) {
    auto it = reg().drivers.find(foldName(deviceName));
    return it == reg().drivers.end() ? nullptr : it->second;
}

DeviceHandle openDevice(std::string_view deviceName) {
    Registry& r = reg();
    auto it = r.drivers.find(foldName(deviceName));
    if (it == r.drivers.end()) {
        r.lastError = kDevFileNotFound;
        return kInvalidDevice;
    }
    u32 error = 0;
    if (!it->second->open(error)) {
        r.lastError = error ? error : kDevNotReady;
        return kInvalidDevice;
    }
    const DeviceHandle h = r.next++;
    r.handles[h] = it->second;
    r.lastError = 0;
    return h;
}

bool closeDevice(DeviceHandle handle) {
    Registry& r = reg();
    auto it = r.handles.find(handle);
    if (it == r.handles.end()) {
        r.lastError = kDevInvalidHandle;
        return false;
    }
    std::shared_ptr<DeviceDriver> driver = it->second;
    r.handles.erase(it);
    bool stillOpen = false;
    for (const auto& [h, d] : r.handles) stillOpen = stillOpen || d == driver;
    if (!stillOpen) driver->close();
    r.lastError = 0;
    return true;
}

bool deviceIoControl(DeviceHandle handle, u32 code, const void* in, u32 inSize, void* out, u32 outSize,
                     u32* bytesReturned) {
    Registry& r = reg();
    if (bytesReturned) *bytesReturned = 0;
    auto it = r.handles.find(handle);
    if (it == r.handles.end()) {
        r.lastError = kDevInvalidHandle;
        return false;
    }
    if ((inSize && !in) || (outSize && !out)) {
        r.lastError = kDevInvalidParameter;
        return false;
    }
    std::shared_ptr<DeviceDriver> driver = it->second;   // the call may close handles
    u32 returned = 0, error = 0;
    const bool ok = driver->ioControl(code, {static_cast<const u8*>(in), inSize}, {static_cast<u8*>(out), outSize},
                                      returned, error);
    if (!ok) {
        r.lastError = error ? error : kDevGeneralFailure;
        return false;
    }
    if (returned > outSize) returned = outSize;
    if (bytesReturned) *bytesReturned = returned;
    r.lastError = 0;
    return true;
}

u32 lastDeviceError() { return reg().lastError; }

} // namespace plat
