/*
 * Drives whole area scans of the started program on the simulated station, in simulated time.
 * EnterAcquisition comes first, since it starts the program and creates the document that holds
 * the grid; Configure and Excite then set the board and a matching excitation, and RunScan starts
 * the scan and pumps the message loop until it stops. ModelRatio computes from the simulator what
 * a grid point should measure. ScriptVibStatus replaces the status answers of the vibrometer, and
 * the marker hook records the points as they are drawn.
 */
#include "app/support/scan_bench.h"

#include <algorithm>
#include <cmath>

#include "acquisition/adcboard.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tavdoc.h"
#include "app/wiring.h"
#include "platform/devices/driver.h"
#include "platform/devices/gpib.h"
#include "platform/system/clock.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/excitation.h"
#include "simulator/sim_pc430.h"
#include "simulator/station.h"

using plat::Clock;

namespace {

// The vibrometer controller with its status answer replaced.
class CScriptedStatus : public plat::GpibInstrument {
public:
    CScriptedStatus(std::shared_ptr<plat::GpibInstrument> inner, std::function<std::optional<int>()> status)
        : inner_(std::move(inner)), status_(std::move(status)) {}
    bool receive(std::span<const u8> bytes, bool end) override {
        const std::string command(bytes.begin(), bytes.end());
        // Matches just at the start of the message. Any other command goes to the real instrument
        // and also drops a status answer not yet read.
        asked_ = command.rfind("ST?", 0) == 0;
        if (!asked_) return inner_->receive(bytes, end);
        answer_ = status_();   // one answer per query
        return true;
    }
    bool talk(std::vector<u8>& reply) override {
        if (!asked_) return inner_->talk(reply);
        // With no value the read fails, and asked_ stays set, so further reads fail too until
        // another command or a device clear arrives.
        if (!answer_) return false;
        // An answer can be read once; the next read goes to the inner instrument. A value of 17 is
        // sent as "17" and a newline.
        asked_ = false;
        const std::string text = std::to_string(*answer_) + "\n";
        reply.insert(reply.end(), text.begin(), text.end());
        return true;
    }
    u8 statusByte() override { return inner_->statusByte(); }
    void deviceClear() override { asked_ = false; inner_->deviceClear(); }
    bool isPresent() override { return inner_->isPresent(); }

private:
    std::shared_ptr<plat::GpibInstrument> inner_;
    std::function<std::optional<int>()> status_;
    bool asked_ = false;
    std::optional<int> answer_;
};

} // namespace

void ScanTest::SetUp() {
    TavAppTest::SetUp();
    plat::clearBeepLog();
    // The index is recorded before onMarker runs, so a callback already finds its own point in
    // `markers`.
    wiring::DrawPointMarker = [this](plat::View&, plat::Point, int index) {
        markers.push_back(index);
        if (onMarker) onMarker(index);
    };
}

void ScanTest::TearDown() {
    // The hook outlives the fixture and held `this`, so it is replaced before the program is shut
    // down.
    wiring::DrawPointMarker = [](plat::View&, plat::Point, int) {};
    TavAppTest::TearDown();
}

void ScanTest::EnterAcquisition(bool lockIn, int columns, int rows) {
    ASSERT_TRUE(Start());
    // A transform that puts the scan rectangle (a quarter to three quarters
    // of the picture) well inside the plate, where the signal level is full.
    CLiveVideo& video = app->m_LiveVideo;
    const double t[6] = {-0.2, 0.12, 0.4, 0.0, 0.0, -0.24};
    std::copy(t, t + 6, video.m_T);
    video.m_bTransformValid = 1;
    {
        plat::ModalScript script;
        lockIn ? app->OnViewLockInAcquisition() : app->OnViewAcquisition();
        EXPECT_TRUE(script.ok());
    }
    ASSERT_TRUE(app->m_bAcquisitionMode);
    ASSERT_NE(app->m_pAcqDoc, nullptr);
    nx = columns;
    ny = rows;
    // Has to wait for acquisition mode, because Grid() belongs to m_pAcqDoc. The size is set
    // before the statuses, as the loop runs over the new count.
    app->SetGridSize(short(nx), short(ny));
    for (int i = 0; i < Grid().GetCount(); ++i) Grid().SetStatus(i, SPS_SELECTED);
}

void ScanTest::Configure(const FftSetup& s) {
    CAdcBoard& board = *app->m_pAdcBoard;
    board.m_nFftLines = s.lines;
    board.m_dBandwidth = s.bandwidth;
    board.m_dRequestedStart = 0.0;
    board.m_dRequestedStop = s.bandwidth;
    board.m_calib.m_nChannels = s.twoChannels ? 1 : 0;
    board.m_nAverageMode = s.averageMode;
    board.m_nAverages = s.averages;
    // Resets the trigger source, so ExternalTrigger has to be called after Configure, not before.
    board.m_nTriggerSource = 0;
    board.m_fastScan.m_bOn = s.fast ? 1 : 0;
    board.ValidateSettings();
    board.Configure();
}

void ScanTest::Excite(double rms) {
    const CAdcBoard& board = *app->m_pAdcBoard;
    // One period is the inverse of the line spacing, 200 / 1000 Hz = 0.2 s, so the components of
    // the excitation fall on FFT lines. Call Configure first, as the period comes from the board's
    // settings.
    const double period = double(board.m_nFftLines) / board.m_dBandwidth;
    sim::rig().setExcitation(std::make_shared<sim::PeriodicRandomExcitation>(period, board.m_dBandwidth, rms, 3));
    Clock::advance(Clock::fromMs(3000));
}

bool ScanTest::PumpUntilIdle(double maxSeconds) {
    return plat::pumpUntil([this] { return !app->m_bRunning; }, Clock::fromMs(i64(maxSeconds * 1000)));
}

i64 ScanTest::LongestRound(const std::function<bool()>& done, double maxSeconds) {
    // Asked before and after every round; the clock moves to the next timer
    // in between.
    bool before = true;
    i64 start = 0, longest = 0, last = 0;
    plat::pumpUntil(
        [&] {
            if (before) {
                start = Clock::now();
            } else {
                // A round is counted when the next one has been measured, so the final round is
                // left out: rounds of 2, 5 and 9 return 5.
                longest = std::max(longest, last);
                last = Clock::now() - start;
            }
            before = !before;
            return done();
        },
        Clock::fromMs(i64(maxSeconds * 1000)));
    return longest;
}

bool ScanTest::RunScan(const std::string& path, bool expectFinished, double maxSeconds) {
    plat::ModalScript script;
    script.answerFile(path);
    // The script stays alive while the loop is pumped, because this message comes up at the end of
    // the scan and not in OnStartAreaScan.
    if (expectFinished) script.answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
    app->OnStartAreaScan();
    const bool idle = PumpUntilIdle(maxSeconds);
    EXPECT_TRUE(script.ok());
    return idle;
}

std::shared_ptr<sim::SimPc430> ScanTest::Board() {
    // Null when the driver found under this name is not a SimPc430.
    return std::dynamic_pointer_cast<sim::SimPc430>(plat::findDriver(sim::SimPc430::kDeviceName));
}

CScanPoints& ScanTest::Grid() { return app->m_pAcqDoc->m_Grid; }

sim::PlatePoint ScanTest::AimedPoint(int x, int y, double* angleCorrection) {
    const int index[2] = {x, y}, size[2] = {nx, ny};
    // Really moves the beam, so a call during a scan would disturb it. The correction is read
    // after the move because it belongs to the new position.
    app->m_LiveVideo.MoveBeamToGridPoint(index, size, nullptr, nullptr);
    if (angleCorrection) *angleCorrection = app->m_LiveVideo.m_dAngleCorrection;
    return sim::rig().aimedPoint();
}

std::complex<double> ScanTest::ModelRatio(int x, int y, double f) {
    double correction = 1.0;
    const sim::PlatePoint p = AimedPoint(x, y, &correction);
    const CAdcBoard& board = *app->m_pAdcBoard;
    // A bandwidth of 1000 Hz means sampling at 2560 Hz, so the transfer is asked with fs / 2 =
    // 1280 Hz. The result is scaled by the angle correction and by factor B over factor A, as a
    // ratio of B to A.
    const double fs = 2.56 * board.m_dBandwidth;
    return sim::rig().channelTransfer(p, f, fs / 2) * correction * board.m_calib.m_dFactorB / board.m_calib.m_dFactorA;
}

double ScanTest::LineSpacing() const { return app->m_pAdcBoard->m_dBandwidth / app->m_pAdcBoard->m_nFftLines; }

void ScanTest::Command(u32 id) { app->m_pMainFrame->send(plat::msg::Command, id, 0); }

bool ScanTest::Enabled(u32 id) {
    plat::CmdUI ui(id);
    // The CmdUI passed along collects the enabled state, whereas Command sends the id to the main
    // window to be carried out.
    app->routeCommand(id, &ui);
    return ui.enabled();
}

int ScanTest::CountStatus(u16 status) {
    int n = 0;
    // Compares the whole status word, so a point with further bits set is not counted.
    for (int i = 0; i < Grid().GetCount(); ++i) n += Grid().GetStatus(i) == status ? 1 : 0;
    return n;
}

void ScanTest::ExternalTrigger(int seconds) {
    CAdcBoard& board = *app->m_pAdcBoard;
    board.m_nTriggerSource = 3;
    board.m_nTriggerFailure = 1;
    board.m_nWaitingTime = i16(seconds);
    board.ValidateSettings();
    board.Configure();
}

void ScanTest::ScriptVibStatus(std::function<std::optional<int>()> status) {
    const int address = CKestApp::GetRegInt("VibController", "IEEE-Address", 5, false);
    plat::GpibBus& bus = plat::GpibBus::instance();
    // The wrapper takes the bus address of the instrument it holds, so one must already be
    // attached there. A second call wraps the first wrapper, and the newest script answers.
    bus.attach(address, std::make_shared<CScriptedStatus>(bus.instrumentAt(address), std::move(status)));
}
