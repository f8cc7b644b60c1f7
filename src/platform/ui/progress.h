#pragma once
// A progress bar that paints itself on its backing store. Every change of
// the position paints at once and shows on the screen without a return to
// the message loop, so a long operation on the GUI thread can drive it.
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

protected:
    void onPaint(Dc& dc) override;
    bool onCreate() override;

private:
    void repaintNow();
    int lower_ = 0, upper_ = 100, pos_ = 0, step_ = 10;
    ColorRef bar_ = 0xFFFFFFFF;
};

} // namespace plat
