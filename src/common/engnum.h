#pragma once
// Engineering-notation number texts: a value scaled by a power of ten that is
// a multiple of three, with as many decimals as the wanted resolution needs,
// followed by an SI prefix and a unit ("12.345 kHz", "340 mV"). A formatter
// chooses its scale once from a reference value (such as the larger end of an
// axis) and then formats any number of values on that scale, so all labels of
// one axis share one prefix.
#include <string>

#include "common/unitstr.h"

class CEngNum {
public:
    // Reference 1, prefix-free range (1, 1000), relative resolution 1e-4, no unit.
    CEngNum();
    virtual ~CEngNum() = default;

    // Sets up the scale. The absolute resolution is the smallest step that must
    // still show (0 = none), the relative one a fraction of the reference
    // (0 = none). A reference strictly between low and high keeps exponent 0.
    void Set(double reference, double low, double high, double absoluteResolution,
             double relativeResolution, const CUnitStr& unit);
    // Re-chooses the scale for a new reference, keeping range, resolutions and unit.
    void SetValue(double reference);

    // The number alone, on this formatter's scale. 0 gives "0.0", a value
    // that is not finite "inf.".
    virtual std::string Format(double value, bool bTrim) const;
    // a + b, each first rounded (half away from zero) to the shown step, so
    // that a sum of rounded readouts adds up in the text.
    virtual std::string FormatRounded(double a, double b, bool bTrim) const;

    // Number, exponent suffix, a blank, prefix and unit.
    std::string FormatWithUnit(double value, bool bUnit, bool bTrim) const;
    // The same for a rounded sum; a zero sum keeps the exponent suffix.
    std::string FormatRoundedWithUnit(double a, double b, bool bUnit, bool bTrim) const;

    // The pieces, for captions built by the caller ("%s [ %s%s ]").
    std::string GetExponentSuffix() const;
    std::string GetUnitPrefix() const;
    std::string GetUnit() const;

    // Removes insignificant zeros of a fixed-point number text:
    // "12.500" -> "12.5", "3.000" -> "3"; a text without a point stays.
    static void TrimZeros(std::string& text);

    int GetExponent() const { return m_exponent; }
    double GetScale() const { return m_scale; }
    double GetReference() const { return m_reference; }
    const std::string& GetPrefixText() const { return m_prefixText; }
    // What the graph views read of a formatter: the exponent text ("e3",
    // empty at exponent 0), the unit with its prefix flag, the prefix-free
    // range and the two resolutions (the absolute one as stored, slightly
    // above the one given so that a step equal to it still shows).
    const std::string& GetExponentText() const { return m_exponentText; }
    const CUnitStr& GetUnitStr() const { return m_unit; }
    bool IsPrefixAllowed() const { return m_unit.IsPrefixAllowed(); }
    double GetRangeLow() const { return m_low; }
    double GetRangeHigh() const { return m_high; }
    double GetAbsoluteResolution() const { return m_absoluteResolution; }
    double GetRelativeResolution() const { return m_relativeResolution; }

protected:
    // The shown step in scaled units (resolution times scale).
    double ScaledStep() const;
    // value formatted with "%.<decimals>f" in the C locale.
    static std::string FormatFixed(double value, int decimals);

    double m_reference = 1.0;
    int m_exponent = 0;
    double m_scale = 1.0;
    std::string m_prefixText;
    std::string m_exponentText;
    CUnitStr m_unit;
    double m_low = 1.0;
    double m_high = 1000.0;
    double m_absoluteResolution = 0.0;
    double m_relativeResolution = 0.0001;

private:
    void ChooseExponent();
    void MakeExponentText();
    void MakePrefixText();
    // True when the prefix text is a single prefix letter (or empty), not an
    // "e<n>" text for an exponent outside the prefix table.
    bool PrefixIsLetter() const;
};

// Formats frequencies snapped to 20 preferred values per decade (1, 1.12,
// 1.25, ... 8.9), as used for third-octave centre frequencies.
class CEngNumPreferred : public CEngNum {
public:
    std::string Format(double value, bool bTrim) const override;

    // The nearest of the 20 preferred values per decade; 0 for a value that
    // is not finite, zero or negative.
    static double RoundToPreferredNumber(double x);
};
