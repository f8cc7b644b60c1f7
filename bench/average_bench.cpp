// Averaging one scan point's spectra: the work the scan engine does after
// every acquisition (AverageSpectra) and after the last one (ProcessSpectra),
// for one and two channels, magnitude and complex averaging, and the line
// counts of the boards' lists.
#include <benchmark/benchmark.h>

#include "summary.h"

#include <cmath>

#include "acquisition/adcboard.h"
#include "common/angle.h"
#include "resources/install.h"

namespace {

void FillBuffers(CAdcBoard& board) {
    for (i32 f = 0; f < board.GetProcessSlots(); ++f) {
        CFloatArray& a = board.m_fftBufferA[f];
        CFloatArray& b = board.m_fftBufferB[f];
        for (i32 i = 0; i < a.GetSize(); ++i) {
            a[i] = std::sin(0.37f * float(i)) + 0.5f;
            b[i] = std::cos(0.11f * float(i)) * 2.0f;
        }
    }
}

void PrepareBoard(CAdcBoard& board, const benchmark::State& state) {
    board.m_nFftLines = i32(state.range(0));
    board.m_nAverageMode = i32(state.range(1));
    board.m_calib.m_nChannels = i32(state.range(2));   // 0 channel B only, 1 channels A and B
    board.m_nAverages = 16;
    board.m_nTriggerSource = 0;
    board.ValidateSettings();
    board.AllocateDataArrays();
    FillBuffers(board);
}

void BM_AverageSpectra(benchmark::State& state) {
    CreateAngleTable();
    CAdcBoard board;
    PrepareBoard(board, state);
    board.ResetAverages();
    for (auto _ : state) {
        board.AverageSpectra();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * board.m_nStoredLines);
}

void BM_AverageAndProcessPoint(benchmark::State& state) {
    CreateAngleTable();
    CAdcBoard board;
    PrepareBoard(board, state);
    for (auto _ : state) {
        board.ResetAverages();
        for (i32 n = 0; n < board.m_nAverages; ++n) board.AverageSpectra();
        board.ProcessSpectra(1);
        benchmark::ClobberMemory();
    }
}

// Arguments: FFT lines, averaging mode (1 magnitude, 2 complex), channels flag.
void Cases(benchmark::internal::Benchmark* b) {
    for (int lines : {400, 1600, 6400})
        for (int mode : {1, 2})
            for (int channels : {0, 1}) b->Args({lines, mode, channels});
    b->ArgNames({"lines", "mode", "twoch"});
}

BENCHMARK(BM_AverageSpectra)->Apply(Cases);
BENCHMARK(BM_AverageAndProcessPoint)->Apply(Cases);

} // namespace

int main(int argc, char** argv) {
    res::InstallProgramResources();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter(1e6);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summaryRuns("average", reporter);
    benchmark::Shutdown();
    return 0;
}
