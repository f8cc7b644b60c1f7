#include "simulator/sim_dac.h"

#include <cmath>

#include "platform/devices/lebytes.h"
#include "platform/system/clock.h"
#include "platform/system/settings.h"

namespace sim {

DacOptions DacOptions::fromSettings() {
    DacOptions o;
    o.fault = deviceFault("DAC");
    o.writeCostUs = plat::machineSettings().getFloat("Simulator\\DAC", "WriteCost", float(o.writeCostUs));
    return o;
}

SimDac::SimDac(const DacOptions& options, Rig* rig) : opt_(options), rig_(rig) {}

bool SimDac::open(u32& error) {
    open_ = true;
    return true;
}

void SimDac::close() {
    open_ = false;   // the last handle went
}

bool SimDac::ioControl(u32 code, std::span<const u8> in, std::span<u8>, u32& returned, u32& error) {
    returned = 0;
    if (plat::Clock::isVirtual() && opt_.writeCostUs > 0)
        plat::Clock::advance(i64(std::llround(opt_.writeCostUs * double(plat::Clock::kFrequency) / 1e6)));
    size_t length;
    switch (code) {
    case kWriteByte: length = 5; break;
    case kWriteWord: length = 6; break;
    case kWriteDword: length = 8; break;
    default: error = plat::kDevInvalidFunction; return false;
    }
    if (in.size() != length) {
        error = plat::kDevInvalidParameter;
        return false;
    }
    if (opt_.fault == Fault::Timeout) {
        error = plat::kDevNotReady;
        return false;
    }
    if (failCount_ > 0) {
        --failCount_;
        error = failError_;
        return false;
    }
    ++writes_;
    const u32 port = plat::getLe32(in.data());
    if (code == kWriteDword && port == 0) {
        port0_ = plat::getLe32(in.data() + 4);
        x_ = int(port0_ & 0xFFFF) - dac::kOffset;
        y_ = int(port0_ >> 16) - dac::kOffset;
        (rig_ ? *rig_ : rig()).setBeamCounts(x_, y_);
        if (logging_) log_.emplace_back(x_, y_);
    }
    return true;
}

std::shared_ptr<SimDac> installDacSimulator() {
    if (!devicePresent("DAC")) return nullptr;
    auto board = std::make_shared<SimDac>(DacOptions::fromSettings());
    plat::registerDriver(SimDac::kDeviceName, board);
    return board;
}

} // namespace sim
