#pragma once
// The keyboard's lock keys (Caps Lock, Num Lock, Scroll Lock) as the desktop
// keeps them: their state whenever asked, also a lock set before the program
// started, and a call back whenever the keyboard's state changes, whichever
// program has the keyboard. Where the desktop tells nothing (no X server) a
// lock reads as off, unless a source was installed.
#include <functional>

namespace plat {

enum class KeyLock { Caps, Num, Scroll };

bool isKeyLockOn(KeyLock lock);

// Runs the application's update pass whenever the keyboard's lock state may
// have changed (installed once, with the first frame).
void watchKeyLocks();

namespace detail {
// Replaces the desktop as the source of the lock state (a test's own
// keyboard); an empty function gives the desktop back. The update pass
// runs at once.
void setKeyLockSource(std::function<bool(KeyLock)> source);
} // namespace detail

} // namespace plat
