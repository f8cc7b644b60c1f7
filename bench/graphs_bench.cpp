// One pane of a 25,600-line spectrum at 1920 x 1080: a full redraw of the
// pane (plot background, grid, the thinned curve, cursors, the blit), the
// redraw after a zoom step into a tenth of the band, and the background
// (axes, labels) that a zoom rebuilds as well.
#include <benchmark/benchmark.h>

#include "summary.h"

#include <cmath>
#include <cstdlib>

#include "graphs/gview.h"
#include "platform/gdi/bitmap.h"
#include "resources/install.h"

namespace {

// Draws a fixed synthetic spectrum through the program's own graph view, so that the benchmarks
// time layout, zoom and painting on a bitmap in memory. Each benchmark builds its own Screen,
// which lays the view out once before the timed loop starts.
class SpectrumView : public CGraphView {
public:
    SpectrumView() {
        // The view is a plain member of Screen, so it must not delete itself.
        setAutoDelete(false);
        CAxisRange x, y;
        m_XScales = {{x.Init(0, 25600, 5, 4, true, true, 1, 3)}};
        m_YScales = {{{y.Init(0, 1, 5, 4, true, true, 1, 3)}}};
        AttachScales({0});
        m_XAxis.SetQuantityName("Frequency", CUnitStr(CUnitStr::kHertz), 0, 0.0001f, "");
        m_YAxes[0].SetQuantityName("Velocity", CUnitStr(CUnitStr::kMetrePerSecond), 0, 0.0001f, "");
        set.m_Curves.resize(1);
        CFPointArray& c = set.m_Curves[0];
        c.SetSize(25601);
        // Both ends count, hence 25601 points. Values stay within the 0 to 1 Y axis: at most 0.05
        // + 0.9 + 0.02 * 100 / 101, about 0.97. The modulo term is repeatable jitter: i = 1 gives
        // 41, so 0.008.
        for (int i = 0; i <= 25600; ++i) {
            const float f = float(i);
            c[i] = FPOINT(f, 0.05f + 0.9f * std::fabs(std::sin(f / 700.0f)) * std::exp(-f / 20000.0f) +
                                 0.02f * float((i * 7919) % 101) / 101.0f);
        }
        c.ComputeMinMax();
        c.ComputeXStep(CFPointArray::SPACING_LINEAR, 1.0f);
        // Only the address is stored; the curve stays a member of this view.
        m_DataSets[0].push_back(&set);
        m_Cursors = {6000.0f};
        BuildAllTickLabels();
    }
    bool HasData() override { return true; }
    CLineView set;
};

// Members are built in declaration order: dc needs bitmap, and the constructor body needs all
// three.
struct Screen {
    plat::Bitmap bitmap{1920, 1080};
    plat::Dc dc{bitmap};
    SpectrumView view;
    Screen() { view.CalcLayout(&dc, plat::Rect(0, 0, 1920, 1080)); }
};

void PaneRedraw(benchmark::State& state) {
    Screen s;
    for (auto _ : state) s.view.OnDraw(&s.dc);
}
BENCHMARK(PaneRedraw)->Unit(benchmark::kMillisecond);

void ZoomStep(benchmark::State& state) {
    Screen s;
    bool in = true;
    // Iterations alternate between zooming into 2560 of the 25600 lines and zooming back out, so
    // the reported time averages both redraws.
    for (auto _ : state) {
        if (in)
            s.view.ZoomX(5000, 7560);
        else
            s.view.ZoomOut();
        in = !in;
        s.view.OnDraw(&s.dc);
    }
}
BENCHMARK(ZoomStep)->Unit(benchmark::kMillisecond);

void BackgroundRedraw(benchmark::State& state) {
    Screen s;
    for (auto _ : state) s.view.OnEraseBkgnd(&s.dc);
}
BENCHMARK(BackgroundRedraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    res::InstallProgramResources();
    // The final 0 keeps a platform the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter(1e3);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summaryFigures("graphs", reporter,
                   {{"PaneRedraw", "graph redraw, 25,600 lines at 1920 x 1080"},
                    {"ZoomStep", "graph redraw after a zoom step"},
                    {"BackgroundRedraw", "graph background (axes, labels)"}});
    return 0;
}
