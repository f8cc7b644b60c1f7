/*
 * Tests the video image with its scan rectangle, its transform and its scanner settings. One group
 * changes the machine settings and checks the beam angles, the angle correction and the grid
 * mapping that follow. The other writes records to temporary files, then reads them back through
 * the class or looks at the raw bytes at fixed offsets behind a 24-byte header. Older record forms
 * are built by hand, field by field. The fixture deletes the two settings sections after each
 * test, so every test starts from the defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/video.h"
#include "common/bin_strm.h"
#include "common/kestapp.h"
#include "platform/base/error.h"
#include "platform/system/binaryfile.h"
#include "platform/system/paths.h"
#include "platform/system/settings.h"
#include "support/test_files.h"

namespace {

// Reads in blocks of 4096 bytes until a read returns nothing or fails. A file that cannot be
// opened gives an empty vector, which the size checks of the callers then report.
std::vector<u8> readAll(const std::string& path) {
    auto f = plat::BinaryFile::open(path, plat::BinaryFile::Mode::Read);
    std::vector<u8> bytes;
    if (!f) return bytes;
    u8 buf[4096];
    for (;;) {
        const auto n = f->read(buf, sizeof buf);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

void writeAll(const std::string& path, const std::vector<u8>& bytes) {
    auto f = plat::BinaryFile::open(path, plat::BinaryFile::Mode::CreateTruncate);
    // A fatal assertion needs a function returning void, and it leaves only this helper, not the
    // test that called it.
    ASSERT_TRUE(f);
    f->write(bytes.data(), bytes.size());
}

// Copies the bytes instead of casting the pointer, because offsets such as 10 + 16 are not aligned
// to four. The caller must make sure that four bytes are there.
u32 le32(const std::vector<u8>& b, size_t at) {
    u32 v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Offers a test image and a transform with known contents.
class VideoImageTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* s : {"Peripheral Hardware", "Software Settings"}) plat::machineSettings().deleteSection(s);
    }
    // The pattern changes along both axes, so swapped or shifted rows show up. It wraps at 256:
    // the pixel at 36, 20 is 252 + 260 = 512 and is stored as 0.
    static void fillImage(CVideoImage& v, int w, int h) {
        ASSERT_TRUE(v.m_Image.Create(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) *v.m_Image.GetPixelAddress(x, y) = u8(x * 7 + y * 13);
    }
    static void setTransform(CVideoImage& v) {
        // Six different values, so a coefficient written or read in the wrong place is noticed.
        const double t[6] = {-0.2, -0.15, 0.4, 0.01, -0.02, 0.35};
        for (int i = 0; i < 6; ++i) v.m_T[i] = t[i];
        v.m_bTransformValid = 1;
    }
};

} // namespace

// The defaults of the axes differ: without any setting X is not inverted but Y is. The first
// reading runs on empty sections, the later ones on texts that reverse each default.
TEST_F(VideoImageTest, ScannerSettingsDefaultsAndTexts) {
    CVideoImage v;
    EXPECT_EQ(v.m_bTransformValid, 0);
    EXPECT_EQ(v.m_dAngleCorrection, 1.0);
    EXPECT_EQ(v.m_dMsPerOutput, 0.0);
    v.ReadScannerSettings();
    EXPECT_EQ(v.m_bInvertX, 0);
    EXPECT_EQ(v.m_bInvertY, 1);
    EXPECT_EQ(v.m_bSwapXY, 0);
    EXPECT_FLOAT_EQ(v.m_fMaxDeflectionX, 20.0f);
    EXPECT_FLOAT_EQ(v.m_fMaxDeflectionY, 20.0f);

    CKestApp::SetRegString("Peripheral Hardware", "Scanner_X", "Inverted", false);
    CKestApp::SetRegString("Peripheral Hardware", "Scanner_Y", "Normal", false);
    CKestApp::SetRegString("Peripheral Hardware", "Scanner_XY", "Swapped", false);
    CKestApp::SetRegFloat("Software Settings", "Max_Angle_Deflection_X", 12.5f, false);
    v.ReadScannerSettings();
    EXPECT_EQ(v.m_bInvertX, 1);
    EXPECT_EQ(v.m_bInvertY, 0);
    EXPECT_EQ(v.m_bSwapXY, 1);
    EXPECT_FLOAT_EQ(v.m_fMaxDeflectionX, 12.5f);
    // Any other text takes the other meaning.
    CKestApp::SetRegString("Peripheral Hardware", "Scanner_Y", "Upside down", false);
    CKestApp::SetRegString("Peripheral Hardware", "Scanner_XY", "Normal", false);
    v.ReadScannerSettings();
    // "Upside down" is no known text, yet Y counts as inverted; it takes "Normal" to clear the
    // flag.
    EXPECT_EQ(v.m_bInvertY, 1);
    EXPECT_EQ(v.m_bSwapXY, 0);
}

// The beam position is in counts, where 32768 stands for the full deflection of 20 degrees. The
// correction is the factor by which the path to a flat object grows, sqrt(1 + tan²x + tan²y), and
// is 1 for a centred beam.
TEST_F(VideoImageTest, AnglesAndAngleCorrection) {
    CVideoImage v;
    v.ReadScannerSettings();
    v.UpdateAngleCorrection();
    EXPECT_EQ(v.m_dAngleCorrection, 1.0);

    v.m_nBeamX = 32767;
    float a[2];
    v.GetBeamAngles(a);
    // 20 * 32767 / 32768 = 19.9994.
    EXPECT_NEAR(a[0], 19.9994f, 1e-4);
    v.UpdateAngleCorrection();
    // The tangent of 20 degrees is about 0.364, and sqrt(1 + 0.1325) = 1.0642.
    EXPECT_NEAR(v.m_dAngleCorrection, 1.0642, 1e-4);
    CKestApp::SetRegInt("Software Settings", "X_Angle_Correction", 0, false);
    v.UpdateAngleCorrection();
    EXPECT_EQ(v.m_dAngleCorrection, 1.0);

    // Both axes enter when both switches are on.
    CKestApp::SetRegInt("Software Settings", "X_Angle_Correction", 1, false);
    v.m_nBeamY = 16384;
    v.UpdateAngleCorrection();
    const double tx = std::tan(20.0 * 3.14159265358979323846 / 180.0 * 32767 / 32768);
    // 16384 is half of the full scale, hence 10 degrees. Inverting Y only changes the sign, which
    // drops out in the square.
    const double ty = std::tan(10.0 * 3.14159265358979323846 / 180.0);
    EXPECT_NEAR(v.m_dAngleCorrection, std::sqrt(1 + tx * tx + ty * ty), 1e-9);

    v.m_nBeamX = 0;
    v.m_nBeamY = 1000;
    v.GetBeamAngles(a);
    EXPECT_FLOAT_EQ(a[0], 0.0f);
    // 20 * 1000 / 32768 = 0.6104, negative because Y is inverted by default.
    EXPECT_NEAR(a[1], -0.6104f, 1e-4);
}

// A held scan keeps the switches it began with; released, the settings count
// again at the next update.
TEST_F(VideoImageTest, HeldAngleSwitchesIgnoreLaterSettings) {
    CVideoImage v;
    v.ReadScannerSettings();
    // The beam has to be deflected; in the centre the factor would be 1 with either switch
    // setting.
    v.m_nBeamX = 32767;
    CKestApp::SetRegInt("Software Settings", "X_Angle_Correction", 1, false);
    v.HoldAngleSwitches(true);
    CKestApp::SetRegInt("Software Settings", "X_Angle_Correction", 0, false);
    v.HoldAngleSwitches(true);   // holding again keeps the first reading
    v.UpdateAngleCorrection();
    EXPECT_NEAR(v.m_dAngleCorrection, 1.0642, 1e-4);
    v.HoldAngleSwitches(false);
    v.UpdateAngleCorrection();
    EXPECT_EQ(v.m_dAngleCorrection, 1.0);
}

// Uses the default scan rectangle, which spans 0.25 to 0.75 on both axes. Grid indices run from 0
// to size - 1, so index 2 of 3 columns and index 4 of 5 rows lie on the far edges at 0.75.
TEST_F(VideoImageTest, GridPointsAndObjectCoordinates) {
    CVideoImage v;
    v.m_T[2] = 0.4;
    v.m_T[5] = 0.4;
    const int size[2] = {3, 5};
    float p[2];
    const int corner[2] = {2, 4};
    v.GridPointToImagePoint(corner, size, p);
    EXPECT_FLOAT_EQ(p[0], 0.75f);
    EXPECT_FLOAT_EQ(p[1], 0.75f);

    float out[2];
    // Rows count downwards but the object's y axis points up, so the last row of the first column
    // is the origin.
    const int lowerLeft[2] = {0, 4};
    v.GridPointToObject(out, lowerLeft, size, 1.5f);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    const int upperRight[2] = {2, 0};
    v.GridPointToObject(out, upperRight, size, 1.5f);
    EXPECT_NEAR(out[0], (1.5 + 0.003165) * 0.2, 1e-6);
    EXPECT_NEAR(out[1], (1.5 + 0.006165) * 0.2, 1e-6);

    // A grid of one column has no spacing, and no division by zero.
    const int single[2] = {1, 5};
    const int index[2] = {0, 2};
    // The single column stays on the left edge at 0.25, while row 2 of 5 gives 0.25 + 2 / 4 * 0.5
    // = 0.5.
    v.GridPointToImagePoint(index, single, p);
    EXPECT_FLOAT_EQ(p[0], 0.25f);
    EXPECT_FLOAT_EQ(p[1], 0.5f);
}

// Three files are written, each with one change from the one before: first the rectangle, then T4.
// The sums of the first two must agree and those of the last two must differ. Each stream has its
// own block, so it is gone before the file is read.
TEST_F(VideoImageTest, ChunkChecksumCoversTheTransformButNotTheRectangle) {
    const std::string a = tempPath("video_a.bin"), b = tempPath("video_b.bin"), c = tempPath("video_c.bin");
    CVideoImage v;
    setTransform(v);
    {
        CBinOStream out(a);
        v.WriteChunk(out);
    }
    v.m_ScanRect = {0.1f, 0.2f, 0.9f, 0.8f};
    {
        CBinOStream out(b);
        v.WriteChunk(out);
    }
    v.m_T[4] = 0.5;
    {
        CBinOStream out(c);
        v.WriteChunk(out);
    }
    const auto ba = readAll(a), bb = readAll(b), bc = readAll(c);
    // The 68 bytes behind the header are four floats for the rectangle, a 32-bit flag and six
    // doubles: 16 + 4 + 48.
    ASSERT_EQ(ba.size(), 24u + 68u);
    EXPECT_EQ(le32(ba, 0), 1296u);
    EXPECT_EQ(le32(ba, 4), 10010u);
    EXPECT_EQ(le32(ba, 8), 1296u);
    EXPECT_EQ(le32(ba, 16), 68u);   // the checked part ends behind T5
    EXPECT_EQ(le32(ba, 20), 68u);   // no image
    EXPECT_EQ(le32(ba, 12), le32(bb, 12));
    EXPECT_NE(le32(bb, 12), le32(bc, 12));
    // The rectangle is left out of the sum but is still stored, as the first field behind the
    // header.
    float left;
    std::memcpy(&left, bb.data() + 24, 4);
    EXPECT_FLOAT_EQ(left, 0.1f);
}

TEST_F(VideoImageTest, SaveAndLoadRoundTripWithTheImage) {
    const std::string path = tempPath("video_save.bin");
    CVideoImage v;
    setTransform(v);
    v.m_ScanRect = {0.125f, 0.25f, 0.625f, 0.875f};
    fillImage(v, 37, 21);
    {
        CBinOStream out(path);
        out.WriteZeros(10);   // the record need not start the file
        v.Save(out);
        out.WriteU32(0xABCDEF01);   // whatever follows the chunk
    }
    const auto bytes = readAll(path);
    // Bitmap rows are padded to a multiple of four bytes, so a width of 37 takes 40.
    const u32 stride = 40;
    // File header of 14 bytes, info header of 40 with a palette of 256 * 4, then the rows: 14 +
    // 1064 + 840 = 1918.
    const u32 bmp = 14 + 1064 + stride * 21;
    // The checked length stays at 68 although an image follows; only the total length grows by the
    // bitmap.
    EXPECT_EQ(le32(bytes, 10 + 16), 68u);
    EXPECT_EQ(le32(bytes, 10 + 20), 68u + bmp);
    EXPECT_EQ(bytes[10 + 24 + 68], 'B');
    EXPECT_EQ(bytes[10 + 24 + 69], 'M');

    CVideoImage w;
    CBinIStream in(path);
    in.Seek(10);
    w.Load(in);
    // Loading must end exactly behind the bitmap, at 10 + 24 + 68 + 1918 = 2020, so that the next
    // value can be read.
    EXPECT_EQ(in.GetPosition(), i32(10 + 24 + 68 + bmp));
    EXPECT_EQ(in.ReadU32(false), 0xABCDEF01u);
    EXPECT_EQ(w.m_nImagePosition, 10 + 24 + 68);
    EXPECT_EQ(w.m_bTransformValid, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.m_T[i], v.m_T[i]);
    EXPECT_EQ(w.m_ScanRect.left, 0.125f);
    EXPECT_EQ(w.m_ScanRect.bottom, 0.875f);
    ASSERT_EQ(w.m_Image.GetWidth(), 37);
    ASSERT_EQ(w.m_Image.GetHeight(), 21);
    // Loading turns the image into the shared grey levels 16..79.
    for (int y = 0; y < 21; y += 5)
        for (int x = 0; x < 37; x += 6)
            EXPECT_EQ(*w.m_Image.GetPixelAddress(x, y), u8(*v.m_Image.GetPixelAddress(x, y) / 4 + 16));
}

TEST_F(VideoImageTest, FirstGenerationRecordHasA32BitVersionWordAndNoHeader) {
    // A format-1280 record: the 32-bit version word, then the fields, no header.
    const std::string path = tempPath("video_1280.bin");
    // All six values are exact in binary.
    const double t[6] = {0.5, -0.25, 0.125, 0.0625, -2.0, 3.0};
    {
        CBinOStream out(path);
        out.WriteU32(1280, false);
        for (float f : {0.1f, 0.2f, 0.7f, 0.9f}) out.WriteFloat(f, false);
        out.WriteU32(1, false);
        for (double d : t) out.WriteDouble(d, false);
        out.WriteU32(0xFEEDFACEu, false);
    }
    CVideoImage v;
    CBinIStream in(path);
    v.ReadChunk(in);
    EXPECT_EQ(v.m_ScanRect.left, 0.1f);
    EXPECT_EQ(v.m_ScanRect.top, 0.2f);
    EXPECT_EQ(v.m_ScanRect.right, 0.7f);
    EXPECT_EQ(v.m_ScanRect.bottom, 0.9f);
    EXPECT_EQ(v.m_bTransformValid, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v.m_T[i], t[i]);
    // The reader stops right behind the record, where the file's reader goes on.
    EXPECT_EQ(in.GetPosition(), i32(4 + 16 + 4 + 48));
    EXPECT_EQ(in.ReadU32(false), 0xFEEDFACEu);
}

// Each case changes one byte of a good record. The reader has to throw before it stores anything,
// so the object keeps its own rectangle and its empty transform.
TEST_F(VideoImageTest, DamagedOrNewerRecordIsRejectedAndChangesNothing) {
    const std::string path = tempPath("video_bad.bin");
    CVideoImage v;
    setTransform(v);
    {
        CBinOStream out(path);
        v.WriteChunk(out);
    }
    const auto good = readAll(path);
    struct Case {
        size_t at;
        u8 value;
        int id;
    };
    // T0 begins at 24 + 20, behind the rectangle and the flag. Byte 8 is the low byte of version
    // 1296, or 0x510, so 0x11 makes it 1297. Byte 16 turns the length 68 into 255, more than the
    // 92-byte file holds.
    const Case cases[] = {
        {24 + 20, 0x55, 5027},   // a byte of T0
        {8, 0x11, 5029},         // chunk version 1297 and more
        {16, 0xFF, 5027},        // the checked part runs past the file
    };
    for (const Case& c : cases) {
        auto bad = good;
        bad[c.at] = c.value;
        writeAll(path, bad);
        CVideoImage w;
        // Neither the default nor the file's rectangle has this left edge, so it proves that
        // nothing was overwritten.
        w.m_ScanRect = {0.3f, 0.3f, 0.6f, 0.6f};
        try {
            CBinIStream in(path);
            w.ReadChunk(in);
            ADD_FAILURE() << "no error at " << c.at;
        } catch (const plat::ErrorId& e) {
            EXPECT_EQ(e.id(), c.id);
        }
        EXPECT_EQ(w.m_bTransformValid, 0);
        EXPECT_EQ(w.m_T[0], 0.0);
        EXPECT_EQ(w.m_ScanRect.left, 0.3f);
    }
}

TEST_F(VideoImageTest, PreviousGenerationWindowAndImageSizeCheck) {
    const std::string path = tempPath("video_prev.bin");
    auto write = [&](i16 width, i16 height) {
        CBinOStream out(path);
        out.WriteZeros(34);
        // Left, top, right and bottom in pixels, an unused value, then the image size by which the
        // edges are divided.
        for (i16 v : {i16(160), i16(120), i16(480), i16(360), i16(-3), width, height}) out.WriteI16(v, false);
    };
    write(640, 480);
    {
        CVideoImage v;
        CBinIStream in(path);
        v.ReadPrevHeader(in);
        EXPECT_EQ(in.GetPosition(), 34);
        v.ReadPrevRectangle(in);
        // 160 / 640 and 120 / 480 both give 0.25; 480 / 640 and 360 / 480 give 0.75.
        EXPECT_FLOAT_EQ(v.m_ScanRect.left, 0.25f);
        EXPECT_FLOAT_EQ(v.m_ScanRect.top, 0.25f);
        EXPECT_FLOAT_EQ(v.m_ScanRect.right, 0.75f);
        EXPECT_FLOAT_EQ(v.m_ScanRect.bottom, 0.75f);
        // Only the unused value, the width and the height enter the sum.
        EXPECT_EQ(in.GetChecksum(), u32(-3 + 640 + 480));
    }
    // A width of zero or less, or a height of zero, must be refused with 5027 before the edges are
    // divided by it.
    for (auto [w, h] : {std::pair<i16, i16>{0, 480}, {640, 0}, {-640, 480}}) {
        write(w, h);
        CVideoImage v;
        CBinIStream in(path);
        v.ReadPrevHeader(in);
        try {
            v.ReadPrevRectangle(in);
            ADD_FAILURE() << "size " << w << " x " << h << " accepted";
        } catch (const plat::ErrorId& e) {
            EXPECT_EQ(e.id(), 5027);
        }
        // The rectangle still has its default values, with no infinity from a division.
        EXPECT_EQ(v.m_ScanRect.left, 0.25f);
        EXPECT_TRUE(std::isfinite(v.m_ScanRect.right));
    }
}
