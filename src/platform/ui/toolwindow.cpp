#include "platform/ui/toolwindow_p.h"

#include <QGuiApplication>
#include <QWidget>

// After the toolkit's headers: Xlib's macros (None, Bool, Status) would
// clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace plat::detail {

void markTornOffBar(QWidget* window) {
    if (!window || !window->isWindow() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    // The window's own kind, then the toolkit's for a window manager that
    // knows no tool bars: a torn-off tool bar may not be minimised or
    // maximised, where a utility window may.
    const Atom kinds[] = {XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLBAR", False),
                          XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False)};
    const auto id = static_cast<::Window>(window->winId());
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kinds), 2);
    XFlush(display);
}

} // namespace plat::detail
