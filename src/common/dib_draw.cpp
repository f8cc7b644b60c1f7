// Drawing a bitmap on a device context: the one part of CDIB that needs the
// drawing layer, and so lives with the user-interface part of the folder.
#include "common/dib.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/dc.h"

using plat::BitmapInfoHeader;
using plat::RgbQuad;

void CDIB::Draw(plat::Dc& dc, int x, int y) const {
    if (IsEmpty() || GetHeader()->biBitCount != 8) return;
    const int w = GetWidth(), h = std::abs(GetHeight());
    if (w <= 0 || h <= 0) return;

    // The picture goes to the context as an index section: `map` turns each
    // byte into the section's index and `source` is the palette the section
    // is read through. A palette-index table and an 8-bit target both need
    // the context's palette: the target's indices are indices into it.
    const plat::Palette* selected = dc.palette();
    const bool indexTarget = dc.deviceCaps(plat::DeviceCap::BitsPixel) == 8;
    std::array<u8, 256> map{};
    plat::Palette lookup;
    const plat::Palette* source = selected;
    if (m_bPaletteIndexTable) {
        if (!selected) return;
        const std::size_t n = std::min<std::size_t>(256, (m_headerBytes - sizeof(BitmapInfoHeader)) / sizeof(u16));
        for (std::size_t i = 0; i < n; ++i) {
            u16 index;
            std::memcpy(&index, m_pHeader + sizeof(BitmapInfoHeader) + i * sizeof(u16), sizeof index);
            map[i] = u8(index);
        }
    } else {
        // Entries the table does not hold stay black.
        std::array<plat::PaletteEntry, 256> colours{};
        const std::size_t room = m_headerBytes > sizeof(BitmapInfoHeader)
                                     ? (m_headerBytes - sizeof(BitmapInfoHeader)) / sizeof(RgbQuad)
                                     : 0;
        const std::size_t n =
            std::min<std::size_t>(std::size_t(std::max(GetNumColors(), 0)), std::min<std::size_t>(256, room));
        const RgbQuad* table = GetColorTable();
        for (std::size_t i = 0; i < n; ++i) colours[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
        if (indexTarget) {
            if (!selected) return;
            for (std::size_t i = 0; i < 256; ++i)
                map[i] = u8(selected->nearestIndex(colours[i].red, colours[i].green, colours[i].blue));
        } else {
            for (std::size_t i = 0; i < 256; ++i) map[i] = u8(i);
            lookup.create(colours.data(), int(colours.size()));
            source = &lookup;
        }
    }

    // Bottom-up whatever the row order here; rows the bits block does not
    // hold stay 0.
    plat::DibSection section;
    if (!section.create(w, h)) return;
    const std::size_t stride = GetStride();
    for (int row = 0; row < h; ++row) {
        const u8* from = RowFromTop(row);
        if (std::size_t(from - m_pBits) + std::size_t(w) > m_bitsBytes) continue;
        u8* to = section.bits() + std::size_t(h - 1 - row) * stride;
        for (int i = 0; i < w; ++i) to[i] = map[from[i]];
    }
    const plat::Dc sourceDc(section, *source);
    dc.bitBlt(plat::Point{x, y}, plat::Size{w, h}, sourceDc, plat::Point{0, 0});
}
