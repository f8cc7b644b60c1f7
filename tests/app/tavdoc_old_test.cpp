// Area-scan files of the older layout (directory 0x500 / 0x501): what they
// read into, the one-time completion of their band values, and damaged
// directories.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "app/support/doc_fixture.h"
#include "app/support/older_files.h"
#include "common/bin_strm.h"
#include "common/point.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

// Folders of read-only copies, removed after each test.
std::vector<std::string>& readOnlyFolders() {
    static std::vector<std::string> folders;
    return folders;
}

class OlderFileTest : public ScanDocTest {
protected:
    void TearDown() override {
        for (const std::string& f : readOnlyFolders()) std::filesystem::remove_all(f);
        readOnlyFolders().clear();
        ScanDocTest::TearDown();
    }
};

// A file without write access, in a folder of its own that every user may
// read; opened as another user when the tests run as root (who may write
// anywhere). Returns the file's path.
std::string ReadOnlyCopy(const std::string& path) {
    char folder[] = "/tmp/tav_readonly_XXXXXX";
    if (!mkdtemp(folder)) return path;
    readOnlyFolders().push_back(folder);
    chmod(folder, 0755);
    const std::string copy = std::string(folder) + "/file.arz";
    writeFile(copy, readFile(path));
    chmod(copy.c_str(), 0444);
    return copy;
}

std::unique_ptr<CTavDoc> OpenReadOnly(const std::string& path) {
    const bool root = geteuid() == 0;
    if (root && seteuid(65534) != 0) return nullptr;
    auto d = OpenStored(path);
    if (root && seteuid(0) != 0) ADD_FAILURE() << "could not become root again";
    return d;
}

TEST_F(OlderFileTest, ReadsSettingsGridAveragesAndFrameRms) {
    const std::string path = tempPath("older.arz");
    OlderAreaFile f;
    f.status = [](i32 i) { return i == 4 ? u16(0) : u16(0x11); };
    WriteOlderAreaFile(path, f);
    auto d = OpenReadOnly(ReadOnlyCopy(path));   // read only: nothing is completed
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_bReadOnly, 1);
    EXPECT_EQ(d->m_nFileVersion, 0x500);
    EXPECT_EQ(d->m_Grid.GetNx(), 3);
    EXPECT_EQ(d->m_Grid.GetNy(), 2);
    EXPECT_EQ(d->m_Grid.GetSelectedCount(), 5);
    EXPECT_TRUE(d->m_Adc.IsTwoChannel());
    const i32 lines = d->m_Adc.m_nStoredLines;
    ASSERT_EQ(lines, 8);
    // Averages: mean powers, amplitudes their roots, ratio |B| / |A|.
    EXPECT_EQ(d->m_nAvgCount, 4);
    EXPECT_EQ(d->m_fAvgWeightSum, 4.0f);
    for (i32 l = 0; l < lines; ++l) {
        const float pb = float((l + 1) * (l + 1));
        EXPECT_EQ(d->m_AvgPowerB[0][l], pb);
        EXPECT_FLOAT_EQ(d->m_AvgSpectrumB[0][l].GetMagnitude(), float(l + 1));
        EXPECT_FLOAT_EQ(d->m_AvgSpectrumA[0][l].GetMagnitude(), float(2 * (l + 1)));
        EXPECT_FLOAT_EQ(d->m_AvgRatio[0][l].GetMagnitude(), 0.5f);
    }
    for (i32 k = 0; k < CTavDoc::AVG_COUNT; ++k) EXPECT_EQ(d->m_AvgPresent[k], 1) << k;
    // Per-frame RMS: one band of magnitudes from the complex values.
    ASSERT_EQ(d->m_bFrameRms, 1);
    ASSERT_EQ(d->m_FrameRms.GetSize(), 1);
    EXPECT_EQ(d->m_FrameRms.GetMagnitudeEnable(), 1);
    EXPECT_EQ(d->m_FrameRms[0].MagnitudeB()[2], 12.0f);
    EXPECT_EQ(d->m_FrameRms[0].MagnitudeA()[2], 22.0f);
    EXPECT_EQ(d->m_FrameRms[0].GetEnd(), float(d->m_Adc.m_dActualStop));
    // Band values as stored, without magnitudes.
    ASSERT_EQ(d->m_Bands.GetSize(), 1);
    EXPECT_EQ(d->m_Bands.GetMagnitudeEnable(), 0);
    EXPECT_EQ(d->m_Bands[0].SpectrumB()[0].GetMagnitude(), 99.0f);
    // The point with measurement index k lies at the start + k x S.
    const plat::Point p{2, 1};   // grid index 5, measurement index 4
    d->m_bSpectrumWindowOpen = 1;
    d->SelectPoint(p);
    EXPECT_TRUE(d->HasSpectrumData());
    EXPECT_EQ(d->m_Adc.m_spectraB[0][3].GetMagnitude(), OlderSpectrumValue(5, 3));
}

// A writable older file with spectra has its band values completed once:
// computed, written, and the file marked 0x501.
TEST_F(OlderFileTest, CompletedOnceWhenWritable) {
    const std::string path = tempPath("complete.arz");
    OlderAreaFile f;
    f.bandCentres = {15.0f, 30.0f};
    WriteOlderAreaFile(path, f);
    {
        auto d = OpenStored(path);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->m_Bands.GetMagnitudeEnable(), 1);
        ASSERT_EQ(d->m_Bands.GetBandCount(), 2);
        // Band 10..20 Hz: lines 1..3, peak line 2 (15 Hz), point 0.
        const float b2 = OlderSpectrumValue(0, 2);
        EXPECT_EQ(d->m_Bands.Record(0, 0).SpectrumB()[0].GetMagnitude(), b2);
        float sum = 0;
        for (i32 l = 1; l <= 3; ++l) sum += OlderSpectrumValue(0, l) * OlderSpectrumValue(0, l);
        EXPECT_NEAR(d->m_Bands.Record(0, 0).MagnitudeB()[0], std::sqrt(sum / 2) * d->m_Adc.m_windowB.GetFactor(), 1e-4f);
    }
    const std::vector<u8> completed = readFile(path);
    EXPECT_EQ(Get32(completed, 0x44), 0x501u);
    {
        auto again = OpenStored(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->m_nFileVersion, 0x501);
        EXPECT_EQ(again->m_Bands.GetBandCount(), 2);
    }
    EXPECT_EQ(readFile(path), completed);   // not recomputed
}

TEST_F(OlderFileTest, ReadOnlyFileIsLeftUntouched) {
    const std::string path = tempPath("untouched.arz");
    const std::vector<u8> written = WriteOlderAreaFile(path, OlderAreaFile{});
    const std::string readOnly = ReadOnlyCopy(path);
    auto d = OpenReadOnly(readOnly);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_bReadOnly, 1);
    EXPECT_EQ(d->m_Bands.GetMagnitudeEnable(), 0);
    EXPECT_EQ(readFile(readOnly), written);
}

// A band area at the end of the file (never written) opens without bands;
// writable with spectra, the empty arrays are written there and the file is
// marked all the same.
TEST_F(OlderFileTest, BandAreaPastTheEnd) {
    const std::string path = tempPath("pastend.arz");
    OlderAreaFile f;
    f.bandsPastEnd = true;
    const std::vector<u8> written = WriteOlderAreaFile(path, f);
    auto d = OpenStored(path);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_Bands.GetSize(), 0);
    const std::vector<u8> after = readFile(path);
    EXPECT_EQ(Get32(after, 0x44), 0x501u);
    EXPECT_GT(after.size(), written.size());
    EXPECT_EQ(Get32(after, written.size() + 4), u32(CHUNK_BAND_ARRAY));
    auto again = OpenStored(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_Bands.GetSize(), 0);
    EXPECT_EQ(again->m_Bands.GetPointsPerRecord(), 6);
}

TEST_F(OlderFileTest, AverageCountZeroAndNoAverages) {
    {
        const std::string path = tempPath("count0.arz");
        OlderAreaFile f;
        f.averageCount = 0;
        WriteOlderAreaFile(path, f);
        auto d = OpenStored(path);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->m_nAvgCount, 0);
        EXPECT_EQ(d->m_fAvgWeightSum, 0.0f);
        for (i32 k = 0; k < CTavDoc::AVG_COUNT; ++k) EXPECT_EQ(d->m_AvgPresent[k], 1) << k;
        EXPECT_EQ(d->m_AvgPowerB[0][3], 0.0f);
    }
    {
        const std::string path = tempPath("noavg.arz");
        OlderAreaFile f;
        f.averages = false;
        WriteOlderAreaFile(path, f);
        auto d = OpenStored(path);
        ASSERT_TRUE(d);
        for (i32 k = 0; k < CTavDoc::AVG_COUNT; ++k) EXPECT_EQ(d->m_AvgPresent[k], 0) << k;
        EXPECT_EQ(d->m_nAveragesOffset, 0u);
    }
}

TEST_F(OlderFileTest, LockInFileReadsLikeTheCurrentOne) {
    const std::string path = tempPath("lockin_old.arz");
    OlderAreaFile f;
    f.lockIn = true;
    f.bands = false;
    WriteOlderAreaFile(path, f);
    auto d = OpenStored(path);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_nSettingsOffset, 0);
    EXPECT_FALSE(d->m_Adc.IsTwoChannel());
    EXPECT_EQ(d->m_Adc.m_nTriggerSource, 3);
    EXPECT_EQ(d->m_nSpectraBase, 0);
}

// The directory has no checksum: each damaged offset or count is refused
// with 5027, nothing read outside the file.
TEST_F(OlderFileTest, DamagedDirectoryIsRefused) {
    const std::string path = tempPath("damaged.arz");
    const std::vector<u8> good = WriteOlderAreaFile(path, OlderAreaFile{});
    const u32 size = u32(good.size());
    const struct {
        const char* what;
        size_t at;
        u32 value;
    } cases[] = {
        {"vibrometer past the end", 0x48 + 4 * 1, size + 100},
        {"settings inside the header", 0x48 + 4 * 2, 0x20},
        {"no grid", 0x48 + 4 * 6, 0},
        {"grid offset into the averages", 0x48 + 4 * 6, Get32(good, 0x48 + 4 * 7)},
        {"averages past the end", 0x48 + 4 * 7, size + 1},
        {"frame RMS near the end", 0x48 + 4 * 8, size - 4},
        {"spectra too short", 0x48 + 4 * 9, size - 8},
        {"time area too short", 0x48 + 4 * 10, size - 8},
    };
    for (const auto& c : cases) {
        std::vector<u8> bad = good;
        Put32(bad, c.at, c.value);
        writeFile(path, bad);
        CTavDoc into;
        const std::vector<int> ids = OpenRefused(path, into);
        EXPECT_EQ(ids, std::vector<int>{5027}) << c.what;
    }
    {
        // Averages the settings do not have (spectra off) cannot be read.
        std::vector<u8> bad = good;
        const u32 settings = Get32(good, 0x48 + 4 * 2);
        // The frequency-domain flag of the older settings record, behind the
        // version word, bandwidth and frequencies, lines, ranges, averaging,
        // trigger failure, waiting time, pretrigger, source, level, slope
        // and oversampling.
        Put32(bad, settings + 2 + 24 + 4 + 16 + 12 + 4 + 2 + 2 + 4 + 2 + 4 + 4, 0);
        writeFile(path, bad);
        CTavDoc into;
        EXPECT_EQ(OpenRefused(path, into), std::vector<int>{5027});
    }
}

// Band edges the completion cannot place in the spectrum (0 .. 1 kHz) are
// refused before anything is written into the file.
TEST_F(OlderFileTest, BandEdgesOutsideTheSpectrumAreRefusedUnwritten) {
    const std::string path = tempPath("edges.arz");
    const struct {
        const char* what;
        float centre;   // the band spans centre - 5 .. centre + 5
    } cases[] = {
        {"far below", -4e37f},
        {"far above", 4e37f},
        {"not a number", std::numeric_limits<float>::quiet_NaN()},
        {"infinite", std::numeric_limits<float>::infinity()},
        {"start below 0", 2.0f},
        {"end past the bandwidth", 998.0f},
    };
    for (const auto& c : cases) {
        OlderAreaFile f;
        f.bandCentres = {20.0f, c.centre};
        const std::vector<u8> written = WriteOlderAreaFile(path, f);
        CTavDoc into;
        EXPECT_EQ(OpenRefused(path, into), std::vector<int>{5027}) << c.what;
        EXPECT_EQ(readFile(path), written) << c.what;
    }
}

} // namespace
