// One animation frame of a 100 x 100 mesh at 1920 x 1080: the colour
// indices and heights of all frames are computed when the animation starts;
// a frame costs its rendering on the first paint and a copy afterwards.
#include <benchmark/benchmark.h>

#include <cmath>

#include "areaview/tavview_picture.h"
#include "common/palette.h"
#include "platform/gdi/bitmap.h"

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

} // namespace

BENCHMARK_MAIN();
