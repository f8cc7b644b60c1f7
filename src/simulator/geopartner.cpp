/*
 * Plays the partner's end of a DDE link: requests are answered with byte records built from the
 * settings, and execute strings run a whole acquisition inside the callback. Such a run opens a
 * second conversation back to the program, fetches its info and snapshots over it, and announces
 * the result there before the execute is answered. That conversation is shared by all commands: it
 * is opened on first need and forgotten when it disconnects. Start must succeed before any of this
 * can happen.
 */
#include "simulator/geopartner.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

namespace dde = plat::dde;

// Low byte first, so 18 is stored as 12 00 in hex. A field that would pass the end is dropped
// whole, which lets InfoRecord build records of any size.
void put16(std::vector<u8>& r, size_t at, u16 v) {
    if (at + 2 > r.size()) return;
    r[at] = u8(v);
    r[at + 1] = u8(v >> 8);
}
void putDouble(std::vector<u8>& r, size_t at, double v) {
    if (at + 8 > r.size()) return;
    std::memcpy(&r[at], &v, 8);
}
// Has no bounds check: the caller must have sized the buffer, as GeometryData does before its
// loop.
void putFloat(std::vector<u8>& r, size_t at, float v) { std::memcpy(&r[at], &v, 4); }

} // namespace

CGeoPartner::CGeoPartner(const Settings& settings) : m_Settings(settings) {}
CGeoPartner::~CGeoPartner() { m_Dde.uninitialize(); }

// The callback captures this, so the object must stay at its address while the DDE instance is
// initialized.
bool CGeoPartner::Start() {
    if (m_Dde.initialize([this](const dde::Transaction& t) { return callback(t); }) != 0) return false;
    return m_Dde.registerService("GEM_SERVICE");
}

// The last field ends at 0x4e8 + 2 = 1258, the default infoSize; a smaller size loses the fields
// beyond it.
std::vector<u8> CGeoPartner::InfoRecord() const {
    std::vector<u8> r(std::max<size_t>(m_Settings.infoSize, 0), 0);
    put16(r, 0, 0x4949);
    put16(r, 2, m_Settings.linkId);
    put16(r, 4, 0x200);
    put16(r, 8, 20100);
    putDouble(r, 0x254, m_Settings.iris);
    putDouble(r, 0x26c, m_Settings.gain);
    putDouble(r, 0x284, m_Settings.exposure);
    put16(r, 0x29c, m_Settings.autofocus ? 1 : 0);
    put16(r, 0x29e, m_Settings.autoExposure ? 1 : 0);
    put16(r, 0x2ac, m_Settings.status);
    if (r.size() >= 0x2ae + 256) {
        // The other branch copies at most 255 of the 256 bytes, so a zero always remains at the
        // end.
        if (m_Settings.unterminatedText)
            std::fill(r.begin() + 0x2ae, r.begin() + 0x2ae + 256, u8('E'));
        else
            std::memcpy(&r[0x2ae], m_Settings.statusText.data(), std::min<size_t>(255, m_Settings.statusText.size()));
    }
    put16(r, 0x4e6, m_Settings.imageSteps);
    put16(r, 0x4e8, m_Settings.geometrySteps);
    return r;
}

std::vector<u8> CGeoPartner::GeometryData() const {
    // A 512-byte header with the record size at offset 10, then one 18-byte
    // record per measured pixel: x, y, z in millimetres, column, row.
    std::vector<u8> d(512 + 18 * m_Settings.geometryRecords, 0);
    put16(d, 0, 0x4949);
    put16(d, 10, 18);
    for (size_t i = 0; i < m_Settings.geometryRecords; ++i) {
        const size_t at = 512 + 18 * i;
        putFloat(d, at, float(i) * 5.0f);
        putFloat(d, at + 4, 10.0f);
        putFloat(d, at + 8, float(i % 3));
        put16(d, at + 12, u16(100 + i));
        put16(d, at + 14, u16(200));
    }
    // Resized last, so a cut can split a record: 600 bytes leave 88 after the header, four records
    // and 16 bytes of the fifth.
    if (m_Settings.geometryBytes >= 0) d.resize(size_t(m_Settings.geometryBytes), 0);
    return d;
}

// A failed connect leaves m_Back at 0, so the next call tries again.
bool CGeoPartner::connectBack() {
    if (!m_Back) m_Back = m_Dde.connect("TAV_SERVICE", "TAV_TOPIC");
    return m_Back != 0;
}

void CGeoPartner::announce(const char* command) {
    if (!connectBack()) return;
    // The + 1 sends the terminating zero too.
    const std::vector<u8> text(command, command + std::strlen(command) + 1);
    m_Dde.execute(m_Back, text, 5000);
}

// Only answered requests count, so Snapshots() can stay below the steps asked for.
void CGeoPartner::fetchSnapshots(int count) {
    if (!connectBack()) return;
    if (m_Dde.request(m_Back, "I_ACQ_TAVINFO", dde::kCfText, 10000)) m_bInfoSeen = true;
    for (int i = 0; i < count; ++i)
        if (m_Dde.request(m_Back, "I_ACQ_SNAP", dde::kCfText, 10000)) ++m_nSnapshots;
}

dde::Answer CGeoPartner::callback(const dde::Transaction& t) {
    switch (t.type) {
    case dde::Xtyp::Connect: return {t.s1 == "GEM_TOPIC" ? 1u : 0u, std::nullopt};
    case dde::Xtyp::Disconnect:
        if (t.conv == m_Back) m_Back = 0;
        return {1, std::nullopt};
    case dde::Xtyp::Request:
        if (t.s2 == "I_ACQ_GEMINFO") {
            if (m_Settings.infoDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_Settings.infoDelayMs));
            return {0, InfoRecord()};
        }
        if (t.s2 == "I_ACQ_3DDATA") return {0, GeometryData()};
        if (t.s2 == "I_ACQ_IMGDATA") return {0, std::vector<u8>(512 + 64 * 48, 0x80)};
        return {};
    case dde::Xtyp::Execute: {
        if (!t.data) return {dde::kNotProcessed, std::nullopt};
        // The data may lack a terminating zero, so its size bounds the search.
        const char* p = reinterpret_cast<const char*>(t.data->data());
        const std::string command(p, strnlen(p, t.data->size()));
        m_Commands.push_back(command);
        // The work runs while the program waits for this command's answer.
        if (command == "ACQ_START3D") {
            fetchSnapshots(m_Settings.geometrySteps);
            announce("ACQ_READY3D");
        } else if (command == "ACQ_STARTIMG") {
            fetchSnapshots(m_Settings.imageSteps);
            announce("ACQ_READYIMG");
        } else if (command == "ACQ_STARTCAL") {
            announce("ACQ_READYCAL");
        } else if (command == "ACQ_STARTCAM") {
            announce("ACQ_READYCAM");
        } else if (command == "ACQ_UPDATECAM") {
            announce("ACQ_SETCAM");
        } else if (command == "PARTNER_FAIL") {
            announce("ACQ_ERROR");
        }
        // Unknown commands are recorded and acknowledged too.
        return {dde::kAck, std::nullopt};
    }
    default: return {};
    }
}
