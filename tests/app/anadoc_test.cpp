// The analyzer document: presence of data, peak hold, the proposed file
// name, and the single-point file in both directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/anadoc.h"
#include "app/docfile.h"
#include "app/support/doc_fixture.h"
#include "common/bin_strm.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

// Fixture for the analyzer document tests. It adds a live analyzer document to the scan fixture;
// the tests fill app.adc, which the live document reads through m_pAdc, then save, reopen or
// peak-hold those values. Documents opened from a file hold their own m_Adc, so a test can change
// the board afterwards and compare the two.
class AnalyzerDocTest : public ScanDocTest {
protected:
    // The base fixture comes up first and goes down last: the analyzer points at app.adc for its
    // whole life, so it is created after the base set-up and reset before the base tear-down.
    void SetUp() override {
        ScanDocTest::SetUp();
        analyzer = std::make_unique<CAnalyzerDoc>();
        ASSERT_TRUE(analyzer->OnNewDocument());
    }
    void TearDown() override {
        analyzer.reset();
        ScanDocTest::TearDown();
    }
    // One measured point in the live board: values and the valid flags.
    void Measure(bool spectra, bool time, i32 p = 3) {
        // The values go in first and the flags after them, so the flags passed by the test are the
        // ones that stand whatever the fill did.
        FillPointValues(app.adc, p);
        app.adc.m_bSpectraValid = spectra ? 1 : 0;
        app.adc.m_bTimeDataValid = time ? 1 : 0;
    }
    // Returns null when the file is refused, so callers can test the pointer itself. A refusal
    // that brings up a message needs a ModalScript set up before this call.
    std::unique_ptr<CAnalyzerDoc> OpenPoint(const std::string& path) {
        auto stored = std::make_unique<CAnalyzerDoc>();
        if (!stored->OnOpenDocument(path)) return nullptr;
        return stored;
    }
    std::unique_ptr<CAnalyzerDoc> analyzer;
};

// Both documents answer the same questions, but the live one looks at the board's flags and the
// stored one at those read from its file.
TEST_F(AnalyzerDocTest, LiveDocumentFollowsTheBoardStoredOneItsFile) {
    EXPECT_TRUE(analyzer->m_bLive);
    EXPECT_EQ(analyzer->m_pAdc, &app.adc);
    EXPECT_EQ(analyzer->m_nFileVersion, 1296);
    Measure(true, false);
    EXPECT_TRUE(analyzer->HasSpectrumData());
    EXPECT_FALSE(analyzer->HasTimeData());
    const std::string path = tempPath("flags.ptz");
    ASSERT_TRUE(analyzer->SaveAnalyzer(path));
    auto stored = OpenPoint(path);
    ASSERT_TRUE(stored);
    // Both flags are turned round after the save. A stored document that still looked at the board
    // would now report time data and no spectra.
    app.adc.m_bSpectraValid = 0;
    app.adc.m_bTimeDataValid = 1;
    EXPECT_TRUE(stored->HasSpectrumData());
    EXPECT_FALSE(stored->HasTimeData());
    EXPECT_FALSE(stored->HasTimeDomain());
    EXPECT_TRUE(analyzer->HasTimeDomain());
}

// One row of the round-trip table. The name also becomes the file name and the test's suffix, so
// it has to be unique and made of letters, digits and underscores. The peak flag is independent of
// the spectra flag: two_time_peak saves peaks beside time data alone.
struct PointCase {
    const char* name;
    bool twoChannels;
    bool spectra;
    bool time;
    bool peak;
};

class PointFileRoundTrip : public AnalyzerDocTest, public ::testing::WithParamInterface<PointCase> {};

// Checks the raw bytes first and the reopened document second, so that a mistake made alike in
// writing and reading still shows up as a wrong offset or word.
TEST_P(PointFileRoundTrip, WritesTheLayoutAndReadsBackEveryArray) {
    const PointCase& c = GetParam();
    ScanSettings s;
    s.twoChannels = c.twoChannels;
    ConfigureSettings(app.adc, s);
    Measure(c.spectra, c.time);
    // The peak run is left open on purpose: ending the last run clears m_bPeakHoldValid, and that
    // flag is expected back from the file.
    if (c.peak) {
        analyzer->BeginPeakHold(true);
        analyzer->UpdatePeakHold();
    }
    analyzer->m_Time = 1234567;
    const std::string path = tempPath(std::string(c.name) + ".ptz");
    ASSERT_TRUE(analyzer->SaveAnalyzer(path));

    const std::vector<u8> b = readFile(path);
    // The text is 28 characters long, and the rest of its 64-byte field up to 0x40 is zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 28), "Single Point Vibrometer Data");
    for (size_t i = 28; i < 0x40; ++i) ASSERT_EQ(b[i], 0);
    EXPECT_EQ(Get32(b, 0x44), 1296u);
    EXPECT_EQ(Get32(b, 0x48), 10002u);
    // The directory's length in bytes: nine 32-bit offsets, 9 * 4 = 36. They start at 0x5C and so
    // end at 0x5C + 0x24 = 0x80.
    EXPECT_EQ(Get32(b, 0x54), 36u);
    u32 dir[9];
    u32 sum = 0;
    // Adds up the offsets while collecting them. The sum is an unsigned 32-bit word that wraps on
    // overflow, and the file keeps it at 0x50.
    for (int i = 0; i < 9; ++i) sum += dir[i] = Get32(b, 0x5C + 4 * size_t(i));
    EXPECT_EQ(Get32(b, 0x50), sum);
    for (size_t i = 0x80; i < 0x100; ++i) ASSERT_EQ(b[i], 0);
    // The first record follows directly on the 256 bytes of header, directory and zero padding.
    EXPECT_EQ(dir[0], 0x100u);
    EXPECT_EQ(dir[3], 0u);
    // An offset of zero means that the part is absent, so these three entries tell which of
    // spectra, time data and peaks were saved.
    EXPECT_EQ(dir[6] != 0, c.spectra);
    EXPECT_EQ(dir[7] != 0, c.time);
    EXPECT_EQ(dir[8] != 0, c.peak);
    // The time stamp lies 24 bytes into the record at 0x100, the same place the time_stamp case
    // below overwrites.
    EXPECT_EQ(Get32(b, 0x100 + 24), 1234567u);

    auto stored = OpenPoint(path);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->m_bLive);
    EXPECT_EQ(stored->m_Time, 1234567);
    EXPECT_EQ(stored->m_Adc.IsTwoChannel(), c.twoChannels);
    if (c.spectra) {
        EXPECT_EQ(stored->m_Adc.m_spectraB, app.adc.m_spectraB);
        // Cross spectra need both channels, so they are compared only for a two-channel file.
        if (c.twoChannels) {
            EXPECT_EQ(stored->m_Adc.m_crossSpectra, app.adc.m_crossSpectra);
        }
    }
    if (c.time) {
        EXPECT_EQ(stored->m_Adc.m_timeB, app.adc.m_timeB);
    }
    EXPECT_EQ(stored->m_bPeakHoldValid, c.peak);
    if (c.peak) {
        EXPECT_EQ(stored->m_PeakSpectrumB, analyzer->m_PeakSpectrumB);
        EXPECT_EQ(stored->m_PeakPowerB, analyzer->m_PeakPowerB);
        if (c.twoChannels) {
            EXPECT_EQ(stored->m_PeakSpectrumA, analyzer->m_PeakSpectrumA);
            EXPECT_EQ(stored->m_PeakCross, analyzer->m_PeakCross);
        } else {
            // One channel: only the B arrays are stored.
            for (i32 l = 0; l < stored->m_PeakSpectrumA.GetSize(); ++l)
                EXPECT_EQ(stored->m_PeakSpectrumA[l].GetMagnitude(), 0.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PointFileRoundTrip,
                         ::testing::Values(PointCase{"one_spectra", false, true, false, false},
                                           PointCase{"one_spectra_peak", false, true, false, true},
                                           PointCase{"one_time", false, false, true, false},
                                           PointCase{"two_spectra_peak", true, true, false, true},
                                           PointCase{"two_both", true, true, true, false},
                                           PointCase{"two_time_peak", true, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Damages a good file in one place per case and checks whether it still opens and, if not, which
// message the user gets.
TEST_F(AnalyzerDocTest, HeaderAndDirectoryCases) {
    Measure(true, true);
    const std::string good = tempPath("cases.ptz");
    ASSERT_TRUE(analyzer->SaveAnalyzer(good));
    const std::vector<u8> bytes = readFile(good);
    // A message of 0 means that the file must still open without any message; another value is the
    // message expected with the refusal.
    struct Case {
        const char* name;
        std::function<void(std::vector<u8>&)> change;
        int message;
    };
    const Case cases[] = {
        {"behind_the_text", [](std::vector<u8>& b) { b[0x3F] = 'z'; b[29] = 'y'; }, 0},
        {"time_stamp", [](std::vector<u8>& b) { Put32(b, 0x100 + 24, 99); }, 0},
        {"program_mark", [](std::vector<u8>& b) { Put32(b, 0x100 + 28, 0x5221); }, kErrFileCorrupted},
        {"wrong_text", [](std::vector<u8>& b) { b[0] = 's'; }, kIdsUnknownFormat},
        {"wrong_sum", [](std::vector<u8>& b) { Put32(b, 0x40, Get32(b, 0x40) + 1); }, kErrFileCorrupted},
        {"newer_directory", [](std::vector<u8>& b) { Put32(b, 0x4C, 1297); }, kErrFileTooNew},
        {"directory_word_zero", [](std::vector<u8>& b) { Put32(b, 0x44, 0); }, kErrFileCorrupted},
        {"offset_past_the_end",
         [](std::vector<u8>& b) {
             // The stored sum is raised by the same amount as the offset. Otherwise the sum check
             // could refuse the file, and the case would not show that the offset itself is
             // checked.
             const u32 old = Get32(b, 0x5C + 4 * 6);
             Put32(b, 0x5C + 4 * 6, 0x7FFFFFF0);
             Put32(b, 0x50, Get32(b, 0x50) + (0x7FFFFFF0 - old));   // the directory's sum still fits
         },
         kErrFileCorrupted},
        {"truncated", [](std::vector<u8>& b) { b.resize(b.size() - 10); }, kErrFileCorrupted},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the good bytes, so changes do not add up from one
        // case to the next.
        std::vector<u8> changed = bytes;
        c.change(changed);
        const std::string path = tempPath(std::string(c.name) + ".ptz");
        writeFile(path, changed);
        plat::ModalScript script;
        if (c.message) script.answerMessage(plat::id::Ok, c.message);
        auto stored = std::make_unique<CAnalyzerDoc>();
        EXPECT_EQ(stored->OnOpenDocument(path), c.message == 0) << c.name;
        EXPECT_TRUE(script.ok()) << c.name;
    }
}

// A bandwidth whose line frequencies overflow (the stop frequency would be
// infinite) is refused when the file is opened, not carried into a copy.
TEST_F(AnalyzerDocTest, FileWithAnOverflowingBandwidthIsRefused) {
    Measure(true, false);
    // The bandwidth itself is finite, but twice its value, 1.91e308, is already beyond the largest
    // double of about 1.80e308. Saving accepts it; the refusal is expected on opening.
    app.adc.m_dBandwidth = 9.55e307;
    const std::string path = tempPath("overflow.ptz");
    ASSERT_TRUE(analyzer->SaveAnalyzer(path));
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, kErrFileCorrupted);
    EXPECT_FALSE(OpenPoint(path));
    EXPECT_TRUE(script.ok());
}

// Opening a second file into a document that already holds one must be all or nothing: on failure
// both the path and the spectra remain those of the first file.
TEST_F(AnalyzerDocTest, RefusedFileLeavesTheDocumentAsItWas) {
    Measure(true, false, 2);
    const std::string good = tempPath("keep.ptz");
    ASSERT_TRUE(analyzer->SaveAnalyzer(good));
    auto stored = OpenPoint(good);
    ASSERT_TRUE(stored);
    const CPolarFrameArray before = stored->m_Adc.m_spectraB;

    // Filled with 9 instead of 2 so that the second file carries other values; any of them
    // reaching the stored document would break the last comparison.
    Measure(true, false, 9);
    const std::string other = tempPath("other.ptz");
    ASSERT_TRUE(analyzer->SaveAnalyzer(other));
    std::vector<u8> bytes = readFile(other);
    bytes.resize(bytes.size() - 4);   // its spectra are cut short
    writeFile(other, bytes);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, kErrFileCorrupted);
    EXPECT_FALSE(stored->OnOpenDocument(other));
    EXPECT_EQ(stored->m_strPathName, good);
    EXPECT_EQ(stored->m_Adc.m_spectraB, before);
}

TEST_F(AnalyzerDocTest, FirstGenerationFileOpensWithoutGeneratorOrPeakHold) {
    // Header only: 256 bytes with the text, its checksum at 0x40 and version 1280 at 0x44. The
    // directory words stay zero and no record follows, yet the file has to open, with its peaks
    // and spectra reported as absent.
    std::vector<u8> bytes(0x100, 0);
    std::memcpy(bytes.data(), "Single Point Vibrometer Data", 28);
    Put32(bytes, 0x40, FileHeaderChecksum("Single Point Vibrometer Data"));
    Put32(bytes, 0x44, 1280);
    const std::string path = tempPath("first.ptz");
    writeFile(path, bytes);
    auto stored = OpenPoint(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_nFileVersion, 1280);
    EXPECT_FALSE(stored->m_bPeakHoldValid);
    EXPECT_FALSE(stored->HasSpectrumData());
}

// A save that fails part-way (a full disk) is reported; the file that was
// there before stays as it was, and a new one is not left half written.
TEST_F(AnalyzerDocTest, FailedSaveIsReportedAndLeavesTheFileAsItWas) {
    Measure(true, true);
    const std::vector<u8> earlier(4096, 0x5a);
    // Runs once without and once with a file at the target, as the two must end differently: no
    // file at all, or the earlier bytes unchanged.
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "over an earlier file" : "a new file");
        const std::string path = tempPath(fileThere ? "earlier.ptz" : "full.ptz");
        if (fileThere) writeFile(path, earlier);
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_FILE_WRITE_FAILED);
        bool saved = true;
        // 300 bytes leave room for the 256 bytes before the first record but not for the data. The
        // limit encloses the save alone, so the 4096-byte earlier file is written outside it.
        WithFileSizeLimit(300, [&] { saved = analyzer->SaveAnalyzer(path); });
        EXPECT_FALSE(saved);
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(std::filesystem::exists(path), fileThere);
        if (fileThere) {
            EXPECT_EQ(readFile(path), earlier);
        }
        // No partial file may stay behind under the temporary name either, whether or not the
        // target existed.
        EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    }
}

TEST_F(AnalyzerDocTest, SaveAnalyzerCommandChecksTheExtension) {
    Measure(true, false);
    analyzer->setTitle("Analyzer1");
    EXPECT_EQ(analyzer->ProposedAnalyzerName(), "Analyzer1.ptz");
    const std::string wrong = tempPath("point.txt");
    {
        plat::ModalScript script;
        // The dialog returns a .txt name; message 6033 must follow and nothing may be written
        // under that name.
        script.answerFile(wrong).answerMessage(plat::id::Ok, 6033);
        analyzer->OnFileSaveAnalyzer();
        EXPECT_TRUE(script.ok());
        ASSERT_FALSE(script.asked().empty());
        EXPECT_EQ(script.asked()[0].file.initialName, "Analyzer1.ptz");
        EXPECT_EQ(script.asked()[0].file.filter, "TAV Area Scan (*.ptz)|*.ptz||");
    }
    EXPECT_FALSE(std::filesystem::exists(wrong));
    // The upper-case extension shows that the check ignores case. No message is scripted here, as
    // none is expected.
    const std::string right = tempPath("point.PTZ");
    plat::ModalScript script;
    script.answerFile(right);
    analyzer->OnFileSaveAnalyzer();
    EXPECT_TRUE(std::filesystem::exists(right));
}

TEST_F(AnalyzerDocTest, ProposedNamesOfAreaDocuments) {
    doc->setTitle("scan.arz");
    // Selected points count from zero and the name counts from one, so {4, 7} gives _5_8.
    doc->m_SelectedPoint = {4, 7};
    EXPECT_EQ(doc->ProposedAnalyzerName(), "scan_5_8.ptz");
    doc->setTitle("plate.v2.arz");
    // With -1 there is no selected point and the suffix is dropped. Only the last extension is
    // replaced, so the dot inside "plate.v2" survives.
    doc->m_SelectedPoint = {-1, -1};
    EXPECT_EQ(doc->ProposedAnalyzerName(), "plate.v2.ptz");
}

// Peaks are chosen line by line on magnitude, and the winning element is kept whole, with its
// phase.
TEST_F(AnalyzerDocTest, PeakHoldKeepsTheLargerElement) {
    Measure(true, false);
    analyzer->BeginPeakHold(true);
    analyzer->UpdatePeakHold();
    ASSERT_TRUE(analyzer->m_bPeakHoldValid);
    const CPolarComplex first = analyzer->m_PeakSpectrumB[2];
    // Equal magnitude, another phase: the current element is taken.
    app.adc.m_spectraB[0][2] = CPolarComplex::FromPolar(first.GetMagnitude(), CAngle(0x1234));
    // Smaller at line 3, larger at line 4.
    const CPolarComplex line3 = analyzer->m_PeakSpectrumB[3];
    // Half the held magnitude must lose. The phase differs as well, so taking over only the new
    // angle would also fail the comparison.
    app.adc.m_spectraB[0][3] = CPolarComplex::FromPolar(line3.GetMagnitude() * 0.5f, CAngle(1));
    app.adc.m_spectraB[0][4] = CPolarComplex::FromPolar(1000.0f, CAngle(2));
    analyzer->UpdatePeakHold();
    EXPECT_EQ(analyzer->m_PeakSpectrumB[2], CPolarComplex::FromPolar(first.GetMagnitude(), CAngle(0x1234)));
    EXPECT_EQ(analyzer->m_PeakSpectrumB[3], line3);
    EXPECT_EQ(analyzer->m_PeakSpectrumB[4], CPolarComplex::FromPolar(1000.0f, CAngle(2)));

    // Nested runs: only the end of the last one clears the peaks' validity.
    analyzer->BeginPeakHold(true);
    // Two runs are open at this point, the one from the start of the test and the one just begun.
    // This call brings the count from 2 to 1 and the peaks stay valid; the next brings it to 0 and
    // clears them.
    analyzer->BeginPeakHold(false);
    EXPECT_TRUE(analyzer->m_bPeakHoldValid);
    analyzer->BeginPeakHold(false);
    EXPECT_FALSE(analyzer->m_bPeakHoldValid);
    EXPECT_EQ(analyzer->m_nPeakHoldCount, 0);
}

// Third octaves under peak hold: single spectral lines at band centres of a
// range that begins above 0 Hz; each band keeps the loudest level it saw,
// sqrt(power / 2) of the line inside it.
TEST_F(AnalyzerDocTest, PeakHoldKeepsTheLoudestLevelOfEveryThirdOctave) {
    ScanSettings s;
    s.stopFrequency = 1000.0;
    ConfigureSettings(app.adc, s);
    CAdc& a = app.adc;
    a.m_dRequestedStart = 100.0;
    // The start frequency is changed after ConfigureSettings, so the settings are validated and
    // the arrays allocated again before Measure fills them; the line and band counts used below
    // come from this step.
    a.ValidateSettings();
    a.AllocateDataArrays();
    ASSERT_GT(a.m_dActualStart, 50.0);
    ASSERT_GT(a.m_nThirdOctaveCount, 4);
    Measure(true, false);
    // The stored arrays begin at the start frequency, not at 0 Hz. This is the number of the first
    // stored line, rounded to the nearest, which has to be taken off every absolute line number.
    const i32 start = i32(a.m_dActualStart / a.m_dBandwidth * a.m_nFftLines + 0.5);
    const auto lineOf = [&](int band) {
        const double centre = std::pow(10.0, (a.m_nFirstThirdOctave + band) / 10.0);
        return i32(std::lround(a.m_nFftLines * centre / a.m_dBandwidth)) - start;
    };
    // Channel B holds one line of `power` in `band`; channel A is silent.
    const auto play = [&](int band, float power) {
        // Both channels are silenced before each call, so the only power in the record is the one
        // line set next, and an old band can keep its level only through the peak hold.
        for (i32 l = 0; l < a.m_nStoredLines; ++l) a.m_powerB[0][l] = a.m_powerA[0][l] = 0.0f;
        a.m_powerB[0][lineOf(band)] = power;
        analyzer->UpdatePeakHold();
    };
    // The two bands played lie two apart, so the one between them shows whether power leaks into a
    // neighbour. The count above 4 checked earlier keeps both indexes positive.
    const int high = a.m_nThirdOctaveCount - 1, lower = a.m_nThirdOctaveCount - 3;
    ASSERT_LT(lineOf(high), a.m_nStoredLines);
    analyzer->BeginPeakHold(true);
    // Starting the run already sizes the band array; the lambda below indexes it without a check
    // of its own.
    ASSERT_EQ(analyzer->m_PeakThirdOctaveB.GetSize(), a.m_nThirdOctaveCount);
    const auto peaks = [&] {
        return std::vector<float>{analyzer->m_PeakThirdOctaveB[high], analyzer->m_PeakThirdOctaveB[high - 1],
                                  analyzer->m_PeakThirdOctaveB[lower]};
    };
    // sqrt(8 / 2) = 2 in the top band. The later calls give sqrt(2 / 2) = 1, sqrt(0.5 / 2) = 0.5,
    // which loses to the held 2, and sqrt(32 / 2) = 4, which replaces it.
    play(high, 8.0f);
    EXPECT_EQ(peaks(), (std::vector<float>{2.0f, 0.0f, 0.0f}));
    play(lower, 2.0f);   // another band: the first keeps its level
    EXPECT_EQ(peaks(), (std::vector<float>{2.0f, 0.0f, 1.0f}));
    play(high, 0.5f);    // quieter: kept
    EXPECT_EQ(peaks(), (std::vector<float>{2.0f, 0.0f, 1.0f}));
    play(high, 32.0f);   // louder: taken
    EXPECT_EQ(peaks(), (std::vector<float>{4.0f, 0.0f, 1.0f}));
    for (i32 i = 0; i < analyzer->m_PeakThirdOctaveA.GetSize(); ++i) EXPECT_EQ(analyzer->m_PeakThirdOctaveA[i], 0.0f) << i;
    analyzer->BeginPeakHold(false);
}

// The arrays for channel A and the cross spectrum still exist with one channel, but an update must
// leave them at zero and fill only those of channel B.
TEST_F(AnalyzerDocTest, PeakHoldWithOneChannelLeavesTheOthersAtZero) {
    ScanSettings s;
    s.twoChannels = false;
    ConfigureSettings(app.adc, s);
    Measure(true, false);
    analyzer->BeginPeakHold(true);
    analyzer->UpdatePeakHold();
    EXPECT_GT(analyzer->m_PeakSpectrumB[0].GetMagnitude(), 0.0f);
    EXPECT_GT(analyzer->m_PeakPowerB[0], 0.0f);
    for (i32 l = 0; l < analyzer->m_PeakSpectrumA.GetSize(); ++l) {
        EXPECT_EQ(analyzer->m_PeakSpectrumA[l].GetMagnitude(), 0.0f);
        EXPECT_EQ(analyzer->m_PeakCross[l].GetMagnitude(), 0.0f);
        EXPECT_EQ(analyzer->m_PeakPowerA[l], 0.0f);
    }
}

TEST_F(AnalyzerDocTest, PeakHoldSurvivesALineCountChangeDuringARun) {
    Measure(true, false);
    analyzer->BeginPeakHold(true);   // sized for 8 lines
    ScanSettings s;
    s.stopFrequency = 20.0;          // the live record now has 4
    ConfigureSettings(app.adc, s);
    FillPointValues(app.adc, 1);
    analyzer->UpdatePeakHold();
    EXPECT_EQ(analyzer->m_PeakSpectrumB.GetSize(), 8);
    EXPECT_EQ(analyzer->m_PeakSpectrumB[3], app.adc.m_spectraB[0][3]);
    EXPECT_EQ(analyzer->m_PeakSpectrumB[7].GetMagnitude(), 0.0f);
}

TEST_F(AnalyzerDocTest, FirstLine) {
    // Start 5 Hz at 200 lines over 1 kHz: line 1.
    EXPECT_EQ(analyzer->GetFirstLine(), 1);
    // With fast scan on, the first line is the divider itself, here 13, instead of the one worked
    // out from the start frequency.
    app.adc.m_fastScan.m_bOn = 1;
    app.adc.m_fastScan.m_nDivider = 13;
    EXPECT_EQ(analyzer->GetFirstLine(), 13);
}

TEST_F(AnalyzerDocTest, FileInfoRequests) {
    // A live document has no file, so the name line reads None and the kind is 0. A stored point
    // file gives kind 3 and the area document at the end kind 2.
    CFileInfoRequest live = analyzer->GetFileInfoRequest();
    EXPECT_EQ(live.nameLine, "\tName:\tNone");
    EXPECT_EQ(live.fileKind, 0);
    EXPECT_TRUE(live.acquisitionData);
    EXPECT_TRUE(live.fourth);

    Measure(true, false);
    const std::string path = tempPath("info.ptz");
    ASSERT_TRUE(analyzer->SaveAnalyzer(path));
    auto stored = OpenPoint(path);
    ASSERT_TRUE(stored);
    const CFileInfoRequest point = stored->GetFileInfoRequest();
    EXPECT_EQ(point.nameLine, "\tName:\tinfo.ptz");
    EXPECT_EQ(point.fileKind, 3);
    EXPECT_TRUE(point.acquisitionData);

    int runs = 0;
    // The setter hands back the dialog installed before. The replacement counts its calls and
    // checks that it gets the stored document and its own request.
    auto installed = CAnalyzerDoc::SetFileInfoDialog([&](CAnalyzerDoc& d, const CFileInfoRequest& r) {
        ++runs;
        EXPECT_EQ(&d, stored.get());
        EXPECT_EQ(r.fileKind, 3);
    });
    stored->OnFileInfo();
    // Must happen before the test returns, because the replacement refers to the local variables
    // runs and stored.
    CAnalyzerDoc::SetFileInfoDialog(std::move(installed));   // the program's dialog for the other tests
    EXPECT_EQ(runs, 1);

    ASSERT_TRUE(StartScan(tempPath("info.arz"), 1, 1));
    EXPECT_EQ(doc->GetFileInfoRequest().fileKind, 2);
}

} // namespace
