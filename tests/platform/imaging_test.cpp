// The image writers are checked by decoding each file with an independent
// reader (ImageMagick, and Ghostscript for EPS) and comparing every pixel
// with the source picture.
#include "platform/imaging/imaging.h"
#include "support/ppm.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace im = plat::imaging;

namespace {

// Pictures of 256 colours are computed from formulas, written with im::saveFile(), turned into a
// PPM by an outside program and compared with the source pixel by pixel. WriterTest runs this once
// for each FormatCase, which names the format's code, depth and decoder, and skips a format whose
// decoder is absent. The tests after it need no decoder: they check the error results, the
// pictures made from sections and packed bitmaps, and the copy on the clipboard. Files go to the
// folder named by TMPDIR, or else to /tmp.
std::string tempDir() { return std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp"; }

bool haveTool(const char* tool) {
    // The shell's own "command -v" exits with 0 only if it finds the tool; its output is thrown
    // away.
    const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string runText(const std::string& cmd) {
    std::string out;
    // If the command cannot be started the result is an empty string, the same as for a command
    // that prints nothing.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

using Rgb = testsupport::RgbPicture;
using testsupport::readPpm;

// Source pictures: an odd width (row padding), runs and single pixels (the
// run-length coders), and colours that differ in every channel.
im::Bitmap makePicture(int width, int height) {
    im::Bitmap b;
    b.width = width;
    b.height = height;
    // The factors are odd, so modulo 256 each index gets its own red and its own green. A wrong
    // index therefore always shows as a wrong colour.
    for (int i = 0; i < 256; ++i) b.colors[std::size_t(i)] = {u8(i * 37 + 11), u8(i * 91 + 3), u8(255 - i)};
    b.indices.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            u8 v;
            // At width 301 this run is longer than a one-byte count can hold, so a coder has to
            // split it. In the next row 0xC5 and 0xFF have their two top bits set, which PCX reads
            // as the mark of a run.
            if (y == 0) v = 200;                       // one long run
            else if (y == 1) v = u8(x < width / 2 ? 0xC5 : 0xFF);   // bytes that need escaping in PCX
            else v = u8((x * 17 + y * 31 + (x / 5) * 3) & 0xFF);
            // Rows are stored from the top down without padding.
            b.indices[std::size_t(y) * width + x] = v;
        }
    return b;
}

// A smooth picture for the lossy format.
im::Bitmap makeSmoothPicture(int width, int height) {
    im::Bitmap b;
    b.width = width;
    b.height = height;
    // Neighbouring indices have nearly the same colour, so the picture has no hard edges for JPEG
    // to blur.
    for (int i = 0; i < 256; ++i) b.colors[std::size_t(i)] = {u8(i), u8(255 - i), u8(i / 2 + 64)};
    b.indices.resize(std::size_t(width) * height);
    // The index climbs along the diagonal: at 13 x 7 the last pixel gets 18 * 255 / 20 = 229,
    // which stays inside a byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.indices[std::size_t(y) * width + x] = u8((x + y) * 255 / (width + height));
    return b;
}

// ImageMagick decodes most formats. Ghostscript renders the EPS files (the
// policy of ImageMagick keeps it from reading PostScript), and Pillow reads
// Photoshop files (ImageMagick 6 refuses one-channel indexed ones).
enum class Decoder { Magick, Ghostscript, Pillow };
// The check for PIL and decode() both start this interpreter, so the one tested is the one used.
constexpr const char* kDebianPython = "/usr/bin/python3";

bool haveDecoder(Decoder d) {
    switch (d) {
    case Decoder::Magick: return haveTool("convert") && haveTool("identify");
    case Decoder::Ghostscript: return haveTool("gs");
    case Decoder::Pillow:
        return std::system((std::string(kDebianPython) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

struct FormatCase {
    const char* name;
    int code;
    const char* extension;
    // Passed to the writer and also used to choose the storage class expected in the file.
    int bitsPerPixel;
    Decoder decoder;
    // Selects the smooth picture and a limit on the average error in place of exact equality.
    bool lossy;
};

// GoogleTest prints the parameter with this operator when a case fails.
std::ostream& operator<<(std::ostream& os, const FormatCase& c) { return os << c.name; }

class WriterTest : public ::testing::TestWithParam<FormatCase> {};

bool decode(const FormatCase& f, const std::string& file, const std::string& ppm) {
    std::string cmd;
    switch (f.decoder) {
    case Decoder::Ghostscript:
        // EPS measures in 1/72 inch, so 72 dots per inch give one pixel to a unit, and EPSCrop
        // cuts the page to the picture's bounding box.
        cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile='" + ppm + "' '" + file + "'";
        break;
    case Decoder::Pillow:
        // Also insists on a colour-mapped picture.
        cmd = std::string(kDebianPython) +
              " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); assert im.mode == \"P\"; "
              "im.convert(\"RGB\").save(sys.argv[2], \"PPM\")' '" + file + "' '" + ppm + "'";
        break;
    // A depth of 8 keeps the PPM samples at one byte, as the comparison steps through three bytes
    // to a pixel.
    case Decoder::Magick:
        // A metafile is rendered: at 96 dots per inch one logical unit is one pixel.
        cmd = std::string("convert ") + (f.code == im::kFormatWmf ? "-density 96 " : "") + "'" + file +
              "' -depth 8 'ppm:" + ppm + "'";
        break;
    }
    // Only the exit status counts; a decoder that complains but ends with 0 is still judged by its
    // pixels.
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether the file stores the picture at the depth asked for: ImageMagick
// tells a colour-mapped picture from a true-colour one where it keeps the
// distinction; for PICT the pixel map's own size field says it.
void expectStoredDepth(const FormatCase& f, const std::string& file) {
    if (f.code == im::kFormatPict) {
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
        // 512-byte preamble, size, frame, version, extended header, clip
        // region; then the PackBitsRect opcode and its pixel map.
        const std::size_t op = 512 + 2 + 8 + 4 + 2 + 24 + 2 + 10;
        // The parts add up to offset 564. A shorter file ends the function here, before the bytes
        // up to 595 are read.
        ASSERT_GT(b.size(), op + 32);
        // PICT stores its numbers with the high byte first.
        EXPECT_EQ(b[op] << 8 | b[op + 1], 0x0098);
        EXPECT_EQ(b[op + 30] << 8 | b[op + 31], 8);   // pixelSize
        return;
    }
    // Pillow's command has already insisted on a colour map, and a rendered EPS or metafile no
    // longer tells how its picture was stored.
    if (f.decoder != Decoder::Magick || f.code == im::kFormatWmf) return;
    const std::string cls = runText("identify -format '%r' '" + file + "' 2>/dev/null");
    EXPECT_NE(cls.find(f.bitsPerPixel == 8 ? "PseudoClass" : "DirectClass"), std::string::npos) << cls;
}

TEST_P(WriterTest, IndependentReaderSeesTheSourcePixels) {
    const FormatCase f = GetParam();
    // Skips before anything is written.
    if (!haveDecoder(f.decoder)) GTEST_SKIP() << "decoder not installed";

    // Both widths are one more than a multiple of four, so rows aligned to four bytes need three
    // bytes of padding.
    for (const auto& [w, h] : {std::pair{13, 7}, std::pair{301, 4}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const im::Bitmap source = f.lossy ? makeSmoothPicture(w, h) : makePicture(w, h);
        const std::string file = tempDir() + "/picture." + f.extension;
        const std::string ppm = tempDir() + "/decoded.ppm";
        // A picture left by an earlier round could otherwise be taken for the result of a decoder
        // that wrote nothing.
        std::filesystem::remove(ppm);
        ASSERT_GE(im::saveFile(file, source, f.code, f.bitsPerPixel, 2), 1);
        ASSERT_TRUE(decode(f, file, ppm));
        Rgb d;
        ASSERT_TRUE(readPpm(ppm, d));
        // The loops index the decoded data with w and h, so a wrong size has to stop the test
        // first.
        ASSERT_EQ(d.width, w);
        ASSERT_EQ(d.height, h);
        long totalError = 0;
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const plat::Color c = source.color(x, y);
                const unsigned char* p = &d.data[(std::size_t(y) * w + x) * 3];
                const int e = std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b);
                totalError += e;
                // The counter goes up only for wrong pixels of exact formats. The first three are
                // reported, which is enough to fail the test without a message for each pixel.
                if (e != 0 && !f.lossy && mismatches++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << int(p[0]) << "," << int(p[1]) << ","
                                  << int(p[2]) << " instead of " << int(c.r) << "," << int(c.g) << "," << int(c.b);
            }
        // The mean is taken over all channels: at 13 x 7 the errors must add up to less than 4 *
        // 273 = 1092.
        if (f.lossy) { EXPECT_LT(double(totalError) / (w * h * 3), 4.0); }

        expectStoredDepth(f, file);
    }
}

// The case names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, WriterTest,
    ::testing::Values(FormatCase{"Bitmap", im::kFormatBmp, "bmp", 8, Decoder::Magick, false},
                      FormatCase{"TIFF", im::kFormatTiff, "tif", 8, Decoder::Magick, false},
                      FormatCase{"PNG", im::kFormatPng, "png", 8, Decoder::Magick, false},
                      FormatCase{"TARGA", im::kFormatTarga, "tga", 8, Decoder::Magick, false},
                      FormatCase{"Metafile", im::kFormatWmf, "wmf", 8, Decoder::Magick, false},
                      FormatCase{"Photoshop", im::kFormatPsd, "psd", 8, Decoder::Pillow, false},
                      FormatCase{"PCX", im::kFormatPcx, "pcx", 8, Decoder::Magick, false},
                      FormatCase{"JPEG", im::kFormatJpeg, "jpg", 24, Decoder::Magick, true},
                      FormatCase{"Postscript", im::kFormatEps, "eps", 8, Decoder::Ghostscript, false},
                      FormatCase{"WordPerfect", im::kFormatWpg, "wpg", 8, Decoder::Magick, false},
                      FormatCase{"SUN", im::kFormatSun, "ras", 8, Decoder::Magick, false},
                      FormatCase{"Pict", im::kFormatPict, "pct", 8, Decoder::Magick, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(ImagingTest, FailuresAreResultsBelowOne) {
    const im::Bitmap picture = makePicture(4, 3);
    const std::string file = tempDir() + "/refused.bmp";
    EXPECT_EQ(im::saveFile(file, picture, 99, 8, 2), im::kErrInvalidFormat);
    // The depth has to fit the format: 24 is refused for BMP, and 8 for JPEG in the next line.
    EXPECT_EQ(im::saveFile(file, picture, im::kFormatBmp, 24, 2), im::kErrBitsPerPixel);
    EXPECT_EQ(im::saveFile(file, picture, im::kFormatJpeg, 8, 2), im::kErrBitsPerPixel);
    // A default Bitmap has no pixels.
    EXPECT_EQ(im::saveFile(file, im::Bitmap{}, im::kFormatBmp, 8, 2), im::kErrInvalidBitmap);
    // The four refusals above must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(file));
    // The arguments are valid here, so it is the missing folder that makes the call fail.
    EXPECT_EQ(im::saveFile(tempDir() + "/no/such/folder/x.bmp", picture, im::kFormatBmp, 8, 2), im::kErrFileCreate);
    EXPECT_EQ(im::formatBitsPerPixel(im::kFormatJpeg), 24);
    EXPECT_EQ(im::formatBitsPerPixel(im::kFormatPict), 8);
}

TEST(ImagingTest, PictureOfAPaletteIndexSectionResolvesThroughThePalette) {
    plat::DibSection section;
    ASSERT_TRUE(section.create(5, 2));
    // Rows are padded to a multiple of four bytes, so 5 pixels take 8.
    EXPECT_EQ(section.stride(), 8u);
    section.setIndex(0, 0, 3);    // top left
    section.setIndex(4, 1, 200);  // bottom right
    // Pixel (4, 1) belongs to the bottom row, which comes first in memory, so it lies at offset 4;
    // pixel (0, 0) lies one stride further on, at offset 8.
    EXPECT_EQ(section.bits()[0 * 8 + 4], 200);   // first memory row is the bottom row
    EXPECT_EQ(section.bits()[1 * 8 + 0], 3);
    std::vector<plat::PaletteEntry> entries(256);
    for (int i = 0; i < 256; ++i) entries[std::size_t(i)] = {u8(i), u8(255 - i), u8(i / 2), 0};
    plat::Palette palette;
    ASSERT_TRUE(palette.create(entries.data(), 256));

    im::Bitmap b;
    ASSERT_EQ(im::fromDibSection(b, section, palette), im::kSuccess);
    EXPECT_EQ(b.index(0, 0), 3);
    EXPECT_EQ(b.index(4, 1), 200);
    // Index 200 takes its colour from the palette: 200, 255 - 200 = 55 and 200 / 2 = 100.
    EXPECT_EQ(b.color(4, 1), (plat::Color{200, 55, 100}));
    // This pixel was never set, so it has index 0 and shows the palette's first entry.
    EXPECT_EQ(b.color(1, 0), (plat::Color{0, 255, 0}));

    // The second way to a picture has to arrive at the same colours and the same orientation.
    const QImage rgb = plat::toImage(section, palette);
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(3, 252, 1));
    EXPECT_EQ(rgb.pixel(4, 1), qRgb(200, 55, 100));
    im::freeBitmap(b);
    EXPECT_FALSE(b.isAllocated());
}

TEST(ImagingTest, PictureOfAPackedBitmapKeepsItUpright) {
    // 3 x 2, rows padded to 4 bytes, with an RGB table.
    std::vector<u8> block(sizeof(plat::BitmapInfoHeader) + 256 * 4);
    plat::BitmapInfoHeader h;
    h.biWidth = 3;
    h.biHeight = 2;
    std::memcpy(block.data(), &h, sizeof h);
    // The table follows the 40 bytes of the header with four bytes to an entry, in the order blue,
    // green, red, reserved. Entry 7 starts at 68, so its red is byte 70.
    block[40 + 4 * 7 + 2] = 90;   // entry 7: red 90
    // Two rows of three indices and one padding byte. With a positive height the first row is the
    // bottom one, so the top left pixel is 7.
    const u8 bottomUp[8] = {1, 2, 3, 0, 7, 5, 6, 0};
    im::Bitmap b;
    ASSERT_EQ(im::fromPackedDib(b, reinterpret_cast<plat::BitmapInfoHeader*>(block.data()), bottomUp), im::kSuccess);
    EXPECT_EQ(b.index(0, 0), 7);
    EXPECT_EQ(b.index(2, 1), 3);
    EXPECT_EQ(b.color(0, 0), (plat::Color{90, 0, 0}));

    h.biHeight = -2;   // top-down rows
    // The function reads the header from the block, so each change to h has to be copied there
    // again.
    std::memcpy(block.data(), &h, sizeof h);
    ASSERT_EQ(im::fromPackedDib(b, reinterpret_cast<plat::BitmapInfoHeader*>(block.data()), bottomUp), im::kSuccess);
    // The bytes are the same as before, but the first row is now the top one.
    EXPECT_EQ(b.index(0, 0), 1);

    // Pixels of 24 bits hold colours instead of indices, so the picture is refused.
    h.biBitCount = 24;
    std::memcpy(block.data(), &h, sizeof h);
    EXPECT_EQ(im::fromPackedDib(b, reinterpret_cast<plat::BitmapInfoHeader*>(block.data()), bottomUp),
              im::kErrInvalidBitmap);
}

TEST(ImagingTest, ClipboardTakesThePicture) {
    const im::Bitmap picture = makePicture(6, 4);
    // Without an application there is no clipboard; another test of this
    // process may have made the one application there can be.
    std::optional<QGuiApplication> app;
    int argc = 1;
    char name[] = "imaging_test";
    char* argv[] = {name, nullptr};
    // The application is created inside this block but must live on for the clipboard calls below,
    // which is why it is an optional declared outside.
    if (!QCoreApplication::instance()) {
        EXPECT_EQ(im::copyToClipboard(picture), im::kErrClipboard);
        app.emplace(argc, argv);
    }
    ASSERT_EQ(im::copyToClipboard(picture), im::kSuccess);
    const QImage got = QGuiApplication::clipboard()->image();
    ASSERT_EQ(got.size(), QSize(6, 4));
    // The bottom right pixel has index 181 and the top row is 200 throughout, so a picture turned
    // upside down would show the wrong colour here.
    const plat::Color c = picture.color(5, 3);
    // The mask leaves out the top byte, so only the colour is compared.
    EXPECT_EQ(got.pixel(5, 3) & 0xFFFFFF, qRgb(c.r, c.g, c.b) & 0xFFFFFF);
}

} // namespace
