/*
 * Activates a window and pumps a bounded number of event rounds until the toolkit confirms it.
 */
#include "support/real_widgets.h"

#include <QApplication>

#include "platform/ui/loop.h"

bool ActivateForReal(plat::Window& w) {
    QWidget* top = w.widget() ? w.widget()->window() : nullptr;
    if (!top) return false;
    // A hidden window cannot become the active one.
    if (!top->isVisible()) top->show();
    top->activateWindow();
    // The window system's answer comes as an event.
    for (int i = 0; i < 10 && QApplication::activeWindow() != top; ++i) plat::pumpEvents();
    return QApplication::activeWindow() == top;
}
