/*
 * Keeps a position within a range and paints it as a framed bar. Position changes pass through a
 * throttle that may skip the paint, while range and colour changes paint directly. Both routes end
 * in one repaint step, which notes the time that the throttle compares against.
 */
#include "platform/ui/progress.h"

#include <QWidget>

#include <algorithm>

#include "platform/system/clock.h"

namespace plat {

bool ProgressCtrl::onCreate() {
    if (!Control::onCreate()) return false;
    widget()->setMinimumSize(60, 14);
    return true;
}

void ProgressCtrl::setRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    // The limits may come in descending order, so min and max put them in order for the clamp.
    pos_ = std::clamp(pos_, std::min(lower_, upper_), std::max(lower_, upper_));
    repaintNow();
}

int ProgressCtrl::setPos(int pos) {
    const int old = pos_;
    pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
    positionChanged();
    return old;
}

int ProgressCtrl::offsetPos(int delta) { return setPos(pos_ + delta); }

int ProgressCtrl::setStep(int step) {
    const int old = step_;
    step_ = step;
    return old;
}

int ProgressCtrl::stepIt() {
    // Stepping past the end wraps to the start, as progress bars do.
    const int old = pos_;
    int next = pos_ + step_;
    // With range 0 to 100, position 95 and step 10, next is 105 and wraps to 5. A negative step
    // does not wrap: the clamp below holds it at the low end.
    if (next > std::max(lower_, upper_)) next = lower_ + (next - std::max(lower_, upper_));
    pos_ = std::clamp(next, std::min(lower_, upper_), std::max(lower_, upper_));
    positionChanged();
    return old;
}

void ProgressCtrl::setBarColor(ColorRef color) {
    bar_ = color;
    repaintNow();
}

void ProgressCtrl::positionChanged() {
    // An end is painted however soon it comes, since no later change may follow to show it.
    const bool atEnd = pos_ == lower_ || pos_ == upper_;
    if (interval_ > 0 && !atEnd && Clock::now() - lastPaint_ < interval_) return;
    repaintNow();
}

void ProgressCtrl::repaintNow() {
    if (!isCreated()) return;
    lastPaint_ = Clock::now();
    redrawNow(true);
    // Push the backing store to the screen now: the caller is busy and the
    // loop will not run until it is done.
    if (QWidget* w = widget(); w && w->isVisible()) w->repaint();
}

void ProgressCtrl::onPaint(Dc& dc) {
    const Rect rc = clientRect();
    dc.setPen(sysColor(SysColor::GrayText));
    dc.setBrush(sysColor(SysColor::Window));
    dc.rectangle(rc);
    const int span = upper_ - lower_;
    // An empty range would divide by zero below.
    if (span == 0 || rc.width() <= 2) return;
    const int inner = rc.width() - 2;
    // Widened to 64 bits before multiplying. With a descending range both differences are
    // negative, so 100 to 0 at 75 still fills a quarter.
    const int filled = int((i64(pos_ - lower_) * inner) / span);
    if (filled > 0)
        dc.fillRect(Rect(1, 1, 1 + filled, rc.height() - 1), bar_ == 0xFFFFFFFF ? sysColor(SysColor::Highlight) : bar_);
}

} // namespace plat
