// The scan engine's cost: its own time per point at the fastest settings
// (fast scan, one average) on the simulated station and the virtual clock,
// against the point's hardware time (settle time + record length); and
// writing and reopening an area-scan file of 10,000 points with 6400 lines
// on two channels.
//
// The program runs as a person would run it (main frame, acquisition mode,
// Start Area Scan), with two differences: the clock is virtual, and the
// board's and the D/A board's drivers are timed, so that the time spent in
// the simulated devices (computing the plate's motion, the DSP's work) can be
// taken out of the engine's.
#include <benchmark/benchmark.h>

#include "summary.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "acquisition/adcboard.h"
#include "acquisition/dacboard.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "platform/devices/driver.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/board_files.h"
#include "simulator/sim_pc430.h"
#include "simulator/station.h"

using plat::Clock;
using WallClock = std::chrono::steady_clock;

namespace {

std::string g_root;   // the benchmark's private folder
long long g_calls = 0;

double secondsSince(WallClock::time_point t) { return std::chrono::duration<double>(WallClock::now() - t).count(); }

// How far one counter reading moves the virtual clock: 10 us, so that the
// busy waits (which stand for hardware time) cost few readings.
constexpr i64 kReadStep = 100;

// Wall seconds of one counter reading on the virtual clock.
double secondsPerReading() {
    const int n = 1'000'000;
    const auto t = WallClock::now();
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(Clock::counter());
    return secondsSince(t) / n;
}

// A driver that forwards every call and adds up the time spent in it.
class CTimedDriver : public plat::DeviceDriver {
public:
    CTimedDriver(std::shared_ptr<plat::DeviceDriver> inner, double* seconds) : inner_(std::move(inner)), seconds_(seconds) {}
    bool open(u32& error) override { return inner_->open(error); }
    void close() override { inner_->close(); }
    bool ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) override {
        const auto t = WallClock::now();
        const bool ok = inner_->ioControl(code, in, out, returned, error);
        *seconds_ += secondsSince(t);
        ++g_calls;
        return ok;
    }

private:
    std::shared_ptr<plat::DeviceDriver> inner_;
    double* seconds_;
};

// Puts a timed driver behind an open handle (the new handle first, so that
// the simulated device never sees its last handle closed).
void timeDevice(const char* name, plat::DeviceHandle& handle, double* seconds) {
    if (handle == plat::kInvalidDevice) return;
    plat::registerDriver(name, std::make_shared<CTimedDriver>(plat::findDriver(name), seconds));
    const plat::DeviceHandle timed = plat::openDevice(name);
    plat::closeDevice(handle);
    handle = timed;
}

struct Station {
    std::unique_ptr<CTavApp> app;
    double deviceSeconds = 0;
};

Station* g_station = nullptr;

// The program in acquisition mode on the simulated station, once per process.
Station& station() {
    if (!g_station) {
        g_station = new Station;
        Station& st = *g_station;
        Clock::setVirtual(true, 0);
        Clock::setReadStep(kReadStep);
        sim::registerDefaultConfiguration();
        CTavDoc::SetSettingsFolder(g_root + "/");
        st.app = std::make_unique<CTavApp>();
        plat::ModalScript script;
        if (!st.app->initInstance()) std::abort();
        CLiveVideo& video = st.app->m_LiveVideo;
        const double t[6] = {-0.2, 0.12, 0.4, 0.0, 0.0, -0.24};
        std::copy(t, t + 6, video.m_T);
        video.m_bTransformValid = 1;
        st.app->OnViewAcquisition();
        // Only the engine runs: the vibrometer's status poll is not its work.
        st.app->m_pMainFrame->killTimer(ID_TIMER_VIB_STATUS);
        timeDevice(sim::SimPc430::kDeviceName, st.app->m_pAdcBoard->m_hDevice, &st.deviceSeconds);
        timeDevice(CDacBoard::kDeviceName, st.app->m_pDacBoard->m_hDevice, &st.deviceSeconds);
    }
    return *g_station;
}

void endStation() {
    if (!g_station) return;
    if (g_station->app->m_pMainFrame) g_station->app->m_pMainFrame->destroy();
    g_station->app->exitInstance();
    delete g_station;
    g_station = nullptr;
}

void selectGrid(CTavApp& app, int nx, int ny) {
    app.SetGridSize(short(nx), short(ny));
    CScanPoints& grid = app.m_pAcqDoc->m_Grid;
    for (int i = 0; i < grid.GetCount(); ++i) grid.SetStatus(i, SPS_SELECTED);
}

void BM_FastScanPoint(benchmark::State& state) {
    Station& st = station();
    CTavApp& app = *st.app;
    CAdcBoard& board = *app.m_pAdcBoard;
    board.m_fastScan.m_bOn = 1;
    float cutoff = 0;
    board.m_fastScan.Validate(float(state.range(0)), 100, &cutoff);
    board.m_fastScan.m_nAverageMode = CAdc::AVERAGE_OFF;
    board.m_fastScan.m_nAverages = 1;
    board.m_nTriggerSource = 0;
    board.ValidateSettings();
    board.Configure();
    const int side = 30;
    const std::string path = g_root + "/fast.arz";
    // Waiting is hardware time: the readings of the busy waits are taken out
    // as well (every reading moves the clock by the read step).
    const double perReading = secondsPerReading();
    // One board call's own cost outside the simulated device (the host's
    // record, the device layer): one DSP word read, many times.
    double perCall = 0;
    {
        const double device = st.deviceSeconds;
        const long long calls = g_calls;
        const auto t = WallClock::now();
        for (int i = 0; i < 100000; ++i) benchmark::DoNotOptimize(board.IsBusy());
        perCall = (secondsSince(t) - (st.deviceSeconds - device)) / double(g_calls - calls);
        g_calls = 0;
    }
    double software = 0, hardware = 0, points = 0, waiting = 0;
    for (auto _ : state) {
        selectGrid(app, side, side);
        st.deviceSeconds = 0;
        const i64 v0 = Clock::now();
        const auto w0 = WallClock::now();
        plat::ModalScript script;
        script.answerFile(path).answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
        app.OnStartAreaScan();
        plat::pumpUntil([&] { return !app.m_bRunning; }, Clock::fromMs(3600 * 1000));
        const i64 elapsed = Clock::now() - v0;
        const double spin = double(elapsed / kReadStep) * perReading;
        const double own = std::max(0.0, secondsSince(w0) - st.deviceSeconds - spin);
        state.SetIterationTime(own);
        software += own;
        waiting += spin;
        hardware += double(elapsed) / double(Clock::kFrequency);
        points += side * side;
    }
    // The point's hardware time: the fixed settle time and one record.
    const double record = board.m_fastScan.GetSampleCount() / double(board.m_fastScan.m_fSampleRate);
    const double pointHardware = 3500e-6 + record;
    state.counters["sw_us_per_point"] = software / points * 1e6;
    state.counters["hw_us_per_point"] = pointHardware * 1e6;
    state.counters["clock_us_per_point"] = hardware / points * 1e6;
    state.counters["sw_percent_of_hw"] = 100.0 * software / points / pointHardware;
    state.counters["wait_us_per_point"] = waiting / points * 1e6;
    {
        // One round of the message loop between two ticks (idle pass included).
        const auto t = WallClock::now();
        for (int i = 0; i < 100; ++i) plat::pumpEvents();
        state.counters["pump_round_us"] = secondsSince(t) / 100 * 1e6;
    }
    const double callsPerPoint = double(g_calls) / points;
    state.counters["board_calls_per_point"] = callsPerPoint;
    state.counters["board_call_us"] = perCall * 1e6;
    // The engine without the board interface's own cost.
    const double engine = software / points - callsPerPoint * perCall;
    state.counters["engine_us_per_point"] = engine * 1e6;
    state.counters["engine_percent_of_hw"] = 100.0 * engine / pointHardware;
}
// Centre frequencies (Hz) of the fast-scan band, with a band as wide as the
// centre: the higher, the shorter the record.
BENCHMARK(BM_FastScanPoint)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Deterministic values of one point in the live board's buffers.
void fillPoint(CAdcBoard& board, int p) {
    for (i32 f = 0; f < board.GetFrameSlots(); ++f) {
        for (i32 l = 0; l < board.m_nStoredLines; ++l) {
            const float v = 1.0f + float((p * 7 + l) % 97) * 0.01f;
            board.m_spectraB[f][l] = CPolarComplex::FromPolar(v, CAngle(u16(p + l)));
            board.m_spectraA[f][l] = CPolarComplex::FromPolar(0.5f * v, CAngle(u16(l)));
            board.m_crossSpectra[f][l] = CPolarComplex::FromPolar(0.25f * v, CAngle(u16(3 * l)));
            board.m_powerB[f][l] = v * v;
            board.m_powerA[f][l] = 0.25f * v * v;
        }
        board.m_rmsB[f] = 1.0f + float(p);
        board.m_rmsA[f] = 2.0f + float(p);
    }
}

void BM_WriteAndReopen10000PointFile(benchmark::State& state) {
    Station& st = station();
    CTavApp& app = *st.app;
    CAdcBoard& board = *app.m_pAdcBoard;
    board.m_fastScan.m_bOn = 0;
    board.m_nFftLines = 6400;
    board.m_dBandwidth = 10000.0;
    board.m_dRequestedStart = 0.0;
    board.m_dRequestedStop = 10000.0;
    board.m_calib.m_nChannels = 1;
    board.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    board.m_bFrequencyDomain = 1;
    board.ValidateSettings();
    board.Configure();
    if (board.m_nFftLines != 6400) {
        state.SkipWithError("the board does not take 6400 lines");
        return;
    }
    const int side = 100;
    const std::string path = g_root + "/big.arz";
    CTavDoc& doc = *app.m_pAcqDoc;
    double writing = 0, reading = 0, bytes = 0;
    for (auto _ : state) {
        selectGrid(app, side, side);
        auto w0 = WallClock::now();
        {
            plat::ModalScript script;
            script.answerFile(path).answerMessage(plat::id::Yes);   // "Do you want to proceed?" (above 50 MB)
            if (!doc.CreateAreaScanFile(nullptr, true)) {
                state.SkipWithError("the file was not created");
                return;
            }
        }
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int p = y * side + x;
                doc.m_Grid.SetStatus(p, SPS_MEASURED);
                fillPoint(board, p);
                doc.StorePointResult(p);
                doc.AccumulateAreaAverages(40);
                doc.SyncScanFile(x == side - 1, Clock::now());
            }
        doc.WriteScanResults();
        const double w = secondsSince(w0);
        w0 = WallClock::now();
        CTavDoc stored;
        plat::ModalScript script;
        if (!stored.OnOpenDocument(path)) {
            state.SkipWithError("the file does not open");
            return;
        }
        for (int p = 0; p < side * side; ++p)
            stored.m_Adc.ReadPointSpectra(*stored.m_pInFile, stored.m_nSpectraBase, stored.m_Grid.GetMeasurementIndex(p));
        const double r = secondsSince(w0);
        state.SetIterationTime(w + r);
        writing += w;
        reading += r;
        bytes += double(std::filesystem::file_size(path));
    }
    const double n = double(state.iterations());
    state.counters["write_s"] = writing / n;
    state.counters["reopen_s"] = reading / n;
    state.counters["file_MB"] = bytes / n / 1048576.0;
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteAndReopen10000PointFile)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // A private folder for settings and files, as the tests have, so that
    // the benchmark never touches the user's own.
    std::string base = std::filesystem::temp_directory_path().string() + "/tav-bench-XXXXXX";
    if (!mkdtemp(base.data())) return 1;
    g_root = base;
    std::filesystem::create_directories(g_root + "/config");
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("TAV_MACHINE_SETTINGS", (g_root + "/machine.reg").c_str(), 1);
    setenv("TAV_USER_SETTINGS", (g_root + "/config/user.reg").c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    sim::writeBoardFiles(plat::programDirectory());

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter(1e3);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string& run : reporter.order) {
        const double hw = reporter.counter(run, "hw_us_per_point");
        if (run.rfind("BM_FastScanPoint/", 0) == 0 && hw > 0) {
            const std::string points = run.substr(run.find('/') + 1, run.find('/', run.find('/') + 1) - run.find('/') - 1);
            // The goal: the engine's own time below 1 % of the hardware's.
            const double sw = reporter.counter(run, "sw_us_per_point");
            const double engine = reporter.counter(run, "engine_us_per_point");
            summaryRow("scan", "scan software / hardware time per point (" + points + " points)", sw, "us", hw,
                       "ratio < 0.01", sw / hw < 0.01);
            summaryRow("scan", "scan engine / hardware time per point (" + points + " points)", engine, "us", hw,
                       "ratio < 0.01", engine / hw < 0.01);
        }
        if (run.rfind("BM_WriteAndReopen10000PointFile", 0) == 0) {
            summaryRow("scan", "write a 10,000-point area-scan file", reporter.counter(run, "write_s"), "s");
            summaryRow("scan", "reopen it and read every point", reporter.counter(run, "reopen_s"), "s");
        }
    }
    benchmark::Shutdown();
    endStation();
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
    return 0;
}
