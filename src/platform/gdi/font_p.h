#pragma once
// Inside of the drawing layer: fonts and the Qt application object.
#include <QFont>
#include <QString>

#include <string_view>

#include "platform/gdi/logfont.h"

namespace plat::detail {

// Creates the application object when there is none yet (fonts need it).
void ensureGdiApplication();

// The Qt font for a logical font whose height has been converted to device
// pixels (same sign convention: negative = character height, positive =
// cell height, 0 = default).
QFont qtFont(const LogFont& font, int deviceHeight);
// The text to draw for the font (Symbol face translation).
QString drawnText(const LogFont& font, std::string_view utf8);

} // namespace plat::detail
