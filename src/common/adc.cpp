/*
 * Turns the requested acquisition settings into a consistent record and derives from it the line
 * range, the third-octave bands and the buffer sizes. SetDefaults fills the record, lets the
 * fast-scan band derive its own values and ends in ValidateSettings, which computes the actual
 * start and stop before the third-octave range that reads them. The fast-scan switch decides
 * whether the getters answer from the band or from the record. Buffers are sized from the derived
 * line count, so AllocateDataArrays belongs after validation.
 */
#include "common/adc.h"

#include <algorithm>
#include <cmath>

#include "common/regsettings.h"
#include "common/utils.h"

const double kThirdOctaveHalfBand = std::pow(10.0, 0.05);
const double kMinThirdOctavePosition = 2.0 / (std::pow(10.0, 0.1) - 1.0);

namespace {

constexpr i32 kWindowBlackmanHarris = CFftWindow::kBlackmanHarris;
constexpr i32 kWindowFlatTop = CFftWindow::kFlatTop;
constexpr i32 kWindowHanning = CFftWindow::kHanning;

constexpr i32 kFastScanPercents[] = {10, 15, 20, 33, 50, 75};

} // namespace

void ZeroIntCArray(CFrameBoundaryArray& array) {
    for (i32 i = 0; i < array.GetSize(); ++i) array[i] = 0;
}

// ---------------------------------------------------------------------------
// Fast-scan band

bool CFastScanBand::Validate(float centre, i32 percent, float* cutoff) {
    bool ok = true;
    if (centre > kMaxCentre) {
        centre = kMaxCentre;
        ok = false;
    } else if (!(centre >= kMinCentre)) {
        // The negated comparison also catches NaN, which fails every ordinary comparison.
        centre = kMinCentre;
        ok = false;
    }
    if (std::find(std::begin(kFastScanPercents), std::end(kFastScanPercents), percent) ==
        std::end(kFastScanPercents)) {
        percent = 75;
        ok = false;
    }
    m_fCentre = centre;
    m_nPercent = percent;
    m_nOversampling = 1;

    const bool high = centre >= 4000.0f;
    i32 window = kWindowHanning;
    switch (percent) {
    case 10: m_nDivider = high ? 19 : 15; window = high ? kWindowBlackmanHarris : kWindowHanning; break;
    case 15: m_nDivider = high ? 13 : 10; window = high ? kWindowBlackmanHarris : kWindowHanning; break;
    case 20: m_nDivider = high ? 10 : 7; window = high ? kWindowBlackmanHarris : kWindowHanning; break;
    case 33: m_nDivider = high ? 11 : 5; window = high ? kWindowFlatTop : kWindowHanning; break;
    case 50: m_nDivider = high ? 7 : 3; window = high ? kWindowFlatTop : kWindowHanning; break;
    default: m_nDivider = high ? 5 : 2; window = high ? kWindowFlatTop : kWindowHanning; break;
    }
    m_window.SetType(window, 512);

    // Doubles the lines until the bandwidth, lines * centre / divider, reaches 530 Hz. A 10 Hz
    // centre with divider 2 goes from 125 Hz at 25 lines to 1000 Hz at 200. The loop ends because
    // the centre has been limited to a positive value.
    m_nLines = m_nDivider < 8 ? 25 : 50;
    while (float(m_nLines) * centre / float(m_nDivider) < 530.0f) m_nLines *= 2;

    // The rate is 2.56 times the bandwidth, then moved to a whole division of the clock. A 1000 Hz
    // centre at 75 percent gives 25 lines, 12500 Hz and 32000 Hz, which is 9216000 / 288.
    const float rate = float(double(m_nLines) * (double(centre) / m_nDivider) * 64.0 / 25.0);
    i32 n = i32(9216000.0 / rate + 0.5);
    if (n < 1) n = 1;
    m_fSampleRate = float(9216000 / n);

    // This is an integer division: 50 lines with divider 19 give 2 and thus the factor 1.8, while
    // 25 lines with divider 2 give 12 and the factor 2.
    float f = (m_nLines / m_nDivider < 3) ? centre * 1.8f : centre * 2.0f;
    if (f < 400.0f) f = 400.0f;
    if (cutoff) *cutoff = f;

    m_nAverageMode = 0;
    m_nReserved = 0;
    m_nAverages = 1;
    return ok;
}

double CFastScanBand::GetLowFrequency() const {
    return (1.0 - m_nPercent / 200.0) * m_fCentre;
}

double CFastScanBand::GetHighFrequency() const {
    return (1.0 + m_nPercent / 200.0) * m_fCentre;
}

// ---------------------------------------------------------------------------
// Acquisition settings record

CAdc::CAdc() {
    m_nAverageMode = AVERAGE_OFF;
    m_nReserved = 0;
    m_nAverages = 2;
    m_nBoardType = BOARD_NONE;
    m_bFrameSlicesValid = 0;
    m_fFrameSliceFraction = 0.125f;
    // During construction this reaches CAdc's own ValidateSettings, not an override in a derived
    // board. The averaging fields above are set first because the validation reads them.
    SetDefaults();
}

CAdc::~CAdc() = default;

void CAdc::SetDefaults() {
    m_bTimeDataValid = 0;
    m_bSpectraValid = 0;
    m_dBandwidth = 1000.0;
    m_dRequestedStart = 0.0;
    m_dRequestedStop = m_dBandwidth;
    m_nFftLines = 200;
    m_nSamples = 512;
    m_dRangeB = 10.0;
    m_dRangeA = 10.0;
    m_nTriggerFailure = 0;
    m_nWaitingTime = 1;
    m_nPretrigger = 0;
    m_nTriggerSource = 0;
    m_nTriggerLevel = 0;
    m_nTriggerSlope = 0;
    m_nOversampling = 4;
    m_bFrequencyDomain = 1;
    m_nFrames = 0;
    m_nPulsesPerCycle = 4;
    m_bBoundariesAuto = 0;
    m_bBoundariesFullyAuto = 0;
    m_frameBoundaries.SetSize(12);
    m_calib.m_unitB.m_nQuantity = 1;
    m_calib.m_unitB.m_nPrefix = 4;
    m_calib.m_nChannels = 1;
    float cutoff = 0;
    m_fastScan.Validate(1000.0f, 75, &cutoff);
    m_fastScan.m_bOn = 0;
    ValidateSettings();
}

// Corrects in place and returns 0 if a setting was out of range. Adjusted start and stop lines and
// normalised boundary flags do not count as corrections.
i32 CAdc::ValidateSettings() {
    i32 ok = 1;
    if (m_nAverageMode < 0 || m_nAverageMode > 2) { m_nAverageMode = 0; ok = 0; }
    if (m_nAverages < 2) { m_nAverages = 2; ok = 0; }
    if (m_nAverages > 256) { m_nAverages = 256; ok = 0; }
    if (m_calib.m_nChannels > 1) { m_calib.m_nChannels = 1; ok = 0; }
    if (m_calib.m_unitA.m_nQuantity < 0 || m_calib.m_unitA.m_nQuantity > 4) {
        m_calib.m_unitA.m_nQuantity = 1;
        ok = 0;
    }
    i32& qB = m_calib.m_unitB.m_nQuantity;
    // Quantity 0 on channel B is accepted only while the registry setting enables it. Any other
    // value than 1 is replaced by 1.
    if (qB == 0) {
        if (CRegSettings::GetRegInt("Software Settings", "EnableIntegrateB", 0, false) == 0) {
            qB = 1;
            ok = 0;
        }
    } else if (qB != 1) {
        qB = 1;
        ok = 0;
    }
    if (m_nTriggerFailure < 0 || m_nTriggerFailure > 2) { m_nTriggerFailure = 0; ok = 0; }
    if (m_nTriggerSlope < 0 || m_nTriggerSlope > 1) { m_nTriggerSlope = 0; ok = 0; }
    if (m_nTriggerSource < 0 || m_nTriggerSource > 3) { m_nTriggerSource = 0; ok = 0; }

    // The lines and the bandwidth are the board validation's to keep in range;
    // the loaders reject values that do not fit. Never divide by a bad one.
    if (m_nFftLines < 1 || m_nFftLines > kMaxFftLines) {
        m_nFftLines = std::clamp(m_nFftLines, 1, kMaxFftLines);
        ok = 0;
    }
    if (!(m_dBandwidth > 0.0) || !std::isfinite(m_dBandwidth)) {
        m_dBandwidth = 1000.0;
        ok = 0;
    }

    // Start and stop lines, kept inside the spectrum.
    const i32 lines = m_nFftLines;
    i32 s = ClampToInt(m_dRequestedStart * 1.00001 / m_dBandwidth * lines, 0, lines);
    if (s == 0) s = 1;
    i32 e = ClampToInt(std::ceil(m_dRequestedStop * 0.99999 / m_dBandwidth * lines), 0, lines);
    if (e == s) {
        if (e < lines)
            e = e + 1;
        else
            s = s - 1;
    }
    if (lines >= 2) {
        s = std::clamp(s, 1, lines - 1);
        e = std::clamp(e, s + 1, lines);
    } else {
        s = e = 1;
    }
    m_dActualStart = s * m_dBandwidth / lines;
    m_dActualStop = e * m_dBandwidth / lines;
    CalcThirdOctaveRange();
    m_nStoredLines = e - s + 1;

    if (m_nFrames < 0 || m_nFrames > kMaxFrames) { m_nFrames = 0; ok = 0; }
    if (m_nPulsesPerCycle < 0) { m_nPulsesPerCycle = 0; ok = 0; }
    if (m_nPulsesPerCycle > 65536) { m_nPulsesPerCycle = 65536; ok = 0; }
    if (m_bBoundariesAuto != 1) m_bBoundariesAuto = 0;
    if (m_bBoundariesFullyAuto != 1) m_bBoundariesFullyAuto = 0;
    return ok;
}

// Counts only bands whose two edges both lie in the analysed range, widened by half a line at each
// end. With the defaults the lower limit is 38.6 Hz, so the first band is 17 and the last 29, 13
// in all.
void CAdc::CalcThirdOctaveRange() {
    const double df = m_dBandwidth / m_nFftLines;
    double low, high;
    if (m_fastScan.m_bOn) {
        low = m_fastScan.GetLowFrequency() - df / 2;
        high = m_fastScan.GetHighFrequency() + df / 2;
    } else {
        low = m_dActualStart - df / 2;
        high = m_dActualStop + df / 2;
    }
    const double fLow = std::max(low, df * kMinThirdOctavePosition);
    const i32 first = ClampToInt(std::ceil(10.0 * std::log10(fLow * kThirdOctaveHalfBand)), -100000, 100000);
    const i32 last = ClampToInt(std::floor(10.0 * std::log10(high / kThirdOctaveHalfBand)), -100000, 100000);
    m_nFirstThirdOctave = first;
    // A range too narrow for a whole band gives last < first, which must count as no bands.
    m_nThirdOctaveCount = std::max(0, last - first + 1);
}

double CAdc::GetStartFrequency() const {
    return m_fastScan.m_bOn ? m_fastScan.GetLowFrequency() : m_dActualStart;
}

double CAdc::GetStopFrequency() const {
    return m_fastScan.m_bOn ? m_fastScan.GetHighFrequency() : m_dActualStop;
}

// With a start of 5 Hz and a step of 5 Hz, 50 Hz lies at position 9. The result is not limited:
// frequencies outside the band give negative positions or ones past the last line.
double CAdc::StoredLinePosition(double f) const {
    const double start = GetStartFrequency(), stop = GetStopFrequency();
    // One stored line has no spacing of its own: the FFT's line spacing.
    const double step = m_nStoredLines > 1 ? (stop - start) / (m_nStoredLines - 1)
                                           : (m_nFftLines > 0 ? m_dBandwidth / m_nFftLines : 1.0);
    return step > 0.0 ? (f - start) / step : 0.0;
}

void CAdc::ThirdOctaveLines(i32 index, float* lower, float* upper) const {
    const double centre = std::pow(10.0, double(index) / 10.0);
    *lower = float(StoredLinePosition(centre / kThirdOctaveHalfBand));
    *upper = float(StoredLinePosition(centre * kThirdOctaveHalfBand));
}

i32 CAdc::GetEffectiveSamples() const {
    return m_fastScan.m_bOn ? m_fastScan.GetSampleCount() : m_nSamples;
}

i32 CAdc::GetEffectiveAverageMode() const {
    return m_fastScan.m_bOn ? m_fastScan.m_nAverageMode : m_nAverageMode;
}

// A set valid flag protects its group of buffers from being resized and cleared. Clear the flag
// first when the sample count, lines or frames change.
void CAdc::AllocateDataArrays() {
    if (!m_bTimeDataValid) {
        const i32 n = GetEffectiveSamples();
        m_timeA.SetSize(n);
        m_timeA.Zero();
        m_timeB.SetSize(n);
        m_timeB.Zero();
    }
    if (!m_bSpectraValid) {
        const i32 slots = GetFrameSlots();
        const i32 n = m_nStoredLines;
        m_spectraA.Allocate(slots, n);
        m_crossSpectra.Allocate(slots, n);
        m_spectraB.Allocate(slots, n);
        m_powerA.Allocate(slots, n);
        m_powerB.Allocate(slots, n);
        m_rmsA.SetSize(slots);
        m_rmsA.Zero();
        m_rmsB.SetSize(slots);
        m_rmsB.Zero();
        // One boundary per frame, whereas the arrays above have one slot more: 3 frames give 4
        // slots and 3 boundaries. A single-frame set-up has none.
        m_frameBoundaries.SetSize(m_nFrames);
    }
}
