/*
 * Rounds numbers to scale steps, formats them with engineering exponents, clamps them, waits in
 * short busy loops and strips menu ampersands. Both rounding functions let IntoDecade reduce the
 * value to one decade and then pick a step. The formatters get their exponent, a multiple of
 * three, from GetEngExponent or from the caller; its two marker values tell them to handle zero
 * and non-finite input or to work the exponent out.
 */
#include "common/utils.h"

#include <cassert>
#include <cmath>

#include "platform/base/text.h"
#include "platform/system/clock.h"

namespace {

// Brings x (not zero, finite) into (1, 10] by powers of ten and returns the
// signed scale, so that the original x is the new x times the scale. The two
// step series scale differently: by the factor 0.1, or (`divide`) by dividing
// by ten, which rounds otherwise in binary.
double IntoDecade(double& x, bool divide) {
    double scale = 1.0;
    if (x < 0.0) {
        scale = -1.0;
        x = -x;
    }
    if (x <= 1.0) {
        // 1 itself becomes 10 with scale 0.1, which keeps the range (1, 10]; 0.03 becomes 3 with
        // scale 0.01.
        while (x <= 1.0) {
            x *= 10.0;
            if (divide) scale /= 10.0;
            else scale *= 0.1;
        }
    } else {
        while (x > 10.0) {
            if (divide) x /= 10.0;
            else x *= 0.1;
            scale *= 10.0;
        }
    }
    return scale;
}

} // namespace

double RoundToNiceNumber(double x, bool bRoundUp) {
    if (x == 0.0 || !std::isfinite(x))
        return 0.0;
    const double scale = IntoDecade(x, false);
    static const double kSteps[] = {1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0};
    double step = 10.0;
    if (bRoundUp) {
        // x is above 1 here, so the first step can be passed over: 130 is reduced to 1.3 and
        // rounds up to 1.4, giving 140. For a negative x the magnitude is rounded, so -130 gives
        // -140.
        for (size_t i = 1; i < std::size(kSteps); ++i)
            if (kSteps[i] >= x) {
                step = kSteps[i];
                break;
            }
    } else {
        step = kSteps[0];
        for (double s : kSteps)
            if (s <= x)
                step = s;
    }
    return step * scale;
}

double RoundUpTo125Step(double x, int* pDigit) {
    if (x == 0.0 || !std::isfinite(x))
        return 0.0;
    const double scale = IntoDecade(x, true);
    double step;
    int digit;
    if (x <= 2.0) {
        step = 2.0;
        digit = 2;
    } else if (x <= 5.0) {
        step = 5.0;
        digit = 5;
    } else {
        // The step 1 appears as 10 of the decade, hence digit 1: 70 is reduced to 7 with scale 10
        // and gives 100.
        step = 10.0;
        digit = 1;
    }
    if (pDigit)
        *pDigit = digit;
    return step * scale;
}

double GetEngExponent(int* pExp, double x, double low, double high) {
    double factor = 1.0;
    int exponent = 0;
    if (!std::isfinite(x)) {
        *pExp = kEngExponentNotFinite;
        return 1.0;
    }
    if (x == 0.0) {
        *pExp = kEngExponentZero;
        return 1.0;
    }
    if (low < x && x < high) {
        *pExp = 0;
        return 1.0;
    }
    // The loops bring the magnitude into [1, 1000): 25000 becomes 25 with exponent 3 and factor
    // 0.001, so x times the factor is the mantissa.
    double a = std::fabs(x);
    if (a > 1.0) {
        while (a >= 1000.0) {
            a /= 1000.0;
            factor /= 1000.0;
            exponent += 3;
        }
    } else {
        while (a < 1.0) {
            a *= 1000.0;
            factor *= 1000.0;
            exponent -= 3;
        }
    }
    *pExp = exponent;
    return factor;
}

namespace {
bool isMarker(int exponent) { return exponent >= kEngExponentNotFinite || exponent <= kEngExponentZero; }
} // namespace

bool FormatScaledNumber(std::string& out, double value, int exponent, double resolution) {
    if (exponent >= kEngExponentNotFinite || !std::isfinite(value)) {
        if (!std::isfinite(value)) {
            out = "inf";
            return false;
        }
        // A zero value turns the exponent into the zero marker here, which the next test then
        // catches.
        GetEngExponent(&exponent, value, 1.0, 999.999);
    }
    if (exponent <= kEngExponentZero) {
        if (value == 0.0) {
            out = "0.0";
            return false;
        }
        GetEngExponent(&exponent, value, 1.0, 999.999);
    }
    out = value < 0.0 ? "-" : "";
    if (value < 0.0)
        value = -value;
    // Exponents are multiples of 3; the bounds also end the loops for others.
    while (exponent >= 3) {
        // The resolution is scaled with the value, so that it picks the decimals of the mantissa:
        // 25000 with exponent 3 and resolution 100 becomes 25 with 0.1 and prints as 25.0.
        value /= 1000.0;
        resolution /= 1000.0;
        exponent -= 3;
    }
    while (exponent <= -3) {
        value *= 1000.0;
        resolution *= 1000.0;
        exponent += 3;
    }
    const char* fmt;
    if (resolution == 0.0)
        fmt = value >= 100.0 ? "%.1f" : value >= 10.0 ? "%.2f" : "%.3f";
    else if (resolution >= 1.0)
        fmt = "%.0f";
    else if (resolution >= 0.1)
        fmt = "%.1f";
    else if (resolution >= 0.01)
        fmt = "%.2f";
    else if (resolution >= 0.001)
        fmt = "%.3f";
    else if (resolution >= 0.0001)
        fmt = "%.4f";
    else if (resolution >= 0.00001)
        fmt = "%.5f";
    else
        fmt = "%.6f";
    out += plat::formatC(fmt, value);
    return true;
}

void FormatNumberWithUnit(std::string& out, const std::string& unit, double value, int exponent, double resolution) {
    if (isMarker(exponent)) {
        if (!std::isfinite(value)) {
            out = "inf";
            return;
        }
        if (value == 0.0) {
            out = "0.0 " + unit;
            return;
        }
        // Worked out here because FormatScaledNumber takes the exponent by value, and the suffix
        // below needs it: 25000 m with a marker and resolution 0 gives "25.00e3 m".
        GetEngExponent(&exponent, value, 1.0, 999.999);
    }
    if (FormatScaledNumber(out, value, exponent, resolution)) {
        if (exponent != 0)
            out += plat::formatC("e%i", exponent);
        if (!unit.empty())
            out += " " + unit;
    }
}

void FormatEngNumber(std::string& out, double value) {
    int exponent = 0;
    GetEngExponent(&exponent, value, 1.0, 999.999);
    FormatNumberWithUnit(out, std::string(), value, exponent, 0.0);
}

namespace {

// Removes the zeros that end text[0, end) and then a decimal point; returns
// the new end.
size_t trimFraction(std::string& text, size_t end) {
    // The caller makes sure that a point lies before end; without one, "100" would shrink to "1".
    size_t cut = end;
    while (cut > 0 && text[cut - 1] == '0')
        --cut;
    if (cut > 0 && text[cut - 1] == '.')
        --cut;
    text.erase(cut, end - cut);
    return cut;
}

} // namespace

void TrimNumberString(std::string& text) {
    const size_t e = text.find('e');
    if (e != std::string::npos) {
        size_t i = e + 2;   // the first digit after the exponent's sign
        while (i + 1 < text.size() && text[i] == '0' && text[i + 1] != ' ')
            text.erase(i, 1);
        // The zeros removed above lie after e, so e is still valid.
        if (text.find('.') < e)
            trimFraction(text, e);
        return;
    }
    if (text.find('.') != std::string::npos)
        trimFraction(text, text.size());
}

double ClampToPositive(double x) {
    // Without this test NaN would fail the comparison below and come out as 1e-10.
    if (std::isnan(x))
        return x;
    return x > 1e-10 ? x : 1e-10;
}

i32 ClampToInt(double x, i32 lo, i32 hi) {
    // Written as a negation so that NaN also gives lo and does not reach the cast.
    if (!(x >= lo)) return lo;
    if (x > hi) return hi;
    return i32(x);
}

namespace {

// us x frequency / 1e6 rounded to the nearest count, with a 64-bit product.
u32 ticksFor(int us, u32 frequency) {
    const i64 ticks = (i64(us) * i64(frequency) + 500000) / 1000000;
    assert(ticks < (i64(1) << 31) && "busy waits are kept below 2^31 counter ticks");
    return u32(ticks);
}

void spinUntil(u32 start, u32 ticks) {
    // Unsigned subtraction survives a counter wrap: from 0xFFFFFFF0 to 0x10 is 0x20 ticks.
    while (u32(u32(plat::Clock::counter()) - start) < ticks) {
    }
}

} // namespace

void WaitMicroseconds(int us) {
    if (us < 50)
        return;
    const u32 frequency = u32(plat::Clock::kFrequency);
    const u32 start = u32(plat::Clock::counter());
    spinUntil(start, ticksFor(us, frequency));
}

void WaitMicrosecondsSince(int us, u32 start) {
    if (us < 50)
        return;
    // Time already gone since start counts towards the wait.
    spinUntil(start, ticksFor(us, u32(plat::Clock::kFrequency)));
}

void RemoveAmpersands(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // The character after an ampersand is copied unseen, so "&&" gives "&", and a lone one
            // at the end is dropped.
            if (++i == text.size())
                break;
        }
        out += text[i];
    }
    text.swap(out);
}
