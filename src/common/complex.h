#pragma once
// A complex spectral value in polar form: a single-precision magnitude, then a
// binary-angle phase. 6 bytes without padding, the same in memory arrays
// (stride 6) and in files (both fields little-endian).
#include <type_traits>

#include "common/angle.h"
#include "platform/base/types.h"

#pragma pack(push, 1)
class CPolarComplex {
public:
    // Leaves both fields uninitialised, like a plain record; arrays zero their
    // elements where they need to. CPolarComplex{} is (0, 0).
    CPolarComplex() = default;
    // Magnitude and phase of re + j im. The magnitude is the double-precision
    // square root of re x re + im x im summed in single precision.
    CPolarComplex(const float& re, const float& im);

    static CPolarComplex FromPolar(float mag, CAngle phase) {
        CPolarComplex c;
        c.m_mag = mag;
        c.m_phase = phase.GetUnits();
        return c;
    }
    // x >= 0 gives (x, 0), a negative x gives (-x, 0x8000).
    static CPolarComplex FromReal(float x) {
        return x < 0.0f ? FromPolar(-x, CAngle(0x8000)) : FromPolar(x, CAngle(0));
    }

    // The fields are reached by value only: in a packed array a reference or
    // pointer to the magnitude would be misaligned.
    float GetMagnitude() const { return m_mag; }
    CAngle GetPhase() const { return CAngle(m_phase); }
    void SetMagnitude(float mag) { m_mag = mag; }
    void SetPhase(CAngle phase) { m_phase = phase.GetUnits(); }

    // Back to Cartesian form through the cosine table.
    float GetRe() const { return GetMagnitude() * GetPhase().Cos(); }
    float GetIm() const { return GetMagnitude() * GetPhase().Sin(); }

    // Product: magnitudes multiplied, phases added.
    CPolarComplex operator*(const CPolarComplex& o) const {
        return FromPolar(GetMagnitude() * o.GetMagnitude(), GetPhase() + o.GetPhase());
    }
    // this x conj(o): magnitudes multiplied, o's phase subtracted.
    CPolarComplex MulConj(const CPolarComplex& o) const {
        return FromPolar(GetMagnitude() * o.GetMagnitude(), GetPhase() - o.GetPhase());
    }
    // Quotient: magnitudes divided, phases subtracted (no guard; callers check).
    CPolarComplex operator/(const CPolarComplex& o) const {
        return FromPolar(GetMagnitude() / o.GetMagnitude(), GetPhase() - o.GetPhase());
    }
    // Conjugate: the phase negated, the magnitude kept.
    CPolarComplex Conj() const { return FromPolar(GetMagnitude(), -GetPhase()); }

    bool operator==(const CPolarComplex& o) const {
        return GetMagnitude() == o.GetMagnitude() && m_phase == o.m_phase;
    }

private:
    float m_mag;    // 4 bytes, IEEE single
    u16 m_phase;    // 2 bytes, binary angle
};
#pragma pack(pop)
static_assert(sizeof(CPolarComplex) == 6, "polar values are 6 bytes in memory and in files");
static_assert(std::is_trivially_copyable_v<CPolarComplex>);
