// Averaging of successive acquisitions and the spectra of one scan point.
#include <algorithm>
#include <cmath>

#include "acquisition/adcboard.h"
#include "common/regsettings.h"

namespace {

// Line k of a halfcomplex buffer; lines outside it read as 0.
struct Line {
    // Default zeros matter: callers pass an empty Line for a missing channel A, and its power,
    // magnitude and products then come out as 0.
    float re = 0.0f, im = 0.0f;
};

Line lineOf(const CFloatArray& buffer, i32 k) {
    const i32 n = buffer.GetSize();
    Line l;
    if (k < 0 || k >= n) return l;
    l.re = buffer[k];
    if (k > 0 && 2 * k != n) l.im = buffer[n - k];
    return l;
}

// Squared magnitude without a root, so power sums stay additive over acquisitions and over lines.
float powerOf(Line l) { return l.re * l.re + l.im * l.im; }

// sqrt of a single-precision sum, stored as a float.
float magnitudeOf(float power) { return float(std::sqrt(double(power))); }

// Only the ratio and the signs of re and im matter for the angle, so sums can be passed in before
// they are divided by the average count.
CAngle phaseOf(float re, float im) { return CAngle(PhaseUnitsFromReIm(re, im)); }

// Tests the frame slot before indexing it, so a missing slot and a too short one both answer
// false. f must not be negative.
bool fits(const CFloatFrameArray& a, i32 f, i32 n) { return f < a.GetSize() && a[f].GetSize() >= n; }

} // namespace

// Adds the spectra now in the FFT buffers to the running sums, which ProcessSpectra(1) later
// divides by m_nAverageCount. Frames with invalid slices and switched-off averaging return before
// the count is raised, so such a call leaves the divisor unchanged.
void CAdcBoard::AverageSpectra() {
    if (IsMultiFrame() && !m_bFrameSlicesValid) return;
    const i32 mode = GetEffectiveAverageMode();
    if (mode == AVERAGE_OFF) return;
    ++m_nAverageCount;

    const bool two = IsTwoChannel();
    const bool trigger = HasTrigger();
    const i32 first = GetFirstLine();
    const i32 lines = m_nStoredLines;
    for (i32 f = 0; f < GetProcessSlots(); ++f) {
        // All size checks for a slot come before its first addition, so a slot is either summed
        // over the full line range or left alone. The first slot that does not fit ends the loop
        // for the later ones too.
        if (f >= m_fftBufferB.GetSize() || (two && f >= m_fftBufferA.GetSize())) break;
        if (!fits(m_sumReB, f, lines) || !fits(m_sumImB, f, lines) || !fits(m_sumPowerB, f, lines)) break;
        if (two && (!fits(m_sumReA, f, lines) || !fits(m_sumImA, f, lines) || !fits(m_sumPowerA, f, lines) ||
                    !fits(m_sumCrossRe, f, lines) || !fits(m_sumCrossIm, f, lines)))
            break;
        for (i32 j = 0; j < lines; ++j) {
            const Line b = lineOf(m_fftBufferB[f], first + j);
            const Line a = two ? lineOf(m_fftBufferA[f], first + j) : Line{};
            const float pB = powerOf(b), pA = powerOf(a);
            // Magnitudes are summed without phase, so signals whose phase changes between
            // acquisitions do not cancel. The imaginary sums stay untouched here.
            if (mode == AVERAGE_MAGNITUDE) {
                m_sumReB[f][j] += magnitudeOf(pB);
                m_sumPowerB[f][j] += pB;
                if (two) {
                    m_sumReA[f][j] += magnitudeOf(pA);
                    m_sumPowerA[f][j] += pA;
                    // The cross terms are conj(A) times B, whose angle is the phase of B minus
                    // that of A. With A = (0, 1) and B = (1, 0) they add 0 and -1, which is -90
                    // degrees. This keeps the relative phase that the magnitude sums lose.
                    m_sumCrossRe[f][j] += a.re * b.re + a.im * b.im;
                    m_sumCrossIm[f][j] += a.re * b.im - a.im * b.re;
                }
            } else if (!two || trigger) {
                // Real and imaginary parts are summed as they are. Parts whose phase is the same
                // in each acquisition add up, while others tend to cancel, so this relies on a
                // repeatable start phase.
                m_sumReB[f][j] += b.re;
                m_sumImB[f][j] += b.im;
                m_sumPowerB[f][j] += pB;
                if (two) {
                    m_sumReA[f][j] += a.re;
                    m_sumImA[f][j] += a.im;
                    m_sumPowerA[f][j] += pA;
                    m_sumCrossRe[f][j] += a.re * b.re + a.im * b.im;
                    m_sumCrossIm[f][j] += a.re * b.im - a.im * b.re;
                }
            } else {
                // Channel A is the phase reference: B rotated by -theta(A).
                const CAngle theta = phaseOf(a.re, a.im);
                // Rotating B removes the start phase common to both channels. With A = (0, 2) and
                // B = (0, 3), c is 0 and s is 1, so B becomes (3, 0), in phase with the reference.
                const float c = theta.Cos(), s = theta.Sin();
                const float re = b.re * c + b.im * s;
                const float im = b.im * c - b.re * s;
                const float magA = magnitudeOf(pA);
                m_sumReB[f][j] += re;
                m_sumImB[f][j] += im;
                m_sumPowerB[f][j] += pB;
                // After the rotation A is real and only its magnitude is added; its imaginary sum
                // needs no entry. The cross sum is therefore just magA times the rotated B, 2 * 3
                // = 6 in the example above, the same as conj(A) times B.
                m_sumReA[f][j] += magA;
                m_sumPowerA[f][j] += pA;
                m_sumCrossRe[f][j] += magA * re;
                m_sumCrossIm[f][j] += magA * im;
            }
        }
    }
}

// Multiplies each analysed line by its factor before ProcessSpectra derives magnitudes, powers and
// levels, so that all of them include the correction. The table is indexed by absolute line number
// k, while the sums are indexed by j, counted from the first analysed line.
void CAdcBoard::ApplyLineCorrection() {
    if (m_lineCorrection.IsEmpty() || !m_bFrequencyDomain) return;
    const bool two = IsTwoChannel();
    const i32 first = GetFirstLine();
    const i32 lines = m_nStoredLines;
    const bool averaging = GetEffectiveAverageMode() != AVERAGE_OFF;
    for (i32 f = 0; f < GetProcessSlots(); ++f) {
        for (i32 j = 0; j < lines; ++j) {
            const i32 k = first + j;
            // Lines without a table entry keep their value, as if their factor were 1.
            if (k < 0 || k >= m_lineCorrection.GetSize()) continue;
            const float c = m_lineCorrection[k];
            // Without averaging the results come straight from the FFT buffers, so the factor goes
            // there; otherwise it goes into the sums.
            if (!averaging) {
                auto correct = [&](CFloatFrameArray& buf) {
                    if (f >= buf.GetSize()) return;
                    CFloatArray& b = buf[f];
                    const i32 n = b.GetSize();
                    if (k >= n) return;
                    b[k] *= c;
                    // The imaginary part must get the same factor as the real part, or the phase
                    // of the line would change. At k = 0 and at 2k = n there is no separate
                    // imaginary element, and a second multiplication would hit the wrong value or
                    // the same one twice.
                    if (k > 0 && 2 * k != n) b[n - k] *= c;
                };
                correct(m_fftBufferB);
                if (two) correct(m_fftBufferA);
            } else {
                auto scale = [&](CFloatFrameArray& a, float by) {
                    if (f < a.GetSize() && j < a[f].GetSize()) a[f][j] *= by;
                };
                // Powers and cross products contain two amplitudes, each carrying the factor. A
                // factor of 2 doubles the spectra sums but makes the power and cross sums four
                // times as large.
                const float c2 = c * c;
                scale(m_sumReB, c);
                scale(m_sumImB, c);
                scale(m_sumPowerB, c2);
                if (two) {
                    scale(m_sumReA, c);
                    scale(m_sumImA, c);
                    scale(m_sumPowerA, c2);
                    scale(m_sumCrossRe, c2);
                    scale(m_sumCrossIm, c2);
                }
            }
        }
    }
}

// Has three sources: the averaged sums when averaging is on and final is set, otherwise the FFT
// buffers, or the single levels when no frequency data is recorded. With final = 0 the sums are
// not evaluated or reset, even if averaging is on.
void CAdcBoard::ProcessSpectra(i32 final) {
    if (IsMultiFrame() && !m_bFrameSlicesValid) return;
    ApplyLineCorrection();
    // Each frame's power is summed over its lines here and later turned into the RMS level. The
    // fixed size is why slots is limited to kMaxFrameSlots.
    float sumB[kMaxFrameSlots] = {};
    float sumA[kMaxFrameSlots] = {};

    const bool two = IsTwoChannel();
    const i32 mode = GetEffectiveAverageMode();
    const i32 lines = m_nStoredLines;
    const i32 slots = std::min(GetProcessSlots(), kMaxFrameSlots);
    // The outputs must hold every frame slot and line written below.
    auto outputsFit = [&](i32 f) {
        return f < m_spectraB.GetSize() && m_spectraB[f].GetSize() >= lines && f < m_powerB.GetSize() &&
               m_powerB[f].GetSize() >= lines &&
               (!two || (f < m_spectraA.GetSize() && m_spectraA[f].GetSize() >= lines && f < m_crossSpectra.GetSize() &&
                         m_crossSpectra[f].GetSize() >= lines && f < m_powerA.GetSize() &&
                         m_powerA[f].GetSize() >= lines));
    };
    bool rmsLevels = true;

    if (mode != AVERAGE_OFF && final) {
        // An average count of 0 has nothing averaged: all outputs 0, not 0/0.
        const float s = m_nAverageCount > 0 ? 1.0f / float(m_nAverageCount) : 0.0f;
        // The magnitude of the sum is scaled, the phase is taken from the unscaled sum. A sum of
        // (30, 40) over 10 acquisitions gives magnitude 50 * 0.1 = 5.
        auto polar = [s](float re, float im) {
            const float p = re * re + im * im;
            return CPolarComplex::FromPolar(magnitudeOf(p) * s, phaseOf(re, im));
        };
        for (i32 f = 0; f < slots; ++f) {
            if (!outputsFit(f) || !fits(m_sumReB, f, lines) || !fits(m_sumImB, f, lines) ||
                !fits(m_sumPowerB, f, lines))
                break;
            if (two && (!fits(m_sumReA, f, lines) || !fits(m_sumImA, f, lines) || !fits(m_sumPowerA, f, lines) ||
                        !fits(m_sumCrossRe, f, lines) || !fits(m_sumCrossIm, f, lines)))
                break;
            for (i32 j = 0; j < lines; ++j) {
                m_spectraB[f][j] = polar(m_sumReB[f][j], m_sumImB[f][j]);
                // This is the mean of the powers, not the square of the averaged magnitude. The
                // two differ as soon as the acquisitions vary, and the level is built from the
                // former.
                m_powerB[f][j] = m_sumPowerB[f][j] * s;
                sumB[f] += m_powerB[f][j];
                if (two) {
                    m_spectraA[f][j] = polar(m_sumReA[f][j], m_sumImA[f][j]);
                    m_crossSpectra[f][j] = polar(m_sumCrossRe[f][j], m_sumCrossIm[f][j]);
                    m_powerA[f][j] = m_sumPowerA[f][j] * s;
                    sumA[f] += m_powerA[f][j];
                }
            }
        }
    } else if (m_bFrequencyDomain) {
        const bool trigger = HasTrigger();
        const i32 first = GetFirstLine();
        // Writes one line from the latest record. Without a trigger absolute phases carry no
        // meaning, so B is given relative to A and A gets phase 0; a lone channel B gets phase 0
        // as well. The cross phase is the difference in either case.
        const auto put = [&](i32 f, i32 j, Line b, Line a) {
            const float mB = magnitudeOf(powerOf(b));
            const CAngle pB = phaseOf(b.re, b.im);
            if (two) {
                const float mA = magnitudeOf(powerOf(a));
                const CAngle pA = phaseOf(a.re, a.im);
                if (trigger) {
                    m_spectraB[f][j] = CPolarComplex::FromPolar(mB, pB);
                    m_spectraA[f][j] = CPolarComplex::FromPolar(mA, pA);
                } else {
                    m_spectraB[f][j] = CPolarComplex::FromPolar(mB, pB - pA);
                    m_spectraA[f][j] = CPolarComplex::FromPolar(mA, CAngle(0));
                }
                m_crossSpectra[f][j] = CPolarComplex::FromPolar(mA * mB, pB - pA);
                m_powerA[f][j] = mA * mA;
                sumA[f] += m_powerA[f][j];
            } else {
                m_spectraB[f][j] = CPolarComplex::FromPolar(mB, trigger ? pB : CAngle(0));
            }
            m_powerB[f][j] = mB * mB;
            sumB[f] += m_powerB[f][j];
        };
        for (i32 f = 0; f < slots; ++f) {
            if (!outputsFit(f) || f >= m_fftBufferB.GetSize() || (two && f >= m_fftBufferA.GetSize())) break;
            // Lines past the end of the buffers read as 0 and all give the
            // same values (a fast scan keeps one line of a short record but
            // the whole stored range): worked out once and copied.
            const i32 buffered = two ? std::min(m_fftBufferB[f].GetSize(), m_fftBufferA[f].GetSize()) : m_fftBufferB[f].GetSize();
            const i32 inside = std::clamp(buffered - first, 0, lines);
            for (i32 j = 0; j < inside; ++j)
                put(f, j, lineOf(m_fftBufferB[f], first + j), two ? lineOf(m_fftBufferA[f], first + j) : Line{});
            if (inside == lines) continue;
            // The copied lines are not added to the band sums, which changes nothing because their
            // power is 0.
            put(f, inside, Line{}, Line{});
            const auto fill = [&](auto& frames) {
                std::fill(frames[f].GetData() + inside + 1, frames[f].GetData() + lines, frames[f][inside]);
            };
            fill(m_spectraB);
            fill(m_powerB);
            if (two) {
                fill(m_spectraA);
                fill(m_crossSpectra);
                fill(m_powerA);
            }
        }
    } else {
        // No spectra: the boards delivered one level per channel.
        rmsLevels = false;
        // The raw level is scaled to the input range: with factor and latched scale 1 and a range
        // of 10, a raw value of 16384 gives 5. The latched scale applies to channel B only.
        if (m_rmsB.GetSize() > 0)
            m_rmsB[0] = float(double(m_fSingleB) * m_dLatchedScale * m_calib.m_dFactorB * m_dRangeB / 32768.0);
        if (two && m_rmsA.GetSize() > 0)
            m_rmsA[0] = float(double(m_fSingleA) * m_calib.m_dFactorA * m_dRangeA / 32768.0);
    }

    if (rmsLevels) {
        // Each frame spectrum carries its own slice's amplitude scale, so a
        // frame's level is the root of half its own band sum: dividing by the
        // frame count as well would make every frame (and their average) read
        // 1/sqrt(F) of the signal and disagree with its power spectrum.
        const float factorB = WindowOfB().GetFactor();
        const float factorA = WindowOfA().GetFactor();
        for (i32 f = 0; f < slots; ++f) {
            // Half the squared amplitude is the mean square of a sine. A single line of amplitude
            // 2 has power 4, so the level is sqrt(4 / 2) = 1.414 before the window factor.
            if (f < m_rmsB.GetSize()) m_rmsB[f] = float(std::sqrt(double(sumB[f]) / 2.0)) * factorB;
            if (two && f < m_rmsA.GetSize()) m_rmsA[f] = float(std::sqrt(double(sumA[f]) / 2.0)) * factorA;
        }
    }

    if (mode != AVERAGE_OFF && final) {
        // The sums have been turned into outputs by now, so they can be cleared for the next
        // point. The phase step below reads only the outputs.
        ResetAverages();
        if (mode == AVERAGE_MAGNITUDE && two) {
            for (i32 f = 0; f < slots && f < m_spectraB.GetSize() && f < m_crossSpectra.GetSize(); ++f) {
                const i32 n = std::min(m_spectraB[f].GetSize(), m_crossSpectra[f].GetSize());
                // Magnitude sums leave B without a phase of its own, so it takes the phase
                // relative to A from the cross spectrum. This has to happen before AverageFrames,
                // which may add the frames as complex values.
                for (i32 j = 0; j < n; ++j) m_spectraB[f][j].SetPhase(m_crossSpectra[f][j].GetPhase());
            }
        }
    }

    // Must follow the level calculation, because the frame average also combines the RMS values of
    // the frames.
    if (IsMultiFrame()) AverageFrames();
    m_bSpectraValid = 1;
}

// Frames occupy slots 0 to F - 1 and their average goes to slot F, so the arrays need F + 1 slots;
// a channel with fewer is left without an average.
void CAdcBoard::AverageFrames() {
    const i32 mode = CRegSettings::GetRegInt("Preferences", "Frame Average Mode", 0, true);
    const i32 frames = m_nFrames;
    if (frames < 1) return;

    auto average = [&](CPolarFrameArray& spectra, CFloatFrameArray& power, CFloatArray& rms) {
        if (frames >= spectra.GetSize() || frames >= power.GetSize() || frames >= rms.GetSize()) return;
        CPolarComplexArray& target = spectra[frames];
        CFloatArray& targetPower = power[frames];
        target.Zero();
        targetPower.Zero();
        float level = 0.0f;
        for (i32 f = 0; f < frames; ++f) {
            const CPolarComplexArray& frame = spectra[f];
            // Complex addition lets frames of opposite phase cancel: (1, 0) and (-1, 0) average to
            // 0. The other branch leaves the summing to AddMagnitudes.
            if (mode != 0) {
                const i32 n = std::min(target.GetSize(), frame.GetSize());
                for (i32 j = 0; j < n; ++j) {
                    const float re = target[j].GetRe() + frame[j].GetRe();
                    const float im = target[j].GetIm() + frame[j].GetIm();
                    target[j] = CPolarComplex(re, im);
                }
            } else {
                target.AddMagnitudes(frame);
            }
            const i32 n = std::min(targetPower.GetSize(), power[f].GetSize());
            for (i32 j = 0; j < n; ++j) targetPower[j] += power[f][j];
            // Levels are averaged as squares to agree with the mean power. Levels of 1 and 7 give
            // sqrt(50 / 2) = 5, not 4.
            level += rms[f] * rms[f];
        }
        target /= float(frames);
        for (i32 j = 0; j < targetPower.GetSize(); ++j) targetPower[j] /= float(frames);
        rms[frames] = float(std::sqrt(double(level / float(frames))));
    };

    average(m_spectraB, m_powerB, m_rmsB);
    if (IsTwoChannel()) {
        average(m_spectraA, m_powerA, m_rmsA);
        // The cross spectrum has no power or level of its own.
        if (frames < m_crossSpectra.GetSize()) {
            CPolarComplexArray& target = m_crossSpectra[frames];
            target.Zero();
            for (i32 f = 0; f < frames; ++f) {
                const CPolarComplexArray& frame = m_crossSpectra[f];
                if (mode != 0) {
                    const i32 n = std::min(target.GetSize(), frame.GetSize());
                    for (i32 j = 0; j < n; ++j)
                        target[j] = CPolarComplex(target[j].GetRe() + frame[j].GetRe(),
                                                  target[j].GetIm() + frame[j].GetIm());
                } else {
                    target.AddMagnitudes(frame);
                }
            }
            target /= float(frames);
        }
    }
}

// Turns the samples of B into their running integral, in place, when B's calibration unit is a
// displacement. Other quantities are left as they are.
void CAdcBoard::IntegrateTimeB() {
    if (m_calib.m_unitB.m_nQuantity != CUnit::Displacement) return;
    // Time between samples: the fast scan has its own sample rate, other acquisitions use 2.56
    // times the bandwidth.
    const float dt = m_fastScan.m_bOn ? 1.0f / m_fastScan.m_fSampleRate : float(1.0 / (2.56 * m_dBandwidth));
    const i32 n = m_timeB.GetSize();
    if (n <= 0) return;
    float v = 0.0f, s = 0.0f;
    // The integral starts at 0, so the first sample's value is not used. With dt = 0.5 and two
    // further samples of 2 the result is 0, 1, 2.
    m_timeB[0] = 0.0f;
    for (i32 i = 1; i < n; ++i) {
        v = v + m_timeB[i] * dt;
        s = s + v;
        m_timeB[i] = v;
    }
    // The starting value of an integral is arbitrary, so the mean is removed: 0, 1, 2 becomes -1,
    // 0, 1.
    const float mean = s / float(n);
    for (i32 i = 0; i < n; ++i) m_timeB[i] -= mean;
}
