// The whole framework on one small graph: two panes (magnitude and phase of
// a transfer function), two data sets in the first, Measure cursors, a zoom
// dragged with the mouse, and the printout. The picture and the printout are
// written to $TAV_GRAPH_DEMO_DIR when it is set, to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>

#include "graphs/support/test_graph.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"
#include "platform/ui/print.h"
#include "support/test_files.h"

namespace {

// A two-mode plate response H(f) and the excitation's level.
std::complex<double> Response(double f) {
    auto mode = [f](double fn, double zeta, double gain) {
        const double r = f / fn;
        return gain / std::complex<double>(1 - r * r, 2 * zeta * r);
    };
    return mode(1200, 0.02, 1.0) + mode(3100, 0.015, 0.6);
}

class DemoGraph : public TestGraph {
public:
    DemoGraph() : TestGraph(2) {
        SetTextMeasurer(nullptr);   // the real fonts
        SetDefaults(0, 5000, {{0, 40}, {-180, 180}});
        defaultY[0][1].SetRange(-180, 180, false, false, 0);   // phase: fixed quarter ticks
        Seed();
        m_XAxis.SetQuantityName("Frequency", CUnitStr(CUnitStr::kHertz), 0, 0.0001f, "");
        m_YAxes[0].SetQuantityName("Magnitude", CUnitStr(), 0, 0.0001f, "m/s/N");
        m_YAxes[1].SetQuantityName("Phase", CUnitStr(CUnitStr::kDegree), 0, 0.0001f, "");
        m_strTitle = "Plate transfer function";
        m_bShowTitle = true;
        AddDataSet(0, {LinearCurve(1601, 0, 3.125f, [](float f) { return float(std::abs(Response(f))) * 10; })}, 0,
                   0xFF0000, "H1");
        AddDataSet(0, {LinearCurve(51, 0, 100, [](float f) { return float(std::abs(Response(f))) * 10 * 0.9f; })}, 4,
                   0x008000, "H2");
        owned.back()->m_nShape = 142;
        AddDataSet(1, {LinearCurve(1601, 0, 3.125f, [](float f) {
                       return float(std::arg(Response(f)) * 180 / 3.14159265358979);
                   })},
                   0, 0x800080, "Phase");
        BuildAllTickLabels();
    }
    std::string GetDataDescription() override { return "Point 3 H1 and H2"; }
};

std::string DemoDir() {
    const char* d = std::getenv("TAV_GRAPH_DEMO_DIR");
    return d ? d : "";
}

} // namespace

TEST(GraphDemo, TwoPanesCursorsZoomAndPrint) {
    DemoGraph view;
    ASSERT_TRUE(view.Show(900, 560));
    using plat::input::mouse;
    namespace msg = plat::msg;

    // Zoom X with the mouse from 500 Hz to 3500 Hz.
    view.OnZoomInX();
    const int y = view.m_PaneRects[0].top + 40;
    const plat::Point a{view.m_XAxis.ValueToPixel(500), y}, b{view.m_XAxis.ValueToPixel(3500), y};
    mouse(view, msg::LButtonDown, plat::mk::LButton, a);
    mouse(view, msg::MouseMove, plat::mk::LButton, {(a.x + b.x) / 2, y});
    mouse(view, msg::MouseMove, plat::mk::LButton, b);
    mouse(view, msg::LButtonUp, 0, b);
    ASSERT_EQ(view.XHistory().size(), 2u);
    EXPECT_LE(view.m_XAxis.Current().m_fMin, 500.0f);
    EXPECT_GE(view.m_XAxis.Current().m_fMax, 3400.0f);
    view.Paint();

    // Measure between the two resonances: the cursors snap to the peaks.
    view.OnMeasure();
    const plat::Point p1{view.m_XAxis.ValueToPixelByTicks(1190), y}, p2{view.m_XAxis.ValueToPixelByTicks(3110), y};
    mouse(view, msg::LButtonDown, plat::mk::LButton, p1);
    mouse(view, msg::MouseMove, plat::mk::LButton, p2);
    mouse(view, msg::LButtonUp, 0, p2);
    ASSERT_EQ(view.m_Cursors.size(), 2u);
    EXPECT_NEAR(view.m_Cursors[1], 1200, 10);
    EXPECT_NEAR(view.m_Cursors[0], 3100, 15);
    // The cursor line runs through both panes.
    const int cx = view.m_XAxis.ValueToPixelByTicks(view.m_Cursors[1]);
    const plat::Rect& phase = view.m_PaneRects[1];
    EXPECT_NE(view.pixel({cx, phase.top + 5}), 0xFFFFFFu);

    const std::string dir = DemoDir();
    const std::string png = dir.empty() ? tempPath("demo.png") : dir + "/graph_demo.png";
    view.SaveGraphics(png, 75, 8, false);
    EXPECT_GT(readFile(png).size(), 1000u);

    const std::string pdf = dir.empty() ? tempPath("demo.pdf") : dir + "/graph_demo.pdf";
    plat::ModalScript script;
    script.answerDialog(plat::kPrintDialogId, [&](plat::Window& w) {
        dynamic_cast<plat::PrintDialog&>(w).settings.outputFile = pdf;
        return plat::id::Ok;
    });
    view.routeCommand(plat::cmd::FilePrint, nullptr);
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(std::filesystem::exists(pdf));
    plat::printSettings() = plat::PrintSettings();
    view.destroy();
}
