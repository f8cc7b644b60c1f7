// The scan engine and the simulated station on the virtual clock, the
// program run as a person would run it (main frame, acquisition mode, Start
// Area Scan):
//  - the engine's own time per point of the fastest fast scan, on a plate
//    whose recording costs nothing, from 100 to 262,144 points, against the
//    point's hardware time (settle time + record);
//  - the simulated station's CPU time against the clock time it stands for
//    (the least of a few scans, each on another processor), and the longest
//    round of the message loop, at the board's settings;
//  - the longest round of the message loop in a lock-in scan, at every
//    time constant the lock-in page offers;
//  - writing a 10,000-point 6400-line two-channel file, synced to disk,
//    against the same bytes written sequentially in the same run (medians
//    of rounds that take turns), and reopening it.
// The board's and the D/A board's drivers are timed, so that the time spent
// in the simulated devices is known (the engine's figure has a D/A board of
// its own, CClockedDac).
#include <benchmark/benchmark.h>

#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

#include "acquisition/adcboard.h"
#include "acquisition/dac_regs.h"
#include "acquisition/dacboard.h"
#include "acquisition/lockin.h"
#include "app/acqpage_trigger.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "platform/devices/driver.h"
#include "platform/devices/lebytes.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/board_files.h"
#include "simulator/excitation.h"
#include "simulator/sim_pc430.h"
#include "simulator/rig.h"
#include "simulator/station.h"
#include "platform/system/settings.h"
#include "resources/install.h"

using plat::Clock;
using WallClock = std::chrono::steady_clock;

namespace {

std::string g_root;   // the benchmark's private folder

double secondsSince(WallClock::time_point t) { return std::chrono::duration<double>(WallClock::now() - t).count(); }

// The processor time of this thread, s: what the program computed, however
// busy the machine is with other work.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// How far one counter reading moves the virtual clock: 10 us, so that the
// busy waits (which stand for hardware time) cost few readings.
constexpr i64 kReadStep = 100;
// The fixed settle time of a fast-scan point.
constexpr double kFastSettleSeconds = 3500e-6;

// Processor seconds of one counter reading on the virtual clock.
double secondsPerReading() {
    const int n = 1'000'000;
    const double t = cpuSeconds();
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(Clock::counter());
    return (cpuSeconds() - t) / n;
}

// The steady clock in seconds: a read costs some 20 ns, where one of the
// thread's processor clock is a system call (here up to 1 us).
double steadySeconds() { return std::chrono::duration<double>(WallClock::now().time_since_epoch()).count(); }

// A driver that forwards every call and adds up the calls and the time spent
// in them: processor time, or (steady) the steady clock's, cheap enough to
// time every call of a scan point; what the timing itself adds to the
// caller's side of a call is measured by timingLeak(). The totals also keep
// how far the calls moved the virtual clock, and (alike) the writes of the
// engine figure's D/A board (CClockedDac), which are only counted.
class CTimedDriver : public plat::DeviceDriver {
public:
    struct Totals {
        double seconds = 0;   // in the timed calls
        i64 calls = 0;        // the timed calls
        i64 alike = 0;        // the calls only counted
        i64 ticks = 0;        // virtual clock counts, all calls
        bool steady = false;
    };
    CTimedDriver(std::shared_ptr<plat::DeviceDriver> inner, Totals* totals) : inner_(std::move(inner)), totals_(totals) {}
    bool open(u32& error) override { return inner_->open(error); }
    void close() override { inner_->close(); }
    bool ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) override {
        const i64 v = Clock::now();
        const double t = now();
        const bool ok = inner_->ioControl(code, in, out, returned, error);
        totals_->seconds += now() - t;
        totals_->calls += 1;
        totals_->ticks += Clock::now() - v;
        return ok;
    }

private:
    double now() const { return totals_->steady ? steadySeconds() : cpuSeconds(); }
    std::shared_ptr<plat::DeviceDriver> inner_;
    Totals* totals_;
};

// A device that does nothing: the yardstick of the timing's own cost.
class CNullDriver : public plat::DeviceDriver {
public:
    bool ioControl(u32, std::span<const u8>, std::span<u8>, u32& returned, u32&) override {
        returned = 0;
        return true;
    }
};

// The D/A board of the engine's figure: a write takes the simulated board's
// time on the virtual clock and puts the simulated beam where the board
// would (port 0, both axes in offset binary), at next to no processor cost,
// and is counted. A coarse grid's beam ramp is a hundred writes a point:
// through the simulated board, and timed, they cost more than the engine's
// own work on them, and the coarse grids' figures would rest on subtracting
// that cost, measured apart and as noisy as the machine. What the call that
// remains costs is alikeCallCost().
class CClockedDac : public plat::DeviceDriver {
public:
    CClockedDac(i64 ticksPerWrite, sim::Rig& rig, CTimedDriver::Totals* totals)
        : ticks_(ticksPerWrite), rig_(rig), totals_(totals) {}
    bool ioControl(u32 code, std::span<const u8> in, std::span<u8>, u32& returned, u32&) override {
        returned = 0;
        Clock::advance(ticks_);
        totals_->alike += 1;
        totals_->ticks += ticks_;
        if (code == CDacBoard::kIoctlWriteDword && in.size() == 8 && plat::getLe32(in.data()) == 0) {
            const u32 xy = plat::getLe32(in.data() + 4);
            rig_.setBeamCounts(int(xy & 0xFFFF) - dac::kOffset, int(xy >> 16) - dac::kOffset);
        }
        return true;
    }

private:
    i64 ticks_;
    sim::Rig& rig_;
    CTimedDriver::Totals* totals_;
};

// The processor seconds of n calls of a one-byte control through driver.
double callsCost(plat::DeviceDriver& driver, int n) {
    u8 byte = 0;
    u32 returned = 0, error = 0;
    const double t = cpuSeconds();
    for (int i = 0; i < n; ++i) {
        benchmark::DoNotOptimize(driver.ioControl(1, {&byte, 1}, {&byte, 1}, returned, error));
        benchmark::ClobberMemory();
    }
    return cpuSeconds() - t;
}

// Processor seconds that timing one device call adds to the caller's side of
// the call (outside the time it books as the device's): calls through a
// timed and through a bare null device, the better of three tries.
double timingLeak() {
    const int n = 200'000;
    double best = 1;
    for (int k = 0; k < 3; ++k) {
        CTimedDriver::Totals totals;
        totals.steady = true;
        CTimedDriver timed(std::make_shared<CNullDriver>(), &totals);
        CNullDriver bare;
        const double with = callsCost(timed, n);
        const double without = callsCost(bare, n);
        best = std::min(best, std::max(0.0, (with - totals.seconds - without) / n));
    }
    return best;
}

// Processor seconds that a timed call books as the device's when the device
// does nothing: the inner halves of the thread clock's two readings (each a
// system call here), which are the timing's, not the station's. The best of
// three tries.
double bookedForNothing() {
    double best = 1;
    for (int k = 0; k < 3; ++k) {
        CTimedDriver::Totals totals;
        CTimedDriver timed(std::make_shared<CNullDriver>(), &totals);
        const int n = 20'000;
        callsCost(timed, n);
        best = std::min(best, totals.seconds / n);
    }
    return best;
}

// Puts a timed driver behind an open handle (the new handle first, so that
// the simulated device never sees its last handle closed); the timed driver,
// or null when the device is not open.
std::shared_ptr<CTimedDriver> timeDevice(const char* name, plat::DeviceHandle& handle, CTimedDriver::Totals* totals) {
    if (handle == plat::kInvalidDevice) return nullptr;
    auto driver = std::make_shared<CTimedDriver>(plat::findDriver(name), totals);
    plat::registerDriver(name, driver);
    const plat::DeviceHandle timed = plat::openDevice(name);
    plat::closeDevice(handle);
    handle = timed;
    return driver;
}

struct Station {
    std::unique_ptr<CTavApp> app;
    CTimedDriver::Totals devices;   // the simulated board's and D/A board's calls
};

Station* g_station = nullptr;

// The program in acquisition mode on the simulated station, once per process.
Station& station() {
    if (!g_station) {
        g_station = new Station;
        Station& st = *g_station;
        Clock::setVirtual(true, 0);
        Clock::setReadStep(kReadStep);
        sim::offerStation();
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
        timeDevice(sim::SimPc430::kDeviceName, st.app->m_pAdcBoard->m_hDevice, &st.devices);
        timeDevice(CDacBoard::kDeviceName, st.app->m_pDacBoard->m_hDevice, &st.devices);
        // The window's first paint and the first round of every timer are
        // done before anything is measured.
        plat::pumpFor(Clock::fromMs(2000));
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

// The shared plate as installed, or (plate false) one without modes, whose
// recording costs next to nothing.
void useRig(bool plate) {
    sim::RigConfig config = sim::RigConfig::fromSettings(plat::machineSettings());
    if (!plate) config.maxModeFrequency = 1.0;
    sim::setRig(std::make_unique<sim::Rig>(config));
}

// The generator off, and the clock on until the plate has come to rest, so
// that the next benchmark starts as if its own drive had never been on.
void stopDrive() {
    sim::rig().setExcitation(nullptr);
    Clock::advance(Clock::fromMs(3000));
}

void setFastScan(CAdcBoard& board, float centre) {
    board.m_fastScan.m_bOn = 1;
    float cutoff = 0;
    board.m_fastScan.Validate(centre, 100, &cutoff);
    board.m_fastScan.m_nAverageMode = CAdc::AVERAGE_OFF;
    board.m_fastScan.m_nAverages = 1;
    board.m_nTriggerSource = 0;
    board.ValidateSettings();
    board.m_bTimeDataValid = 0;
    board.m_bSpectraValid = 0;
    board.Configure();
}

// A normal scan's settings, two averages: `lines` FFT lines, two channels (1)
// or one (0), the averaging mode, the bandwidth (Hz). False when the board
// does not take them.
bool setNormalScan(CAdcBoard& board, i32 lines, i32 channels, i32 mode, double bandwidth) {
    board.m_fastScan.m_bOn = 0;
    board.m_bFrequencyDomain = 1;
    board.m_nTriggerSource = 0;
    board.m_dBandwidth = bandwidth;
    board.m_dRequestedStart = 0.0;
    board.m_dRequestedStop = bandwidth;
    board.m_nFftLines = lines;
    board.m_calib.m_nChannels = channels;
    board.m_nAverageMode = mode;
    board.m_nAverages = 2;
    board.ValidateSettings();
    // As the acquisition pages' Apply: the data of the old settings is gone,
    // and Configure sizes the buffers for the new ones.
    board.m_bTimeDataValid = 0;
    board.m_bSpectraValid = 0;
    board.Configure();
    return board.m_nFftLines == lines && board.m_dBandwidth == bandwidth;
}

// What one scan cost, as the benchmarks report it.
struct ScanRun {
    double cpu = 0;         // processor s, the whole scan
    double wall = 0;        // steady-clock s, the whole scan
    double device = 0;      // s in the simulated devices' timed calls (by their Totals' clock)
    double clock = 0;       // s of clock (hardware) time, from the grid's pick to the scan's end
    double spin = 0;        // processor s the busy waits' clock readings took
    // s, the longest round of the message loop (computed or clock, the
    // longer) but the last, which ends the scan (its beep, its message).
    double longestRound = 0;
    int points = 0;         // the grid's, or those done before a stop
    i64 calls = 0;          // timed device calls, the whole scan
    i64 alike = 0;          // device calls counted only (see CClockedDac), the whole scan
    int donePoints = 0;
    // What a stretch of rounds cost: processor s and steady-clock s, of them
    // in the devices' timed calls and in the busy waits, the timed and the
    // counted device calls, and the points done in them.
    struct Rounds {
        double cpu = 0, wall = 0, device = 0, spin = 0;
        i64 calls = 0, alike = 0;
        int points = 0;
        Rounds& operator+=(const Rounds& r) {
            cpu += r.cpu, wall += r.wall, device += r.device, spin += r.spin;
            calls += r.calls, alike += r.alike, points += r.points;
            return *this;
        }
    };
    Rounds steady;                // the steady rounds (see runScan)
    std::vector<Rounds> windows;  // they in runs of whole rows (see runScan)
};

// A window of the steady rounds holds at least this many points: a 10 x 10
// grid's scan is one.
constexpr int kWindowPoints = 80;

// Adds a steady round to the last window of the scan, or begins a new one
// when that holds enough points and ended with a row: each window then holds
// the row ends of its rows, the work they bring included.
void addToWindow(ScanRun& run, const ScanRun::Rounds& round, bool rowEnd) {
    if (run.windows.empty() || run.windows.back().points < 0) {
        if (!run.windows.empty()) run.windows.pop_back();
        run.windows.push_back({});
    }
    ScanRun::Rounds& w = run.windows.back();
    w += round;
    // Closed: the next round begins a window (marked by a negative count
    // until then).
    if (rowEnd && w.points >= kWindowPoints) run.windows.push_back({.points = -1});
}

// The points of the serpentine before the scan cursor.
int pointsDone(const CTavApp& app, int nx, int ny) {
    const int x = app.m_ptScanCursor.x, y = app.m_ptScanCursor.y;
    if (app.m_bMainDirX) return y * nx + (y % 2 == 0 ? x : nx - 1 - x);
    return x * ny + (x % 2 == 0 ? y : ny - 1 - y);
}

// Scans an nx x ny grid of the acquisition document (only the points of
// `only` when it names any), round by round of the message loop; with
// `stopAfter` > 0 the scan is stopped (the Stop command, between two rounds)
// once that many points are done. The scan may take `maxClock` seconds of
// clock time.
ScanRun runScan(Station& st, int nx, int ny, const std::vector<int>& only = {}, int stopAfter = 0,
                double maxClock = 3600) {
    static const double perReading = secondsPerReading();
    CTavApp& app = *st.app;
    selectGrid(app, nx, ny);
    if (!only.empty()) {
        CScanPoints& grid = app.m_pAcqDoc->m_Grid;
        for (int i = 0; i < grid.GetCount(); ++i) grid.SetStatus(i, 0);
        for (int p : only) grid.SetStatus(p, SPS_SELECTED);
    }
    // The grid's new picture is drawn before the scan starts, as it is when
    // a person picks the grid and then starts the scan. The station's time
    // runs meanwhile: its motion is worked out when the scan first records,
    // so that time counts in the scan's clock.
    const i64 picked = Clock::now();
    plat::pumpFor(Clock::fromMs(100));
    ScanRun run;
    CTimedDriver::Totals& devices = st.devices;
    devices.seconds = 0;
    devices.calls = devices.alike = devices.ticks = 0;
    const i64 v0 = Clock::now();
    const double c0 = cpuSeconds(), s0 = steadySeconds();
    plat::ModalScript script;
    script.answerFile(g_root + "/scan.arz").answerMessage(plat::id::Yes).answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
    app.OnStartAreaScan();
    // The first tick runs inside the command, with the file's creation: the
    // click's handler is a round of the message loop like any other.
    run.longestRound = std::max(cpuSeconds() - c0, double(Clock::now() - v0) / double(Clock::kFrequency));
    run.donePoints = pointsDone(app, nx, ny);
    // The busy waits' clock readings: the clock's counts less those the
    // devices' calls moved it.
    const auto spin = [&](i64 ticks, i64 deviceTicks) {
        return double((ticks - deviceTicks) / kReadStep) * perReading;
    };
    // pumpUntil asks before and after every round (and moves the clock to
    // the next timer between rounds). The scan's start lasts up to the round
    // of its first row end: the rounds before show the window's new state
    // (menus and bars change in the first, the toolkit paints them in the
    // next) and wait for the beam's jump to the first point to settle, and
    // the first row end's update of the file writes all of it (later ones
    // write what changed). From there to the round before the last, which
    // ends the scan and writes its results (or after which it is stopped),
    // the rounds are the engine's steady work.
    bool before = true, started = false, lastSteady = false, lastRowEnd = false;
    const int row = app.m_bMainDirX ? nx : ny;
    i64 v = 0, deviceTicks = 0;
    ScanRun::Rounds start, last;   // the devices' totals as a round began; the last round
    double lastRound = 0;
    plat::pumpUntil(
        [&] {
            if (before) {
                v = Clock::now();
                deviceTicks = devices.ticks;
                start = {cpuSeconds(), steadySeconds(), devices.seconds, 0, devices.calls, devices.alike, 0};
            } else {
                // On the station's own clock a round lasts what it waited for
                // the hardware, or what it computed when that took longer.
                const i64 ticks = Clock::now() - v;
                const double cpu = cpuSeconds() - start.cpu;
                run.longestRound = std::max(run.longestRound, lastRound);
                lastRound = std::max(cpu, double(ticks) / double(Clock::kFrequency));
                // The previous round's figures, once it is known not to be
                // the last; the start's never.
                if (lastSteady) {
                    run.steady += last;
                    addToWindow(run, last, lastRowEnd);
                }
                const int done = pointsDone(app, nx, ny);
                lastRowEnd = done / row != run.donePoints / row;
                lastSteady = started;
                started = started || lastRowEnd;
                last = {cpu,
                        steadySeconds() - start.wall,
                        devices.seconds - start.device,
                        spin(ticks, devices.ticks - deviceTicks),
                        devices.calls - start.calls,
                        devices.alike - start.alike,
                        done - run.donePoints};
                run.donePoints = done;
                if (stopAfter > 0 && app.m_bRunning && done >= stopAfter) app.OnStopMeasurement();
            }
            before = !before;
            return !app.m_bRunning;
        },
        Clock::fromMs(i64(maxClock * 1000)));
    // A last window too short to stand alone joins the one before.
    if (!run.windows.empty() && run.windows.back().points < 0) run.windows.pop_back();
    if (run.windows.size() >= 2 && run.windows.back().points < kWindowPoints) {
        const ScanRun::Rounds tail = run.windows.back();
        run.windows.pop_back();
        run.windows.back() += tail;
    }
    const i64 elapsed = Clock::now() - v0;
    run.clock = double(Clock::now() - picked) / double(Clock::kFrequency);
    run.cpu = cpuSeconds() - c0;
    run.wall = steadySeconds() - s0;
    run.device = devices.seconds;
    run.calls = devices.calls;
    run.alike = devices.alike;
    run.spin = spin(elapsed, devices.ticks);
    run.points = stopAfter > 0 ? run.donePoints : nx * ny;
    return run;
}

// The fastest fast scan (40 kHz centre, the widest band: the shortest
// record) on a plate without modes, whose recording costs little: the
// engine's own time per point, from 100 to 262,144 points (the largest grid
// a file takes). How it is measured:
//  - the rounds of the message loop while the scan runs, but those of its
//    start, up to the first round that measures a point (the window shows
//    its new state, the beam settles at the first point), and the last,
//    which ends the scan and writes its results, or after which the scan is
//    stopped (the first tick, which creates the file, runs in the command
//    and is not among them either): the engine's work and what it makes the
//    window do;
//  - less the time inside the simulated board's calls, on the steady clock
//    around each call, and what timing them adds to each call
//    (timingLeak());
//  - less the D/A board's writes: the figure's D/A board (CClockedDac)
//    takes each write's time on the clock and next to nothing else, and
//    that little is subtracted (alikeCallCost());
//  - less the busy waits, which stand for hardware time: their clock
//    readings times the cost of one (each reading moves the virtual clock
//    by kReadStep; the counts the devices' calls moved it by are left out).
// What the engine does around each D/A write of the beam's ramp (the
// coarser the grid, the longer the ramp between neighbours) is its own work
// and counts.
// The figure takes the rounds' steady-clock time: when the machine is busy,
// the time this thread waits for a processor falls outside the devices'
// calls as well and makes the figure err high, never low. The rounds'
// processor time gives the lower bound (engine_low_us_per_point: it errs
// low by what of that waiting fell inside the devices' calls); the two
// agree on an idle machine. The scan's once-per-scan work is its own
// figure: the whole scan's cost less the steady cost of its points.
// A machine shared with other work slows the same code by 1.5x and more
// for stretches of a second or two, so one mean over all rounds says as
// much about the machine as about the engine, and grids measured one after
// the other, minutes apart, meet different loads. So the grids take turns
// (kEngineGrids): a cycle scans each of them once, a few hundred to a few
// thousand points, every other cycle in the opposite order, and the cycles
// repeat, so that every grid is measured throughout the same stretch of
// time. The large grids' turns are the first rows of a scan of the whole
// grid, stopped as a person stops a scan (their row ends cost what a row
// end anywhere in the grid costs: the update's box spans the changed row
// and the rows a fill reaches around it). A grid's figure is the median
// over its windows of whole rows (at least kWindowPoints points each; a row
// end's work lies in the window of its row, every window holds the work of
// its rows), of their cost per point; the mean over all the steady rounds
// is engine_mean_us_per_point. The first cycle is not counted: it takes the
// process's first-use costs (lazy symbol binding, first page touches of the
// grids' arrays).
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2) return upper;
    return (*std::max_element(values.begin(), values.begin() + std::ptrdiff_t(mid)) + upper) / 2;
}

// The engine figure's D/A board (CClockedDac) behind the board's handle, as
// long as this lives, on the rig installed when it begins: each write as long
// on the clock as one of the simulated board (measured through it, a ramp's
// worth); the simulated board back afterwards.
class CClockedDacInUse {
public:
    explicit CClockedDacInUse(Station& st) : handle_(st.app->m_pDacBoard->m_hDevice), simulated_(handle_) {
        if (handle_ == plat::kInvalidDevice) return;
        CLiveVideo& beam = st.app->m_LiveVideo;
        CTimedDriver::Totals& totals = st.devices;
        const CTimedDriver::Totals kept = totals;
        beam.MoveBeamTo(beam.m_nBeamX + 1000, beam.m_nBeamY);
        const i64 ticksPerWrite = totals.calls > kept.calls ? (totals.ticks - kept.ticks) / (totals.calls - kept.calls) : 0;
        beam.MoveBeamTo(beam.m_nBeamX - 1000, beam.m_nBeamY);
        totals = kept;
        plat::registerDriver(kName, std::make_shared<CClockedDac>(ticksPerWrite, sim::rig(), &totals));
        handle_ = plat::openDevice(kName);
        if (handle_ == plat::kInvalidDevice) handle_ = simulated_;
    }
    ~CClockedDacInUse() {
        if (handle_ == simulated_) return;
        plat::closeDevice(handle_);
        plat::unregisterDriver(kName);
        handle_ = simulated_;
    }
    CClockedDacInUse(const CClockedDacInUse&) = delete;
    CClockedDacInUse& operator=(const CClockedDacInUse&) = delete;

private:
    static constexpr const char* kName = "BenchClockedDac";
    plat::DeviceHandle& handle_;
    const plat::DeviceHandle simulated_;
};

// Steady seconds of one D/A write through the engine figure's D/A board, as
// the scan's beam ramps make them: the same ramps through it and straight to
// a null device, whose difference is what the board's writes cost among the
// engine's own steps (caches and branches shared), the median of several
// tries. The beam is back where it was afterwards.
double alikeCallCost(Station& st) {
    plat::DeviceHandle& handle = st.app->m_pDacBoard->m_hDevice;
    if (handle == plat::kInvalidDevice) return 0;
    CLiveVideo& beam = st.app->m_LiveVideo;
    const int x = beam.m_nBeamX, y = beam.m_nBeamY;
    CTimedDriver::Totals& totals = st.devices;
    const CTimedDriver::Totals kept = totals;
    // As in a running scan, the angle switches are read once, not at every move.
    beam.HoldAngleSwitches(true);
    // Jumps as between the neighbours of a coarse grid: ramps of some 200 writes.
    const auto ramps = [&] {
        const double t = steadySeconds();
        for (int i = 0; i < 200; ++i) beam.MoveBeamTo(i % 2 ? x + 1000 : x, y);
        return steadySeconds() - t;
    };
    constexpr const char* kNullName = "BenchNullDac";
    plat::registerDriver(kNullName, std::make_shared<CNullDriver>());
    const plat::DeviceHandle null = plat::openDevice(kNullName);
    const plat::DeviceHandle board = handle;
    std::vector<double> perWrite;
    for (int k = 0; k < 9 && null != plat::kInvalidDevice; ++k) {
        const i64 before = totals.alike;
        const double counted = ramps();
        const double writes = double(totals.alike - before);
        handle = null;
        const double none = ramps();
        handle = board;
        if (writes > 0) perWrite.push_back((counted - none) / writes);
    }
    plat::closeDevice(null);
    plat::unregisterDriver(kNullName);
    beam.MoveBeamTo(x, y);
    beam.HoldAngleSwitches(false);
    totals = kept;
    return std::max(0.0, median(perWrite));
}

// A grid of the engine's figure: its side, the scans of its turn, and the
// points after which a scan is stopped (0: it runs to its end).
struct EngineGrid {
    int side;
    int scans;
    int stopAfter;
};
constexpr EngineGrid kEngineGrids[] = {{10, 4, 0}, {32, 1, 0}, {100, 1, 2000}, {512, 1, 4096}};
// The cycles counted, after the one that warms up.
constexpr int kEngineCycles = 24;

// A grid's own name of a counter: the counter's, then the grid's points.
std::string gridCounter(const char* counter, const EngineGrid& grid) {
    std::string name(counter);
    name += '_';
    name += std::to_string(grid.side * grid.side);
    return name;
}

// The scans of one grid, added up.
struct EngineTally {
    std::vector<double> cost, low;   // per window, s per point: steady clock, processor time
    double own = 0, waited = 0, rounds = 0, points = 0, calls = 0, whole = 0, allPoints = 0;
    int scans = 0;

    // `leak`: what timing a call adds to its caller's side (timingLeak());
    // `alike`: the time of a call counted only (alikeCallCost()).
    void add(const ScanRun& run, double leak, double alike) {
        const auto outside = [&](const ScanRun::Rounds& r) {
            return r.device + r.spin + leak * double(r.calls) + alike * double(r.alike);
        };
        for (const ScanRun::Rounds& w : run.windows) {
            if (w.points <= 0) continue;
            cost.push_back(std::max(0.0, w.wall - outside(w)) / w.points);
            low.push_back(std::max(0.0, w.cpu - outside(w)) / w.points);
        }
        const ScanRun::Rounds& steady = run.steady;
        own += std::max(0.0, steady.wall - outside(steady));
        waited += std::max(0.0, steady.wall - steady.cpu);
        rounds += steady.wall;
        points += steady.points;
        calls += double(steady.calls + steady.alike);
        whole += run.wall - run.device - run.spin - leak * double(run.calls) - alike * double(run.alike);
        allPoints += run.points;
        scans += 1;
    }
};

void BM_ScanEngine(benchmark::State& state) {
    Station& st = station();
    // On the station's virtual clock, as the scan's calls are timed.
    static const double leak = timingLeak();
    useRig(false);
    st.devices.steady = true;
    std::optional<CClockedDacInUse> dac(std::in_place, st);
    static const double alike = alikeCallCost(st);
    CAdcBoard& board = *st.app->m_pAdcBoard;
    setFastScan(board, 40000);
    constexpr size_t kGrids = std::size(kEngineGrids);
    std::vector<EngineTally> tallies(kGrids);
    double stretch = 0;
    for (auto _ : state) {
        for (int cycle = 0; cycle <= kEngineCycles; ++cycle) {
            if (cycle == 1) stretch = steadySeconds();
            for (size_t k = 0; k < kGrids; ++k) {
                const size_t g = cycle % 2 ? kGrids - 1 - k : k;
                const EngineGrid& grid = kEngineGrids[g];
                for (int scan = 0; scan < grid.scans; ++scan) {
                    const ScanRun run = runScan(st, grid.side, grid.side, {}, grid.stopAfter);
                    if (cycle > 0) tallies[g].add(run, leak, alike);
                }
            }
        }
        stretch = steadySeconds() - stretch;
        // The station as a finished scan leaves it, for what runs next.
        runScan(st, kEngineGrids[0].side, kEngineGrids[0].side);
        double own = 0;
        for (const EngineTally& t : tallies) own += t.own;
        state.SetIterationTime(std::max(own, 1e-9));
    }
    const double record = board.m_fastScan.GetSampleCount() / double(board.m_fastScan.m_fSampleRate);
    state.counters["hw_us_per_point"] = (kFastSettleSeconds + record) * 1e6;
    state.counters["timing_leak_ns"] = leak * 1e9;
    state.counters["dac_write_ns"] = alike * 1e9;
    state.counters["stretch_s"] = stretch;
    for (size_t g = 0; g < kGrids; ++g) {
        const EngineTally& t = tallies[g];
        const auto counter = [&](const char* name) -> double& {
            return state.counters[gridCounter(name, kEngineGrids[g])].value;
        };
        const double perPoint = t.points > 0 ? t.own / t.points : 0;
        counter("engine_us_per_point") = median(t.cost) * 1e6;
        counter("engine_low_us_per_point") = median(t.low) * 1e6;
        counter("engine_mean_us_per_point") = perPoint * 1e6;
        counter("windows") = double(t.cost.size());
        counter("waited_share") = t.rounds > 0 ? t.waited / t.rounds : 0;
        counter("once_per_scan_ms") = t.scans > 0 ? (t.whole - perPoint * t.allPoints) / t.scans * 1e3 : 0;
        counter("device_calls_per_point") = t.points > 0 ? t.calls / t.points : 0;
        counter("steady_points") = t.points;
    }
    st.devices.steady = false;
    dac.reset();
    useRig(true);
}
BENCHMARK(BM_ScanEngine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The scans of a station row (see measureStation).
constexpr int kStationScans = 3;

// Keeps this thread on one processor while it lives (none: where it was).
class OnProcessor {
public:
    explicit OnProcessor(int cpu) {
        if (cpu < 0 || sched_getaffinity(0, sizeof before_, &before_) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnProcessor() {
        if (pinned_) sched_setaffinity(0, sizeof before_, &before_);
    }
    OnProcessor(const OnProcessor&) = delete;
    OnProcessor& operator=(const OnProcessor&) = delete;

private:
    cpu_set_t before_{};
    bool pinned_ = false;
};

// The processor for the station's next scan: each in turn of those this
// process may use, a row's scans spread over them.
int nextStationProcessor() {
    static const std::vector<int> cpus = [] {
        std::vector<int> v;
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &set)) v.push_back(c);
        return v;
    }();
    static size_t scans = 0;
    if (cpus.empty()) return -1;
    const size_t n = cpus.size(), s = scans++;
    return cpus[(s * std::max<size_t>(1, n / kStationScans) + s / kStationScans) % n];
}

// Scans the grid (see runScan) kStationScans times an iteration, each on
// another processor, and reports the simulated station's CPU time per second
// of clock time (less what timing its calls books) in the scan that cost it
// least, and the longest round of the message loop in any. The least is
// what the station computes: on a shared machine the host's other work
// slows some processors by a third and more, for minutes.
void measureStation(benchmark::State& state, Station& st, int nx, int ny, const std::vector<int>& path = {}) {
    double device = 0, clock = 0, longest = 0, booked = 0;
    for (auto _ : state) {
        double cpu = 0;
        for (int k = 0; k < kStationScans; ++k) {
            const OnProcessor on(nextStationProcessor());
            // What the clock's readings book on this processor.
            const double reading = bookedForNothing();
            const ScanRun run = runScan(st, nx, ny, path);
            cpu += run.cpu;
            const double own = std::max(0.0, run.device - reading * double(run.calls));
            booked = std::max(booked, reading);
            if (clock == 0 || own / run.clock < device / clock) device = own, clock = run.clock;
            longest = std::max(longest, run.longestRound);
        }
        state.SetIterationTime(cpu);
    }
    state.counters["station_per_clock"] = device / clock;
    state.counters["longest_round_ms"] = longest * 1e3;
    state.counters["clock_read_ns"] = booked * 1e9;
    state.counters["station_ms"] = device * 1e3;
    state.counters["clock_ms"] = clock * 1e3;
}

// The simulated station's cost against the hardware time it stands for, and
// the longest round of the message loop, in a fast scan on the plate
// (arguments: the band's centre frequency, Hz, the band as wide as it, the
// higher, the shorter the record; the shaker's drive, 0: the generator off,
// 1: the generator's sine at the centre frequency).
void BM_FastScanStation(benchmark::State& state) {
    Station& st = station();
    CAdcBoard& board = *st.app->m_pAdcBoard;
    setFastScan(board, float(state.range(0)));
    if (state.range(1)) {
        sim::rig().setExcitation(std::make_shared<sim::SineExcitation>(double(state.range(0)), 0.5));
        runScan(st, 1, 1);   // the plate's first response, as for the normal scan
    }
    measureStation(state, st, 10, 10);
    stopDrive();
}
BENCHMARK(BM_FastScanStation)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same for a normal scan of three points of a 30 x 30 grid, two
// averages each: arguments FFT lines, two channels (1) or one (0), averaging
// mode, bandwidth (Hz), the path (0: neighbours, a beam step apart; 1: a far
// jump across the grid to the second point, whose settling lasts half a
// second, then its neighbour) and the shaker's drive (0: the generator off,
// the plate at rest; 1: the generator's white noise).
void BM_NormalScanStation(benchmark::State& state) {
    Station& st = station();
    CAdcBoard& board = *st.app->m_pAdcBoard;
    if (!setNormalScan(board, i32(state.range(0)), i32(state.range(1)), i32(state.range(2)), double(state.range(3)))) {
        state.SkipWithError("the board does not take these settings");
        return;
    }
    const int side = 30;
    // Along the main direction the grid's index steps by 1 (X) or by `side` (Y).
    const int step = st.app->m_bMainDirX ? 1 : side;
    const std::vector<int> path = state.range(4) ? std::vector<int>{0, side * side - 1, side * side - 1 - step}
                                                 : std::vector<int>{0, step, 2 * step};
    if (state.range(5)) {
        sim::rig().setExcitation(std::make_shared<sim::NoiseExcitation>(200000.0, 0.3));
        // The plate has been driven for a while when a scan starts: its
        // first response (the motion built up over the last 30 time constants
        // of the slowest mode) is worked out before, in a point of its own.
        runScan(st, side, side, {path[0]});
    }
    measureStation(state, st, side, side, path);
    stopDrive();
}
BENCHMARK(BM_NormalScanStation)
    ->ArgsProduct({{400, 1600, 6400}, {0, 1}, {CAdc::AVERAGE_OFF, CAdc::AVERAGE_MAGNITUDE, CAdc::AVERAGE_COMPLEX}, {10000}, {0}, {0}})
    ->ArgsProduct({{6400}, {1}, {CAdc::AVERAGE_MAGNITUDE}, {1000, 50000, 200000}, {0}, {0}})
    ->ArgsProduct({{400, 6400}, {1}, {CAdc::AVERAGE_MAGNITUDE}, {10000}, {1}, {0}})
    ->ArgsProduct({{6400}, {1}, {CAdc::AVERAGE_MAGNITUDE}, {200000}, {1}, {0}})
    ->ArgsProduct({{400, 6400}, {1}, {CAdc::AVERAGE_MAGNITUDE}, {1000, 10000, 50000, 200000}, {0}, {1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The lock-in scan: the program switched to lock-in acquisition mode (once;
// this runs after the other scans) as a person has it, the vibrometer's
// status poll and the lock-in bar's refresh running beside the scan; a 2 x 2
// grid (a move along a row and one to the next row) scanned at each time
// constant the lock-in page offers (arguments: the amplifier's index, fast
// transfer 1 or 0), each point waiting four time constants. The longest
// round of the message loop but the last, which ends the scan, as for the
// other scans.
void enterLockIn(Station& st) {
    CTavApp& app = *st.app;
    if (app.m_bLockInMode) return;
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes, IDS_LEAVE_ACQUISITION);
    app.OnViewLockInAcquisition();
    plat::pumpFor(Clock::fromMs(2000));
}

void BM_LockInScanStation(benchmark::State& state) {
    Station& st = station();
    enterLockIn(st);
    CLockInAmplifier& lockIn = *st.app->m_pLockIn;
    if (!st.app->m_bLockInMode) {
        state.SkipWithError("the station has no lock-in mode");
        return;
    }
    lockIn.m_nTimeConstant = i32(state.range(0));
    lockIn.m_bFastTransfer = i32(state.range(1));
    lockIn.Apply();
    const int side = 2;
    // Every point's settling and a minute more.
    const double clockNeeded = side * side * lockIn.GetSettleTime() * 1e-6 + 60;
    double longest = 0, clock = 0;
    for (auto _ : state) {
        const ScanRun run = runScan(st, side, side, {}, 0, clockNeeded);
        if (st.app->m_bRunning) {
            state.SkipWithError("the scan did not end");
            return;
        }
        longest = std::max(longest, run.longestRound);
        clock = run.clock;
        state.SetIterationTime(run.cpu);
    }
    state.counters["longest_round_ms"] = longest * 1e3;
    state.counters["clock_s"] = clock;
}
BENCHMARK(BM_LockInScanStation)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int fast : {0, 1})
            for (int tc = 0; tc < CAcqPageLockIn::TimeConstantEntries(fast != 0); ++tc) b->Args({tc, fast});
    })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Whether every buffer of the live board holds a point at its settings.
bool buffersFit(const CAdcBoard& board) {
    const i32 slots = board.GetFrameSlots(), lines = board.m_nStoredLines;
    const auto fits = [&](const auto& frames) {
        if (frames.GetSize() < slots) return false;
        for (i32 f = 0; f < slots; ++f)
            if (frames[f].GetSize() < lines) return false;
        return true;
    };
    return fits(board.m_spectraB) && fits(board.m_spectraA) && fits(board.m_crossSpectra) && fits(board.m_powerB) &&
           fits(board.m_powerA) && board.m_rmsB.GetSize() >= slots && board.m_rmsA.GetSize() >= slots;
}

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

// Writes the file's data to the disk and waits for it (as dd conv=fdatasync
// does at its end).
void syncToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::close(fd);
}

// Finishes the file system's pending work (the blocks of files deleted
// before), so that the next timed write pays for its own bytes only.
void settleDisk(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

// The yardsticks of the file write: `bytes` written sequentially in writes of
// `piece` bytes, then synced to disk; with `startEvery` > 0 the disk is also
// started on the data after every `startEvery` writes, as the scan does at
// every row end (SyncScanFile).
double sequentialWrite(const std::string& path, double bytes, size_t piece, int startEvery) {
    settleDisk(g_root);
    const auto t = WallClock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 0;
    std::vector<char> block(piece, 'x');
    int writes = 0;
    for (double left = bytes; left > 0;) {
        const size_t n = size_t(std::min<double>(left, double(block.size())));
        if (::write(fd, block.data(), n) != ssize_t(n)) break;
        left -= double(n);
        if (startEvery > 0 && ++writes % startEvery == 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    ::fdatasync(fd);
    ::close(fd);
    const double seconds = secondsSince(t);
    std::filesystem::remove(path);
    return seconds;
}

// Writes a scan file of side x side points as a scan writes it (each point
// stored and added to the area averages, the file brought up to date at the
// row ends and every 10 s, the results at the end), then syncs it to disk.
// Empty with the reason when the file could not be written.
struct ScanFileWrite {
    double seconds = 0;     // the whole write, the final sync included
    double finalSync = 0;   // of it the wait for the disk after the results
    std::string error;
};

ScanFileWrite writeScanFile(CTavApp& app, const std::string& path, int side) {
    CAdcBoard& board = *app.m_pAdcBoard;
    CTavDoc& doc = *app.m_pAcqDoc;
    ScanFileWrite result;
    selectGrid(app, side, side);
    settleDisk(g_root);
    const auto start = WallClock::now();
    {
        plat::ModalScript script;
        script.answerFile(path).answerMessage(plat::id::Yes);   // "Do you want to proceed?" (above 50 MB)
        if (!doc.CreateAreaScanFile(nullptr, true)) {
            result.error = "the file was not created";
            return result;
        }
    }
    // One point's values, made once: the benchmark times the writing, not
    // the making of its data.
    if (!buffersFit(board)) {
        result.error = "the board's buffers are not sized for its settings";
        return result;
    }
    fillPoint(board, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int p = y * side + x;
            doc.m_Grid.SetStatus(p, SPS_MEASURED);
            board.m_rmsB[0] = 1.0f + float(p);
            doc.StorePointResult(p);
            doc.AccumulateAreaAverages(40);
            doc.SyncScanFile(x == side - 1, Clock::now());
        }
    doc.WriteScanResults();
    const double beforeSync = secondsSince(start);
    syncToDisk(path);
    result.seconds = secondsSince(start);
    result.finalSync = result.seconds - beforeSync;
    // Closed, so that its blocks are freed when it is removed, not in the
    // next round's time.
    doc.m_pOutFile.reset();
    return result;
}

// Opens the file and reads every point's data; -1 when it does not open.
double reopenScanFile(const std::string& path, int side) {
    const auto start = WallClock::now();
    CTavDoc stored;
    plat::ModalScript script;
    if (!stored.OnOpenDocument(path)) return -1;
    for (int p = 0; p < side * side; ++p)
        stored.m_Adc.ReadPointSpectra(*stored.m_pInFile, stored.m_nSpectraBase, stored.m_Grid.GetMeasurementIndex(p));
    return secondsSince(start);
}

// The scan file and its yardsticks (the same bytes written sequentially and
// synced, in 1 MB writes and by the scan's rule) take turns, each after the
// disk has settled; a disk shared with other work takes the same bytes in
// times that differ by 1.5x from one write to the next, so every figure is
// the median of kWriteRounds, and the rounds alternate which goes first.
constexpr int kWriteRounds = 3;

void BM_WriteAndReopen10000PointFile(benchmark::State& state) {
    Station& st = station();
    CTavApp& app = *st.app;
    CAdcBoard& board = *app.m_pAdcBoard;
    if (!setNormalScan(board, 6400, 1, CAdc::AVERAGE_MAGNITUDE, 10000.0)) {
        state.SkipWithError("the board does not take 6400 lines");
        return;
    }
    const int side = 100;
    const std::string path = g_root + "/big.arz";
    std::vector<double> writing, finalSync, reading, plain, ruled;
    double size = 0;
    const auto yardsticks = [&] {
        plain.push_back(sequentialWrite(path, size, size_t(1) << 20, 0));
        ruled.push_back(sequentialWrite(path, size, size_t(board.m_nSpectrumSize), side));
    };
    for (auto _ : state) {
        for (int round = 0; round < kWriteRounds; ++round) {
            if (round % 2 == 1) yardsticks();
            const ScanFileWrite w = writeScanFile(app, path, side);
            if (!w.error.empty()) {
                state.SkipWithError(w.error.c_str());
                return;
            }
            const double r = reopenScanFile(path, side);
            if (r < 0) {
                state.SkipWithError("the file does not open");
                return;
            }
            writing.push_back(w.seconds);
            finalSync.push_back(w.finalSync);
            reading.push_back(r);
            size = double(std::filesystem::file_size(path));
            std::filesystem::remove(path);
            if (round % 2 == 0) yardsticks();
        }
        state.SetIterationTime(median(writing) + median(reading));
    }
    state.counters["write_s"] = median(writing);
    state.counters["write_final_sync_s"] = median(finalSync);
    state.counters["reopen_s"] = median(reading);
    state.counters["file_MB"] = size / 1048576.0;
    state.counters["sequential_write_s"] = median(plain);
    state.counters["sequential_scan_rule_s"] = median(ruled);
}
BENCHMARK(BM_WriteAndReopen10000PointFile)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    res::InstallProgramResources();
    // A private folder for settings and files, as the tests have, so that
    // the benchmark never touches the user's own.
    std::string base = std::filesystem::temp_directory_path().string() + "/tav-bench-XXXXXX";
    if (!mkdtemp(base.data())) return 1;
    g_root = base;
    std::filesystem::create_directories(g_root + "/config");
    std::filesystem::create_directories(g_root + "/run");
    std::filesystem::permissions(g_root + "/run", std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    // The single-instance lock too: a program (or benchmark) running beside
    // this one must not make it fail to start.
    setenv("XDG_RUNTIME_DIR", (g_root + "/run").c_str(), 1);
    setenv("TAV_MACHINE_SETTINGS", (g_root + "/machine.reg").c_str(), 1);
    setenv("TAV_USER_SETTINGS", (g_root + "/config/user.reg").c_str(), 1);
    // Its own instance lock too: a program running beside the benchmark must
    // not make it the second instance.
    std::filesystem::create_directories(g_root + "/run");
    std::filesystem::permissions(g_root + "/run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (g_root + "/run").c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    sim::writeBoardFiles(plat::programDirectory());

    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter(1e3);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double fewest = 0, most = 0, stretch = 0;
    for (const std::string& run : reporter.order) {
        const std::string args = run.substr(run.find('/') + 1, run.find("/iterations") - run.find('/') - 1);
        if (run.rfind("BM_ScanEngine", 0) == 0) {
            const double hw = reporter.counter(run, "hw_us_per_point");
            for (const EngineGrid& grid : kEngineGrids) {
                const std::string points = std::to_string(grid.side * grid.side);
                const auto counter = [&](const char* name) { return reporter.counter(run, gridCounter(name, grid)); };
                const double engine = counter("engine_us_per_point");
                summaryRow("scan", "scan engine / hardware time per point, fastest fast scan (" + points + " points)",
                           engine, "us", hw, "ratio < 0.01", hw > 0 && engine / hw < 0.01);
                summaryRow("scan", "  the same on processor time (lower bound; " +
                                       std::to_string(int(100 * counter("waited_share") + 0.5)) +
                                       " % of the rounds' time spent waiting for a processor)",
                           counter("engine_low_us_per_point"), "us", hw);
                summaryRow("scan", "  the mean over all rounds (median above: over " +
                                       std::to_string(int(counter("windows"))) + " windows of whole rows)",
                           counter("engine_mean_us_per_point"), "us", hw);
                summaryRow("scan", "scan engine once per scan (file, results), fastest fast scan (" + points + " points)",
                           counter("once_per_scan_ms"), "ms");
                fewest = fewest == 0 ? engine : std::min(fewest, engine);
                most = std::max(most, engine);
            }
            stretch = reporter.counter(run, "stretch_s");
        }
        const auto station = [&](const std::string& what) {
            summaryRow("scan", "simulated station CPU / clock time (least of " + std::to_string(kStationScans) +
                                   " scans), " + what,
                       reporter.counter(run, "station_per_clock"), "", 0, "<= 0.1",
                       reporter.counter(run, "station_per_clock") <= 0.1);
            const double longest = reporter.counter(run, "longest_round_ms");
            summaryRow("scan", "longest round of the message loop, " + what, longest, "ms", 0, "< 50", longest < 50);
        };
        if (run.rfind("BM_FastScanStation/", 0) == 0) {
            int centre = 0, driven = 0;
            std::sscanf(args.c_str(), "%d/%d", &centre, &driven);
            station("fast scan at " + std::to_string(centre) + " Hz" + (driven ? ", generator sine" : ", generator off"));
        }
        if (run.rfind("BM_NormalScanStation/", 0) == 0) {
            static const char* const modes[] = {"no averaging", "magnitude averaging", "complex averaging"};
            int lines = 0, two = 0, mode = 0, bandwidth = 0, far = 0, driven = 0;
            std::sscanf(args.c_str(), "%d/%d/%d/%d/%d/%d", &lines, &two, &mode, &bandwidth, &far, &driven);
            station(std::to_string(lines) + " lines, " + (two ? "two channels, " : "one channel, ") +
                    modes[std::clamp(mode, 0, 2)] + ", " + std::to_string(bandwidth / 1000) + " kHz" +
                    (far ? ", far beam jump" : "") + (driven ? ", generator noise" : ", generator off"));
        }
        if (run.rfind("BM_LockInScanStation/", 0) == 0) {
            int tc = 0, fast = 0;
            std::sscanf(args.c_str(), "%d/%d", &tc, &fast);
            std::string label = CLockInAmplifier::TimeConstantLabel(tc);
            if (const size_t micro = label.find("\u00B5"); micro != std::string::npos) label.replace(micro, 2, "u");
            const double longest = reporter.counter(run, "longest_round_ms");
            summaryRow("scan",
                       "longest round of the message loop, lock-in scan, time constant " + label +
                           (fast ? ", fast transfer" : ""),
                       longest, "ms", 0, "< 50", longest < 50);
        }
        if (run.rfind("BM_WriteAndReopen10000PointFile", 0) == 0) {
            const double plain = reporter.counter(run, "sequential_write_s");
            const double write = reporter.counter(run, "write_s");
            summaryRow("scan", "write a 10,000-point 6400-line area-scan file, synced / synced sequential write (medians of " +
                           std::to_string(kWriteRounds) + " alternating rounds)", write,
                       "s", plain, "ratio <= 1.5", plain > 0 && write / plain <= 1.5);
            summaryRow("scan", "of it the wait for the disk after the last point (fdatasync) / the whole write",
                       reporter.counter(run, "write_final_sync_s"), "s", write);
            summaryRow("scan",
                       "the same bytes sequentially point by point, the disk started at every row end, synced / in 1 MB "
                       "writes",
                       reporter.counter(run, "sequential_scan_rule_s"), "s", plain);
            summaryRow("scan", "reopen it and read every point", reporter.counter(run, "reopen_s"), "s");
        }
    }
    if (fewest > 0)
        summaryRow("scan",
                   "scan engine per point, most / fewest of all grid sizes (in turns over the same " +
                       std::to_string(int(stretch + 0.5)) + " s)",
                   most, "us", fewest, "ratio <= 1.5", most / fewest <= 1.5);
    benchmark::Shutdown();
    endStation();
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
    return 0;
}
