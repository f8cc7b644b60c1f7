#pragma once
// What the end-to-end tests read off the area view (its mode, the picture's
// rectangle, where its grid points are drawn), apart from the application's
// resource header whose message ids the area view defines for itself.
#include <vector>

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

namespace e2e {

// The command of the area frame's signal-menu entry with display code
// `code` in the domain list (or the display-mode list); 0 when the list
// offers no such entry.
u32 DomainCommand(plat::View& view, u32 code);
u32 DisplayCommand(plat::View& view, u32 code);
// The area frame's animation is running; the frame the view shows.
bool Animating(plat::View& view);
int AnimationFrame(plat::View& view);
// Frames of one animation cycle.
int AnimationFrames(plat::View& view);
// Width of the colour gauge strip at the picture's left (0 when hidden).
int GaugeWidth(plat::View& view);
// Pictures of the tiled animation per row.
int TilesPerRow(plat::View& view);
// Paints the view at once and answers its image area, every other pixel
// of every other row, and the view's background colour.
std::vector<plat::ColorRef> PaintedImage(plat::View& view);
plat::ColorRef Background(plat::View& view);

} // namespace e2e
