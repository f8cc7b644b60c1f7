/*
 * Drives CDIB through files, chunk streams, an archive, packed memory and the file dialogs, and
 * also tests block copies and palette remapping. makeBmp builds BMP bytes field by field,
 * readerCases varies or damages them, and loadBytes sends them through a temporary file into
 * LoadFromFile. TraceLog records the trace messages, which ties a refusal to the check that caused
 * it. Tests that write a file close or flush it before reading it back. Refused loads are followed
 * by a look at the picture the object held before.
 */
#include "common/dib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bin_strm.h"
#include "platform/system/archive.h"
#include "platform/system/binaryfile.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

// Collects the trace messages of the bitmap code while it lives.
struct TraceLog {
    std::vector<std::string> lines;
    DibTraceSink previous;
    TraceLog() {
        // The sink holds the address of this object, so a log must stay where it was built; a copy
        // would not receive the messages.
        previous = SetDibTraceSink([this](std::string_view m) { lines.emplace_back(m); });
    }
    // Putting the former sink back keeps later messages away from a destroyed object and lets
    // nested logs unwind in reverse order.
    ~TraceLog() { SetDibTraceSink(previous); }
    // Compares whole messages, so even the leading blank of " File is not Windows or PM DIB
    // format" has to match.
    bool has(const std::string& m) const { return std::find(lines.begin(), lines.end(), m) != lines.end(); }
};

// Little-endian, as BMP fields are; bits above the low 16 are dropped. The caller must keep at + 1
// inside the vector, since the index is not checked.
void put16(std::vector<u8>& b, std::size_t at, u32 v) {
    b[at] = u8(v);
    b[at + 1] = u8(v >> 8);
}
// Low half first: 0x12345678 ends up as the bytes 78 56 34 12.
void put32(std::vector<u8>& b, std::size_t at, u32 v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A BMP file with an info header: `colors` table entries (entry i = i, 2i, 3i)
// and `bitsBytes` pixel bytes (byte k = k + 1) straight after the table.
std::vector<u8> makeBmp(int width, int height, int bitCount, int clrUsed, int colors, std::size_t bitsBytes) {
    // File header, info header and four bytes per entry: 256 colours put the pixels at 1078, 16
    // colours at 118.
    const u32 offBits = 14 + 40 + u32(colors) * 4;
    // Fields not written below stay 0, among them the compression at offset 30, which marks the
    // pixels as uncompressed.
    std::vector<u8> b(offBits + bitsBytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, u32(b.size()));
    put32(b, 10, offBits);
    put32(b, 14, 40);
    put32(b, 18, u32(width));
    // A height of -2 is stored as 0xFFFFFFFE, the two's complement form by which a BMP says that
    // its rows run top-down.
    put32(b, 22, u32(height));
    put16(b, 26, 1);
    put16(b, 28, u32(bitCount));
    // The claimed count is separate from the number of entries stored, so a case can make the two
    // disagree.
    put32(b, 46, u32(clrUsed));
    for (int i = 0; i < colors; ++i) {
        // The casts wrap for high entries: blue of entry 86 is 258 and is stored as 2.
        b[54 + 4 * i] = u8(3 * i);      // blue
        b[54 + 4 * i + 1] = u8(2 * i);  // green
        b[54 + 4 * i + 2] = u8(i);      // red
    }
    for (std::size_t k = 0; k < bitsBytes; ++k) b[offBits + k] = u8(k + 1);
    return b;
}

bool loadBytes(CDIB& dib, const std::vector<u8>& bytes) {
    const std::string path = tempPath("in.bmp");
    writeFile(path, bytes);
    plat::BinaryFile f(path, plat::BinaryFile::Mode::Read);
    // Hands back the reader's verdict without asserting it, because many callers expect a refusal.
    return dib.LoadFromFile(f);
}

TEST(DibTest, DefaultObjectIsA16By16GreyPicture) {
    CDIB dib;
    EXPECT_EQ(dib.GetWidth(), 16);
    EXPECT_EQ(dib.GetHeight(), 16);
    EXPECT_EQ(dib.GetHeader()->biBitCount, 8);
    // Rows are padded to a multiple of four bytes; 16 already is one.
    EXPECT_EQ(dib.GetStride(), 16u);
    EXPECT_EQ(dib.GetNumColors(), 256);
    for (int i = 0; i < 256; ++i) {
        const plat::RgbQuad q = dib.GetColorTable()[i];
        ASSERT_TRUE(q.rgbRed == i && q.rgbGreen == i && q.rgbBlue == i && q.rgbReserved == 0) << i;
    }
    for (std::size_t i = 0; i < dib.GetPixelAreaSize(); ++i) ASSERT_EQ(dib.GetBits()[i], 0);
    // Coordinates just outside the picture give null rather than an address in a neighbouring row.
    EXPECT_EQ(dib.GetPixelAddress(-1, 0), nullptr);
    EXPECT_EQ(dib.GetPixelAddress(16, 0), nullptr);
    EXPECT_EQ(dib.GetPixelAddress(0, 16), nullptr);
    // y counts from the top; the first memory row is the bottom one.
    EXPECT_EQ(dib.GetPixelAddress(3, 15), dib.GetBits() + 3);
    // The top row lies 15 strides of 16 bytes into the pixels, at byte 240.
    EXPECT_EQ(dib.GetPixelAddress(0, 0), dib.GetBits() + 15 * 16);
}

TEST(DibTest, FileRoundTripKeepsHeaderAndEveryByte) {
    CDIB dib;
    ASSERT_TRUE(dib.Create(5, 3));
    // Five pixels are padded to eight bytes, so three bytes of each row belong to no pixel.
    EXPECT_EQ(dib.GetStride(), 8u);
    // The 24 values run from 1 to 162 without wrapping, so they all differ and a shifted or
    // swapped row shows up.
    for (std::size_t i = 0; i < dib.GetPixelAreaSize(); ++i) dib.GetBits()[i] = u8(i * 7 + 1);   // padding too
    dib.GetColorTable()[9] = plat::RgbQuad{1, 2, 3, 0};

    const std::string path = tempPath("round.bmp");
    {
        // The inner scope closes the file before readFile opens it.
        plat::BinaryFile f(path, plat::BinaryFile::Mode::CreateTruncate);
        ASSERT_TRUE(dib.SaveToFile(f));
    }
    const std::vector<u8> bytes = readFile(path);
    // 24 pixel bytes follow 14 + 40 + 1024 bytes of headers and table, 1102 in all.
    ASSERT_EQ(bytes.size(), 8u * 3 + 1078);
    u32 bfSize, offBits;
    // Copied out with memcpy because offset 2 is not aligned for a u32.
    std::memcpy(&bfSize, &bytes[2], 4);
    std::memcpy(&offBits, &bytes[10], 4);
    EXPECT_EQ(bfSize, 8u * 3 + 1078);
    EXPECT_EQ(offBits, 1078u);

    CDIB back;
    {
        plat::BinaryFile f(path, plat::BinaryFile::Mode::Read);
        ASSERT_TRUE(back.LoadFromFile(f));
    }
    EXPECT_EQ(std::memcmp(back.GetHeader(), dib.GetHeader(), CDIB::kHeaderBlockSize), 0);
    ASSERT_EQ(back.GetPixelAreaSize(), 24u);
    EXPECT_EQ(std::memcmp(back.GetBits(), dib.GetBits(), 24), 0);

    // The same through the chunk streams, behind other data.
    const std::string streamPath = tempPath("round.bin");
    {
        CBinOStream out(streamPath);
        // Four bytes in front make the picture start at offset 4, so a reader that took offsets
        // from the start of the stream would fail.
        out.WriteU32(0xABCD);
        ASSERT_TRUE(dib.SaveToStream(out));
        out.Close();
    }
    CBinIStream in(streamPath);
    EXPECT_EQ(in.ReadU32(), 0xABCDu);
    CDIB fromStream;
    ASSERT_TRUE(fromStream.LoadFromStream(in));
    EXPECT_EQ(std::memcmp(fromStream.GetBits(), dib.GetBits(), 24), 0);
    // The reader must stop right behind the picture, at 1106, or whatever follows in the stream
    // would be read from the wrong place.
    EXPECT_EQ(in.GetPosition(), i32(4 + 8 * 3 + 1078));
}

TEST(DibTest, SerializeStoresAndLoadsThroughTheArchivesFile) {
    CDIB dib;
    ASSERT_TRUE(dib.Create(6, 4));
    for (std::size_t i = 0; i < dib.GetPixelAreaSize(); ++i) dib.GetBits()[i] = u8(255 - i * 3);
    dib.GetColorTable()[200] = plat::RgbQuad{9, 8, 7, 0};
    const std::string path = tempPath("archive.bmp");
    {
        // Behind other data: the picture goes where the file stands.
        plat::BinaryFile f(path, plat::BinaryFile::Mode::CreateTruncate);
        ASSERT_TRUE(f.write("head", 4));
        plat::Archive ar(f, plat::Archive::Direction::Store);
        dib.Serialize(ar);
        // The file is still open here, so the flush reports whether the buffered bytes went out.
        ASSERT_TRUE(f.flush());
    }
    EXPECT_EQ(readFile(path).size(), 4u + 8 * 4 + 1078);
    CDIB back;
    {
        plat::BinaryFile f(path, plat::BinaryFile::Mode::Read);
        // Skips "head"; without the seek the reader would meet those letters in place of the BM
        // mark.
        ASSERT_TRUE(f.seek(4));
        plat::Archive ar(f, plat::Archive::Direction::Load);
        back.Serialize(ar);
    }
    // The sizes are asserted before the memory is compared, because memcmp takes its length from
    // dib and could run past a smaller picture.
    ASSERT_EQ(back.GetWidth(), 6);
    ASSERT_EQ(back.GetHeight(), 4);
    EXPECT_EQ(std::memcmp(back.GetHeader(), dib.GetHeader(), CDIB::kHeaderBlockSize), 0);
    EXPECT_EQ(std::memcmp(back.GetBits(), dib.GetBits(), dib.GetPixelAreaSize()), 0);
}

TEST(DibTest, UsedColoursBelow256AreWrittenAsAFullTableAndReadBackAsUsed) {
    CDIB dib;
    ASSERT_TRUE(dib.Create(4, 2));
    dib.GetHeader()->biClrUsed = 16;
    // Index 42 lies beyond the 16 used colours and must still come back unchanged.
    dib.GetBits()[0] = 42;
    const std::string path = tempPath("used16.bmp");
    {
        plat::BinaryFile f(path, plat::BinaryFile::Mode::CreateTruncate);
        ASSERT_TRUE(dib.SaveToFile(f));
    }
    // The table keeps its 1024 bytes although 16 entries count as used; the pixels add two rows of
    // four bytes.
    EXPECT_EQ(readFile(path).size(), 1078u + 8);
    CDIB back;
    plat::BinaryFile f(path, plat::BinaryFile::Mode::Read);
    ASSERT_TRUE(back.LoadFromFile(f));
    EXPECT_EQ(back.GetNumColors(), 16);
    EXPECT_EQ(back.GetBits()[0], 42);
}

struct ReaderCase {
    const char* name;
    std::vector<u8> bytes;
    bool ok;
    const char* trace;   // expected trace message, or null
};

// The order matters: the widening test takes entry 2 as the core header file, so new cases belong
// behind it.
std::vector<ReaderCase> readerCases() {
    std::vector<ReaderCase> c;
    // Three 4-bit pixels fill two bytes, padded to four, so two rows take 8 bytes. A used count of
    // 0 stands for all 16 colours.
    c.push_back({"4-bit, 16 colours", makeBmp(3, 2, 4, 0, 16, 8), true, nullptr});
    // All 20 entries are stored, so the pixels start at 134, not at 118 where 16 entries would
    // end. The file is accepted, but the cut is traced.
    c.push_back({"4-bit, 20 colours cut to 16", makeBmp(3, 2, 4, 20, 20, 8), true, "Invalid color count"});
    {
        // Core header, 8 bits: 256 three-byte entries.
        std::vector<u8> b(14 + 12 + 768 + 8, 0);
        b[0] = 'B';
        b[1] = 'M';
        put32(b, 2, u32(b.size()));
        put32(b, 10, 14 + 12 + 768);
        put32(b, 14, 12);
        put16(b, 18, 3);
        put16(b, 20, 2);
        put16(b, 22, 1);
        put16(b, 24, 8);
        // Triples are stored blue, green, red, so red is the third byte.
        for (int i = 0; i < 256; ++i) b[26 + 3 * i + 2] = u8(i);   // red = i
        for (int k = 0; k < 8; ++k) b[14 + 12 + 768 + k] = u8(100 + k);
        c.push_back({"core header", b, true, nullptr});
    }
    {
        auto b = makeBmp(2, 2, 8, 0, 256, 8);
        // Just the size field changes; the layout behind it stays valid, which leaves this field
        // as the cause of the refusal.
        put32(b, 14, 108);
        c.push_back({"header size 108", b, false, " File is not Windows or PM DIB format"});
    }
    {
        auto b = makeBmp(1, 1, 8, 0, 0, 4);
        // Leaves the 14-byte file header and 36 of the 40 bytes of info header.
        b.resize(50);
        c.push_back({"shorter than 54 bytes", b, false, "Failed to read BITMAPINFOHEADER"});
    }
    {
        auto b = makeBmp(2, 2, 8, 0, 256, 8);
        b[0] = 'X';
        c.push_back({"not BM", b, false, "Not a bitmap file"});
    }
    // Damaged files that once reached memory unchecked.
    {
        auto b = makeBmp(4, 4, 8, 0, 256, 16);
        // 100 - 1078 gives -978, which as an unsigned size would become a huge read.
        put32(b, 2, 100);   // bfSize below bfOffBits: a negative bits size
        c.push_back({"bfSize below bfOffBits", b, false, "Failed to read bits"});
    }
    // The size field agrees with the file, but a 4 x 4 picture needs 16 bytes and 12 are there.
    c.push_back({"bits shorter than the picture", makeBmp(4, 4, 8, 0, 256, 12), false, "Failed to read bits"});
    {
        auto b = makeBmp(4, 4, 8, 0, 256, 16);
        // The claimed size covers the 256,000,000 pixel bytes, so the header fields do not
        // contradict each other; the shortage shows only against the 1094 bytes the file really
        // has.
        put32(b, 2, 0xFFFFFFF0);   // claims far more bits than the file holds
        put32(b, 18, 16000);
        put32(b, 22, 16000);
        c.push_back({"huge picture in a small file", b, false, "Failed to read bits"});
    }
    // 1000 entries would be 4000 bytes of table, while the whole file has 70.
    c.push_back({"24 bits with 1000 colours", makeBmp(2, 2, 24, 1000, 0, 16), false, "Unsupported DIB format"});
    {
        auto b = makeBmp(4, 2, 8, 0, 256, 8);
        put32(b, 30, 1);   // run-length compressed
        c.push_back({"compressed", b, false, "Unsupported DIB format"});
    }
    c.push_back({"zero width", makeBmp(0, 2, 8, 0, 256, 8), false, "Invalid DIB size"});
    // All 40000 bytes of the row are present, so the width itself is the reason for the refusal.
    c.push_back({"width beyond the bounds", makeBmp(40000, 1, 8, 0, 256, 40000), false, "Invalid DIB size"});
    // Nine pixels need two bytes, padded to four per row.
    c.push_back({"1-bit", makeBmp(9, 2, 1, 0, 2, 8), true, nullptr});
    c.push_back({"top-down", makeBmp(3, -2, 8, 0, 256, 8), true, nullptr});
    return c;
}

TEST(DibTest, ReaderAcceptsTheKnownFormsAndRefusesDamagedFilesKeepingThePicture) {
    for (const ReaderCase& rc : readerCases()) {
        SCOPED_TRACE(rc.name);
        CDIB dib;
        ASSERT_TRUE(dib.Create(7, 3));
        *dib.GetPixelAddress(2, 1) = 77;
        // Made anew for each case and after Create, so it holds messages from this load alone.
        TraceLog log;
        EXPECT_EQ(loadBytes(dib, rc.bytes), rc.ok);
        // A null trace means that messages are not checked, not that there must be none.
        if (rc.trace) { EXPECT_TRUE(log.has(rc.trace)) << (log.lines.empty() ? "" : log.lines.front()); }
        if (!rc.ok) {
            // A refused load must leave the old picture whole, so size and marker pixel are both
            // looked at.
            EXPECT_EQ(dib.GetWidth(), 7);
            EXPECT_EQ(*dib.GetPixelAddress(2, 1), 77);
        } else {
            // Whatever the file's depth and row order, an accepted picture ends up with 8 bits and
            // a positive height.
            EXPECT_EQ(dib.GetHeader()->biBitCount, 8);
            EXPECT_GT(dib.GetHeight(), 0);
            EXPECT_GE(dib.GetPixelAreaSize(), dib.GetStride() * std::size_t(dib.GetHeight()));
        }
    }
}

TEST(DibTest, ReaderWidensAndTurnsPicturesIntoOneBytePerPixelBottomUp) {
    CDIB dib;
    // 4 bits, 3 x 2: memory rows {0x12, 0x30, ..} and {0x45, 0x60, ..}.
    auto b = makeBmp(3, 2, 4, 0, 16, 8);
    const std::size_t off = 14 + 40 + 64;
    // The high nibble is the left pixel: 0x12 gives 1 and 2, and 0x30 gives 3 and a padding
    // nibble. The first row in the file is the bottom one, hence y = 1 for 1, 2, 3.
    const u8 rows[8] = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};
    std::memcpy(&b[off], rows, 8);
    ASSERT_TRUE(loadBytes(dib, b));
    EXPECT_EQ(dib.GetNumColors(), 16);
    EXPECT_EQ(*dib.GetPixelAddress(0, 1), 1);   // bottom row
    EXPECT_EQ(*dib.GetPixelAddress(1, 1), 2);
    EXPECT_EQ(*dib.GetPixelAddress(2, 1), 3);
    EXPECT_EQ(*dib.GetPixelAddress(0, 0), 4);
    EXPECT_EQ(*dib.GetPixelAddress(2, 0), 6);
    EXPECT_EQ(dib.GetColorTable()[5].rgbBlue, 15);

    // Top-down 8 bits: the first stored row is the top one.
    ASSERT_TRUE(loadBytes(dib, makeBmp(3, -2, 8, 0, 256, 8)));
    EXPECT_EQ(dib.GetHeight(), 2);
    EXPECT_EQ(*dib.GetPixelAddress(0, 0), 1);
    // The stride is 4, so the second stored row begins with byte value 5 and lands at the bottom.
    EXPECT_EQ(*dib.GetPixelAddress(0, 1), 5);

    // Core header: 40-byte info header, biClrUsed 0, table from triples.
    const std::vector<u8> core = readerCases()[2].bytes;
    ASSERT_TRUE(loadBytes(dib, core));
    EXPECT_EQ(dib.GetHeader()->biSize, 40u);
    EXPECT_EQ(dib.GetHeader()->biClrUsed, 0u);
    EXPECT_EQ(dib.GetNumColors(), 256);
    EXPECT_EQ(dib.GetColorTable()[200].rgbRed, 200);
    // The core header file is bottom-up, so its first pixel byte, 100, appears in the lower row.
    EXPECT_EQ(*dib.GetPixelAddress(0, 1), 100);
}

TEST(DibTest, StreamReaderStopsAtTheEndOfTheChunk) {
    // A valid picture whose bits would reach past the chunk that holds it.
    const std::vector<u8> bmp = makeBmp(4, 4, 8, 0, 256, 16);
    const std::string path = tempPath("chunk.bin");
    {
        CBinOStream out(path);
        out.WriteChunkBegin(kFormatVersion1296, CHUNK_VIDEO_TRANSFORM, kFormatVersion1296);
        // Leaves out the last 8 of the 16 pixel bytes.
        out.WriteBytes(bmp.data(), bmp.size() - 8);
        out.WriteChunkEnd();
        out.WriteChunkTail();
        // With these zeros the stream has bytes enough for the whole picture, so a reader that
        // watched the end of the stream instead of the chunk would accept it.
        out.WriteZeros(64);
        out.Close();
    }
    CBinIStream in(path);
    in.ReadChunkBegin32(CHUNK_VIDEO_TRANSFORM, kFormatVersion1296);
    CDIB dib;
    TraceLog log;
    EXPECT_FALSE(dib.LoadFromStream(in));
    // 16 is the width of the default picture, which the failed load left in place.
    EXPECT_EQ(dib.GetWidth(), 16);
}

TEST(DibTest, PackedBitmapsAreCheckedAgainstTheirSize) {
    // Header, 256 table entries and two rows of four bytes; a packed bitmap has no file header.
    std::vector<u8> packed(40 + 1024 + 8, 0);
    plat::BitmapInfoHeader h;
    h.biWidth = 3;
    h.biHeight = -2;
    std::memcpy(packed.data(), &h, sizeof h);
    packed[40 + 1024] = 9;
    CDIB dib;
    ASSERT_TRUE(dib.CreateFromPacked(packed.data(), packed.size()));
    // Unlike the file reader, this path keeps the negative height and the top-down row order.
    EXPECT_EQ(dib.GetHeight(), -2);
    EXPECT_EQ(*dib.GetPixelAddress(0, 0), 9);   // top-down: the first row is the top one
    // One byte short already fails, and 20 bytes do not even hold the header.
    EXPECT_FALSE(dib.CreateFromPacked(packed.data(), packed.size() - 1));
    EXPECT_FALSE(dib.CreateFromPacked(packed.data(), 20));

    // A used-colour count beyond 256 is cut to the table's room, so the bits
    // are still found after 256 entries and no more than 1024 bytes of table
    // are copied.
    h.biClrUsed = 1000;
    std::memcpy(packed.data(), &h, sizeof h);
    ASSERT_TRUE(dib.CreateFromPacked(packed.data(), packed.size()));
    EXPECT_EQ(dib.GetNumColors(), 256);
    // Behind 1000 entries the pixels would start at 4040, far outside the 1072 bytes given.
    EXPECT_EQ(*dib.GetPixelAddress(0, 0), 9);

    // Depths other than 8 bits are refused and the picture stays.
    h.biBitCount = 24;
    std::memcpy(packed.data(), &h, sizeof h);
    EXPECT_FALSE(dib.CreateFromPacked(packed.data(), packed.size()));
    EXPECT_EQ(dib.GetWidth(), 3);
    EXPECT_EQ(*dib.GetPixelAddress(0, 0), 9);
}

TEST(DibTest, CopyBitsSkipsTheTransparentIndex) {
    CDIB src, dst;
    ASSERT_TRUE(src.Create(4, 3));
    ASSERT_TRUE(dst.Create(6, 5));
    dst.FillRect(0, 0, 6, 5, 9);
    *src.GetPixelAddress(0, 0) = 5;
    *src.GetPixelAddress(1, 2) = 6;   // the rest of src is 0
    // The block goes to (1, 1), is 2 wide and 3 high and starts at (0, 0) of src; the last
    // argument is the index to skip. So src (1, 2) lands on dst (2, 3), and zeros leave the 9
    // alone.
    src.CopyBitsTo(dst, 1, 1, 2, 3, 0, 0, 0);
    EXPECT_EQ(*dst.GetPixelAddress(1, 1), 5);
    EXPECT_EQ(*dst.GetPixelAddress(2, 1), 9);
    EXPECT_EQ(*dst.GetPixelAddress(2, 3), 6);
    EXPECT_EQ(*dst.GetPixelAddress(1, 3), 9);
    // No pixel has the index -1, so now the zeros are copied as well.
    src.CopyBitsTo(dst, 1, 1, 2, 3, 0, 0, -1);
    EXPECT_EQ(*dst.GetPixelAddress(2, 1), 0);
    EXPECT_EQ(*dst.GetPixelAddress(1, 3), 0);
    EXPECT_EQ(*dst.GetPixelAddress(3, 1), 9);
    // A block reaching outside either picture copies nothing.
    src.CopyBitsTo(dst, 5, 4, 2, 2, 0, 0, -1);
    EXPECT_EQ(*dst.GetPixelAddress(5, 4), 9);
}

TEST(DibTest, RemapToPaletteUsesTheNearestEntries) {
    CDIB dib;
    ASSERT_TRUE(dib.Create(2, 1));
    *dib.GetPixelAddress(0, 0) = 10;
    *dib.GetPixelAddress(1, 0) = 250;
    TraceLog log;
    EXPECT_FALSE(dib.RemapToPalette(nullptr));
    EXPECT_TRUE(log.has("No palette to map to"));
    EXPECT_EQ(*dib.GetPixelAddress(0, 0), 10);

    // Black everywhere except in two entries, so the nearest match is unambiguous for both pixels.
    std::vector<plat::PaletteEntry> e(256, plat::PaletteEntry{0, 0, 0, 0});
    e[3] = {255, 255, 255, 0};   // the only light entry
    e[4] = {12, 12, 12, 0};
    plat::Palette palette;
    ASSERT_TRUE(palette.create(e.data(), 256));
    ASSERT_TRUE(dib.RemapToPalette(&palette));
    // As greys, 10 is 2 away from 12 but 10 away from black, so it maps to entry 4; 250 is 5 away
    // from 255 and maps to entry 3.
    EXPECT_EQ(*dib.GetPixelAddress(0, 0), 4);
    EXPECT_EQ(*dib.GetPixelAddress(1, 0), 3);
    // The picture takes over the palette's colours too, since its new indices mean nothing with
    // the old table.
    EXPECT_EQ(dib.GetColorTable()[3].rgbGreen, 255);
    EXPECT_EQ(dib.GetHeader()->biClrUsed, 256u);
}

TEST(DibTest, DialogsLoadAndSaveTheChosenFile) {
    plat::ModalScript script;
    const std::string path = tempPath("dialog.bmp");
    CDIB dib;
    ASSERT_TRUE(dib.Create(3, 3));
    *dib.GetPixelAddress(1, 1) = 33;
    // The answers are used up in this order: the save, the cancelled load, the load that succeeds.
    script.answerFile(path).answerFile(std::nullopt).answerFile(path);
    EXPECT_TRUE(dib.SaveWithDialog(""));
    CDIB back;
    EXPECT_FALSE(back.LoadWithDialog(""));   // cancelled
    EXPECT_TRUE(back.LoadWithDialog(""));
    EXPECT_EQ(*back.GetPixelAddress(1, 1), 33);
    EXPECT_TRUE(script.ok());
    // No answer is queued for this call; the path names a file that was not written, and the load
    // reports failure.
    EXPECT_FALSE(back.LoadWithDialog(tempPath("missing.bmp")));
}

} // namespace
