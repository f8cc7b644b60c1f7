// Mapping modes, device capabilities and logical clip boxes.
#include <gtest/gtest.h>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"

using namespace plat;

namespace {

TEST(Mapping, IsotropicKeepsTheAspectRatio) {
    Bitmap b(1200, 1000);
    Dc dc(b);
    dc.setMapMode(MapMode::Isotropic);
    dc.setWindowExt({2000, 1503});
    dc.setViewportExt({1000, 1000});
    // The wider scale is shrunk: 1503 * 1000 / 2000 = 751.5 -> 752.
    EXPECT_EQ(dc.viewportExt(), (Size{1000, 752}));
    dc.setViewportOrg({50, 80});
    const struct {
        Point lp, dp;
    } cases[] = {{{0, 0}, {50, 80}}, {{2000, 1503}, {1050, 832}}, {{1000, 500}, {550, 330}}, {{-2, 0}, {49, 80}}};
    for (const auto& c : cases) {
        EXPECT_EQ(dc.lpToDp(c.lp), c.dp) << c.lp.x << "," << c.lp.y;
        const Point back = dc.dpToLp(c.dp);
        EXPECT_NEAR(back.x, c.lp.x, 1);
        EXPECT_NEAR(back.y, c.lp.y, 1);
    }
    // The other direction shrinks the vertical extent's partner.
    dc.setViewportExt({1000, 300});
    EXPECT_EQ(dc.viewportExt(), (Size{399, 300}));
    // Extents do nothing outside the scalable modes.
    dc.setMapMode(MapMode::Text);
    dc.setWindowExt({5, 5});
    EXPECT_EQ(dc.windowExt(), (Size{1, 1}));
}

TEST(Mapping, TwipsHaveYUp) {
    DeviceInfo printer;
    printer.width = 4800;
    printer.height = 6600;
    printer.dpiX = printer.dpiY = 600;
    printer.printing = true;
    Dc dc = Dc::recording(printer);
    EXPECT_TRUE(dc.isPrinting());
    dc.setMapMode(MapMode::Twips);
    dc.setViewportOrg({300, 150});
    EXPECT_EQ(dc.lpToDp(Point{1440, -1440}), (Point{900, 750}));
    EXPECT_EQ(dc.lpToDp(Point{720, -2880}), (Point{600, 1350}));
    EXPECT_EQ(dc.dpToLp(Point{300, 750}), (Point{0, -1440}));
    // The clip box in logical units: the page below the origin at negative y.
    EXPECT_EQ(dc.clipBox(), Rect(-720, 360, 10800, -15480));
    // Font heights are logical: 200 twips at 600 dpi is 83 device pixels.
    dc.selectFont(makeLogFont("Arial", -200, 400));
    dc.textOut({0, 0}, "TAV 320");
    ASSERT_EQ(dc.records().size(), 1u);
    EXPECT_EQ(dc.records()[0].deviceFontHeight, -83);
    EXPECT_EQ(dc.records()[0].points[0], (Point{300, 150}));
    const TextMetrics m = dc.textMetrics();
    EXPECT_NEAR(m.height, 200 * 1.15, 40);   // cell height in twips
}

TEST(Mapping, PaneOriginShiftsTheClipBox) {
    // A pane image whose viewport origin is moved so that client coordinates
    // land in it.
    Bitmap pane(300, 148);
    Dc dc(pane);
    dc.setViewportOrg({-40, -20});
    EXPECT_EQ(dc.clipBox(), Rect(40, 20, 340, 168));
    dc.intersectClipRect(Rect(50, 30, 60, 40));
    EXPECT_EQ(dc.clipBox(), Rect(50, 30, 60, 40));
    dc.fillRect(Rect(0, 0, 1000, 1000), rgb(255, 0, 0));
    EXPECT_EQ(pane.pixel(10, 10), rgb(255, 0, 0));
    EXPECT_EQ(pane.pixel(20, 10), rgb(255, 255, 255));
}

TEST(DeviceCaps, OfImagesAndPrinters) {
    Bitmap b(960, 480);
    Dc dc(b);
    EXPECT_EQ(dc.deviceCaps(DeviceCap::HorzRes), 960);
    EXPECT_EQ(dc.deviceCaps(DeviceCap::VertRes), 480);
    EXPECT_EQ(dc.deviceCaps(DeviceCap::HorzSize), 254);
    EXPECT_EQ(dc.deviceCaps(DeviceCap::BitsPixel), 32);
    EXPECT_FALSE(dc.isPrinting());
    DeviceInfo p{4760, 6812, 202, 288, 600, 600, 24, true};
    Dc pdc = Dc::recording(p);
    EXPECT_EQ(pdc.deviceCaps(DeviceCap::HorzSize), 202);
    EXPECT_EQ(pdc.deviceCaps(DeviceCap::VertRes), 6812);
    EXPECT_EQ(pdc.deviceCaps(DeviceCap::LogPixelsY), 600);
}

TEST(Regions, SetOperations) {
    const Region a(Rect(0, 0, 10, 10)), b(Rect(5, 5, 15, 15));
    const Region u = Region::combine(a, b, Region::Op::Or);
    EXPECT_EQ(u.box(), Rect(0, 0, 15, 15));
    EXPECT_FALSE(u.contains({12, 2}));
    const Region x = Region::combine(a, b, Region::Op::Xor);
    EXPECT_FALSE(x.contains({7, 7}));
    EXPECT_TRUE(x.contains({2, 7}));
    EXPECT_TRUE(x.contains({12, 12}));
    const Region d = Region::combine(a, b, Region::Op::Diff);
    EXPECT_TRUE(d.contains({9, 4}));
    EXPECT_FALSE(d.contains({9, 5}));
    EXPECT_TRUE(Region::combine(a, Region(Rect(20, 20, 30, 30)), Region::Op::And).isEmpty());
    // A polygon region leaves out its right and bottom edges.
    const Region tri = Region::polygon(std::vector<Point>{{0, 0}, {10, 0}, {10, 10}}, FillMode::Winding);
    EXPECT_TRUE(tri.contains({9, 0}));
    EXPECT_FALSE(tri.contains({10, 0}));
    EXPECT_FALSE(tri.contains({0, 5}));
    EXPECT_EQ(tri.box(), Rect(0, 0, 10, 10));
}

} // namespace
