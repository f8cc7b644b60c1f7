#include "platform/ui/loopwatch.h"

#include <QWidget>

#include "platform/ui/window_p.h"

namespace plat::detail {

LoopWatch::LoopWatch(Window* owner, std::function<void()> end) : end_(std::move(end)) {
    if (!owner || !owner->isCreated()) return;
    handle_ = owner->impl().handle;
    // A destroyed window's widget goes from the loop that runs, after the
    // window itself; by then windowFromHandle no longer finds the window.
    if (QWidget* w = owner->widget()) ownerGone_ = QObject::connect(w, &QObject::destroyed, [this] { this->end(); });
}

LoopWatch::~LoopWatch() { QObject::disconnect(ownerGone_); }

bool LoopWatch::ended() const { return ended_ || (handle_ != 0 && !windowFromHandle(handle_)); }

Window* LoopWatch::owner() const { return handle_ == 0 ? nullptr : windowFromHandle(handle_); }

void LoopWatch::end() {
    if (ended_) return;
    ended_ = true;
    if (end_) end_();
}

} // namespace plat::detail
