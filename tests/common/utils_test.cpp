/*
 * Checks number rounding, number texts, small string helpers, busy waits and text measuring. Most
 * tests run a table of inputs, with zero, infinity and NaN among them, since these take their own
 * paths. Two exponent values act as markers: GetEngExponent reports 308 for infinity and NaN and
 * -307 for zero, while the formatting functions take 308 as a request to choose the exponent
 * themselves. The wait tests run on a virtual clock that moves on with each counter reading, so
 * they need no real time and can count the readings.
 */
#include "common/utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/logfont.h"
#include "platform/system/clock.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

TEST(Rounding, NiceNumbers) {
    struct Case {
        double x;
        bool up;
        double expected;
    };
    // Up and down refer to the magnitude, so -7.5 goes up to -8. The grid gets finer for small
    // leading digits: 1234 is 1.234 times 1000 and goes up to 1.4, hence 1400, while 2.2 goes to
    // 2.5 and 0.37 to 0.4. Zero, infinity and NaN give 0.
    const Case cases[] = {
        {0.37, true, 0.4},  {0.37, false, 0.3}, {1.0, true, 1.0},   {1.0, false, 1.0},   {-7.5, true, -8.0},
        {-7.5, false, -7.0}, {1.1, true, 1.2},  {1.1, false, 1.0},  {2.2, true, 2.5},    {2.2, false, 2.0},
        {9.5, true, 10.0},  {10.0, true, 10.0}, {10.0, false, 10.0}, {1234.0, true, 1400.0}, {0.0021, false, 0.002},
        {0.0, true, 0.0},   {kInf, true, 0.0},  {kNaN, false, 0.0},
    };
    // The tolerance is relative above 1 and absolute below, so an expected 0 can be compared too.
    for (const Case& c : cases)
        EXPECT_NEAR(RoundToNiceNumber(c.x, c.up), c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected)))
            << c.x << (c.up ? " up" : " down");
}

TEST(Rounding, OneTwoFiveSteps) {
    struct Case {
        double x, expected;
        int digit;
    };
    // The digit is the leading digit of the result, not of the input: 5.01 goes up to 10 and
    // reports 1. The sign is kept and the magnitude grows, so -3 becomes -5.
    const Case cases[] = {{1.0, 1.0, 1}, {0.03, 0.05, 5}, {1200.0, 2000.0, 2}, {2.0, 2.0, 2},
                          {5.01, 10.0, 1}, {-3.0, -5.0, 5}, {0.15, 0.2, 2}};
    for (const Case& c : cases) {
        int digit = -1;
        EXPECT_NEAR(RoundUpTo125Step(c.x, &digit), c.expected, 1e-12 * std::fabs(c.expected)) << c.x;
        EXPECT_EQ(digit, c.digit) << c.x;
    }
    EXPECT_NEAR(RoundUpTo125Step(7.0), 10.0, 1e-12);
    for (double x : {0.0, kInf, kNaN}) {
        // 99 is a value the function would not store, so it shows that the output stays untouched
        // when there is no step to report.
        int digit = 99;
        EXPECT_EQ(RoundUpTo125Step(x, &digit), 0.0);
        EXPECT_EQ(digit, 99) << "no digit stored for " << x;
    }
}

TEST(EngExponent, ExponentsAndMarkers) {
    struct Case {
        double x;
        int exponent;
        double factor;
    };
    // Exponents are multiples of three, chosen so that the magnitude times the factor lies between
    // the two limits: 2e-7 times 1e9 is 200, with exponent -9. Zero, infinity and NaN are left
    // unscaled with factor 1.
    const Case cases[] = {
        {0.5, -3, 1000.0},   {5000.0, 3, 0.001}, {999.5, 0, 1.0},     {-5000.0, 3, 0.001}, {-5.0, 0, 1.0},
        {1.0, 0, 1.0},       {2e-7, -9, 1e9},    {1e6, 6, 1e-6},      {kInf, 308, 1.0},    {kNaN, 308, 1.0},
        {0.0, -307, 1.0},
    };
    for (const Case& c : cases) {
        int e = 12345;
        EXPECT_NEAR(GetEngExponent(&e, c.x, 1.0, 999.999), c.factor, 1e-12 * c.factor) << c.x;
        EXPECT_EQ(e, c.exponent) << c.x;
    }
}

TEST(NumberTexts, Formatting) {
    std::string s;
    EXPECT_TRUE(FormatScaledNumber(s, 0.0, 3, 0.0));
    EXPECT_EQ(s, "0.000");
    // The result false says that the text is a fixed one without a scaled number, as for the zero
    // marker here and for infinity below.
    EXPECT_FALSE(FormatScaledNumber(s, 0.0, -307, 0.0));
    EXPECT_EQ(s, "0.0");
    EXPECT_FALSE(FormatScaledNumber(s, kInf, 0, 0.0));
    EXPECT_EQ(s, "inf");
    EXPECT_TRUE(FormatScaledNumber(s, -1234.5, 3, 0.0));
    EXPECT_EQ(s, "-1.234");
    EXPECT_TRUE(FormatScaledNumber(s, 0.25, -3, 0.01));   // resolution scaled with the value: 10
    EXPECT_EQ(s, "250");
    EXPECT_TRUE(FormatScaledNumber(s, 0.0123, 308, 0.0));   // automatic exponent -3
    EXPECT_EQ(s, "12.30");

    FormatNumberWithUnit(s, "Hz", 0.0, 308, 0.0);
    EXPECT_EQ(s, "0.0 Hz");
    // The blank before the unit stays even when the unit is empty.
    FormatNumberWithUnit(s, "", 0.0, -307, 0.0);
    EXPECT_EQ(s, "0.0 ");
    FormatNumberWithUnit(s, "Hz", 1500.0, 308, 0.0);
    EXPECT_EQ(s, "1.500e3 Hz");
    // The resolution decides the decimals: 0.0001 scaled by 1000 is 0.1, so 2.5 gets one decimal
    // instead of the usual four significant digits.
    FormatNumberWithUnit(s, "m/s", 0.0025, -3, 0.0001);
    EXPECT_EQ(s, "2.5e-3 m/s");
    // NaN gives the same text as infinity, and the unit is dropped.
    FormatNumberWithUnit(s, "V", kNaN, 308, 0.0);
    EXPECT_EQ(s, "inf");

    struct Case {
        double value;
        const char* text;
    };
    const Case eng[] = {{1500.0, "1.500e3"}, {12.5, "12.50"}, {0.0, "0.0 "}, {kInf, "inf"},
                        {250.0, "250.0"},    {-0.002, "-2.000e-3"}, {3.0, "3.000"}};
    for (const Case& c : eng) {
        FormatEngNumber(s, c.value);
        EXPECT_EQ(s, c.text) << c.value;
    }
}

TEST(NumberTexts, TrimRemovesInsignificantZeros) {
    // Zeros go only after a decimal point and at the front of the exponent, so "100" stays whole.
    // The point goes when no decimals are left, the exponent keeps at least one digit, and text
    // behind the number survives.
    const std::pair<const char*, const char*> cases[] = {
        {"1.5e-005", "1.5e-5"}, {"2e+000", "2e+0"}, {"1.500e+3", "1.5e+3"}, {"2.000e+3", "2e+3"},
        {"12.500", "12.5"},     {"3.000", "3"},     {"100", "100"},         {"1e+6", "1e+6"},
        {"1.25e+010", "1.25e+10"}, {"0.0", "0"},    {"abc", "abc"},         {"5.0e+00 Hz", "5e+0 Hz"},
    };
    for (const auto& [in, out] : cases) {
        std::string s = in;
        TrimNumberString(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(Helpers, ClampAndAmpersands) {
    EXPECT_EQ(ClampToPositive(2.0), 2.0);
    EXPECT_EQ(ClampToPositive(1e-10), 1e-10);
    EXPECT_EQ(ClampToPositive(0.0), 1e-10);
    EXPECT_EQ(ClampToPositive(-5.0), 1e-10);
    // NaN passes through unchanged instead of being raised to the lower limit of 1e-10.
    EXPECT_TRUE(std::isnan(ClampToPositive(kNaN)));

    // A pair becomes one ampersand and a single one is dropped. In "a&&&b" the first two give "&"
    // and the third disappears.
    const std::pair<const char*, const char*> cases[] = {
        {"&Velocity", "Velocity"}, {"Save && Exit", "Save & Exit"}, {"a&&&b", "a&b"}, {"end&", "end"}, {"plain", "plain"}};
    for (const auto& [in, out] : cases) {
        std::string s = in;
        RemoveAmpersands(s);
        EXPECT_EQ(s, out) << in;
    }
}

class BusyWait : public ::testing::Test {
protected:
    void SetUp() override { plat::Clock::setVirtual(true, 1000000); }
    // The virtual setting belongs to the clock, not to the fixture, so it must be switched off or
    // it would carry over to later tests.
    void TearDown() override { plat::Clock::setVirtual(false); }
    static constexpr i64 kReadStep = 10;   // the virtual clock's default: 1 us per read
};

// Clock::now() looks at the time without moving it, whereas a counter reading advances it. Equal
// values therefore prove that waits of 49 us return without a single reading.
TEST_F(BusyWait, ShortWaitsReadNoCounter) {
    const i64 before = plat::Clock::now();
    WaitMicroseconds(49);
    WaitMicrosecondsSince(49, 0);
    EXPECT_EQ(plat::Clock::now(), before);
}

TEST_F(BusyWait, WaitsTheRequestedTime) {
    const i64 before = plat::Clock::now();
    WaitMicroseconds(500);
    const i64 waited = plat::Clock::now() - before;
    EXPECT_GE(waited, plat::Clock::fromUs(500));
    // Two readings of slack: one for fetching the start and one by which the last reading may
    // overshoot.
    EXPECT_LE(waited, plat::Clock::fromUs(500) + 2 * kReadStep);
}

TEST_F(BusyWait, SinceAPassedMomentReadsOnce) {
    const u32 start = u32(plat::Clock::counter());
    // 2 ms have gone by, more than the 1000 us asked for, so the first reading must end the wait.
    plat::Clock::advance(plat::Clock::fromMs(2));
    const i64 before = plat::Clock::now();
    WaitMicrosecondsSince(1000, start);
    EXPECT_EQ(plat::Clock::now() - before, kReadStep) << "one counter reading";
}

TEST_F(BusyWait, SinceEndsRelativeToTheStart) {
    const u32 start = u32(plat::Clock::counter());
    // 300 of the 1000 us are used up before the call, so only about 700 remain to be waited.
    plat::Clock::advance(plat::Clock::fromUs(300));
    WaitMicrosecondsSince(1000, start);
    // The start holds only the low 32 bits of the counter; subtracting in u32 gives the right
    // distance even across a wrap.
    const i64 sinceStart = i64(u32(u32(plat::Clock::now()) - start));
    EXPECT_GE(sinceStart, plat::Clock::fromUs(1000));
    EXPECT_LE(sinceStart, plat::Clock::fromUs(1000) + 2 * kReadStep);
}

TEST_F(BusyWait, LowWordWrapIsHandled) {
    // The low word overflows after 200 ticks, while 100 us take 1000, so the wait has to compare
    // differences and not absolute counter values. The check itself uses the full 64-bit time.
    plat::Clock::setVirtual(true, (i64(1) << 32) - 200);   // wraps during the wait
    const i64 before = plat::Clock::now();
    WaitMicroseconds(100);
    const i64 waited = plat::Clock::now() - before;
    EXPECT_GE(waited, plat::Clock::fromUs(100));
    EXPECT_LE(waited, plat::Clock::fromUs(100) + 2 * kReadStep);
}

} // namespace

TEST(TextExtentInFont, MeasuresInTheGivenFontAndRestoresTheContextsFont) {
    plat::Bitmap bitmap(200, 50);
    plat::Dc dc(bitmap);
    plat::LogFont big;
    big.height = -24;
    big.setFace("Arial");
    const int shown = 1, hidden = 0;
    const plat::Size before = dc.textExtent("Frequency");

    const plat::Size extent = GetTextExtentInFont(&dc, &big, &shown, "Frequency");
    EXPECT_GT(extent.cy, before.cy);
    EXPECT_GT(extent.cx, before.cx);
    EXPECT_EQ(dc.textExtent("Frequency").cx, before.cx);   // the context's font is back

    // Cross-check: with the font selected by hand, the context must measure the same width as the
    // helper did. The previous font is put back afterwards.
    const plat::LogFont previous = dc.selectFont(big);
    EXPECT_EQ(dc.textExtent("Frequency").cx, extent.cx);
    dc.selectFont(previous);

    // A flag of zero or an empty text gives an extent of 0 by 0, so hidden labels take up no room.
    for (const auto& [show, text] : {std::pair{&hidden, "Frequency"}, std::pair{&shown, ""}}) {
        const plat::Size none = GetTextExtentInFont(&dc, &big, show, text);
        EXPECT_EQ(none.cx, 0);
        EXPECT_EQ(none.cy, 0);
    }
}
