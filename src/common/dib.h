#pragma once
// CDIB: the program's 8-bit device-independent bitmap. A 40-byte info header
// with its colour table, and the pixel rows, one colour index per byte, rows
// bottom-up and padded to 4 bytes. The area view renders into CDIB objects
// laid over bitmap sections, the video image reads captured frames through
// one, and the BMP files of the program are read and written here.
//
// Coordinates of the drawing operations count y from the top: pixel (x, y)
// lies at bits + (height - 1 - y) * stride + x.
//
// Failures are reported to the debug trace (see SetDibTraceSink) and give
// false; only SaveWithDialog shows message boxes.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/base/geometry.h"
#include "platform/base/types.h"
#include "platform/base/dibsection.h"

class CBinIStream;
class CBinOStream;
namespace plat {
class Archive;
class BinaryFile;
class Dc;
} // namespace plat

// Where the debug trace messages of the bitmap code go (default: nowhere).
// Returns the previous sink.
using DibTraceSink = std::function<void(std::string_view message)>;
DibTraceSink SetDibTraceSink(DibTraceSink sink);
// Writes one message to that trace.
void DibTrace(std::string_view message);

class CDIB {
public:
    // Header blocks this class allocates have room for 256 colour entries.
    static constexpr std::size_t kHeaderBlockSize = sizeof(plat::BitmapInfoHeader) + 256 * sizeof(plat::RgbQuad);
    // File header (14) + header block: where the writer puts the bits.
    static constexpr u32 kFileBitsOffset = 14 + u32(kHeaderBlockSize);

    CDIB();   // an empty 16 x 16 grey picture
    virtual ~CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    // A new owned 8-bit picture, grey colour table (entry i = i, i, i), all
    // bytes 0. False (the object is then empty) when a side is not positive,
    // the size is beyond the bitmap bounds, or memory runs out.
    bool Create(int width, int height);
    // Uses a header block and bits that stay the caller's. `headerBytes` is
    // the size of the header block (a palette-index section's header holds
    // only 16-bit table entries); `bitsBytes` 0 means stride x height.
    bool Attach(void* header, void* bits, std::size_t headerBytes = kHeaderBlockSize, std::size_t bitsBytes = 0);
    // Lays the object over a palette-index section: the raster primitives
    // write their indices into the section's bits, where a device context on
    // the section draws too, and the colour table is the section's table of
    // palette indices. The section stays the caller's and must outlive the
    // use (or the next create, load or attach); false for an empty section.
    bool AttachSection(plat::DibSection& section);
    // True while the colour table holds palette indices (AttachSection).
    bool HasPaletteIndexTable() const { return m_bPaletteIndexTable; }
    // Copies a packed bitmap (info header, colour table, bits) of `totalSize`
    // bytes. Only uncompressed 8-bit pictures that fit into `totalSize` are
    // taken; a negative height (rows top-down) is kept.
    bool CreateFromPacked(const void* packed, std::size_t totalSize);

    // BMP reader, from the present position. Accepts the 40-byte info header
    // and the 12-byte core header, uncompressed, 1, 4 or 8 bits per pixel;
    // 1- and 4-bit pictures are widened to one byte per pixel and top-down
    // rows are turned bottom-up. On failure the previous picture stays.
    virtual bool LoadFromFile(plat::BinaryFile& file);
    // The same over a chunk stream: the picture must end before the end of
    // the current chunk (or of the file when the record has no header).
    virtual bool LoadFromStream(CBinIStream& in);
    // Asks for a file when `name` is empty, then reads it.
    virtual bool LoadWithDialog(std::string_view name);
    // Lays the object over the program's bitmap resource `id` without
    // copying (see resources/bitmaps_pictures.h); remapping and drawing
    // change the resource in place. False when there is no such 8-bit
    // picture; the previous picture then stays.
    virtual bool LoadFromResource(u16 id);

    // BMP writer: file header, the 1064-byte header block (256 table
    // entries), the pixel rows. False when a write fails.
    virtual bool SaveToFile(plat::BinaryFile& file);
    // The same into a chunk stream; a write error throws the stream's error id.
    virtual bool SaveToStream(CBinOStream& out);
    // Asks for a file name when `name` is empty, creates the file and writes it.
    virtual bool SaveWithDialog(std::string_view name);
    // The picture through an archive: storing writes it to the archive's
    // file (SaveToFile), loading reads it from there (LoadFromFile). What
    // fails goes to the trace, as those do.
    virtual void Serialize(plat::Archive& archive);

    // Draws the whole picture 1:1 with its top-left corner at (x, y), in the
    // logical units of `dc` (a mapping scales it as any blit). Each byte goes
    // through the colour table; a palette-index table goes on through the
    // palette selected into `dc`. On an 8-bit target each colour becomes the
    // nearest index of the target's palette. Nothing is drawn when a palette
    // is needed and none is selected. Not virtual: it is defined with the
    // drawing code (dib_draw.cpp, library `common`), and the rest of the
    // class, in `common_core`, must not need it.
    void Draw(plat::Dc& dc, int x, int y) const;

    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual void GetBounds(plat::Rect* rect) const;
    int GetNumColors() const;

    // Colour counts of a header (info or core form): 2, 16 or 256 for 1, 4 or
    // 8 bits, replaced by biClrUsed when set, and cut to the depth's maximum.
    static int GetNumColorsOf(const plat::BitmapInfoHeader* header);
    static bool IsInfoHeader(const plat::BitmapInfoHeader* header);
    static int CountColors(const plat::BitmapInfoHeader* header);

    // Address of a pixel (y from the top); null outside the picture.
    u8* GetPixelAddress(int x, int y);

    // Maps every byte to the palette's nearest colour of its table entry and
    // copies the palette into the colour table (biClrUsed 256).
    virtual bool RemapToPalette(const plat::Palette* palette);
    // Copies a w x h block to (xd, yd) of `dest` from (xs, ys); with
    // `transparent` other than -1, source bytes equal to it are skipped.
    // A block that does not lie inside both pictures copies nothing.
    virtual void CopyBitsTo(CDIB& dest, int xd, int yd, int w, int h, int xs, int ys, int transparent) const;

    // Raster primitives (colour indices straight into the bits).
    void FillRect(int left, int top, int right, int bottom, u8 index);
    void InvertRect(int left, int top, int right, int bottom);
    void GradientFill(int left, int top, int right, int bottom, u8 a, u8 b, u8 c, u8 d);
    void MarkEdges(int left, int top, int right, int bottom, const CDIB& source, const u8* table);
    void SetPixel(int x, int y, u8 index);
    void DrawShadedLine(int x0, int y0, int x1, int y1, u8 index0, u8 index1);
    void DrawLine(int x0, int y0, int x1, int y1, u8 index);
    void DrawShadedOutline(const plat::Point* points, const u8* indices, int n);
    void DrawOutline(const plat::Point* points, u8 index, int n);
    void FillShadedFacet(const plat::Point* points, const u8* indices, int n);
    void FillTriangle(const plat::Point* points, const u8* indices, int n);
    void FillTriangleClipped(const plat::Point* points, const u8* indices, int n);
    void ScaleIndices(int denominator, int numerator);
    void CopyRectPattern(CDIB& dest, plat::Point destPoint, plat::Size size, plat::Point sourcePoint, int mode) const;
    void ResampleFrom(const CDIB& source);
    void ConvertToGrey();

    // The header block, its colour table and the bits (null when empty).
    plat::BitmapInfoHeader* GetHeader() { return reinterpret_cast<plat::BitmapInfoHeader*>(m_pHeader); }
    const plat::BitmapInfoHeader* GetHeader() const { return reinterpret_cast<const plat::BitmapInfoHeader*>(m_pHeader); }
    plat::RgbQuad* GetColorTable();
    const plat::RgbQuad* GetColorTable() const;
    u8* GetBits() { return m_pBits; }
    const u8* GetBits() const { return m_pBits; }
    bool OwnsMemory() const { return m_bOwnsMemory; }
    bool IsEmpty() const { return !m_pHeader || !m_pBits; }
    // Row length in bytes at one byte per pixel, and the bytes of the pixel
    // area (stride x |height|, never more than the bits block holds).
    std::size_t GetStride() const;
    std::size_t GetPixelAreaSize() const;

private:
    void FreeOwned();
    // Clips a rectangle to the picture; false when nothing of it is left.
    bool ClipToPicture(int& left, int& top, int& right, int& bottom) const;
    const u8* RowFromTop(int y) const;   // y inside the picture
    u8* RowFromTop(int y) { return const_cast<u8*>(std::as_const(*this).RowFromTop(y)); }
    void FillConvex(const plat::Point* points, const u8* indices, int n, bool clipped);
    struct Reader;

    u8* m_pHeader = nullptr;
    u8* m_pBits = nullptr;
    bool m_bOwnsMemory = true;
    bool m_bPaletteIndexTable = false;
    std::unique_ptr<u8[]> m_ownedHeader;
    std::unique_ptr<u8[]> m_ownedBits;
    std::size_t m_headerBytes = 0;
    std::size_t m_bitsBytes = 0;
};
