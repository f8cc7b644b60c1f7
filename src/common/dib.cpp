/*
 * Holds, loads, saves and edits 8-bit bitmaps, in memory the object owns or in blocks borrowed
 * from a caller. Both cases end in the same header pointer, bits pointer and byte counts, which
 * the queries and pixel operations use without asking who owns the memory. Files and chunk streams
 * share one parser behind a small source interface, and it replaces the picture only after
 * everything has been read and converted. Writing likewise goes through one routine, with a
 * different output callback for each target. Messages about failures go to a replaceable trace
 * callback.
 */
#include "common/dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/base/ui_services.h"
#include "platform/system/archive.h"
#include "platform/system/binaryfile.h"
#include "resources/bitmaps_pictures.h"

using plat::BitmapCoreHeader;
using plat::BitmapInfoHeader;
using plat::RgbQuad;

namespace {

// The function-local static is built on first use, so tracing also works from constructors of
// global objects that run before this file's own globals are set up.
DibTraceSink& traceSink() {
    static DibTraceSink sink;
    return sink;
}

void Trace(std::string_view message) { DibTrace(message); }

constexpr u16 kBitmapType = 0x4D42;   // "BM"
constexpr const char* kFileFilter = "Image files (*.DIB, *.BMP)|*.DIB;*.BMP|All files (*.*)|*.*||";

// The in-memory form only. Alignment puts padding after bfType, so the struct does not match the
// 14 bytes on disk and must not be read or written as one block.
struct FileHeader {
    u16 bfType = kBitmapType;
    u32 bfSize = 0;
    u16 bfReserved1 = 0;
    u16 bfReserved2 = 0;
    u32 bfOffBits = 0;
};

// `b` must hold 14 bytes. Each field is copied from its packed offset; memcpy is needed because
// bfSize at offset 2 and bfOffBits at offset 10 are not aligned for a 32-bit read.
FileHeader ParseFileHeader(const u8* b) {
    FileHeader h;
    std::memcpy(&h.bfType, b, 2);
    std::memcpy(&h.bfSize, b + 2, 4);
    std::memcpy(&h.bfReserved1, b + 6, 2);
    std::memcpy(&h.bfReserved2, b + 8, 2);
    std::memcpy(&h.bfOffBits, b + 10, 4);
    return h;
}

void BuildFileHeader(u8* b, u32 size, u32 offBits) {
    const u16 type = kBitmapType, zero = 0;
    std::memcpy(b, &type, 2);
    std::memcpy(b + 2, &size, 4);
    std::memcpy(b + 6, &zero, 2);
    std::memcpy(b + 8, &zero, 2);
    std::memcpy(b + 10, &offBits, 4);
}

// Gives null instead of throwing when memory runs out, so callers must test the result. The
// trailing () zeroes the block, which is why row padding and unfilled colour entries read as 0.
std::unique_ptr<u8[]> Allocate(std::size_t size) {
    return std::unique_ptr<u8[]>(new (std::nothrow) u8[size]());
}

// What the reader needs of a file or a stream.
class Source {
public:
    virtual ~Source() = default;
    virtual i64 Tell() = 0;
    virtual bool Seek(i64 position) = 0;
    // Reads up to `size` bytes; the number read.
    virtual std::size_t Read(void* data, std::size_t size) = 0;
    // The first position the picture may not reach.
    virtual i64 End() = 0;
};

// Borrows the file, which must outlive the source. The limit for the picture is the size of the
// whole file.
class FileSource final : public Source {
public:
    explicit FileSource(plat::BinaryFile& f) : f_(f) {}
    i64 Tell() override { return f_.tell(); }
    bool Seek(i64 position) override { return f_.seek(position); }
    std::size_t Read(void* data, std::size_t size) override { return f_.read(data, size); }
    i64 End() override { return f_.size(); }

private:
    plat::BinaryFile& f_;
};

class StreamSource final : public Source {
public:
    // The limit is fixed at construction from the present position plus what remains, so the
    // source has to be made before anything of the picture is read.
    explicit StreamSource(CBinIStream& s) : s_(s), end_(s.GetPosition() + s.Remaining()) {}
    i64 Tell() override { return s_.GetPosition(); }
    bool Seek(i64 position) override {
        // A position equal to the end is allowed; the next read then gives 0 bytes. The test also
        // comes before the narrowing to 32 bits in the next step.
        if (position < 0 || position > end_) return false;
        s_.Seek(i32(position));
        return true;
    }
    std::size_t Read(void* data, std::size_t size) override {
        // Cuts the request to what is left, so the reader sees a short count, as with a file, and
        // the stream is not asked to read past the limit.
        const i64 left = std::max<i64>(0, end_ - Tell());
        const std::size_t n = std::size_t(std::min<i64>(left, i64(size)));
        if (n) s_.ReadBytes(data, n);
        return n;
    }
    i64 End() override { return end_; }

private:
    CBinIStream& s_;
    i64 end_;
};

} // namespace

void DibTrace(std::string_view message) {
    // An empty sink means the message is dropped.
    if (traceSink()) traceSink()(message);
}

DibTraceSink SetDibTraceSink(DibTraceSink sink) {
    // The old sink is moved out before the new one goes in, so a caller can install a sink for a
    // while and later hand the returned one back.
    DibTraceSink previous = std::move(traceSink());
    traceSink() = std::move(sink);
    return previous;
}

// ---- object and memory ---------------------------------------------------

CDIB::CDIB() { Create(16, 16); }

CDIB::~CDIB() = default;

// Drops owned blocks and forgets borrowed ones without freeing them. m_bOwnsMemory is left alone,
// so each caller sets it for the picture that follows.
void CDIB::FreeOwned() {
    m_ownedHeader.reset();
    m_ownedBits.reset();
    m_pHeader = nullptr;
    m_pBits = nullptr;
    m_headerBytes = 0;
    m_bitsBytes = 0;
    m_bPaletteIndexTable = false;
}

bool CDIB::Create(int width, int height) {
    // The old picture goes before the size is checked, so every failure below leaves the object
    // empty.
    FreeOwned();
    m_bOwnsMemory = true;
    if (width <= 0 || height <= 0 || width > plat::kMaxDibSide || height > plat::kMaxDibSide) {
        Trace("Invalid DIB size");
        return false;
    }
    auto header = Allocate(kHeaderBlockSize);
    if (!header) {
        Trace("Out of memory for DIB header");
        return false;
    }
    // The sides were tested first because a negative height would turn into a huge size_t here. A
    // 5 x 3 picture has rows of 5 bytes padded to 8, so 24 bytes.
    const std::size_t bitsSize = plat::dibStride(width, 8) * std::size_t(height);
    // An area beyond the limit takes the same path as a failed allocation and gives the same
    // message.
    auto bits = bitsSize <= plat::kMaxDibPixelBytes ? Allocate(bitsSize) : nullptr;
    if (!bits) {
        Trace("Out of memory for DIB bits");
        return false;
    }
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    std::memcpy(header.get(), &h, sizeof h);
    auto* table = reinterpret_cast<RgbQuad*>(header.get() + sizeof h);
    for (int i = 0; i < 256; ++i) table[i] = RgbQuad{u8(i), u8(i), u8(i), 0};
    // Members are set only when both blocks exist, so the object never holds a header without
    // bits.
    m_ownedHeader = std::move(header);
    m_ownedBits = std::move(bits);
    m_pHeader = m_ownedHeader.get();
    m_pBits = m_ownedBits.get();
    m_headerBytes = kHeaderBlockSize;
    m_bitsBytes = bitsSize;
    return true;
}

// Takes the pointers as they are; the caller answers for a valid header and for keeping both
// blocks alive while they are in use.
bool CDIB::Attach(void* header, void* bits, std::size_t headerBytes, std::size_t bitsBytes) {
    FreeOwned();
    m_pHeader = static_cast<u8*>(header);
    m_pBits = static_cast<u8*>(bits);
    m_bOwnsMemory = false;
    m_headerBytes = headerBytes;
    if (bitsBytes == 0 && m_pHeader) {
        const BitmapInfoHeader* h = GetHeader();
        // Uses the header's own bit depth, and absolute sizes because a top-down picture has a
        // negative height.
        bitsBytes = plat::dibStride(std::abs(h->biWidth), h->biBitCount) * std::size_t(std::abs(h->biHeight));
    }
    m_bitsBytes = bitsBytes;
    return true;
}

bool CDIB::AttachSection(plat::DibSection& section) {
    if (!section.isCreated()) return false;
    Attach(section.headerBlock(), section.bits(), plat::DibSection::kHeaderBytes, section.bitsSize());
    // Has to follow Attach, which clears this flag through FreeOwned.
    m_bPaletteIndexTable = true;
    return true;
}

bool CDIB::LoadFromResource(u16 id) {
    const std::span<u8> block = res::findPackedBitmap(id);
    if (block.empty()) {
        Trace("DIB resource not found");
        return false;
    }
    // The block is one of ours, but its sizes are checked like any other.
    BitmapInfoHeader h;
    bool sound = block.size() >= sizeof h;
    std::size_t headerSize = 0, area = 0;
    if (sound) {
        std::memcpy(&h, block.data(), sizeof h);
        sound = h.biSize == sizeof h && h.biBitCount == 8 && h.biCompression == 0 && h.biWidth > 0 &&
                h.biHeight != 0 && h.biWidth <= plat::kMaxDibSide && std::abs(h.biHeight) <= plat::kMaxDibSide;
    }
    if (sound) {
        // With biClrUsed 0 this is 40 + 4 * 256 = 1064 bytes; with biClrUsed 16 it is only 40 + 64
        // = 104.
        headerSize = h.biSize + 4 * std::size_t(CountColors(&h));
        area = plat::dibStride(h.biWidth, 8) * std::size_t(std::abs(h.biHeight));
        // The first comparison keeps the subtraction in the second from wrapping below zero.
        sound = headerSize <= block.size() && block.size() - headerSize >= area;
    }
    if (!sound) {
        Trace("Failed to load DIB resource");
        return false;
    }
    // The true header size is passed on, so a picture with a short table is later refused by
    // RemapToPalette, which needs room for 256 entries.
    return Attach(block.data(), block.data() + headerSize, headerSize, block.size() - headerSize);
}

bool CDIB::CreateFromPacked(const void* packed, std::size_t totalSize) {
    const auto* p = static_cast<const u8*>(packed);
    BitmapInfoHeader h;
    if (!p || totalSize < sizeof h) {
        Trace("Invalid packed DIB");
        return false;
    }
    // Copied out because `packed` need not be aligned for the header type.
    std::memcpy(&h, p, sizeof h);
    if (h.biSize != sizeof h || h.biBitCount != 8 || h.biCompression != 0 || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biWidth > plat::kMaxDibSide || std::abs(h.biHeight) > plat::kMaxDibSide) {
        Trace("Unsupported packed DIB");
        return false;
    }
    const std::size_t headerSize = h.biSize + 4 * std::size_t(CountColors(&h));
    const std::size_t area = plat::dibStride(h.biWidth, 8) * std::size_t(std::abs(h.biHeight));
    if (headerSize > totalSize || totalSize - headerSize < area || area > plat::kMaxDibPixelBytes) {
        Trace("Packed DIB is too short");
        return false;
    }
    // The checks above leave the old picture in place, but from here on a failed allocation leaves
    // the object empty. `packed` must not point into this object's own blocks, since they are
    // released before the copy.
    FreeOwned();
    m_bOwnsMemory = true;
    auto header = Allocate(kHeaderBlockSize);
    if (!header) {
        Trace("Out of memory for DIB header");
        return false;
    }
    auto bits = Allocate(area);
    if (!bits) {
        Trace("Out of memory for DIB bits");
        return false;
    }
    // This fits the 1064-byte block because CountColors gives at most 256 for 8 bits. Entries
    // beyond a shorter table stay 0.
    std::memcpy(header.get(), p, headerSize);
    std::memcpy(bits.get(), p + headerSize, area);
    m_ownedHeader = std::move(header);
    m_ownedBits = std::move(bits);
    m_pHeader = m_ownedHeader.get();
    m_pBits = m_ownedBits.get();
    m_headerBytes = kHeaderBlockSize;
    m_bitsBytes = area;
    return true;
}

// ---- queries -------------------------------------------------------------

int CDIB::GetWidth() const { return m_pHeader ? GetHeader()->biWidth : 0; }
// Keeps the sign: negative means rows are stored top-down, so code that needs a row count takes
// the absolute value.
int CDIB::GetHeight() const { return m_pHeader ? GetHeader()->biHeight : 0; }

void CDIB::GetBounds(plat::Rect* rect) const {
    if (rect) *rect = plat::Rect(0, 0, GetWidth(), GetHeight());
}

int CDIB::GetNumColors() const { return m_pHeader ? CountColors(GetHeader()) : 0; }
int CDIB::GetNumColorsOf(const BitmapInfoHeader* header) { return header ? CountColors(header) : 0; }
bool CDIB::IsInfoHeader(const BitmapInfoHeader* header) { return header->biSize != sizeof(BitmapCoreHeader); }

int CDIB::CountColors(const BitmapInfoHeader* header) {
    int bitCount;
    if (IsInfoHeader(header)) {
        bitCount = header->biBitCount;
    } else {
        BitmapCoreHeader core;
        // The core form is shorter and lays its fields out differently, so its 12 bytes are copied
        // into their own type instead of being read through the info header.
        std::memcpy(static_cast<void*>(&core), static_cast<const void*>(header), sizeof core);
        bitCount = core.bcBitCount;
    }
    int maximum = 0;
    switch (bitCount) {
    case 1: maximum = 2; break;
    case 4: maximum = 16; break;
    case 8: maximum = 256; break;
    default: maximum = 0; break;
    }
    i64 count = maximum;
    if (IsInfoHeader(header) && header->biClrUsed != 0) count = header->biClrUsed;
    // At 8 bits, a biClrUsed of 300 is traced and cut to 256, while 16 stays 16. Depths without a
    // table, such as 24, have maximum 0 and are not cut here, so callers that size memory by the
    // count check the depth first.
    if (maximum != 0 && count > maximum) {
        Trace("Invalid color count");
        count = maximum;
    }
    return int(std::min<i64>(count, 0x7FFFFFFF));
}

plat::RgbQuad* CDIB::GetColorTable() {
    return m_pHeader ? reinterpret_cast<RgbQuad*>(m_pHeader + sizeof(BitmapInfoHeader)) : nullptr;
}

const plat::RgbQuad* CDIB::GetColorTable() const {
    return m_pHeader ? reinterpret_cast<const RgbQuad*>(m_pHeader + sizeof(BitmapInfoHeader)) : nullptr;
}

// Counts one byte per pixel whatever biBitCount says.
std::size_t CDIB::GetStride() const { return plat::dibStride(std::max(GetWidth(), 0), 8); }

// Capped by the bits block, so a loop over this many bytes stays inside borrowed bits that are
// shorter than the picture.
std::size_t CDIB::GetPixelAreaSize() const {
    if (IsEmpty()) return 0;
    return std::min(GetStride() * std::size_t(std::abs(GetHeight())), m_bitsBytes);
}

const u8* CDIB::RowFromTop(int y) const {
    const int h = GetHeight();
    // With height 3, y 0 is stored row 2; with height -3, y 0 is stored row 0.
    const std::size_t row = h > 0 ? std::size_t(h - 1 - y) : std::size_t(y);
    return m_pBits + row * GetStride();
}

u8* CDIB::GetPixelAddress(int x, int y) {
    const int h = std::abs(GetHeight());
    // The order matters: RowFromTop needs a y inside the picture, so the range tests come first.
    // The last test catches pixels that a short bits block does not hold.
    if (IsEmpty() || x < 0 || y < 0 || x >= GetWidth() || y >= h ||
        std::size_t(RowFromTop(y) - m_pBits) + std::size_t(x) >= m_bitsBytes) {
        Trace("Attempt to get out of range pixel address");
        return nullptr;
    }
    return RowFromTop(y) + x;
}

// ---- BMP reader ------------------------------------------------------------

struct CDIB::Reader {
    // Nested in CDIB so that it can set the private members, while Source stays local to this
    // file.
    static bool Load(CDIB& dib, Source& src);
};

bool CDIB::Reader::Load(CDIB& dib, Source& src) {
    // Offsets in the file header count from here, not from the start of the file, so a picture can
    // lie in the middle of a larger file.
    const i64 p0 = src.Tell();
    u8 fileBytes[14];
    if (src.Read(fileBytes, sizeof fileBytes) < sizeof fileBytes) {
        Trace("Failed to read file header");
        return false;
    }
    const FileHeader fh = ParseFileHeader(fileBytes);
    if (fh.bfType != kBitmapType) {
        Trace("Not a bitmap file");
        return false;
    }
    BitmapInfoHeader h;
    // Reads the longer form first; its biSize field then tells which of the two forms is present.
    if (src.Read(&h, sizeof h) < sizeof h) {
        Trace("Failed to read BITMAPINFOHEADER");
        return false;
    }
    bool core = false;
    if (h.biSize == sizeof(BitmapInfoHeader)) {
        // info header as read
    } else if (h.biSize == sizeof(BitmapCoreHeader)) {
        core = true;
        BitmapCoreHeader c;
        // The 40 bytes just read ran past the 12-byte header, so go back and read it alone. That
        // leaves the position at the colour table, 26 bytes after p0.
        if (!src.Seek(p0 + 14) || src.Read(&c, sizeof c) < sizeof c) {
            Trace("Failed to read BITMAPCOREHEADER");
            return false;
        }
        // Start from a fresh header, because the later fields of `h` hold bytes that belong to the
        // colour table.
        h = BitmapInfoHeader{};
        h.biWidth = c.bcWidth;
        h.biHeight = c.bcHeight;
        h.biPlanes = c.bcPlanes;
        h.biBitCount = c.bcBitCount;
    } else {
        Trace(" File is not Windows or PM DIB format");
        return false;
    }

    // Everything below comes from outside: check the picture before anything
    // is allocated for it.
    const int depth = h.biBitCount;
    if (h.biCompression != 0 || (depth != 1 && depth != 4 && depth != 8)) {
        Trace("Unsupported DIB format");
        return false;
    }
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > plat::kMaxDibSide || h.biHeight < -plat::kMaxDibSide ||
        h.biHeight > plat::kMaxDibSide) {
        Trace("Invalid DIB size");
        return false;
    }
    const int width = h.biWidth;
    const int height = std::abs(h.biHeight);
    // Rows in the file are packed at the file's depth: 10 pixels at 1 bit take 4 bytes, but 12
    // bytes once widened to 8 bits.
    const std::size_t fileStride = plat::dibStride(width, depth);
    const std::size_t fileArea = fileStride * std::size_t(height);
    const std::size_t stride = plat::dibStride(width, 8);
    const std::size_t area = stride * std::size_t(height);
    if (area > plat::kMaxDibPixelBytes) {
        Trace("Invalid DIB size");
        return false;
    }
    const int n = CountColors(&h);
    // Both fields are unsigned 32-bit values. Widening them first makes an offset beyond the size
    // come out negative, and so fail the next test, instead of wrapping to a large number.
    const i64 bitsSize = i64(fh.bfSize) - i64(fh.bfOffBits);
    if (bitsSize < i64(fileArea) || p0 + i64(fh.bfOffBits) + i64(fileArea) > src.End()) {
        Trace("Failed to read bits");
        return false;
    }

    // The block has its full size whatever `n` is, so a 2- or 16-colour picture can later take a
    // 256-entry palette.
    auto header = Allocate(kHeaderBlockSize);
    if (!header) {
        Trace("Out of memory for DIB header");
        return false;
    }
    auto* table = reinterpret_cast<RgbQuad*>(header.get() + sizeof h);
    if (!core) {
        if (src.Read(table, std::size_t(n) * 4) < std::size_t(n) * 4) {
            Trace("Failed to read color table");
            return false;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            u8 triple[3];
            if (src.Read(triple, 3) < 3) {
                Trace("Failed to read RGBTRIPLE");
                return false;
            }
            // Triples and quads both start with blue, green, red, so the bytes keep their order
            // and only the fourth is added.
            table[i] = RgbQuad{triple[0], triple[1], triple[2], 0};
        }
    }

    auto fileBits = Allocate(fileArea);
    if (!fileBits) {
        Trace("Out of memory for DIB bits");
        return false;
    }
    // The bits are found by bfOffBits and not by reading on, since there may be a gap after the
    // colour table.
    if (!src.Seek(p0 + i64(fh.bfOffBits)) || src.Read(fileBits.get(), fileArea) < fileArea) {
        Trace("Failed to read bits");
        return false;
    }

    // One byte per pixel, rows bottom-up: the form every user of the bits walks.
    std::unique_ptr<u8[]> bits;
    // At 8 bits the file's stride equals the one in memory, so bottom-up rows can be taken over
    // without a copy.
    if (depth == 8 && h.biHeight > 0) {
        bits = std::move(fileBits);
    } else {
        bits = Allocate(area);
        if (!bits) {
            Trace("Out of memory for DIB bits");
            return false;
        }
        for (int r = 0; r < height; ++r) {
            // `r` counts stored rows from the bottom. For a top-down picture of height 3, output
            // row 0 takes input row 2.
            const u8* in = fileBits.get() + std::size_t(h.biHeight > 0 ? r : height - 1 - r) * fileStride;
            u8* out = bits.get() + std::size_t(r) * stride;
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel sits in the highest bits. At 4 bits, byte 0x3A gives 3 and
                // then 10; at 1 bit, byte 0x80 gives a 1 followed by seven 0s.
                if (depth == 8) out[x] = in[x];
                else if (depth == 4) out[x] = u8((in[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F);
                else out[x] = u8((in[x / 8] >> (7 - (x & 7))) & 1);
            }
        }
        // The header must now describe the converted rows. biClrUsed keeps the original count, or
        // CountColors would report 256 for a picture with 2 or 16 colours.
        h.biHeight = height;
        h.biBitCount = 8;
        h.biSizeImage = 0;
        h.biClrUsed = u32(n);
    }
    std::memcpy(header.get(), &h, sizeof h);

    // Nothing after this point can fail, which is how the previous picture survives every error
    // above.
    dib.FreeOwned();
    dib.m_bOwnsMemory = true;
    dib.m_ownedHeader = std::move(header);
    dib.m_ownedBits = std::move(bits);
    dib.m_pHeader = dib.m_ownedHeader.get();
    dib.m_pBits = dib.m_ownedBits.get();
    dib.m_headerBytes = kHeaderBlockSize;
    dib.m_bitsBytes = area;
    return true;
}

// On success the file is left just after the pixel rows; on failure the position is not put back.
bool CDIB::LoadFromFile(plat::BinaryFile& file) {
    FileSource src(file);
    return Reader::Load(*this, src);
}

bool CDIB::LoadFromStream(CBinIStream& in) {
    // A stream error arrives as an exception. The reader replaces the picture only as its last
    // step, so the old one is still whole when the error is caught here.
    try {
        StreamSource src(in);
        return Reader::Load(*this, src);
    } catch (const plat::ErrorId&) {
        Trace("Failed to read bits");
        return false;
    }
}

bool CDIB::LoadWithDialog(std::string_view name) {
    std::string path(name);
    if (path.empty()) {
        plat::FileDialogRequest request;
        request.open = true;
        request.filter = kFileFilter;
        request.fileMustExist = true;
        request.hideReadOnly = true;
        const std::optional<std::string> chosen = plat::fileDialog(request);
        // Cancelling the dialog gives false without a trace message.
        if (!chosen) return false;
        path = *chosen;
    }
    auto file = plat::BinaryFile::open(path, plat::BinaryFile::Mode::Read);
    if (!file) {
        Trace("Failed to open file");
        return false;
    }
    const bool ok = LoadFromFile(*file);
    file->close();
    return ok;
}

// ---- BMP writer ------------------------------------------------------------

namespace {

// The three blocks of a written file: file header, 1064-byte header block,
// pixel rows. A borrowed header block smaller than 1064 bytes, or bits shorter
// than the picture, are completed with zeros.
template <typename Put>
bool WriteBmp(const u8* header, std::size_t headerBytes, const u8* bits, std::size_t bitsBytes, std::size_t area,
              Put&& put) {
    u8 fileHeader[14];
    // A 5 x 3 picture has 24 bytes of rows, so the size field is 24 + 1078 = 1102 and the offset
    // is 1078.
    BuildFileHeader(fileHeader, u32(area + CDIB::kFileBitsOffset), CDIB::kFileBitsOffset);
    if (!put(fileHeader, sizeof fileHeader)) {
        Trace("Failed to write file header");
        return false;
    }
    u8 block[CDIB::kHeaderBlockSize] = {};
    std::memcpy(block, header, std::min(headerBytes, sizeof block));
    if (!put(block, sizeof block)) {
        Trace("Failed to write BITMAPINFO");
        return false;
    }
    // Bits beyond the picture, as a borrowed block may have, are not written.
    const std::size_t have = std::min(bitsBytes, area);
    bool ok = have == 0 || put(bits, have);
    if (ok && have < area) {
        const std::vector<u8> zeros(area - have, 0);
        ok = put(zeros.data(), zeros.size());
    }
    if (!ok) {
        Trace("Failed to write bits");
        return false;
    }
    return true;
}

} // namespace

bool CDIB::SaveToFile(plat::BinaryFile& file) {
    if (IsEmpty()) return false;
    // Computed from the dimensions and not by GetPixelAreaSize, which stops at the bits block;
    // WriteBmp needs the full area to know how many zeros to add.
    const std::size_t area = GetStride() * std::size_t(std::abs(GetHeight()));
    return WriteBmp(m_pHeader, m_headerBytes, m_pBits, m_bitsBytes, area,
                    [&](const void* data, std::size_t size) { return file.write(data, size); });
}

bool CDIB::SaveToStream(CBinOStream& out) {
    if (IsEmpty()) return false;
    const std::size_t area = GetStride() * std::size_t(std::abs(GetHeight()));
    // The callback always reports success because a stream error leaves by exception, so false
    // from this method means an empty picture.
    return WriteBmp(m_pHeader, m_headerBytes, m_pBits, m_bitsBytes, area, [&](const void* data, std::size_t size) {
        out.WriteBytes(data, size);
        return true;
    });
}

// The calls are virtual, so a derived class that overrides file loading or saving changes this
// too.
void CDIB::Serialize(plat::Archive& archive) {
    if (archive.isStoring())
        SaveToFile(archive.file());
    else
        LoadFromFile(archive.file());
}

bool CDIB::SaveWithDialog(std::string_view name) {
    std::string path(name);
    if (path.empty()) {
        plat::FileDialogRequest request;
        request.open = false;
        request.filter = kFileFilter;
        request.hideReadOnly = true;
        request.noReadOnlyReturn = true;
        request.overwritePrompt = true;
        request.fileMustExist = false;
        const std::optional<std::string> chosen = plat::fileDialog(request);
        if (!chosen) return false;
        path = *chosen;
    }
    // An existing file is emptied here, before any of the picture is written, so a save that fails
    // later does not leave the old contents.
    auto file = plat::BinaryFile::open(path, plat::BinaryFile::Mode::CreateTruncate);
    if (!file) {
        plat::messageBox("Failed to open file");
        return false;
    }
    bool ok = SaveToFile(*file);
    // close() stands first so that it runs even after a failed write, and a failure to close also
    // counts as a failed save.
    ok = file->close() && ok;
    if (!ok) plat::messageBox("Failed to save file");
    return ok;
}

// ---- palette remapping and block copy --------------------------------------

bool CDIB::RemapToPalette(const plat::Palette* palette) {
    if (!palette) {
        Trace("No palette to map to");
        return false;
    }
    // All 256 four-byte entries are rewritten below, so a shorter header block, such as one with a
    // small table, is refused before anything changes.
    if (IsEmpty() || m_headerBytes < kHeaderBlockSize) {
        Trace("No room for a 256-colour table");
        return false;
    }
    RgbQuad* table = GetColorTable();
    // Built completely before the table is overwritten, since it depends on the old colours. If
    // entry 7 is nearest to palette colour 40, every byte 7 becomes 40, and entry 40 then receives
    // that palette colour.
    u8 map[256];
    for (int i = 0; i < 256; ++i)
        map[i] = u8(palette->nearestIndex(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue));
    const std::size_t area = GetPixelAreaSize();
    // Runs over the row padding as well, which is not part of the visible picture.
    for (std::size_t i = 0; i < area; ++i) m_pBits[i] = map[m_pBits[i]];
    for (int i = 0; i < 256; ++i) {
        const plat::PaletteEntry e = palette->entry(i);
        table[i].rgbRed = e.red;
        table[i].rgbGreen = e.green;
        table[i].rgbBlue = e.blue;
    }
    GetHeader()->biClrUsed = 256;
    return true;
}

void CDIB::CopyBitsTo(CDIB& dest, int xd, int yd, int w, int h, int xs, int ys, int transparent) const {
    if (w <= 0 || h <= 0 || IsEmpty() || dest.IsEmpty()) return;
    // True when the block lies wholly in the picture and the bits cover all its rows, so the loop
    // below needs no checks of its own. The 64-bit sums keep a large x + w from overflowing.
    const auto inside = [](const CDIB& d, int x, int y, int ww, int hh) {
        return x >= 0 && y >= 0 && i64(x) + ww <= d.GetWidth() && i64(y) + hh <= std::abs(d.GetHeight()) &&
               std::size_t(d.GetStride()) * std::size_t(std::abs(d.GetHeight())) <= d.m_bitsBytes;
    };
    if (!inside(*this, xs, ys, w, h) || !inside(dest, xd, yd, w, h)) return;
    // Goes from the block's bottom row to its top: with ys 10 and h 3, rows 12, 11, 10. RowFromTop
    // resolves each side separately, so the two pictures may store their rows in different orders.
    for (int r = 0; r < h; ++r) {
        const u8* s = RowFromTop(ys + h - 1 - r) + xs;
        u8* d = dest.RowFromTop(yd + h - 1 - r) + xd;
        // Compared before masking, because -1 & 0xFF is 255 and index 255 must remain usable as a
        // transparent value.
        if (transparent == -1) {
            std::memcpy(d, s, std::size_t(w));
        } else {
            const u8 t = u8(transparent & 0xFF);
            for (int x = 0; x < w; ++x)
                if (s[x] != t) d[x] = s[x];
        }
    }
}
