#pragma once
// Shared by the scan-engine tests: the program started on the simulated
// station in acquisition mode (or lock-in acquisition mode), the scanner
// aligned over the plate, a small FFT set-up, the plate excited by a periodic
// force, and scans run through the program's commands on the virtual clock.
#include <complex>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/support/tavapp_bench.h"
#include "common/point.h"
#include "simulator/rig.h"

namespace sim {
class SimPc430;
}

struct FftSetup {
    int lines = 200;
    double bandwidth = 1000.0;   // Hz
    bool twoChannels = true;
    int averageMode = 1;         // magnitude
    int averages = 2;
    bool fast = false;
};

class ScanTest : public TavAppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program and enters acquisition mode (lock-in acquisition
    // when `lockIn`) with an nx x ny grid, every point selected, the
    // scanner's transform set so that the scan rectangle lies on the plate.
    void EnterAcquisition(bool lockIn, int nx, int ny);
    // The live board's settings, validated and configured.
    void Configure(const FftSetup& setup);
    // A periodic random force whose period is one record (every line excited
    // without leakage), then time for the start transient to die away.
    void Excite(double rms = 1.0);
    // Start Area Scan into `path`, pumped until the scan no longer runs (at
    // most `maxSeconds` of clock time). The script answers the file dialog
    // and, unless told otherwise, the end message; it is checked afterwards.
    bool RunScan(const std::string& path, bool expectFinished = true, double maxSeconds = 600);
    // Pumps until the scan no longer runs.
    bool PumpUntilIdle(double maxSeconds = 600);
    // Pumps until `done` holds (at most `maxSeconds` of clock time); the
    // longest round of the message loop meanwhile, on the clock, but the last
    // (the one that ends a scan, with its beep and message).
    i64 LongestRound(const std::function<bool()>& done, double maxSeconds = 600);

    // A command as the menus and keys give it (through the main frame).
    void Command(u32 id);
    bool Enabled(u32 id);
    // Points of the acquisition grid whose status is `status`.
    int CountStatus(u16 status);
    // A trigger that fires at once (external), with the time-out failure
    // action after `seconds`.
    void ExternalTrigger(int seconds = 1);

    // From now on the vibrometer controller's status ("ST?") is what
    // `status` answers, asked once per query (nothing: the controller stays
    // silent); every other command still reaches the simulated controller.
    void ScriptVibStatus(std::function<std::optional<int>()> status);

    // The simulated board behind the program's board.
    std::shared_ptr<sim::SimPc430> Board();
    CScanPoints& Grid();
    // Where the beam hits the plate for grid point (x, y), and the angle
    // correction the board applies to channel B there.
    sim::PlatePoint AimedPoint(int x, int y, double* angleCorrection = nullptr);
    // The model's channel-B over channel-A ratio as the program measures it
    // (calibration factors and angle correction) at grid point (x, y).
    std::complex<double> ModelRatio(int x, int y, double f);
    // Hz between two lines of the live settings.
    double LineSpacing() const;

    int nx = 0, ny = 0;
    std::vector<int> markers;   // grid indexes whose markers were drawn, in order
    // Runs when a marker is drawn (inside the tick, between reading a data
    // set and arming the next one): where tests inject faults.
    std::function<void(int index)> onMarker;
};
