#pragma once
// What the desktop is told of a bar's floating window beyond the toolkit's
// window flags.
class QWidget;

namespace plat::detail {

// Tells the desktop that `window` (a top-level widget) is a bar torn off its
// frame: a small window with a caption and at most a close box, which the
// user neither minimises nor maximises. The toolkit's own kinds of window do
// not say so to every window manager. Nothing where the desktop is not X11.
void markTornOffBar(QWidget* window);

} // namespace plat::detail
