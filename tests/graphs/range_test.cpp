// Axis ranges and their ticks: automatic and fixed linear ticks, the four
// logarithmic decade tables with their minor ticks, the linear fall-back,
// range checks and the comparison of records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "graphs/range.h"

namespace {

std::vector<float> Majors(const CAxisRange& r) {
    std::vector<float> v;
    for (int i = 0; i < r.m_nTickCount; ++i) v.push_back(r.MajorTick(i));
    return v;
}

std::vector<float> Minors(const CAxisRange& r, int i) {
    std::vector<float> v;
    for (int j = 0; j < r.MinorCount(i); ++j) v.push_back(r.MinorTick(i, j));
    return v;
}

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], std::fabs(want[i]) * 1e-5 + 1e-7) << what << " #" << i;
}

CAxisRange Linear(float min, float max, bool round, bool autoTicks = true) {
    CAxisRange r;
    return r.Init(min, max, 5, 4, round, autoTicks, CAxisRange::kLinear, 3);
}

CAxisRange Log(float min, float max) {
    CAxisRange r;
    return r.Init(min, max, 5, 4, false, true, CAxisRange::kLogarithmic, 3);
}

} // namespace

TEST(AxisRange, AutomaticLinearTicks) {
    struct Case {
        float min, max;
        bool round;
        float rMin, rMax, step;
        std::vector<float> ticks;
    };
    const Case cases[] = {
        {0, 100, false, 0, 100, 25, {0, 25, 50, 75, 100}},
        {0, 100, true, 0, 100, 25, {0, 25, 50, 75, 100}},
        {0, 1000, true, 0, 1000, 250, {0, 250, 500, 750, 1000}},
        {0, 10, false, 0, 10, 2.5f, {0, 2.5f, 5, 7.5f, 10}},
        {0, 20, true, 0, 20, 5, {0, 5, 10, 15, 20}},
        {0.3f, 23.7f, false, 0.3f, 23.7f, 5, {5, 10, 15, 20}},
        {0.3f, 23.7f, true, 0, 24, 5, {0, 5, 10, 15, 20}},
        {0, 0.37f, true, 0, 0.38f, 0.1f, {0, 0.1f, 0.2f, 0.3f}},
        {12.5f, 13.1f, false, 12.5f, 13.1f, 0.25f, {12.5f, 12.75f, 13}},
        {12.5f, 13.1f, true, 12.5f, 13.1f, 0.25f, {12.5f, 12.75f, 13}},
        {-180, 180, true, -180, 180, 100, {-100, 0, 100}},
        {-180, 180, false, -180, 180, 100, {-100, 0, 100}},
    };
    for (const Case& c : cases) {
        const CAxisRange r = Linear(c.min, c.max, c.round);
        EXPECT_NEAR(r.m_fMin, c.rMin, 1e-6) << c.min << ".." << c.max;
        EXPECT_NEAR(r.m_fMax, c.rMax, 1e-6) << c.min << ".." << c.max;
        EXPECT_FLOAT_EQ(r.m_fTickStep, c.step) << c.min << ".." << c.max;
        EXPECT_EQ(r.m_nMinorCount, 4);
        ExpectNear(Majors(r), c.ticks, "majors");
    }
    // Four minor ticks at the grid points between majors: every 5 in 0..100.
    ExpectNear(Minors(Linear(0, 100, false), 0), {5, 10, 15, 20}, "minors");
}

TEST(AxisRange, FixedLinearTicksAreQuartersAboutZero) {
    const CAxisRange r = Linear(-180, 180, true, false);
    ExpectNear(Majors(r), {-180, -90, 0, 90, 180}, "fixed");
    EXPECT_EQ(r.m_nMinorCount, 2);
    ExpectNear(Minors(r, 0), {-150, -120}, "fixed minors");
}

TEST(AxisRange, LogarithmicTables) {
    struct Case {
        float min, max;
        int table;
        float rMin, rMax;
        std::vector<float> ticks;
    };
    const Case cases[] = {
        {20, 20000, 0, 10, 100000, {10, 100, 1000, 10000, 100000}},
        {2, 30, 1, 2, 50, {2, 5, 10, 20, 50}},
        {1, 10, 2, 1, 10, {1, 1.4f, 2, 3, 4, 5, 7, 10}},
        {100, 300, 3, 100, 300, {100, 120, 140, 160, 180, 200, 250, 300}},
    };
    for (const Case& c : cases) {
        const CAxisRange r = Log(c.min, c.max);
        EXPECT_EQ(r.m_nTickTable, c.table) << c.min;
        EXPECT_NEAR(r.m_fMin, c.rMin, c.rMin * 1e-6) << c.min;
        EXPECT_NEAR(r.m_fMax, c.rMax, c.rMax * 1e-6) << c.min;
        ExpectNear(Majors(r), c.ticks, "log majors");
        for (int i = 0; i < r.m_nTickCount; ++i) EXPECT_FLOAT_EQ(r.GetTickValue(i), r.MajorTick(i));
    }
    ExpectNear(Minors(Log(20, 20000), 0), {20, 50}, "decade minors");
    const CAxisRange t1 = Log(2, 30);   // ticks 2, 5, 10, 20, 50
    ExpectNear(Minors(t1, 0), {3, 4}, "after 2");
    ExpectNear(Minors(t1, 1), {7}, "after 5");
    ExpectNear(Minors(t1, 2), {14}, "after 10");
    ExpectNear(Minors(Log(100, 300), 0), {105, 110, 115}, "table 3 after 100");
    ExpectNear(Minors(Log(100, 300), 5), {210, 220, 230, 240}, "table 3 after 200");
    // The interval below the first tick: for 2..50 that is the one after 1.
    ExpectNear(Minors(t1, -1), {1.4f}, "below the first tick");
}

TEST(AxisRange, TablesAndMinorTicksOfEveryMantissa) {
    // Table 2 minors come from table 3.
    const CAxisRange r = Log(1, 10);
    ExpectNear(Minors(r, 0), {1.2f}, "after 1");
    ExpectNear(Minors(r, 1), {1.6f, 1.8f}, "after 1.4");
    ExpectNear(Minors(r, 2), {2.5f}, "after 2");
    ExpectNear(Minors(r, 6), {8, 9}, "after 7");
    // Running indices: table 1, k = -1..3 are 0.5, 1, 2, 5, 10.
    const float want[] = {0.5f, 1, 2, 5, 10};
    for (int k = -1; k <= 3; ++k) EXPECT_FLOAT_EQ(CAxisRange::LogTickValue(1, k), want[k + 1]);
    int d = 0;
    EXPECT_EQ(CAxisRange::SplitLogIndex(3, -17, &d), 15);
    EXPECT_EQ(d, -2);
    // Lower and upper bounds, 10 counting as the next decade's 1.
    EXPECT_EQ(CAxisRange::LogTickIndex(1, 3.0f, false), 1);
    EXPECT_EQ(CAxisRange::LogTickIndex(1, 3.0f, true), 2);
    EXPECT_EQ(CAxisRange::LogTickIndex(1, 9.0f, true), 3);
    EXPECT_EQ(CAxisRange::LogTickIndex(1, 2.00001f, false), 1);   // within the tolerance
    EXPECT_EQ(CAxisRange::LogTickIndex(1, 2.00001f, true), 1);
}

TEST(AxisRange, NarrowLogRangeFallsBackToLinearTicks) {
    const CAxisRange r = Log(10, 12);
    EXPECT_EQ(r.m_nTickTable, CAxisRange::kTableCount);
    EXPECT_EQ(r.m_nType, CAxisRange::kLogarithmic);
    ExpectNear(Majors(r), {10, 10.5f, 11, 11.5f, 12}, "fall-back");
    for (int i = 0; i < r.m_nTickCount; ++i) EXPECT_FLOAT_EQ(r.GetTickValue(i), r.MajorTick(i));
    EXPECT_EQ(r.GetTickIndex(10.7f), 2);   // first tick not below 10.7 is 11
}

TEST(AxisRange, RangeChecks) {
    CAxisRange r = Linear(5, 5, false);
    EXPECT_EQ(r.m_fMin, 0.0f);
    EXPECT_EQ(r.m_fMax, 1.0f);
    r.SetRange(3, 1, false, true, 0);
    EXPECT_EQ(r.m_fMax, 1.0f);

    // A logarithmic minimum of 0 is raised to the floor (then widened to a tick).
    CAxisRange log = Log(0, 1000);
    EXPECT_GT(log.m_fMin, 0.0f);
    EXPECT_LE(log.m_fMin, 1e-10f * 1.0001f);
    log.m_fLogFloor = 1.0f;
    log.SetRange(-5, 1000, false, true, 0);
    EXPECT_FLOAT_EQ(log.m_fMin, 1.0f);

    // A type outside the allowed mask keeps the current type.
    CAxisRange linOnly;
    linOnly.Init(0, 100, 5, 4, false, true, CAxisRange::kLinear, 1);
    linOnly.SetRange(1, 100, false, true, CAxisRange::kLogarithmic);
    EXPECT_EQ(linOnly.m_nType, CAxisRange::kLinear);
    linOnly.m_nAllowedTypes = 3;
    linOnly.SetRange(1, 100, false, true, CAxisRange::kLogarithmic);
    EXPECT_EQ(linOnly.m_nType, CAxisRange::kLogarithmic);
}

TEST(AxisRange, UnusableRangesLeaveDefinedFields) {
    // An infinite maximum is "max above min" but has no step: it is treated
    // like a reversed range instead of leaving step and first unset.
    CAxisRange r;
    r.Init(0, std::numeric_limits<float>::infinity(), 5, 4, false, true, 1, 3);
    EXPECT_EQ(r.m_fMax, 1.0f);
    EXPECT_TRUE(std::isfinite(r.m_fTickStep));
    EXPECT_GT(r.m_fTickStep, 0.0f);
    r.SetRange(std::nanf(""), 5, false, true, 0);
    EXPECT_EQ(r.m_fMin, 0.0f);
    // No wanted ticks: no step can be formed, the defined defaults stay.
    CAxisRange none;
    none.Init(0, 100, 0, 4, false, true, 1, 3);
    EXPECT_EQ(none.m_fTickStep, 1.0f);
    EXPECT_EQ(none.m_nFirstTick, 0);
    // A narrow range far from zero with many wanted ticks: the tick indices
    // would not fit an int, so the ticks are refused, not converted.
    CAxisRange far;
    far.Init(1e9f, 1e9f + 64.0f, 1000000, 4, false, true, 1, 3);
    EXPECT_FALSE(far.CalcLinearTicks(false));
    EXPECT_EQ(far.m_fTickStep, 1.0f);
    EXPECT_EQ(far.m_nFirstTick, 0);
}

TEST(AxisRange, ComparisonIgnoresStepFlagsAndFloor) {
    const CAxisRange a = Linear(0, 100, false);
    CAxisRange b = a;
    b.m_fTickStep = 7;
    b.m_bRound = 1;
    b.m_bAutoTicks = 0;
    b.m_nFirstTick = 3;
    b.m_fLogFloor = 5;
    b.m_nTickTable = 2;   // linear records: the table does not count
    EXPECT_FALSE(a != b);
    b.m_nMinorCount = 2;
    EXPECT_TRUE(a != b);

    CAxisRange l1 = Log(1, 10);
    CAxisRange l2 = l1;
    l2.m_nTickTable = 3;
    EXPECT_TRUE(l1 != l2);
    CAxisRange m = Linear(0, 100, false);
    m.m_fMax = 101;
    EXPECT_TRUE(a != m);
}
