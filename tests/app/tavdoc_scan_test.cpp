// Recording an area scan: the file's layout byte by byte, the size checks,
// the area averages, and the file a scan leaves at Stop, at the end, and when
// the program dies in the middle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "app/support/doc_fixture.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/system/clock.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {


float floatAt(const std::vector<u8>& bytes, size_t at) {
    float v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A chunk's whole size on disk: version word, header, body.
u32 chunkSize(const std::vector<u8>& bytes, size_t at) { return 24 + Get32(bytes, at + 20); }

class AreaScanFileTest : public ScanDocTest {
protected:
    // Starts an nx x ny scan in the fast or the normal mode into a file
    // named after `stem` and the mode; its path, empty if it did not start.
    std::string StartModeScan(const std::string& stem, bool fast, i32 nx, i32 ny) {
        ScanSettings settings;
        settings.fast = fast;
        ConfigureSettings(app.adc, settings);
        const std::string path = tempPath(stem + (fast ? "fast" : "normal") + ".arz");
        return StartScan(path, nx, ny) ? path : std::string();
    }
};

// 2 x 2 points, two channels, F = 1, L = 8, magnitude averaging.
TEST_F(AreaScanFileTest, GoldenLayoutOfASmallFftScan) {
    const std::string path = tempPath("golden.arz");
    ASSERT_TRUE(StartScan(path));
    const std::vector<u8> b = readFile(path);
    ASSERT_GT(b.size(), 0x100u);

    // Header: the 13 characters, zeros, the signed sum 0x3B3 at 0x40.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 13), "TAV 320 Files");
    for (size_t i = 13; i < 0x40; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(Get32(b, 0x40), 0x3B3u);

    // Directory at 0x44: 0x520 / 10001 / 0x510, fourteen summed offsets.
    EXPECT_EQ(Get32(b, 0x44), 0x520u);
    EXPECT_EQ(Get32(b, 0x48), 10001u);
    EXPECT_EQ(Get32(b, 0x4C), 0x510u);
    EXPECT_EQ(Get32(b, 0x54), 56u);
    EXPECT_EQ(Get32(b, 0x58), 56u);
    u32 dir[14];
    u32 sum = 0;
    for (int i = 0; i < 14; ++i) sum += dir[i] = Get32(b, 0x5C + 4 * size_t(i));
    EXPECT_EQ(Get32(b, 0x50), sum);
    for (size_t i = 0x5C + 56; i < 0x100; ++i) ASSERT_EQ(b[i], 0) << i;

    // Document information: the time unsummed, 21024 summed.
    EXPECT_EQ(dir[0], 0x100u);
    EXPECT_EQ(Get32(b, 0x100), 0x510u);
    EXPECT_EQ(Get32(b, 0x104), 10003u);
    EXPECT_EQ(Get32(b, 0x10C), 21024u);   // checksum
    EXPECT_EQ(Get32(b, 0x110), 8u);
    EXPECT_EQ(Get32(b, 0x11C), 21024u);

    // Records in table order, each directly behind the previous one, with
    // 10018 right after 10005; no lock-in record and no time area.
    const struct {
        int index;
        u32 id;
    } order[] = {{0, 10003}, {1, 10004}, {2, 10005}, {13, 10018}, {4, 10008}, {5, 10009}, {6, 10010},
                 {7, 10011}, {8, 10012}, {9, 10013}, {10, 10015}};
    for (size_t k = 0; k < std::size(order); ++k) {
        const u32 at = dir[order[k].index];
        ASSERT_NE(at, 0u) << order[k].index;
        EXPECT_EQ(Get32(b, at + 4), order[k].id) << order[k].index;
        if (k + 1 < std::size(order)) {
            EXPECT_EQ(at + chunkSize(b, at), dir[order[k + 1].index]) << order[k].index;
        }
    }
    EXPECT_EQ(dir[3], 0u);
    EXPECT_EQ(dir[11], 0u);

    // Area averages: count 0, weight 0, S = 8 x (6 + 6 + 4 + 4 + 6) = 208,
    // total 2 x S, five present arrays directly behind each other.
    const u32 avg = dir[8];
    const size_t f = avg + 24;
    EXPECT_EQ(Get32(b, avg + 16), 64u);
    EXPECT_EQ(Get32(b, f), 0u);
    EXPECT_EQ(floatAt(b, f + 4), 0.0f);
    EXPECT_EQ(Get32(b, f + 8), 208u);
    EXPECT_EQ(Get32(b, f + 12), 416u);
    const u32 pairs[5][2] = {{1, 0}, {1, 48}, {1, 96}, {1, 128}, {1, 160}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Get32(b, f + 16 + 8 * size_t(i)), pairs[i][0]) << i;
        EXPECT_EQ(Get32(b, f + 20 + 8 * size_t(i)), pairs[i][1]) << i;
    }
    EXPECT_EQ(Get32(b, f + 56), 0u);
    EXPECT_EQ(Get32(b, f + 60), 0u);
    EXPECT_EQ(Get32(b, avg + 20), 64u + 416u);

    // Spectrum area: layout S = 208 (B, A spectra, B, A power, cross), P =
    // (F + 1) x S = 416, then N x P = 1664 reserved bytes; the band area
    // offset is the end of the file.
    const u32 area = dir[10];
    EXPECT_EQ(Get32(b, area + 16), 48u);
    EXPECT_EQ(Get32(b, area + 24), 208u);
    EXPECT_EQ(Get32(b, area + 28), 416u);
    EXPECT_EQ(Get32(b, area + 20), 48u + 4u * 416u);
    EXPECT_EQ(dir[12], area + 24 + 48 + 4 * 416);
    EXPECT_EQ(dir[12], b.size());
    EXPECT_EQ(doc->m_nSpectraBase, i32(area + 24 + 48));
    ASSERT_EQ(app.lastFiles.size(), 1u);
    EXPECT_EQ(app.lastFiles[0], path);
}

TEST_F(AreaScanFileTest, SpectraOffReservesTimeDataAndHasNoAveragesOrBands) {
    ScanSettings s;
    s.spectra = false;
    ConfigureSettings(app.adc, s);
    const std::string path = tempPath("time.arz");
    ASSERT_TRUE(StartScan(path, 3, 1));
    const std::vector<u8> b = readFile(path);
    const u32 dirAt = 0x5C;
    EXPECT_EQ(Get32(b, dirAt + 4 * 8), 0u);
    EXPECT_EQ(Get32(b, dirAt + 4 * 10), 0u);
    EXPECT_EQ(Get32(b, dirAt + 4 * 12), 0u);
    const u32 area = Get32(b, dirAt + 4 * 11);
    const u32 q = u32(app.adc.m_nSamples) * 4 * 2;
    EXPECT_EQ(Get32(b, area + 24), q);
    EXPECT_EQ(b.size(), area + 24 + 20 + 3 * q);
}

TEST_F(AreaScanFileTest, FastScanHasNoDataAreaAndOneBandAroundTheCentre) {
    ScanSettings s;
    s.fast = true;
    ConfigureSettings(app.adc, s);
    app.adc.m_fastScan.m_fCentre = 1000.0f;
    app.adc.m_fastScan.m_nPercent = 10;
    const std::string path = tempPath("fast.arz");
    ASSERT_TRUE(StartScan(path, 1, 1));
    const std::vector<u8> b = readFile(path);
    for (int i : {8, 9, 10, 11}) EXPECT_EQ(Get32(b, 0x5C + 4 * size_t(i)), 0u) << i;
    EXPECT_EQ(Get32(b, 0x5C + 4 * 12), b.size());
    ASSERT_EQ(doc->m_Bands.GetSize(), app.adc.GetFrameSlots());
    EXPECT_FLOAT_EQ(doc->m_Bands[0].GetStart(), 950.0f);
    EXPECT_FLOAT_EQ(doc->m_Bands[0].GetEnd(), 1050.0f);

    // The point's value goes into the band, nothing into the file; Stop writes the band area.
    FillPointValues(app.adc, 0);
    doc->m_Grid.SetStatus(0, SPS_MEASURED);
    doc->StorePointResult(0);
    EXPECT_EQ(readFile(path).size(), b.size());
    doc->WriteScanResults();
    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    ASSERT_GE(stored->m_Bands.GetSize(), 1);
    EXPECT_FLOAT_EQ(stored->m_Bands[0].MagnitudeB()[0], app.adc.m_spectraB[0][0].GetMagnitude() * 0.70710677f);
}

TEST_F(AreaScanFileTest, LockInDirectory) {
    app.lockIn.m_dFrequency = 500.0;
    const std::string path = tempPath("lockin.arz");
    doc->SetGridSize(2, 1);
    doc->m_Grid.SetStatus(0, SPS_SELECTED);
    doc->m_Grid.SetStatus(1, SPS_SELECTED);
    plat::ModalScript script;
    script.answerFile(path);
    ASSERT_TRUE(doc->CreateLockInScanFile(nullptr, true));
    const std::vector<u8> b = readFile(path);
    u32 dir[14];
    for (int i = 0; i < 14; ++i) dir[i] = Get32(b, 0x5C + 4 * size_t(i));
    for (int i : {2, 4, 5, 8, 9, 10, 11, 13}) EXPECT_EQ(dir[i], 0u) << i;
    EXPECT_EQ(dir[0], 0x100u);
    EXPECT_EQ(Get32(b, dir[3] + 4), 10007u);
    EXPECT_EQ(Get32(b, dir[6] + 4), 10010u);
    EXPECT_EQ(Get32(b, dir[7] + 4), 10011u);
    EXPECT_EQ(dir[12], b.size());

    doc->m_Grid.SetStatus(0, SPS_MEASURED);
    doc->StorePolarValue(0, CPolarComplex::FromPolar(2.5f, CAngle(0x4000)));
    doc->WriteLockInScanResults();
    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_nSettingsOffset, 0);
    EXPECT_EQ(stored->m_Adc.m_nTriggerSource, 3);
    EXPECT_FALSE(stored->m_Adc.IsTwoChannel());
    EXPECT_DOUBLE_EQ(stored->m_Adc.m_calib.m_dFactorB, app.vib.m_nRange * 0.001);
    EXPECT_EQ(stored->m_Bands[0].SpectrumB()[0], CPolarComplex::FromPolar(2.5f, CAngle(0x4000)));
    // Behind the bands an empty third-octave array, as the document holds
    // it; the reader sizes it for the grid.
    CBinIStream in(path);
    CBandDataArray bands, thirds;
    i32 follows = 0;
    bands.Load(in, i32(dir[12]), &follows);
    ASSERT_EQ(follows, 1);
    thirds.Load(in, in.GetPosition(), nullptr);
    EXPECT_EQ(thirds.GetSize(), 0);
    EXPECT_EQ(thirds.GetPointsPerRecord(), 0);
    EXPECT_EQ(stored->m_ThirdOctaveBands.GetPointsPerRecord(), 2);
}

// --------------------------------------------------------------- size gates

struct SizeGate {
    const char* name;
    i32 nx, ny;
    u64 freeBytes;
    int question;     // 0: none; else the box asked (answered by `answer`)
    int answer;
    bool created;
};

class SizeGateTest : public ScanDocTest, public ::testing::WithParamInterface<SizeGate> {};

// 6400 lines, two channels, averaging: P = 6401 x 26 bytes; 20 x 20 points
// need about 78 MB, 150 x 150 points more than 2000 MB.
TEST_P(SizeGateTest, AsksOrRefusesByTheEstimate) {
    const SizeGate& g = GetParam();
    ScanSettings s;
    s.fftLines = 6400;
    s.frames = 0;
    s.stopFrequency = 1000.0;
    ConfigureSettings(app.adc, s);
    freeBytes = g.freeBytes;
    doc->SetGridSize(g.nx, g.ny);
    for (i32 i = 0; i < doc->m_Grid.GetCount(); ++i) doc->m_Grid.SetStatus(i, SPS_MEASURED_OVERRANGE);
    const std::string path = tempPath(std::string(g.name) + ".arz");
    plat::ModalScript script;
    const bool tooLarge = g.question == 6237;
    if (!tooLarge) script.answerFile(path);
    if (g.question) script.answerMessage(g.answer);
    EXPECT_EQ(doc->CreateAreaScanFile(nullptr, true), g.created);
    EXPECT_TRUE(script.ok());
    const auto& asked = script.asked();
    const bool boxAsked = !asked.empty() && asked.back().kind == plat::ModalScript::Kind::MessageBox;
    EXPECT_EQ(boxAsked, g.question != 0);
    if (g.question) {
        const std::string expectStart = g.question == 6237   ? "Required disk space:"
                                        : g.question == 6202 ? "There is not enough disk space"
                                                             : "Available disk space in drive /:";
        EXPECT_EQ(asked.back().text.rfind(expectStart, 0), 0u) << asked.back().text;
    }
    EXPECT_EQ(std::filesystem::exists(path), g.created);
    // Whatever the outcome, the selected points are back to "selected".
    EXPECT_EQ(doc->m_Grid.GetStatus(0), SPS_SELECTED);
}

constexpr u64 kLots = u64(1) << 40;
INSTANTIATE_TEST_SUITE_P(Gates, SizeGateTest,
                         ::testing::Values(SizeGate{"small", 2, 2, kLots, 0, 0, true},
                                           SizeGate{"small_no_room", 2, 2, 1000, 6202, plat::id::Ok, false},
                                           SizeGate{"large_yes", 20, 20, kLots, 6203, plat::id::Yes, true},
                                           SizeGate{"large_no", 20, 20, kLots, 6203, plat::id::No, false},
                                           SizeGate{"large_no_room", 20, 20, 60u << 20, 6202, plat::id::Ok, false},
                                           SizeGate{"too_large", 150, 150, kLots, 6237, plat::id::Ok, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AreaScanFileTest, EstimateAboveFiftyMegabytesAsksEvenWithFourTerabytesFree) {
    // A free-space count above 2^32 bytes must not wrap into "too little".
    freeBytes = u64(4) << 40;
    ScanSettings s;
    s.fftLines = 6400;
    s.frames = 0;
    s.stopFrequency = 1000.0;
    ConfigureSettings(app.adc, s);
    doc->SetGridSize(20, 20);
    for (i32 i = 0; i < doc->m_Grid.GetCount(); ++i) doc->m_Grid.SetStatus(i, SPS_SELECTED);
    plat::ModalScript script;
    script.answerFile(tempPath("huge_disk.arz")).answerMessage(plat::id::No);
    EXPECT_FALSE(doc->CreateAreaScanFile(nullptr, true));
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_NE(script.asked()[1].text.find("4194304 MB"), std::string::npos) << script.asked()[1].text;
}

// A failing disk query is reported with the folder and the cause the query
// met, whatever the folder answers by the time the message is shown.
TEST_F(AreaScanFileTest, FailingDiskQueryIsReportedWithItsOwnCause) {
    const struct {
        const char* name;
        bool realQuery;      // the platform's query, else one failing with `cause`
        std::errc cause;
        const char* folder;  // below the test's folder; nullptr: the test's folder
        const char* shown;
    } cases[] = {
        {"refused", false, std::errc::permission_denied, nullptr, "Permission denied"},
        {"too many links", false, std::errc::too_many_symbolic_link_levels, nullptr,
         "Too many levels of symbolic links"},
        {"no such folder", true, std::errc::io_error, "gone", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.realQuery) {
            CTavDoc::SetFreeSpaceQuery(nullptr);
        } else {
            CTavDoc::SetFreeSpaceQuery([cause = c.cause](const std::string&, std::error_code& failed) {
                failed = std::make_error_code(cause);
                return std::optional<u64>();
            });
        }
        std::string folder = std::filesystem::path(tempPath("x")).parent_path().string();
        if (c.folder) folder += std::string("/") + c.folder;
        plat::ModalScript script;
        script.answerFile(folder + "/nodisk.arz").answerMessage(plat::id::Ok);
        EXPECT_FALSE(doc->CreateAreaScanFile(nullptr, true));
        ASSERT_EQ(script.asked().size(), 2u);
        EXPECT_EQ(script.asked()[1].text, "Error occurred while accessing folder " + folder + ":\n" + c.shown +
                                              "\n\nMeasurement has been aborted.");
    }
}

TEST_F(AreaScanFileTest, CancelledDialogCreatesNothing) {
    plat::ModalScript script;
    script.answerFile(std::nullopt);
    doc->SetGridSize(2, 2);
    EXPECT_FALSE(doc->CreateAreaScanFile(nullptr, true));
    EXPECT_FALSE(doc->m_pOutFile);
}

TEST_F(AreaScanFileTest, GivenExistingPathAsksBeforeReplacing) {
    const std::string path = tempPath("exists.arz");
    writeFile(path, {1, 2, 3});
    doc->SetGridSize(1, 1);
    doc->m_Grid.SetStatus(0, SPS_SELECTED);
    doc->m_Grid.NumberSelected();
    plat::ModalScript script;
    script.answerMessage(plat::id::No);
    EXPECT_FALSE(doc->CreateAreaScanFile(path.c_str(), true));
    EXPECT_EQ(readFile(path).size(), 3u);
    EXPECT_NE(script.asked().at(0).text.find("already exist"), std::string::npos);
}

// ------------------------------------------------------------- area averages

TEST_F(AreaScanFileTest, AveragesAreWeightedByTheLevelOfThePoint) {
    ASSERT_TRUE(StartScan(tempPath("avg.arz"), 2, 1));
    MeasurePoint(0, 0, false);
    MeasurePoint(1, 3, true);
    EXPECT_EQ(doc->m_nAvgCount, 2);
    EXPECT_FLOAT_EQ(doc->m_fAvgWeightSum, 3.05f);

    // The expected means, computed here from the two points' values.
    CAdc p0(app.adc), p1(app.adc);
    FillPointValues(p0, 0);
    FillPointValues(p1, 1);
    doc->WriteScanResults();
    for (i32 f = 0; f < 2; ++f)
        for (i32 l = 0; l < 8; l += 7) {
            const float b = (0.05f * p0.m_spectraB[f][l].GetMagnitude() + 3.0f * p1.m_spectraB[f][l].GetMagnitude()) / 3.05f;
            EXPECT_NEAR(doc->m_AvgSpectrumB[f][l].GetMagnitude(), b, 1e-4f * b);
            const float pa = (0.05f * p0.m_powerA[f][l] + 3.0f * p1.m_powerA[f][l]) / 3.05f;
            EXPECT_NEAR(doc->m_AvgPowerA[f][l], pa, 1e-4f * pa);
            const float r0 = p0.m_spectraB[f][l].GetMagnitude() / p0.m_spectraA[f][l].GetMagnitude();
            const float r1 = p1.m_spectraB[f][l].GetMagnitude() / p1.m_spectraA[f][l].GetMagnitude();
            EXPECT_NEAR(doc->m_AvgRatio[f][l].GetMagnitude(), (0.05f * r0 + 3.0f * r1) / 3.05f, 1e-4f);
        }
}

// The sums only ever add magnitudes, so they stay at phase 0 and add as plain
// floats; a sum with a phase (a file's averages, continued) adds the real
// value in rectangular form.
TEST_F(AreaScanFileTest, AverageSumsAtPhaseZeroAddMagnitudesOthersAddInRectangularForm) {
    ASSERT_TRUE(StartScan(tempPath("phase.arz"), 2, 1));
    MeasurePoint(0, 1, false);
    const CPolarComplex plain = doc->m_AvgSpectrumB[0][3];
    ASSERT_EQ(plain.GetPhase().GetUnits(), 0);
    doc->m_AvgSpectrumB[0][2] = CPolarComplex::FromPolar(1.0f, CAngle(0x4000));   // +j
    doc->m_AvgRatio[0][2] = CPolarComplex::FromPolar(1.0f, CAngle(0x8000));        // -1
    FillPointValues(app.adc, 1);
    const float b2 = app.adc.m_spectraB[0][2].GetMagnitude(), a2 = app.adc.m_spectraA[0][2].GetMagnitude();
    const float b3 = app.adc.m_spectraB[0][3].GetMagnitude();
    doc->AccumulateAreaAverages(2);

    EXPECT_EQ(doc->m_AvgSpectrumB[0][3], CPolarComplex::FromPolar(plain.GetMagnitude() + 2.0f * b3, CAngle(0)));
    // j + 2 b2: magnitude and phase of the sum in the complex plane.
    const CPolarComplex sum = doc->m_AvgSpectrumB[0][2];
    EXPECT_NEAR(sum.GetMagnitude(), std::hypot(2.0f * b2, 1.0f), 1e-3f);
    EXPECT_NEAR(sum.GetPhase().GetDegrees(), std::atan2(1.0, 2.0 * b2) * 180.0 / M_PI, 0.05);
    // -1 + 2 b2 / a2 (= 3): back on the positive real axis.
    const CPolarComplex ratio = doc->m_AvgRatio[0][2];
    EXPECT_NEAR(ratio.GetMagnitude(), 2.0f * b2 / a2 - 1.0f, 1e-3f);
    EXPECT_LE(std::abs(i16(ratio.GetPhase().GetUnits())), 8);
}

TEST_F(AreaScanFileTest, ZeroReferenceAtALineLeavesTheRatioButCountsThePoint) {
    ASSERT_TRUE(StartScan(tempPath("ratio.arz"), 2, 1));
    MeasurePoint(0, 2, false);
    const CPolarComplex before = doc->m_AvgRatio[0][3];
    FillPointValues(app.adc, 1);
    app.adc.m_spectraA[0][3] = CPolarComplex::FromPolar(0.0f, CAngle(0));
    doc->AccumulateAreaAverages(2);
    EXPECT_EQ(doc->m_AvgRatio[0][3], before);
    EXPECT_NE(doc->m_AvgRatio[0][4], before);
    EXPECT_EQ(doc->m_nAvgCount, 2);
    EXPECT_FLOAT_EQ(doc->m_fAvgWeightSum, 4.0f);
}

TEST_F(AreaScanFileTest, StopContinueEndGivesTheMeansOverBothRuns) {
    const std::string path = tempPath("resume.arz");
    ASSERT_TRUE(StartScan(path, 3, 1));
    MeasurePoint(0, 1, false);
    doc->WriteScanResults();   // Stop
    doc->ApplyScaleFactor();   // Continue
    MeasurePoint(1, 1, false);
    MeasurePoint(2, 2, true);
    doc->WriteScanResults();   // end

    CAdc p[3] = {app.adc, app.adc, app.adc};
    for (i32 i = 0; i < 3; ++i) FillPointValues(p[i], i);
    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_nAvgCount, 3);
    EXPECT_FLOAT_EQ(stored->m_fAvgWeightSum, 4.0f);
    const float mean = (p[0].m_powerB[1][5] + p[1].m_powerB[1][5] + 2.0f * p[2].m_powerB[1][5]) / 4.0f;
    EXPECT_NEAR(stored->m_AvgPowerB[1][5], mean, 1e-5f * mean);
}

// ------------------------------------------------- points and the file on disk

TEST_F(AreaScanFileTest, FileWrittenPointByPointReadsBackEveryPoint) {
    const std::string path = tempPath("points.arz");
    ASSERT_TRUE(StartScan(path, 3, 2));
    for (i32 p = 0; p < 6; ++p) MeasurePoint(p, 5 + p, p % 3 == 2);
    doc->WriteScanResults();

    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->m_Grid.GetCount(), 6);
    for (i32 p = 0; p < 6; ++p) {
        EXPECT_EQ(stored->m_Grid.GetStatus(p), u16(SPS_MEASURED | u16(SPS_HAS_DATA))) << p;
        EXPECT_EQ(stored->m_Grid.Record(p).level, u16((5 + p) << 8)) << p;
        stored->m_Adc.ReadPointSpectra(*stored->m_pInFile, stored->m_nSpectraBase, stored->m_Grid.GetMeasurementIndex(p));
        CAdc expected(app.adc);
        FillPointValues(expected, p);
        EXPECT_EQ(stored->m_Adc.m_spectraB, expected.m_spectraB) << p;
        EXPECT_EQ(stored->m_Adc.m_spectraA, expected.m_spectraA) << p;
        EXPECT_EQ(stored->m_Adc.m_powerA, expected.m_powerA) << p;
        EXPECT_FLOAT_EQ(stored->m_FrameRms[1].MagnitudeA()[p], expected.m_rmsA[1]) << p;
    }
}

TEST_F(AreaScanFileTest, SyncWritesAtRowEndsAndAfterTenSecondsOnly) {
    plat::Clock::setVirtual(true, plat::Clock::fromMs(5000));
    const i64 t0 = plat::Clock::now();
    ASSERT_TRUE(StartScan(tempPath("sync.arz"), 4, 1));
    plat::Clock::setVirtual(false);
    FillPointValues(app.adc, 0);
    doc->StorePointResult(0);
    EXPECT_FALSE(doc->SyncScanFile(false, t0 + plat::Clock::fromMs(9999)));
    EXPECT_TRUE(doc->SyncScanFile(false, t0 + plat::Clock::fromMs(10000)));
    EXPECT_FALSE(doc->SyncScanFile(false, t0 + plat::Clock::fromMs(15000)));
    EXPECT_TRUE(doc->SyncScanFile(true, t0 + plat::Clock::fromMs(15001)));
    EXPECT_FALSE(doc->SyncScanFile(false, t0 + plat::Clock::fromMs(25000)));
    EXPECT_TRUE(doc->SyncScanFile(false, t0 + plat::Clock::fromMs(25001)));
}

TEST_F(AreaScanFileTest, CopyTakenAfterAnUpdateOpensWithThePointsStoredBeforeIt) {
    const std::string path = tempPath("copy.arz");
    ASSERT_TRUE(StartScan(path, 3, 2));
    // Row 0 ends with an update; the first point of row 1 follows without one.
    MeasurePoint(0, 4, false);
    MeasurePoint(1, 4, false);
    MeasurePoint(2, 4, true);
    MeasurePoint(3, 4, false);
    // The file as the disk has it now: what a killed program leaves.
    const std::string copy = tempPath("copy_after_update.arz");
    std::filesystem::copy_file(path, copy);

    auto stored = OpenStored(copy);
    ASSERT_TRUE(stored);
    for (i32 p = 0; p < 3; ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p), u16(SPS_MEASURED | u16(SPS_HAS_DATA))) << p;
    for (i32 p = 3; p < 6; ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p), SPS_SELECTED) << p;
    EXPECT_EQ(stored->m_nAvgCount, 3);
    EXPECT_FLOAT_EQ(stored->m_fAvgWeightSum, 12.0f);
    CAdc expected(app.adc);
    FillPointValues(expected, 2);
    stored->m_Adc.ReadPointSpectra(*stored->m_pInFile, stored->m_nSpectraBase, 2);
    EXPECT_EQ(stored->m_Adc.m_spectraB, expected.m_spectraB);
    // The running document's sums were not turned into means by the update.
    EXPECT_FLOAT_EQ(doc->m_fAvgWeightSum, 16.0f);
    EXPECT_NEAR(doc->m_AvgPowerB[0][0], 4.0f * (1 + 4 + 9 + 16), 1e-3f);
}

TEST_F(AreaScanFileTest, FileOfAScanThatNeverReachedAnUpdateStillOpens) {
    const std::string path = tempPath("early.arz");
    ASSERT_TRUE(StartScan(path, 2, 2));
    FillPointValues(app.adc, 0);
    doc->StorePointResult(0);
    const std::string copy = tempPath("early_copy.arz");
    std::filesystem::copy_file(path, copy);
    auto stored = OpenStored(copy);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_Grid.GetStatus(0), SPS_SELECTED);
    EXPECT_EQ(stored->m_Bands.GetSize(), 0);
}

TEST_F(AreaScanFileTest, FailedPointWriteLeavesThePointUnmeasuredAndTheFileReadable) {
    const std::string path = tempPath("fail.arz");
    ASSERT_TRUE(StartScan(path, 2, 2));
    MeasurePoint(0, 4, false);
    MeasurePoint(1, 4, true);   // row end: the file is brought up to date
    // The file goes away under the document (a removed disk).
    doc->m_pOutFile->Close();
    FillPointValues(app.adc, 2);
    doc->m_Grid.SetStatus(2, SPS_MEASURED);
    try {
        doc->StorePointResult(2);
        ADD_FAILURE() << "a failed write must be reported";
    } catch (const plat::ErrorId& e) {
        EXPECT_EQ(e.id(), IDS_SCAN_FILE_WRITE_FAILED);
    }
    EXPECT_EQ(doc->m_Grid.GetStatus(2), SPS_SELECTED);
    EXPECT_THROW(doc->SyncScanFile(true, 0), plat::ErrorId);
    EXPECT_THROW(doc->WriteScanResults(), plat::ErrorId);

    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_Grid.GetStatus(1) & SPS_VALID, SPS_VALID);
    EXPECT_EQ(stored->m_Grid.GetStatus(2), SPS_SELECTED);
}

// The end of a scan writes its averages and per-frame RMS values again,
// several write buffers each here, as new copies beside the ones the last
// update wrote. A write that ends part-way into the new copy (the file may
// not grow past two write buffers into it) leaves the file naming the last
// update's copy: the file opens with its points and that record.
TEST_F(AreaScanFileTest, ARecordWrittenAgainAndCutShortKeepsTheLastUpdatesCopy) {
    constexpr u32 kWriteBuffer = 64 * 1024;
    constexpr u32 kCut = 2 * kWriteBuffer;
    const struct {
        const char* name;
        ScanSettings settings;
        i32 side;
        bool averages;   // the averages cut short, else the per-frame RMS values
    } cases[] = {
        {"per-frame RMS of 64 x 64 points", {.frames = 8}, 64, false},
        {"averages of 3200 lines", {.frames = 4, .fftLines = 3200, .stopFrequency = 1000.0}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigureSettings(app.adc, c.settings);
        const std::string path = tempPath(std::string(c.averages ? "averages" : "rms") + "_cut.arz");
        ASSERT_TRUE(StartScan(path, c.side, c.side));
        const i32 points = c.side * c.side;
        for (i32 p = 0; p < points; ++p) MeasurePoint(p, 1, (p + 1) % c.side == 0);
        const i32 entry = c.averages ? CTavDoc::DIR_AVERAGES : CTavDoc::DIR_FRAME_RMS;
        // Where the end of the scan puts the new copy: seen in a child
        // process that writes it, the file then put back as it was.
        const std::vector<u8> before = readFile(path);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            doc->WriteScanResults();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const u32 copy = Get32(readFile(path), 0x5C + 4 * size_t(entry));
        {
            std::ofstream back(path, std::ios::binary | std::ios::trunc);
            back.write(reinterpret_cast<const char*>(before.data()), std::streamsize(before.size()));
        }
        ASSERT_NE(copy, doc->m_Directory[entry]);
        WithFileSizeLimit(copy + kCut, [&] { EXPECT_THROW(doc->WriteScanResults(), plat::ErrorId); });

        auto stored = OpenStored(path);
        EXPECT_TRUE(stored);
        if (!stored) continue;
        EXPECT_NE(stored->m_nSpectraBase, 0);
        EXPECT_EQ(stored->m_Grid.GetStatus(points - 1) & SPS_VALID, SPS_VALID);
        EXPECT_EQ(stored->m_bFrameRms, 1);
        for (i32 k = 0; k < CTavDoc::AVG_COUNT; ++k) EXPECT_EQ(stored->m_AvgPresent[k], 1) << k;
    }
}

TEST_F(AreaScanFileTest, FullDiskAtTheEndIsReportedAndTheFileStillOpens) {
    const std::string path = tempPath("full.arz");
    ASSERT_TRUE(StartScan(path, 2, 2));
    // Within the first ten seconds and one row: no update yet.
    for (i32 p = 0; p < 4; ++p) MeasurePoint(p, 4, false, plat::Clock::now());
    // The data areas are reserved; the records written anew need more room,
    // which the disk no longer has: the file keeps them as they were.
    WithFileSizeLimit(std::filesystem::file_size(path), [&] {
        try {
            doc->WriteScanResults();
            ADD_FAILURE() << "a failed write must be reported";
        } catch (const plat::ErrorId& e) {
            EXPECT_EQ(e.id(), IDS_SCAN_FILE_WRITE_FAILED);
        }
    });
    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    for (i32 p = 0; p < 4; ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p), SPS_SELECTED) << p;
    EXPECT_EQ(stored->m_nAvgCount, 0);
}

// The program killed in the middle of a scan: a child process records, the
// parent kills it with SIGKILL after a row ended and one more point was stored.
TEST_F(AreaScanFileTest, ScanKilledInTheMiddleOpensWithThePointsOfTheLastUpdate) {
    const std::string path = tempPath("killed.arz");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        if (!StartScan(path, 3, 2)) _exit(2);
        try {
            for (i32 p = 0; p < 3; ++p) MeasurePoint(p, 7, p == 2);
            MeasurePoint(3, 7, false);
            MeasurePoint(4, 7, false);
        } catch (...) {
            _exit(3);
        }
        const char done = 1;
        if (write(ready[1], &done, 1) != 1) _exit(4);
        for (;;) pause();
    }
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    for (i32 p = 0; p < 3; ++p) {
        EXPECT_EQ(stored->m_Grid.GetStatus(p) & SPS_VALID, SPS_VALID) << p;
        stored->m_Adc.ReadPointSpectra(*stored->m_pInFile, stored->m_nSpectraBase, p);
        CAdc expected(app.adc);
        FillPointValues(expected, p);
        EXPECT_EQ(stored->m_Adc.m_spectraB, expected.m_spectraB) << p;
        EXPECT_FLOAT_EQ(stored->m_FrameRms[0].MagnitudeB()[p], expected.m_rmsB[0]) << p;
    }
    for (i32 p = 3; p < 6; ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p), SPS_SELECTED) << p;
    EXPECT_EQ(stored->m_nAvgCount, 3);
}

TEST_F(AreaScanFileTest, LockInScanFileIsKeptCurrentToo) {
    const std::string path = tempPath("lockin_sync.arz");
    doc->SetGridSize(2, 2);
    for (i32 p = 0; p < 4; ++p) doc->m_Grid.SetStatus(p, SPS_SELECTED);
    plat::ModalScript script;
    script.answerFile(path);
    ASSERT_TRUE(doc->CreateLockInScanFile(nullptr, true));
    for (i32 p = 0; p < 3; ++p) {
        doc->m_Grid.SetStatus(p, SPS_MEASURED);
        doc->StorePolarValue(p, CPolarComplex::FromPolar(1.0f + float(p), CAngle(u16(100 * p))));
        doc->SyncScanFile(p == 1, 0);
    }
    const std::string copy = tempPath("lockin_sync_copy.arz");
    std::filesystem::copy_file(path, copy);
    auto stored = OpenStored(copy);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_Grid.GetStatus(1) & SPS_VALID, SPS_VALID);
    EXPECT_EQ(stored->m_Grid.GetStatus(2), SPS_SELECTED);
    ASSERT_GE(stored->m_Bands.GetSize(), 1);
    EXPECT_EQ(stored->m_Bands[0].SpectrumB()[1], CPolarComplex::FromPolar(2.0f, CAngle(100)));
}

TEST_F(AreaScanFileTest, OneChannelAveragesRecordPlacesTheAbsentArraysWithoutRoom) {
    ScanSettings s;
    s.twoChannels = false;
    s.frames = 0;
    ConfigureSettings(app.adc, s);
    const std::string path = tempPath("one_channel.arz");
    ASSERT_TRUE(StartScan(path, 2, 1));
    const std::vector<u8> b = readFile(path);
    const size_t f = Get32(b, 0x5C + 4 * 8) + 24;
    // S = 8 x 6 (spectrum B) + 8 x 4 (power B); one frame slot.
    EXPECT_EQ(Get32(b, f + 8), 80u);
    EXPECT_EQ(Get32(b, f + 12), 80u);
    const u32 pairs[5][2] = {{1, 0}, {0, 48}, {1, 48}, {0, 80}, {0, 80}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Get32(b, f + 16 + 8 * size_t(i)), pairs[i][0]) << i;
        EXPECT_EQ(Get32(b, f + 20 + 8 * size_t(i)), pairs[i][1]) << i;
    }
    MeasurePoint(0, 1, false);
    MeasurePoint(1, 2, true);
    doc->WriteScanResults();
    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_AvgPresent[CTavDoc::AVG_SPECTRUM_A], 0);
    EXPECT_EQ(stored->m_AvgPresent[CTavDoc::AVG_POWER_B], 1);
    EXPECT_EQ(stored->m_nAvgCount, 2);
}

} // namespace

// ------------------------------------------- the fill of the file's updates

namespace {

// The values of the fill that a file update writes for one kind of scan:
// the per-frame RMS of a normal scan, the band value of a fast scan.
struct FillCase {
    const char* name;
    bool fast;
};

const CFloatArray& FilledValues(CTavDoc& doc, bool fast) {
    return fast ? doc.m_Bands[0].MagnitudeB() : doc.m_FrameRms[0].MagnitudeB();
}

// The scan file at `path` (opened from a copy at `copy`, as the scan goes
// on) holds what a Stop would write for the values, the document's own
// filled, and for the records.
void ExpectFileAsStop(const std::string& path, const std::string& copy, CTavDoc& doc, bool fast, i32 points) {
    std::filesystem::remove(copy);
    std::filesystem::copy_file(path, copy);
    auto stored = OpenStored(copy);
    ASSERT_TRUE(stored);
    CBandDataArray expected(fast ? doc.m_Bands : doc.m_FrameRms);
    expected.InterpolateUnmeasured(doc.m_Grid);
    const CFloatArray& want = expected[0].MagnitudeB();
    const CFloatArray& got = FilledValues(*stored, fast);
    ASSERT_EQ(got.GetSize(), points);
    for (i32 p = 0; p < points; ++p) EXPECT_EQ(got[p], want[p]) << "point " << p;
    // (Opening marks the points whose data the file holds.)
    for (i32 p = 0; p < points; ++p)
        EXPECT_EQ(stored->m_Grid.Record(p).status & ~SPS_HAS_DATA, doc.m_Grid.Record(p).status) << p;
}

} // namespace

// The farthest source a fill takes lies four steps away along a row or a
// column. An unmeasured point with three such sources (above, left, below)
// gets its fourth, four steps to its right in its own row, at the update
// after that point was measured.
TEST_F(AreaScanFileTest, AFillGetsItsSourceFromFourStepsAwayAtTheNextUpdate) {
    const i32 nx = 12, ny = 9;
    const std::string path = tempPath("fill_reach.arz");
    ASSERT_TRUE(StartScan(path, nx, ny));
    const auto fileValue = [&](i32 p) {
        const std::string copy = tempPath("fill_reach_copy.arz");
        std::filesystem::remove(copy);
        std::filesystem::copy_file(path, copy);
        auto stored = OpenStored(copy);
        return stored ? stored->m_FrameRms[0].MagnitudeB()[p] : -1.0f;
    };
    const auto at = [nx](i32 x, i32 y) { return y * nx + x; };
    for (const i32 p : {at(4, 0), at(0, 4), at(4, 8)}) MeasurePoint(p, 5, true);
    const i32 target = at(4, 4);
    EXPECT_EQ(fileValue(target), 0.0f);
    MeasurePoint(at(8, 4), 5, true);
    CBandDataArray expected(doc->m_FrameRms);
    expected.InterpolateUnmeasured(doc->m_Grid);
    EXPECT_NE(expected[0].MagnitudeB()[target], 0.0f);
    EXPECT_EQ(fileValue(target), expected[0].MagnitudeB()[target]);
    // A stored point marked over-range afterwards, with no valid point near
    // it, reads as cleared, though the document keeps its value.
    doc->m_Grid.Record(at(4, 0)) = ScanPointRecord{SPS_MEASURED_OVERRANGE, 0, 0};
    MeasurePoint(at(11, 8), 5, true);
    EXPECT_NE(doc->m_FrameRms[0].MagnitudeB()[at(4, 0)], 0.0f);
    EXPECT_EQ(fileValue(at(4, 0)), 0.0f);
}

// A row end updates the file as a Stop would write it at that moment: the
// measured points, the unmeasured ones near them filled from one of them,
// and those with no valid point within four rows or columns cleared. The
// rows scanned since the last update change the fill of the rows around
// them only; a point that turns invalid without a new value (an over-range
// mark) is filled from its neighbours at the next update.
TEST_F(AreaScanFileTest, RowEndUpdatesFillNearPointsAndClearFarOnes) {
    for (const FillCase c : {FillCase{"normal scan", false}, FillCase{"fast scan", true}}) {
        SCOPED_TRACE(c.name);
        const i32 nx = 10, ny = 12;
        const std::string path = StartModeScan("fill_", c.fast, nx, ny);
        ASSERT_FALSE(path.empty());
        const auto measureRows = [&](i32 from, i32 to) {
            for (i32 y = from; y < to; ++y)
                for (i32 x = 0; x < nx; ++x) MeasurePoint(y * nx + (y % 2 == 0 ? x : nx - 1 - x), 5, x == nx - 1);
        };
        const auto expectFileAsStop = [&](const char* when) {
            SCOPED_TRACE(when);
            ExpectFileAsStop(path, tempPath("fill_copy.arz"), *doc, c.fast, nx * ny);
        };
        const auto valueAt = [&](i32 x, i32 y) {
            const std::string copy = tempPath("fill_copy.arz");
            std::filesystem::remove(copy);
            std::filesystem::copy_file(path, copy);
            auto stored = OpenStored(copy);
            return stored ? FilledValues(*stored, c.fast)[y * nx + x] : -1.0f;
        };
        const CFloatArray& own = FilledValues(*doc, c.fast);

        measureRows(0, 3);
        expectFileAsStop("after three rows");
        // Right below the scanned rows: the value of a measured point nearby.
        const float below = valueAt(4, 3);
        bool fromNeighbour = false;
        for (i32 y = 0; y < 3; ++y)
            for (i32 x = 0; x < nx; ++x) fromNeighbour = fromNeighbour || (below == own[y * nx + x] && std::abs(x - 4) <= 4 && below != 0);
        EXPECT_TRUE(fromNeighbour) << below;
        // Five rows and more below them: no source within reach.
        for (i32 y = 7; y < ny; ++y) EXPECT_EQ(valueAt(3, y), 0.0f) << y;

        measureRows(3, 6);
        expectFileAsStop("after six rows");
        EXPECT_NE(valueAt(3, 7), 0.0f);

        // Marked over-range after it was stored: at the next update the
        // point reads as a neighbour's value, not its own.
        const i32 marked = 1 * nx + 5;
        const float before = own[marked];
        doc->m_Grid.Record(marked) = ScanPointRecord{SPS_MEASURED_OVERRANGE, 0, 0};
        measureRows(6, 7);
        expectFileAsStop("after a point turned invalid");
        EXPECT_NE(valueAt(5, 1), before);

        doc->WriteScanResults();
        doc.reset();
        doc = std::make_unique<CTavDoc>();
        ASSERT_TRUE(doc->OnNewDocument());
    }
}

// A scan along the columns: each column end updates the file as a Stop would
// write it, though a column's records lie far apart in the file; a record
// changed elsewhere meanwhile (a point deselected far from the column) is
// written at the next update too.
TEST_F(AreaScanFileTest, ColumnEndUpdatesWriteTheFileAsAStopWould) {
    for (const FillCase c : {FillCase{"normal scan", false}, FillCase{"fast scan", true}}) {
        SCOPED_TRACE(c.name);
        const i32 nx = 8, ny = 7;
        const std::string path = StartModeScan("columns_", c.fast, nx, ny);
        ASSERT_FALSE(path.empty());
        const auto measureColumn = [&](i32 x) {
            for (i32 k = 0; k < ny; ++k) MeasurePoint((x % 2 == 0 ? k : ny - 1 - k) * nx + x, 5, k == ny - 1);
        };
        const auto expectFileAsStop = [&](const char* when) {
            SCOPED_TRACE(when);
            ExpectFileAsStop(path, tempPath("columns_copy.arz"), *doc, c.fast, nx * ny);
        };
        for (i32 x = 0; x < 3; ++x) measureColumn(x);
        expectFileAsStop("after three columns");
        doc->m_Grid.SetStatus((ny - 1) * nx + nx - 1, 0);
        measureColumn(3);
        expectFileAsStop("after a far point was deselected");

        doc->WriteScanResults();
        doc.reset();
        doc = std::make_unique<CTavDoc>();
        ASSERT_TRUE(doc->OnNewDocument());
    }
}
