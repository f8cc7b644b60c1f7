/*
 * Holds the part of an A/D board's work that does not depend on the model: bringing settings into
 * range, sizing the work arrays, starting behind a digital gate and waiting for data with a time
 * limit. Settings are validated before arrays are allocated, because the array sizes come from the
 * line, frame and fast-scan settings. A start is armed once and then retried until the gate opens;
 * the results are then awaited by polling. The snapping helpers check single settings against
 * limits or lists the caller supplies.
 */
#include "acquisition/adcboard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "acquisition/acq_msg_ids.h"
#include "common/bin_strm.h"
#include "common/utils.h"
#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/base/ui_services.h"

CAdcBoard::CAdcBoard(i32 boardType) {
    m_nBoardType = boardType;
    m_frameSlices.SetSize(kMaxFrameSlots);
}

CAdcBoard::~CAdcBoard() = default;

// The base class reads the band first; Validate then checks the values just loaded. The cutoff it
// hands back is not needed here.
void CAdcBoard::LoadFastScanBand(CBinIStream in) {
    CAdc::LoadFastScanBand(CBinIStream(in));
    float cutoff = 0.0f;
    m_fastScan.Validate(m_fastScan.m_fCentre, m_fastScan.m_nPercent, &cutoff);
}

// Configure() has to follow the load, or it would work from the previous settings.
void CAdcBoard::LoadSettings(CBinIStream in) {
    CAdc::Load(CBinIStream(in));
    Configure();
}

// The upper limit for m_nSamples in multi-frame mode: 24576, 12288 or 6144 samples. Any line
// maximum other than 6400 or 3200 gets the smallest.
i32 CAdcBoard::GetSampleBufferSize() {
    const i32 lines = GetMaxLines();
    if (lines == 6400) return 0x6000;
    if (lines == 3200) return 0x3000;
    return 0x1800;
}

// 2.56 samples per line in integer arithmetic: 1600 lines give 102400 / 25 = 4096. Multiplying
// first keeps the fraction.
i32 CAdcBoard::GetFftSize() const {
    const i32 lines = m_fastScan.m_bOn ? m_fastScan.m_nLines : m_nFftLines;
    return lines * 64 / 25;
}

i32 CAdcBoard::GetFirstLine() const {
    if (m_fastScan.m_bOn) return m_fastScan.m_nDivider;
    return i32(m_dActualStart / m_dBandwidth * m_nFftLines + 0.5);
}

// Repairs bad settings in place and returns 1 only if nothing had to be changed, so 0 means
// "corrected", not "unusable".
i32 CAdcBoard::ValidateSettings() {
    i32 ok = 1;
    for (CFftWindow* w : {&m_windowB, &m_windowA}) {
        if (!w->IsValid()) {
            w->SetType(CFftWindow::kRectangle, 512);
            ok = 0;
        }
    }
    if (m_nWaitingTime < 1 || m_nWaitingTime > 120) {
        m_nWaitingTime = 1;
        ok = 0;
    }
    const i32 lines = m_fastScan.m_bOn ? m_fastScan.m_nLines : m_nFftLines;
    // Without frames the sample count must equal the FFT size exactly; with frames it is only
    // capped, and a smaller count stays as it is.
    if (m_nFrames < 1) {
        const i32 samples = lines * 64 / 25;
        if (m_nSamples != samples) {
            m_nSamples = samples;
            ok = 0;
        }
    } else {
        // 64-bit: the lines and frames of a damaged record must not overflow.
        i64 cap = i64(lines) * m_nFrames * 64 / 25;
        // With 1600 lines and 3 frames the product is 12288; a 6144-sample buffer lowers it to
        // 6144. A large product thus never reaches the i32 cast below.
        cap = std::min<i64>(cap, GetSampleBufferSize());
        if (cap < m_nSamples) {
            m_nSamples = i32(cap);
            ok = 0;
        }
    }
    // Called even when ok is already 0, so that the base class makes its own corrections too,
    // working on the values repaired above.
    const i32 base = CAdc::ValidateSettings();
    return base && ok ? 1 : 0;
}

void CAdcBoard::AllocateDataArrays() {
    CAdc::AllocateDataArrays();
    if (!m_bSpectraValid) {
        const i32 slots = GetProcessSlots();
        const i32 lines = m_nStoredLines;
        const i32 n = GetFftSize();
        for (CFloatFrameArray* a : {&m_sumReB, &m_sumImB, &m_sumReA, &m_sumImA, &m_sumPowerB, &m_sumPowerA,
                                    &m_sumCrossRe, &m_sumCrossIm})
            a->Allocate(slots, lines);
        // The sums above hold only the stored lines, while these buffers need a full FFT length
        // per slot.
        m_fftBufferA.Allocate(slots, n);
        m_fftBufferB.Allocate(slots, n);
        if (IsMultiFrame() || IsXr470()) {
            m_windowCoefA.Allocate(slots, n);
            m_windowCoefB.Allocate(slots, n);
        }
        // One entry more than the lines, so that indexes 0 to 1600 both fit for 1600 lines. It
        // covers the full line count, not just the stored band.
        if (!m_correctionTable.IsEmpty())
            m_lineCorrection.SetSize((m_fastScan.m_bOn ? m_fastScan.m_nLines : m_nFftLines) + 1);
    }
    // Stale boundaries are cleared in either mode, but defaults are filled in only when the
    // boundaries are not automatic.
    if (!m_bFrameSlicesValid || !m_bTimeDataValid) {
        ClearFrameBoundaries();
        if (!m_bBoundariesAuto) SetDefaultFrameBoundaries();
    }
}

void CAdcBoard::ShowAccessError(u32 error) {
    if (m_bAccessErrorShown) return;
    // Set before the box opens, so an error reported while it is showing does not open a second
    // one.
    m_bAccessErrorShown = 1;
    plat::messageBox(plat::formatMessageId(msgid::kAdcAccessFailed, {std::to_string(i32(error))}), plat::mb::Ok);
}

// Returns 1 while the gate is still closed; the caller then keeps calling TryStart(), which starts
// with the scale stored here.
i32 CAdcBoard::ArmStart(double scale) {
    BeginOperation();
    m_dArmedScale = scale;
    m_bStartArmed = 1;
    return TryStart();
}

// 0 means there is nothing left to wait for: either no start was armed or the acquisition has just
// been started.
i32 CAdcBoard::TryStart() {
    if (!m_bStartArmed) return 0;
    if (StartCondition()) {
        StartAcquisition();
        return 0;
    }
    return 1;
}

// One set bit among the masked inputs is enough: mask 6 with inputs 4 opens the gate. A mask of 0
// never does.
bool CAdcBoard::StartCondition() { return (ReadDigitalInputs() & m_nStartGateMask) != 0; }

// The count and the sums must be reset together, or the next average would divide old sums by a
// new count. Channel A and cross sums are touched only with two channels.
void CAdcBoard::ResetAverages() {
    if (!m_bFrequencyDomain) return;
    m_nAverageCount = 0;
    auto zero = [](CFloatFrameArray& a) {
        for (i32 f = 0; f < a.GetSize(); ++f) a[f].Zero();
    };
    zero(m_sumReB);
    zero(m_sumImB);
    zero(m_sumPowerB);
    if (IsTwoChannel()) {
        zero(m_sumReA);
        zero(m_sumImA);
        zero(m_sumPowerA);
        zero(m_sumCrossRe);
        zero(m_sumCrossIm);
    }
}

// Returns 1 once the poll succeeds, 0 on timeout. The poll comes before the time check, so data
// that is already there is accepted at once.
i32 CAdcBoard::WaitFor(i32 (CAdcBoard::*poll)()) {
    // The limit in counter ticks, formed in 64 bits: frequency x 5000 / 1000
    // overflows 32 bits for any counter faster than about 859 kHz.
    const i64 frequency = plat::Clock::kFrequency;
    const u32 limit = u32(std::min<i64>(frequency * kWaitLimitMs / 1000, i64(UINT32_MAX)));
    const u32 start = u32(plat::Clock::counter());
    for (;;) {
        if ((this->*poll)()) return 1;
        const u32 now = u32(plat::Clock::counter());
        // The unsigned difference survives a counter wrap: from 0xFFFFFFF0 to 0x10 is 32 ticks.
        if (u32(now - start) > limit) return 0;
        WaitMicroseconds(50);
    }
}

i32 CAdcBoard::WaitTimeData() { return WaitFor(&CAdcBoard::FetchTimeData); }

i32 CAdcBoard::WaitSpectra() { return WaitFor(&CAdcBoard::IsSpectraReady); }

// Returns true only when the fallback was needed. 1999.7 matches a listed 2000 and is stored as
// 2000 with false returned. The fallback of 1000 is not looked up in the list.
bool CAdcBoard::SnapBandwidth(std::span<const i32> allowedHz) {
    const long bw = std::lround(m_dBandwidth);
    if (std::find(allowedHz.begin(), allowedHz.end(), bw) != allowedHz.end()) {
        m_dBandwidth = double(bw);
        return false;
    }
    m_dBandwidth = 1000.0;
    return true;
}

bool CAdcBoard::KeepListedLines(i32& lines, std::span<const i32> allowed, i32 fallback) {
    if (std::find(allowed.begin(), allowed.end(), lines) != allowed.end()) return false;
    lines = fallback;
    return true;
}

// Comparing whole microvolts avoids floating-point mismatches: 0.1 V is looked up as 100000. Each
// range is handled by itself, and an unlisted one becomes 10 V.
bool CAdcBoard::SnapInputRanges(std::span<const long> allowedUv) {
    bool changed = false;
    for (double* range : {&m_dRangeB, &m_dRangeA}) {
        const long uv = std::lround(*range * 1e6);
        if (std::find(allowedUv.begin(), allowedUv.end(), uv) != allowedUv.end()) {
            *range = double(uv) / 1e6;
        } else {
            *range = 10.0;
            changed = true;
        }
    }
    return changed;
}

// Values out of range go to 0, not to the nearest limit: a trigger level of 120 becomes 0, not 99.
// The pretrigger limits should therefore include 0, or each call would report a change.
bool CAdcBoard::ClampTriggerSettings(i32 preLow, i32 preHigh) {
    bool changed = false;
    if (m_nPretrigger < preLow || m_nPretrigger > preHigh) {
        m_nPretrigger = 0;
        changed = true;
    }
    if (m_nTriggerLevel < -99 || m_nTriggerLevel > 99) {
        m_nTriggerLevel = 0;
        changed = true;
    }
    return changed;
}
