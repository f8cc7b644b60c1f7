// XR470: configuration, acquisition, conversion and the correction file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "acquisition/acq_msg_ids.h"
#include "acquisition/adcdatel.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/system/binaryfile.h"
#include "platform/system/clock.h"
#include "platform/base/ui_services.h"

namespace {

constexpr const char* kRippleFile = "XR470RIP.TXT";

// Hardware settings of an input range: gain, attenuation and the full-scale
// voltage (before the calibration factor).
struct RangeSetting {
    i32 gain;
    double dB;
    double fullScale;
};

// Maps a range to the smallest setting that covers it. Full scale is 10 divided by the total gain:
// 0.25 uses gain 10 (20 dB) plus 12 dB, so 10 / 10^(32/20) = 0.251. The ranges that need no extra
// dB return r itself.
RangeSetting rangeSetting(double r) {
    if (r <= 0.1) return {100, 0, r};
    if (r <= 0.25) return {10, 12, 10.0 / std::pow(10.0, 32.0 / 20.0)};
    if (r <= 0.5) return {10, 6, 10.0 / std::pow(10.0, 26.0 / 20.0)};
    if (r <= 1.0) return {10, 0, r};
    if (r <= 2.5) return {1, 12, 10.0 / std::pow(10.0, 12.0 / 20.0)};
    if (r <= 5.0) return {1, 6, 10.0 / std::pow(10.0, 6.0 / 20.0)};
    return {1, 0, r};
}

u16 gainCode(i32 gain) {
    switch (gain) {
    case 10: return 1;
    case 100: return 2;
    case 1000: return 3;
    default: return 0;
    }
}

// The clock words of the rates the board can sample at; false for any other.
struct ClockWords {
    u16 group, decimation, divider;
};

// Within a group, each decimation step halves the rate: group 3 gives 51200, 25600 and 12800,
// group 4 gives 5120, 2560 and 1280. These are 2.56 times the six bandwidths that ValidateSettings
// lists.
bool clockWords(u16 rate, ClockWords& out) {
    switch (rate) {
    case 51200: out = {3, 0, 0}; return true;
    case 25600: out = {3, 1, 0}; return true;
    case 12800: out = {3, 2, 0}; return true;
    case 5120: out = {4, 0, 7}; return true;
    case 2560: out = {4, 1, 7}; return true;
    case 1280: out = {4, 2, 7}; return true;
    default: return false;
    }
}

} // namespace

// --- configuration ----------------------------------------------------------------

void CAdcXr470::Configure() {
    BeginOperation();
    if (m_hDevice == plat::kInvalidDevice) return;
    AllocateDataArrays();
    // A fast-scan block has 2.56 samples per line, computed in integers as 64/25: 400 lines give
    // 1024. The count is set first because SetTrigger, the windows and SetSampleRate all use it.
    const i32 n = m_fastScan.m_bOn ? m_fastScan.m_nLines * 64 / 25 : m_nSamples;
    m_nSampleCount = u16(std::clamp(n, 0, 0xFFFF));
    m_nLineCount1 = m_nFftLines + 1;
    // In fast scan the spectra are formed at the band's own rate, so the
    // board must sample at that rate too (SetSampleRate refuses one it has
    // no clock for).
    m_fSampleRate = m_fastScan.m_bOn ? m_fastScan.m_fSampleRate : float(m_dBandwidth * 2.56);
    m_bTwoChannels = IsTwoChannel() ? 1 : 0;
    m_nChannelCode = m_bTwoChannels ? 3 : 2;
    // The previous run is ended before any setting is sent, so that its samples and replies do not
    // mix with the command exchanges below.
    Abort();
    DisableStream();
    SetRanges();
    SetTrigger();
    SendCommand(kCmdFilter);
    SendWord(0);
    SendWord(0);
    const i32 samples = m_nSampleCount;
    if (m_windowCoefB.GetSize() >= 1) {
        // The coefficients must be as long as the block: FillFftBuffers applies a window only if
        // it has at least as many coefficients as there are samples to fill.
        m_windowCoefB[0].SetSize(samples);
        WindowOfB().Compute(m_windowCoefB[0]);
    }
    if (m_bTwoChannels && m_windowCoefA.GetSize() >= 1) {
        m_windowCoefA[0].SetSize(samples);
        WindowOfA().Compute(m_windowCoefA[0]);
    }
    SelectRippleFactors();
    SendCommand(kCmdMode);
    SendWord(0);
    SendCommand(kCmdLines);
    SendWord(1);
    SetSampleRate();
    if (!m_bStreaming) {
        // With streaming switched on here, the StartStream that follows has just kCmdStart to
        // send.
        SendCommand(kCmdStreamOn);
        m_bStreaming = 1;
    }
}

void CAdcXr470::SetRanges() {
    if (m_bTwoChannels) {
        const RangeSetting a = rangeSetting(m_dRangeA);
        SetGain(1, a.gain);
        SetAttenuation(1, a.dB);
        // Volts at full scale, calibration included; ConvertData divides by 32768 to get the
        // factor per count.
        m_fScaleA = float(m_calib.m_dFactorA * a.fullScale);
    }
    const RangeSetting b = rangeSetting(m_dRangeB);
    SetGain(2, b.gain);
    SetAttenuation(2, b.dB);
    m_fScaleB = float(m_calib.m_dFactorB * b.fullScale);
}

void CAdcXr470::SetGain(i32 channel, i32 gain) {
    SendCommand(kCmdGain);
    // The board answers kCmdGain with the current word and then expects the new one. Both channels
    // share that word, so the other channel's bits must be kept.
    u16 word = ReceiveWord();
    const int shift = channel == 1 ? 4 : 0;
    // Channel 1 uses bits 4-5, channel 2 bits 0-1. Setting gain 10 (code 1) on channel 1 turns
    // 0x0002 into 0x0012.
    word = u16((word & ~(3u << shift)) | (u32(gainCode(gain)) << shift));
    SendWord(word);
}

void CAdcXr470::SetAttenuation(i32 channel, double dB) {
    u32 level = ReadLevelRegister();
    const int shift = channel == 1 ? 8 : 0;
    // Fifteen steps of 1.5 dB, with larger values held at 22.5: 6 dB gives code 4 and 12 dB gives
    // 8. Channel 1 keeps its code in bits 8-11, channel 2 in bits 0-3, so 12 dB on channel 1 is
    // 0x800.
    const u32 code = u32(std::min(dB, 22.5) / 22.5 * 15.0);
    level = (level & ~(0xFu << shift)) | ((code & 0xF) << shift);
    WriteLevelRegister(level);
}

void CAdcXr470::SetTrigger() {
    const i32 s = m_nTriggerSlope == 0 ? 1 : 0;
    const i32 n = m_nSampleCount;
    u16 mode = 0, level = 0;
    i32 pre = 0;
    if (m_nTriggerSource != 0) {
        if (m_nTriggerSource == 1 || m_nTriggerSource == 2) {
            // Source 1 yields mode 1 or 2 and source 2 yields 4 or 8, the larger value for slope
            // 0. The level is a percentage of full scale: 50 becomes 16384.
            mode = u16((m_nTriggerSource == 1 ? 1 : 4) << s);
            level = u16(i16(i32(double(m_nTriggerLevel) * 327.68)));
        } else {
            mode = u16(s | 0x80);
        }
        // The percentage turns into a sample offset with the sign reversed: a pretrigger of 25
        // with 1024 samples gives -256, while a negative setting, which delays the block, gives a
        // positive offset.
        pre = i32(double(m_nPretrigger) * 0.01 * double(n) * -1.0);
        if (m_nTriggerSource == 3) pre += 16;
        // Keeps the offset within 15000 samples before the trigger, or the end of the block within
        // 15000 after it. With 8192 samples, a pretrigger of 183 gives -14991 and one of -83 gives
        // 6799, below the limit of 6808.
        if (m_nPretrigger > 0) pre = std::max(pre, -15000);
        else pre = std::min(pre, 15000 - n);
    }
    SendCommand(kCmdTrigger);
    SendWord(mode);
    SendWord(level);
    SendWord(u16(i16(pre)));

    const i32 lines = m_nFftLines;
    if (m_nTriggerFailure == 1) {
        // lines / bandwidth is the duration of one block, so the extra time is the part of the
        // block that lies before the trigger.
        const double extra = m_nPretrigger > 0 ? double(m_nPretrigger) * lines / (100.0 * m_dBandwidth) : 0.0;
        m_nTimeoutTicks = i64(double(m_nWaitingTime) + extra) * m_nCounterFrequency;
    } else if (m_nTriggerFailure == 2) {
        // Ten block durations: 400 lines at a bandwidth of 20000 allow 0.2 s.
        m_nTimeoutTicks = i64(10.0 * lines / m_dBandwidth * double(m_nCounterFrequency));
    }
}

void CAdcXr470::SetSampleRate() {
    const u16 rate = u16(i32(m_fSampleRate));
    ClockWords clock{};
    // Comparing with the original value rejects fractions and rates that wrapped in the 16-bit
    // conversion: 66816 becomes 1280, which has a clock, but differs from the rate asked for.
    m_bRateAvailable = clockWords(rate, clock) && float(rate) == m_fSampleRate ? 1 : 0;
    // No clock for this rate: nothing is sent, so the board never samples at
    // a rate the settings do not say; starting an acquisition then refuses.
    if (!m_bRateAvailable) return;
    SendCommand(kCmdSampling);
    for (u16 w : {clock.group, clock.decimation, clock.divider, m_nSampleCount, m_nChannelCode, u16(0), rate})
        SendWord(w);
}

void CAdcXr470::SelectRippleFactors() {
    const i32 lines = m_fastScan.m_bOn ? m_fastScan.m_nLines : m_nFftLines;
    i32 step = 1;
    switch (lines) {
    case 25: step = 128; break;
    case 50: step = 64; break;
    case 100: step = 32; break;
    case 200: step = 16; break;
    case 400: step = 8; break;
    case 800: step = 4; break;
    case 1600: step = 2; break;
    default: break;
    }
    // Only the entries both arrays hold.
    const i32 count = std::min(lines + 1, m_lineCorrection.GetSize());
    for (i32 k = 0; k < count; ++k) {
        const i32 at = k * step;
        m_lineCorrection[k] = at < m_correctionTable.GetSize() ? m_correctionTable[at] : 1.0f;
    }
}

// --- acquisition ----------------------------------------------------------------------

void CAdcXr470::StartAcquisition() {
    m_bStartArmed = 0;
    if (m_hDevice == plat::kInvalidDevice) return;
    // The flag starts at 0, so this also refuses a start before SetSampleRate has found a clock.
    if (!m_bRateAvailable) plat::throwId(kIdsRateNotAvailable);
    StartStream();
    // IsTriggerTimeout measures from here. The low 32 bits are enough because it takes an unsigned
    // 32-bit difference.
    m_nStartCounter = u32(plat::Clock::counter());
}

void CAdcXr470::StopAcquisition() {
    BeginOperation();
    plat::WaitCursor wait;
    Abort();
}

i32 CAdcXr470::IsDataReady() {
    m_nOverloadBits = 0;
    // Without a device a block counts as ready, so a caller polling for data is not held up;
    // FetchTimeData then returns without reading.
    if (m_hDevice == plat::kInvalidDevice) return 1;
    return (ReadStatus() & 0x01) == 0 ? 1 : 0;
}

i32 CAdcXr470::IsWaitingForTrigger() {
    if (m_hDevice == plat::kInvalidDevice) return 0;
    u8 b = 0;
    ReadBytes(m_nCommandPort, &b, 1);
    return m_nTriggerSource != 0 && (b & 0x04) ? 1 : 0;
}

i32 CAdcXr470::IsTriggerTimeout() {
    if (m_nTriggerSource == 0 || m_nTriggerFailure == 0) return 0;
    const u32 now = u32(plat::Clock::counter());
    const u64 limit = u64(std::clamp<i64>(m_nTimeoutTicks, 0, i64(UINT32_MAX)));
    if (u64(u32(now - m_nStartCounter)) > limit) {
        // The run is ended here already, so the caller need not stop the board after a timeout.
        Abort();
        return 1;
    }
    return 0;
}

i32 CAdcXr470::IsLastAverage() {
    if (m_nAverageMode == AVERAGE_OFF) return 1;
    // The counter is compared as zero-based: with 10 averages the last one is reached at a count
    // of 9.
    return m_nAverages - 1 == m_nAverageCount ? 1 : 0;
}

i32 CAdcXr470::FetchTimeData() {
    // Latched before ConvertData, which scales channel B with it, so the whole block uses one
    // factor even if the armed scale changes later.
    m_dLatchedScale = m_dArmedScale;
    if (m_hDevice == plat::kInvalidDevice) return 1;
    ConvertData();
    // Integrated before the spectra are formed, so that they show what the
    // time signal and its unit show.
    IntegrateTimeB();
    FillFftBuffers();
    // Ends the run after one block. It clears m_bRunning, without which the next StartStream would
    // not send kCmdStart.
    Abort();
    return 1;
}

void CAdcXr470::ConvertData() {
    const i32 n = std::min<i32>(m_nSampleCount, kBufferSamples);
    i16 header[2];
    // Two header words precede the samples and are not used, but they must be taken out of the
    // FIFO or all samples would shift by two. Channel A, if present, comes before B.
    ReadDataWords(2, header);
    if (m_bTwoChannels) ReadDataWords(n, m_samplesA.data());
    ReadDataWords(n, m_samplesB.data());
    const float kA = m_fScaleA / 32768.0f;
    const float kB = float(double(m_fScaleB) * m_dLatchedScale / 32768.0);
    auto convert = [&](const std::vector<i16>& x, CFloatArray& time, float k, u32 bit, float& single) {
        const i32 count = std::min(n, time.GetSize());
        double sum = 0;
        for (i32 i = 0; i < n; ++i) {
            const i32 v = x[size_t(i)];
            // Counts within 47 of positive full scale already flag an overload: bit 0 for channel
            // A, bit 1 for B. The bits collect until IsDataReady clears them.
            if (v > 32720 || v < -32720) m_nOverloadBits |= bit;
            // The sum covers the whole block, even where the time array is shorter. The single
            // value is therefore the RMS of the raw counts, without the scale factor k.
            sum += double(v) * v;
            if (i < count) time[i] = float(v) * k;
        }
        single = n > 0 ? float(std::sqrt(sum / n)) : 0.0f;
    };
    if (m_bTwoChannels) convert(m_samplesA, m_timeA, kA, 1, m_fSingleA);
    convert(m_samplesB, m_timeB, kB, 2, m_fSingleB);
    m_bTimeDataValid = 1;
}

void CAdcXr470::FillFftBuffers() {
    if (IsMultiFrame()) return;
    const i32 n = m_nSampleCount;
    auto fill = [&](const CFloatArray& time, CFloatFrameArray& fft, CFloatFrameArray& coef, CFftWindow& window) {
        if (fft.GetSize() < 1) return;
        CFloatArray& buf = fft[0];
        const i32 count = std::min({n, buf.GetSize(), time.GetSize()});
        // A rectangular window, or one with too few coefficients, falls through to a plain copy,
        // which also leaves the mean in.
        if (window.GetType() != CFftWindow::kRectangle && coef.GetSize() >= 1 && coef[0].GetSize() >= count) {
            double sum = 0;
            for (i32 i = 0; i < count; ++i) {
                buf[i] = time[i] * coef[0][i];
                sum += buf[i];
            }
            const float mean = count > 0 ? float(sum / count) : 0.0f;
            // Subtracting the mean shaped by the window removes a constant offset when the
            // coefficients average 1. A constant 3 with coefficients 0, 2, 2, 0 gives 0, 6, 6, 0
            // with mean 3, and every sample ends at 0.
            for (i32 i = 0; i < count; ++i) buf[i] -= coef[0][i] * mean;
        } else {
            for (i32 i = 0; i < count; ++i) buf[i] = time[i];
        }
    };
    if (m_bTwoChannels) fill(m_timeA, m_fftBufferA, m_windowCoefA, WindowOfA());
    fill(m_timeB, m_fftBufferB, m_windowCoefB, WindowOfB());
}

void CAdcXr470::ReadTimeData() {
    // Without a device no block was read: there is nothing to frame or flag.
    if (m_hDevice == plat::kInvalidDevice) return;
    if (IsMultiFrame()) WindowFrames(0, 0);
    m_bTimeDataValid = 1;
}

void CAdcXr470::ReadSpectra() {
    if (IsMultiFrame()) {
        TransformFrames(0, 0);
        return;
    }
    if (m_hDevice == plat::kInvalidDevice || !m_bFrequencyDomain) return;
    if (m_fftBufferB.GetSize() >= 1) m_fft.Transform(m_fftBufferB[0]);
    if (IsTwoChannel() && m_fftBufferA.GetSize() >= 1) m_fft.Transform(m_fftBufferA[0]);
}

i32 CAdcXr470::GetOverloadStatus() {
    if (m_hDevice == plat::kInvalidDevice) return 0;
    if (IsMultiFrame()) m_nOverloadBits |= u32(FrameStatusBits());
    // An overload in either channel makes the spectra of this block invalid.
    if (m_nOverloadBits) m_bSpectraValid = 0;
    return i32(m_nOverloadBits);
}

// --- digital I/O --------------------------------------------------------------------------

i32 CAdcXr470::ReadDigitalInputs() {
    if (m_hDevice == plat::kInvalidDevice) return 0;
    i32 value = 0;
    for (u8 port = 0; port < 3; ++port) {
        SendCommand(kCmdInputs);
        SendByte(port);
        // Each port fills one byte, port 0 the lowest: readings of 0x01, 0x02 and 0x03 give
        // 0x030201.
        value |= i32(ReceiveByte()) << (8 * port);
    }
    return value;
}

void CAdcXr470::WriteDigitalOutputs(i32 value) {
    BeginOperation();
    if (m_hDevice == plat::kInvalidDevice) return;
    SendCommand(kCmdOutputs);
    SendByte(0);
    SendByte(u8(value));
}

i32 CAdcXr470::GetMaxLines() { return std::min(CAdcBoard::GetMaxLines(), 3200); }

// --- correction file -------------------------------------------------------------------------

void CAdcXr470::LoadRippleTable() {
    m_correctionTable.SetSize(kRippleEntries);
    for (i32 i = 0; i < kRippleEntries; ++i) m_correctionTable[i] = 1.0f;
    const std::string path = FilePath(kRippleFile);
    bool ok = false;
    if (std::shared_ptr<plat::BinaryFile> file = plat::BinaryFile::open(path, plat::BinaryFile::Mode::Read)) {
        ok = true;
        std::string text;
        char buf[4096];
        for (size_t got; (got = file->read(buf, sizeof buf)) > 0;) text.append(buf, got);
        size_t pos = 0;
        for (i32 i = 0; i < kRippleEntries; ++i) {
            while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
            // A short file is accepted: the entries it does not reach keep the 1.0 set above.
            if (pos >= text.size()) break;
            size_t end = pos;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
            const std::string token = text.substr(pos, end - pos);
            pos = end;
            float v = 0;
            if (plat::scanC(token.c_str(), "%f", &v) != 1) break;   // the rest stays 1.0
            if (!(v >= 0.97f && v <= 1.01f)) {   // "nan" scans too, and is no factor
                // One factor out of range rejects the whole file, so the entries already taken are
                // set back to 1.0 below.
                ok = false;
                break;
            }
            m_correctionTable[i] = v;
        }
    }
    if (!ok) {
        plat::messageBox(plat::formatMessageId(msgid::kCannotOpenCorrectionFile, {path}), plat::mb::Ok | plat::mb::IconExclamation);
        for (i32 i = 0; i < kRippleEntries; ++i) m_correctionTable[i] = 1.0f;
    }
}

// --- validation --------------------------------------------------------------------------------

i32 CAdcXr470::ValidateSettings() {
    static constexpr i32 kBandwidths[] = {500, 1000, 2000, 5000, 10000, 20000};
    bool changed = SnapBandwidth(kBandwidths);
    if (m_dRequestedStart < 0 || m_dRequestedStart > m_dBandwidth) m_dRequestedStart = 0;
    if (m_dRequestedStop < m_dRequestedStart || m_dRequestedStop > m_dBandwidth) m_dRequestedStop = m_dBandwidth;
    if (!m_bFrequencyDomain) m_nAverageMode = AVERAGE_OFF;
    const i32 maxLines = GetMaxLines();
    if (m_nFftLines > maxLines) {
        m_nFftLines = maxLines;
        changed = true;
    }
    static constexpr i32 kLines[] = {25, 50, 100, 200, 400, 800, 1600, 3200};
    // The call stands before "|| changed" so that it runs even if an earlier step has already
    // changed something; the next two steps do the same.
    changed = KeepListedLines(m_nFftLines, kLines, 400) || changed;
    m_nOversampling = 64;
    static constexpr long kRanges[] = {100000, 250000, 500000, 1000000, 2500000, 5000000, 10000000};
    changed = SnapInputRanges(kRanges) || changed;
    changed = ClampTriggerSettings(-83, 183) || changed;
    m_bBoundariesAuto = 0;
    m_bBoundariesFullyAuto = 0;
    const i32 base = CAdcBoard::ValidateSettings();
    // Returns 1 if the base class accepts the settings and no step recorded a change. The resets
    // of the start, stop and average mode above are not reported.
    return base && !changed ? 1 : 0;
}
