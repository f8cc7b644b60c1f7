// One animation frame of a 100 x 100 mesh at 1920 x 1080: the colour
// indices and heights of all frames are computed when the animation starts;
// a frame costs its rendering on the first paint and a copy afterwards.
#include <benchmark/benchmark.h>

#include "summary.h"

#include <cmath>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tavdoc.h"
#include "areaview/support/area_files.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "areaview/tavview_picture.h"
#include "common/palette.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/modal.h"
#include "resources/install.h"

namespace {

struct MeshScene {
    CColorPalettes palettes;
    CScanPoints doc;
    CTavViewPicture pic{&palettes, 18};

    MeshScene() {
        palettes.BuildPalettes();
        const int n = 100;
        doc.SetGrid(n, n);
        for (int i = 0; i < n * n; ++i) doc.SetStatus(i, 0x18);
        pic.TakeGrid(doc, false);
        pic.m_ClientForTests = plat::Rect(0, 0, 1920, 1080);
        pic.m_nViewMode = 0;
        pic.m_Values.SetSize(n * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                pic.m_Values[r * n + c] = CPolarComplex::FromPolar(
                    float(std::fabs(std::sin(2 * M_PI * c / (n - 1)) * std::sin(M_PI * r / (n - 1)))),
                    CAngle(u16(c < n / 2 ? 0 : 0x8000)));
        pic.m_fMaxMagnitude = 1.0f;
        pic.m_bValuesAvailable = true;
        pic.ComputePositions();
        pic.StartAnimation();
    }
};

// Rendering a frame into its cached picture and copying it to the window.
void BM_MeshAnimationFrameRender(benchmark::State& state) {
    MeshScene scene;
    plat::Bitmap window(1920, 1080);
    plat::Dc dc(window);
    int frame = 0;
    for (auto _ : state) {
        scene.pic.m_FramePictures[size_t(frame)].Delete();
        scene.pic.m_nCurrentFrame = frame;
        scene.pic.PaintImage(dc);
        frame = (frame + 1) % scene.pic.m_nFrames;
    }
}
BENCHMARK(BM_MeshAnimationFrameRender)->Unit(benchmark::kMillisecond);

// An animation tick once every frame is cached: one copy.
void BM_MeshAnimationTick(benchmark::State& state) {
    MeshScene scene;
    plat::Bitmap window(1920, 1080);
    plat::Dc dc(window);
    int frame = 0;
    for (auto _ : state) {
        scene.pic.m_nCurrentFrame = frame;
        scene.pic.PaintImage(dc);
        frame = (frame + 1) % scene.pic.m_nFrames;
    }
}
BENCHMARK(BM_MeshAnimationTick)->Unit(benchmark::kMillisecond);

// Peak resident size of the process in kB (VmHWM of the process status).
long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Opening a 10,000-point (100 x 100), 6400-line two-channel area-scan file
// and drawing its first colour map. The spectra area of the file is reserved
// (1.7 GB, sparse); only the grid, settings and band records are read.
void BM_OpenScanAndFirstColorMap(benchmark::State& state) {
    static const std::string path = [] {
        const std::string p = areatest::TempPath("bench_area_100x100_6400.arz");
        areatest::AreaFileSpec spec;
        spec.nx = spec.ny = 100;
        spec.lines = 6400;
        spec.value = [](int c, int r) {
            return CPolarComplex::FromReal(float(std::sin(2 * M_PI * c / 99) * std::sin(M_PI * r / 99)));
        };
        if (!areatest::WriteAreaFile(p, spec)) std::abort();
        return p;
    }();
    plat::ModalScript script;   // any message box would be a failure
    CColorPalettes palettes;
    palettes.BuildPalettes();
    for (auto _ : state) {
        CTavDoc doc;
        if (!doc.OnOpenDocument(path)) state.SkipWithError("the file did not open");
        auto* view = new CTavView(&palettes);
        CTavMDIChildWnd frame;
        frame.Connect(&doc, view);
        view->Connect(&doc, &frame);
        view->create(nullptr, plat::Rect(0, 0, 1024, 768), 0);
        frame.OnDocumentChanged();
        frame.m_Signal.m_nDomain = CODE_FFT;
        frame.m_Signal.m_nChannel = 1;
        frame.m_Signal.m_nDisplay = CODE_REAL;
        frame.RecomputeValues();
        view->redrawNow();
        benchmark::DoNotOptimize(view->pixel({512, 384}));
        if (view->m_fMaxMagnitude < 0.9f) state.SkipWithError("no values");
        state.counters["file_GB"] = double(std::filesystem::file_size(path)) / 1e9;
        state.counters["lines"] = doc.m_pAdc->m_nFftLines;
        view->destroy();
    }
    state.counters["peak_rss_MB"] = double(PeakResidentKb()) / 1024.0;
    if (!script.ok()) state.SkipWithError("a message box was shown");
}
BENCHMARK(BM_OpenScanAndFirstColorMap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    res::InstallProgramResources();
    // Private settings and folders: the document remembers the last path.
    const std::string root = (std::filesystem::temp_directory_path() / "tav-bench-areaview").string();
    std::filesystem::create_directories(root + "/config");
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("TAV_USER_SETTINGS", (root + "/config/user.reg").c_str(), 1);
    setenv("TMPDIR", root.c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter(1e3);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summaryFigures("areaview", reporter,
                   {{"BM_MeshAnimationFrameRender", "animation frame, 100 x 100 mesh at 1920 x 1080, first paint"},
                    {"BM_MeshAnimationTick", "animation frame, 100 x 100 mesh at 1920 x 1080, later frames"},
                    {"BM_OpenScanAndFirstColorMap", "file open and first colour map"}});
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}
