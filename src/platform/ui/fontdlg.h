#pragma once
// The font dialog: face, size, weight and style of a logical font, and the
// text's colour. A ModalScript answers it with answerDialog(kFontDialogId, ...)
// and may change the FontDialog's `font` and `colour`; the toolkit's own
// dialog chooses the font and leaves the colour as it is.
#include "platform/base/color.h"
#include "platform/ui/logfont.h"
#include "platform/ui/window.h"

namespace plat {

constexpr int kFontDialogId = 0x7F04;

// What a script fills in the font dialog.
class FontDialog : public Window {
public:
    LogFont font;
    ColorRef colour = 0;
};

// Runs the dialog on `font` and `colour`; false, both unchanged, when cancelled.
bool chooseFont(LogFont& font, ColorRef& colour);

} // namespace plat
