/*
 * Sets range, tracking and filter of a vibrometer controller over GPIB and reads its signal state.
 * DiscoverRanges runs Init and then tries each range, collecting the accepted ones; Validate and
 * Apply replace a range that is not among them. Apply sends each setting and compares the answer
 * with the command through ReadBackMatches. m_bActive says that a controller is configured and
 * m_bConnected that this object may use the bus; without a connection the status calls give
 * neutral values and every range counts as available. Load and ReadOldRecord take the settings
 * from current and old records.
 */
#include "acquisition/vibromet.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "acquisition/acq_msg_ids.h"
#include "acquisition/vib_ranges.h"
#include "common/bin_strm.h"
#include "common/regsettings.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/ui_services.h"

namespace {

constexpr int kReplyLength = 10;
constexpr int kTimeout300ms = 10;
constexpr int kEosLineFeed = 0x0C0A;

// One query shared by all controllers. Being a local static, it is built on first use, whatever
// the order in which other statics are initialised.
std::function<bool()>& lockInQuery() {
    static std::function<bool()> query;
    return query;
}

// The query may be unset, and calling an empty std::function throws, so it is tested first; unset
// means no lock-in mode.
bool inLockInMode() { return lockInQuery() && lockInQuery()(); }

// Nearest multiple of 400 Hz.
float roundTo400(float f) { return float(int(f / 400.0f + 0.5f) * 400); }

} // namespace

CVibController::CVibController() {
    m_bActive = CRegSettings::GetRegInt("Peripheral Hardware", "Controller_Active", 0, false);
    Validate();
}

// A copy is marked as not connected, so it never uses the bus, but it keeps m_bActive and the
// filter flag so that CanSetFilter answers as for the original.
CVibController::CVibController(const CVibController& other)
    : m_nRange(other.m_nRange),
      m_nTracking(other.m_nTracking),
      m_fFilterFrequency(other.m_fFilterFrequency),
      m_nFilterMode(other.m_nFilterMode),
      m_bConnected(0),
      m_device(other.m_device),
      m_bActive(other.m_bActive),
      m_bHasStatusAndFilter(other.m_bHasStatusAndFilter),
      m_acceptedRanges(other.m_acceptedRanges) {}

// Takes the four settings without validating them; connection and accepted ranges stay those of
// the target.
CVibController& CVibController::operator=(const CVibController& other) {
    m_nRange = other.m_nRange;
    m_nTracking = other.m_nTracking;
    m_fFilterFrequency = other.m_fFilterFrequency;
    m_nFilterMode = other.m_nFilterMode;
    return *this;
}

void CVibController::SetLockInModeQuery(std::function<bool()> query) { lockInQuery() = std::move(query); }

int CVibController::RangeCode(int range) { return vibranges::codeOfRange(range); }

// The ranges probed are those of the shared table, in its order.
static_assert([] {
    // If the class listed fewer ranges than the table, the index would leave the array, which is
    // an error in a constant expression and so also stops the build.
    int i = 0;
    for (const vibranges::Range& r : vibranges::kRanges)
        if (r.mmPerSecondPerVolt != CVibController::kRanges[i++]) return false;
    return i == int(std::size(CVibController::kRanges));
}());

int CVibController::TrackingCode(int tracking) {
    switch (tracking) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 3;
    default: return 0;
    }
}

std::string CVibController::FormatRangeCommand() const { return plat::formatC("VELO%i\n", RangeCode(m_nRange)); }

std::string CVibController::FormatTrackingCommand() const {
    return plat::formatC("TRACK%i\n", TrackingCode(m_nTracking));
}

// The code counts steps of 400 Hz, rounded: 1000 Hz gives 1200 / 400 = 3 and 102400 Hz gives 256,
// the highest step. The 250000 Hz that Validate stores for an open filter gives 625 and so becomes
// 0, as does lock-in mode whatever the setting.
std::string CVibController::FormatFilterCommand() const {
    int code = (int(m_fFilterFrequency) + 200) / 400;
    if (m_nFilterMode == FILTER_OFF || code > 256 || inLockInMode()) code = 0;
    return plat::formatC("AF%i\n", code);
}

// The reply has to equal the command's number including the line feed. Range and tracking codes
// have one digit, so the last two characters do: "VELO5\n" expects "5\n". Filter codes reach 256,
// so everything after "AF" is compared. A range or tracking code of two digits would break this.
bool CVibController::ReadBackMatches(const std::string& command, const std::string& reply) {
    std::string expected;
    if (command.rfind("AF", 0) == 0) expected = command.substr(2);
    else if (command.size() >= 2) expected = command.substr(command.size() - 2);
    return !expected.empty() && reply == expected;
}

void CVibController::initCommands() {
    m_device.Write("REN\n");
    m_device.Write("LLO\n");
    m_device.Write("SCR1\n");
    // The value is not used, but a controller that does not answer makes Query throw, which fails
    // the attempt in Init.
    m_device.Query("OVR\n", kReplyLength, 0);
}

void CVibController::Init() {
    if (!m_bActive) return;
    const int address = CRegSettings::GetRegInt("VibController", "IEEE-Address", 5, false);
    const std::string name = plat::loadString(msgid::kVibrometerName);
    m_bConnected = 1;
    bool opened = false;
    // Remembers whether the device was opened, so a second attempt after a failure in initCommands
    // repeats the commands only.
    auto attempt = [&] {
        if (!opened) {
            m_device.Open(address, name, kTimeout300ms, 1, kEosLineFeed);
            opened = true;
        }
        initCommands();
    };
    try {
        attempt();
    } catch (const plat::ErrorId&) {
        bool ok = false;
        if (plat::messageBoxId(msgid::kVibrometerInitFailed, plat::mb::OkCancel) == plat::id::Ok) {
            try {
                attempt();
                ok = true;
            } catch (const plat::ErrorId&) {
            }
        }
        if (!ok) {
            // Clearing m_bActive as well makes the program go on as if no controller were
            // configured: ProbeRange then accepts every range and CanSetFilter allows the filter.
            m_bConnected = 0;
            m_bActive = 0;
            m_bHasStatusAndFilter = 0;
            plat::messageBoxId(msgid::kVibrometerGiveUp, plat::mb::Ok | plat::mb::IconExclamation);
            if (plat::messageBoxId(msgid::kVibrometerStartAnyway, plat::mb::YesNo) != plat::id::Yes)
                plat::throwId(plat::ErrorId::kCancelled);
            return;
        }
    }
    // Older controllers know neither "AF" nor "ST?": their read times out once.
    m_bHasStatusAndFilter = 0;
    // The read is made with noRetry, so a controller that stays silent gives a short reply instead
    // of a dialog, and the flag stays 0. One that knows the command is left at filter step 7 until
    // Apply sends the real one.
    try {
        m_device.Write("AF7\n");
        if (m_device.Query("AF?\n", kReplyLength, 1) == "7\n") m_bHasStatusAndFilter = 1;
    } catch (const plat::ErrorId&) {
    }
}

// Trying the ranges switches the controller through them, so Apply has to follow to set the wanted
// one. Init comes first because it decides whether ranges are tested on the bus or simply
// accepted.
void CVibController::DiscoverRanges() {
    Init();
    m_acceptedRanges.clear();
    for (int range : kRanges) ProbeRange(range);
    if (m_acceptedRanges.empty()) {
        plat::messageBoxId(msgid::kVibrometerNoRanges, plat::mb::Ok | plat::mb::IconStop);
        plat::throwId(msgid::kVibrometerNoRanges);
    }
}

// A range the controller answers differently is left out silently; a bus failure is shown, and the
// remaining ranges are still tried.
void CVibController::ProbeRange(int range) {
    if (!m_bActive) {
        m_acceptedRanges.push_back(range);
        return;
    }
    if (!m_bConnected) return;
    try {
        const std::string command = plat::formatC("VELO%i\n", RangeCode(range));
        m_device.Write(command);
        if (ReadBackMatches(command, m_device.Query("VELO?\n", kReplyLength, 0))) m_acceptedRanges.push_back(range);
    } catch (const plat::ErrorId&) {
        plat::messageBoxId(msgid::kVibrometerRangeFailed, plat::mb::Ok | plat::mb::IconExclamation);
    }
}

int CVibController::IsRangeAvailable(int range) const {
    if (!m_bConnected) return 1;
    for (i32 r : m_acceptedRanges)
        if (r == range) return 1;
    return 0;
}

int CVibController::CanSetFilter() const { return (m_bHasStatusAndFilter || !m_bActive) ? 1 : 0; }

// Brings settings from any source into a state the commands can express. The check for a finite
// frequency comes before roundTo400, whose cast to int is undefined for anything else.
void CVibController::Validate() {
    if (!IsRangeAvailable(m_nRange) && !m_acceptedRanges.empty()) m_nRange = i16(m_acceptedRanges.front());
    if (m_nTracking < 0 || m_nTracking > 2) m_nTracking = TRACKING_OFF;
    // A value that is no number (a damaged record) counts as too low.
    if (!std::isfinite(m_fFilterFrequency)) m_fFilterFrequency = 0.0f;
    if (m_nFilterMode == FILTER_OFF) {
        m_fFilterFrequency = 250000.0f;
        return;
    }
    if (m_nFilterMode == FILTER_USER) {
        if (m_fFilterFrequency < 400.0f) m_fFilterFrequency = 400.0f;
        // 102400 is 256 * 400, so rounding afterwards cannot leave the limits.
        if (m_fFilterFrequency > 102400.0f) m_fFilterFrequency = 102400.0f;
        m_fFilterFrequency = roundTo400(m_fFilterFrequency);
        return;
    }
    if (m_nFilterMode != FILTER_ANTIALIAS) m_nFilterMode = FILTER_USER;
    if (m_fFilterFrequency < 400.0f) m_fFilterFrequency = 400.0f;
    // Above the highest step the value is not clamped but jumps to 250000, which
    // FormatFilterCommand turns into "AF0".
    if (m_fFilterFrequency > 102400.0f) m_fFilterFrequency = 250000.0f;
    m_fFilterFrequency = roundTo400(m_fFilterFrequency);
}

// A mismatch throws kAlreadyReported although nothing was shown yet; the handlers in Apply supply
// the message for the setting concerned.
void CVibController::setAndVerify(const std::string& command, const char* query) {
    m_device.Write(command);
    if (!ReadBackMatches(command, m_device.Query(query, kReplyLength, 0))) plat::throwId(plat::ErrorId::kAlreadyReported);
}

// Sends range, tracking and filter in turn and stops at the first failure, leaving the earlier
// ones in effect. Without a connection there is nothing to send, and that counts as success.
bool CVibController::Apply() {
    if (!m_bConnected) return true;
    try {
        m_device.Write("LLO\n");
        // Checked again because an assignment may have brought in a range this controller does not
        // accept.
        if (!IsRangeAvailable(m_nRange) && !m_acceptedRanges.empty()) m_nRange = i16(m_acceptedRanges.front());
        setAndVerify(FormatRangeCommand(), "VELO?\n");
    } catch (const plat::ErrorId&) {
        plat::messageBoxId(msgid::kVibrometerRangeFailed, plat::mb::Ok | plat::mb::IconExclamation);
        return false;
    }
    try {
        setAndVerify(FormatTrackingCommand(), "TRACK?\n");
    } catch (const plat::ErrorId&) {
        plat::messageBoxId(msgid::kVibrometerTrackingFailed, plat::mb::Ok | plat::mb::IconExclamation);
        return false;
    }
    try {
        // Controllers without "AF" get a fixed command that is not read back, and the frequency
        // setting has no effect on them.
        if (m_bHasStatusAndFilter) setAndVerify(FormatFilterCommand(), "AF?\n");
        else m_device.Write("FILT0\n");
    } catch (const plat::ErrorId&) {
        plat::messageBoxId(msgid::kVibrometerFilterFailed, plat::mb::Ok | plat::mb::IconExclamation);
        return false;
    }
    return true;
}

void CVibController::GetStatus(int& level, int& overRange) {
    if (!m_bConnected) {
        level = 1;
        overRange = 0;
        return;
    }
    if (m_bHasStatusAndFilter) {
        // One reply carries both values: 69 is 0x45, so bit 0x40 reports over-range and the rest
        // gives level 5. Controllers without "ST?" are asked twice instead.
        const int v = std::atoi(m_device.Query("ST?\n", kReplyLength, 0).c_str());
        overRange = (v & 0x40) ? 1 : 0;
        level = v & ~0x40;
    } else {
        overRange = GetOverrange();
        level = GetSignalLevel();
    }
}

int CVibController::GetSignalLevel() {
    if (!m_bConnected) return 1;
    return std::atoi(m_device.Query("LEV\n", kReplyLength, 0).c_str());
}

int CVibController::GetOverrange() {
    if (!m_bConnected) return 0;
    return std::atoi(m_device.Query("OVR\n", kReplyLength, 0).c_str());
}

void CVibController::FocusMotor(int command) {
    static const char* const kCommands[] = {"R\n", "r\n", "N\n", "l\n", "L\n"};
    // The limit 4 matches the five entries of the table; other commands are ignored.
    if (!m_bConnected || command < 0 || command > 4) return;
    m_device.Write(kCommands[command]);
}

void CVibController::Save(CBinOStream out) const {
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_VIB_CONTROLLER, 1296);
    out.WriteI16(m_nRange);
    out.WriteU32(u32(m_nTracking));
    out.WriteFloat(m_fFilterFrequency);
    out.WriteU32(u32(m_nFilterMode));
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

// The fields must be read in the order Save writes them, and the same layout is expected for every
// version. Validate runs at the end because a record may hold values the controller does not take.
void CVibController::Load(CBinIStream in) {
    in.ReadChunkBegin(CHUNK_VIB_CONTROLLER, 1296);
    const i16 range = in.ReadI16();
    const i32 tracking = i32(in.ReadU32());
    const float frequency = in.ReadFloat();
    const i32 mode = i32(in.ReadU32());
    in.ReadChunkEnd();
    in.SkipChunkTail();
    m_nRange = range;
    m_nTracking = tracking;
    m_fFilterFrequency = frequency;
    m_nFilterMode = mode;
    Validate();
}

int CVibController::ConvertOldRangeCode(int code, int fileVersion) {
    switch (code) {
    case 101: return 125;
    case 102: return 25;
    case 103:
        // Code 103 is ambiguous in files up to version 512: it means 5 unless the import setting
        // says "10mm". Newer files always give 10.
        if (fileVersion <= 512 && CRegSettings::GetRegString("Import", "TAV310_VibRange10", "Normal", false) != "10mm")
            return 5;
        return 10;
    case 104: return 5;
    case 105: return 1;
    default: return 1000;
    }
}

// Uses two little-endian 16-bit fields of the 32 bytes, the range at offset 0 and the tracking at
// offset 8. Bytes 0x65 0x00 give 101 and so range 125. An unknown tracking code keeps the present
// value, and the filter settings are not touched.
void CVibController::ReadOldRecord(CBinIStream& in, int fileVersion) {
    u8 record[32];
    in.ReadBytes(record, sizeof record);
    const auto get16 = [&](int offset) { return i16(u16(record[offset] | (record[offset + 1] << 8))); };
    m_nRange = i16(ConvertOldRangeCode(get16(0), fileVersion));
    switch (get16(8)) {
    case 106: m_nTracking = TRACKING_OFF; break;
    case 107: m_nTracking = TRACKING_FAST; break;
    case 108: m_nTracking = TRACKING_SLOW; break;
    default: break;
    }
}
