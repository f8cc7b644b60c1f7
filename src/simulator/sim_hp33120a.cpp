#include "simulator/sim_hp33120a.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "platform/base/text.h"
#include "simulator/station.h"

namespace sim {

namespace {

constexpr size_t kMaxErrors = 20;   // the instrument's queue holds 20 errors
constexpr int kMinPoints = 8;
constexpr int kMaxPoints = 16000;
const char* const kBlockHead = "DATA:DAC VOLATILE, #";

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// Comma-separated numbers; false when one is not a number.
bool numbers(const std::string& text, std::vector<double>& out) {
    out.clear();
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t comma = text.find(',', pos);
        const std::string item = trim(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        double v = 0;
        char extra = 0;
        if (plat::scanC(item.c_str(), "%lf%c", &v, &extra) != 1 || !std::isfinite(v)) return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return true;
}

// One period of the generator's own shapes, -1..1.
std::vector<double> shapeTable(SimHp33120a::Function f) {
    std::vector<double> t(256);
    for (size_t i = 0; i < t.size(); ++i) {
        const double x = double(i) / double(t.size());
        switch (f) {
        case SimHp33120a::Function::Square: t[i] = x < 0.5 ? 1.0 : -1.0; break;
        case SimHp33120a::Function::Triangle: t[i] = x < 0.25 ? 4 * x : x < 0.75 ? 2 - 4 * x : 4 * x - 4; break;
        default: t[i] = 2 * x - 1; break;   // ramp
        }
    }
    return t;
}

} // namespace

SimHp33120a::SimHp33120a(Options options) : options_(options) {}

bool SimHp33120a::storeWaveform(const std::string& name, std::vector<short> points) {
    for (auto& [n, p] : nvol_)
        if (n == name) {
            p = std::move(points);
            return true;
        }
    if (int(nvol_.size()) >= options_.slots) return false;
    nvol_.emplace_back(name, std::move(points));
    return true;
}

std::vector<std::string> SimHp33120a::storedNames() const {
    std::vector<std::string> names;
    for (const auto& [n, p] : nvol_) names.push_back(n);
    return names;
}

const std::vector<short>* SimHp33120a::stored(const std::string& name) const {
    if (name == "VOLATILE") return &volatile_;
    for (const auto& [n, p] : nvol_)
        if (n == name) return &p;
    return nullptr;
}

const std::vector<short>& SimHp33120a::playedPoints() const {
    static const std::vector<short> none;
    const auto* p = stored(user_);
    return p ? *p : none;
}

void SimHp33120a::setAmplitude(double vpp) {
    if (vpp > options_.maxAmplitude) {
        vpp = options_.maxAmplitude;
        queueError("-221,\"Settings conflict; amplitude has been adjusted\"");
    }
    if (vpp < 0.05) vpp = 0.05;
    amplitude_ = vpp;
}

void SimHp33120a::updateExcitation() {
    if (!options_.drivesShaker) return;
    const double peak = amplitude_ / 2.0;
    std::shared_ptr<const Excitation> e;
    switch (function_) {
    case Function::Sine:
        if (sweepOn_) e = std::make_shared<SweepExcitation>(sweepStart_, sweepStop_, sweepTime_, peak, sweepLog_);
        else e = std::make_shared<SineExcitation>(frequency_, peak);
        break;
    case Function::Square:
    case Function::Triangle:
    case Function::Ramp: e = std::make_shared<WaveformExcitation>(shapeTable(function_), frequency_, peak); break;
    case Function::Noise: e = std::make_shared<NoiseExcitation>(200000.0, peak / 3.0); break;
    case Function::User: {
        const auto& points = playedPoints();
        if (std::all_of(points.begin(), points.end(), [](short v) { return v == 0; })) {
            e = std::make_shared<SilentExcitation>();
        } else {
            std::vector<double> samples(points.size());
            for (size_t i = 0; i < points.size(); ++i) samples[i] = points[i] / 2047.0;
            e = std::make_shared<WaveformExcitation>(std::move(samples), frequency_, peak);
        }
        break;
    }
    }
    rig().setExcitation(std::move(e));
}

bool SimHp33120a::dataDac(const std::string& text, std::span<const u8> bytes) {
    std::vector<short> points;
    if (startsWith(text, kBlockHead)) {
        const size_t at = std::string(kBlockHead).size();
        if (bytes.size() <= at || bytes[at] < '1' || bytes[at] > '9') return false;
        const size_t digits = size_t(bytes[at] - '0');
        if (bytes.size() < at + 1 + digits) return false;
        size_t n = 0;
        for (size_t i = 0; i < digits; ++i) {
            const u8 c = bytes[at + 1 + i];
            if (c < '0' || c > '9') return false;
            n = n * 10 + size_t(c - '0');
        }
        const size_t data = at + 1 + digits;
        if (bytes.size() - data != n || n % 2 != 0) return false;
        lastBlock_.assign(bytes.begin() + std::ptrdiff_t(data), bytes.end());
        for (size_t i = 0; i < n; i += 2) {
            const u8 lo = swapBytes_ ? bytes[data + i] : bytes[data + i + 1];
            const u8 hi = swapBytes_ ? bytes[data + i + 1] : bytes[data + i];
            points.push_back(short(u16(lo | (hi << 8))));
        }
    } else {
        std::vector<double> values;
        if (!numbers(text.substr(std::string("DATA:DAC VOLATILE,").size()), values)) return false;
        for (double v : values) points.push_back(short(std::lround(v)));
    }
    if (int(points.size()) < kMinPoints || int(points.size()) > kMaxPoints) return false;
    for (short p : points)
        if (p < -2047 || p > 2047) return false;
    volatile_ = std::move(points);
    return true;
}

void SimHp33120a::command(const std::string& text) {
    std::vector<double> v;
    const auto args = [&](const char* head, size_t minCount) {
        return startsWith(text, head) && numbers(text.substr(std::string(head).size()), v) && v.size() >= minCount;
    };
    static const std::pair<const char*, Function> kApply[] = {
        {"APPL:SIN ", Function::Sine},     {"APPL:SQU ", Function::Square}, {"APPL:TRI ", Function::Triangle},
        {"APPL:RAMP ", Function::Ramp},    {"APPL:NOIS ", Function::Noise}, {"APPL:USER ", Function::User},
    };
    for (const auto& [head, f] : kApply) {
        if (!startsWith(text, head)) continue;
        if (!args(head, 2)) break;
        function_ = f;
        frequency_ = v[0];
        sweepOn_ = false;
        setAmplitude(v[1]);
        updateExcitation();
        return;
    }
    if (args("FREQ:STAR ", 1)) {
        sweepStart_ = v[0];
    } else if (args("FREQ:STOP ", 1)) {
        sweepStop_ = v[0];
    } else if (args("SWE:TIME ", 1)) {
        sweepTime_ = v[0];
    } else if (text == "SWE:SPAC LIN" || text == "SWE:SPAC LOG") {
        sweepLog_ = text == "SWE:SPAC LOG";
    } else if (text == "SWE:STAT ON" || text == "SWE:STAT OFF") {
        sweepOn_ = text == "SWE:STAT ON";
    } else if (text == "FORM:BORD SWAP" || text == "FORM:BORD NORM") {
        swapBytes_ = text == "FORM:BORD SWAP";
        return;
    } else if (startsWith(text, "FUNC:USER ")) {
        const std::string name = trim(text.substr(10));
        if (!stored(name)) {
            queueError("+785,\"Specified arb waveform does not exist\"");
            return;
        }
        user_ = name;
    } else if (text == "FUNC:SHAP USER") {
        function_ = Function::User;
    } else if (text == "SYST:ERR?") {
        if (options_.garbled) {
            reply_ = "-100,\"Command error\"";
        } else if (errors_.empty()) {
            reply_ = "+0,\"No error\"";
        } else {
            reply_ = errors_.front();
            errors_.pop_front();
        }
        return;
    } else if (text == "VOLT?") {
        reply_ = plat::formatC("%+.6E", amplitude_);
        return;
    } else if (text == "DATA:NVOL:FREE?") {
        reply_ = std::to_string(std::max(0, options_.slots - int(nvol_.size())));
        return;
    } else if (text == "DATA:NVOL:CAT?") {
        std::string cat;
        for (const auto& [n, p] : nvol_) cat += (cat.empty() ? "\"" : ",\"") + n + "\"";
        reply_ = cat.empty() ? "\"\"" : cat;
        return;
    } else if (startsWith(text, "DATA:COPY ")) {
        const std::string rest = text.substr(10);
        const size_t comma = rest.find(',');
        const std::string name = trim(rest.substr(0, comma));
        const std::string from = comma == std::string::npos ? "VOLATILE" : trim(rest.substr(comma + 1));
        if (name.empty() || name.size() > 8 || from != "VOLATILE" || volatile_.empty()) {
            queueError("-224,\"Illegal parameter value\"");
        } else if (!storeWaveform(name, volatile_)) {
            queueError("+781,\"Not enough memory to store new arb waveform; use DATA:DELETE\"");
        }
        return;
    } else if (startsWith(text, "DATA:DEL ")) {
        const std::string name = trim(text.substr(9));
        auto it = std::find_if(nvol_.begin(), nvol_.end(), [&](const auto& e) { return e.first == name; });
        if (it == nvol_.end()) queueError("+785,\"Specified arb waveform does not exist\"");
        else if (function_ == Function::User && user_ == name) queueError("+787,\"Not able to delete the currently selected active arb waveform\"");
        else nvol_.erase(it);
        return;
    } else if (startsWith(text, "DATA:DAC VOLATILE,")) {
        // Handled with the bytes by receive().
        return;
    } else {
        queueError("-113,\"Undefined header\"");
        return;
    }
    updateExcitation();
}

bool SimHp33120a::receive(std::span<const u8> bytes, bool) {
    reply_.clear();
    // A block's header is text; its data are not.
    std::string text(bytes.begin(), bytes.end());
    const bool block = startsWith(text, kBlockHead);
    if (block) {
        const size_t at = std::string(kBlockHead).size();
        size_t digits = at < text.size() && text[at] >= '1' && text[at] <= '9' ? size_t(text[at] - '0') : 0;
        commands_.push_back(text.substr(0, std::min(text.size(), at + 1 + digits)));
    } else {
        text = trim(text);
        commands_.push_back(text);
    }
    if (startsWith(text, "DATA:DAC VOLATILE,")) {
        if (!dataDac(block ? std::string(kBlockHead) : text, bytes)) {
            queueError("-160,\"Block data error\"");
        } else if (function_ == Function::User && user_ == "VOLATILE") {
            updateExcitation();
        }
        return true;
    }
    command(text);
    while (errors_.size() > kMaxErrors) errors_.pop_back();
    return true;
}

bool SimHp33120a::talk(std::vector<u8>& reply) {
    if (reply_.empty()) return false;
    reply.insert(reply.end(), reply_.begin(), reply_.end());
    reply_.clear();
    return true;
}

} // namespace sim
