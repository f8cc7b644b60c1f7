/*
 * Sends the settings of a lock-in amplifier as text commands and turns its replies, or samples
 * taken by the board, into one polar value. Init opens the device and runs SetupDevice; Apply then
 * clamps the settings, sends them through SetAndVerify and, for fast transfer, prepares the
 * board's capture last. Measure either parses the answer to an "MP." query or lets measureByBoard
 * pass captured samples to FromSamples. The board path leaves its verdict in m_bInvalid, which
 * GetStatus reads. Save and Load carry the settings through a versioned chunk.
 */
#include "acquisition/lockin.h"

#include <cmath>
#include <cstdlib>

#include "acquisition/acq_msg_ids.h"
#include "acquisition/adcboard.h"
#include "common/bin_strm.h"
#include "common/regsettings.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/base/text.h"

namespace {

constexpr int kTimeout100ms = 9;
constexpr int kEosFormFeed = 0x0C0C;
constexpr int kVerifyReplyLength = 15;
constexpr int kMeasureReplyLength = 30;
constexpr int kStepWaitUs = 40000;

struct TimeConstant {
    double us;
    const char* label;
};

// The position in this table is also the number Apply sends with "TC", so entries must not be
// reordered or inserted.
const TimeConstant kTimeConstants[CLockInAmplifier::kTimeConstantCount] = {
    {10, "10 µs"},          {20, "20 µs"},          {40, "40 µs"},       {80, "80 µs"},     {160, "160 µs"},
    {320, "320 µs"},        {640, "640 µs"},        {5000, "5 ms"},      {10000, "10 ms"},  {20000, "20 ms"},
    {50000, "50 ms"},       {100000, "100 ms"},     {200000, "200 ms"},  {500000, "500 ms"}, {1000000, "1 s"},
    {2000000, "2 s"},       {5000000, "5 s"},       {10000000, "10 s"},  {20000000, "20 s"}, {50000000, "50 s"},
    {100000000, "100 s"},   {200000000, "200 s"},   {500000000, "500 s"}, {1000000000, "1 ks"},
    {2000000000, "2 ks"},
};

// An index outside 0..24, as a damaged record may hold, selects entry 11, 100 ms, instead of
// reading past the table.
const TimeConstant& timeConstant(int index) {
    if (index < 0 || index >= CLockInAmplifier::kTimeConstantCount) index = CLockInAmplifier::kDefaultTimeConstant;
    return kTimeConstants[index];
}

// A number of an instrument reply, in the C locale; 0 when there is none.
double parseNumber(const std::string& text) {
    double v = 0.0;
    if (plat::scanC(text.c_str(), "%lf", &v) != 1 || !std::isfinite(v)) return 0.0;
    return v;
}

// trunc(x) kept to 16 bits; values that no angle can have give 0.
u16 toAngleUnits(double x) {
    // The bound keeps the conversion to i64 defined. The mask below then drops whole turns, as
    // 65536 units make one circle: 81920 becomes 16384, a quarter turn.
    if (!std::isfinite(x) || std::fabs(x) > 9.0e15) return 0;
    return u16(i64(x) & 0xFFFF);
}

// trunc(v + 0.5) for a value already clamped to its range.
int roundedValue(double v) { return int(v + 0.5); }

} // namespace

CLockInAmplifier::CLockInAmplifier() = default;

CLockInAmplifier::CLockInAmplifier(const CLockInAmplifier& other)
    : m_dCalibration(other.m_dCalibration),
      m_dFrequency(other.m_dFrequency),
      m_dAmplitude(other.m_dAmplitude),
      m_nSensitivity(other.m_nSensitivity),
      m_nTimeConstant(other.m_nTimeConstant),
      m_nReferenceMode(other.m_nReferenceMode),
      m_bFastTransfer(other.m_bFastTransfer),
      m_nSamples(other.m_nSamples),
      m_bActive(other.m_bActive),
      m_device(other.m_device),
      m_cDelimiter(other.m_cDelimiter),
      m_strTerminator(other.m_strTerminator) {}

// Unlike the copy constructor, this leaves the calibration and the sample count of the target as
// they are.
CLockInAmplifier& CLockInAmplifier::operator=(const CLockInAmplifier& other) {
    m_dFrequency = other.m_dFrequency;
    m_dAmplitude = other.m_dAmplitude;
    m_nSensitivity = other.m_nSensitivity;
    m_nTimeConstant = other.m_nTimeConstant;
    m_nReferenceMode = other.m_nReferenceMode;
    m_bFastTransfer = other.m_bFastTransfer;
    return *this;
}

double CLockInAmplifier::TimeConstantMicroseconds(int index) { return timeConstant(index).us; }

const char* CLockInAmplifier::TimeConstantLabel(int index) { return timeConstant(index).label; }

double CLockInAmplifier::GetTimeConstant() const { return TimeConstantMicroseconds(m_nTimeConstant); }

std::string CLockInAmplifier::GetTimeConstantText() const { return TimeConstantLabel(m_nTimeConstant); }

// Modes 1 and 2 trade places in the command value; any other mode is sent as 0.
int CLockInAmplifier::ReferenceCode(int mode) {
    switch (mode) {
    case 1: return 2;
    case 2: return 1;
    default: return 0;
    }
}

// Spreads the samples over one time constant: 16 samples in 100 ms have 15 intervals, giving 15 *
// 1000000 / 100000 = 150 per second. With 10 µs the result of 1500000 is cut to 1024000. The
// negated comparison also catches a rate that is not a number.
int CLockInAmplifier::CaptureRate(int samples, double timeConstantUs) {
    double rate = double(samples - 1) * 1000000.0 / timeConstantUs;
    if (!(rate < 1024000.0)) rate = 1024000.0;
    // Long time constants would give no rate at all.
    if (rate < 1.0) rate = 1.0;
    return int(rate);
}

void CLockInAmplifier::Init(CAdcBoard* board) {
    m_pBoard = board;
    m_bActive = CRegSettings::GetRegInt("Peripheral Hardware", "LockIn_Active", 0, false);
    if (!m_bActive) return;
    try {
        const int address = CRegSettings::GetRegInt("Lock In Amplifier", "IEEE-Address", 6, false);
        m_device.Open(address, plat::loadString(msgid::kLockInName), kTimeout100ms, 1, kEosFormFeed);
        // Set once the device is open; if SetupDevice then fails, the handler clears it again, so
        // Apply and the queries stay off the bus, and the caller still gets the exception.
        m_bPresent = 1;
        SetupDevice();
    } catch (...) {
        m_bPresent = 0;
        throw;
    }
}

void CLockInAmplifier::SetupDevice() {
    m_device.Write(plat::formatC("GP%i 0", m_device.GetAddress()) + m_strTerminator);
    SetAndVerify("AUTOMATIC", 1);
    SetAndVerify("DD", 44);
    SetAndVerify("FET", 1);
}

// Sends a setting and asks for it back, at most twice. The three pauses of 40 ms add at least 120
// ms to each attempt. atoi ignores the terminator behind the number in the reply. A second
// mismatch throws kCancelled without showing a message, while a bus failure is reported by the
// device first.
void CLockInAmplifier::SetAndVerify(const std::string& mnemonic, int n) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        WaitMicroseconds(kStepWaitUs);
        m_device.Write(mnemonic + plat::formatC(" %i", n) + m_strTerminator);
        WaitMicroseconds(kStepWaitUs);
        const std::string reply = m_device.Query(mnemonic + m_strTerminator, kVerifyReplyLength, 0);
        WaitMicroseconds(kStepWaitUs);
        if (std::atoi(reply.c_str()) == n) return;
    }
    plat::throwId(plat::ErrorId::kCancelled);
}

// The clamped values are written back to the members, so the object shows what was sent. Five
// verified settings take at least 600 ms in pauses alone. An exception on the way leaves the
// settings before it in effect on the amplifier.
void CLockInAmplifier::Apply() {
    if (!m_bPresent) return;
    // A value that is no number (a damaged record) counts as too low.
    if (!(m_dFrequency >= 0.001)) m_dFrequency = 0.001;
    if (m_dFrequency > 250000.0) m_dFrequency = 250000.0;
    // Frequency goes out in thousandths of a hertz: 1000 Hz is sent as 1000000, and the upper
    // limit gives 250000000, which still fits an int. The amplitude below goes out in millivolts,
    // 0.1 V as 100.
    SetAndVerify("OF", roundedValue(m_dFrequency * 1000.0));
    if (!(m_dAmplitude >= 0.0)) m_dAmplitude = 0.0;
    if (m_dAmplitude > 5.0) m_dAmplitude = 5.0;
    SetAndVerify("OA", roundedValue(m_dAmplitude * 1000.0));
    SetAndVerify("IE", ReferenceCode(m_nReferenceMode));
    SetAndVerify("SEN", m_nSensitivity);
    SetAndVerify("TC", m_nTimeConstant);
    if (m_bFastTransfer && m_pBoard) m_pBoard->SetupCapture(m_nSamples, CaptureRate(m_nSamples, GetTimeConstant()));
}

// Without a delimiter the whole reply is the magnitude and the phase is 0. The calibration scales
// the magnitude only: "0.25,-90" with calibration 2 gives 0.5.
CPolarComplex CLockInAmplifier::ParseMagnitudePhase(const std::string& reply, char delimiter, double calibration) {
    std::string magnitudeText = reply;
    std::string phaseText = "0.0";
    const size_t p = reply.find(delimiter);
    if (p != std::string::npos) {
        magnitudeText = reply.substr(0, p);
        phaseText = reply.substr(p + 1);
    }
    const float magnitude = float(parseNumber(magnitudeText) * calibration);
    const float phase = float(parseNumber(phaseText));
    // The added 65536 keeps phases down to -360 degrees positive, so that adding 0.5 and
    // truncating rounds them; the mask removes the extra turn. For -90 degrees, -16384 + 65536.5
    // is 49152.5, which becomes 49152.
    return CPolarComplex::FromPolar(magnitude, CAngle(toAngleUnits(double(phase) * 65536.0 / 360.0 + 65536.5)));
}

CPolarComplex CLockInAmplifier::FromSamples(const float* x, const float* y, int n, bool overload, double calibration,
                                            int& invalid) {
    float sx = 0.0f, sy = 0.0f, sq = 0.0f;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sq += x[i] * x[i] + y[i] * y[i];
    }
    // With no samples the divisor is 1, so the sums give zeros instead of a division by zero.
    const float count = n > 0 ? float(n) : 1.0f;
    const float mx = sx / count, my = sy / count, q = sq / count;
    const float m = std::sqrt(mx * mx + my * my);
    double phase;
    // A mean of zero on both axes lands here as well and gets -90 degrees, where atan2 would give
    // 0.
    if (mx == 0.0f) phase = my > 0.0f ? M_PI / 2.0 : -M_PI / 2.0;
    else phase = std::atan2(my, mx);
    // q is the squared mean vector plus the variance of x and y, so the test asks whether the
    // variance exceeds m * m. With y at 0, x values 3 and -1 have mean 1 and q = 5, above 2, and
    // count as invalid; a steady 1 has q = 1 and passes.
    invalid = (q > 2.0f * m * m || overload) ? 1 : 0;
    return CPolarComplex::FromPolar(float(m * calibration), CAngle(toAngleUnits(phase * 32768.0 / M_PI + 65536.5)));
}

CPolarComplex CLockInAmplifier::measureByBoard() {
    const int n = m_nSamples;
    bool overload = false;
    if (m_bPresent && m_pBoard) {
        // Only the PC430 captures the amplifier's outputs. On another board
        // the time arrays hold what its last acquisition left: no measurement.
        const bool captures = m_pBoard->m_nBoardType == CAdc::BOARD_PC430;
        if (captures) m_pBoard->ReadRawTimeData(n);
        overload = m_pBoard->GetOverloadStatus() != 0;
        const CFloatArray& a = m_pBoard->m_timeA;
        const CFloatArray& b = m_pBoard->m_timeB;
        // The sizes are checked because n is this object's setting, not the length the board
        // delivered.
        if (captures && n > 0 && a.GetSize() >= n && b.GetSize() >= n)
            return FromSamples(a.GetData(), b.GetData(), n, overload, m_dCalibration, m_bInvalid);
        // The board delivered no samples: there is nothing to report as valid.
        const float zero = 0.0f;
        CPolarComplex v = FromSamples(&zero, &zero, 1, overload, m_dCalibration, m_bInvalid);
        // FromSamples has just cleared the flag unless there was an overload, since zeros pass the
        // scatter test (0 > 0 is false), so it must be set afterwards.
        m_bInvalid = 1;
        return v;
    }
    // With no amplifier or no board the result is zero and counts as valid unless the board
    // reports an overload.
    if (m_pBoard) overload = m_pBoard->GetOverloadStatus() != 0;
    const float zero = 0.0f;
    return FromSamples(&zero, &zero, 1, overload, m_dCalibration, m_bInvalid);
}

// Fast transfer is decided first, so this path also runs when the amplifier is not present; it
// relies on the capture that Apply set up.
CPolarComplex CLockInAmplifier::Measure() {
    if (m_bFastTransfer) return measureByBoard();
    if (!m_bPresent) return CPolarComplex::FromPolar(0.0f, CAngle(0));
    return ParseMagnitudePhase(m_device.Query("MP." + m_strTerminator, kMeasureReplyLength, 0), m_cDelimiter,
                               m_dCalibration);
}

double CLockInAmplifier::GetReferenceFrequency() {
    if (!m_bPresent) return 0.0;
    return parseNumber(m_device.Query("FRQ." + m_strTerminator, kVerifyReplyLength, 0));
}

// Gives 8 for a problem and 0 otherwise. Over GPIB that is bit 0x10 of the status byte. In fast
// transfer a valid last measurement answers at once; an invalid one is repeated, with its value
// dropped, to see whether the condition persists.
int CLockInAmplifier::GetStatus() {
    if (!m_bFastTransfer) return (m_device.SerialPoll() & 0x10) ? 8 : 0;
    if (!m_bInvalid) return 0;
    Measure();
    return m_bInvalid ? 8 : 0;
}

void CLockInAmplifier::Save(CBinOStream out) const {
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_LOCKIN, 1296);
    out.WriteDouble(m_dFrequency);
    out.WriteDouble(m_dAmplitude);
    out.WriteI32(m_nSensitivity);
    out.WriteI32(m_nTimeConstant);
    out.WriteI32(m_nReferenceMode);
    out.WriteI32(m_bFastTransfer);
    // Fills the last field of the current layout, which Load reads and discards.
    out.WriteI32(0);
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

void CLockInAmplifier::Load(CBinIStream in) {
    const u32 version = in.ReadChunkBegin(CHUNK_LOCKIN, 1296);
    // Layout 0 ends after the reference mode, so the present fast-transfer setting is kept; layout
    // 1 adds that setting, and layout 2 one more unused word.
    const int layout = version == 0 ? 0 : version == 1 ? 1 : 2;
    const double frequency = in.ReadDouble();
    const double amplitude = in.ReadDouble();
    const i32 sensitivity = in.ReadI32();
    const i32 timeConstant = in.ReadI32();
    const i32 referenceMode = in.ReadI32();
    i32 fastTransfer = m_bFastTransfer;
    if (layout >= 1) fastTransfer = in.ReadI32();
    if (layout >= 2) in.ReadI32();
    in.ReadChunkEnd();
    in.SkipChunkTail();
    // Members change only after the whole chunk is read. Nothing is range checked here: Apply
    // clamps frequency and amplitude, and timeConstant() catches a bad index.
    m_dFrequency = frequency;
    m_dAmplitude = amplitude;
    m_nSensitivity = sensitivity;
    m_nTimeConstant = timeConstant;
    m_nReferenceMode = referenceMode;
    m_bFastTransfer = fastTransfer;
}
