// The colour gauge: the ramp on an index picture, the labels and ticks as a
// recording context keeps them, the state legend, and ranges that must not
// hang the paint.
#include <gtest/gtest.h>

#include <limits>

#include "areaview/colgauba.h"
#include "areaview/tavview_picture.h"
#include "common/palette.h"
#include "platform/gdi/dibsection.h"

namespace {

// Holds all that a paint needs: palettes, a view, a parent window and the gauge itself. The tests
// set the view's mode and range and then call DrawInto, which reads them through the pointer given
// to SetView. Members are destroyed in reverse order, so palettes must stay first: view and gauge
// both hold its address.
struct Gauge : ::testing::Test {
    CColorPalettes palettes;
    CTavViewPicture view{&palettes, 18};
    plat::Window host;
    CColorGaugeBar gauge{&palettes};

    Gauge() {
        palettes.BuildPalettes();
        // EXPECT rather than ASSERT, because the fatal macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(host.create(nullptr, plat::Rect(0, 0, 300, 400), 0));
        EXPECT_TRUE(gauge.create(&host, plat::Rect(0, 0, 120, 340), plat::ws::Child | plat::ws::Visible,
                                 CColorGaugeBar::kChildId));
        gauge.SetView(&view);
    }
    // Keeps the drawing order, so a test can pick out a label by its index.
    std::vector<plat::DrawRecord> Texts(plat::Dc& dc) {
        std::vector<plat::DrawRecord> texts;
        for (const auto& r : dc.records())
            if (r.kind == plat::DrawRecord::Kind::Text) texts.push_back(r);
        return texts;
    }
};

// Rows count downwards, so the maximum has the smaller y. In the last case a quarter of the 275
// rows is 68.75, cut to 68, which gives row 232.
TEST_F(Gauge, ValueToYMapsTheRangeOntoTheRampEnds) {
    EXPECT_EQ(CColorGaugeBar::ValueToY(4.0, -4.0, 4.0, 300, 25), 25);
    EXPECT_EQ(CColorGaugeBar::ValueToY(-4.0, -4.0, 4.0, 300, 25), 300);
    EXPECT_EQ(CColorGaugeBar::ValueToY(1.0, 0.0, 4.0, 300, 25), 300 - 68);   // 68.75 truncated
}

TEST_F(Gauge, RampRunsBottomUpThroughTheColourRampOnAnIndexPicture) {
    plat::DibSection dib;
    ASSERT_TRUE(dib.create(120, 340));
    plat::Dc dc(dib, palettes.GetCurrentPalette());
    view.m_nViewMode = 1;
    view.m_fMin = 0.0f;
    view.m_fMax = 1.0f;
    gauge.DrawInto(dc);
    const int ch = [&] { dc.selectFont(CColorGaugeBar::GaugeFont(8)); return dc.textExtent("0").cy; }();
    // The ramp leaves one text height free below and two and a half above. With ch = 13 it covers
    // rows 32 to 326; bottom itself lies just outside.
    const int bottom = 340 - ch, top = int(2.5 * ch);
    const int x = int(120 * 0.05) + 1;
    EXPECT_EQ(dib.index(x, bottom - 1), 80);
    EXPECT_EQ(dib.index(x, top), 239);
    int previous = 80;
    for (int y = bottom - 1; y >= top; --y) {
        const int p = dib.index(x, y);
        ASSERT_GE(p, previous) << y;   // non-decreasing upwards
        ASSERT_LE(p, 239);
        previous = p;
    }
    // Fewer rows than colours: some colours are skipped, none repeated out of order.
    EXPECT_LT(bottom - top, 320);
}

// The end labels are scaled by the power of ten in the header: 0.004 is drawn as 4 beside 10 and
// -3.
TEST_F(Gauge, LabelsAndHeaderOfASmallSymmetricRange) {
    plat::Dc dc = plat::Dc::recording(plat::DeviceInfo{});
    view.m_nViewMode = 1;
    view.m_fMin = -0.004f;
    view.m_fMax = 0.004f;
    gauge.DrawInto(dc);
    std::vector<std::string> texts;
    for (const auto& r : Texts(dc)) texts.push_back(r.text);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "10");
    EXPECT_EQ(texts[1], " -3");
    EXPECT_EQ(texts[3], "4");    // the maximum at the ramp top
    EXPECT_EQ(texts[4], "-4");   // the minimum at the ramp bottom
}

TEST_F(Gauge, TicksAtRoundedStepsLeaveOutTheEnds) {
    // 0..250 on the window's ramp: intervals (bottom - top) / (2 ch) - 1, step
    // rounded up to 1-2-5; no tick within ch of either end.
    plat::Dc dc = plat::Dc::recording(plat::DeviceInfo{});
    view.m_nViewMode = 0;
    view.m_fMin = 0.0f;
    view.m_fMax = 250.0f;
    gauge.DrawInto(dc);
    const auto texts = Texts(dc);
    ASSERT_GE(texts.size(), 5u);
    std::vector<int> ticks;
    for (size_t i = 4; i < texts.size(); ++i) ticks.push_back(std::stoi(texts[i].text));
    ASSERT_FALSE(ticks.empty());
    // A lone tick counts as its own step, so the remainder check below then holds trivially.
    const int step = ticks.size() > 1 ? ticks[1] - ticks[0] : ticks[0];
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i] % step, 0);
        EXPECT_GT(ticks[i], 0);      // 0 lies on the ramp bottom
        EXPECT_LT(ticks[i], 250);
    }
    // The step depends on the font height, hence three accepted values. With ch = 13 the ramp has
    // 295 rows, 295 / 26 - 1 is about 10 intervals, and 25 per interval rounds up to 50; with ch =
    // 10 about 14 intervals give 20.
    EXPECT_TRUE(step == 10 || step == 20 || step == 50) << step;
}

TEST_F(Gauge, NegativeRangeTicksGoDownFromMinusStep) {
    plat::Dc dc = plat::Dc::recording(plat::DeviceInfo{});
    view.m_nViewMode = 1;
    view.m_fMin = -100.0f;
    view.m_fMax = -10.0f;
    gauge.DrawInto(dc);
    const auto texts = Texts(dc);
    ASSERT_GT(texts.size(), 5u);
    // Read with stod, since stoi would turn a label such as -0.5 into 0 and fail the comparison.
    for (size_t i = 4; i < texts.size(); ++i) EXPECT_LT(std::stod(texts[i].text), 0.0) << texts[i].text;
}

TEST_F(Gauge, HostileRangesReturnPromptly) {
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite, very narrow, empty and reversed ranges. 1.0e7 and 1.0000001e7 are neighbouring
    // floats, one apart, so a walk adding a smaller step in float could stand still.
    for (const auto& range : {std::pair{0.0f, inf}, std::pair{1000.0f, 1000.01f}, std::pair{1.0e7f, 1.0000001e7f},
                             std::pair{-inf, inf}, std::pair{5.0f, 5.0f}, std::pair{2.0f, 1.0f}}) {
        plat::Dc dc = plat::Dc::recording(plat::DeviceInfo{});
        view.m_nViewMode = 1;
        view.m_fMin = range.first;
        view.m_fMax = range.second;
        gauge.DrawInto(dc);
        // A bounded number of ticks: the walk ends.
        EXPECT_LT(dc.records().size(), 200u) << range.first << ".." << range.second;
    }
}

TEST_F(Gauge, StateLegendInTheVideoModes) {
    // Exactly six texts means that the legend replaces the ramp's labels in these modes.
    for (int mode : {3, 4, 5, 6, 7}) {
        plat::Dc dc = plat::Dc::recording(plat::DeviceInfo{});
        view.m_nViewMode = mode;
        gauge.DrawInto(dc);
        const auto texts = Texts(dc);
        ASSERT_EQ(texts.size(), 6u);
        const char* const want[6] = {"Not measured", "Valid", "Overrange", "Low Sig. Lev.", "Trigger failed", "Invalidated"};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(texts[size_t(i)].text, want[i]);
        // Lines (1.5 ch + 0.5) apart.
        EXPECT_GT(texts[1].points[0].y, texts[0].points[0].y);
    }
    plat::DibSection dib;
    ASSERT_TRUE(dib.create(120, 340));
    plat::Dc dc(dib, palettes.GetCurrentPalette());
    view.m_nViewMode = 3;
    gauge.DrawInto(dc);
    dc.selectFont(CColorGaugeBar::GaugeFont(8));
    const int ch = dc.textExtent("0").cy;
    // With ch = 13 the first line is at 32 - 13 = 19 and the following ones are 20 apart.
    const int y0 = int(2.5 * ch) - ch, step = int(1.5 * ch + 0.5);
    const int colours[6] = {252, 250, 251, 9, 249, 5};
    for (int i = 0; i < 6; ++i) {
        // Two probes, nine pixels apart in both directions, must show the same index, so a swatch
        // of the wrong size or place is noticed. The colours follow the order of the texts: 252
        // belongs to "Not measured", 5 to "Invalidated".
        EXPECT_EQ(dib.index(5, y0 + i * step - 12), colours[i]) << i;
        EXPECT_EQ(dib.index(14, y0 + i * step - 3), colours[i]) << i;
    }
}

TEST_F(Gauge, WidthComesFromTheCharacterWidth) {
    const int w1 = gauge.GetCharWidth(1), w3 = gauge.GetCharWidth(3);
    EXPECT_GT(w1, 0);
    // Fails if the character count is ignored or hardly matters: with w1 = 7, w3 must be at least
    // 15.
    EXPECT_GT(w3, 2 * w1);
}

} // namespace
