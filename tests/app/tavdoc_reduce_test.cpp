// File > Save Bands: the proposed name, the copy that opens again with
// everything but the spectra, copies of older files, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/support/doc_fixture.h"
#include "app/support/older_files.h"
#include "common/bin_strm.h"
#include "common/point.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

// Overwrites a u32 of a file that a document holds open, through the file
// layer (which then drops what its readers hold of the old bytes).
void PutOpenFile32(const std::string& path, u32 at, u32 value) {
    CBinOStream out(path, CBinOStream::Mode::Update);
    out.Seek(i32(at));
    out.WriteU32(value, false);
    out.Close();
}

class BandsCopyTest : public ScanDocTest {
protected:
    // A finished 3 x 2 scan with one band computed and one point invalidated.
    std::unique_ptr<CTavDoc> Source(const std::string& path) {
        EXPECT_TRUE(StartScan(path, 3, 2));
        for (i32 p = 0; p < 6; ++p) MeasurePoint(p, p % 3, p % 3 == 2);
        doc->WriteScanResults();
        auto s = OpenStored(path);
        if (!s) return nullptr;
        s->m_Bands.InsertBand(10.0f, 20.0f, 15.0f);
        s->ComputeBandValues();
        const plat::Point p{1, 1};
        s->MarkPointInvalid(&p);
        return s;
    }
};

void expectSameBands(const CBandDataArray& a, const CBandDataArray& b) {
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (i32 r = 0; r < a.GetSize(); ++r) {
        EXPECT_EQ(a[r].GetStart(), b[r].GetStart());
        for (i32 i = 0; i < a[r].MagnitudeB().GetSize(); ++i) {
            EXPECT_EQ(a[r].MagnitudeB()[i], b[r].MagnitudeB()[i]) << r << " " << i;
            EXPECT_EQ(a[r].MagnitudeA()[i], b[r].MagnitudeA()[i]) << r << " " << i;
        }
        for (i32 i = 0; i < a[r].SpectrumB().GetSize(); ++i)
            EXPECT_EQ(a[r].SpectrumB()[i].GetMagnitude(), b[r].SpectrumB()[i].GetMagnitude()) << r << " " << i;
    }
}

TEST(BandsCopyName, ProposedName) {
    CTavDoc d;
    d.m_strPathName = "/scans/plate.arz";
    EXPECT_EQ(d.ProposedBandsFileName(), "/scans/plate_b.arz");
    d.m_strPathName = "/scans/plate";
    EXPECT_EQ(d.ProposedBandsFileName(), "/scans/plate_b.arz");
}

TEST_F(BandsCopyTest, CopyOpensWithGridBandsAndAveragesButNoSpectra) {
    const std::string path = tempPath("source.arz");
    auto source = Source(path);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->CanSaveBands());
    const std::string copyPath = tempPath("source_b.arz");
    ASSERT_TRUE(source->WriteBandsFile(copyPath));
    EXPECT_LT(std::filesystem::file_size(copyPath), std::filesystem::file_size(path));

    auto copy = OpenStored(copyPath);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_Grid.GetCount(), 6);
    for (i32 i = 0; i < 6; ++i) EXPECT_EQ(copy->m_Grid.GetStatus(i), source->m_Grid.GetStatus(i)) << i;
    EXPECT_EQ(copy->m_nSpectraBase, 0);
    EXPECT_EQ(copy->m_nTimeBase, 0);
    EXPECT_FALSE(copy->CanSaveBands());   // a copy of a copy cannot be made
    expectSameBands(copy->m_Bands, source->m_Bands);
    expectSameBands(copy->m_FrameRms, source->m_FrameRms);
    EXPECT_EQ(copy->m_nAvgCount, source->m_nAvgCount);
    EXPECT_EQ(copy->m_fAvgWeightSum, source->m_fAvgWeightSum);
    for (i32 l = 0; l < source->m_Adc.m_nStoredLines; ++l) {
        EXPECT_EQ(copy->m_AvgPowerB[0][l], source->m_AvgPowerB[0][l]) << l;
        EXPECT_EQ(copy->m_AvgRatio[1][l].GetMagnitude(), source->m_AvgRatio[1][l].GetMagnitude()) << l;
    }
    // The directory: no data areas, records in index order 1, 2, 13, 4..9, 12.
    const std::vector<u8> b = readFile(copyPath);
    EXPECT_EQ(Get32(b, 0x44), 0x520u);
    u32 dir[14];
    for (int i = 0; i < 14; ++i) dir[i] = Get32(b, 0x5C + 4 * size_t(i));
    EXPECT_EQ(dir[10], 0u);
    EXPECT_EQ(dir[11], 0u);
    EXPECT_EQ(dir[3], 0u);
    const int order[] = {0, 1, 2, 13, 4, 5, 6, 7, 8, 9, 12};
    for (size_t k = 0; k + 1 < std::size(order); ++k) EXPECT_LT(dir[order[k]], dir[order[k + 1]]) << order[k];
    // The source is unchanged and its arrays interpolated again.
    EXPECT_NE(source->m_Bands[0].MagnitudeB()[4], 0.0f);
}

// File > Save Bands... is offered only where a file was opened to copy.
TEST_F(BandsCopyTest, OfferedOnAnOpenedFileNotOnTheScanBeingWritten) {
    constexpr u32 kSaveBands = 0x8124;
    const auto offered = [](CTavDoc& d) {
        plat::CmdUI ui(kSaveBands);
        d.routeCommand(kSaveBands, &ui);
        return ui.enabled();
    };
    const std::string path = tempPath("offered.arz");
    auto source = Source(path);
    ASSERT_TRUE(source);
    EXPECT_TRUE(offered(*source));
    EXPECT_FALSE(offered(*doc));   // the live document that wrote it
}

TEST_F(BandsCopyTest, CopyOfAnOlderFileIsInTheCurrentLayout) {
    const std::string path = tempPath("older_source.arz");
    WriteOlderAreaFile(path, OlderAreaFile{});
    auto source = OpenStored(path);   // completed on opening
    ASSERT_TRUE(source);
    const std::string copyPath = tempPath("older_source_b.arz");
    ASSERT_TRUE(source->WriteBandsFile(copyPath));
    const std::vector<u8> b = readFile(copyPath);
    EXPECT_EQ(Get32(b, 0x44), 0x520u);
    const u32 rms = Get32(b, 0x5C + 4 * 9);
    ASSERT_NE(rms, 0u);
    EXPECT_EQ(Get32(b, rms + 4), u32(CHUNK_BAND_ARRAY));
    auto copy = OpenStored(copyPath);
    ASSERT_TRUE(copy);
    expectSameBands(copy->m_Bands, source->m_Bands);
    expectSameBands(copy->m_FrameRms, source->m_FrameRms);
    EXPECT_EQ(copy->m_nAvgCount, 4);
}

TEST_F(BandsCopyTest, RefusalsWriteNothing) {
    const std::string path = tempPath("refuse.arz");
    auto source = Source(path);
    ASSERT_TRUE(source);
    const std::vector<u8> before = readFile(path);
    {
        // The source itself (also under another spelling of its path).
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, 6051);
        EXPECT_FALSE(source->WriteBandsFile(tempPath("./refuse.arz")));
        EXPECT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(readFile(path), before);
    }
    {
        plat::ModalScript script;
        script.answerFile(tempPath("refuse_b.txt"));
        script.answerMessage(plat::id::Ok, 6033);
        source->OnFileSaveBands();
        EXPECT_EQ(script.asked().size(), 2u);
        EXPECT_FALSE(std::filesystem::exists(tempPath("refuse_b.txt")));
    }
    {
        // A folder that does not exist.
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, 6051);
        EXPECT_FALSE(source->WriteBandsFile(tempPath("missing/refuse_b.arz")));
    }
    {
        // A full disk: the write error, and no partial copy.
        const std::string full = tempPath("full_b.arz");
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_FILE_WRITE_FAILED);
        WithFileSizeLimit(2000, [&] { EXPECT_FALSE(source->WriteBandsFile(full)); });
        EXPECT_FALSE(std::filesystem::exists(full));
    }
    {
        // A damaged band area in the source: reported, nothing written.
        PutOpenFile32(path, source->m_nBandsOffset + 4, 4711);
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, 5027);
        EXPECT_FALSE(source->WriteBandsFile(tempPath("damaged_b.arz")));
        EXPECT_EQ(script.asked().size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(tempPath("damaged_b.arz")));
        PutOpenFile32(path, source->m_nBandsOffset + 4, CHUNK_BAND_ARRAY);
    }
    // The command through its dialog: the proposed name, then the copy.
    plat::ModalScript script;
    script.answerFile(tempPath("refuse_b.arz"));
    source->OnFileSaveBands();
    EXPECT_TRUE(std::filesystem::exists(tempPath("refuse_b.arz")));
}

// A source whose band area was never written (an interrupted scan) is copied
// with empty band arrays rather than failing.
TEST_F(BandsCopyTest, SourceWithoutBandArea) {
    const std::string path = tempPath("interrupted.arz");
    ASSERT_TRUE(StartScan(path, 3, 2));
    for (i32 p = 0; p < 3; ++p) MeasurePoint(p, 1, false);
    doc.reset();   // the program ends before Stop
    auto source = OpenStored(path);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->WriteBandsFile(tempPath("interrupted_b.arz")));
    auto copy = OpenStored(tempPath("interrupted_b.arz"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_Bands.GetSize(), 0);
}

} // namespace
