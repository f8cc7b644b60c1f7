#pragma once
// The imaging service: the program's pictures as files of twelve formats and
// on the clipboard. A picture is taken into a Bitmap record (from an 8-bit
// palette-index bitmap section with the palette it is shown with, or from a
// packed device-independent bitmap), saved or copied, and freed.
//
// Results follow one convention: 1 or more is success, anything below 1 is
// an error code (the callers show it in their messages).
#include <array>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/types.h"
#include "platform/gdi/dibsection.h"

namespace plat::imaging {

constexpr int kSuccess = 1;
constexpr int kErrNoMemory = -1;
constexpr int kErrInvalidBitmap = -2;     // no picture, or one a format cannot hold
constexpr int kErrInvalidFormat = -3;     // unknown format code
constexpr int kErrBitsPerPixel = -4;      // depth the format is not written at
constexpr int kErrFileCreate = -5;
constexpr int kErrFileWrite = -6;
constexpr int kErrClipboard = -7;

// Format codes as the program's export list uses them.
enum Format : int {
    kFormatPcx = 1,
    kFormatTiff = 3,
    kFormatTarga = 4,
    kFormatBmp = 6,
    kFormatJpeg = 10,
    kFormatWmf = 15,
    kFormatEps = 16,
    kFormatWpg = 54,
    kFormatSun = 55,
    kFormatPict = 56,
    kFormatPng = 75,
    kFormatPsd = 76,
};

// The bits per pixel each format is written at: 24 for JPEG, 8 for the
// others. 0 for an unknown code.
int formatBitsPerPixel(int format);

// One picture: 8-bit colour indices, rows top-down without padding, and its
// 256-entry RGB colour table.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<u8> indices;
    std::array<Color, 256> colors{};

    bool isAllocated() const { return width > 0 && height > 0 && indices.size() == std::size_t(width) * height; }
    u8 index(int x, int y) const { return indices[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    Color color(int x, int y) const { return colors[index(x, y)]; }
};

// The picture of a palette-index bitmap section, its indices resolved
// through `palette`.
int fromDibSection(Bitmap& out, const DibSection& section, const Palette& palette);
// The picture of a packed bitmap: an uncompressed 8-bit info header, its
// colour table and `bits` (rows bottom-up, or top-down for a negative
// height). With `palette` the table holds 256 16-bit palette indices (a
// palette-index header); without, RGB entries.
int fromPackedDib(Bitmap& out, const BitmapInfoHeader* header, const u8* bits, const Palette* palette = nullptr);
// Puts the picture on the clipboard (needs the GUI application).
int copyToClipboard(const Bitmap& bitmap);
// Writes the picture to `path` in `format` at `bitsPerPixel`. The quality
// factor matters only for JPEG: 2 is the best quality, higher values give
// smaller files.
int saveFile(const std::string& path, const Bitmap& bitmap, int format, int bitsPerPixel, int qualityFactor);
void freeBitmap(Bitmap& bitmap);

} // namespace plat::imaging
