// Curve building: the analyzer document's time data, spectra, cross-channel
// quantities, auto powers and third-octave bands as the float curves the
// graph view draws, converted between displacement, velocity and
// acceleration and split into the display form the selection names.
//
// Curve 0 of a data set is the average (the last frame slot), curve k is
// frame k (slot k - 1). The frame always delivers linear magnitudes; the view
// converts to dB.
#include <algorithm>
#include <cmath>

#include "app/anadoc.h"
#include "common/adc.h"
#include "graphs/grph2mdi.h"

namespace {

// The frame slot of curve c with `frames` frames.
int SlotOfCurve(int c, int frames) { return c == 0 ? frames : c - 1; }

template <class A>
const A* Slot(const CFrameArrayOf<A>& array, int c, int frames) {
    // With 4 frames, curve 0 reads slot 4 and curve 1 reads slot 0. A slot the array does not hold
    // gives null, which callers must test.
    const int slot = SlotOfCurve(c, frames);
    return slot >= 0 && slot < array.GetSize() ? &array[slot] : nullptr;
}

bool IsPlainSignal(u32 s) {
    return s == CODE_DISPLACEMENT || s == CODE_VELOCITY || s == CODE_FORCE || s == CODE_ACCELERATION ||
           s == CODE_VOLTAGE;
}

bool IsAutoPower(u32 s) { return s >= CODE_AP_DISPLACEMENT && s <= CODE_AP_VOLTAGE; }

// x of point i of a spectrum curve of n points over start..stop, accumulated
// in double.
template <class Fn>
void ForEachLine(double start, double stop, i32 n, Fn fn) {
    // The last point falls on stop: 401 points over 0 to 1000 Hz are 2.5 Hz apart. A single point
    // takes step 0, which avoids dividing by zero.
    const double step = n > 1 ? (stop - start) / (n - 1) : 0.0;
    double x = start;
    for (i32 i = 0; i < n; ++i) {
        fn(i, float(x));
        x += step;
    }
}

constexpr float kPhaseScale = 0.0054931640625f;   // 180 / 32768 degrees per unit

} // namespace

// The axis code uses this too, so the default frequency scale covers the same band as the curves.
void CGraphMDIVib2::AnalysedBand(const CAdc& a, double* start, double* stop) {
    *start = a.GetStartFrequency();
    *stop = a.GetStopFrequency();
}

int CGraphMDIVib2::CurvesToFill(const CLineView* set, bool peak) {
    // Peak hold has one result instead of one per frame, so at most the first curve is filled; an
    // empty set gives 0.
    return peak ? std::min<int>(1, int(set->m_Curves.size())) : int(set->m_Curves.size());
}

// Sends the work to the builder of the selected domain and returns false when there is no target,
// no settings or no builder for the selection. The view set must already hold as many curves as
// are wanted, because the builders fill curves but add none.
bool CGraphMDIVib2::BuildCurves(CLineView* primary, CLineView* secondary, bool peak) {
    if (!primary || !GetSettings()) return false;
    switch (m_Signal.m_nDomain) {
    case CODE_TIME: return BuildTimeCurves(primary);
    case CODE_FFT: return BuildSpectrumCurves(primary, secondary, peak);
    case CODE_THIRD_OCTAVE: return BuildThirdOctaveCurves(primary, peak);
    case CODE_FFT_THIRD_OCTAVE: {
        // The second set belongs to the third-octave bands here, so the spectrum gets no place for
        // a second part such as the phase. Both results are taken before they are combined, so a
        // failed spectrum does not keep the bands from being built.
        const bool spectrum = BuildSpectrumCurves(primary, nullptr, peak);
        const bool bands = secondary && BuildThirdOctaveCurves(secondary, peak);
        return spectrum && bands;
    }
    default: return false;
    }
}

// Voltage signals are shown without the calibration, so their values are multiplied by its
// reciprocal: a calibration of 4 gives 0.25. Other signals keep the factor 1.
float CGraphMDIVib2::GetVoltageScale() const {
    const CAdc* a = GetSettings();
    if (!a || (m_Signal.m_nSignal != CODE_VOLTAGE && m_Signal.m_nSignal != CODE_AP_VOLTAGE)) return 1.0f;
    const float calibration = float(m_Signal.m_nChannel == 0 ? a->m_calib.m_dFactorA : a->m_calib.m_dFactorB);
    // A calibration of 0 (a damaged record) would give infinite volts.
    return calibration != 0.0f && std::isfinite(calibration) ? 1.0f / calibration : 1.0f;
}

bool CGraphMDIVib2::BuildTimeCurves(CLineView* set) {
    const CAdc* a = GetSettings();
    const int channel = m_Signal.m_nChannel;
    // A time curve needs one plain signal of one channel; cross quantities and the two-channel
    // selection have none.
    if (!a || !IsPlainSignal(m_Signal.m_nSignal) || (channel != 0 && channel != 1)) return false;
    const float scale = GetVoltageScale();
    // The settings hold one time record per channel, so each curve of the set receives the same
    // data.
    for (CFPointArray& c : set->m_Curves) FillTimeCurve(*a, c, channel == 0 ? a->m_timeA : a->m_timeB, scale);
    return true;
}

void CGraphMDIVib2::FillTimeCurve(const CAdc& a, CFPointArray& curve, const CFloatArray& data, float scale) {
    const bool fast = a.m_fastScan.m_bOn != 0;
    // The count is held to what the array really contains, since the settings may announce more
    // samples than were stored.
    const i32 n = std::min(fast ? a.m_fastScan.GetSampleCount() : a.m_nSamples, data.GetSize());
    const double rate = fast ? double(a.m_fastScan.m_fSampleRate) : 2.56 * a.m_dBandwidth;
    // A rate of zero puts all points at time 0 instead of dividing by it.
    const float dt = rate > 0.0 ? float(1.0 / rate) : 0.0f;
    curve.SetSize(std::max<i32>(n, 0));
    // The time is index times dt and not a running sum, so rounding does not build up over a long
    // record.
    for (i32 i = 0; i < n; ++i) curve[i] = FPOINT(float(i) * dt, data[i] * scale);
    curve.ComputeXStep(CFPointArray::SPACING_LINEAR, 0.0f);
}

// For each curve, first looks up the five possible sources, from the peak hold or from the frame
// slot, then derives the selected signal from those it needs. A curve whose source is absent keeps
// its old content, and the result is still true.
bool CGraphMDIVib2::BuildSpectrumCurves(CLineView* primary, CLineView* secondary, bool peak) {
    CAnalyzerDoc* doc = GetAnalyzerDoc();
    const CAdc* a = GetSettings();
    if (!doc || !a) return false;
    const u32 signal = m_Signal.m_nSignal;
    const bool channelA = m_Signal.m_nChannel == 0;
    const int frames = a->m_nFrames;
    const float scale = GetVoltageScale();
    const int count = CurvesToFill(primary, peak);
    for (int c = 0; c < count; ++c) {
        // In peak mode these are addresses of document members and cannot be null; the frame slots
        // can be, which is why each branch tests its sources.
        const CPolarComplexArray* spectrumA = peak ? &doc->m_PeakSpectrumA : Slot(a->m_spectraA, c, frames);
        const CPolarComplexArray* spectrumB = peak ? &doc->m_PeakSpectrumB : Slot(a->m_spectraB, c, frames);
        const CPolarComplexArray* cross = peak ? &doc->m_PeakCross : Slot(a->m_crossSpectra, c, frames);
        const CFloatArray* powerA = peak ? &doc->m_PeakPowerA : Slot(a->m_powerA, c, frames);
        const CFloatArray* powerB = peak ? &doc->m_PeakPowerB : Slot(a->m_powerB, c, frames);
        CFPointArray* first = &primary->m_Curves[std::size_t(c)];
        // The second curve is optional: it is null without a second set or when that set has fewer
        // curves.
        CFPointArray* second =
            secondary && std::size_t(c) < secondary->m_Curves.size() ? &secondary->m_Curves[std::size_t(c)] : nullptr;
        if (IsPlainSignal(signal)) {
            const CPolarComplexArray* v = channelA ? spectrumA : spectrumB;
            if (v) FillSpectrumCurves(*a, first, second, *v, scale);
        } else if (signal == CODE_H1 || signal == CODE_FRF) {
            if (!cross || !powerA) continue;
            // H1 is the cross spectrum over the power of A. The arrays may differ in length, and
            // only lines present in both can be divided.
            const i32 n = std::min(cross->GetSize(), powerA->GetSize());
            CPolarComplexArray h;
            // The array is scratch space; its values are copied into the curve before it goes out
            // of scope.
            h.SetSize(n);
            h.DivideByReal(cross->GetData(), powerA->GetData(), n);
            FillSpectrumCurves(*a, first, second, h, scale);
        } else if (signal == CODE_H2) {
            if (!cross || !powerB) continue;
            const i32 n = std::min(cross->GetSize(), powerB->GetSize());
            CPolarComplexArray h;
            h.SetSize(n);
            // H2 is the power of B over the magnitude of the cross spectrum, with the phase of the
            // cross spectrum kept: a power of 8 and a magnitude of 2 give 4.
            for (i32 i = 0; i < n; ++i) {
                // A line without cross power has no H2: it is 0, as H1 is
                // where the reference has no power.
                const float m = (*cross)[i].GetMagnitude();
                h[i] = CPolarComplex::FromPolar(m > 0.0f ? (*powerB)[i] / m : 0.0f, (*cross)[i].GetPhase());
            }
            FillSpectrumCurves(*a, first, second, h, scale);
        } else if (signal == CODE_A_B) {
            if (cross) FillSpectrumCurves(*a, first, second, *cross, scale);
        } else if (signal == CODE_B_A) {
            if (!cross) continue;
            // Works on a copy, because the cross spectrum belongs to the document and is needed
            // unchanged for the other signals.
            CPolarComplexArray conj = *cross;
            // Swapping the channels conjugates the cross spectrum: the magnitude stays and the
            // phase changes sign, wrapping in 16 bits. 16384 units (90 degrees) become 49152,
            // which is -90 degrees.
            for (i32 i = 0; i < conj.GetSize(); ++i)
                conj[i].SetPhase(CAngle(u16(-int(conj[i].GetPhase().GetUnits()))));
            FillSpectrumCurves(*a, first, second, conj, scale);
        } else if (signal == CODE_COHERENCE) {
            // Coherence needs all three spectra. It is a plain ratio, so it goes to the first
            // curve with neither scale nor unit conversion.
            if (!cross || !powerA || !powerB) continue;
            const i32 n = std::min({cross->GetSize(), powerA->GetSize(), powerB->GetSize()});
            CFloatArray coherence;
            coherence.SetSize(n);
            coherence.SetCoherence(cross->GetData(), powerA->GetData(), powerB->GetData(), n);
            FillValueCurve(*a, *first, coherence);
        } else if (IsAutoPower(signal)) {
            const CFloatArray* p = channelA ? powerA : powerB;
            if (p) FillAutoPowerCurve(*a, *first, *p, scale);
        }
    }
    return true;
}

// Splits complex values into the form the display names. The paired forms put the phase or the
// imaginary part into the secondary curve and drop it when that is null; an unknown display leaves
// both curves alone.
void CGraphMDIVib2::FillSpectrumCurves(const CAdc& a, CFPointArray* primary, CFPointArray* secondary,
                                       const CPolarComplexArray& values, float scale) {
    switch (m_Signal.m_nDisplay) {
    case CODE_MAGNITUDE:
    case CODE_MAGNITUDE_DB:
    case CODE_MAGNITUDE_DBA: FillMagnitudeCurve(a, *primary, values, scale); break;
    case CODE_PHASE: FillPhaseCurve(a, *primary, values); break;
    case CODE_REAL: FillRealCurve(a, *primary, values, scale); break;
    case CODE_IMAGINARY: FillImaginaryCurve(a, *primary, values, scale); break;
    case CODE_MAG_PHASE:
    case CODE_MAG_DB_PHASE:
        FillMagnitudeCurve(a, *primary, values, scale);
        if (secondary) FillPhaseCurve(a, *secondary, values);
        break;
    case CODE_REAL_IMAG:
        FillRealCurve(a, *primary, values, scale);
        if (secondary) FillImaginaryCurve(a, *secondary, values, scale);
        break;
    case CODE_NYQUIST: FillNyquistCurve(a, *primary, values, scale); break;
    default: break;
    }
}

namespace {

// A negative or missing line count becomes 0, so the curve ends up empty instead of being sized
// wrongly.
i32 LineCount(const CAdc& a, i32 available) { return std::max<i32>(0, std::min(a.m_nStoredLines, available)); }

// A curve of one point per stored line (of the `available` values) over the
// analysed band, point(i, x) giving each.
template <class Fn>
void FillLines(const CAdc& a, CFPointArray& curve, i32 available, i32 spacing, Fn point) {
    const i32 n = LineCount(a, available);
    // The curve is sized first because the points are written by index; ComputeXStep comes last
    // because it belongs to the finished points.
    curve.SetSize(n);
    ForEachLine(a.GetStartFrequency(), a.GetStopFrequency(), n, [&](i32 i, float x) { curve[i] = point(i, x); });
    curve.ComputeXStep(spacing, 0.0f);
}

} // namespace

void CGraphMDIVib2::FillMagnitudeCurve(const CAdc& a, CFPointArray& curve, const CPolarComplexArray& v, float scale) {
    FillLines(a, curve, v.GetSize(), CFPointArray::SPACING_LINEAR, [&](i32 i, float x) {
        // The conversion factor is asked for at the frequency of each line, since changing between
        // displacement, velocity and acceleration depends on it.
        return FPOINT(x, v[i].GetMagnitude() * scale * m_Signal.GetConversionFactor(x).GetMagnitude());
    });
}

void CGraphMDIVib2::FillRealCurve(const CAdc& a, CFPointArray& curve, const CPolarComplexArray& v, float scale) {
    FillLines(a, curve, v.GetSize(), CFPointArray::SPACING_LINEAR, [&](i32 i, float x) {
        const CPolarComplex f = m_Signal.GetConversionFactor(x);
        // Multiplying two complex numbers multiplies the magnitudes and adds the phases. A value
        // of 2 at 60 degrees with a factor of 3 at 30 degrees gives 6 at 90 degrees, so the real
        // part is 0.
        return FPOINT(x, v[i].GetMagnitude() * f.GetMagnitude() * scale * (v[i].GetPhase() + f.GetPhase()).Cos());
    });
}

void CGraphMDIVib2::FillImaginaryCurve(const CAdc& a, CFPointArray& curve, const CPolarComplexArray& v, float scale) {
    FillLines(a, curve, v.GetSize(), CFPointArray::SPACING_LINEAR, [&](i32 i, float x) {
        const CPolarComplex f = m_Signal.GetConversionFactor(x);
        // The same product as in the real curve, with the sine: 6 at 90 degrees gives 6.
        return FPOINT(x, v[i].GetMagnitude() * f.GetMagnitude() * scale * (v[i].GetPhase() + f.GetPhase()).Sin());
    });
}

void CGraphMDIVib2::FillNyquistCurve(const CAdc& a, CFPointArray& curve, const CPolarComplexArray& v, float scale) {
    // Here x is the real part and not the frequency, so the points have no regular spacing to
    // declare.
    FillLines(a, curve, v.GetSize(), CFPointArray::SPACING_NONE, [&](i32 i, float x) {
        const CPolarComplex f = m_Signal.GetConversionFactor(x);
        const float m = v[i].GetMagnitude() * f.GetMagnitude() * scale;
        const CAngle p = v[i].GetPhase() + f.GetPhase();
        return FPOINT(m * p.Cos(), m * p.Sin());
    });
}

void CGraphMDIVib2::FillPhaseCurve(const CAdc& a, CFPointArray& curve, const CPolarComplexArray& v) {
    // The factor's phase does not depend on the frequency.
    const CAngle pf = m_Signal.GetConversionFactor(1.0f).GetPhase();
    FillLines(a, curve, v.GetSize(), CFPointArray::SPACING_LINEAR, [&](i32 i, float x) {
        // The cast to a signed 16-bit number brings the phase into -180 to just under 180 degrees:
        // 49152 units become -16384, which is -90. The voltage scale is left out because it is
        // meant for magnitudes.
        return FPOINT(x, float(i16((v[i].GetPhase() + pf).GetUnits())) * kPhaseScale);
    });
}

void CGraphMDIVib2::FillAutoPowerCurve(const CAdc& a, CFPointArray& curve, const CFloatArray& power, float scale) {
    FillLines(a, curve, power.GetSize(), CFPointArray::SPACING_LINEAR, [&](i32 i, float x) {
        const float m = m_Signal.GetConversionFactor(x).GetMagnitude();
        // Power is a squared amplitude, so the scale and the conversion factor both enter squared:
        // a power of 4 with scale 0.5 and factor 3 gives 4 x 0.25 x 9 = 9.
        return FPOINT(x, power[i] * scale * scale * m * m);
    });
}

// Copies ready values over the analysed band without scale or conversion; coherence uses it.
void CGraphMDIVib2::FillValueCurve(const CAdc& a, CFPointArray& curve, const CFloatArray& values) {
    double start, stop;
    AnalysedBand(a, &start, &stop);
    const i32 n = LineCount(a, values.GetSize());
    curve.SetSize(n);
    // This one steps in single precision.
    const float step = n > 1 ? float(stop - start) / float(n - 1) : 0.0f;
    float x = float(start);
    for (i32 i = 0; i < n; ++i) {
        curve[i] = FPOINT(x, values[i]);
        x += step;
    }
    curve.ComputeXStep(CFPointArray::SPACING_LINEAR, 0.0f);
}

bool CGraphMDIVib2::BuildThirdOctaveCurves(CLineView* set, bool peak) {
    CAnalyzerDoc* doc = GetAnalyzerDoc();
    const CAdc* a = GetSettings();
    const int channel = m_Signal.m_nChannel;
    // Bands exist only for a plain signal of a single channel.
    if (!doc || !a || !IsPlainSignal(m_Signal.m_nSignal) || (channel != 0 && channel != 1)) return false;
    // Fast scan has one window for both channels; otherwise each channel has its own, and the
    // correction factor must come from the one in use.
    const CFftWindow& window = a->m_fastScan.m_bOn ? a->m_fastScan.m_window : (channel == 0 ? a->m_windowA : a->m_windowB);
    const float windowFactor = float(window.GetFactor());
    const int count = CurvesToFill(set, peak);
    for (int c = 0; c < count; ++c) {
        CFPointArray& curve = set->m_Curves[std::size_t(c)];
        // Peak hold already keeps band values, while a frame has only its power lines, from which
        // the bands are summed up here. A frame without a slot leaves its curve as it was.
        if (peak) {
            FillPeakThirdOctaveCurve(*a, curve, channel == 0 ? doc->m_PeakThirdOctaveA : doc->m_PeakThirdOctaveB,
                                     windowFactor);
        } else if (const CFloatArray* p = Slot(channel == 0 ? a->m_powerA : a->m_powerB, c, a->m_nFrames)) {
            FillThirdOctaveCurve(*a, curve, *p, windowFactor);
        }
    }
    return true;
}

void CGraphMDIVib2::FillThirdOctaveCurve(const CAdc& a, CFPointArray& curve, const CFloatArray& power,
                                         float windowFactor) {
    const u32 d = m_Signal.m_nDisplay;
    // Bands carry no phase, so a display other than the magnitude forms returns before the curve
    // is touched.
    if (d != CODE_MAGNITUDE && d != CODE_MAGNITUDE_DB && d != CODE_MAGNITUDE_DBA) return;
    const i32 k0 = a.m_nFirstThirdOctave, N = std::max<i32>(0, a.m_nThirdOctaveCount);
    curve.SetSize(N);
    // The band edges as the peak hold takes them: among the stored lines as
    // the spectrum lays them out (the same as f / B x L - s outside fast
    // scan, and right in fast scan too).
    for (i32 j = 0; j < N; ++j) {
        // Band number b is centred at 10^(b / 10) Hz: band 30 lies at 1000 Hz and band 31 at about
        // 1259 Hz.
        const double centre = std::pow(10.0, (k0 + j) / 10.0);
        float lower = 0, upper = 0;
        a.ThirdOctaveLines(k0 + j, &lower, &upper);
        // One conversion factor, taken at the centre, stands for the whole band.
        const float m = m_Signal.GetConversionFactor(float(centre)).GetMagnitude();
        curve[j] = FPOINT(float(centre), power.RmsOfBand(lower, upper) * windowFactor * m);
    }
    // Neighbouring centres differ by a constant ratio of 10^0.1, about 1.259, so the spacing is
    // declared as logarithmic.
    curve.ComputeXStep(CFPointArray::SPACING_LOG, float(std::pow(10.0, 0.1)));
}

void CGraphMDIVib2::FillPeakThirdOctaveCurve(const CAdc& a, CFPointArray& curve, const CFloatArray& bands,
                                             float windowFactor) {
    const u32 d = m_Signal.m_nDisplay;
    if (d != CODE_MAGNITUDE && d != CODE_MAGNITUDE_DB && d != CODE_MAGNITUDE_DBA) return;
    // The band count is also held to the size of the peak array, which may be shorter than the
    // settings announce.
    const i32 k0 = a.m_nFirstThirdOctave, N = std::max<i32>(0, std::min(a.m_nThirdOctaveCount, bands.GetSize()));
    curve.SetSize(N);
    for (i32 j = 0; j < N; ++j) {
        const double centre = std::pow(10.0, (k0 + j) / 10.0);
        const float m = m_Signal.GetConversionFactor(float(centre)).GetMagnitude();
        // The held values are already per band, so only the window factor and the unit conversion
        // remain, as for the frames.
        curve[j] = FPOINT(float(centre), bands[j] * windowFactor * m);
    }
    curve.ComputeXStep(CFPointArray::SPACING_LOG, float(std::pow(10.0, 0.1)));
}
