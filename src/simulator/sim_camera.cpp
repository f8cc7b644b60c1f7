/*
 * Plays a serial camera on a pseudo-terminal: bytes read from the port are assembled into packets,
 * each packet is carried out as a command or an inquiry, and the answer is written back to the
 * same port. Commands change the camera state and inquiries report it, so what a host sets it can
 * read back. Nothing here runs by itself: packets are handled only while the registered serial
 * pump or a direct service call runs. Installing maps the configured port name to the
 * pseudo-terminal, and uninstalling takes that mapping and the pump away again.
 */
#include "simulator/sim_camera.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/system/settings.h"
#include "simulator/sim_instruments.h"
#include "simulator/station.h"

namespace sim {

namespace {

constexpr u8 kToCamera1 = 0x81, kTerminator = 0xFF;
constexpr u8 kCommand = 0x01, kInquiry = 0x09, kCameraGroup = 0x04;
constexpr size_t kMaxPacket = 16;

enum : u8 {
    kWhiteBalance = 0x35,
    kFocusMode = 0x38,
    kExposureMode = 0x39,
    kCompensationMode = 0x3E,
    kZoomDirect = 0x47,
    kFocusDirect = 0x48,
    kShutterDirect = 0x4A,
    kIrisDirect = 0x4B,
    kGainDirect = 0x4C,
    kCompensationDirect = 0x4E,
};

bool oneOf(u8 v, std::initializer_list<u8> values) { return std::find(values.begin(), values.end(), v) != values.end(); }

// What uninstalling needs to undo an installation; an empty camera pointer means none is
// installed.
struct Installed {
    std::shared_ptr<SimCamera> camera;
    std::string port;
    i32 pump = 0;
};
Installed& installed() {
    static Installed i;
    return i;
}

} // namespace

// Any fault text other than these two leaves the camera behaving normally.
CameraOptions CameraOptions::fromSettings() {
    CameraOptions o;
    const std::string fault = instrumentFault("Camera");
    o.switchedOff = fault == "off";
    o.garbled = fault == "garbled";
    return o;
}

SimCamera::SimCamera(const CameraOptions& options) : options_(options) {}

bool SimCamera::open() { return pty_.open(); }

// Drains the port until a read returns nothing. An unfinished packet stays in pending_, so one
// split over several reads or calls is still put together.
void SimCamera::service() {
    u8 buf[256];
    for (;;) {
        const u32 n = pty_.read(buf, sizeof buf);
        if (n == 0) break;
        received_ += n;
        for (u32 i = 0; i < n; ++i) {
            const u8 b = buf[i];
            // A packet starts with a header byte 0x8x; anything else between
            // packets is line noise.
            if (pending_.empty() && (b & 0xF0) != 0x80) continue;
            pending_.push_back(b);
            // Tested before the length limit, so a packet whose 16th byte is the terminator is
            // still accepted.
            if (b == kTerminator) {
                packet(pending_);
                pending_.clear();
            } else if (pending_.size() >= kMaxPacket) {
                // After an overlong packet is dropped, its remaining bytes are skipped as noise
                // until one of the form 0x8x comes.
                pending_.clear();
                if (!options_.switchedOff) syntaxError();
            }
        }
    }
}

// Waits briefly only when the first pass brought no bytes, so a caller polling in a loop neither
// spins nor delays waiting data.
void SimCamera::pump() {
    const size_t before = received_;
    service();
    if (received_ == before && pty_.waitReadable(1)) service();
}

// Returns once that many more bytes have arrived or the time is up, whichever comes first. Bytes
// count even if they are noise or the camera is switched off.
void SimCamera::serviceFor(size_t bytes, int ms) {
    const size_t target = received_ + bytes;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    service();
    while (received_ < target && std::chrono::steady_clock::now() < until) {
        // The cast cuts a remainder under one millisecond to 0; the minimum of 1 below keeps the
        // last wait from becoming a busy loop.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pty_.waitReadable(i32(std::max<long long>(1, left.count())));
        service();
    }
}

void SimCamera::packet(const std::vector<u8>& p) {
    if (options_.switchedOff) return;
    if (p[0] != kToCamera1) return;   // another camera's, or a broadcast
    if (p.size() < 4) {
        syntaxError();
        return;
    }
    if (p[1] == kCommand) command(p);
    else if (p[1] == kInquiry) inquiry(p);
    else syntaxError();
}

// Changes are made on a copy of the state, so a rejected command leaves the camera as it was.
void SimCamera::command(const std::vector<u8>& p) {
    // The body between the category and the terminator.
    const std::vector<u8> body(p.begin() + 2, p.end() - 1);
    if (body.size() < 3 || body[0] != kCameraGroup) {
        syntaxError();
        return;
    }
    const u8 item = body[1];
    CameraState s = state_;
    bool ok = true;
    if (body.size() == 3) {
        const u8 v = body[2];
        switch (item) {
        case kFocusMode:
            ok = oneOf(v, {0x02, 0x03, 0x10});
            // 0x10 toggles the present mode, 0x02 selects autofocus and 0x03 manual focus.
            s.autofocus = v == 0x10 ? !s.autofocus : v == 0x02;
            break;
        case kExposureMode:
            ok = oneOf(v, {0x00, 0x03, 0x0A, 0x0B, 0x0D});
            s.exposureMode = v;
            break;
        case kCompensationMode:
            ok = oneOf(v, {0x02, 0x03});
            s.exposureCompensation = v == 0x02;
            break;
        case kWhiteBalance:
            ok = oneOf(v, {0x00, 0x01, 0x02, 0x03, 0x05});
            s.whiteBalance = v;
            break;
        default: ok = false; break;
        }
    } else if (body.size() == 6) {
        // A position in the low halves of four bytes, high nibble first.
        u16 v = 0;
        // Bytes 01 02 03 04 give 0x1234. A byte with any high bit set rejects the whole command.
        for (size_t i = 2; i < 6; ++i) {
            ok = ok && (body[i] & 0xF0) == 0;
            v = u16((v << 4) | (body[i] & 0x0F));
        }
        switch (item) {
        case kZoomDirect: s.zoom = v; break;
        case kFocusDirect: s.focus = v; break;
        case kShutterDirect: s.shutter = v; break;
        case kIrisDirect: s.iris = v; break;
        case kGainDirect: s.gain = v; break;
        case kCompensationDirect: s.exposureOffset = v; break;
        default: ok = false; break;
        }
    } else {
        ok = false;
    }
    if (!ok) {
        syntaxError();
        return;
    }
    // Acknowledgement and completion are two separate replies, with the new state taking effect
    // between them.
    reply({0x90, 0x41, kTerminator});   // acknowledged (socket 1)
    state_ = s;
    reply({0x90, 0x51, kTerminator});   // completed
}

// An inquiry is exactly five bytes, such as 81 09 04 47 FF for the zoom. With zoom at 0x1234 the
// answer is 90 50 01 02 03 04 FF, the same nibble layout the command uses.
void SimCamera::inquiry(const std::vector<u8>& p) {
    if (p.size() != 5 || p[2] != kCameraGroup) {
        syntaxError();
        return;
    }
    auto one = [&](u8 v) { reply({0x90, 0x50, v, kTerminator}); };
    auto position = [&](u16 v) {
        reply({0x90, 0x50, u8((v >> 12) & 0xF), u8((v >> 8) & 0xF), u8((v >> 4) & 0xF), u8(v & 0xF), kTerminator});
    };
    switch (p[3]) {
    case kFocusMode: one(state_.autofocus ? 0x02 : 0x03); break;
    case kExposureMode: one(state_.exposureMode); break;
    case kCompensationMode: one(state_.exposureCompensation ? 0x02 : 0x03); break;
    case kWhiteBalance: one(state_.whiteBalance); break;
    case kZoomDirect: position(state_.zoom); break;
    case kFocusDirect: position(state_.focus); break;
    case kShutterDirect: position(state_.shutter); break;
    case kIrisDirect: position(state_.iris); break;
    case kGainDirect: position(state_.gain); break;
    case kCompensationDirect: position(state_.exposureOffset); break;
    default: syntaxError(); break;
    }
}

void SimCamera::reply(std::vector<u8> bytes) {
    // Only the first byte is spoiled; length and terminator stay intact, so the host still sees a
    // complete packet with a wrong header.
    if (options_.garbled) bytes[0] = 0xA0;
    // A line whose receiver is not read overflows: what does not fit is lost.
    // The reply is at the port before the camera goes on (at most 100 ms of
    // real time), as it would be on a real line by the time the host looks.
    const u32 queued = pty_.queuedAtPort();
    // The queue length was taken before this write, so the wait below is for earlier unread bytes
    // plus those actually accepted, not the full reply.
    const u32 sent = pty_.write(bytes.data(), u32(bytes.size()));
    if (sent > 0) pty_.waitQueuedAtPort(queued + sent, 100);
    ++answered_;
}

// Replaces any earlier installation, even when it then returns null because the device is absent,
// the port is empty or "none" in any letter case, or the pseudo-terminal does not open.
std::shared_ptr<SimCamera> installCameraSimulator() {
    uninstallCameraSimulator();
    if (!devicePresent("Camera")) return nullptr;
    std::string port = plat::machineSettings().getString("Camera", "Port", "COM1");
    std::string key;
    for (char c : port) key += char(std::tolower(static_cast<unsigned char>(c)));
    if (key.empty() || key == "none") return nullptr;
    auto camera = std::make_shared<SimCamera>(CameraOptions::fromSettings());
    if (!camera->open()) return nullptr;
    Installed& i = installed();
    i.camera = camera;
    i.port = port;
    plat::setSerialPortPath(port, camera->portPath());
    // The pump holds only a weak reference, so registering it does not keep the camera alive.
    std::weak_ptr<SimCamera> weak = camera;
    i.pump = plat::addSerialPump([weak] {
        if (auto c = weak.lock()) c->pump();
    });
    return camera;
}

void uninstallCameraSimulator() {
    Installed& i = installed();
    if (!i.camera) return;
    // The pump goes first, while the record still holds its number; resetting the record then
    // drops this module's reference, though a caller's own pointer keeps the camera object alive.
    plat::removeSerialPump(i.pump);
    // Only the mapping this installer made.
    if (plat::serialPortPath(i.port) == i.camera->portPath()) plat::setSerialPortPath(i.port, "");
    i = Installed();
}

std::shared_ptr<SimCamera> simCamera() { return installed().camera; }

} // namespace sim
