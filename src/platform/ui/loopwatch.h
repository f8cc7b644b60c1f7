#pragma once
// A nested loop of the toolkit's (a message box, a context menu, a print or
// preview dialog) as the layer runs it for a window: what the loop delivers
// on its own (timers, posted messages, requests from other programs) may
// destroy that window. That ends the loop at once, as cancelled; the code
// after the loop asks ended() before it uses the window again. A loop of no
// window holds none, and runs until the user answers it.
#include <QMetaObject>

#include <functional>

#include "platform/base/types.h"

namespace plat {

class Window;

namespace detail {

class LoopWatch {
public:
    // `owner` (may be null) is the window the loop serves; `end` ends the
    // loop, once, when the owner goes while it runs.
    LoopWatch(Window* owner, std::function<void()> end);
    ~LoopWatch();
    LoopWatch(const LoopWatch&) = delete;
    LoopWatch& operator=(const LoopWatch&) = delete;

    // True once the owner went: the loop's answer counts as cancelled.
    bool ended() const;
    // The owner while it is there (null once it went, or without one).
    Window* owner() const;

private:
    void end();
    u64 handle_ = 0;
    bool ended_ = false;
    std::function<void()> end_;
    QMetaObject::Connection ownerGone_;
};

} // namespace detail
} // namespace plat
