#pragma once
// A progress bar that paints itself on its backing store. Every change of
// the position paints at once and shows on the screen without a return to
// the message loop, so a long operation on the GUI thread can drive it. A
// bar given a minimum interval paints a new position only when that much
// clock time has passed since its last paint, or when the position reaches
// an end of the range; the positions in between wait for the next change.
#include "platform/ui/control.h"

namespace plat {

class ProgressCtrl : public Control {
public:
    const char* className() const override { return "msctls_progress32"; }

    void setRange(int lower, int upper);
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    // Each returns the previous position.
    int setPos(int pos);
    int offsetPos(int delta);
    int setStep(int step);
    int stepIt();
    int getPos() const { return pos_; }
    int step() const { return step_; }
    // The bar's colour (default: the highlight colour).
    void setBarColor(ColorRef color);
    // Clock counts between two paints of a moving position (0: none).
    void setMinimumInterval(i64 counts) { interval_ = counts; }

protected:
    void onPaint(Dc& dc) override;
    bool onCreate() override;

private:
    void repaintNow();
    // A paint for a new position, unless it comes too soon after the last.
    void positionChanged();
    int lower_ = 0, upper_ = 100, pos_ = 0, step_ = 10;
    ColorRef bar_ = 0xFFFFFFFF;
    i64 interval_ = 0;
    i64 lastPaint_ = 0;
};

} // namespace plat
