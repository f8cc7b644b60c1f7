/*
 * Checks the pane, type and profile tables of CGraphViewVib2 and its conversions to decibels,
 * layout rectangles and sample numbers. Rows of expected values go through parameterized fixtures
 * into static or free functions, which need no view object. The pane table and the type table
 * share one set of type numbers, and a twin is itself a type with its own key. One test builds
 * views, saves through the first and reads back through the profile and a second view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "common/kestapp.h"
#include "graphs/gview2.h"
#include "graphs/support/analyzer_bench.h"

namespace {

// One expected row. The count stands apart from the types because the two can disagree:
// CODE_THIRD_OCTAVE with CODE_PHASE expects one pane although both types are -1.
struct PaneCase {
    u32 domain, display;
    int panes;
    int pane0, pane1;      // types, -1 for none
    int twin0, twin1;      // peak-hold twins
};

// The pane table, its twins and the pane count, row by row.
const PaneCase kPaneCases[] = {
    {CODE_TIME, CODE_NOT_AVAILABLE, 1, 0, -1, -1, -1},
    {CODE_FFT, CODE_MAGNITUDE, 1, 1, -1, 14, -1},
    {CODE_FFT, CODE_PHASE, 1, 4, -1, 17, -1},
    {CODE_FFT, CODE_REAL, 1, 5, -1, 18, -1},
    {CODE_FFT, CODE_IMAGINARY, 1, 6, -1, 19, -1},
    {CODE_FFT, CODE_MAG_PHASE, 2, 1, 4, 14, 17},
    {CODE_FFT, CODE_REAL_IMAG, 2, 5, 6, 18, 19},
    {CODE_FFT, CODE_MAGNITUDE_DB, 1, 2, -1, 15, -1},
    {CODE_FFT, CODE_MAG_DB_PHASE, 2, 2, 4, 15, 17},
    {CODE_FFT, CODE_MAGNITUDE_DBA, 1, 3, -1, 16, -1},
    {CODE_FFT, CODE_NYQUIST, 1, 7, -1, 20, -1},
    {CODE_THIRD_OCTAVE, CODE_MAGNITUDE, 1, 23, -1, 26, -1},
    {CODE_THIRD_OCTAVE, CODE_MAGNITUDE_DB, 1, 21, -1, 24, -1},
    {CODE_THIRD_OCTAVE, CODE_MAGNITUDE_DBA, 1, 22, -1, 25, -1},
    {CODE_THIRD_OCTAVE, CODE_PHASE, 1, -1, -1, -1, -1},
    {CODE_FFT_THIRD_OCTAVE, CODE_MAGNITUDE, 2, 1, 23, 14, 26},
    {CODE_FFT_THIRD_OCTAVE, CODE_MAGNITUDE_DB, 2, 2, 21, 15, 24},
    {CODE_FFT_THIRD_OCTAVE, CODE_MAGNITUDE_DBA, 2, 3, 22, 16, 25},
};

class PaneTable : public ::testing::TestWithParam<PaneCase> {};

} // namespace

TEST_P(PaneTable, GivesThePaneTypesAndTheirTwins) {
    const PaneCase& c = GetParam();
    EXPECT_EQ(CGraphViewVib2::PaneCountFor(c.domain, c.display), c.panes);
    const auto types = CGraphViewVib2::TypesFor(c.domain, c.display);
    EXPECT_EQ(types[0], c.pane0);
    EXPECT_EQ(types[1], c.pane1);
    // Twins come in pane order: CODE_FFT with CODE_MAG_PHASE has types 1 and 4, so its twins are
    // 14 and 17.
    const auto twins = CGraphViewVib2::TwinsFor(c.domain, c.display);
    EXPECT_EQ(twins[0], c.twin0);
    EXPECT_EQ(twins[1], c.twin1);
}

INSTANTIATE_TEST_SUITE_P(Rows, PaneTable, ::testing::ValuesIn(kPaneCases));

TEST(DisplayTypes, EveryTypeHasItsOwnProfileKeyAndTheTableAttributes) {
    std::set<std::string> keys;
    // The keys are stored as strings, so two types with equal text collapse into one entry and the
    // size falls short of kTypeCount.
    for (int t = 0; t < CGraphViewVib2::kTypeCount; ++t) keys.insert(CGraphViewVib2::TypeInfo(t).key);
    EXPECT_EQ(keys.size(), std::size_t(CGraphViewVib2::kTypeCount));
    EXPECT_STREQ(CGraphViewVib2::TypeInfo(2).name, "Magnitude [dB]");
    EXPECT_EQ(CGraphViewVib2::TypeInfo(2).peakSearch, 1);
    EXPECT_EQ(CGraphViewVib2::TypeInfo(8).shape, 142);
    EXPECT_EQ(CGraphViewVib2::TypeInfo(21).colour, plat::rgb(0, 128, 128));
    EXPECT_STREQ(CGraphViewVib2::TypeInfo(24).key, "Peakhold 3rdOctaveDB");
    EXPECT_STREQ(CGraphViewVib2::TypeInfo(23).key, "3rdOctave");
    EXPECT_EQ(CGraphViewVib2::TypeInfo(0).twin, -1);
}

TEST(DisplayTypes, EachThirdOctaveTypeKeepsItsOwnSavedAttributes) {
    // The types are made in the order 0..20, 23, 21, 22, 26, 24, 25; a fill in
    // creation order would give the third-octave types each other's keys.
    {
        // The block ends the first view before the second is made, so the second can get these
        // values only from the profile.
        CGraphViewVib2 view;
        view.m_Types[24].m_crColor = plat::rgb(1, 2, 3);
        view.m_Types[22].m_nStyle = 3;
        view.SaveSettings();
    }
    EXPECT_EQ(CKestApp::GetRegInt("Line View", "Peakhold 3rdOctaveDB Color", 0, true), int(plat::rgb(1, 2, 3)));
    EXPECT_EQ(CKestApp::GetRegInt("Line View", "3rdOctaveDB Color", 0, true), int(plat::rgb(0, 128, 128)));
    CGraphViewVib2 again;
    EXPECT_EQ(again.m_Types[24].m_crColor, plat::rgb(1, 2, 3));
    EXPECT_EQ(again.m_Types[21].m_crColor, plat::rgb(0, 128, 128));
    EXPECT_EQ(again.m_Types[22].m_nStyle, 3);
    EXPECT_EQ(again.m_Types[23].m_nStyle, 5);
    EXPECT_EQ(CKestApp::GetRegString("Range", "FrequencyX Style", "", true), "Linear");
}

namespace {

struct WeightCase {
    float f;
    double dB;
};

class AWeightingTable : public ::testing::TestWithParam<WeightCase> {};

} // namespace

TEST_P(AWeightingTable, MatchesTheNominalValuesAndInterpolatesBetween) {
    EXPECT_NEAR(AWeighting(GetParam().f), GetParam().dB, 1e-5);
}

// 11.25 lies halfway between the nominal bands at 10 and 12.5: (-70.4 - 63.4) / 2 = -66.9. 1125
// lies halfway from 0.0 at 1000 to 0.6 at 1250, hence 0.3. Beyond the table, 5 and 25000 take the
// value at the nearer end.
INSTANTIATE_TEST_SUITE_P(Frequencies, AWeightingTable,
                         ::testing::Values(WeightCase{5, -70.4}, WeightCase{10, -70.4}, WeightCase{11.25f, -66.9},
                                           WeightCase{630, -1.9}, WeightCase{1000, 0.0}, WeightCase{1125, 0.3},
                                           WeightCase{3150, 1.2}, WeightCase{20000, -9.3},
                                           WeightCase{25000, -9.3}));

TEST(DbConversion, AmplitudesUseTwentyAndPowersTenAndZeroStaysFinite) {
    const float R = 0.1f;
    // The third argument multiplies the base-10 logarithm of the ratio: 1000 is three decades, so
    // 20 gives 60 dB and 10 gives 30 dB.
    EXPECT_NEAR(CGraphViewVib2::ToDb(1000 * R, R, 20), 60.0f, 1e-4);
    EXPECT_NEAR(CGraphViewVib2::ToDb(1000 * R, R, 10), 30.0f, 1e-4);
    EXPECT_FALSE(CGraphViewVib2::IsPowerSignal(CODE_VELOCITY));
    EXPECT_FALSE(CGraphViewVib2::IsPowerSignal(CODE_H1));
    EXPECT_FALSE(CGraphViewVib2::IsPowerSignal(CODE_COHERENCE));
    EXPECT_TRUE(CGraphViewVib2::IsPowerSignal(CODE_AP_VELOCITY));
    EXPECT_TRUE(CGraphViewVib2::IsPowerSignal(CODE_A_B));
    EXPECT_TRUE(CGraphViewVib2::IsPowerSignal(CODE_B_A));
    // No logarithm of zero or of a negative value reaches the axes.
    for (float y : {0.0f, -1.0f}) {
        // A negative value must not be taken by magnitude: 1 / 0.1 is a ratio of 10 and would give
        // +20 dB, which the bound rejects.
        const float d = CGraphViewVib2::ToDb(y, R, 20);
        EXPECT_TRUE(std::isfinite(d)) << y;
        EXPECT_LT(d, -150.0f);
    }
}

TEST(NyquistLayout, TheSquarePlotIsCentredInTheLongerDirection) {
    // Wider than tall by 101: 50 off the left, 51 off the right; the pane's
    // even height adds one pixel at right and bottom.
    const plat::Rect r = CGraphViewVib2::SquareLayoutRect(plat::Rect(0, 0, 600, 400), plat::Rect(60, 20, 461, 320));
    // The pane is 401 x 300. With its margins kept, 500 - 199 and 401 - 100 both leave 301, so it
    // comes out square.
    EXPECT_EQ(r, plat::Rect(50, 0, 550, 401));
    // Taller than wide by 40; odd width.
    const plat::Rect t = CGraphViewVib2::SquareLayoutRect(plat::Rect(0, 0, 300, 500), plat::Rect(10, 10, 271, 311));
    EXPECT_EQ(t, plat::Rect(0, 20, 300, 480));
}

TEST(FrameBoundaries, AllBoundariesReleasedGiveFramesOfOneLength) {
    // Boundary 2 (index 1) released at 0.1 s, 4 frames at 2560 Hz.
    const CFrameBoundaryArray b = CGraphViewVib2::AllBoundarySamples(0.1, 1, 4, 2560.0);
    ASSERT_EQ(b.GetSize(), 4);
    // One frame lasts 0.1 / 2 = 0.05 s or 128 samples, so the boundaries are 127, 255, 383 and
    // 511. Taking off a half keeps the cast away from whole numbers, where float error could
    // change the result.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(b[j], i32((j + 1) * 0.1 / 2 * 2560.0 - 0.5)) << j;
    EXPECT_EQ(b[1] - b[0], b[2] - b[1]);
    // Released alone, the same time gives 256 and not the 255 of b[1].
    EXPECT_EQ(CGraphViewVib2::SingleBoundarySample(0.1, 2560.0), 256);
    EXPECT_EQ(CGraphViewVib2::AllBoundarySamples(0.1, 0, 0, 2560.0).GetSize(), 1);
}
