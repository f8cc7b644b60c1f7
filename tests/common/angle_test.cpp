/*
 * Checks 16-bit phase arithmetic, the cosine table and the magnitude/phase number built on them. A
 * full turn is 65536 units, so 0x4000 is a quarter turn and sums wrap by losing the carry.
 * Expected values are either exact hex units or computed here in double precision, and where
 * rounding is part of the rule the comparison is exact. The table is shared by the whole process
 * and a lookup builds it when it is absent, so no test has to create it first.
 */
#include "common/angle.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <ostream>

#include "common/complex.h"

namespace {

struct PhaseCase {
    float re, im;
    u16 phase;
};

std::ostream& operator<<(std::ostream& os, const PhaseCase& c) {
    return os << "(" << c.re << ", " << c.im << ") -> " << c.phase;
}

class PhaseFromReIm : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseFromReIm, AngleAndPolarAgree) {
    const PhaseCase c = GetParam();
    // Starts from a nonzero phase, so an input that left the old value in place, such as (0, 0),
    // would show up.
    CAngle a(0x1234);
    EXPECT_EQ(a.AngleFromReIm(c.re, c.im).GetUnits(), c.phase);
    EXPECT_EQ(CPolarComplex(c.re, c.im).GetPhase().GetUnits(), c.phase);
}

// (-1, -1) lies at -24576 units, which is stored as 65536 - 24576 = 0xA000. The zero vector has no
// direction of its own; its fixed phase is 0xC000, whatever the sign of the zero real part.
INSTANTIATE_TEST_SUITE_P(Table, PhaseFromReIm,
                         ::testing::Values(PhaseCase{1, 0, 0x0000}, PhaseCase{0, 1, 0x4000}, PhaseCase{-1, 0, 0x8000},
                                           PhaseCase{0, -1, 0xC000}, PhaseCase{1, 1, 0x2000}, PhaseCase{-1, -1, 0xA000},
                                           PhaseCase{0, 0, 0xC000}, PhaseCase{-0.0f, 0, 0xC000},
                                           PhaseCase{-0.0f, 2, 0x4000},
                                           // a tiny negative phase rounds to 0, not to 0xFFFF
                                           PhaseCase{1, -1e-30f, 0x0000},
                                           // -pi (negative zero imaginary part) is 0x8000 like +pi
                                           PhaseCase{-1, -0.0f, 0x8000}));

TEST(Angle, RoundsToNearestUnitHalfUp) {
    // Phases a hundredth of a unit either side of a half unit, on both sides
    // of zero: rounding (not truncation toward zero) decides the unit.
    const double unit = std::numbers::pi / 32768.0;
    // Truncation would turn -0.51 into 0 and -100.51 into 65436; rounding gives -1, stored as
    // 0xFFFF, and -101, stored as 65435.
    const std::pair<double, u16> cases[] = {
        {100.51, 101}, {100.49, 100}, {0.49, 0}, {0.51, 1}, {-0.49, 0}, {-0.51, 0xFFFF}, {-100.49, 65436}, {-100.51, 65435},
    };
    for (const auto& [units, expected] : cases) {
        const float re = float(1000.0 * std::cos(units * unit));
        const float im = float(1000.0 * std::sin(units * unit));
        EXPECT_EQ(CAngle().AngleFromReIm(re, im).GetUnits(), expected) << units;
    }
}

TEST(Angle, MagnitudeSumsSquaresInSinglePrecision) {
    for (const auto& [re, im] : {std::pair{3.0f, 4.0f}, std::pair{0.1f, 0.7f}, std::pair{1e-3f, 12345.678f},
                                 std::pair{-2.5e10f, 7.0f}, std::pair{0.0f, 0.0f}}) {
        // The float variable drops what single precision can't hold: for (1e-3, 12345.678) the
        // small square vanishes in the sum. Only the root is taken in double.
        const float sum = re * re + im * im;
        const float expected = float(std::sqrt(double(sum)));
        // Comparing bit patterns also tells +0 from -0, which a float comparison treats as equal.
        EXPECT_EQ(std::bit_cast<u32>(CPolarComplex(re, im).GetMagnitude()), std::bit_cast<u32>(expected)) << re << "," << im;
        EXPECT_GE(CPolarComplex(re, im).GetMagnitude(), 0.0f);
    }
    EXPECT_EQ(CPolarComplex(3.0f, 4.0f).GetMagnitude(), 5.0f);
}

TEST(AngleTable, CosineAndSineLookups) {
    EXPECT_EQ(CAngle(0x8000).Cos(), -1.0f);
    EXPECT_EQ(CAngle(0x0000).Cos(), 1.0f);
    EXPECT_EQ(CAngle(0x4000).Sin(), 1.0f);
    EXPECT_EQ(CAngle(0xC000).Sin(), -1.0f);
    // cos(pi/2) rounded to a float, not 0
    EXPECT_EQ(CAngle(0x0000).Sin(), float(std::cos(std::numbers::pi / 2)));
    EXPECT_GT(CAngle(0x0000).Sin(), 6e-17f);
    EXPECT_LT(CAngle(0x0000).Sin(), 6.2e-17f);
    // Every entry is the double cosine of the signed unit, stored as float.
    const float* table = CAngleTable::Get().GetData();
    // Steps of 97 end at 65475, so the last entry gets its own check after the loop.
    for (int i = 0; i < 65536; i += 97) {
        // Indices from 0x8000 up stand for negative angles: 0xC000 becomes -16384, a quarter turn
        // backwards.
        const double s = i16(u16(i));
        EXPECT_EQ(table[i], float(std::cos(std::numbers::pi / 32768.0 * s))) << i;
    }
    EXPECT_EQ(table[65535], float(std::cos(std::numbers::pi / 32768.0 * -1.0)));
}

TEST(AngleTable, DeleteLeavesNoDanglingTable) {
    CreateAngleTable();
    const CAngleTable* first = GetAngleTable();
    ASSERT_NE(first, nullptr);
    CreateAngleTable();   // a second call keeps the table
    EXPECT_EQ(GetAngleTable(), first);
    DeleteAngleTable();
    EXPECT_EQ(GetAngleTable(), nullptr);
    DeleteAngleTable();   // harmless twice
    // A late lookup builds a fresh table instead of reading freed memory.
    EXPECT_EQ(CAngle(0x8000).Cos(), -1.0f);
    EXPECT_NE(GetAngleTable(), nullptr);
    // Removes the table that the late lookup built, so this test leaves no shared state behind.
    DeleteAngleTable();
}

TEST(Angle, ArithmeticWraps) {
    // 0xC000 + 0x8000 = 0x14000, of which the low 16 bits, 0x4000, remain.
    EXPECT_EQ((CAngle(0xC000) + CAngle(0x8000)).GetUnits(), 0x4000);
    EXPECT_EQ((CAngle(0x1000) - CAngle(0x2000)).GetUnits(), 0xF000);
    EXPECT_EQ((-CAngle(0)).GetUnits(), 0);
    EXPECT_EQ((-CAngle(0x4000)).GetUnits(), 0xC000);
    CAngle a(0x1234);
    a += CAngle(0x8000);
    a += CAngle(0x8000);
    EXPECT_EQ(a.GetUnits(), 0x1234);
    // Degrees come from the unsigned unit: 49152 * 360 / 65536 = 270, not -90.
    EXPECT_DOUBLE_EQ(CAngle(0xC000).GetDegrees(), 270.0);
}

TEST(PolarComplex, ElementRules) {
    const CPolarComplex x = CPolarComplex::FromPolar(2.0f, CAngle(0xC000));
    const CPolarComplex y = CPolarComplex::FromPolar(4.0f, CAngle(0x8000));
    EXPECT_EQ(x * y, CPolarComplex::FromPolar(8.0f, CAngle(0x4000)));
    EXPECT_EQ(x.MulConj(y), CPolarComplex::FromPolar(8.0f, CAngle(0x4000)));
    // Shows that the argument is the conjugated side: 0x8000 - 0xC000 wraps to 0xC000. The line
    // above can't tell it from a plain product, since half a turn is its own negative.
    EXPECT_EQ(y.MulConj(x), CPolarComplex::FromPolar(8.0f, CAngle(0xC000)));
    EXPECT_EQ(x / y, CPolarComplex::FromPolar(0.5f, CAngle(0x4000)));
    EXPECT_EQ(x.Conj(), CPolarComplex::FromPolar(2.0f, CAngle(0x4000)));
    EXPECT_EQ(CPolarComplex::FromReal(3.0f), CPolarComplex::FromPolar(3.0f, CAngle(0)));
    EXPECT_EQ(CPolarComplex::FromReal(-3.0f), CPolarComplex::FromPolar(3.0f, CAngle(0x8000)));
    // A real zero has phase 0, unlike the pair (0, 0), which gets 0xC000.
    EXPECT_EQ(CPolarComplex::FromReal(0.0f), CPolarComplex::FromPolar(0.0f, CAngle(0)));
    // Back to Cartesian form through the table.
    EXPECT_EQ(x.GetRe(), 2.0f * CAngle(0xC000).Cos());
    EXPECT_EQ(x.GetIm(), -2.0f);
    EXPECT_EQ(y.GetRe(), -4.0f);
}

TEST(PolarComplex, RoundTripThroughCartesian) {
    for (const auto& [re, im] : {std::pair{0.3f, -0.8f}, std::pair{-5.0f, 2.0f}, std::pair{1e4f, 1e4f}}) {
        const CPolarComplex c(re, im);
        // Rounding the phase to a unit is off by at most half a unit, about 4.8e-5 radians, so the
        // error stays near 4.8e-5 times the magnitude, half the tolerance.
        EXPECT_NEAR(c.GetRe(), re, 1e-4 * std::fabs(c.GetMagnitude()));
        EXPECT_NEAR(c.GetIm(), im, 1e-4 * std::fabs(c.GetMagnitude()));
    }
}

} // namespace
