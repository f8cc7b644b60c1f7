/*
 * Implements the palette's bounded look-ups and the pixel storage of a section. A successful
 * create() sizes the bits and writes the header block, and index() and setIndex() then take width,
 * height and stride from that block for their bounds checks and offsets. release() zeroes the
 * block, so both methods afterwards treat every position as outside.
 */
#include "platform/base/dibsection.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace plat {

bool Palette::create(const PaletteEntry* entries, int count) {
    if (!entries || count < 1 || count > 256) return false;
    entries_.assign(entries, entries + count);
    return true;
}

PaletteEntry Palette::entry(int i) const {
    if (i < 0 || i >= entryCount()) return {};
    return entries_[std::size_t(i)];
}

int Palette::getEntries(int start, int count, PaletteEntry* out) const {
    if (!out || start < 0 || count <= 0 || start >= entryCount()) return 0;
    // Clips to the entries that remain: asking for 10 from start 250 of 256 copies 6.
    const int n = std::min(count, entryCount() - start);
    std::copy_n(entries_.begin() + start, n, out);
    return n;
}

int Palette::nearestIndex(u8 red, u8 green, u8 blue) const {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < entryCount(); ++i) {
        const PaletteEntry& e = entries_[std::size_t(i)];
        const int dr = int(e.red) - red, dg = int(e.green) - green, db = int(e.blue) - blue;
        // At most 3 * 255 * 255 = 195075, so the sum fits an int.
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

bool DibSection::create(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide) return false;
    // Rows are padded, so a 5 pixel wide section takes 8 bytes per row.
    const std::size_t size = dibStride(width, 8) * std::size_t(height);
    if (size > kMaxDibPixelBytes) return false;
    bits_.assign(size, 0);
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    std::memcpy(headerBlock_, &h, sizeof h);
    u16 table[256];
    for (int i = 0; i < 256; ++i) table[i] = u16(i);
    std::memcpy(headerBlock_ + sizeof h, table, sizeof table);
    return true;
}

void DibSection::release() {
    bits_.clear();
    bits_.shrink_to_fit();
    std::memset(headerBlock_, 0, sizeof headerBlock_);
}

u8 DibSection::index(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    // Rows are stored bottom-up: with height 3 and stride 8, pixel (2, 0) is byte 2 * 8 + 2 = 18.
    return bits_[std::size_t(height() - 1 - y) * stride() + std::size_t(x)];
}

void DibSection::setIndex(int x, int y, u8 index) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    bits_[std::size_t(height() - 1 - y) * stride() + std::size_t(x)] = index;
}

} // namespace plat
