// CFft::Transform against FFTW's float real-to-halfcomplex transform (r2r
// R2HC, the same output layout), for every power-of-two size of the
// acquisition (64 .. 16384 points). Both transform in place and start each
// iteration from the same random frame (the copy is part of both timings).
// FFTW's real-to-complex transform (r2c, out of place, its fastest real path
// with SIMD codelets) is timed as well for reference. After the runs a summary
// prints the times, the ratios and how far CFft's result lies from FFTW's
// (scaled by 2/n).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/array.h"
#include "common/fft.h"

#include "summary.h"
#include "resources/install.h"

namespace {

constexpr i32 kMin = 64;
constexpr i32 kMax = 16384;

std::vector<float> Frame(i32 n) {
    std::mt19937 gen(12345u + unsigned(n));
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x) v = dist(gen);
    return x;
}

// FFTW's in-place plan with its buffer.
struct FftwPlan {
    explicit FftwPlan(i32 n) : n(n) {
        buffer = static_cast<float*>(fftwf_malloc(sizeof(float) * size_t(n)));
        plan = fftwf_plan_r2r_1d(n, buffer, buffer, FFTW_R2HC, FFTW_MEASURE);
    }
    ~FftwPlan() {
        fftwf_destroy_plan(plan);
        fftwf_free(buffer);
    }
    FftwPlan(const FftwPlan&) = delete;
    FftwPlan& operator=(const FftwPlan&) = delete;

    i32 n;
    float* buffer;
    fftwf_plan plan;
};

void BM_CFft(benchmark::State& state) {
    const i32 n = static_cast<i32>(state.range(0));
    const std::vector<float> frame = Frame(n);
    CFloatArray buffer(n);
    CFft fft;
    for (auto _ : state) {
        std::memcpy(buffer.GetData(), frame.data(), sizeof(float) * size_t(n));
        fft.Transform(buffer, 0, 0);
        benchmark::DoNotOptimize(buffer.GetData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CFft)->RangeMultiplier(2)->Range(kMin, kMax);

void BM_Fftw(benchmark::State& state) {
    const i32 n = static_cast<i32>(state.range(0));
    const std::vector<float> frame = Frame(n);
    FftwPlan p(n);
    for (auto _ : state) {
        std::memcpy(p.buffer, frame.data(), sizeof(float) * size_t(n));
        fftwf_execute(p.plan);
        benchmark::DoNotOptimize(p.buffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Fftw)->RangeMultiplier(2)->Range(kMin, kMax);

void BM_FftwR2c(benchmark::State& state) {
    const i32 n = static_cast<i32>(state.range(0));
    const std::vector<float> frame = Frame(n);
    float* in = static_cast<float*>(fftwf_malloc(sizeof(float) * size_t(n)));
    fftwf_complex* out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n / 2 + 1)));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    for (auto _ : state) {
        std::memcpy(in, frame.data(), sizeof(float) * size_t(n));
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}
BENCHMARK(BM_FftwR2c)->RangeMultiplier(2)->Range(kMin, kMax);

// Largest |CFft - 2/n FFTW| relative to the largest FFTW line (scaled).
double Agreement(i32 n) {
    const std::vector<float> frame = Frame(n);
    CFloatArray ours(n);
    std::copy(frame.begin(), frame.end(), ours.GetData());
    CFft fft;
    fft.Transform(ours, 0, 0);
    FftwPlan p(n);
    std::copy(frame.begin(), frame.end(), p.buffer);
    fftwf_execute(p.plan);
    double worst = 0.0, largest = 0.0;
    for (i32 i = 0; i < n; ++i) {
        const double theirs = p.buffer[i] * 2.0 / n;
        largest = std::max(largest, std::fabs(theirs));
        worst = std::max(worst, std::fabs(double(ours[i]) - theirs));
    }
    return worst / largest;
}

} // namespace

int main(int argc, char** argv) {
    res::InstallProgramResources();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter(1e9);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nCFft::Transform against FFTW 3 float (FFTW_MEASURE): r2r R2HC in place, r2c out of place\n");
    std::printf("%8s %12s %12s %11s %12s %11s %14s\n", "points", "CFft ns", "R2HC ns", "CFft/R2HC", "r2c ns",
                "CFft/r2c", "max rel. diff");
    for (i32 n = kMin; n <= kMax; n *= 2) {
        const auto ours = reporter.times.find("BM_CFft/" + std::to_string(n));
        const auto theirs = reporter.times.find("BM_Fftw/" + std::to_string(n));
        const auto r2c = reporter.times.find("BM_FftwR2c/" + std::to_string(n));
        if (ours == reporter.times.end() || theirs == reporter.times.end() || r2c == reporter.times.end()) continue;
        std::printf("%8d %12.1f %12.1f %11.2f %12.1f %11.2f %14.2e\n", n, ours->second, theirs->second,
                    ours->second / theirs->second, r2c->second, ours->second / r2c->second, Agreement(n));
        summaryRow("fft", "CFft / FFTW r2r R2HC, " + std::to_string(n) + " points", ours->second, "ns", theirs->second);
        summaryRow("fft", "CFft / FFTW r2c, " + std::to_string(n) + " points", ours->second, "ns", r2c->second);
    }
    benchmark::Shutdown();
    return 0;
}
