// The selected point, its spectra or time block, and marking points invalid
// and valid again with the grid rewritten in the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/support/doc_fixture.h"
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

class PointMarkingTest : public ScanDocTest {
protected:
    std::unique_ptr<CTavDoc> Scanned(const std::string& name, bool spectra = true) {
        ScanSettings s;
        s.spectra = spectra;
        ConfigureSettings(app.adc, s);
        const std::string path = tempPath(name);
        EXPECT_TRUE(StartScan(path, 3, 2));
        for (i32 p = 0; p < 6; ++p) MeasurePoint(p, 1, p % 3 == 2);
        doc->WriteScanResults();
        auto d = OpenStored(path);
        if (d && spectra) {
            d->m_Bands.InsertBand(10.0f, 20.0f, 15.0f);
            d->ComputeBandValues();
        }
        return d;
    }
};

TEST_F(PointMarkingTest, SelectingPoints) {
    auto d = Scanned("select.arz");
    ASSERT_TRUE(d);
    // Window closed: only the selection changes; opening it later loads it.
    d->SelectPoint(plat::Point{2, 1});
    EXPECT_EQ(d->GetSelectedPoint().x, 2);
    d->m_Adc.m_spectraB[1][3] = CPolarComplex(0.0f, 0.0f);
    d->m_bSpectrumWindowOpen = 1;
    d->LoadPointSpectra(&d->m_SelectedPoint);
    EXPECT_TRUE(d->HasSpectrumData());
    FillPointValues(app.adc, 5);
    EXPECT_EQ(d->m_Adc.m_spectraB[1][3].GetMagnitude(), app.adc.m_spectraB[1][3].GetMagnitude());
    // The same point again: nothing, not even a reload.
    d->m_Adc.m_spectraB[1][3] = CPolarComplex(0.0f, 0.0f);
    d->SelectPoint(plat::Point{2, 1});
    EXPECT_EQ(d->m_Adc.m_spectraB[1][3].GetMagnitude(), 0.0f);
    // With the window open another point is loaded.
    d->SelectPoint(plat::Point{0, 0});
    FillPointValues(app.adc, 0);
    EXPECT_EQ(d->m_Adc.m_spectraB[1][3].GetMagnitude(), app.adc.m_spectraB[1][3].GetMagnitude());
    // An unmeasured point (and one outside the grid) removes the selection.
    d->m_Grid.SetStatus(4, SPS_SELECTED);
    d->SelectPoint(plat::Point{1, 1});
    EXPECT_EQ(d->GetSelectedPoint().x, -1);
    EXPECT_FALSE(d->HasSpectrumData());
    EXPECT_FALSE(d->HasTimeData());
    d->SelectPoint(plat::Point{0, 0});
    d->SelectPoint(plat::Point{7, 0});
    EXPECT_EQ(d->GetSelectedPoint().y, -1);
}

// A status word from the file that says valid but not selected has no data
// block: nothing is read for it (its index is -1).
TEST_F(PointMarkingTest, ValidButUnselectedPointReadsNothing) {
    auto d = Scanned("unselected.arz");
    ASSERT_TRUE(d);
    d->m_Grid.SetStatus(0, SPS_VALID);
    d->m_Grid.NumberSelected();
    d->m_bSpectrumWindowOpen = 1;
    d->m_Adc.m_spectraB[0][0] = CPolarComplex(7.0f, 0.0f);
    d->SelectPoint(plat::Point{0, 0});
    EXPECT_EQ(d->GetSelectedPoint().x, 0);
    EXPECT_EQ(d->m_Adc.m_spectraB[0][0].GetMagnitude(), 7.0f);
}

TEST_F(PointMarkingTest, InvalidThenValidRestoresTheMeasuredValues) {
    const std::string path = tempPath("marks.arz");
    auto d = Scanned("marks.arz");
    ASSERT_TRUE(d);
    const CBandDataArray measured = d->m_Bands;
    const CBandDataArray rms = d->m_FrameRms;
    const plat::Point p{1, 0};
    d->SelectPoint(p);
    d->MarkPointInvalid(&p);
    EXPECT_EQ(d->m_Grid.GetStatus(1) & 0x34, 0x24);
    EXPECT_EQ(d->GetSelectedPoint().x, -1);
    EXPECT_NE(d->m_Bands[0].MagnitudeB()[1], measured[0].MagnitudeB()[1]);
    {
        auto reopened = OpenStored(path);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->m_Grid.GetStatus(1) & 0x34, 0x24);
    }
    d->MarkPointValid(&p);
    EXPECT_EQ(d->m_Grid.GetStatus(1) & 0x34, 0x10);
    for (i32 r = 0; r < measured.GetSize(); ++r) {
        EXPECT_EQ(d->m_Bands[r].MagnitudeB()[1], measured[r].MagnitudeB()[1]) << r;
        EXPECT_EQ(d->m_Bands[r].SpectrumB()[1].GetMagnitude(), measured[r].SpectrumB()[1].GetMagnitude()) << r;
    }
    for (i32 r = 0; r < rms.GetSize(); ++r) EXPECT_EQ(d->m_FrameRms[r].MagnitudeB()[1], rms[r].MagnitudeB()[1]) << r;
    auto reopened = OpenStored(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->m_Grid.GetStatus(1) & 0x34, 0x10);
}

// Spectra off: the file has no band area (offset 0). Marking a point valid
// again must not read the file header as band arrays.
TEST_F(PointMarkingTest, TimeDataFileMarksAndLoadsTheTimeBlock) {
    auto d = Scanned("time.arz", false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->m_nBandsOffset, 0u);
    EXPECT_TRUE(d->CanDisplaySpectrum());
    EXPECT_FALSE(d->CanSaveBands());
    const plat::Point p{2, 0};
    plat::ModalScript script;   // any message fails the test
    d->MarkPointInvalid(&p);
    d->MarkPointValid(&p);
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(d->m_Grid.GetStatus(2) & 0x34, 0x10);
    d->m_bSpectrumWindowOpen = 1;
    d->SelectPoint(p);
    EXPECT_TRUE(d->HasTimeData());
    FillPointValues(app.adc, 2);
    EXPECT_EQ(d->m_Adc.m_timeB[5], app.adc.m_timeB[5]);
}

// A damaged band area met while a point is marked valid is reported; the
// document keeps its arrays.
TEST_F(PointMarkingTest, DamagedBandAreaIsReported) {
    const std::string path = tempPath("damaged.arz");
    auto d = Scanned("damaged.arz");
    ASSERT_TRUE(d);
    const plat::Point p{0, 1};
    d->MarkPointInvalid(&p);
    PutOpenFile32(path, d->m_nBandsOffset + 4, 12345);   // not a band chunk any more
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 5027);
    d->MarkPointValid(&p);
    EXPECT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(d->m_Bands.GetBandCount(), 1);
}

// Marking a point writes the grid again, as a new copy: on a disk that
// takes only the first thousand bytes of a 64 x 64 grid's new records the
// write error is reported, and the file still opens, with the grid as it was.
TEST_F(PointMarkingTest, AGridRewriteCutShortLeavesAFileThatOpens) {
    constexpr i32 kSide = 64;
    ConfigureSettings(app.adc, ScanSettings{});
    const std::string path = tempPath("grid_cut.arz");
    ASSERT_TRUE(StartScan(path, kSide, kSide));
    for (i32 p = 0; p < kSide * kSide; ++p) MeasurePoint(p, 1, (p + 1) % kSide == 0);
    doc->WriteScanResults();
    const plat::Point last{kSide - 1, kSide - 1};
    // Where the mark puts the new grid: seen on a copy of the file.
    const std::string scratch = tempPath("grid_cut_scratch.arz");
    std::filesystem::copy_file(path, scratch);
    u32 copy = 0;
    {
        auto s = OpenStored(scratch);
        ASSERT_TRUE(s);
        const u32 live = s->m_nGridOffset;
        s->MarkPointInvalid(&last);
        copy = s->m_nGridOffset;
        ASSERT_NE(copy, live);
    }
    auto d = OpenStored(path);
    ASSERT_TRUE(d);
    constexpr u32 kGridHead = 24 + 8;   // chunk header, nx and ny
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        WithFileSizeLimit(copy + kGridHead + 1000, [&] { d->MarkPointInvalid(&last); });
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(script.asked().size(), 1u);
    }
    auto reopened = OpenStored(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->m_Grid.GetCount(), kSide * kSide);
    EXPECT_EQ(reopened->m_Grid.GetStatus(0) & SPS_VALID, SPS_VALID);
    EXPECT_EQ(reopened->m_Grid.GetStatus(kSide * kSide - 1) & 0x34, 0x10);
}

TEST_F(PointMarkingTest, DisplaySpectrumWithoutFrame) {
    auto d = Scanned("display.arz");
    ASSERT_TRUE(d);
    d->OnAreaDisplaySpectrum();   // no application: no frame, the flag stays clear
    EXPECT_EQ(d->m_bSpectrumWindowOpen, 0);
    d->SelectPoint(plat::Point{1, 1});
    EXPECT_EQ(d->GetSelectedPoint().x, 1);
    // Fast-scan and lock-in files have no data areas: not offered.
    d->m_nSpectraBase = d->m_nTimeBase = 0;
    EXPECT_FALSE(d->CanDisplaySpectrum());
}

} // namespace
