/*
 * Checks CFPointArray, a growable array of x/y points that can be searched by x. Lookups work from
 * a stored spacing and step, so a curve is filled first, then ComputeMinMax and ComputeXStep are
 * run, and only then do FindIndex, GetYAt, NearestX and CountInRange give useful answers. The two
 * helper functions build such prepared curves, one linear and one logarithmic. Other tests skip a
 * step on purpose, or use empty, one-point or equal-x curves, to fix the answers for those states.
 * Storage growth, editing, archiving and the text dump are covered as well.
 */
#include "common/fpoint.h"

#include <cmath>
#include <gtest/gtest.h>

#include "platform/base/error.h"

namespace {

CFPointArray linear0to100() {
    CFPointArray a;
    for (int i = 0; i <= 10; ++i) a.Add(FPOINT(10.0f * i, static_cast<float>(i * i)));
    a.ComputeMinMax();
    // The 1.0f is a fallback step for curves with fewer than two points; here the step comes from
    // the points and is 10.
    a.ComputeXStep(CFPointArray::SPACING_LINEAR, 1.0f);
    return a;
}

CFPointArray log10to1000() {
    CFPointArray a;
    a.Add(FPOINT(10, 1));
    // Equal ratios between the x values make the step constant in logarithms: ln 10 from point to
    // point.
    a.Add(FPOINT(100, 2));
    a.Add(FPOINT(1000, 6));
    a.ComputeMinMax();
    a.ComputeXStep(CFPointArray::SPACING_LOG, 1.0f);
    return a;
}

} // namespace

TEST(FPointArray, GrowthPolicy) {
    // The numbers fit an increment of one eighth of the old size, held between 4 and 1024: 100
    // grows by 12, 16 by 4 instead of 2, and 20000 by 1024 instead of 2500. Growth from empty is
    // exact.
    struct Case { int from, to, allocated; } cases[] = {
        {0, 3, 3}, {100, 101, 112}, {16, 17, 20}, {20000, 20001, 21024}, {8, 9, 12},
    };
    for (const auto& c : cases) {
        CFPointArray a;
        a.SetSize(c.from);
        a.SetSize(c.to);
        EXPECT_EQ(a.GetAllocatedSize(), c.allocated) << c.from << " -> " << c.to;
        EXPECT_EQ(a.GetSize(), c.to);
    }
    CFPointArray fixed;
    // Stores a grow-by of 50; the default rule would have led to 14 instead of 60.
    fixed.SetSize(10, 50);
    fixed.SetSize(11);
    EXPECT_EQ(fixed.GetAllocatedSize(), 60);   // stored grow-by wins
}

TEST(FPointArray, GrowingKeepsPointsAndZeroesNewOnes) {
    CFPointArray a;
    a.SetSize(4);
    for (int i = 0; i < 4; ++i) a[i] = FPOINT(1.0f + i, 2.0f + i);
    a.SetSize(2);
    a.SetSize(3);   // within the allocation: the revived point is zeroed
    EXPECT_EQ(a[2].x, 0.0f);
    // 40 points exceed the allocation, so the old points have to survive a move to new memory.
    a.SetSize(40);
    EXPECT_EQ(a[1].x, 2.0f);
    EXPECT_EQ(a[1].y, 3.0f);
    EXPECT_EQ(a[39].y, 0.0f);
    a.SetSize(0);
    EXPECT_EQ(a.GetAllocatedSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST(FPointArray, FindIndexLinear) {
    const CFPointArray a = linear0to100();
    EXPECT_FLOAT_EQ(a.GetXStep(), 10.0f);
    // The position is (x - first x) / step: 15 gives 1.5, which is cut to 1 or rounded to 2. A
    // value slightly below the range, -3, goes to index 0 without the flag, while -12 sets it. The
    // huge values must be limited to the ends, since their positions do not fit an int.
    struct Case { float x; bool round; int index; int oor; } cases[] = {
        {14.9f, false, 1, 0}, {14.9f, true, 1, 0}, {15.0f, false, 1, 0}, {15.0f, true, 2, 0},
        {-3.0f, false, 0, 0}, {-3.0f, true, 0, 0}, {-12.0f, false, 0, 1}, {120.0f, false, 10, 1},
        {100.0f, true, 10, 0}, {1e30f, true, 10, 1}, {-1e30f, false, 0, 1},
    };
    for (const auto& c : cases) {
        // 7 is neither of the expected values, so a flag that was not written would show.
        i32 oor = 7;
        EXPECT_EQ(a.FindIndex(c.x, c.round, &oor), c.index) << c.x << " round " << c.round;
        EXPECT_EQ(oor, c.oor) << c.x << " round " << c.round;
    }
    // The points at 30, 40 and 50 lie inside.
    EXPECT_EQ(a.CountInRange(25, 55), 3);
    EXPECT_EQ(a.CountInRange(101, 200), 0);
    EXPECT_EQ(a.CountInRange(-50, -1), 0);
    EXPECT_FLOAT_EQ(a.NearestX(26), 30.0f);
    // Without interpolation the nearest point answers: 26 goes to x = 30, whose y is 9.
    EXPECT_FLOAT_EQ(a.GetYAt(26, false), 9.0f);
    EXPECT_FLOAT_EQ(a.GetYAt(25, true), 4.0f + 0.5f * 5.0f);
    EXPECT_FLOAT_EQ(a.GetYAt(100, true), 100.0f);   // the last point answers its own y
}

TEST(FPointArray, LogarithmicSpacing) {
    const CFPointArray a = log10to1000();
    EXPECT_EQ(a.GetXSpacing(), CFPointArray::SPACING_LOG);
    EXPECT_NEAR(a.GetXStep(), std::log(10.0), 1e-6);
    EXPECT_EQ(a.FindIndex(316, false), 1);
    // ln(31.6) / ln(10) is about 1.5, so the value lies halfway between y = 2 and y = 6.
    EXPECT_NEAR(a.GetYAt(316, true), 4.0f, 0.01f);
    EXPECT_EQ(a.FindIndex(0.0f, true), 0);   // below the log floor: index 0 without computing

    CFPointArray zeroFirst;
    zeroFirst.Add(FPOINT(0, 0));
    zeroFirst.Add(FPOINT(10, 0));
    zeroFirst.ComputeXStep(CFPointArray::SPACING_LINEAR, 1.0f);
    // A first x of 0 has no logarithm, so the request is ignored and the linear spacing and step
    // stay.
    zeroFirst.ComputeXStep(CFPointArray::SPACING_LOG, 1.0f);
    EXPECT_EQ(zeroFirst.GetXSpacing(), CFPointArray::SPACING_LINEAR);
    EXPECT_FLOAT_EQ(zeroFirst.GetXStep(), 10.0f);
}

TEST(FPointArray, OnePointDefaultSteps) {
    CFPointArray a;
    a.Add(FPOINT(3, 4));
    a.ComputeXStep(CFPointArray::SPACING_LINEAR, 5.0f);
    EXPECT_FLOAT_EQ(a.GetXStep(), 5.0f);
    a.ComputeXStep(CFPointArray::SPACING_LOG, 5.0f);
    // A single point gives no distance, so the default step is used, as its logarithm for log
    // spacing.
    EXPECT_NEAR(a.GetXStep(), std::log(5.0), 1e-6);
    i32 oor = 9;
    EXPECT_EQ(a.FindIndex(1000, true, &oor), 0);
    EXPECT_EQ(oor, 9);   // a one-point curve does not touch the flag
}

// Curves without a usable index answer 0 and never read before the first point
// (the sanitizer build turns such a read into a failure).
TEST(FPointArray, NoIndexAnswersWithoutReading) {
    CFPointArray empty;
    empty.ComputeXStep(CFPointArray::SPACING_LINEAR, 2.0f);
    EXPECT_FLOAT_EQ(empty.GetXStep(), 2.0f);
    i32 oor = 0;
    // -1 means that there is no index; the calls below must turn it into 0 rather than use it as a
    // subscript.
    EXPECT_EQ(empty.FindIndex(5, true, &oor), -1);
    EXPECT_EQ(oor, 1);
    EXPECT_EQ(empty.GetYAt(5, false), 0.0f);
    EXPECT_EQ(empty.GetYAt(5, true), 0.0f);
    EXPECT_EQ(empty.NearestX(5), 0.0f);
    EXPECT_EQ(empty.CountInRange(0, 0), 0);
    EXPECT_EQ(empty.Interpolate(0, 1), 0.0f);

    CFPointArray unspaced;
    unspaced.Add(FPOINT(1, 1));
    unspaced.Add(FPOINT(2, 2));
    // The limits alone are not enough: without ComputeXStep the spacing is unset and lookups find
    // nothing.
    unspaced.ComputeMinMax();
    EXPECT_EQ(unspaced.FindIndex(1.5f, true), -1);
    EXPECT_EQ(unspaced.GetYAt(1.5f, true), 0.0f);
    EXPECT_EQ(unspaced.NearestX(1.5f), 0.0f);
    EXPECT_EQ(unspaced.CountInRange(1, 2), 0);
}

TEST(FPointArray, ZeroStepDoesNotDivide) {
    CFPointArray a;
    // Equal x values make the step 0, and a lookup that divided by it would get infinity or NaN.
    for (int i = 0; i < 3; ++i) a.Add(FPOINT(7, 1.0f + i));
    a.ComputeMinMax();
    a.ComputeXStep(CFPointArray::SPACING_LINEAR, 1.0f);
    ASSERT_EQ(a.GetXStep(), 0.0f);
    EXPECT_EQ(a.FindIndex(7, true), 0);
    EXPECT_EQ(a.FindIndex(9, false), 0);
    EXPECT_EQ(a.GetYAt(9, true), 1.0f);
    a.ComputeXStep(CFPointArray::SPACING_LOG, 1.0f);   // ln(7 / 7) = 0
    EXPECT_EQ(a.FindIndex(20, true), 0);
    EXPECT_TRUE(std::isfinite(a.GetYAt(20, true)));
}

TEST(FPointArray, InsertRemovePeakHoldCopy) {
    CFPointArray a;
    for (int i = 0; i < 4; ++i) a.Add(FPOINT(float(i), float(i)));
    a.InsertAt(1, FPOINT(9, 9), 2);
    ASSERT_EQ(a.GetSize(), 6);
    const float xs[] = {0, 9, 9, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i].x, xs[i]);
    a.RemoveAt(1, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i].x, float(i));
    // The source is the array being grown, so its points must be read correctly even if the
    // storage moves or shifts.
    a.InsertArrayAt(4, a);
    EXPECT_EQ(a.GetSize(), 8);
    EXPECT_EQ(a[5].x, 1.0f);
    // A count beyond the end is limited to the four points that are left.
    a.RemoveAt(4, 100);
    a.FreeExtra();
    EXPECT_EQ(a.GetAllocatedSize(), 4);

    CFPointArray b;
    b.Add(FPOINT(0, 5));
    b.Add(FPOINT(1, -5));
    // The result counts the points compared, not those raised: b has two, yet only the first lifts
    // its y, from 0 to 5.
    EXPECT_EQ(a.PeakHold(b), 2);
    EXPECT_EQ(a[0].y, 5.0f);
    EXPECT_EQ(a[1].y, 1.0f);
    EXPECT_EQ(a[2].y, 2.0f);

    CFPointArray c = linear0to100();
    c.Copy(a);
    EXPECT_EQ(c.GetSize(), 4);
    EXPECT_EQ(c[0].y, 5.0f);
    // Copying an empty array also clears the limits, step and spacing of the earlier curve.
    c.Copy(CFPointArray());
    EXPECT_EQ(c.GetSize(), 0);
    EXPECT_EQ(c.GetXStep(), 0.0f);
    EXPECT_EQ(c.GetXSpacing(), 0);
    EXPECT_EQ(c.GetXMax(), 0.0f);
}

TEST(FPointArray, ArchiveRoundTripAndDamage) {
    CFPointArray a = linear0to100();
    std::vector<u8> bytes;
    a.Serialize(bytes);
    // A two-byte count and two floats per point, 90 bytes here.
    ASSERT_EQ(bytes.size(), 2u + 11 * 8);
    EXPECT_EQ(bytes[0], 11);
    EXPECT_EQ(bytes[1], 0);
    // x of point 1 is 10.0f = 0x41200000, little-endian
    EXPECT_EQ(bytes[2 + 8 + 3], 0x41);
    EXPECT_EQ(bytes[2 + 8 + 2], 0x20);
    CFPointArray b;
    b.Serialize(bytes.data(), bytes.size());
    ASSERT_EQ(b.GetSize(), 11);
    EXPECT_EQ(b[10].x, 100.0f);
    EXPECT_EQ(b[10].y, 100.0f);
    EXPECT_EQ(b.GetXSpacing(), 0);   // limits and spacing are not archived

    try {
        // One missing byte must raise the error before the existing points are given up.
        b.Serialize(bytes.data(), bytes.size() - 1);
        FAIL() << "short archive accepted";
    } catch (const plat::ErrorId& e) {
        EXPECT_EQ(e.id(), 5027);
    }
    EXPECT_EQ(b.GetSize(), 11);   // nothing lost

    CFPointArray big;
    // 70000 does not fit the 16-bit count, so 65535 points are written.
    big.SetSize(70000);
    std::vector<u8> bigBytes;
    big.Serialize(bigBytes);
    EXPECT_EQ(bigBytes.size(), 2u + 65535u * 8u);   // the count and the points agree
}

TEST(FPointArray, DumpText) {
    CFPointArray a;
    a.Add(FPOINT(1.5f, -2));
    // Floats are printed with six decimals, and each coordinate has its own tabbed line.
    EXPECT_EQ(a.Dump(), "with 1 elements\n\t[0].x = 1.500000\n\t[0].y = -2.000000\n");
}
