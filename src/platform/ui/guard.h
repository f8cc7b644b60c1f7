#pragma once
// What escapes a handler that the loop or the toolkit called (a command, a
// posted message, a timer, input) is shown to the user there, so that the
// program and its open documents go on; an exception must never unwind
// through the toolkit's own frames.
#include <new>

namespace plat {

constexpr int IDS_OUT_OF_MEMORY = 0xF130;
constexpr int IDS_UNEXPECTED_ERROR = 0xF131;   // %1: the exception's text

// Call inside a catch block. A thrown message id is shown as that message
// (the silent ones show nothing), out of memory as IDS_OUT_OF_MEMORY,
// anything else as IDS_UNEXPECTED_ERROR with its text.
void showEscapedException() noexcept;

// Runs `handler`; what escapes it is shown as above.
template <class F>
void runGuarded(F&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        showEscapedException();
    }
}

} // namespace plat
