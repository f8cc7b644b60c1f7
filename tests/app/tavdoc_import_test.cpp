// Previous-generation area files: what the import derives and reads for each
// file version, the conversion of files with full spectra, and hostile
// headers.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>

#include "app/support/doc_fixture.h"
#include "app/support/older_files.h"
#include "common/point.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

class PrevImportTest : public ScanDocTest {};

// Offset of the header record's fields and the data header in a file the
// writer made with the settings blocks.
constexpr size_t kHead = 64;

TEST_F(PrevImportTest, DerivedSettingsAndBandLayout) {
    const std::string path = tempPath("plate.fld");
    PrevAreaFile f;
    WritePrevAreaFile(path, f);
    auto d = OpenStored(path);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_bReadOnly, 1);
    EXPECT_EQ(d->m_nFileVersion, 0x210);
    const CAdc& adc = d->m_Adc;
    EXPECT_EQ(adc.m_nSamples, 2048);
    EXPECT_EQ(adc.m_nFftLines, 800);
    EXPECT_EQ(adc.m_nStoredLines, 800);
    EXPECT_DOUBLE_EQ(adc.m_dBandwidth, 1000.0);
    EXPECT_DOUBLE_EQ(adc.m_dActualStart, 1000.0 / 800);
    EXPECT_DOUBLE_EQ(adc.m_dActualStop, 1000.0);
    EXPECT_TRUE(adc.IsTwoChannel());
    EXPECT_EQ(d->m_VibController.m_nRange, 25);
    EXPECT_DOUBLE_EQ(adc.m_calib.m_dFactorB, 0.025);
    // Bands from the table: line x df, peak at the middle line.
    ASSERT_EQ(d->m_Bands.GetBandCount(), 2);
    const float df = 1000.0f / 800.0f;
    EXPECT_FLOAT_EQ(d->m_Bands[0].GetStart(), 10 * df);
    EXPECT_FLOAT_EQ(d->m_Bands[0].GetEnd(), 30 * df);
    EXPECT_FLOAT_EQ(d->m_Bands[0].GetPeak(), 20 * df);
    // Values scaled: B by range x 0.001 x range B / 1024, A by its factor.
    const float scaleB = float(25 * 0.001 * adc.m_dRangeB / 1024.0);
    const auto v = PrevBandValue(4, 1);
    EXPECT_NEAR(d->m_Bands[1].SpectrumB()[4].GetMagnitude(), std::hypot(v.first, v.second) * scaleB, 1e-7f);
    const float scaleA = float(adc.m_calib.m_dFactorA * adc.m_dRangeA / 1024.0);
    EXPECT_NEAR(d->m_Bands[1].SpectrumA()[4].GetMagnitude(), std::hypot(v.first / 2, v.second) * scaleA, 1e-7f);
    // The overall band became the per-frame RMS.
    ASSERT_EQ(d->m_bFrameRms, 1);
    const auto o = PrevBandValue(4, 2);
    EXPECT_NEAR(d->m_FrameRms[0].MagnitudeB()[4], std::hypot(o.first, o.second) * scaleB, 1e-7f);
    // Area averages: (raw x scale)^2, amplitudes their roots.
    EXPECT_EQ(d->m_nAvgCount, 1);
    const float a3 = PrevAverageValue(3, false) * scaleB;
    EXPECT_FLOAT_EQ(d->m_AvgPowerB[0][3], a3 * a3);
    EXPECT_FLOAT_EQ(d->m_AvgSpectrumB[0][3].GetMagnitude(), std::fabs(a3));
    EXPECT_EQ(d->m_AvgPresent[CTavDoc::AVG_RATIO], 1);
    // The measurement time in local time.
    std::tm t{};
    t.tm_year = 98;
    t.tm_mon = 6;
    t.tm_mday = 14;
    t.tm_hour = 10;
    t.tm_min = 20;
    t.tm_sec = 30;
    t.tm_isdst = -1;
    EXPECT_EQ(d->m_Time, i64(std::mktime(&t)));
}

// The band table's size and the band count by version: 8, 9, 13, 33 entries;
// from 0x101 on, one more stored band that is the overall band.
TEST_F(PrevImportTest, VersionsAndChannels) {
    const struct {
        u32 version;
        i32 channels;
        bool overall;
    } cases[] = {{0x100, 2, false}, {0x101, 1, true}, {0x1FF, 2, true}, {0x200, 2, true}, {0x20F, 1, true}, {0x210, 2, true}};
    for (const auto& c : cases) {
        const std::string path = tempPath("v.fld");
        PrevAreaFile f;
        f.version = c.version;
        f.channels = c.channels;
        WritePrevAreaFile(path, f);
        auto d = OpenStored(path);
        ASSERT_TRUE(d) << std::hex << c.version;
        EXPECT_EQ(d->m_Bands.GetBandCount(), 2) << c.version;
        EXPECT_EQ(d->m_bFrameRms, c.overall ? 1 : 0) << c.version;
        EXPECT_EQ(d->m_nAveragesOffset != 0, c.overall) << c.version;
        EXPECT_EQ(d->m_Adc.IsTwoChannel(), c.channels == 2) << c.version;
        EXPECT_EQ(d->m_Bands[0].SpectrumA().GetSize(), c.channels == 2 ? 6 : 0) << c.version;
        if (c.overall) {
            EXPECT_EQ(d->m_AvgPresent[CTavDoc::AVG_POWER_A], c.channels == 2 ? 1 : 0) << c.version;
        }
        // Band 1, point 5: the stored value read from the right block.
        const auto v = PrevBandValue(5, 1);
        const float scaleB = float(25 * 0.001 * d->m_Adc.m_dRangeB / 1024.0);
        EXPECT_NEAR(d->m_Bands[1].SpectrumB()[5].GetMagnitude(), std::hypot(v.first, v.second) * scaleB, 1e-7f)
            << c.version;
    }
}

TEST_F(PrevImportTest, UnmeasuredPointsAreInterpolated) {
    const std::string path = tempPath("unmeasured.fld");
    PrevAreaFile f;
    f.status = [](i32 i) { return i == 0 ? u8(0) : u8(0x11); };
    WritePrevAreaFile(path, f);
    auto d = OpenStored(path);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_Grid.GetMeasurementIndex(0), -1);
    const float scaleB = float(25 * 0.001 * d->m_Adc.m_dRangeB / 1024.0);
    const auto raw = PrevBandValue(0, 0);
    EXPECT_NE(d->m_Bands[0].SpectrumB()[0].GetMagnitude(), std::hypot(raw.first, raw.second) * scaleB);
}

// The new file's name: the file name's extension replaced, never a folder's.
TEST(PrevImportNames, ConvertedFileName) {
    EXPECT_EQ(CTavDoc::ConvertedFileName("/data/plate.fld"), "/data/plate.arz");
    EXPECT_EQ(CTavDoc::ConvertedFileName("/data/scan.v2/plate"), "/data/scan.v2/plate.arz");
    EXPECT_EQ(CTavDoc::ConvertedFileName("/data/scan.v2/plate.x.fld"), "/data/scan.v2/plate.x.arz");
    EXPECT_EQ(CTavDoc::ConvertedFileName("plate.fld"), "plate.arz");
}

TEST_F(PrevImportTest, FullSpectraAskBeforeConverting) {
    const std::string path = tempPath("full.fld");
    PrevAreaFile f;
    f.fullSpectra = true;
    f.samples = 512;   // 200 lines
    f.withoutSpectrum = [](i32 i) { return i == 2; };
    WritePrevAreaFile(path, f);
    const std::string converted = tempPath("full.arz");
    std::filesystem::remove(converted);
    {
        // No: 5002, nothing opened, nothing written.
        plat::ModalScript script;
        script.answerMessage(plat::id::No, 6238);
        script.answerMessage(plat::id::Ok, 5002);
        CTavDoc d;
        EXPECT_FALSE(d.OnOpenDocument(path));
        EXPECT_EQ(script.asked().size(), 2u);
        EXPECT_FALSE(std::filesystem::exists(converted));
    }
    {
        // Yes: the new file beside the old one, which opens with every
        // point's spectra; the old document is not opened.
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes, 6238);
        CTavDoc d;
        EXPECT_FALSE(d.OnOpenDocument(path));
        EXPECT_EQ(script.asked().size(), 1u);
    }
    ASSERT_TRUE(std::filesystem::exists(converted));
    auto n = OpenStored(converted);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->m_bReadOnly, 0);
    EXPECT_EQ(n->m_Grid.GetSelectedCount(), 6);
    ASSERT_NE(n->m_nSpectraBase, 0);
    CAdc& adc = n->m_Adc;
    adc.ReadPointSpectra(*n->m_pInFile, n->m_nSpectraBase, 4);
    const auto v = PrevSpectrumValue(4, 7);
    const float scaleB = float(adc.m_calib.m_dFactorB * adc.m_dRangeB / 1024.0);
    EXPECT_NEAR(adc.m_spectraB[0][7].GetMagnitude(), std::hypot(v.first, v.second) * scaleB, 1e-6f);
    adc.ReadPointSpectra(*n->m_pInFile, n->m_nSpectraBase, 2);   // no spectrum: zeros
    EXPECT_EQ(adc.m_spectraB[0][7].GetMagnitude(), 0.0f);
    {
        // Existing file: 6225 decides; No ends with 5002.
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes, 6238);
        script.answerMessage(plat::id::No);   // 6225, shown with its file name
        script.answerMessage(plat::id::Ok, 5002);
        CTavDoc d;
        EXPECT_FALSE(d.OnOpenDocument(path));
        EXPECT_EQ(script.asked().size(), 3u);
    }
}

// A converted file opens again, whatever the version it came from: the
// averages it holds are those the old file had (none up to 0x100).
TEST_F(PrevImportTest, ConvertedFilesOfEveryVersionOpen) {
    const struct {
        u32 version;
        i32 channels;
    } cases[] = {{0x100, 2}, {0x100, 1}, {0x101, 1}, {0x1FF, 2}, {0x200, 2}, {0x20F, 1}, {0x210, 2}, {0x210, 1}};
    for (const auto& c : cases) {
        const std::string name = "v" + std::to_string(c.version) + "c" + std::to_string(c.channels);
        const std::string path = tempPath(name + ".fld"), converted = tempPath(name + ".arz");
        std::filesystem::remove(converted);
        PrevAreaFile f;
        f.version = c.version;
        f.channels = c.channels;
        f.fullSpectra = true;
        f.samples = 512;
        WritePrevAreaFile(path, f);
        {
            plat::ModalScript script;
            script.answerMessage(plat::id::Yes, 6238);
            CTavDoc d;
            EXPECT_FALSE(d.OnOpenDocument(path)) << name;
        }
        auto n = OpenStored(converted);
        ASSERT_TRUE(n) << name;
        const bool averages = c.version > 0x100, two = c.channels == 2;
        EXPECT_EQ(n->m_AvgPresent[CTavDoc::AVG_SPECTRUM_B], averages ? 1 : 0) << name;
        EXPECT_EQ(n->m_AvgPresent[CTavDoc::AVG_POWER_B], averages ? 1 : 0) << name;
        EXPECT_EQ(n->m_AvgPresent[CTavDoc::AVG_POWER_A], averages && two ? 1 : 0) << name;
        EXPECT_EQ(n->m_AvgPresent[CTavDoc::AVG_RATIO], averages && two ? 1 : 0) << name;
        if (averages) {
            const float scaleB = float(n->m_Adc.m_calib.m_dFactorB * n->m_Adc.m_dRangeB / 1024.0);
            const float a3 = PrevAverageValue(3, false) * scaleB;
            EXPECT_FLOAT_EQ(n->m_AvgPowerB[0][3], a3 * a3) << name;
        }
        // Its spectra were converted too.
        n->m_Adc.ReadPointSpectra(*n->m_pInFile, n->m_nSpectraBase, 4);
        const auto v = PrevSpectrumValue(4, 7);
        const float scaleB = float(n->m_Adc.m_calib.m_dFactorB * n->m_Adc.m_dRangeB / 1024.0);
        EXPECT_NEAR(n->m_Adc.m_spectraB[0][7].GetMagnitude(), std::hypot(v.first, v.second) * scaleB, 1e-6f) << name;
    }
}

// A previous-generation file named *.arz: its conversion would truncate it
// while it is read. It is refused and stays as it was.
TEST_F(PrevImportTest, ConversionNeverOverwritesTheOriginal) {
    const std::string path = tempPath("already.arz");
    PrevAreaFile f;
    f.fullSpectra = true;
    f.samples = 512;
    const std::vector<u8> written = WritePrevAreaFile(path, f);
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes, 6238);
    script.answerMessage(plat::id::Ok, IDS_CONVERT_ONTO_ITSELF);
    script.answerMessage(plat::id::Ok, 5002);
    CTavDoc d;
    EXPECT_FALSE(d.OnOpenDocument(path));
    EXPECT_EQ(script.asked().size(), 3u);
    EXPECT_EQ(readFile(path), written);
}

// Never-selected points with a spectrum in the table have no place in the
// new file: nothing is written before its data area.
TEST_F(PrevImportTest, UnselectedPointsAreNotConverted) {
    const std::string path = tempPath("unselected.fld");
    PrevAreaFile f;
    f.fullSpectra = true;
    f.samples = 512;
    f.status = [](i32 i) { return i == 1 ? u8(0x10) : u8(0x11); };   // valid, not selected
    WritePrevAreaFile(path, f);
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes, 6238);
        CTavDoc d;
        EXPECT_FALSE(d.OnOpenDocument(path));
    }
    auto n = OpenStored(tempPath("unselected.arz"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->m_Grid.GetSelectedCount(), 5);
}

// Hostile headers are refused with 5002 and nothing is read outside the file.
TEST_F(PrevImportTest, HostileHeadersAreRefused) {
    const std::string path = tempPath("hostile.fld");
    PrevAreaFile base;
    const std::vector<u8> good = WritePrevAreaFile(path, base);
    const size_t data = Get32(good, kHead + 0x120);
    const auto set16 = [](std::vector<u8>& b, size_t at, u16 v) {
        b[at] = u8(v);
        b[at + 1] = u8(v >> 8);
    };
    const size_t countAt = data + 8 + 34 + 4;
    const size_t nxAt = countAt + 2 + 2 + 33 * 6 + 4;
    const struct {
        const char* what;
        std::function<void(std::vector<u8>&)> damage;
    } cases[] = {
        {"S = 0", [&](std::vector<u8>& b) { set16(b, data, u16((0 << 2) | 2)); }},
        {"three channels", [&](std::vector<u8>& b) { set16(b, data, u16((2048 << 2) | 3)); }},
        {"fs = 0", [&](std::vector<u8>& b) { Put32(b, data + 8 + 34, 0); }},
        {"fs negative", [&](std::vector<u8>& b) { Put32(b, data + 8 + 34, 0xC0000000u); }},
        {"C = 40", [&](std::vector<u8>& b) { set16(b, countAt, 40); }},
        {"C = 0 with an overall band", [&](std::vector<u8>& b) { set16(b, countAt, 0); }},
        {"nx = -1", [&](std::vector<u8>& b) { set16(b, nxAt, 0xFFFF); }},
        {"ny = 0", [&](std::vector<u8>& b) { set16(b, nxAt + 2, 0); }},
        {"huge grid", [&](std::vector<u8>& b) { set16(b, nxAt, 30000); set16(b, nxAt + 2, 30000); }},
        {"data offset past the end", [&](std::vector<u8>& b) { Put32(b, kHead + 0x120, u32(b.size())); }},
        {"vibrometer record past the end", [&](std::vector<u8>& b) { Put32(b, kHead + 0x118, u32(b.size()) - 4); }},
        {"range block inside the header", [&](std::vector<u8>& b) { Put32(b, kHead + 0x110, 8); }},
        {"spectrum table before 4 N", [&](std::vector<u8>& b) { Put32(b, kHead + 0x11C, 16); }},
        {"spectrum table past the end", [&](std::vector<u8>& b) { Put32(b, kHead + 0x11C, u32(b.size()) + 64); }},
        {"version of today", [&](std::vector<u8>& b) { set16(b, kHead + 2, 0x520); }},
        {"cut in half", [&](std::vector<u8>& b) { b.resize(b.size() / 2); }},
    };
    for (const auto& c : cases) {
        std::vector<u8> bad = good;
        c.damage(bad);
        writeFile(path, bad);
        CTavDoc into;
        EXPECT_EQ(OpenRefused(path, into), std::vector<int>{5002}) << c.what;
    }
}

} // namespace
