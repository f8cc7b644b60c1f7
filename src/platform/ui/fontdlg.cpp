#include "platform/ui/fontdlg.h"

#include <QFontDialog>

#include <cmath>

#include "platform/gdi/font_p.h"
#include "platform/ui/modal.h"

namespace plat {

namespace {

// The logical font of a font the toolkit's dialog chose (character height
// in pixels at 96 dots per inch, as the screen draws it).
LogFont logFontOf(const QFont& f, const LogFont& before) {
    LogFont lf = before;
    lf.setFace(f.family().toStdString());
    const int px = f.pixelSize() > 0 ? f.pixelSize() : int(std::lround(f.pointSizeF() * 96.0 / 72.0));
    lf.height = -std::max(1, px);
    lf.width = 0;
    lf.weight = i32(f.weight());
    lf.italic = f.italic() ? 1 : 0;
    lf.underline = f.underline() ? 1 : 0;
    lf.strikeOut = f.strikeOut() ? 1 : 0;
    return lf;
}

} // namespace

bool chooseFont(LogFont& font, ColorRef& colour) {
    FontDialog dlg;
    dlg.font = font;
    dlg.colour = colour;
    if (auto scripted = detail::scriptedDialog(kFontDialogId, dlg)) {
        if (*scripted != id::Ok) return false;
    } else {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, detail::qtFont(font, font.height), nullptr, "Font");
        if (!ok) return false;
        dlg.font = logFontOf(chosen, font);
    }
    font = dlg.font;
    colour = dlg.colour;
    return true;
}

} // namespace plat
