#pragma once
// Where the layer opens a top-level window that has no place of its own: a
// modal dialog or sheet, a window without owner, the help window. Only the
// layer's own sources include this.
#include "platform/base/geometry.h"

namespace plat {

class Window;

namespace detail {

// The screen rectangle such a window is centred in: the client area of its
// owner's top-level window, else of the application's main window, else the
// primary screen's work area (a hidden window is nothing to centre over).
Rect centringArea(Window* owner);
// The top-left corner of a client area of `size` whose window, with the
// frame the desktop gives it, is centred in `area` and kept on the screen.
Point centredIn(const Rect& area, Size size);

} // namespace detail
} // namespace plat
