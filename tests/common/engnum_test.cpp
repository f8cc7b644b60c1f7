#include "common/engnum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

CUnitStr Unit(int code) {
    CUnitStr u;
    u.Set(code);
    return u;
}

constexpr int kNone = 0, kHz = 1, kV = 7, kDb = 9;
const double kInf = std::numeric_limits<double>::infinity();

CEngNum Formatter(double reference, double abs, double rel, int unit,
                  double low = 1.0, double high = 1000.0) {
    CEngNum f;
    f.Set(reference, low, high, abs, rel, Unit(unit));
    return f;
}

struct ExponentCase {
    double reference;
    int exponent;
    const char* prefix;
};

TEST(EngNum, ExponentAndPrefixFromReference) {
    const ExponentCase cases[] = {
        {500, 0, ""},       {1000, 3, "k"},   {1, 0, ""},        {999.999, 0, ""},
        {0, 0, ""},         {kInf, 0, ""},    {12345, 3, "k"},   {0.5, -3, "m"},
        {-2000, 3, "k"},    {-5, 0, ""},      {340e-6, -6, "\u00b5"}, {2e-9, -9, "n"},
        {1e-12, -12, "p"},  {5e6, 6, "M"},    {7e9, 9, "G"},     {1e13, 12, "T"},
        {2e-15, -15, "e-15"}, {3e16, 15, "e15"}, {1e-18, -18, "e-18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const CEngNum f = Formatter(c.reference, 0, 0.0001, kHz);
        EXPECT_EQ(f.GetExponent(), c.exponent);
        EXPECT_EQ(f.GetPrefixText(), c.prefix);
        if (c.exponent != 0) {   // the reference lands in [1, 1000)
            EXPECT_GE(std::fabs(c.reference) * f.GetScale(), 1.0);
            EXPECT_LT(std::fabs(c.reference) * f.GetScale(), 1000.0);
        }
    }
}

struct FormatCase {
    double reference, abs, rel;
    int unit;
    double value;
    bool bUnit, bTrim;
    const char* text;
};

TEST(EngNum, FormatWithUnitTable) {
    const FormatCase cases[] = {
        // The step 1.2345 Hz is 0.0012345 kHz: three decimals.
        {12345, 0, 0.0001, kHz, 12345, true, false, "12.345 kHz"},
        {12345, 0, 0.0001, kHz, 12345, false, false, "12.345"},
        // A unit without prefix takes the exponent as a suffix.
        {12345, 0, 0.0001, kDb, 12345, true, false, "12.345e3 dB"},
        {12345, 0, 0.0001, kDb, 12345, false, false, "12.345e3"},
        // Outside the prefix table the exponent goes to the number.
        {2e-15, 0, 0.0001, kHz, 2e-15, true, false, "2.0000e-15 Hz"},
        // The micro sign is one prefix letter, not an exponent text.
        {340e-6, 0, 0.0001, kV, 340e-6, true, false, "340.00 \u00b5V"},
        {340e-6, 0, 0.0001, kV, 340e-6, true, true, "340 \u00b5V"},
        {0.34, 0, 0.001, kV, 0.34, true, false, "340.0 mV"},
        // Zero: "0.0" and the unit with its prefix, never an exponent.
        {12345, 0, 0.0001, kHz, 0, true, true, "0.0 kHz"},
        {12345, 0, 0.0001, kDb, 0, true, false, "0.0 dB"},
        {12345, 0, 0.0001, kDb, 0, false, false, "0.0"},
        {12345, 0, 0.0001, kHz, kInf, true, false, "inf. kHz"},
        // Values on the reference's scale, also negative ones.
        {12345, 0, 0.0001, kHz, -250, true, false, "-0.250 kHz"},
        {12345, 0, 0.0001, kHz, 123456, true, false, "123.456 kHz"},
        // A negative reference gives a negative step: six decimals.
        {-12345, 0, 0.0001, kHz, -12345, true, false, "-12.345000 kHz"},
        // 999.95 on a scale kept at exponent 0 rounds up to 1000.0, no re-scaling.
        {999.95, 0, 0.001, kHz, 999.95, true, false, "1000.0 Hz"},
        {999.95, 0, 0.0001, kHz, 999.95, true, false, "999.95 Hz"},
        {999.95, 0, 0.001, kHz, 999.94, true, false, "999.9 Hz"},
        // Resolutions: an absolute 0.1 shows one decimal; none at all six.
        {1, 0.1, 0, kNone, 2.345, true, false, "2.3"},
        {1, 0, 0, kNone, 1.5, true, false, "1.500000"},
        {1, 0, 0, kNone, 1.5, true, true, "1.5"},
        {1, 0, 0, kNone, 3, true, true, "3"},
        // Both: the smaller step wins (0.01 of 100 = 1 against 0.05).
        {100, 0.05, 0.01, kNone, 12.345, false, false, "12.35"},
        {100, 5, 0.01, kNone, 12.345, false, false, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CEngNum f = Formatter(c.reference, c.abs, c.rel, c.unit);
        EXPECT_EQ(f.FormatWithUnit(c.value, c.bUnit, c.bTrim), c.text);
    }
}

TEST(EngNum, DefaultsAndPieces) {
    CEngNum f;
    EXPECT_EQ(f.GetExponent(), 0);
    EXPECT_EQ(f.Format(12.3456, false), "12.3456");   // step 1e-4
    f.SetValue(12345);                                  // no unit: exponent as suffix
    EXPECT_EQ(f.GetExponentSuffix(), "e3");
    EXPECT_EQ(f.GetUnitPrefix(), "");
    EXPECT_EQ(f.FormatWithUnit(12345, true, false), "12.345e3");

    const CEngNum hz = Formatter(12345, 0, 0.0001, kHz);
    EXPECT_EQ(hz.GetExponentSuffix(), "");
    EXPECT_EQ(hz.GetUnitPrefix(), "k");
    EXPECT_EQ(hz.GetUnit(), "Hz");
    const CEngNum tiny = Formatter(2e-15, 0, 0.0001, kHz);
    EXPECT_EQ(tiny.GetExponentSuffix(), "e-15");
    EXPECT_EQ(tiny.GetUnitPrefix(), "");
}

TEST(EngNum, SettingsReadBackForTheGraphViews) {
    CEngNum f;
    EXPECT_EQ(f.GetRangeLow(), 1.0);
    EXPECT_EQ(f.GetRangeHigh(), 1000.0);
    EXPECT_EQ(f.GetAbsoluteResolution(), 0.0);
    EXPECT_EQ(f.GetRelativeResolution(), 0.0001);
    EXPECT_FALSE(f.IsPrefixAllowed());

    f.Set(0.004, 1.0, 10000.0, 0.5, 1e100, CUnitStr(CUnitStr::kMetrePerSecond));
    EXPECT_EQ(f.GetRangeLow(), 1.0);
    EXPECT_EQ(f.GetRangeHigh(), 10000.0);
    EXPECT_DOUBLE_EQ(f.GetAbsoluteResolution(), 0.5 * 1.0001);
    EXPECT_EQ(f.GetRelativeResolution(), 1e100);
    EXPECT_TRUE(f.IsPrefixAllowed());
    EXPECT_EQ(f.GetUnitStr(), CUnitStr(CUnitStr::kMetrePerSecond));
    EXPECT_EQ(f.GetExponent(), -3);
    EXPECT_EQ(f.GetExponentText(), "e-3");
    EXPECT_EQ(f.GetPrefixText(), "m");
    // With a unit that takes a prefix the exponent text is not the suffix.
    EXPECT_EQ(f.GetExponentSuffix(), "");

    // A copy keeps everything, and a new reference keeps range and resolutions.
    CEngNum copy = f;
    copy.SetValue(5.0);
    EXPECT_EQ(copy.GetExponentText(), "");
    EXPECT_EQ(copy.GetRangeHigh(), 10000.0);
    EXPECT_DOUBLE_EQ(copy.GetAbsoluteResolution(), 0.5 * 1.0001);
    EXPECT_TRUE(copy.IsPrefixAllowed());
}

TEST(EngNum, FormatRoundedAddsRoundedParts) {
    const CEngNum f = Formatter(1, 0.1, 0, kNone);
    EXPECT_EQ(f.FormatRounded(1.04, 2.03, false), "3.0");   // 1.0 + 2.0, not 3.07 -> 3.1
    EXPECT_EQ(f.FormatRounded(1.06, 2.06, false), "3.2");   // 1.1 + 2.1
    EXPECT_EQ(f.FormatRounded(-1.05, -0.04, false), "-1.1"); // half away from zero: -1.1 + 0
    EXPECT_EQ(f.FormatRounded(1.5, -1.5, false), "0.0");
    EXPECT_EQ(f.FormatRounded(kInf, 1, false), "inf.");

    const CEngNum hz = Formatter(12345, 0, 0.0001, kHz);
    // 12.0006 + 0.3456 kHz shows 12.346 kHz; rounded first, 12.001 + 0.346.
    EXPECT_EQ(hz.FormatRoundedWithUnit(12000.6, 345.6, true, false), "12.347 kHz");
    // A zero sum keeps the exponent suffix (unlike FormatWithUnit).
    const CEngNum db = Formatter(12345, 0, 0.0001, kDb);
    EXPECT_EQ(db.FormatRoundedWithUnit(0, 0, true, false), "0.0e3 dB");
    EXPECT_EQ(db.FormatWithUnit(0, true, false), "0.0 dB");
}

TEST(EngNum, TrimZeros) {
    const std::pair<const char*, const char*> cases[] = {
        {"12.500", "12.5"}, {"3.000", "3"}, {"100", "100"}, {"-0.250", "-0.25"},
        {"0.0", "0"},       {"10.01", "10.01"}, {"", ""},
    };
    for (const auto& [in, out] : cases) {
        std::string text = in;
        CEngNum::TrimZeros(text);
        EXPECT_EQ(text, out) << in;
    }
}

TEST(EngNumPreferred, RoundToPreferredNumber) {
    const std::pair<double, double> cases[] = {
        {1000, 1000}, {2.3, 2.25}, {0.5, 0.5}, {0.9, 0.89}, {1, 1},   {31.6, 31.5},
        {3.5, 3.5},   {9.0, 8.9},  {9.5, 10},  {12.5, 12.5}, {20000, 20000}, {0.0012, 0.00125},
        {0, 0},       {-5, 0},     {kInf, 0},  {std::nan(""), 0},
    };
    for (const auto& [x, y] : cases)
        EXPECT_NEAR(CEngNumPreferred::RoundToPreferredNumber(x), y, 1e-12 * (1 + y)) << x;
}

TEST(EngNumPreferred, FormatSnapsAndAlwaysTrims) {
    CEngNumPreferred f;
    f.Set(1250, 1.0, 1000.0, 0, 0.0001, Unit(kHz));
    EXPECT_EQ(f.Format(1260, false), "1.25");
    EXPECT_EQ(f.FormatWithUnit(1260, true, false), "1.25 kHz");  // virtual Format
    EXPECT_EQ(f.FormatWithUnit(31.6, true, false), "0.0315 kHz");
    EXPECT_EQ(f.FormatWithUnit(kInf, true, false), "inf. kHz");
    EXPECT_EQ(f.Format(0, false), "0");
}

} // namespace
