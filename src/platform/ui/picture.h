#pragma once
// Tool pictures for windows that paint their own buttons (the beam bar): a
// command's drawn picture (resources/tool_pictures.h) laid over a background
// colour, registered as an icon that Dc::drawIcon draws.
#include "platform/base/color.h"
#include "platform/base/types.h"

namespace plat {

// The icon id of `command`'s picture, `size` pixels square, over
// `background`, greyed when not `enabled`; 0 when the command has no picture.
int toolPictureIcon(u32 command, int size, ColorRef background, bool enabled);

} // namespace plat
