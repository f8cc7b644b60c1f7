#pragma once
// Icons by resource id: the resources register each icon's pixels (32-bit
// 0xAARRGGBB, rows top-down) once at start-up; Dc::drawIcon draws the
// pixels whose alpha is at least half and leaves the others.
#include "platform/base/geometry.h"
#include "platform/base/types.h"

namespace plat {

// False (nothing registered) for a side that is not positive or no pixels.
bool registerIcon(int iconId, int width, int height, const u32* argb);
// The same icon drawn for a surface with `pixelScale` pixels to a unit (a
// window painted at 200 %: 2, width and height twice the icon's). Registering
// the icon itself again drops its variants.
bool registerIconVariant(int iconId, int pixelScale, int width, int height, const u32* argb);
bool hasIcon(int iconId);
Size iconSize(int iconId);   // 0 x 0 when not registered

} // namespace plat
