// Opening area-scan files: the header and directory checks, damaged records
// and sizes, and a refused file leaving the open document as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "app/docfile.h"
#include "app/support/doc_fixture.h"
#include "common/bin_strm.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

// Directory entries are 32-bit words starting at 0x5C, so index 8 reads the word at 0x7C. The
// result is a position in the file, with no bounds check on the index or on the buffer.
u32 directoryEntry(const std::vector<u8>& b, int index) { return Get32(b, 0x5C + 4 * size_t(index)); }

// A first view that counts the grid reloads it is told about.
class GridView : public plat::View {
public:
    GridView() {
        // The handler captures this, so the count belongs to the one view object that registered
        // it.
        addHandler(UM_RELOAD_GRID, [this](plat::WParam, plat::LParam) {
            ++reloads;
            return plat::LResult(0);
        });
    }
    int reloads = 0;
};

class AreaFileOpenTest : public ScanDocTest {
protected:
    // A finished 3 x 2 scan with every point measured.
    std::string WriteFinishedScan(const std::string& name) {
        const std::string path = tempPath(name);
        EXPECT_TRUE(StartScan(path, 3, 2));
        // The last argument is true for points 2 and 5, the ends of the two rows of three.
        for (i32 p = 0; p < 6; ++p) MeasurePoint(p, 3, p % 3 == 2);
        doc->WriteScanResults();
        return path;
    }
    // Stores edited bytes under a name of their own, so the file they were copied from stays
    // intact for further cases.
    std::string Variant(const std::string& name, const std::vector<u8>& bytes) {
        const std::string path = tempPath(name);
        writeFile(path, bytes);
        return path;
    }
};

TEST_F(AreaFileOpenTest, HeaderCases) {
    const std::vector<u8> good = readFile(WriteFinishedScan("header.arz"));
    struct Case {
        const char* name;
        std::function<void(std::vector<u8>&)> change;
        int message;   // 0: opens
    };
    // The word at 0x40 is the sum of the header text's bytes. The two cases with a foreign text
    // leave that sum stale and still expect a format message, so the text has to be judged before
    // the sum. Both copy lengths, 17 and 14, leave out the terminating zero. The word at 0x50 is
    // the sum of the directory offsets, and 0x521 is one above the version a new document carries.
    const Case cases[] = {
        {"good", [](std::vector<u8>&) {}, 0},
        {"longer_text_with_its_sum", [](std::vector<u8>& b) {
             b[13] = '!';
             // Raising the sum by the value of '!' balances the edit because byte 13 was zero
             // before it. The next case makes the same edit without this step and is refused.
             Put32(b, 0x40, Get32(b, 0x40) + '!');
         }, 0},
        {"longer_text_old_sum", [](std::vector<u8>& b) { b[13] = '!'; }, kErrFileCorrupted},
        {"wrong_sum", [](std::vector<u8>& b) { Put32(b, 0x40, 0x3B4); }, kErrFileCorrupted},
        {"previous_generation", [](std::vector<u8>& b) { std::memcpy(b.data(), "*** QRT data file", 17); },
         kIdsInvalidFileFormat},
        {"other_text", [](std::vector<u8>& b) { std::memcpy(b.data(), "Something else", 14); }, kIdsUnknownFormat},
        {"directory_word_zero", [](std::vector<u8>& b) { Put32(b, 0x44, 0); }, kErrFileCorrupted},
        {"directory_newer", [](std::vector<u8>& b) { Put32(b, 0x4C, 0x521); }, kErrFileTooNew},
        {"directory_sum", [](std::vector<u8>& b) { Put32(b, 0x50, Get32(b, 0x50) + 1); }, kErrFileCorrupted},
        {"short_file", [](std::vector<u8>& b) { b.resize(0x30); }, kErrFileCorrupted},
    };
    for (const Case& c : cases) {
        // Start from the untouched bytes again, so that one case's damage cannot decide the result
        // of the next.
        std::vector<u8> bytes = good;
        c.change(bytes);
        const std::string path = Variant(std::string(c.name) + ".arz", bytes);
        if (c.message == 0) {
            EXPECT_TRUE(OpenStored(path)) << c.name;
        } else {
            CTavDoc fresh;
            // Comparing the whole list demands exactly one message; a second one would fail the
            // case as surely as a wrong one.
            EXPECT_EQ(OpenRefused(path, fresh), std::vector<int>{c.message}) << c.name;
        }
    }
    CTavDoc fresh;
    EXPECT_EQ(OpenRefused(tempPath("missing.arz"), fresh), std::vector<int>{kIdsFileNotFound});
}

TEST_F(AreaFileOpenTest, EveryDamagedRecordIsRefused) {
    const std::vector<u8> good = readFile(WriteFinishedScan("records.arz"));
    for (int index = 0; index < 14; ++index) {
        const u32 at = directoryEntry(good, index);
        // An entry of zero or one past the end points at no record, so there is nothing to damage.
        if (at == 0 || at >= good.size()) continue;
        // The stored checksum of the record no longer fits its fields.
        std::vector<u8> bytes = good;
        // The exclusive-or flips one bit of the checksum word at offset 12, so the stored value is
        // certain to differ from the right one.
        Put32(bytes, at + 12, Get32(bytes, at + 12) ^ 0x10);
        CTavDoc fresh;
        EXPECT_EQ(OpenRefused(Variant("record" + std::to_string(index) + ".arz", bytes), fresh),
                  std::vector<int>{kErrFileCorrupted})
            << index;
        // A chunk version above what its reader accepts.
        bytes = good;
        // The version word is at offset 8 of the chunk. The bytes were restored first, so the
        // checksum damage from above cannot be what gets the file refused.
        Put32(bytes, at + 8, 0x7FFF);
        CTavDoc fresh2;
        EXPECT_EQ(OpenRefused(Variant("version" + std::to_string(index) + ".arz", bytes), fresh2),
                  std::vector<int>{kErrFileTooNew})
            << index;
    }
}

TEST_F(AreaFileOpenTest, SizesAndOffsetsThatDoNotFitAreRefused) {
    const std::vector<u8> good = readFile(WriteFinishedScan("sizes.arz"));
    const u32 avg = directoryEntry(good, 8);
    const u32 area = directoryEntry(good, 10);
    struct Case {
        const char* name;
        std::function<void(std::vector<u8>&)> change;
    };
    // Each change keeps the chunk checksum right: only the size test can see it.
    const auto field = [](u32 chunk, int i, i32 delta) {
        // Capture by value is needed here, because the returned function runs after chunk, i and
        // delta have gone out of scope.
        return [=](std::vector<u8>& b) {
            Put32(b, chunk + 24 + 4 * size_t(i), Get32(b, chunk + 24 + 4 * size_t(i)) + u32(delta));
            Put32(b, chunk + 12, Get32(b, chunk + 12) + u32(delta));
        };
    };
    // The deltas break the agreement between stored sizes, counts and positions. The last case
    // changes no field: it shortens the file to 172 bytes past the start of the layout chunk, so
    // the data that the chunk describes is no longer all there.
    const Case cases[] = {
        {"averages_frame_block", field(avg, 2, 6)},
        {"averages_total", field(avg, 3, 4)},
        {"averages_offset", field(avg, 7, 6)},
        {"averages_flag_not_a_flag", field(avg, 8, 1)},
        {"averages_count_negative", field(avg, 0, -100)},
        {"layout_frame_block", field(area, 0, 6)},
        {"layout_point_block", field(area, 1, -416)},
        {"directory_offset_past_end",
         [](std::vector<u8>& b) {
             const u32 old = Get32(b, 0x5C + 4 * 5);
             const u32 past = u32(b.size()) + 100;
             Put32(b, 0x5C + 4 * 5, past);
             // The directory sum moves by the same difference as entry 5, leaving the position 100
             // bytes past the end as the one thing wrong.
             Put32(b, 0x50, Get32(b, 0x50) + (past - old));
         }},
        {"data_area_cut", [&](std::vector<u8>& b) { b.resize(area + 24 + 48 + 100); }},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = good;
        c.change(bytes);
        CTavDoc fresh;
        EXPECT_EQ(OpenRefused(Variant(std::string(c.name) + ".arz", bytes), fresh), std::vector<int>{kErrFileCorrupted})
            << c.name;
    }
}

// The averages record names the arrays it holds: one without the ratio
// opens with the ratio absent and the other arrays read from their places.
TEST_F(AreaFileOpenTest, AveragesRecordSaysWhichArraysItHolds) {
    const std::string path = WriteFinishedScan("flags.arz");
    // The unmodified file is opened first, to supply the line and slot counts for the arithmetic
    // below and the values to compare with.
    auto full = OpenStored(path);
    ASSERT_TRUE(full);
    std::vector<u8> bytes = readFile(path);
    const u32 avg = directoryEntry(bytes, 8);
    // Gives the file position of field i in the averages record, for use with Get32 and Put32.
    const auto field = [&](int i) { return avg + 24 + 4 * u32(i); };
    // The ratio takes six bytes per stored line in each frame block.
    const u32 ratioBytes = u32(full->m_Adc.m_nStoredLines) * 6;
    const u32 frameBlock = Get32(bytes, field(2)) - ratioBytes;
    const u32 total = frameBlock * u32(full->m_Adc.GetFrameSlots());
    // Must be computed before the fields are overwritten, since it takes their old values out of
    // the checksum. The 1 is the ratio flag in field 12, going to zero. With 100 lines and 6
    // slots, a block of 3000 becomes 2400 and the total 18000 becomes 14400, so the sum drops by
    // 600 + 3600 + 1 = 4201.
    const u32 sum = Get32(bytes, avg + 12) - Get32(bytes, field(2)) - Get32(bytes, field(3)) - 1 + frameBlock + total;
    Put32(bytes, field(2), frameBlock);
    Put32(bytes, field(3), total);
    Put32(bytes, field(12), 0);
    Put32(bytes, avg + 12, sum);
    auto without = OpenStored(Variant("no_ratio.arz", bytes));
    ASSERT_TRUE(without);
    EXPECT_EQ(without->m_AvgPresent[CTavDoc::AVG_RATIO], 0);
    EXPECT_EQ(without->m_AvgPresent[CTavDoc::AVG_POWER_A], 1);
    // The array data was not repacked for the smaller block, so the comparisons stay at first
    // index 0.
    EXPECT_EQ(without->m_AvgPowerA[0][5], full->m_AvgPowerA[0][5]);
    EXPECT_EQ(without->m_AvgSpectrumB[0][5].GetMagnitude(), full->m_AvgSpectrumB[0][5].GetMagnitude());
}

TEST_F(AreaFileOpenTest, BandAreaCutOffAtTheEndOpensWithoutBands) {
    std::vector<u8> bytes = readFile(WriteFinishedScan("cut.arz"));
    const u32 bands = directoryEntry(bytes, 12);
    ASSERT_LT(bands, bytes.size());
    // Keeps the first 40 bytes of the band area, so its directory entry still points inside the
    // file while the contents break off. Unlike the cuts in the tests above, this one must not
    // refuse the file.
    bytes.resize(bands + 40);
    auto stored = OpenStored(Variant("cut_bands.arz", bytes));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_Bands.GetSize(), 0);
    // Point 5 is the last of the six, so the grid has to be complete although the bands are gone.
    EXPECT_EQ(stored->m_Grid.GetStatus(5) & SPS_VALID, SPS_VALID);
}

TEST_F(AreaFileOpenTest, RefusedFileLeavesTheOpenDocumentAsItWas) {
    const std::string goodPath = WriteFinishedScan("kept.arz");
    auto stored = OpenStored(goodPath);
    ASSERT_TRUE(stored);
    // Held as a separate object, so the checks after the refused open do not compare the
    // document's grid with itself.
    const CScanPoints grid = stored->m_Grid;
    const float mean = stored->m_AvgPowerB[0][3];
    const i32 base = stored->m_nSpectraBase;

    // A file whose averages record is damaged, late in the reading.
    std::vector<u8> bytes = readFile(goodPath);
    const u32 avg = directoryEntry(bytes, 8);
    // Adding 1 to the checksum alone leaves the fields as they were, so the record no longer
    // matches its sum.
    Put32(bytes, avg + 12, Get32(bytes, avg + 12) + 1);
    // ... and of another grid, so that a half-read would show.
    EXPECT_EQ(OpenRefused(Variant("damaged.arz", bytes), *stored), std::vector<int>{kErrFileCorrupted});

    EXPECT_EQ(stored->m_strFilePath, goodPath);
    EXPECT_EQ(stored->m_Grid.GetCount(), grid.GetCount());
    for (i32 p = 0; p < grid.GetCount(); ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p), grid.GetStatus(p));
    EXPECT_EQ(stored->m_AvgPowerB[0][3], mean);
    EXPECT_EQ(stored->m_nSpectraBase, base);
    // Its file is still open and readable.
    stored->m_Adc.ReadPointSpectra(*stored->m_pInFile, stored->m_nSpectraBase, 4);
    CAdc expected(app.adc);
    FillPointValues(expected, 4);
    EXPECT_EQ(stored->m_Adc.m_spectraB, expected.m_spectraB);
}

TEST_F(AreaFileOpenTest, StoredDocumentOffersTimeOnlyForTimeData) {
    auto fft = OpenStored(WriteFinishedScan("domain.arz"));
    ASSERT_TRUE(fft);
    EXPECT_FALSE(fft->HasTimeDomain());
    EXPECT_TRUE(doc->HasTimeDomain());   // live

    ScanSettings s;
    s.spectra = false;
    // The settings have to be in place before StartScan, because they decide whether the scan
    // stores spectra or time data.
    ConfigureSettings(app.adc, s);
    const std::string path = tempPath("time_domain.arz");
    ASSERT_TRUE(StartScan(path, 2, 1));
    MeasurePoint(0, 1, false);
    MeasurePoint(1, 1, true);
    doc->WriteScanResults();
    auto time = OpenStored(path);
    ASSERT_TRUE(time);
    EXPECT_TRUE(time->HasTimeDomain());
    time->m_Adc.ReadPointTime(*time->m_pInFile, time->m_nTimeBase, 1);
    // Built from the same converter settings as the scan, then filled with the fixture's values
    // for point 1, so whole arrays can be compared.
    CAdc expected(app.adc);
    FillPointValues(expected, 1);
    EXPECT_EQ(time->m_Adc.m_timeB, expected.m_timeB);
    EXPECT_EQ(time->m_Adc.m_timeA, expected.m_timeA);
}

TEST_F(AreaFileOpenTest, NewLiveDocumentState) {
    EXPECT_EQ(doc->m_Grid.GetNx(), 32);
    EXPECT_EQ(doc->m_Grid.GetNy(), 32);
    for (i32 p = 0; p < doc->m_Grid.GetCount(); ++p) ASSERT_EQ(doc->m_Grid.GetStatus(p), 0);
    EXPECT_EQ(doc->m_nFileVersion, 0x520);
    EXPECT_EQ(doc->m_nGridOffset + doc->m_nAveragesOffset + doc->m_nFrameRmsOffset + doc->m_nBandsOffset, 0u);
    EXPECT_EQ(doc->GetSelectedPoint().x, -1);
    // The live document works on the application's own devices: the addresses must match, not just
    // the settings.
    EXPECT_EQ(doc->m_pAdc, &app.adc);
    EXPECT_EQ(doc->m_pVideoImage, &app.video);
    EXPECT_EQ(doc->m_pLockIn, &app.lockIn);
    doc->m_Grid.SetStatus(5, SPS_MEASURED);
    // Setting the size it already has must still clear the point states.
    doc->SetGridSize(32, 32);
    EXPECT_EQ(doc->m_Grid.GetStatus(5), 0);
}

TEST_F(AreaFileOpenTest, ThirteenOffsetDirectoryLeavesTheFastScanBandAtItsDefaults) {
    float cutoff = 0;
    // The band is set before the scan is written, so the file carries a centre of 2000. The test
    // needs that to differ from the default, or the last centre check would prove nothing.
    app.adc.m_fastScan.Validate(2000.0f, 20, &cutoff);
    const std::vector<u8> good = readFile(WriteFinishedScan("thirteen.arz"));
    auto current = OpenStored(Variant("fourteen.arz", good));
    ASSERT_TRUE(current);
    EXPECT_FLOAT_EQ(current->m_Adc.m_fastScan.m_fCentre, 2000.0f);

    // The same records under a directory of format 0x510: thirteen offsets.
    std::vector<u8> bytes = good;
    Put32(bytes, 0x44, 0x510);
    u32 sum = 0;
    for (int i = 0; i < 13; ++i) sum += Get32(bytes, 0x5C + 4 * size_t(i));
    // The sum now covers thirteen entries. The two words after it hold 52, which is 13 offsets of
    // 4 bytes, and the fourteenth slot at 0x5C + 52 is cleared. The records do not move, so the
    // remaining offsets stay right.
    Put32(bytes, 0x50, sum);
    Put32(bytes, 0x54, 52);
    Put32(bytes, 0x58, 52);
    Put32(bytes, 0x5C + 52, 0);
    auto older = OpenStored(Variant("thirteen_offsets.arz", bytes));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->m_nFileVersion, 0x510);
    EXPECT_FLOAT_EQ(older->m_Adc.m_fastScan.m_fCentre, CFastScanBand().m_fCentre);
    EXPECT_EQ(older->m_Grid.GetStatus(5) & SPS_VALID, SPS_VALID);
}

TEST_F(AreaFileOpenTest, GridChangesReloadTheFirstView) {
    auto* view = new GridView;   // views own themselves
    ASSERT_TRUE(view->create(nullptr, plat::Rect(0, 0, 40, 30), plat::ws::Popup));
    doc->addView(view);
    // A size equal to the current one still has to send one reload.
    doc->SetGridSize(32, 32);
    EXPECT_EQ(view->reloads, 1);
    // Writing the settings and reading them back may add just one reload between them.
    ASSERT_TRUE(doc->WriteSettingsFile(0));
    u32 flag = 0;
    ASSERT_TRUE(doc->ReadSettingsFile(&flag));
    EXPECT_EQ(view->reloads, 2);
    // Detach the view before destroying it, so the document no longer holds a view that is gone.
    doc->removeView(view);
    view->destroy();
}

TEST_F(AreaFileOpenTest, FileThatCannotBeCreatedIsReported) {
    doc->SetGridSize(1, 1);
    doc->m_Grid.SetStatus(0, SPS_SELECTED);
    plat::ModalScript script;
    // The chosen path lies in a folder that does not exist, so creating the file fails; the script
    // then expects the file-in-use message and answers Ok.
    script.answerFile(tempPath("no/such/folder/scan.arz")).answerMessage(plat::id::Ok, kIdsFileInUse);
    EXPECT_FALSE(doc->CreateAreaScanFile(nullptr, true));
    EXPECT_TRUE(script.ok());
    // After the failure the document must not be left holding an output file.
    EXPECT_FALSE(doc->m_pOutFile);
}

} // namespace
