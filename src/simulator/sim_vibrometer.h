#pragma once
// The simulated vibrometer controller on the instrument bus. Commands end in
// a line feed; replies are at most 10 bytes and end with a line feed.
//
//  - Silent commands: "REN", "LLO", "SCR1", "FILT0" and the focus motor
//    commands "R", "r", "N", "l", "L" (the motor state is kept).
//  - "VELO<c>" sets the velocity range code (5 = 1, 1 = 5, 6 = 10, 7 = 25,
//    8 = 125, 9 = 1000 mm/s/V) when the controller has that range, and sets
//    the rig's velocity range, which scales channel B; a range it lacks leaves
//    the previous code, so the read-back "VELO?" then differs.
//  - "TRACK<c>" / "TRACK?" and "AF<c>" / "AF?" likewise (every code taken).
//  - "OVR" -> "0" or "1"; "LEV" -> the signal level 0..40 at the aimed point;
//    "ST?" -> level plus 0x40 when over range.
//  - An older controller does not answer "AF?" and "ST?" at all.
// Faults: switched off (the address is silent), a read-back that never
// matches (every read-back is off by one), over-range.
#include <string>
#include <vector>

#include "platform/devices/gpib.h"

namespace sim {

struct SimVibControllerOptions {
    std::vector<int> rangeCodes = {5, 1, 6, 7, 8, 9};   // the ranges it has
    bool olderController = false;
    bool switchedOff = false;
    bool mismatch = false;
    bool overRange = false;
};

class SimVibController : public plat::GpibInstrument {
public:
    using Options = SimVibControllerOptions;

    explicit SimVibController(Options options = Options());

    bool receive(std::span<const u8> bytes, bool end) override;
    bool talk(std::vector<u8>& reply) override;
    bool isPresent() override { return !options_.switchedOff; }
    void deviceClear() override { reply_.clear(); }

    Options& options() { return options_; }
    int rangeCode() const { return rangeCode_; }
    int trackingCode() const { return trackingCode_; }
    int filterCode() const { return filterCode_; }
    char focusMotor() const { return motor_; }
    // Every command received, without its line feed.
    const std::vector<std::string>& commands() const { return commands_; }
    void clearCommands() { commands_.clear(); }

    // mm/s/V of a range code; 0 for none.
    static int rangeOfCode(int code);

private:
    void answer(int value);
    int level() const;

    Options options_;
    int rangeCode_ = 7;
    int trackingCode_ = 1;
    int filterCode_ = 0;
    char motor_ = 'N';
    std::string reply_;
    std::vector<std::string> commands_;
};

} // namespace sim
