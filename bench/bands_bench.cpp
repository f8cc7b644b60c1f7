// Band evaluation over a 10,000-point area scan (100 x 100 points, two
// channels, 200 stored lines, magnitude averaging: 5.2 kB a point, 52 MB of
// spectra) against a plain sequential read of the same data area. Band
// evaluation reads every point's block once, in file order, and computes
// four bands from it (and, in the second run, the third-octave levels as
// well: the 13 of them, 25 Hz to 400 Hz, that the stored lines reach; the
// summary names the number the document works out); the goal is at most 1.5
// times the plain read. Both run on a warm page cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/tavdoc.h"
#include "common/adc.h"
#include "common/point.h"
#include "platform/system/paths.h"
#include "platform/ui/modal.h"
#include "bench_services.h"
#include "summary.h"
#include "resources/install.h"

namespace {

constexpr i32 kSide = 100;

struct Scan {
    std::string path;
    std::unique_ptr<CTavDoc> doc;   // the stored document
    i64 dataStart = 0;
    i64 dataBytes = 0;
    i32 thirdOctaveLevels = 0;   // as the document works them out
};

// The scan file, recorded with the document's own operations.
Scan& TheScan() {
    static Scan scan = [] {
        Scan s;
        static BenchServices services;
        SetAppServices(&services);
        CAdc& adc = services.adc;
        adc.m_calib.m_nChannels = 1;
        adc.m_nFrames = 0;
        adc.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
        adc.m_nFftLines = 400;
        adc.m_dBandwidth = 1000.0;
        adc.m_dRequestedStart = 0.0;
        adc.m_dRequestedStop = 500.0;
        adc.m_nSamples = 1024;
        adc.ValidateSettings();
        adc.AllocateDataArrays();
        s.path = plat::tempDirectory() + "/tav_bands_bench.arz";
        plat::ModalScript script;
        for (int i = 0; i < 4; ++i) script.answerMessage(plat::id::Yes);   // the size questions
        CTavDoc live;
        if (!StartBenchScan(live, s.path, kSide)) std::abort();
        for (i32 p = 0; p < kSide * kSide; ++p) {
            for (i32 l = 0; l < adc.m_nStoredLines; ++l) {
                const float v = 1.0f + float((p * 31 + l * 7) % 97);
                adc.m_spectraB[0][l] = CPolarComplex::FromPolar(v, CAngle(u16(p * 13 + l)));
                adc.m_spectraA[0][l] = CPolarComplex::FromPolar(0.5f * v, CAngle(u16(l)));
                adc.m_crossSpectra[0][l] = CPolarComplex::FromPolar(0.5f * v * v, CAngle(u16(p)));
                adc.m_powerB[0][l] = v * v;
                adc.m_powerA[0][l] = 0.25f * v * v;
            }
            live.m_Grid.Record(p) = ScanPointRecord{SPS_MEASURED, 1, u16(1 << 8)};
            live.StorePointResult(p);
            live.AccumulateAreaAverages(1);
        }
        live.WriteScanResults();
        s.dataStart = live.m_nSpectraBase;
        s.dataBytes = i64(kSide) * kSide * adc.m_nSpectrumSize;
        SetAppServices(nullptr);
        s.doc = std::make_unique<CTavDoc>();
        if (!s.doc->OnOpenDocument(s.path)) std::abort();
        CTavDoc& d = *s.doc;
        for (float f : {50.0f, 120.0f, 250.0f, 400.0f}) d.m_Bands.InsertBand(f - 10.0f, f + 10.0f, f);
        d.SetupThirdOctaveBands();
        s.thirdOctaveLevels = d.m_ThirdOctaveBands.GetBandCount();
        return s;
    }();
    return scan;
}

void BM_PlainSequentialRead(benchmark::State& state) {
    Scan& s = TheScan();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::FILE* f = std::fopen(s.path.c_str(), "rb");
        std::fseek(f, long(s.dataStart), SEEK_SET);
        i64 left = s.dataBytes;
        u64 sum = 0;
        while (left > 0) {
            const size_t n = std::fread(buffer.data(), 1, size_t(std::min<i64>(left, i64(buffer.size()))), f);
            if (n == 0) break;
            sum += u8(buffer[n - 1]);
            left -= i64(n);
        }
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * s.dataBytes);
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond);

// Argument 0: the four bands; 1: also the third-octave levels.
void BM_BandEvaluation(benchmark::State& state) {
    Scan& s = TheScan();
    CTavDoc& d = *s.doc;
    if (state.range(0) == 0)
        d.m_ThirdOctaveBands.RemoveAll();
    else if (d.m_ThirdOctaveBands.GetSize() == 0)
        d.SetupThirdOctaveBands();
    for (auto _ : state) {
        for (i32 r = 0; r < d.m_Bands.GetSize(); ++r) d.m_Bands[r].SetComputed(false);
        d.ComputeBandValues();
    }
    state.SetBytesProcessed(state.iterations() * s.dataBytes);
}
BENCHMARK(BM_BandEvaluation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Keeps every repetition's time of every run (in ms), so that each figure is
// the median of repetitions that ran interleaved with those of its reference.
class MedianReporter : public SummaryReporter {
public:
    using SummaryReporter::SummaryReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        SummaryReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                repetitions[r.benchmark_name()].push_back(r.GetAdjustedRealTime() /
                                                          benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3);
    }
    // The median time of a run's repetitions; 0 when it did not run.
    double Median(const std::string& name) const {
        const auto r = repetitions.find(name);
        if (r == repetitions.end() || r->second.empty()) return 0;
        std::vector<double> t = r->second;
        std::sort(t.begin(), t.end());
        const size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> repetitions;
};

} // namespace

int main(int argc, char** argv) {
    res::InstallProgramResources();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The machine's other work moves the figures by tens of percent from
    // one second to the next: the plain read and the evaluations take turns,
    // seven times each, and the ratios compare medians. Arguments given
    // override these.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=7";
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions, interleaved});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    MedianReporter reporter(1e3);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.Median("BM_PlainSequentialRead");
    const std::string kinds[] = {
        "four bands",
        "four bands and " + std::to_string(TheScan().thirdOctaveLevels) + " third-octave levels"};
    for (int k = 0; k < 2; ++k) {
        const double bands = reporter.Median("BM_BandEvaluation/" + std::to_string(k));
        if (plain <= 0 || bands <= 0) continue;
        std::printf("Band evaluation of %d points, %s: %.1f ms; plain read %.1f ms: %.2f times (goal: at most 1.5; "
                    "medians of the interleaved repetitions)\n",
                    kSide * kSide, kinds[k].c_str(), bands, plain, bands / plain);
        summaryRow("bands", "band evaluation (" + kinds[k] + ") / sequential read", bands, "ms", plain,
                   "ratio <= 1.5", bands / plain <= 1.5);
    }
    std::remove(TheScan().path.c_str());
    benchmark::Shutdown();
    return 0;
}
