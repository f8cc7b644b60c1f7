#pragma once
// Shared numeric helpers: rounding of axis and scale values to round steps,
// engineering-style number texts (exponent in steps of three), trimming of
// insignificant zeros, a lower bound taken before logarithms, a clamped
// conversion to int, microsecond busy
// waits on the performance counter, and a menu-text helper. No state.
#include <string>

#include "platform/base/geometry.h"
#include "platform/base/types.h"

namespace plat {
class Dc;
struct LogFont;
}

// Exponent markers of GetEngExponent, taken by the formatters as "choose the
// exponent yourself".
constexpr int kEngExponentNotFinite = 308;
constexpr int kEngExponentZero = -307;

// x rounded up or down to the 1-1.2-1.4-1.6-1.8-2-2.5-3-4-5-6-7-8-9-10 series
// (times a power of ten, with the sign of x). 0 and non-finite values give 0.
double RoundToNiceNumber(double x, bool bRoundUp);
// x rounded up to 2, 5 or 10 times a power of ten; *pDigit (when given)
// receives 2, 5 or 1. 0 and non-finite values give 0 and store no digit.
double RoundUpTo125Step(double x, int* pDigit = nullptr);
// The factor 10^-exponent that brings |x| into 1 .. 1000, with the exponent
// (a multiple of 3) stored through pExp; 0 when low < x < high. A non-finite
// x stores 308, a zero x -307; both return 1.
double GetEngExponent(int* pExp, double x, double low, double high);

// value scaled by 10^-exponent, with decimals chosen by the resolution (0:
// by the size of the scaled value). An exponent >= 308 or <= -307 asks for an
// automatic exponent. Returns false with "inf" (non-finite value) or "0.0"
// (zero with the zero marker).
bool FormatScaledNumber(std::string& out, double value, int exponent, double resolution);
// FormatScaledNumber, then "e<exponent>" when it is not 0 and " <unit>" when
// the unit is not empty. Zero with an automatic exponent gives "0.0 <unit>".
void FormatNumberWithUnit(std::string& out, const std::string& unit, double value, int exponent, double resolution);
// "1.500e3", "12.50", "0.0 ", "inf".
void FormatEngNumber(std::string& out, double value);
// Removes insignificant zeros: "1.5e-005" -> "1.5e-5", "1.500e+3" ->
// "1.5e+3", "12.500" -> "12.5", "3.000" -> "3". Other texts stay.
void TrimNumberString(std::string& text);

// x when above 1e-10, else 1e-10; NaN passes unchanged.
double ClampToPositive(double x);
// x truncated towards zero and kept inside lo .. hi; NaN gives lo. A double
// outside the int range may not be converted as it stands.
i32 ClampToInt(double x, i32 lo, i32 hi);

// Busy waits on the performance counter (low 32 bits, unsigned differences).
// Below 50 us they return at once. Keep us x frequency / 1e6 below 2^31.
void WaitMicroseconds(int us);
// Ends us microseconds after the counter reading `start` (its low 32 bits),
// at once when that moment has passed.
void WaitMicrosecondsSince(int us, u32 start);

// Removes the mnemonic ampersands of a menu text ("&&" becomes "&").
void RemoveAmpersands(std::string& text);

// The extent of `text` in `font` on `dc`, the context's own font restored
// afterwards; (0, 0) when *show is 0 or the text is empty. Defined with the
// drawing code (utils_text.cpp, library `common`).
plat::Size GetTextExtentInFont(plat::Dc* dc, const plat::LogFont* font, const int* show, const std::string& text);
