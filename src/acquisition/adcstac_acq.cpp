// PC430: the acquisition protocol over the DSP mailbox.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "acquisition/acq_msg_ids.h"
#include "acquisition/adcstac.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/system/clock.h"

namespace {

// Drives acquisitions through the DSP mailbox words. Configure writes the parameters, sends the
// configure command and loads window coefficients where the DSP does the transform.
// StartAcquisition resets the DSP and posts a start command, after which the polling methods read
// ready, error and trigger words. ReadTimeData and ReadSpectra fetch blocks, scale them and set
// the ready word back; both use the same raw buffers, so one read overwrites the other's data. The
// last part fits the settings to the board and its memory.
constexpr u32 kClear = 0xFFFFFFFF;

// Input ranges of the gain code tables.
constexpr double kRangeLimits[6] = {0.1, 0.2, 0.5, 1.0, 2.0, 5.0};

// 0.3 passes 0.1 and 0.2 and stops at 0.5, giving 2, so a value between two ranges takes the next
// larger one. Anything above 5.0 gives 6, the last entry of the seven-entry tables.
size_t rangeIndex(double range) {
    size_t i = 0;
    while (i < 6 && range > kRangeLimits[i]) ++i;
    return i;
}

} // namespace

// --- quantities of the configured acquisition ---------------------------------

i32 CAdcPc430::SampleCount() const { return m_fastScan.m_bOn ? m_fastScan.m_nLines * 64 / 25 : m_nSamples; }
i32 CAdcPc430::Oversampling() const { return m_fastScan.m_bOn ? m_fastScan.m_nOversampling : m_nOversampling; }
// The factor 2.56 corresponds to the 64 / 25 of SampleCount, where 800 fast-scan lines give 2048
// samples.
double CAdcPc430::SampleRate() const {
    return m_fastScan.m_bOn ? double(m_fastScan.m_fSampleRate) : 2.56 * m_dBandwidth;
}
i32 CAdcPc430::Lines() const { return m_fastScan.m_bOn ? m_fastScan.m_nLines : m_nFftLines; }
u32 CAdcPc430::GainCodeB(double range) const { return m_gainCodesB[rangeIndex(range)]; }
// The A codes sit four bits above the B codes, so both fit into one control word: 1 V gives 0x30
// here and 0x3 for B.
u32 CAdcPc430::GainCodeA(double range) const { return m_gainCodesA[rangeIndex(range)]; }

// --- configuration --------------------------------------------------------------

void CAdcPc430::Configure() {
    BeginOperation();
    if (m_hDevice == plat::kInvalidDevice) return;
    AllocateDataArrays();
    // Comes before WriteTriggerAndGains, which needs the new filter length. A missing file throws
    // here, before the parameter words are changed.
    LoadFirCoefficients();
    const bool dspFft = m_bFrequencyDomain && !IsMultiFrame();
    const bool two = IsTwoChannel();
    const i32 n = SampleCount();
    u32 pulses = 0;
    if (m_bFrequencyDomain && m_bBoundariesAuto && m_nFrames != 0)
        pulses = m_bBoundariesFullyAuto ? u32(m_nFrames) : 1;
    // FetchTimeData and IsSpectraReady accept exactly 1, so kClear keeps results of the previous
    // setup from being taken for new ones.
    WriteDspWord(kTimeReady, kClear);
    WriteDspWord(kSpectraReady, kClear);
    WriteDspWord(kChannels, two ? 2 : 1);
    WriteDspWord(kDspFft, dspFft ? 1 : 0);
    WriteDspWord(kOversampling, u32(Oversampling()));
    WriteDspWord(kSamples, u32(n));
    WriteDspWord(kRate, u32(SampleRate()));
    WriteDspWord(kPretrigger, m_fastScan.m_bOn ? 0 : u32(i32(m_nPretrigger)));
    WriteDspWord(kPulseWord, pulses);
    WriteDspWord(kPulsesPerCycle, u32(m_nPulsesPerCycle));
    WriteDspWord(kDisplacementFlag, m_calib.m_unitB.m_nQuantity == CUnit::Displacement ? kClear : 0);

    CFloatArray coefA, coefB;
    bool loadA = false, loadB = false;
    // The window flags must be in the mailbox before kCmdConfigure, while the coefficients follow
    // after it. A rectangular window is sent as flag 0 without data.
    if (dspFft) {
        if (two && WindowOfA().GetType() != CFftWindow::kRectangle) {
            coefA.SetSize(n);
            WindowOfA().Compute(coefA);
            loadA = true;
        }
        if (WindowOfB().GetType() != CFftWindow::kRectangle) {
            coefB.SetSize(n);
            WindowOfB().Compute(coefB);
            loadB = true;
        }
        WriteDspWord(kWindowFlagA, loadA ? 1 : 0);
        WriteDspWord(kWindowFlagB, loadB ? 1 : 0);
    }
    WriteTriggerAndGains();
    SendCommand(kCmdConfigure);
    CheckDspError();
    if (dspFft) {
        auto load = [&](const CFloatArray& c, u32 addressWord) {
            std::vector<u32> words(static_cast<size_t>(c.GetSize()), 0u);
            // The bits of the float are sent unchanged, 1.0 as 0x3F800000. The target address is
            // read from the mailbox after the configure command has run.
            for (i32 i = 0; i < c.GetSize(); ++i) words[size_t(i)] = std::bit_cast<u32>(c[i]);
            if (!words.empty()) WriteDspBlock(ReadDspWord(addressWord), words.data(), i32(words.size()));
        };
        if (loadB) load(coefB, kWindowAddrB);
        if (two && loadA) load(coefA, kWindowAddrA);
        SendCommand(kCmdWindow);
    }
}

void CAdcPc430::WriteTriggerAndGains() {
    const i32 source = m_fastScan.m_bOn ? 0 : std::clamp(m_nTriggerSource, 0, 3);
    const i32 n = SampleCount();
    u32 control = m_triggerBits[m_nTriggerSlope != 0 ? 1 : 0][source];
    // A level applies to sources 1 and 2. It is a percentage around m_nLevelZero: 0 gives 0x2000,
    // 50 gives 1.5 * 0x2000 = 0x3000.
    u32 level = 0;
    if (source == 1 || source == 2)
        level = u32(i32((double(m_nTriggerLevel) * 0.01 + 1.0) * double(m_nLevelZero))) & m_nLevelMask;
    control &= ~m_nGainMask;
    control |= GainCodeB(m_dRangeB);
    if (IsTwoChannel()) control |= GainCodeA(m_dRangeA);

    // With 2048 samples, 25 percent pretrigger, oversampling 4 and a filter length of 501 the sum
    // is 2048 + 250 = 2298. One channel divides it by 4 to 574, two channels by 2 to 1149.
    u32 offset = 0;
    if (source != 0) {
        if (m_nPretrigger > 0) offset = u32(n * i32(m_nPretrigger) * Oversampling() / 100);
        offset += u32(m_nFirLength / 2);
        offset = IsTwoChannel() ? offset >> 1 : offset >> 2;

        const double rate = SampleRate();
        const i32 lines = Lines();
        if (m_nTriggerFailure == 1) {
            const double extra = m_nPretrigger > 0 ? double(m_nPretrigger) * lines / (100.0 * rate) : 0.0;
            // The pretrigger time is added before rounding, so that a part of a
            // second is not lost from the limit.
            m_nTimeoutTicks = i64((double(m_nWaitingTime) + extra) * double(m_nCounterFrequency));
        } else if (m_nTriggerFailure == 2) {
            // Mode 2 derives the limit from the measurement: 800 lines at a rate of 51200 give 10
            // * 800 / 51200, about 0.156 s.
            m_nTimeoutTicks = i64(10.0 * lines / rate * double(m_nCounterFrequency));
        }
    }
    // Adding 8 and masking rounds to the nearest multiple of 16, so 574 becomes 576; without a
    // trigger the result is 0.
    WriteDspWord(kPretriggerOffset, (offset + 8) & 0xFFF0);
    WriteDspWord(kControl, control);
    WriteDspWord(kZero, 0);
    WriteDspWord(kLevel, level);
}

// --- start, stop, polling ----------------------------------------------------------

void CAdcPc430::StartAcquisition() {
    ResetDsp();
    m_bStartArmed = 0;
    if (m_hDevice == plat::kInvalidDevice) return;
    PostCommand(HasTrigger() ? kCmdStartTriggered : kCmdStart);
    m_nStartCounter = u32(plat::Clock::counter());
}

void CAdcPc430::StopAcquisition() {
    BeginOperation();
    // The reset is what ends a running acquisition; it waits for the handshake and can throw a
    // time-out.
    ResetDsp();
}

// Reading consumes the flag: a nonzero word is cleared, so the next call gives 0 until the DSP
// sets it again. With an error pending the flag is left alone. Without a device it returns 1, so a
// waiting loop ends.
i32 CAdcPc430::IsDataReady() {
    if (m_hDevice == plat::kInvalidDevice) return 1;
    const u32 ready = ReadDspWord(kDataReady);
    if (ReadDspWord(kWordError) != 0) return 0;
    if (ready != 0) WriteDspWord(kDataReady, 0);
    return i32(ready);
}

i32 CAdcPc430::IsBusy() {
    if (m_hDevice == plat::kInvalidDevice) return 0;
    return i32(ReadDspWord(kWordBusy));
}

// Latches the scale on each call, ready or not. ReadTimeData and ScaleSpectra compute with the
// latched value, so this has to be called before them.
i32 CAdcPc430::FetchTimeData() {
    m_dLatchedScale = m_dArmedScale;
    if (m_hDevice == plat::kInvalidDevice) return 1;
    return ReadDspWord(kTimeReady) == 1 && ReadDspWord(kWordError) == 0 ? 1 : 0;
}

i32 CAdcPc430::IsSpectraReady() {
    if (!m_bFrequencyDomain || IsMultiFrame() || m_hDevice == plat::kInvalidDevice) return 1;
    return ReadDspWord(kSpectraReady) == 1 && ReadDspWord(kWordError) == 0 ? 1 : 0;
}

i32 CAdcPc430::IsLastAverage() {
    const i32 mode = GetEffectiveAverageMode();
    const i32 averages = m_fastScan.m_bOn ? m_fastScan.m_nAverages : m_nAverages;
    if (mode == AVERAGE_OFF) return 1;
    return averages - 1 == m_nAverageCount ? 1 : 0;
}

i32 CAdcPc430::IsWaitingForTrigger() {
    if (!HasTrigger()) return 0;
    return ReadDspWord(kTriggerState) == 0 ? 1 : 0;
}

i32 CAdcPc430::IsTriggerTimeout() {
    if (!HasTrigger() || m_nTriggerFailure == 0) return 0;
    const u32 now = u32(plat::Clock::counter());
    const u64 limit = u64(std::clamp<i64>(m_nTimeoutTicks, 0, i64(UINT32_MAX)));
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 0x20. The DSP is asked after the limit has passed, which saves a read on the polls before
    // that.
    if (u64(u32(now - m_nStartCounter)) > limit && ReadDspWord(kTriggerState) == 0) {
        ResetDsp();
        return 1;
    }
    return 0;
}

// --- data -------------------------------------------------------------------------

void CAdcPc430::ReadTimeData() {
    if (m_hDevice == plat::kInvalidDevice) return;
    const i32 n = std::min(SampleCount(), kRawWords);
    const bool two = IsTwoChannel();
    if (n > 0) {
        ReadDspBlock(ReadDspWord(kTimeAddrB), m_rawB.data(), n);
        if (two) ReadDspBlock(ReadDspWord(kTimeAddrA), m_rawA.data(), n);
    }
    // Set back after the channels are copied; until the DSP writes 1 again, FetchTimeData reports
    // not ready.
    WriteDspWord(kTimeReady, kClear);
    // A raw value of 32768 stands for the full range: 16384 at 10 V gives 5 when factor and scale
    // are 1. The latched scale applies to channel B alone.
    const float scaleB = float(m_calib.m_dFactorB * m_dLatchedScale * m_dRangeB / 32768.0);
    const float scaleA = float(m_calib.m_dFactorA * m_dRangeA / 32768.0);
    const i32 nb = std::min(n, m_timeB.GetSize());
    for (i32 i = 0; i < nb; ++i) m_timeB[i] = float(i32(m_rawB[size_t(i)])) * scaleB;
    if (two) {
        const i32 na = std::min(n, m_timeA.GetSize());
        for (i32 i = 0; i < na; ++i) m_timeA[i] = float(i32(m_rawA[size_t(i)])) * scaleA;
    }
    IntegrateTimeB();
    if (IsMultiFrame()) {
        if (m_bBoundariesAuto) ReadFrameBoundaries();
        WindowFrames(0, 0);
    }
    m_bTimeDataValid = 1;
}

void CAdcPc430::ReadFrameBoundaries() {
    ClearFrameBoundaries();
    const i32 count = m_frameBoundaries.GetSize();
    if (count < 1) return;
    std::vector<u32> words(static_cast<size_t>(count), 0u);
    ReadDspBlock(kBoundaryWords, words.data(), count);
    for (i32 i = 0; i < count; ++i) m_frameBoundaries[i] = i32(words[size_t(i)]);
}

void CAdcPc430::ReadSpectra() {
    if (m_hDevice == plat::kInvalidDevice) return;
    if (IsMultiFrame()) {
        TransformFrames(0, 0);
        return;
    }
    const bool two = IsTwoChannel();
    if (m_bFrequencyDomain) {
        const i32 n = std::min(SampleCount(), kRawWords);
        if (n > 0) {
            ReadDspBlock(ReadDspWord(kSpecAddrB), m_rawB.data(), n);
            if (two) ReadDspBlock(ReadDspWord(kSpecAddrA), m_rawA.data(), n);
        }
    } else {
        m_fSingleB = std::bit_cast<float>(ReadDspWord(kSingleB));
        if (two) m_fSingleA = std::bit_cast<float>(ReadDspWord(kSingleA));
    }
    ScaleSpectra();
    WriteDspWord(kSpectraReady, kClear);
}

void CAdcPc430::ScaleSpectra() {
    const i32 lines = Lines();
    i32 k0, k1;
    if (m_fastScan.m_bOn) {
        k0 = k1 = m_fastScan.m_nDivider;
    } else {
        k0 = i32(m_dActualStart / m_dBandwidth * lines + 0.5);
        k1 = i32(m_dActualStop / m_dBandwidth * lines + 0.5);
    }
    // Half the sample count, by which the values are divided: 800 lines give 1024 for 2048
    // samples.
    const i32 half = lines * 32 / 25;
    if (half <= 0 || m_fftBufferB.GetSize() < 1) return;
    const float scaleB = float(m_calib.m_dFactorB * m_dLatchedScale * m_dRangeB / 32768.0 / half);
    const float scaleA = float(m_calib.m_dFactorA * m_dRangeA / 32768.0 / half);
    const i32 n = std::min(SampleCount(), kRawWords);
    const bool two = IsTwoChannel() && m_fftBufferA.GetSize() >= 1;
    auto scale = [&](CFloatArray& buffer, const std::vector<u32>& raw, float s) {
        const i32 size = std::min(buffer.GetSize(), n);
        for (i32 k = std::max(k0, 0); k <= k1; ++k) {
            if (k < size) buffer[k] = std::bit_cast<float>(raw[size_t(k)]) * s;
            if (k >= 1 && n - k >= 0 && n - k < size) buffer[n - k] = std::bit_cast<float>(raw[size_t(n - k)]) * s;
        }
    };
    scale(m_fftBufferB[0], m_rawB, scaleB);
    if (two) scale(m_fftBufferA[0], m_rawA, scaleA);
}

i32 CAdcPc430::GetOverloadStatus() {
    if (m_hDevice == plat::kInvalidDevice) return 0;
    // Channel A adds 1 and channel B 2, so 3 means both. Any nonzero status, frame bits included,
    // also invalidates the spectra.
    i32 status = (ReadDspWord(kOverloadA) != 0 ? 1 : 0) | (ReadDspWord(kOverloadB) != 0 ? 2 : 0);
    if (IsMultiFrame()) status |= FrameStatusBits();
    if (status) m_bSpectraValid = 0;
    return status;
}

// --- digital I/O and scanner --------------------------------------------------------

i32 CAdcPc430::ReadDigitalInputs() {
    if (m_hDevice == plat::kInvalidDevice) return 0;
    SendCommand(kCmdReadInputs);
    return i32(ReadDspWord(kInputs));
}

void CAdcPc430::WriteDigitalOutputs(i32 value) {
    BeginOperation();
    if (m_hDevice == plat::kInvalidDevice) return;
    WriteDspWord(kOutputs, u32(value));
    SendCommand(kCmdWriteOutputs);
}

void CAdcPc430::OutputBeamPosition(i32 x, i32 y) {
    BeginOperation();
    if (m_hDevice == plat::kInvalidDevice) return;
    // The shift reduces 16 bits to 12: 32767 becomes 2047 and -32768 becomes -2048.
    x = std::clamp(x, -32768, 32767) >> 4;
    y = std::clamp(y, -32768, 32767) >> 4;
    // The mask keeps the sign bits of a negative x out of the half that holds y: -1 and 2 give
    // 0x0002FFFF.
    WriteDspWord(kBeam, (u32(x) & 0xFFFF) | (u32(y) << 16));
    SendCommand(kCmdBeam);
}

// --- lock-in capture ------------------------------------------------------------------

void CAdcPc430::SetupCapture(i32 samples, i32 rate) {
    // Overwrites mailbox words that Configure set, so Configure has to run again before a normal
    // acquisition.
    BeginOperation();
    if (m_hDevice == plat::kInvalidDevice) return;
    WriteDspWord(kTimeReady, kClear);
    WriteDspWord(kSpectraReady, kClear);
    WriteDspWord(kChannels, 2);
    WriteDspWord(kDspFft, 0);
    WriteDspWord(kOversampling, 1);
    WriteDspWord(kWordFirLength, 1);
    WriteDspWord(kSamples, u32(samples));
    WriteDspWord(kRate, u32(rate));
    WriteDspWord(kPretriggerOffset, 0);
    WriteDspWord(kControl, pc430::kLockInCapture);
    WriteDspWord(kZero, 0);
    WriteDspWord(kLevel, 0);
    WriteDspWord(kPulseWord, 0);
    WriteDspWord(kPulsesPerCycle, 0);
    SendCommand(kCmdConfigure);
}

// Runs one capture from reset to converted data and blocks until it is done. SetupCapture has to
// fill the mailbox first.
void CAdcPc430::ReadRawTimeData(i32 count) {
    if (m_hDevice == plat::kInvalidDevice) return;
    ResetDsp();
    PostCommand(kCmdStart);
    // The capture is bounded like the board's other waits: about 5 s.
    const u32 limit = u32(std::min<i64>(m_nCounterFrequency * 5, i64(UINT32_MAX)));
    const u32 start = u32(plat::Clock::counter());
    // FetchTimeData also returns 0 while the error word is set, so a DSP error ends in the
    // time-out.
    while (!FetchTimeData()) {
        if (u32(u32(plat::Clock::counter()) - start) > limit) plat::throwId(msgid::kAdcTimeout);
        WaitMicroseconds(500);
    }
    count = std::clamp(count, 0, kRawWords);
    if (count > 0) {
        ReadDspBlock(ReadDspWord(kTimeAddrB), m_rawB.data(), count);
        ReadDspBlock(ReadDspWord(kTimeAddrA), m_rawA.data(), count);
    }
    WriteDspWord(kTimeReady, kClear);
    if (m_timeA.GetSize() < count) m_timeA.SetSize(count);
    if (m_timeB.GetSize() < count) m_timeB.SetSize(count);
    for (i32 i = 0; i < count; ++i) {
        // Here 16384 becomes 1.0, with no range or calibration applied, unlike in ReadTimeData.
        m_timeA[i] = float(i32(m_rawA[size_t(i)])) / 16384.0f;
        m_timeB[i] = float(i32(m_rawB[size_t(i)])) / 16384.0f;
    }
}

// --- limits and validation --------------------------------------------------------------

i32 CAdcPc430::GetMaxLines() {
    i32 lines = CAdcBoard::GetMaxLines();
    if (m_nMemorySize < 0x200000) lines = std::min(lines, 3200);
    if (m_nMemorySize < 0x100000) lines = std::min(lines, 1600);
    return lines;
}

i32 CAdcPc430::GetSampleBufferSize() {
    if (m_nMemorySize >= 0x200000) return 0x6000;
    if (m_nMemorySize >= 0x100000) return 0x3000;
    return 0x1800;
}

// Corrects the settings in place and returns 1 when no flagged correction was needed and the base
// class agrees. The bandwidth is settled first, because the start, stop and oversampling checks
// depend on it.
i32 CAdcPc430::ValidateSettings() {
    static constexpr i32 kBandwidths[] = {200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};
    bool changed = SnapBandwidth(kBandwidths);
    if (m_dRequestedStart < 0 || m_dRequestedStart > m_dBandwidth) {
        m_dRequestedStart = 0;
        changed = true;
    }
    if (m_dRequestedStop < m_dRequestedStart || m_dRequestedStop > m_dBandwidth) {
        m_dRequestedStop = m_dBandwidth;
        changed = true;
    }
    if (m_bFrequencyDomain) {
        m_nOversampling = m_dBandwidth > 100000 ? 2 : 4;
    } else {
        m_nAverageMode = AVERAGE_OFF;
        if (m_nOversampling == 4 && m_dBandwidth > 100000) m_nOversampling = 2;
    }
    i32 maxLines = GetMaxLines();
    if (!m_bFrequencyDomain) {
        // Less oversampling leaves room for more lines: a limit of 1600 becomes 6400 at 1 and 3200
        // at 2, so lines times oversampling stays 6400.
        if (m_nOversampling == 1) maxLines *= 4;
        else if (m_nOversampling == 2) maxLines *= 2;
    }
    if (m_nFftLines > maxLines) {
        m_nFftLines = maxLines;
        changed = true;
    }
    static constexpr i32 kLines[] = {25, 50, 100, 200, 400, 800, 1600, 3200, 6400, 12800, 25600};
    // The call stands left of the operator so that it runs even when changed is already true.
    changed = KeepListedLines(m_nFftLines, kLines, 400) || changed;
    static constexpr long kRanges[] = {100000, 200000, 500000, 1000000, 2000000, 5000000, 10000000};
    changed = SnapInputRanges(kRanges) || changed;
    changed = ClampTriggerSettings(-400, 99) || changed;
    const i32 base = CAdcBoard::ValidateSettings();
    return base && !changed ? 1 : 0;
}
