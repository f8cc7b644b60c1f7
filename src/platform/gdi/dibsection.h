#pragma once
// 8-bit palette-index pictures: the pieces that need no drawing are in
// platform/base/dibsection.h; here is what turns a section into a picture
// of the toolkit.
#include "platform/base/dibsection.h"

class QImage;

namespace plat {

// The section in RGB: each byte goes through the colour table into the
// palette. An empty section gives a null image.
QImage toImage(const DibSection& section, const Palette& palette);

} // namespace plat
