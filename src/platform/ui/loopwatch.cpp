#include "platform/ui/loopwatch.h"

#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/ui/window_p.h"

namespace plat::detail {

namespace {

std::vector<LoopWatch*>& running() {
    static std::vector<LoopWatch*> loops;
    return loops;
}

} // namespace

LoopWatch::LoopWatch(Window* owner, std::function<void()> end) : end_(std::move(end)) {
    running().push_back(this);
    if (!owner || !owner->isCreated()) return;
    handle_ = owner->impl().handle;
    // A destroyed window's widget goes from the loop that runs, after the
    // window itself; by then windowFromHandle no longer finds the window.
    if (QWidget* w = owner->widget()) ownerGone_ = QObject::connect(w, &QObject::destroyed, [this] { this->end(); });
}

LoopWatch::~LoopWatch() {
    QObject::disconnect(ownerGone_);
    auto& loops = running();
    loops.erase(std::remove(loops.begin(), loops.end(), this), loops.end());
}

bool LoopWatch::ended() const { return ended_ || (handle_ != 0 && !windowFromHandle(handle_)); }

Window* LoopWatch::owner() const { return handle_ == 0 ? nullptr : windowFromHandle(handle_); }

void LoopWatch::end() {
    if (ended_) return;
    ended_ = true;
    if (end_) end_();
}

void endLoopsForQuit() {
    // Innermost first; a loop's end may end no other.
    const std::vector<LoopWatch*> loops = running();
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
        if (std::find(running().begin(), running().end(), *it) != running().end()) (*it)->end();
}

} // namespace plat::detail
