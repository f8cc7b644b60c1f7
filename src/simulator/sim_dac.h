#pragma once
// The simulated D/A board behind "\\.\DacDev": the two scanner mirror
// outputs. Writes to port 0 of 32 bits (code 0x9C50A048, 8-byte record) set
// X = low half - 0x8000 and Y = high half - 0x8000, which aim the rig's beam.
// The byte and word codes (5- and 6-byte records) are accepted for any port
// and only remembered. A record of another length, or another code, is
// refused (87, 1).
//
// A write costs virtual time (advanced on a virtual clock only), so that the
// host's measured output time, and with it the density of its ramps, is
// realistic; on the real clock writes cost what they cost.
//
// Faults: "timeout" fails every write with 21 (device not ready); tests can
// make the next writes fail with a code of their choice.
#include <memory>
#include <utility>
#include <vector>

#include "acquisition/dac_regs.h"
#include "platform/devices/driver.h"
#include "simulator/rig.h"
#include "simulator/station.h"

namespace sim {

struct DacOptions {
    Fault fault = Fault::None;
    double writeCostUs = 20.0;   // virtual time per write

    // "Simulator\DAC": "Fault", "WriteCost" (microseconds).
    static DacOptions fromSettings();
};

class SimDac final : public plat::DeviceDriver {
public:
    static constexpr const char* kDeviceName = dac::kDeviceName;
    static constexpr u32 kWriteByte = dac::kWriteByte, kWriteWord = dac::kWriteWord, kWriteDword = dac::kWriteDword;

    // `rig` (nullptr: the station's shared rig at each write).
    explicit SimDac(const DacOptions& options = DacOptions(), Rig* rig = nullptr);

    bool open(u32& error) override;
    void close() override;
    bool ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) override;

    // --- for tests -------------------------------------------------------------
    int x() const { return x_; }   // mirror counts of the last port-0 write
    int y() const { return y_; }
    u32 port0() const { return port0_; }
    long long writeCount() const { return writes_; }
    bool isOpen() const { return open_; }
    // Positions of port-0 writes while logging is on (off by default: a move
    // may send many thousands).
    void setLogging(bool on) { logging_ = on; }
    const std::vector<std::pair<int, int>>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    void failWrites(int count, u32 error = plat::kDevGeneralFailure) { failCount_ = count; failError_ = error; }
    void setFault(Fault fault) { opt_.fault = fault; }
    void setWriteCost(double us) { opt_.writeCostUs = us; }

private:
    DacOptions opt_;
    Rig* rig_;
    bool open_ = false;
    int x_ = 0, y_ = 0;
    u32 port0_ = 0x80008000;
    long long writes_ = 0;
    bool logging_ = false;
    std::vector<std::pair<int, int>> log_;
    int failCount_ = 0;
    u32 failError_ = 0;
};

// Registers the simulated D/A board when "Simulator\DAC" is present.
std::shared_ptr<SimDac> installDacSimulator();

} // namespace sim
