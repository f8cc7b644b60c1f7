/*
 * Gives time in counts of 100 ns, from the steady clock or from a virtual value that moves only
 * when told to or read through the counter.
 */
#include "platform/system/clock.h"

#include <chrono>

namespace plat {

namespace {

struct ClockState {
    bool isVirtual = false;
    i64 virtualNow = 0;
    i64 readStep = 10;
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
};

// Built on first use, which fixes origin, so real counts run from the first Clock call.
ClockState& state() {
    static ClockState s;
    return s;
}

i64 realCounts() {
    const auto elapsed = std::chrono::steady_clock::now() - state().origin;
    // 100 ns per count.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100;
}

} // namespace

i64 Clock::now() { return state().isVirtual ? state().virtualNow : realCounts(); }

i64 Clock::counter() {
    ClockState& s = state();
    if (!s.isVirtual) return realCounts();
    // Stepped before returning: from 0 with step 10, the first reading is 10.
    s.virtualNow += s.readStep;
    return s.virtualNow;
}

// The cast keeps the low 32 bits, so ticks wrap to 0.
u32 Clock::tickCount() { return static_cast<u32>(now() / (kFrequency / 1000)); }

void Clock::setVirtual(bool on, i64 start) {
    state().isVirtual = on;
    if (on) state().virtualNow = start;
}

bool Clock::isVirtual() { return state().isVirtual; }

void Clock::advance(i64 counts) {
    if (state().isVirtual && counts > 0) state().virtualNow += counts;
}

void Clock::setReadStep(i64 counts) { state().readStep = counts < 0 ? 0 : counts; }

} // namespace plat
