#pragma once
class QImage;
namespace plat::detail {
// The icon's pixels for a surface with `pixelScale` pixels to a unit: the
// variant registered for that scale, else the icon enlarged pixel by pixel.
const QImage* iconImage(int iconId, int pixelScale = 1);
}
