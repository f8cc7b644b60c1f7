#pragma once
// The program's one clock. It serves the performance counter (10 MHz, so that
// every 32-bit tick budget fits), the millisecond tick count and all timers.
// It is real (monotonic) time in the program; tests and the simulator's fast
// mode switch it to virtual time, which moves only when advanced explicitly or
// when a busy wait reads the counter (each read advances it by the read step),
// so that every wait terminates and every run is the same.
#include "platform/base/types.h"

namespace plat {

class Clock {
public:
    static constexpr i64 kFrequency = 10'000'000;   // counts per second

    // Performance counter: counts since an arbitrary origin. In virtual mode
    // each call also advances the clock by the read step.
    static i64 counter();
    // Milliseconds since the origin, wrapping at 2^32 like a tick count.
    static u32 tickCount();
    // The current time in counts without advancing a virtual clock.
    static i64 now();

    // Virtual time: on = true switches to a virtual clock starting at `start`
    // counts; on = false returns to real time.
    static void setVirtual(bool on, i64 start = 0);
    static bool isVirtual();
    // Advances a virtual clock (ignored in real mode).
    static void advance(i64 counts);
    // How far one counter() read advances a virtual clock (default 10 = 1 us).
    static void setReadStep(i64 counts);

    static constexpr i64 fromMs(i64 ms) { return ms * (kFrequency / 1000); }
    static constexpr i64 fromUs(i64 us) { return us * (kFrequency / 1000000); }
};

} // namespace plat
