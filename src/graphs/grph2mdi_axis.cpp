// The analyzer frame's default scales (the unzoomed first record of every
// scale history of its view) and the reference of the dB display: fixed per
// quantity from the preferences, or the full scale of the input ranges.
#include <bit>
#include <cmath>

#include "app/anadoc.h"
#include "common/adc.h"
#include "common/kestapp.h"
#include "graphs/grph2mdi.h"

namespace {

constexpr const char* kPreferences = "Preferences";
// The bit pattern of 1.0 is the default for a missing preference, so ProfileIntToFloat reads it
// back as a neutral reference.
constexpr int kOneBits = 0x3F800000;   // 1.0f

bool IsTransfer(u32 s) { return s == CODE_H1 || s == CODE_H2 || s == CODE_FRF; }
// Relies on the auto power codes being consecutive from displacement to voltage.
bool IsAutoPower(u32 s) { return s >= CODE_AP_DISPLACEMENT && s <= CODE_AP_VOLTAGE; }

// A reference must be a finite positive number: anything else (a zero range
// or calibration, a damaged preference) would turn every dB value infinite.
float Usable(float r) { return std::isfinite(r) && r > 0.0f ? r : 1.0f; }

} // namespace

// Preferences hold integers, so a float is stored by its bits, not its value: 0x3F800000 reads as
// 1.0. A numeric cast here would give about 1.07e9.
float CGraphMDIVib2::ProfileIntToFloat(int bits) { return std::bit_cast<float>(bits); }

int CGraphMDIVib2::FloatToProfileInt(float value) { return std::bit_cast<int>(value); }

// Estimates the largest value the input can show: the range times the calibration times the larger
// conversion factor of the two band ends. With a range of 10, a calibration of 2 and a factor of
// 1, displacement on channel A gives 20.
float CGraphMDIVib2::CalcAutoDbReference() {
    const CAdc* a = GetSettings();
    if (!a) return 1.0f;
    double start, stop;
    AnalysedBand(*a, &start, &stop);
    const float f1 = float(start), f2 = float(stop);
    const float m1 = m_Signal.GetConversionFactor(f1).GetMagnitude();
    const float m2 = m_Signal.GetConversionFactor(f2).GetMagnitude();
    const float m = m1 > m2 ? m1 : m2;
    const float RA = float(a->m_dRangeA * a->m_calib.m_dFactorA), RB = float(a->m_dRangeB * a->m_calib.m_dFactorB);
    const int c = m_Signal.m_nChannel;
    const u32 s = m_Signal.m_nSignal;
    // A quantity of one channel has no full scale when both channels are selected, so that case
    // gives 1.
    const auto byChannel = [c](float ra, float rb) { return c == 0 ? ra : (c == 1 ? rb : 1.0f); };
    switch (s) {
    case CODE_DISPLACEMENT:
    case CODE_VELOCITY:
    case CODE_FORCE:
    case CODE_ACCELERATION: return byChannel(RA * m, RB * m);
    // Voltage is the raw input, so the range enters without the calibration.
    case CODE_VOLTAGE: return byChannel(float(a->m_dRangeA) * m, float(a->m_dRangeB) * m);
    case CODE_H1:
    case CODE_H2:
    // A ratio without a unit is referred to 1; otherwise the full scale of B over that of A is
    // used.
    case CODE_FRF: return m_Signal.GetUnitText().GetText().empty() ? 1.0f : RB / RA;
    case CODE_A_B:
    case CODE_B_A: return RA * RB;
    case CODE_COHERENCE: return 1.0f;
    case CODE_AP_VOLTAGE: {
        const float r = byChannel(float(a->m_dRangeA) * m, float(a->m_dRangeB) * m);
        // Auto powers are squared amplitudes, so a full scale of 20 becomes 400.
        return c == 0 || c == 1 ? r * r : 1.0f;
    }
    default:
        if (IsAutoPower(s)) {
            const float r = byChannel(RA * m, RB * m);
            return c == 0 || c == 1 ? r * r : 1.0f;
        }
        return 1.0f;
    }
}

// With dB_Fixed at 0 the reference follows the input ranges. Otherwise the signal picks a
// preference key, and a signal without a key gets 1.
float CGraphMDIVib2::GetDbReference() {
    if (CKestApp::GetRegInt(kPreferences, "dB_Fixed", 0, true) == 0) return Usable(CalcAutoDbReference());
    const u32 s = m_Signal.m_nSignal;
    const char* key = nullptr;
    switch (s) {
    case CODE_DISPLACEMENT:
    case CODE_AP_DISPLACEMENT: key = "dB_Displacement"; break;
    case CODE_VELOCITY:
    case CODE_AP_VELOCITY: key = "dB_Velocity"; break;
    case CODE_ACCELERATION:
    case CODE_AP_ACCELERATION: key = "dB_Acceleration"; break;
    case CODE_FORCE:
    case CODE_AP_FORCE: key = "dB_Force"; break;
    case CODE_VOLTAGE:
    case CODE_AP_VOLTAGE: key = "dB_Voltage"; break;
    default:
        // Only velocity or displacement over force has its own preference; other transfer
        // functions keep the reference 1.
        if (IsTransfer(s) && m_Signal.m_nQuantityA == CODE_FORCE) {
            if (m_Signal.m_nQuantityB == CODE_VELOCITY) key = "dB_FRF_Vel_Force";
            else if (m_Signal.m_nQuantityB == CODE_DISPLACEMENT) key = "dB_FRF_Disp_Force";
        }
        break;
    }
    float r = key ? Usable(ProfileIntToFloat(CKestApp::GetRegInt(kPreferences, key, kOneBits, true))) : 1.0f;
    // The preference is stored as an amplitude, so an auto power squares it: 0.5 becomes 0.25.
    if (IsAutoPower(s)) r *= r;
    return r;
}

void CGraphMDIVib2::ApplyAxisStyle(std::vector<CAxisRange>& x, std::vector<std::vector<CAxisRange>>& y, bool round) {
    const CAdc* a = GetSettings();
    // The fixed indices below need three x axes, three y groups and four entries in y[1]; with
    // less, the scales stay as they were.
    if (!a || x.size() < 3 || y.size() < 3 || y[0].empty() || y[1].size() < 4 || y[2].empty()) return;
    float R = CalcAutoDbReference();
    double start, stop;
    AnalysedBand(*a, &start, &stop);
    const bool fast = a->m_fastScan.m_bOn != 0;
    // Outside fast scan the sample rate is 2.56 times the bandwidth: 1000 Hz gives 2560 samples
    // per second. With 1024 samples, the log floor below is then 2.5 Hz and the time axis ends at
    // 0.4 s.
    const double rate = fast ? double(a->m_fastScan.m_fSampleRate) : 2.56 * a->m_dBandwidth;
    const i32 samples = fast ? a->m_fastScan.GetSampleCount() : a->m_nSamples;
    const auto make = [round](float lo, float hi, int type, int allowed) {
        CAxisRange r;
        r.Init(lo, hi, 5, 4, round, true, type, allowed);
        return r;
    };

    const std::string style = CKestApp::GetRegString("Range", "FrequencyX Style", "", true);
    const int frequencyType = style == "Log" ? CAxisRange::kLogarithmic : CAxisRange::kLinear;
    x[1] = make(float(start), float(stop), frequencyType, 3);
    x[1].m_fLogFloor = std::max(1e-10f, samples > 0 ? float(rate / samples) : 1e-10f);
    x[0] = make(0.0f, rate > 0 ? float(samples / rate) : 1.0f, CAxisRange::kLinear, 1);

    if (IsTransfer(m_Signal.m_nSignal)) {
        R = 20.0f * R;
        y[1][0] = make(-100.0f, 25.0f, CAxisRange::kLinear, 1);
    } else {
        const float reference = GetDbReference();
        // Rounds the full scale up to the next 5 dB. A ratio of 20 is 26.02 dB: 4 x log10 is 5.2,
        // ceil gives 6 and the top is 30. The factor 0.99999 keeps a ratio of 1 at 0 dB when
        // rounding would otherwise push it to 5.
        const float top = 5.0f * std::ceil(4.0f * float(std::log10(0.99999 * R / reference)));
        y[1][0] = make(top - 100.0f, top, CAxisRange::kLinear, 1);
    }
    y[1][1] = make(0.0f, R, CAxisRange::kLinear, 1);
    y[0][0] = make(-R, R, CAxisRange::kLinear, 1);
    y[1][3] = y[0][0];
    CAxisRange phase;
    // The phase axis does not take the caller's round flag, so its ends stay at -180 and 180.
    phase.Init(-180.0f, 180.0f, 5, 2, false, false, CAxisRange::kLinear, 1);
    y[1][2] = phase;
    y[2][0] = make(-R, R, CAxisRange::kLinear, 1);
    // Both axes of this pair get the same range, centred on zero.
    x[2] = y[2][0];
}
