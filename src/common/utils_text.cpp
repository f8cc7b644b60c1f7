/*
 * Measures a text by selecting the font for this call only; a null pointer also gives (0, 0),
 * before the context is touched.
 */
#include "common/utils.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/logfont.h"

plat::Size GetTextExtentInFont(plat::Dc* dc, const plat::LogFont* font, const int* show, const std::string& text) {
    if (!dc || !font || !show || *show == 0 || text.empty()) return {0, 0};
    const plat::LogFont previous = dc->selectFont(*font);
    const plat::Size extent = dc->textExtent(text);
    dc->selectFont(previous);
    return extent;
}
