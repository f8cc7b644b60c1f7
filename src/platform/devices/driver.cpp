#include "platform/devices/driver.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace plat {

DeviceDriver::~DeviceDriver() = default;

namespace {

std::string foldName(std::string_view name) {
    std::string s(name);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct OpenHandle {
    DeviceHandle handle;
    std::shared_ptr<DeviceDriver> driver;
};

struct Registry {
    std::map<std::string, std::shared_ptr<DeviceDriver>> drivers;
    // Handles in the order they were opened, which is the order of their
    // numbers: a beam ramp is a hundred D/A writes, each one a search here.
    std::vector<OpenHandle> handles;
    DeviceHandle next = 1;
    u32 lastError = 0;
    // Device calls in progress, and the drivers whose last handle a call
    // closed meanwhile: they live until the outermost call has returned.
    int callsInProgress = 0;
    std::vector<std::shared_ptr<DeviceDriver>> closedDuringCall;
    u64 closes = 0;   // handles closed so far: a held look-up is still good while it stays
};

Registry& reg() {
    static Registry r;
    return r;
}

OpenHandle* findHandle(Registry& r, DeviceHandle handle) {
    const auto it = std::lower_bound(r.handles.begin(), r.handles.end(), handle,
                                     [](const OpenHandle& h, DeviceHandle wanted) { return h.handle < wanted; });
    return it != r.handles.end() && it->handle == handle ? &*it : nullptr;
}

// Marks a device call in progress for its whole length, however it ends.
class CallInProgress {
public:
    explicit CallInProgress(Registry& r) : r_(r) { ++r_.callsInProgress; }
    ~CallInProgress() {
        if (--r_.callsInProgress > 0 || r_.closedDuringCall.empty()) return;
        // Out of the registry first: a driver's destructor may use it.
        const auto closed = std::move(r_.closedDuringCall);
        r_.closedDuringCall.clear();
    }
    CallInProgress(const CallInProgress&) = delete;
    CallInProgress& operator=(const CallInProgress&) = delete;

private:
    Registry& r_;
};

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

namespace {

DriverProvider& provider() {
    static DriverProvider p;
    return p;
}

} // namespace

void setDriverProvider(DriverProvider p) { provider() = std::move(p); }

bool installProvidedDrivers() { return provider().install && provider().install(); }

void uninstallProvidedDrivers() {
    if (provider().uninstall) provider().uninstall();
}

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
    r.handles.push_back({h, it->second});
    r.lastError = 0;
    return h;
}

bool closeDevice(DeviceHandle handle) {
    Registry& r = reg();
    OpenHandle* open = findHandle(r, handle);
    if (!open) {
        r.lastError = kDevInvalidHandle;
        return false;
    }
    std::shared_ptr<DeviceDriver> driver = std::move(open->driver);
    r.handles.erase(r.handles.begin() + (open - r.handles.data()));
    ++r.closes;
    bool stillOpen = false;
    for (const OpenHandle& h : r.handles) stillOpen = stillOpen || h.driver == driver;
    if (!stillOpen) driver->close();
    // A driver may close a handle from inside one of its calls.
    if (r.callsInProgress > 0) r.closedDuringCall.push_back(std::move(driver));
    r.lastError = 0;
    return true;
}

bool deviceIoControl(DeviceHandle handle, u32 code, const void* in, u32 inSize, void* out, u32 outSize,
                     u32* bytesReturned) {
    Registry& r = reg();
    if (bytesReturned) *bytesReturned = 0;
    const OpenHandle* open = findHandle(r, handle);
    if (!open) {
        r.lastError = kDevInvalidHandle;
        return false;
    }
    if ((inSize && !in) || (outSize && !out)) {
        r.lastError = kDevInvalidParameter;
        return false;
    }
    // The call may open and close handles, this one too: the driver stays
    // alive until the call has returned (see closeDevice).
    DeviceDriver& driver = *open->driver;
    u32 returned = 0, error = 0;
    bool ok = false;
    {
        const CallInProgress call(r);
        ok = driver.ioControl(code, {static_cast<const u8*>(in), inSize}, {static_cast<u8*>(out), outSize}, returned,
                              error);
    }
    if (!ok) {
        r.lastError = error ? error : kDevGeneralFailure;
        return false;
    }
    if (returned > outSize) returned = outSize;
    if (bytesReturned) *bytesReturned = returned;
    r.lastError = 0;
    return true;
}

u32 deviceIoControlEach(DeviceHandle handle, u32 code, const void* records, u32 recordSize, u32 count) {
    Registry& r = reg();
    const u8* in = static_cast<const u8*>(records);
    if (count > 0 && recordSize > 0 && !in) {
        r.lastError = kDevInvalidParameter;
        return 0;
    }
    // The drivers stay alive until the last call has returned (see
    // closeDevice); the handle is looked up again when a call closed one.
    const CallInProgress call(r);
    const OpenHandle* open = findHandle(r, handle);
    DeviceDriver* driver = open ? open->driver.get() : nullptr;
    u64 closes = r.closes;
    for (u32 done = 0; done < count; ++done) {
        if (r.closes != closes) {
            open = findHandle(r, handle);
            driver = open ? open->driver.get() : nullptr;
            closes = r.closes;
        }
        if (!driver) {
            r.lastError = kDevInvalidHandle;
            return done;
        }
        u32 returned = 0, error = 0;
        if (!driver->ioControl(code, {in + size_t(done) * recordSize, recordSize}, {}, returned, error)) {
            r.lastError = error ? error : kDevGeneralFailure;
            return done;
        }
    }
    r.lastError = 0;
    return count;
}

u32 lastDeviceError() { return reg().lastError; }

} // namespace plat
