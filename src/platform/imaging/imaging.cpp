/*
 * Turns palette-index bitmaps into self-contained Bitmap records and sends those to files or the
 * clipboard. The two import functions bring rows into top-down order without padding and resolve
 * the colour table to RGB, so the later steps need neither the source nor its palette. saveFile
 * checks format, depth and picture, then gets the bytes from Qt's image writer or from one of the
 * encoders in writers.h. Both ways end in writeBytes, so encoding is finished before a file is
 * created.
 */
#include "platform/imaging/imaging.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/imaging/writers.h"
#include "platform/system/binaryfile.h"

namespace plat::imaging {

int formatBitsPerPixel(int format) {
    switch (format) {
    case kFormatBmp: case kFormatTiff: case kFormatPng: case kFormatTarga: case kFormatWmf: case kFormatPsd:
    case kFormatPcx: case kFormatEps: case kFormatWpg: case kFormatSun: case kFormatPict:
        return 8;
    case kFormatJpeg:
        return 24;
    // saveFile relies on 0 to recognise an unknown format code.
    default:
        return 0;
    }
}

// Expects one byte per pixel and a table of 256 palette indices. The picture is built in a local
// record and moved at the end, so `out` keeps its old content on failure.
int fromDibSection(Bitmap& out, const DibSection& section, const Palette& palette) {
    if (!section.isCreated()) return kErrInvalidBitmap;
    const int w = section.width(), h = section.height();
    Bitmap b;
    b.width = w;
    b.height = h;
    b.indices.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        // The section stores its bottom row first: for height 3, picture row 0 is read from stored
        // row 2.
        const u8* row = section.bits() + std::size_t(h - 1 - y) * section.stride();
        std::memcpy(b.indices.data() + std::size_t(y) * std::size_t(w), row, std::size_t(w));
    }
    const u16* table = section.colorTable();
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry e = palette.entry(table[i]);
        b.colors[std::size_t(i)] = Color{e.red, e.green, e.blue};
    }
    out = std::move(b);
    return kSuccess;
}

int fromPackedDib(Bitmap& out, const BitmapInfoHeader* header, const u8* bits, const Palette* palette) {
    if (!header || !bits) return kErrInvalidBitmap;
    const BitmapInfoHeader& h = *header;
    // The header size must match exactly because the colour table is looked for right behind it.
    // The lower height limit is tested before the height is negated below, which would overflow
    // for the smallest integer.
    if (h.biSize != sizeof(BitmapInfoHeader) || h.biBitCount != 8 || h.biCompression != 0 || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biWidth > kMaxDibSide || h.biHeight > kMaxDibSide || h.biHeight < -kMaxDibSide)
        return kErrInvalidBitmap;
    const int w = h.biWidth, rows = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    // Stored rows are padded to 4 bytes: a width of 5 gives a stride of 8, of which 5 bytes are
    // copied.
    const std::size_t stride = dibStride(w, 8);
    Bitmap b;
    b.width = w;
    b.height = rows;
    b.indices.resize(std::size_t(w) * std::size_t(rows));
    for (int y = 0; y < rows; ++y) {
        const int memoryRow = h.biHeight > 0 ? rows - 1 - y : y;
        std::memcpy(b.indices.data() + std::size_t(y) * std::size_t(w), bits + std::size_t(memoryRow) * stride,
                    std::size_t(w));
    }
    const u8* table = reinterpret_cast<const u8*>(header) + sizeof(BitmapInfoHeader);
    // Zero means a full table of 256, and larger counts are cut to 256. With fewer entries, the
    // remaining colours keep their default value.
    const int count = h.biClrUsed == 0 ? 256 : int(std::min<u32>(h.biClrUsed, 256));
    for (int i = 0; i < count; ++i) {
        if (palette) {
            // Copied bytewise, since the table may not be aligned for 16-bit reads.
            u16 index;
            std::memcpy(&index, table + 2 * i, 2);
            const PaletteEntry e = palette->entry(index);
            b.colors[std::size_t(i)] = Color{e.red, e.green, e.blue};
        } else {
            // RGB entries are four bytes in the order blue, green, red, reserved.
            const u8* q = table + 4 * i;
            b.colors[std::size_t(i)] = Color{q[2], q[1], q[0]};
        }
    }
    out = std::move(b);
    return kSuccess;
}

namespace {

// Keeps the indices and the colour table. Rows are copied one by one because QImage aligns its
// scan lines to 4 bytes. A null image tells the caller that allocation failed.
QImage toIndexedImage(const Bitmap& b) {
    QImage image(b.width, b.height, QImage::Format_Indexed8);
    if (image.isNull()) return image;
    QList<QRgb> table;
    table.reserve(256);
    for (const Color& c : b.colors) table.append(qRgb(c.r, c.g, c.b));
    image.setColorTable(table);
    for (int y = 0; y < b.height; ++y)
        std::memcpy(image.scanLine(y), b.indices.data() + std::size_t(y) * std::size_t(b.width), std::size_t(b.width));
    return image;
}

QImage toRgbImage(const Bitmap& b) {
    QImage image(b.width, b.height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < b.height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < b.width; ++x) {
            const Color c = b.color(x, y);
            out[x] = qRgb(c.r, c.g, c.b);
        }
    }
    return image;
}

int writeBytes(const std::string& path, const std::vector<u8>& bytes) {
    auto file = BinaryFile::open(path, BinaryFile::Mode::CreateTruncate);
    if (!file) return kErrFileCreate;
    const bool ok = file->write(bytes.data(), bytes.size());
    // close() comes first in the condition, so the file is closed even after a failed write, and a
    // failure of either one is reported.
    return file->close() && ok ? kSuccess : kErrFileWrite;
}

// Formats Qt writes: encoded into memory first, so that every file is
// written the same way and a failure to encode leaves no file behind.
int saveWithQt(const std::string& path, const QImage& image, const char* format, int quality) {
    if (image.isNull()) return kErrNoMemory;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the writer's default in place.
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) return kErrInvalidFormat;
    return writeBytes(path, std::vector<u8>(data.begin(), data.end()));
}

// JPEG quality from the quality factor: 2 (best) gives 100, 255 gives 1.
int jpegQuality(int qualityFactor) {
    // Out-of-range factors are clamped first, so 0 counts as 2. A factor of 128 gives 100 - 126 *
    // 99 / 253 = 100 - 49 = 51.
    const int q = std::clamp(qualityFactor, 2, 255);
    return std::max(1, 100 - (q - 2) * 99 / 253);
}

} // namespace

int copyToClipboard(const Bitmap& bitmap) {
    if (!bitmap.isAllocated()) return kErrInvalidBitmap;
    // The clipboard needs a QGuiApplication; with a plain core application, or none, this returns
    // an error instead of touching it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kErrClipboard;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return kErrClipboard;
    const QImage image = toRgbImage(bitmap);
    if (image.isNull()) return kErrNoMemory;
    clipboard->setImage(image);
    return kSuccess;
}

// The checks run in a fixed order, so an unknown format is reported before a wrong depth, and a
// wrong depth before an empty picture. All of them come before the file is created, so an existing
// file survives a refused call.
int saveFile(const std::string& path, const Bitmap& bitmap, int format, int bitsPerPixel, int qualityFactor) {
    const int depth = formatBitsPerPixel(format);
    if (depth == 0) return kErrInvalidFormat;
    if (bitsPerPixel != depth) return kErrBitsPerPixel;
    if (!bitmap.isAllocated()) return kErrInvalidBitmap;
    std::vector<u8> bytes;
    switch (format) {
    case kFormatPng: return saveWithQt(path, toIndexedImage(bitmap), "png", -1);
    case kFormatTiff: return saveWithQt(path, toIndexedImage(bitmap), "tiff", -1);
    case kFormatJpeg: return saveWithQt(path, toRgbImage(bitmap), "jpeg", jpegQuality(qualityFactor));
    case kFormatBmp: bytes = encodeBmp(bitmap); break;
    case kFormatTarga: bytes = encodeTarga(bitmap); break;
    case kFormatWmf: bytes = encodeWmf(bitmap); break;
    case kFormatPsd: bytes = encodePsd(bitmap); break;
    case kFormatPcx: bytes = encodePcx(bitmap); break;
    case kFormatEps: bytes = encodeEps(bitmap); break;
    case kFormatWpg: bytes = encodeWpg(bitmap); break;
    case kFormatSun: bytes = encodeSun(bitmap); break;
    case kFormatPict: bytes = encodePict(bitmap); break;
    default: return kErrInvalidFormat;
    }
    if (bytes.empty()) return kErrInvalidBitmap;   // a size the format cannot hold
    return writeBytes(path, bytes);
}

// Afterwards isAllocated() is false, so saving or copying the record gives kErrInvalidBitmap.
// Freeing it again does no harm.
void freeBitmap(Bitmap& bitmap) { bitmap = Bitmap{}; }

} // namespace plat::imaging
