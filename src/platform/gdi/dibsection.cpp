/*
 * Turns a palette-index section into a top-down RGB picture, resolving the 256 possible byte
 * values once up front so that each pixel costs one lookup.
 */
#include "platform/gdi/dibsection.h"

#include <QImage>

namespace plat {

QImage toImage(const DibSection& section, const Palette& palette) {
    if (!section.isCreated()) return {};
    QRgb lookup[256];
    const u16* table = section.colorTable();
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry e = palette.entry(table[i]);
        lookup[i] = qRgb(e.red, e.green, e.blue);
    }
    QImage image(section.width(), section.height(), QImage::Format_RGB32);
    for (int y = 0; y < section.height(); ++y) {
        // Stored rows run bottom-up: at height 10, picture row 3 reads stored row 6.
        const u8* row = section.bits() + std::size_t(section.height() - 1 - y) * section.stride();
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < section.width(); ++x) out[x] = lookup[row[x]];
    }
    return image;
}

} // namespace plat
