// Fuzz harness for what the DDE link takes from its peers. The first input
// byte chooses what the rest is read as:
//   0: wire frames of the local transport (a stream of them, as a socket
//      delivers it) and the partner's info record: decoding must stop at a
//      malformed or incomplete frame, what decodes encodes to the same bytes,
//      and the record checks and the status text stay inside the record;
//   1: the bytes a peer sends to the link's service: written into a
//      connection to the link's socket while the link serves it (connects,
//      requests, executes, pokes, registrations, disconnects, garbage); the
//      transactions reach the link's callback, whose answers the harness reads
//      and drops;
//   2: the partner's answer: a partner service in this process answers every
//      request of the link with the rest, and the link handles each
//      notification the partner can send (camera settings, error report,
//      image and 3-D data).
// Whatever a peer sends, the link's info record keeps its size, the camera bar
// gets only values inside the ranges the record announces, and 3-D data is
// written to "GeoData.bin" as it came.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "acquisition/video.h"
#include "app/tavdde.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/dde/dde.h"
#include "platform/ui/modal.h"

namespace {

namespace dde = plat::dde;

void decodeStream(const uint8_t* data, size_t size) {
    size_t at = 0;
    for (;;) {
        dde::Frame f;
        size_t used = 0;
        if (dde::decodeFrame(data + at, size - at, &f, &used) != 1) break;
        fuzzRequire(dde::encodeFrame(f) == std::vector<u8>(data + at, data + at + used));
        at += used;
    }
    const std::vector<u8> record(data, data + size);
    fuzzRequire(!CTavDdeLink::QualifiesWithStatus(record) || CTavDdeLink::IsInfoRecord(record));
    fuzzRequire(CTavDdeLink::StatusText(record).size() <= 256);
}

// A small live video: snapshots stay small, so the replies to a stream of
// requests never fill the connection.
class SmallVideo : public CVideoImage {
public:
    void GetFrameSize(int& w, int& h) override { w = 8, h = 6; }
    void GrabGreyFrame(u8* buffer, int w, int h) override { std::memset(buffer, 0x55, size_t(w) * size_t(h)); }
};

// The camera bar: every value it is given must lie inside the announced ranges.
class CheckedCamera : public CDdeCamera {
public:
    Values GetValues() const override { return {}; }
    bool GetAutoExposure() const override { return automatic; }
    void SetAutofocus(bool, bool, bool) override {}
    void SetAutoExposure(bool on, bool, bool) override { automatic = on; }
    void SetExposure(int offset, bool, bool) override { exposure(offset); }
    void SetGain(int dB, bool, bool) override { gain(dB); }
    void SetIris(double f, bool, bool) override { iris(f); }
    void StoreExposure(int offset) override { exposure(offset); }
    void StoreGainIris(int dB, double f) override {
        gain(dB);
        iris(f);
    }
    bool automatic = false;

private:
    static void exposure(int v) { fuzzRequire(v >= -7 && v <= 7); }
    static void gain(int v) { fuzzRequire(v >= -3 && v <= 18); }
    static void iris(double v) { fuzzRequire(v >= 1.4 && v <= 22.0); }
};

// The path of the link's service socket.
std::string serviceSocket() {
    const std::string folder = dde::socketFolder();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind("TAV_SERVICE@", 0) == 0) return e.path().string();
    return {};
}

// Sends the bytes in small pieces, letting the link serve each and reading
// what it answers, then closes the sending side and serves the rest.
void sendAsPeer(const uint8_t* data, size_t size) {
    const std::string path = serviceSocket();
    fuzzRequire(!path.empty());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    fuzzRequire(fd >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return;
    }
    constexpr size_t kPiece = 256;
    size_t sent = 0;
    bool open = true;
    for (int idle = 0; idle < 4;) {
        bool moved = false;
        if (sent < size) {
            const ssize_t n = ::send(fd, data + sent, std::min(kPiece, size - sent), MSG_NOSIGNAL);
            if (n > 0) sent += size_t(n), moved = true;
            if (n < 0 && errno != EAGAIN) sent = size;   // the link closed the connection
        } else if (open) {
            ::shutdown(fd, SHUT_WR);
            open = false;
            moved = true;
        }
        moved = dde::poll(0) || moved;
        u8 answer[4096];
        ssize_t got;
        while ((got = ::recv(fd, answer, sizeof answer, 0)) > 0) moved = true;
        if (got == 0 && sent >= size) break;   // the link has closed its side
        idle = moved ? 0 : idle + 1;
    }
    ::close(fd);
    dde::poll(0);
}

// Answers every request with `record`, takes every command.
void runPartner(CTavDdeLink& link, const std::vector<u8>& record) {
    dde::Instance partner;
    partner.initialize([&record](const dde::Transaction& t) {
        switch (t.type) {
        case dde::Xtyp::Connect: return dde::Answer{1, std::nullopt};
        case dde::Xtyp::Request: return dde::Answer{0, record};
        case dde::Xtyp::Execute: return dde::Answer{dde::kAck, std::nullopt};
        default: return dde::Answer{};
        }
    });
    fuzzRequire(partner.registerService("GEM_SERVICE"));
    dde::poll(0);   // the link hears of it and connects
    for (u32 m : {UM_DDE_SET_CAMERA, UM_DDE_ERROR, UM_DDE_IMAGE_READY, UM_DDE_GEOMETRY_READY, UM_DDE_CAMERA_READY})
        link.OnNotification(m);
    const std::string geometry = FuzzInput::folder() + "GeoData.bin";
    if (std::filesystem::exists(geometry)) {
        std::ifstream in(geometry, std::ios::binary);
        fuzzRequire(std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == record);
        std::filesystem::remove(geometry);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const FuzzInput input(data + 1, size - 1);
    if (data[0] % 3 == 0) {
        decodeStream(data + 1, size - 1);
        return 0;
    }
    // "GeoData.bin" goes to the remembered folder.
    const std::string folder = FuzzInput::folder();
    plat::setRememberedFolder([folder] { return folder; });
    SmallVideo video;
    CheckedCamera camera;
    {
        CTavDdeLink link;
        link.SetLiveVideo(&video);
        link.SetCamera(&camera);
        link.Init();
        fuzzRequire(link.m_bInitialized == 1);
        if (data[0] % 3 == 1)
            sendAsPeer(data + 1, size - 1);
        else
            runPartner(link, std::vector<u8>(data + 1, data + size));
        fuzzRequire(link.m_Info.size() == CTavDdeLink::kInfoSize);
    }
    dde::poll(0);
    return 0;
}
