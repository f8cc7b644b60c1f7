#pragma once
// A nested loop of the toolkit's (a message box, a context menu, a file,
// print or preview dialog) as the layer runs it: what the loop delivers on
// its own (timers, posted messages, requests from other programs) may
// destroy the window the loop serves, or ask the program to quit. Either
// ends the loop at once, as cancelled; the code after the loop asks ended()
// before it uses the owner again.
#include <QMetaObject>

#include <functional>

#include "platform/base/types.h"

namespace plat {

class Window;

namespace detail {

class LoopWatch {
public:
    // `owner` (may be null) is the window the loop serves; `end` ends the
    // loop, once, when the owner goes or a quit is asked for while it runs.
    LoopWatch(Window* owner, std::function<void()> end);
    ~LoopWatch();
    LoopWatch(const LoopWatch&) = delete;
    LoopWatch& operator=(const LoopWatch&) = delete;

    // True once the owner went or a quit was asked for: the loop's answer
    // counts as cancelled.
    bool ended() const;
    // The owner while it is there (null once it went, or without one).
    Window* owner() const;

private:
    void end();
    u64 handle_ = 0;
    bool ended_ = false;
    std::function<void()> end_;
    QMetaObject::Connection ownerGone_;
    friend void endLoopsForQuit();
};

// A quit was asked for: every loop that runs now ends.
void endLoopsForQuit();

} // namespace detail
} // namespace plat
