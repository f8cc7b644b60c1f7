/*
 * Checks how units turn into texts and factors, and how a channel calibration is written to a
 * chunk file and read back. The unit tests are plain tables, with values outside the valid range
 * mixed in to pin down the fallbacks. The file tests share a fixture that saves a calibration,
 * hands out the raw bytes, lets a test alter them and reports the error number of the next load.
 * The last test places a calibration inside another chunk, where the two checksums must not
 * disturb each other.
 */
#include "common/units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/bin_strm.h"
#include "platform/base/error.h"

namespace {

TEST(Unit, TextsAndFactors) {
    struct Case {
        i32 quantity, prefix;
        const char* text;
        double factor;
    };
    // Prefix 4 means none, and each step away from it is a factor of 1000, so 5 gives 1e-3 and 0
    // gives 1e12. Prefixes 9 and -1 fall back to no prefix, quantities 7 and -2 to metres.
    const Case cases[] = {
        {1, 5, "mm/s", 1e-3}, {2, 3, "km/s²", 1e3}, {4, 4, "V", 1.0},   {0, 6, "µm", 1e-6},
        {3, 0, "TN", 1e12},   {3, 8, "pN", 1e-12},  {1, 9, "m/s", 1.0}, {1, -1, "m/s", 1.0},
        {7, 2, "Mm", 1e6},    {-2, 4, "m", 1.0},
    };
    for (const Case& c : cases) {
        const CUnit u(c.quantity, c.prefix);
        EXPECT_EQ(u.GetText(), c.text) << c.quantity << "," << c.prefix;
        // Compared exactly, without tolerance: the factor must be the same double as the literal.
        EXPECT_EQ(u.GetFactor(), c.factor) << c.quantity << "," << c.prefix;
    }
    EXPECT_EQ(CUnit(), CUnit(0, 4));
}

TEST(Unit, QuantityNames) {
    const char* names[] = {"Displacement", "Velocity", "Acceleration", "Force", "Voltage"};
    for (i32 q = 0; q < 5; ++q)
        EXPECT_EQ(CUnit(q, 4).GetQuantityName(), names[q]);
    EXPECT_EQ(CUnit(5, 4).GetQuantityName(), "Displacement");
    EXPECT_EQ(CUnit(-1, 4).GetQuantityName(), "Displacement");
}

TEST(UnitStr, CodesCompoundsAndSquares) {
    // These codes are numbered differently from the quantities of CUnit: acceleration is 5 here
    // but 2 there. Codes outside the table give an empty text.
    const std::pair<i32, const char*> codes[] = {{0, ""},  {1, "Hz"}, {5, "m/s²"}, {8, "°"},
                                                 {10, "dB(A)"}, {11, ""}, {-1, ""}};
    for (const auto& [code, text] : codes)
        EXPECT_EQ(CUnitStr(code).GetText(), text) << code;
    EXPECT_TRUE(CUnitStr(4).IsPrefixAllowed());
    EXPECT_FALSE(CUnitStr(8).IsPrefixAllowed());
    EXPECT_FALSE(CUnitStr(11).IsPrefixAllowed());

    struct Case {
        i32 a, b, ratio;
        const char* text;
    };
    // With ratio 1 the units are divided, with 0 multiplied. A unit that itself contains a slash
    // gets brackets. Equal units cancel to an empty text in a quotient and become a square in a
    // product.
    const Case compounds[] = {
        {3, 6, 1, "m/N"},          {4, 6, 1, "(m/s)/ N"}, {6, 4, 1, "N /(m/s)"}, {4, 5, 1, "(m/s)/(m/s²)"},
        {7, 7, 1, ""},             {6, 7, 0, "N V"},      {8, 7, 1, "°/V"},      {5, 5, 0, "(m/s²) ²"},
        {3, 3, 0, "m ²"},
    };
    for (const Case& c : compounds) {
        // Starts from code 4, which allows a prefix, so the check below shows that SetCompound
        // takes that permission away.
        CUnitStr u(4);
        u.SetCompound(c.a, c.b, c.ratio);
        EXPECT_EQ(u.GetText(), c.text) << c.a << "," << c.b << "," << c.ratio;
        EXPECT_FALSE(u.IsPrefixAllowed());
    }
    CUnitStr sq;
    sq.SetSquare(4, 2);
    EXPECT_EQ(sq.GetText(), "(m/s) ²");
    sq.SetSquare(3, 2);
    EXPECT_EQ(sq.GetText(), "m ²");
}

class CalibChunk : public ::testing::Test {
protected:
    void SetUp() override {
        calib_.m_nChannels = 1;
        calib_.m_unitA = CUnit(1, 4);
        calib_.m_unitB = CUnit(1, 4);
    }
    std::vector<u8> save() {
        // The stream is a temporary and is destroyed at the end of this statement, before the file
        // is opened for reading.
        calib_.Save(CBinOStream(path_));
        std::ifstream in(path_, std::ios::binary);
        return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void put(const std::vector<u8>& bytes) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static u32 word(const std::vector<u8>& b, size_t at) {
        u32 v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    // Loads into a fresh object and returns 0 if that succeeds. Only ErrorId is caught; another
    // exception would fail the test.
    int loadError() {
        try {
            CChannelCalib c;
            c.Load(CBinIStream(path_));
        } catch (const plat::ErrorId& e) {
            return e.id();
        }
        return 0;
    }

    CChannelCalib calib_;
    std::string path_ = (std::filesystem::temp_directory_path() / "calib.bin").string();
};

TEST_F(CalibChunk, LayoutAndChecksum) {
    const std::vector<u8> b = save();
    // A header of 24 bytes, then 36 of data: the channel number (4), two doubles (16) and two
    // units of two 32-bit values each (16).
    ASSERT_EQ(b.size(), 24u + 36u);
    EXPECT_EQ(word(b, 0), 1296u);
    EXPECT_EQ(word(b, 4), 10006u);
    EXPECT_EQ(word(b, 8), 1296u);
    EXPECT_EQ(word(b, 12), 0x7FE0000Bu);
    EXPECT_EQ(word(b, 16), 36u);
    EXPECT_EQ(word(b, 20), 36u) << "no tail";
    EXPECT_EQ(word(b, 24), 1u);
    // The factor 1.0 as a little-endian double: the low word is zero and the high word 0x3FF00000.
    EXPECT_EQ(word(b, 28), 0u);
    EXPECT_EQ(word(b, 32), 0x3FF00000u);
}

TEST_F(CalibChunk, RoundTrip) {
    calib_.m_nChannels = 0;
    calib_.m_dFactorA = 0.0125;
    calib_.m_dFactorB = -3.5e-3;
    calib_.m_unitA = CUnit(3, 7);
    calib_.m_unitB = CUnit(0, 6);
    save();
    CChannelCalib loaded;
    loaded.Load(CBinIStream(path_));
    EXPECT_EQ(loaded, calib_);
}

TEST_F(CalibChunk, DamagedOrNewerRecordsFail) {
    std::vector<u8> b = save();
    // Factor B starts at byte 36, so this flips one bit in its fourth byte. The length stays right
    // and only the checksum can tell.
    b[24 + 4 + 8 + 3] ^= 0x01;   // factor B changed: checksum no longer matches
    put(b);
    EXPECT_EQ(loadError(), kErrFileCorrupted);

    b = save();
    // 1296 is 0x510, so changing the low byte from 0x10 to 0x11 makes 1297. The file's own version
    // at offset 0 stays as it was.
    b[8] = 0x11;   // chunk version 1297
    put(b);
    EXPECT_EQ(loadError(), kErrFileTooNew);

    b = save();
    // Leaves the header and 16 of the 36 data bytes, so the data ends in the middle of factor B.
    b.resize(40);   // truncated
    put(b);
    EXPECT_EQ(loadError(), kErrFileCorrupted);
}

TEST_F(CalibChunk, NestedRecordLeavesTheOuterChecksum) {
    {
        // The inner scope destroys the writer before the same file is opened for reading.
        CBinOStream out(path_);
        out.WriteChunkBegin(kFormatVersion1296, CHUNK_ACQ_SETTINGS, 1296);
        out.WriteU32(5);
        calib_.Save(out);
        // Still the value from before the nested record: writing it must set the outer checksum
        // aside and bring it back afterwards.
        EXPECT_EQ(out.GetChecksum(), 5u);
        out.WriteU32(6);
        out.WriteChunkEnd();
        out.WriteChunkTail();
    }
    CBinIStream in(path_);
    in.ReadChunkBegin(CHUNK_ACQ_SETTINGS, 1296);
    EXPECT_EQ(in.ReadU32(), 5u);
    CChannelCalib loaded;
    loaded.Load(in);
    EXPECT_EQ(loaded, calib_);
    EXPECT_EQ(in.ReadU32(), 6u);
    // Passes only if loading the nested record also restored the reader's outer checksum, which
    // covers the 5 and the 6.
    EXPECT_NO_THROW(in.ReadChunkEnd());
}

} // namespace
