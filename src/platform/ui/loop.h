#pragma once
// The message loop seen from outside: one round of everything pending, and
// pumping until a condition holds. With the virtual clock (Clock::setVirtual)
// pumping also moves time: when nothing else is pending the clock jumps to
// the next timer's due time and that timer fires, so timers fire in order of
// due time and a long measurement runs in a test in moments, the same way
// every time.
#include <functional>

#include "platform/base/types.h"
#include "platform/base/ui_services.h"

namespace plat {

// Creates the Qt application object if none exists yet (also for message
// boxes before the main window). Safe to call any number of times.
void ensureGuiApplication();

// One round: Qt's events, every posted message, pending paints of visible
// windows, due timers, then one idle pass when nothing else was done.
// Returns true when something other than idle processing ran.
bool pumpEvents();
// Pumps until `done` returns true or `maxCounts` (clock counts) have passed.
// Returns the last result of `done`.
bool pumpUntil(const std::function<bool()>& done, i64 maxCounts);
// Pumps for `counts` of clock time (virtual: exactly that far).
void pumpFor(i64 counts);

// The layer may refuse timers when the system runs out of them; tests make
// it refuse the next `count` requests.
void refuseTimers(int count);

// The quit request (quitRequested, requestQuit, ...) is in
// platform/base/ui_services.h; pumping stops once one is made.

} // namespace plat
