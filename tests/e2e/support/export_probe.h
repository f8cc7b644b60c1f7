#pragma once
// What the export tests read off the area view about its animation (kept
// apart from the application's resource header, like view_probe.h).
#include "platform/ui/document.h"

namespace e2e {

// Frames of one animation cycle.
int AnimationFrames(plat::View& view);
// Width of the colour gauge strip at the picture's left (0 when hidden).
int GaugeWidth(plat::View& view);
// Pictures of the tiled animation per row.
int TilesPerRow(plat::View& view);

} // namespace e2e
