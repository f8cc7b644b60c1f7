// The universal-file export of a 10,000-point area scan (100 x 100 points, two
// channels, magnitude averaging, one frame, 1600 stored lines) with the
// measured spectrum, the transfer functions H1 and H2 and the coherence: one
// file of some 1.5 GB. Its yardstick formats the same values in the same
// number format (std::to_chars, 5 decimals in 13 characters, the same lines)
// into a buffer that is written in 1 MB pieces; the goal is at most 1.5 times
// that. The export runs on the virtual clock, so that its closing 500 ms wait
// (which only lets the user see the full progress bar) passes at once and is
// left out of the figure. The two take turns, round after round, and each
// figure is the least of its rounds: what the work takes when the rest of a
// shared machine leaves it alone.
//
// The row with the goal keeps the scan it reads and both files it writes in
// memory (a folder of a tmpfs, /dev/shm), so that it measures the export's
// own work: on the disk, its cache and whatever else writes there decide the
// ratio from run to run. The same on the disk is a row without a goal.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tavdoc.h"
#include "app/uff.h"
#include "common/adc.h"
#include "common/point.h"
#include "platform/system/clock.h"
#include "platform/ui/modal.h"
#include "bench_services.h"
#include "summary.h"
#include "support/private_root.h"

namespace {

constexpr i32 kSide = 100;
constexpr i32 kLines = 1600;
constexpr i32 kPatterns = 16;   // point p holds the spectra of pattern p mod kPatterns
constexpr int kRounds = 5;

std::string g_root;

// The spectra of one pattern, line l: varied magnitudes and phases, so that
// the numbers written have all their digits.
struct Pattern {
    std::vector<CPolarComplex> a, b, g;
    std::vector<float> pa, pb;
};

Pattern makePattern(i32 k) {
    Pattern s;
    for (i32 l = 0; l < kLines; ++l) {
        const float v = 1.0f + float((k * 31 + l * 7) % 97) * 0.0137f;
        s.b.push_back(CPolarComplex::FromPolar(3.1e-3f * v, CAngle(u16(k * 1000 + l * 37))));
        s.a.push_back(CPolarComplex::FromPolar(0.52f * v, CAngle(u16(l * 11 + k))));
        s.pa.push_back(0.27f * v * v);
        s.pb.push_back(9.7e-6f * v * v);
        s.g.push_back(CPolarComplex::FromPolar(1.6e-3f * v * v, CAngle(u16(l * 29 + k * 3))));
    }
    return s;
}

// The scan file, recorded with the document's own operations.
std::string writeScan() {
    static BenchServices services;
    SetAppServices(&services);
    CAdc& adc = services.adc;
    adc.m_calib.m_nChannels = 1;
    adc.m_nFrames = 0;
    adc.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    adc.m_nFftLines = kLines;
    adc.m_dBandwidth = 2000.0;
    adc.m_dRequestedStart = 0.0;
    adc.m_dRequestedStop = 2000.0;
    adc.m_nSamples = 4096;
    adc.ValidateSettings();
    if (adc.m_nStoredLines != kLines) {
        std::fprintf(stderr, "the settings store %d lines, not %d\n", adc.m_nStoredLines, kLines);
        std::exit(1);
    }
    adc.AllocateDataArrays();
    const std::string path = g_root + "/scan.arz";
    plat::ModalScript script;
    for (int i = 0; i < 4; ++i) script.answerMessage(plat::id::Yes);   // the size questions
    CTavDoc live;
    if (!StartBenchScan(live, path, kSide)) std::exit(1);
    std::vector<Pattern> patterns;
    for (i32 k = 0; k < kPatterns; ++k) patterns.push_back(makePattern(k));
    for (i32 p = 0; p < kSide * kSide; ++p) {
        const Pattern& s = patterns[size_t(p % kPatterns)];
        for (i32 l = 0; l < kLines; ++l) {
            adc.m_spectraA[0][l] = s.a[size_t(l)];
            adc.m_spectraB[0][l] = s.b[size_t(l)];
            adc.m_crossSpectra[0][l] = s.g[size_t(l)];
            adc.m_powerA[0][l] = s.pa[size_t(l)];
            adc.m_powerB[0][l] = s.pb[size_t(l)];
        }
        live.m_Grid.Record(p) = ScanPointRecord{SPS_MEASURED, 1, u16(1 << 8)};
        live.StorePointResult(p);
        live.AccumulateAreaAverages(1);
    }
    live.WriteScanResults();
    SetAppServices(nullptr);
    return path;
}

// The values the export writes for one pattern, kind by kind in the order of
// the file: the measured spectrum, H1 and H2 (real and imaginary parts), the
// coherence.
struct Values {
    std::vector<float> kinds[4];
};

Values exportedValues(const Pattern& s) {
    Values v;
    CPolarComplexArray polar;
    const auto parts = [&](std::vector<float>& out) {
        for (i32 l = 0; l < kLines; ++l) {
            out.push_back(polar[l].GetRe());
            out.push_back(polar[l].GetIm());
        }
    };
    polar.CopyFrom(s.b.data(), kLines);
    parts(v.kinds[0]);
    polar.DivideByReal(s.g.data(), s.pa.data(), kLines);
    parts(v.kinds[1]);
    polar.SetRealOverPolar(s.g.data(), s.pb.data(), kLines);
    parts(v.kinds[2]);
    CFloatArray real;
    real.SetCoherence(s.g.data(), s.pa.data(), s.pb.data(), kLines);
    for (i32 l = 0; l < kLines; ++l) v.kinds[3].push_back(real[l]);
    return v;
}

using WallClock = std::chrono::steady_clock;
double secondsSince(WallClock::time_point t) { return std::chrono::duration<double>(WallClock::now() - t).count(); }

// The yardstick: every value of every point by std::to_chars, right-aligned
// in 13 characters, six to a line (three complex values), each line ended by
// CR LF, into a buffer written out whenever it holds 1 MB. Its bytes.
double formatValues(const std::string& path, const std::vector<Values>& table, double* bytes) {
    constexpr size_t kPiece = size_t(1) << 20;
    const auto start = WallClock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 0;
    std::vector<char> buffer(kPiece + 256);
    size_t used = 0;
    double written = 0;
    const auto put = [&](const char* s, size_t n) {
        std::memcpy(buffer.data() + used, s, n);
        used += n;
        if (used >= kPiece) {
            if (::write(fd, buffer.data(), kPiece) != ssize_t(kPiece)) std::exit(1);
            written += double(kPiece);
            used -= kPiece;
            std::memmove(buffer.data(), buffer.data() + kPiece, used);
        }
    };
    for (int kind = 0; kind < 4; ++kind)
        for (i32 p = 0; p < kSide * kSide; ++p) {
            const std::vector<float>& values = table[size_t(p % kPatterns)].kinds[kind];
            for (size_t i = 0; i < values.size(); ++i) {
                char field[32];
                const auto r = std::to_chars(field + 13, field + sizeof field, double(values[i]),
                                             std::chars_format::scientific, 5);
                const size_t n = size_t(r.ptr - (field + 13));
                const size_t pad = n < 13 ? 13 - n : 0;
                std::memset(field + 13 - pad, ' ', pad);
                put(field + 13 - pad, n + pad);
                if ((i + 1) % 6 == 0 || i + 1 == values.size()) put("\r\n", 2);
            }
        }
    if (used > 0 && ::write(fd, buffer.data(), used) != ssize_t(used)) std::exit(1);
    written += double(used);
    ::close(fd);
    const double seconds = secondsSince(start);
    *bytes = written;
    return seconds;
}

// The export of the reopened scan into `path`; its seconds.
double exportScan(CTavDoc& doc, const std::string& path) {
    CUnvExport::SetOptionsDialog([](CUnvDialogData& d) {
        d.Measured_spectrum = 1;
        d.Frf = 1;
        d.Coherence = 1;
        d.Reference = d.Auto = d.Cross = d.Elements = 0;
        return true;
    });
    CUnvExport::SetFreeSpaceQuery([](const std::string&, std::error_code&) { return std::optional<u64>(u64(1) << 50); });
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes);   // "Do you want to proceed?" (above 50 MB)
    // The closing wait reads the clock until 500 ms have passed: on the
    // virtual clock, with a read step of 100 ms, five reads.
    plat::Clock::setVirtual(true, 0);
    plat::Clock::setReadStep(plat::Clock::fromMs(100));
    const auto start = WallClock::now();
    CUnvExport(doc).ExportUniversalFile(path);
    const double seconds = secondsSince(start);
    plat::Clock::setReadStep(10);
    plat::Clock::setVirtual(false);
    CUnvExport::SetOptionsDialog(nullptr);
    CUnvExport::SetFreeSpaceQuery(nullptr);
    return seconds;
}

double least(const std::vector<double>& t) { return t.empty() ? 0 : *std::min_element(t.begin(), t.end()); }

// The scan on the disk and the values the export writes, made once for both runs.
struct Subject {
    std::string scan;
    std::vector<Values> table;
};

std::unique_ptr<Subject> g_subject;

Subject& subject() {
    if (!g_subject) {
        g_subject = std::make_unique<Subject>();
        g_subject->scan = writeScan();
        for (i32 k = 0; k < kPatterns; ++k) g_subject->table.push_back(exportedValues(makePattern(k)));
    }
    return *g_subject;
}

// Where the scan and the files are: a private folder below the benchmark's
// root on the disk, or one of a tmpfs with room for all three. Empty when
// there is none.
enum class Sink { Memory, Disk };
constexpr double kRoomBytes = 4.0 * (u64(1) << 30);

std::string folderFor(Sink sink) {
    if (sink == Sink::Disk) return g_root;
    struct statvfs fs {};
    if (::statvfs("/dev/shm", &fs) != 0 || double(fs.f_bavail) * double(fs.f_frsize) < kRoomBytes) return {};
    char name[] = "/dev/shm/tav-uff-bench-XXXXXX";
    return ::mkdtemp(name) ? std::string(name) : std::string();
}

void BM_UniversalFileExport(benchmark::State& state, Sink sink) {
    Subject& s = subject();
    const std::string folder = folderFor(sink);
    if (folder.empty()) {
        state.SkipWithError("no tmpfs folder (/dev/shm) with room for the files");
        return;
    }
    std::string scan = s.scan;
    if (sink == Sink::Memory) {
        scan = folder + "/scan.arz";
        std::filesystem::copy_file(s.scan, scan);
    }
    CTavDoc doc;
    {
        plat::ModalScript script;
        if (!doc.OnOpenDocument(scan)) {
            state.SkipWithError("the scan does not open");
            return;
        }
    }
    const std::string out = folder + "/plate.unv", plain = folder + "/plain.txt";
    std::vector<double> exports, yardsticks;
    double exportBytes = 0, plainBytes = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const auto yardstick = [&] {
                yardsticks.push_back(formatValues(plain, s.table, &plainBytes));
                std::filesystem::remove(plain);
            };
            if (round % 2 == 1) yardstick();
            exports.push_back(exportScan(doc, out));
            exportBytes = double(std::filesystem::file_size(out));
            std::filesystem::remove(out);
            if (round % 2 == 0) yardstick();
        }
        state.SetIterationTime(least(exports));
    }
    state.counters["export_s"] = least(exports);
    state.counters["to_chars_s"] = least(yardsticks);
    state.counters["export_MB"] = exportBytes / 1048576.0;
    state.counters["to_chars_MB"] = plainBytes / 1048576.0;
    if (sink == Sink::Memory) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}
BENCHMARK_CAPTURE(BM_UniversalFileExport, memory, Sink::Memory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_UniversalFileExport, disk, Sink::Disk)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The summary's row of one run: with the goal for the files in memory.
void exportRow(const SummaryReporter& reporter, Sink sink) {
    const std::string run = std::string("BM_UniversalFileExport/") + (sink == Sink::Memory ? "memory" : "disk") +
                            "/iterations:1/manual_time";
    const double exported = reporter.counter(run, "export_s"), plain = reporter.counter(run, "to_chars_s");
    if (exported <= 0 || plain <= 0) return;
    const std::string what =
        "universal-file export of a 10,000-point 1600-line scan (measured spectrum, H1 and H2, coherence; " +
        std::to_string(int(reporter.counter(run, "export_MB") + 0.5)) +
        " MB), without the closing 500 ms wait / the same values by std::to_chars in 1 MB writes (the least of " +
        std::to_string(kRounds) + " alternating rounds each), " +
        (sink == Sink::Memory ? "the scan and both files in memory (tmpfs)" : "the scan and both files on the disk");
    if (sink == Sink::Memory) summaryRow("uff", what, exported, "s", plain, "ratio <= 1.5", exported / plain <= 1.5);
    else summaryRow("uff", what, exported, "s", plain);
}

} // namespace

int main(int argc, char** argv) {
    // A private folder for the settings the export keeps and for its files.
    g_root = MakePrivateTestRoot();

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter(1e3);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    exportRow(reporter, Sink::Memory);
    exportRow(reporter, Sink::Disk);
    g_subject.reset();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
    return 0;
}
