/*
 * Plays the controller's side of a text command dialogue, using a few stored codes and the rig's
 * signal level. receive() strips the line end, logs the command, then stores a code or prepares
 * one reply in reply_. talk() hands that reply out once and empties it, so a query has to be read
 * before the next command arrives.
 */
#include "simulator/sim_vibrometer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "acquisition/vib_ranges.h"
#include "simulator/station.h"

namespace sim {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The number after a command's letters; false when there is none.
bool codeAfter(const std::string& s, size_t at, int& code) {
    if (at >= s.size()) return false;
    // Digits only, so a sign or a space rejects the command and a parsed code is never negative.
    for (size_t i = at; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    // Six digits, at most 999999, keep atoi within int.
    if (s.size() - at > 6) return false;
    code = std::atoi(s.c_str() + at);
    return true;
}

} // namespace

SimVibController::SimVibController(Options options) : options_(std::move(options)) {}

int SimVibController::rangeOfCode(int code) { return vibranges::rangeOfCode(code); }

void SimVibController::answer(int value) {
    // With the mismatch fault a stored 7 reads back as "8\n"; the level and over-range replies
    // don't pass through here and stay unshifted.
    reply_ = std::to_string(options_.mismatch ? value + 1 : value) + "\n";
}

int SimVibController::level() const {
    Rig& r = rig();
    const double l = r.signalLevel(r.aimedPoint());
    // A signal level of 0.5 gives 20. The upper limit 40 (0x28) stays below bit 0x40, which "ST?"
    // uses for over-range.
    return std::clamp(int(std::lround(l * 40.0)), 0, 40);
}

bool SimVibController::receive(std::span<const u8> bytes, bool) {
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    commands_.push_back(text);
    // A reply nobody fetched is lost here, so a silent command can't be followed by a stale
    // answer.
    reply_.clear();
    int code = 0;
    if (text == "VELO?") {
        answer(rangeCode_);
    } else if (text == "TRACK?") {
        answer(trackingCode_);
    } else if (text == "AF?") {
        if (!options_.olderController) answer(filterCode_);
    } else if (text == "ST?") {
        // Level 20 with over-range gives 20 | 0x40 = 84.
        if (!options_.olderController) reply_ = std::to_string(level() | (options_.overRange ? 0x40 : 0)) + "\n";
    } else if (text == "OVR") {
        reply_ = options_.overRange ? "1\n" : "0\n";
    } else if (text == "LEV") {
        reply_ = std::to_string(level()) + "\n";
    } else if (startsWith(text, "VELO") && codeAfter(text, 4, code)) {
        if (std::find(options_.rangeCodes.begin(), options_.rangeCodes.end(), code) != options_.rangeCodes.end()) {
            rangeCode_ = code;
            rig().setVelocityRange(rangeOfCode(code));
        }
    } else if (startsWith(text, "TRACK") && codeAfter(text, 5, code)) {
        // Another code leaves the old one in place: "TRACK2" after "TRACK3" still reads back 3.
        if (code == 1 || code == 3 || code == 4) trackingCode_ = code;
    } else if (startsWith(text, "AF") && codeAfter(text, 2, code)) {
        if (!options_.olderController && code <= 256) filterCode_ = code;
    } else if (text.size() == 1 && std::string("RrNlL").find(text[0]) != std::string::npos) {
        motor_ = text[0];
    }
    // "REN", "LLO", "SCR1", "FILT0" and anything unknown: nothing to do.
    return true;
}

bool SimVibController::talk(std::vector<u8>& reply) {
    // Nothing to say after a silent command, or once the reply has been fetched.
    if (reply_.empty()) return false;
    reply.insert(reply.end(), reply_.begin(), reply_.end());
    reply_.clear();
    return true;
}

} // namespace sim
