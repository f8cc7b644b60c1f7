#pragma once
// Where the layer opens a top-level window that has no place of its own: a
// modal dialog or sheet, a window without owner, the help window. Only the
// layer's own sources include this.
#include "platform/base/geometry.h"

class QWidget;

namespace plat {

class Window;

namespace detail {

// The screen rectangle such a window is centred in: the client area of its
// owner's top-level window, else of the application's main window, else the
// primary screen's work area (a hidden window is nothing to centre over).
Rect centringArea(Window* owner);
// A window with a client area of `size` is placed by its frame, the one the
// desktop gives it: the frame is centred in `area` and kept on the screen.
// centredFrameIn gives the frame's top-left corner (for the toolkit's own
// windows, which are moved by their frames), centredIn the client area's.
Point centredFrameIn(const Rect& area, Size size);
Point centredIn(const Rect& area, Size size);
// What the desktop draws around the top-level widget `w` (left, top, right,
// bottom), as its window has it now; nothing for a child or an unframed
// window. The widget's own frame geometry is a copy taken at its last move or
// resize, and stays without a frame the window manager puts on later.
Rect frameMarginsOf(const QWidget* w);

} // namespace detail
} // namespace plat
