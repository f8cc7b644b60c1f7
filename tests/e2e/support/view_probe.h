#pragma once
// What the end-to-end tests read off the area view (its mode, the picture's
// rectangle, where its grid points are drawn), apart from the application's
// resource header whose message ids the area view defines for itself.
#include "platform/ui/document.h"

namespace e2e {

int ViewMode(plat::View& view);
plat::Rect VideoRect(plat::View& view);
// Where grid point (x, y) is drawn in the view.
plat::Point GridPoint(plat::View& view, int x, int y);
// A point of the video picture, relative (0..1) to it, in the view.
plat::Point RelativeToPoint(plat::View& view, float x, float y);

} // namespace e2e

namespace e2e {

// The view has values to show (a colour map rather than an empty picture).
bool ValuesAvailable(plat::View& view);
// Paints the view at once and answers whether the cells of the first and
// the last grid point show different colours.
bool ColourMapVaries(plat::View& view);

} // namespace e2e
