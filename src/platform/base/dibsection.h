#pragma once
// 8-bit palette-index pictures.
//
// The program's area pictures are bitmaps of one byte per pixel whose bytes
// are indices into the current logical palette. This file holds the pieces
// of that model that need no drawing:
//  - the in-memory layout of a device-independent bitmap header (the 40-byte
//    info header and the four-byte colour-table entries), shared by the
//    bitmap files and the program's bitmap objects;
//  - a logical palette (up to 256 colours with their entry flags) and the
//    nearest-colour search that drawing and remapping use;
//  - the storage of a bitmap section whose colour table holds palette
//    indices: rows bottom-up, each padded to 4 bytes (its conversion to a
//    32-bit image is drawing: platform/gdi/dibsection.h).
#include <bit>
#include <cstddef>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/types.h"

namespace plat {

static_assert(std::endian::native == std::endian::little, "bitmap headers are kept in file byte order");

// The 40-byte info header, field for field as in a bitmap file.
struct BitmapInfoHeader {
    u32 biSize = 40;
    i32 biWidth = 0;
    i32 biHeight = 0;          // positive: rows bottom-up; negative: top-down
    u16 biPlanes = 1;
    u16 biBitCount = 8;
    u32 biCompression = 0;     // 0: uncompressed
    u32 biSizeImage = 0;
    i32 biXPelsPerMeter = 0;
    i32 biYPelsPerMeter = 0;
    u32 biClrUsed = 0;
    u32 biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// The 12-byte header of the older (OS/2) bitmap form.
struct BitmapCoreHeader {
    u32 bcSize = 12;
    u16 bcWidth = 0;
    u16 bcHeight = 0;
    u16 bcPlanes = 1;
    u16 bcBitCount = 8;
};
static_assert(sizeof(BitmapCoreHeader) == 12);

// One colour-table entry of an RGB colour table.
struct RgbQuad {
    u8 rgbBlue = 0;
    u8 rgbGreen = 0;
    u8 rgbRed = 0;
    u8 rgbReserved = 0;
};
static_assert(sizeof(RgbQuad) == 4);

// Bounds for every bitmap size that comes from outside (files, packed
// bitmaps): each side at most this many pixels and the pixel area at most
// this many bytes.
constexpr int kMaxDibSide = 32767;
constexpr std::size_t kMaxDibPixelBytes = std::size_t(256) << 20;

// Row length in bytes of an uncompressed bitmap row, padded to 4 bytes.
constexpr std::size_t dibStride(int width, int bitsPerPixel) {
    return ((std::size_t(width) * std::size_t(bitsPerPixel) + 31) / 32) * 4;
}

// Entry flags of a logical palette entry.
constexpr u8 kPaletteNoCollapse = 4;

struct PaletteEntry {
    u8 red = 0;
    u8 green = 0;
    u8 blue = 0;
    u8 flags = 0;
    constexpr bool operator==(const PaletteEntry&) const = default;
};

// A logical palette of 1 to 256 entries.
class Palette {
public:
    Palette() = default;

    // False (and nothing changes) unless 1 <= count <= 256.
    bool create(const PaletteEntry* entries, int count);
    bool isCreated() const { return !entries_.empty(); }
    int entryCount() const { return int(entries_.size()); }
    // Entry i; an index outside the palette gives black.
    PaletteEntry entry(int i) const;
    // Copies up to `count` entries from `start`; returns the number copied.
    int getEntries(int start, int count, PaletteEntry* out) const;
    // The entry closest to the colour (squared distance over red, green and
    // blue; the lowest index among equally close ones). 0 for an empty palette.
    int nearestIndex(u8 red, u8 green, u8 blue) const;
    int nearestIndex(Color c) const { return nearestIndex(c.r, c.g, c.b); }

private:
    std::vector<PaletteEntry> entries_;
};

// A bitmap section of one palette index per pixel. Its header block is a
// 40-byte info header followed by 256 16-bit colour-table entries that hold
// the palette indices 0..255 (a palette-index colour table), so that a byte
// of the bits is an index into whatever palette the section is shown with.
class DibSection {
public:
    static constexpr std::size_t kHeaderBytes = sizeof(BitmapInfoHeader) + 256 * sizeof(u16);

    DibSection() = default;

    // A new section of that size with all bits 0. False (and the section
    // stays as it was) when a side is not positive or the size exceeds the
    // bounds above.
    bool create(int width, int height);
    void release();
    bool isCreated() const { return !bits_.empty(); }

    int width() const { return header().biWidth; }
    int height() const { return header().biHeight; }
    std::size_t stride() const { return dibStride(width(), 8); }
    std::size_t bitsSize() const { return bits_.size(); }

    // The header block (info header and palette-index table) and the bits,
    // rows bottom-up: pixel (x, y from the top) is at
    // bits() + (height - 1 - y) * stride() + x.
    const BitmapInfoHeader& header() const { return *reinterpret_cast<const BitmapInfoHeader*>(headerBlock_); }
    BitmapInfoHeader* headerBlock() { return reinterpret_cast<BitmapInfoHeader*>(headerBlock_); }
    const u16* colorTable() const { return reinterpret_cast<const u16*>(headerBlock_ + sizeof(BitmapInfoHeader)); }
    u8* bits() { return bits_.data(); }
    const u8* bits() const { return bits_.data(); }

    // The index of a pixel; 0 outside the section.
    u8 index(int x, int y) const;
    void setIndex(int x, int y, u8 index);   // nothing outside the section

private:
    alignas(4) u8 headerBlock_[kHeaderBytes] = {};
    std::vector<u8> bits_;
};

} // namespace plat
