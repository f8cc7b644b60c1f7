#include "simulator/sim_lockin.h"

#include <cmath>
#include <complex>
#include <cstdlib>

#include "platform/base/text.h"
#include "simulator/station.h"

namespace sim {

namespace {

const char* const kSettings[] = {"AUTOMATIC", "DD", "FET", "OF", "OA", "IE", "SEN", "TC"};

bool isSetting(const std::string& m) {
    for (const char* s : kSettings)
        if (m == s) return true;
    return false;
}

} // namespace

SimLockIn::SimLockIn(Options options) : options_(options) {
    values_["OF"] = 1000000;
    values_["OA"] = 100;
    values_["DD"] = 44;
    values_["TC"] = 11;
    values_["SEN"] = 27;
}

int SimLockIn::value(const std::string& mnemonic) const {
    auto it = values_.find(mnemonic);
    return it == values_.end() ? 0 : it->second;
}

void SimLockIn::measure(double& magnitude, double& phaseDeg) const {
    Rig& r = rig();
    const PlatePoint p = r.aimedPoint();
    const double f = oscillatorFrequency();
    std::complex<double> v = 0.0;
    if (r.isOnPlate(p) && f > 0) {
        // Channel B volts (peak) per volt of oscillator.
        v = r.transferFunction(p, f) * r.config().shakerGain / (r.velocityRange() * 0.001);
    }
    v *= oscillatorAmplitude();
    magnitude = std::abs(v) / std::sqrt(2.0) / 10.0;
    phaseDeg = std::arg(v) * 180.0 / M_PI;
}

void SimLockIn::outputs(double& x, double& y) const {
    double m = 0, ph = 0;
    measure(m, ph);
    x = m * std::cos(ph * M_PI / 180.0);
    y = m * std::sin(ph * M_PI / 180.0);
}

void SimLockIn::driveShaker() {
    if (!options_.drivesShaker) return;
    rig().setExcitation(std::make_shared<SineExcitation>(oscillatorFrequency(), oscillatorAmplitude()));
}

bool SimLockIn::receive(std::span<const u8> bytes, bool) {
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    commands_.push_back(text);
    reply_.clear();
    if (text == "MP.") {
        double m = 0, ph = 0;
        measure(m, ph);
        reply_ = plat::formatC("%.6e,%.2f", m, ph);
        return true;
    }
    if (text == "FRQ.") {
        reply_ = plat::formatC("%.4f", oscillatorFrequency());
        return true;
    }
    const size_t blank = text.find(' ');
    const std::string mnemonic = text.substr(0, blank);
    if (!isSetting(mnemonic)) return true;   // "GP<address> 0" and unknown commands
    if (blank == std::string::npos) {
        const int v = value(mnemonic);
        reply_ = std::to_string(options_.mismatch ? v + 1 : v);
        return true;
    }
    const int v = std::atoi(text.c_str() + blank + 1);
    values_[mnemonic] = v;
    if (mnemonic == "OF" || mnemonic == "OA") driveShaker();
    return true;
}

bool SimLockIn::talk(std::vector<u8>& reply) {
    if (reply_.empty()) return false;
    reply.insert(reply.end(), reply_.begin(), reply_.end());
    reply_.clear();
    return true;
}

} // namespace sim
