/*
 * Turns numbers into engineering texts on one shared scale. Setting a reference chooses the
 * exponent first, because the exponent and prefix texts are both derived from it. Formatting then
 * multiplies by the stored scale and takes the number of decimals from the scaled resolution, and
 * the forms with a unit put suffix, prefix and unit around that number. The preferred-number
 * formatter replaces the single-value step, which the other forms call virtually, so they pick up
 * its rounding too.
 */
#include "common/engnum.h"

#include <cmath>

#include "common/utils.h"
#include "platform/base/text.h"

namespace {

// Half away from zero, the rounding of readout sums.
double RoundHalfAway(double x) {
    return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

// The leading digit of the step decides: 0.25 needs one decimal, 0.05 two. Zero, negative and NaN
// steps pass every test and get six.
int DecimalsForStep(double r) {
    if (r >= 1) return 0;
    if (r >= 0.1) return 1;
    if (r >= 0.01) return 2;
    if (r >= 0.001) return 3;
    if (r >= 0.0001) return 4;
    if (r >= 0.00001) return 5;
    return 6;
}

std::string ExponentText(int exponent) {
    return "e" + std::to_string(exponent);
}

// Number of characters of a UTF-8 text (the micro sign is two bytes).
std::size_t CharCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

CEngNum::CEngNum() {
    CUnitStr none;
    none.Set(0);
    Set(1.0, 1.0, 1000.0, 0.0, 0.0001, none);
}

void CEngNum::Set(double reference, double low, double high, double absoluteResolution,
                  double relativeResolution, const CUnitStr& unit) {
    m_low = low;
    m_high = high;
    // The factor makes an exact power of ten (0.1) count as its own step.
    m_absoluteResolution = absoluteResolution * 1.0001;
    m_relativeResolution = relativeResolution;
    m_unit = unit;
    SetValue(reference);
}

void CEngNum::SetValue(double reference) {
    m_reference = reference;
    ChooseExponent();
    MakeExponentText();
    MakePrefixText();
}

void CEngNum::ChooseExponent() {
    // Zero and values that are not finite keep exponent 0 (the markers of
    // GetEngExponent are for the free formatting functions).
    int exponent = 0;
    const double factor = GetEngExponent(&exponent, m_reference, m_low, m_high);
    const bool marker = exponent >= kEngExponentNotFinite || exponent <= kEngExponentZero;
    m_exponent = marker ? 0 : exponent;
    m_scale = marker ? 1.0 : factor;
}

void CEngNum::MakeExponentText() {
    m_exponentText = m_exponent == 0 ? std::string() : ExponentText(m_exponent);
}

void CEngNum::MakePrefixText() {
    switch (m_exponent) {
    case -12: m_prefixText = "p"; break;
    case -9: m_prefixText = "n"; break;
    case -6: m_prefixText = "\u00b5"; break;
    case -3: m_prefixText = "m"; break;
    case 0: m_prefixText.clear(); break;
    case 3: m_prefixText = "k"; break;
    case 6: m_prefixText = "M"; break;
    case 9: m_prefixText = "G"; break;
    case 12: m_prefixText = "T"; break;
    // An exponent outside the table, such as 15, becomes "e15". Its length is what PrefixIsLetter
    // uses to tell it from a real prefix.
    default: m_prefixText = ExponentText(m_exponent); break;
    }
}

bool CEngNum::PrefixIsLetter() const {
    return CharCount(m_prefixText) <= 1;
}

// The finer of the two resolutions wins when both are set. Reference 12000 with relative
// resolution 0.0001 and scale 0.001 gives 0.0012, hence three decimals.
double CEngNum::ScaledStep() const {
    double r;
    if (m_absoluteResolution > 0 && m_relativeResolution > 0)
        r = std::fmin(m_absoluteResolution, m_relativeResolution * m_reference);
    else if (m_absoluteResolution > 0)
        r = m_absoluteResolution;
    else
        r = m_relativeResolution * m_reference;
    return r * m_scale;
}

std::string CEngNum::FormatFixed(double value, int decimals) {
    return plat::formatC("%.*f", decimals, value);
}

std::string CEngNum::Format(double value, bool bTrim) const {
    if (value == 0) return "0.0";
    if (!std::isfinite(value)) return "inf.";
    std::string text = FormatFixed(value * m_scale, DecimalsForStep(ScaledStep()));
    if (bTrim) TrimZeros(text);
    return text;
}

std::string CEngNum::FormatRounded(double a, double b, bool bTrim) const {
    if (a + b == 0) return "0.0";
    if (!std::isfinite(a) || !std::isfinite(b)) return "inf.";
    // The rounding step follows the same thresholds as DecimalsForStep, so each addend is rounded
    // to the last digit shown. At scale 1 and step 0.1, 1.26 + 1.26 becomes 1.3 + 1.3 = 2.6, where
    // the plain sum would show 2.5.
    const double r = ScaledStep();
    double q;
    if (r >= 1) q = 1;
    else if (r >= 0.1) q = 0.1;
    else if (r >= 0.01) q = 0.01;
    else if (r >= 0.001) q = 0.001;
    else if (r >= 0.0001) q = 0.0001;
    else if (r >= 0.00001) q = 0.00001;
    else q = 0.000001;
    const double ra = RoundHalfAway(a * m_scale / q);
    const double rb = RoundHalfAway(b * m_scale / q);
    // Divides the scale out again because Format multiplies by it.
    return Format((ra + rb) * q / m_scale, bTrim);
}

// The exponent appears once, either here or in GetUnitPrefix. Exponent 3 gives the prefix "k" if
// the unit allows prefixes and the suffix "e3" if not; exponent 15 is a suffix in both cases.
std::string CEngNum::GetExponentSuffix() const {
    if (m_unit.IsPrefixAllowed())
        return PrefixIsLetter() ? std::string() : m_prefixText;
    return m_exponentText;
}

std::string CEngNum::GetUnitPrefix() const {
    if (m_unit.IsPrefixAllowed() && PrefixIsLetter()) return m_prefixText;
    return std::string();
}

std::string CEngNum::GetUnit() const {
    return m_unit.GetText();
}

std::string CEngNum::FormatWithUnit(double value, bool bUnit, bool bTrim) const {
    const std::string number = Format(value, bTrim);
    const std::string unit = GetUnitPrefix() + GetUnit();
    if (bUnit && !unit.empty()) {
        // Zero needs no exponent suffix, but the prefix stays so that it matches the other labels
        // on the scale.
        if (value == 0) return number + " " + unit;
        return number + GetExponentSuffix() + " " + unit;
    }
    if (value == 0) return number;
    return number + GetExponentSuffix();
}

std::string CEngNum::FormatRoundedWithUnit(double a, double b, bool bUnit, bool bTrim) const {
    const std::string number = FormatRounded(a, b, bTrim);
    const std::string unit = GetUnitPrefix() + GetUnit();
    if (bUnit && !unit.empty()) return number + GetExponentSuffix() + " " + unit;
    return number + GetExponentSuffix();
}

void CEngNum::TrimZeros(std::string& text) {
    if (text.find('.') == std::string::npos) return;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
}

// Ignores the trim flag: six decimals are written and insignificant zeros always removed. Zero
// therefore reads "0" here, not "0.0".
std::string CEngNumPreferred::Format(double value, bool /*bTrim*/) const {
    if (!std::isfinite(value)) return "inf.";
    std::string text = FormatFixed(RoundToPreferredNumber(value) * m_scale, 6);
    TrimZeros(text);
    return text;
}

double CEngNumPreferred::RoundToPreferredNumber(double x) {
    static const double kSteps[20] = {1.0, 1.12, 1.25, 1.4, 1.6, 1.8, 2.0, 2.25, 2.5, 2.8,
                                      3.15, 3.5, 4.0, 4.5, 5.0, 5.6, 6.3, 7.1, 8.0, 8.9};
    // log10 of zero or of a negative value has no index; such a value never
    // is a frequency, so it snaps to 0.
    if (!std::isfinite(x) || !(x > 0)) return 0.0;
    // Rounds to the nearest twentieth of a decade. For 0.5, n is -6, which the correction below
    // turns into step 14 of decade -1: 5.0 * 0.1.
    const int n = static_cast<int>(std::floor(20 * std::log10(x) + 0.5));
    int step = n % 20;
    int decade = n / 20;
    if (step < 0) {
        step += 20;
        decade -= 1;
    }
    double power = 1.0;
    double base = 10.0;
    // Raises 10 to the decade by repeated squaring: decade 5 is binary 101, so 10 and 10000 are
    // multiplied. Negative decades take the reciprocal at the end.
    for (unsigned e = static_cast<unsigned>(decade < 0 ? -decade : decade); e != 0; e >>= 1) {
        if (e & 1) power *= base;
        base *= base;
    }
    if (decade < 0) power = 1.0 / power;
    return kSteps[step] * power;
}
