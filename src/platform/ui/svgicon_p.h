#pragma once
// Icons from SVG text, drawn afresh at every size and screen scale they are
// asked for, so that they stay sharp at 200 % as at 100 %.
#include <QIcon>

namespace plat::detail {

// The icon of `svg` (an SVG document as text); a null icon when it cannot be read.
QIcon svgIcon(const char* svg);

} // namespace plat::detail
