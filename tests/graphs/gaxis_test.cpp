// The graph axis: captions and tick labels, the value/pixel mappings with
// their grid alignment and clamping, and tick marks and labels as drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphs/gaxis.h"
#include "platform/gdi/bitmap.h"
#include "graphs/support/fixed_metrics.h"

namespace {

// An axis wired to fonts, text measurer and scale history that live beside it. The axis holds the
// address of scales, so a fixture must stay where it was built: a copy's axis would still point at
// the first object's vector. A test may change scales.back() later and the axis maps by the new
// record.
struct AxisFixture {
    LOGFONT caption = plat::makeLogFont("Arial", -11, 400);
    LOGFONT label = plat::makeLogFont("Arial", -11, 400);
    std::vector<CAxisRange> scales;
    CGraphAxis axis;

    AxisFixture(int orientation, float min, float max, int type = CAxisRange::kLinear, int unit = CUnitStr::kHertz) {
        axis.Init(orientation, &caption, &label);
        axis.m_pMeasurer = &FixedMetrics::Get();
        CAxisRange r;
        scales.push_back(r.Init(min, max, 5, 4, false, true, type, 3));
        axis.m_pScales = &scales;
        // Range, measurer and quantity are in place before BuildTickLabels, because the label
        // texts depend on the range and the unit's prefix.
        axis.SetQuantityName("Frequency", CUnitStr(unit), 0.0f, 0.0001f, "");
        axis.BuildTickLabels();
        if (orientation == 0) {
            axis.m_nPixelMin = 51;
            axis.m_nPixelMax = 548;
        } else {
            // Device y grows downwards, so a vertical axis has its minimum at the larger pixel and
            // higher values go up the screen.
            axis.m_nPixelMin = 298;
            axis.m_nPixelMax = 11;
        }
    }
};

// The pointers refer into the context's own record list: they hold only while dc lives and its
// records are not cleared.
std::vector<const plat::DrawRecord*> Texts(const plat::Dc& dc) {
    std::vector<const plat::DrawRecord*> out;
    for (const plat::DrawRecord& r : dc.records())
        if (r.kind == plat::DrawRecord::Kind::Text) out.push_back(&r);
    return out;
}

} // namespace

TEST(GraphAxis, CaptionsAndLabels) {
    AxisFixture f(0, 0, 20000);
    // 20000 Hz is captioned in kHz, so every label is divided by 1000: 5000 reads "5".
    EXPECT_EQ(f.axis.m_Labels, (std::vector<std::string>{"0", "5", "10", "15", "20"}));
    EXPECT_EQ(f.axis.FormatCaption(), "Frequency [ kHz ]");
    EXPECT_EQ(f.axis.GetCaption(), "Frequency");
    // A suffix takes the place of the unit inside the brackets, prefix included. It is cleared
    // again below so that the empty unit can show its own effect.
    f.axis.m_strSuffix = "dB re 1 V";
    EXPECT_EQ(f.axis.FormatCaption(), "Frequency [ dB re 1 V ]");
    f.axis.m_strSuffix.clear();
    f.axis.m_Unit = CUnitStr();
    EXPECT_EQ(f.axis.FormatCaption(), "Frequency");
    f.axis.m_bShowCaption = 0;
    EXPECT_EQ(f.axis.FormatCaption(), "");
    // A hidden caption measures as empty text, which leaves just the 2 pixels added in each
    // direction.
    EXPECT_EQ(f.axis.GetCaptionExtent(nullptr), (plat::Size{2, 2}));

    // Below 10000 no prefix; labels as they are.
    AxisFixture small(0, 0, 100);
    EXPECT_EQ(small.axis.FormatCaption(), "Frequency [ Hz ]");
    EXPECT_EQ(small.axis.m_Labels.front(), "0");
    EXPECT_EQ(small.axis.m_Labels.back(), "100");
    // Extents with the fixed metrics: "Frequency [ Hz ]" is 16 characters.
    EXPECT_EQ(small.axis.GetCaptionExtent(nullptr), (plat::Size{16 * 6 + 2, 13 + 2}));
    // The widest label counts: "100" gives 3 * 6 + 2 = 20 pixels.
    EXPECT_EQ(small.axis.GetLabelExtent(nullptr), (plat::Size{3 * 6 + 2, 13 + 2}));
    small.axis.m_bShowLabels = 0;
    EXPECT_EQ(small.axis.GetLabelExtent(nullptr), (plat::Size{2, 2}));
}

TEST(GraphAxis, UnitWithoutPrefixCarriesTheExponentInTheLabels) {
    // Decibels take no prefix such as k, so a large range has to show its power of ten in the
    // labels instead.
    AxisFixture f(1, 0, 40000, CAxisRange::kLinear, CUnitStr::kDecibel);
    EXPECT_EQ(f.axis.FormatCaption(), "Frequency [ dB ]");
    ASSERT_FALSE(f.axis.m_Labels.empty());
    EXPECT_NE(f.axis.m_Labels.back().find('e'), std::string::npos) << f.axis.m_Labels.back();
}

TEST(GraphAxis, CurvePointsLandOnTheTickPixels) {
    for (int type : {CAxisRange::kLinear, CAxisRange::kLogarithmic}) {
        for (int orientation : {0, 1}) {
            // A logarithm does not exist for a negative minimum, so the range from -3.7 goes with
            // type 1 and the other type gets 20..20000.
            AxisFixture f(orientation, type == 1 ? -3.7f : 20.0f, type == 1 ? 91.3f : 20000.0f, type);
            const CAxisRange& r = f.axis.Current();
            for (int i = 0; i < r.m_nTickCount; ++i) {
                const float v = r.MajorTick(i);
                // Equality is exact: one pixel of difference would set a curve point beside its
                // grid line.
                EXPECT_EQ(f.axis.ValueToPixelByTicks(v), f.axis.ValueToPixel(v)) << type << " tick " << v;
            }
        }
    }
    // Between ticks the mapping interpolates between the tick pixels.
    AxisFixture f(0, 0, 100);
    // The ticks are 25 apart, at pixels 175 and 300 here. 37.5 lies halfway, so the tick mapping
    // gives trunc(62.5 + 175 + 0.5) = 238, while the direct mapping would give trunc(237.875) =
    // 237. Rounding the ticks first makes the two differ between ticks.
    const int p25 = f.axis.ValueToPixel(25), p50 = f.axis.ValueToPixel(50);
    EXPECT_EQ(f.axis.ValueToPixelByTicks(37.5f), int(std::trunc((p50 - p25) * 0.5 + p25 + 0.5)));
    // trunc(x + 0.5): 0..100 over 51..548, 30 -> 497 * 0.3 + 51 = 200.1.
    EXPECT_EQ(f.axis.ValueToPixel(30), 200);
    EXPECT_EQ(f.axis.ValueToPixel(0), 51);
    EXPECT_EQ(f.axis.ValueToPixel(100), 548);
}

TEST(GraphAxis, DegenerateRangesAndRoundTrips) {
    AxisFixture f(0, 0, 100);
    // A range of no width would divide by zero; both mappings answer 0 instead.
    f.scales.back().m_fMax = f.scales.back().m_fMin;
    EXPECT_EQ(f.axis.ValueToPixel(5), 0);
    EXPECT_EQ(f.axis.ValueToPixelByTicks(5), 0);
    AxisFixture g(0, 0, 100);
    // The inverse mapping has the same hazard when both ends share a pixel.
    g.axis.m_nPixelMax = g.axis.m_nPixelMin;
    EXPECT_EQ(g.axis.PixelToValue(100), 0.0f);

    AxisFixture log(0, 20, 20000, CAxisRange::kLogarithmic);
    // Pixels are whole numbers, so a round trip through a float value may land one beside its
    // start.
    for (int p = 51; p <= 548; p += 7) EXPECT_NEAR(log.axis.ValueToPixel(log.axis.PixelToValue(p)), p, 1);
    AxisFixture lin(1, -1, 1);
    for (int p = 11; p <= 298; p += 5) EXPECT_NEAR(lin.axis.ValueToPixel(lin.axis.PixelToValue(p)), p, 1);

    // An axis without a history maps through a default 0..1 record.
    CGraphAxis bare;
    bare.m_nPixelMin = 0;
    bare.m_nPixelMax = 100;
    EXPECT_EQ(bare.ValueToPixel(0.5f), 50);
}

TEST(GraphAxis, FarValuesAreClampedNotOverflowed) {
    // 497 pixels cover half a unit, about 994 per unit, so 1e30 lies far outside int. Converting
    // such a float to int is undefined in C++, hence the limit must apply before the conversion.
    AxisFixture f(0, 1000, 1000.5f);   // a deep zoom
    EXPECT_EQ(f.axis.ValueToPixel(1e30f), int(CGraphAxis::kPixelLimit));
    EXPECT_EQ(f.axis.ValueToPixel(-1e30f), -int(CGraphAxis::kPixelLimit));
    EXPECT_EQ(f.axis.ValueToPixelByTicks(3e38f), int(CGraphAxis::kPixelLimit));
    EXPECT_EQ(f.axis.ValueToPixelByTicks(std::nanf("")), f.axis.ValueToPixelByTicks(std::nanf("")));
    // A log axis maps 0 to the pixel of 1e-10: far left, clamped.
    AxisFixture log(0, 20, 20000, CAxisRange::kLogarithmic);
    // log10(20) is about 1.3 and the range spans 3 decades, so -10 lies 11.3 / 3 of the axis
    // length left of the start, near pixel -1820.
    EXPECT_LT(log.axis.ValueToPixel(0), -1000);
    EXPECT_GE(log.axis.ValueToPixel(0), -int(CGraphAxis::kPixelLimit));
}

TEST(GraphAxis, TickMarksAsPixels) {
    plat::Bitmap bmp(600, 400);
    plat::Dc dc(bmp);
    AxisFixture x(0, 0, 100);
    // The fixture sets no rectangles; DrawTicks takes the place of the marks from these.
    x.axis.m_rectAxis = plat::Rect(50, 320, 550, 324);
    x.axis.m_rectLabel = plat::Rect(50, 324, 550, 339);
    const plat::Rect client(0, 0, 600, 400);
    const plat::ColorRef black = plat::rgb(0, 0, 0);
    x.axis.DrawTicks(&dc, &black, &client);
    const int p = x.axis.ValueToPixel(25);
    // Major: the 4 pixels top .. top + 3; the pixel above stays.
    for (int y = 320; y <= 323; ++y) EXPECT_EQ(bmp.pixel(p, y), black) << y;
    EXPECT_NE(bmp.pixel(p, 319), black);
    EXPECT_NE(bmp.pixel(p, 324), black);
    // Minor at 5: 2 pixels, top and top + 1... drawn from top + 1 up to top - 1 exclusive.
    const int m = x.axis.ValueToPixelByTicks(5);
    EXPECT_EQ(bmp.pixel(m, 320), black);
    EXPECT_EQ(bmp.pixel(m, 321), black);
    EXPECT_NE(bmp.pixel(m, 322), black);

    plat::Bitmap ybmp(600, 400);
    plat::Dc ydc(ybmp);
    AxisFixture y(1, 0, 100);
    y.axis.m_rectAxis = plat::Rect(40, 10, 50, 300);
    y.axis.m_rectLabel = plat::Rect(10, 10, 40, 300);
    y.axis.DrawTicks(&ydc, &black, &client);
    const int q = y.axis.ValueToPixel(50);
    // Marks on a vertical axis end at the right side of m_rectAxis, which is exclusive: 4 pixels,
    // 46 to 49.
    for (int xx = 46; xx < 50; ++xx) EXPECT_EQ(ybmp.pixel(xx, q), black) << xx;
    EXPECT_NE(ybmp.pixel(45, q), black);
    EXPECT_NE(ybmp.pixel(50, q), black);
}

TEST(GraphAxis, LabelPlacementAtTheEdges) {
    const plat::ColorRef black = 0;
    AxisFixture x(0, 0, 100);
    x.axis.m_rectAxis = plat::Rect(50, 320, 550, 324);
    x.axis.m_rectLabel = plat::Rect(50, 324, 551, 339);
    plat::Dc dc = plat::Dc::recording({});
    const plat::Rect client(0, 0, 552, 400);   // the last tick (548) lies within 5 px of the edge
    x.axis.DrawTicks(&dc, &black, &client);
    auto texts = Texts(dc);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0]->points[0], (plat::Point{51 - 3, 324}));      // "0" centred on 51
    // Centred on 548, the 18 pixel wide text would reach 557, past the client's 552, so it is
    // aligned to the right instead and starts at 533.
    EXPECT_EQ(texts[4]->points[0], (plat::Point{551 - 18, 324}));    // "100" ends at the label right
    EXPECT_EQ(x.axis.m_rectLabel.left, 47);                        // grown by the first label, 1 to spare

    AxisFixture y(1, 0, 100);
    y.axis.m_rectAxis = plat::Rect(40, 11, 50, 299);
    y.axis.m_rectLabel = plat::Rect(10, 11, 40, 299);
    plat::Dc ydc = plat::Dc::recording({});
    y.axis.DrawTicks(&ydc, &black, &client);
    texts = Texts(ydc);
    ASSERT_EQ(texts.size(), 5u);
    // Labels end at the label rectangle's right side, 40. The outermost two are held to the
    // rectangle's ends with 2 pixels of overhang: centred on pixel 298, "0" would reach down to
    // 305, but here it ends at 301.
    EXPECT_EQ(texts[0]->points[0], (plat::Point{40 - 6, 299 - 13 + 2}));   // "0" at the bottom
    EXPECT_EQ(texts[4]->points[0], (plat::Point{40 - 18, 11 - 2}));        // "100" at the top
    const int mid = y.axis.ValueToPixel(50);
    // Inner labels are centred on their tick; 13 / 2 is 6 in whole numbers, so the text starts at
    // 155 - 6 = 149.
    EXPECT_EQ(texts[2]->points[0], (plat::Point{40 - 12, mid - 13 / 2}));

    // A single major tick draws nothing; nor do hidden labels.
    AxisFixture one(0, 0, 100);
    one.scales.back().m_nTickCount = 1;
    plat::Dc odc = plat::Dc::recording({});
    // Both axes draw into the same recording, so the second check relies on this one leaving it
    // empty.
    one.axis.DrawTicks(&odc, &black, &client);
    EXPECT_TRUE(odc.records().empty());
    AxisFixture hidden(0, 0, 100);
    hidden.axis.m_bShowLabels = 0;
    hidden.axis.DrawTicks(&odc, &black, &client);
    EXPECT_TRUE(odc.records().empty());
}

TEST(GraphAxis, VerticalCaptionReadsUpwardsFromTheBottom) {
    AxisFixture y(1, 0, 100);
    y.axis.m_rectCaption = plat::Rect(2, 20, 17, 200);
    plat::Dc dc = plat::Dc::recording({});
    const plat::ColorRef c = plat::rgb(1, 2, 3);
    // Escapement counts tenths of a degree, so 900 is a quarter turn and the text starts at the
    // rectangle's bottom left corner.
    y.axis.DrawCaption(&dc, 900, &c);
    auto texts = Texts(dc);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->points[0], (plat::Point{2, 200}));
    EXPECT_EQ(texts[0]->font.escapement, 900);
    EXPECT_EQ(texts[0]->color, c);
    // The fixture's own font must come back unturned, or a later caption would inherit the angle.
    EXPECT_EQ(y.caption.escapement, 0);   // given back
    // This ends the life of the pointers in texts, so the next check collects them afresh.
    dc.clearRecords();
    y.axis.DrawCaption(&dc, 0, &c);
    EXPECT_EQ(Texts(dc)[0]->points[0], (plat::Point{2, 20}));
}
