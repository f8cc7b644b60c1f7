#pragma once
// Shared by the board tests: one acquisition driven as the scan engine drives
// it, and small helpers for spectra and thrown ids.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/adcboard.h"
#include "platform/devices/driver.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/board_files.h"
#include "simulator/excitation.h"
#include "simulator/rig.h"
#include "support/errors.h"
#include "support/test_files.h"

// Line k of a halfcomplex buffer of n points.
std::complex<double> lineOf(const CFloatArray& buffer, i32 n, i32 k);
// One acquisition: busy wait, arm, poll until data (false on a trigger
// time-out; a board that never becomes ready within a minute of clock time
// fails the test), read the time data and, without overload, the spectra.
bool acquireOnce(CAdcBoard& board, i32* overload = nullptr);

// A settings record (bandwidth 2000 Hz, 200 lines, 17 averages) with one
// value damaged, saved as chunk 10005 and read back by `board`'s reader.
struct SettingsDamage {
    const char* what;
    void (*damage)(CAdc&);
    double bandwidth;   // what the board's validation makes of it
    i32 lines;          // kMaxLinesOfBoard: the board's maximum
    bool unusable;      // a record that divides by it must refuse it
};
inline constexpr i32 kMaxLinesOfBoard = -1;
const std::vector<SettingsDamage>& badLinesAndBandwidths();
void loadDamagedSettings(CAdc& board, const SettingsDamage& damage);
// Checks that `board` took the damaged record as its validation corrects it.
void expectCorrectedSettings(CAdcBoard& board, const SettingsDamage& damage);

// A board driver that passes every call to the simulator until `failing` is
// set; then each call fails with `error`, as a driver whose board went away.
class FailingDriver : public plat::DeviceDriver {
public:
    explicit FailingDriver(std::shared_ptr<plat::DeviceDriver> inner) : inner_(std::move(inner)) {}
    bool ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) override {
        ++calls;
        if (!failing) return inner_->ioControl(code, in, out, returned, error);
        returned = 0;
        error = kError;
        return false;
    }
    static constexpr u32 kError = 31;
    bool failing = false;
    int calls = 0;

private:
    std::shared_ptr<plat::DeviceDriver> inner_;
};

// Arms `board` on a failing driver and polls it `polls` times as the scan
// engine's ticks would: what the message boxes said.
std::vector<std::string> pollFailingBoard(CAdcBoard& board, FailingDriver& driver, int polls);

// The averaged spectra of `averages` acquisitions (magnitude averaging), as
// the scan engine processes them, line j of the analysed lines at index j.
struct TransferMeasurement {
    i32 first = 0;                            // FFT line of index 0
    std::vector<std::complex<double>> h1, h2; // B over A
    std::vector<double> magnitudeA, magnitudeB;
};
TransferMeasurement measureTransfer(CAdcBoard& board, int averages);
// Drives the rig with a periodic random force of one record's period (every
// line excited without leakage) up to `maxFrequency`, `rms` volts.
std::shared_ptr<sim::PeriodicRandomExcitation> periodicRandom(const CAdcBoard& board, double maxFrequency,
                                                              double rms);

// Compares a measurement with the plate's transfer function (modes up to
// `maxModeFrequency`) at every analysed line: the force spectrum flat at
// `forceLineVolts`, H1, H2 and the velocity spectrum. Reports the worst
// relative errors through gtest.
void expectTransferOverTheBand(const sim::Rig& rig, const CAdcBoard& board, const TransferMeasurement& m,
                               double forceLineVolts, double maxModeFrequency);

// One case of the spectra-against-the-model tables.
struct AcqCase {
    const char* name;
    i32 channels;     // 1 = A and B
    i32 trigger;      // 0 off, 1 A, 2 B, 3 external
    i32 pretrigger;
    i32 window;
    double bandwidth;
    i32 lines;
    i32 frames = 0;
};
// The case's settings on a board: full band, trigger level 0 with a 2 s
// time-out, ranges 0.1 V (A) and 1 V (B), the window on both channels.
void applyAcqCase(CAdcBoard& b, const AcqCase& c);

// A board of type Board against its simulator Sim on a noise-free rig 20 s
// into virtual time (the plate is in its steady state), with its own copy of
// the generated board files. Every message box a test does not script fails it.
template <class Board, class Sim, class Options>
class SimulatedBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        guard_ = std::make_unique<plat::ModalScript>();
        plat::Clock::setVirtual(true, plat::Clock::fromMs(20000));
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = plat::tempDirectory() + "boards-" + test->test_suite_name() + "-" + test->name() + "/";
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(sim::writeBoardFiles(dir_));
        rig_ = std::make_unique<sim::Rig>();
        install(Options());
    }
    void TearDown() override {
        board_.reset();
        plat::unregisterDriver(Sim::kDeviceName);
        plat::clearQuit();
        plat::Clock::setVirtual(false);
        guard_.reset();
        plat::ModalScript::setFailureHandler(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void install(const Options& o) {
        sim_ = std::make_shared<Sim>(o, rig_.get());
        plat::registerDriver(Sim::kDeviceName, sim_);
    }
    // A sine at `f` Hz driving the shaker: channel A carries 0.1 x `volts`.
    void drive(double f, double volts = 0.2) {
        rig_->setExcitation(std::make_shared<sim::SineExcitation>(f, volts, 0.3));
    }
    void configure(Board& b) {
        b.ValidateSettings();
        b.Configure();
    }
    bool acquire(Board& b, i32* overload = nullptr) { return acquireOnce(b, overload); }
    // The FFT line nearest the first mode.
    i32 lineNearMode(const Board& b) const {
        return i32(std::lround(rig_->modes()[0].frequency / b.m_dBandwidth * b.m_nFftLines));
    }

    std::unique_ptr<plat::ModalScript> guard_;
    std::string dir_;
    std::unique_ptr<sim::Rig> rig_;
    std::shared_ptr<Sim> sim_;
    std::unique_ptr<Board> board_;
};
