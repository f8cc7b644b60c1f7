// Area scans on the simulated station, run through the program's commands on
// the virtual clock: the file a scan writes against the plate model, Stop,
// Continue and Remeasure around a trigger time-out, fast scan, a full disk,
// a program killed in the middle, and the faults of the scan tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "acquisition/adcboard.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/doc_fixture.h"
#include "app/support/scan_bench.h"
#include "app/tavdoc.h"
#include "platform/system/clock.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/rig.h"
#include "simulator/sim_instruments.h"
#include "simulator/sim_pc430.h"
#include "simulator/sim_vibrometer.h"
#include "simulator/excitation.h"
#include "simulator/station.h"
#include "support/killed_child.h"
#include "support/test_files.h"

using plat::Clock;

namespace {

using AreaScanTest = ScanTest;

constexpr int kLevelInside = 40;   // the simulated vibrometer's level on the plate

// Channel B over channel A at line j of point p of a stored scan.
double storedRatio(CTavDoc& stored, int p, int j) {
    CAdc& adc = stored.m_Adc;
    adc.ReadPointSpectra(*stored.m_pInFile, stored.m_nSpectraBase, stored.m_Grid.GetMeasurementIndex(p));
    return adc.m_spectraB[0][j].GetMagnitude() / adc.m_spectraA[0][j].GetMagnitude();
}

// Modal assurance criterion of two real shapes.
double mac(const std::vector<double>& a, const std::vector<double>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    return ab * ab / (aa * bb);
}

TEST_F(AreaScanTest, FiveByFourScanStoresTheModelsResponseAtEveryPoint) {
    EnterAcquisition(false, 5, 4);
    Configure(FftSetup{});
    Excite();
    const std::string path = tempPath("scan.arz");
    ASSERT_TRUE(RunScan(path));
    EXPECT_EQ(app->MeasureState, 1);
    EXPECT_TRUE(app->m_bScanFinished);
    EXPECT_FALSE(app->m_bScanStopped);
    ASSERT_EQ(plat::beepLog().size(), 1u);
    EXPECT_EQ(plat::beepLog()[0], (plat::Beep{1000, 600}));
    // Every point's marker was drawn, in serpentine order along Y (the
    // default main direction): down the first column, up the second...
    const std::vector<int> order = {0, 5, 10, 15, 16, 11, 6, 1, 2, 7, 12, 17, 18, 13, 8, 3, 4, 9, 14, 19};
    std::vector<int> firstMarks;
    for (int m : markers)
        if (firstMarks.empty() || firstMarks.back() != m) firstMarks.push_back(m);
    EXPECT_EQ(firstMarks, order);

    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    for (int p = 0; p < nx * ny; ++p) {
        const ScanPointRecord& r = stored->m_Grid.Record(p);
        EXPECT_EQ(r.status & ~SPS_HAS_DATA, SPS_MEASURED) << p;
        EXPECT_EQ(r.count, 2) << p;
        EXPECT_EQ(r.level, kLevelInside << 8) << p;
    }
    // The area averages: every point once, weighted with its own level.
    EXPECT_EQ(stored->m_nAvgCount, nx * ny);
    EXPECT_FLOAT_EQ(stored->m_fAvgWeightSum, float(nx * ny * kLevelInside));

    // At each mode's line every point holds the model's response, so the
    // mode's shape appears in its band.
    const double df = LineSpacing();
    const int first = int(std::lround(stored->m_Adc.m_dActualStart / df));
    int modes = 0;
    for (const sim::Mode& mode : sim::rig().modes()) {
        if (mode.frequency > 950) break;
        SCOPED_TRACE(testing::Message() << "mode " << mode.m << "," << mode.n);
        const int k = int(std::lround(mode.frequency / df));
        std::vector<double> measured, model;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                measured.push_back(storedRatio(*stored, y * nx + x, k - first));
                model.push_back(std::abs(ModelRatio(x, y, k * df)));
            }
        const double peak = *std::max_element(model.begin(), model.end());
        for (size_t p = 0; p < model.size(); ++p) EXPECT_NEAR(measured[p], model[p], 0.02 * peak) << "point " << p;
        EXPECT_GT(mac(measured, model), 0.999);
        ++modes;
    }
    EXPECT_GE(modes, 3);
}

TEST_F(AreaScanTest, StopContinueAndRemeasureAroundATriggerTimeOut) {
    EnterAcquisition(false, 4, 3);
    Configure(FftSetup{});
    ExternalTrigger(1);
    Excite();
    // The first point never sees its trigger, nor does its repetition; then
    // the triggers come again.
    auto board = Board();
    board->setFault(sim::Fault::NoTrigger);
    int timeouts = 0;
    onMarker = [&](int index) {
        if (index == 0 && Grid().GetStatus(0) == SPS_TRIGGER_TIMEOUT && ++timeouts == 2)
            board->setFault(sim::Fault::None);
    };
    const std::string path = tempPath("resumed.arz");
    {
        plat::ModalScript script;
        script.answerFile(path);
        Command(ID_START_AREA_SCAN);
        EXPECT_TRUE(script.ok());
    }
    ASSERT_TRUE(plat::pumpUntil([&] { return CountStatus(SPS_MEASURED) >= 5; }, Clock::fromMs(60000)));
    Command(ID_STOP_MEASUREMENT);
    EXPECT_FALSE(app->m_bRunning);
    EXPECT_EQ(app->MeasureState, 1);
    EXPECT_TRUE(app->m_bScanStopped);
    EXPECT_EQ(timeouts, 2);
    EXPECT_EQ(Grid().Record(0).status, SPS_TRIGGER_TIMEOUT);
    EXPECT_EQ(Grid().Record(0).count, 0);
    EXPECT_EQ(Grid().GetStatus(app->m_nPointIndex), SPS_SELECTED);
    EXPECT_TRUE(Enabled(ID_CONTINUE_MEASUREMENT));
    EXPECT_TRUE(Enabled(ID_REMEASURE_INVALID));
    EXPECT_TRUE(plat::beepLog().empty());
    {
        // The file says what the program knows.
        auto stored = OpenStored(path);
        ASSERT_TRUE(stored);
        for (int p = 0; p < Grid().GetCount(); ++p)
            EXPECT_EQ(stored->m_Grid.GetStatus(p) & ~SPS_HAS_DATA, Grid().GetStatus(p)) << p;
    }

    // Continue measures what is left, the time-out stays.
    const int resumeAt = app->m_nPointIndex;
    markers.clear();
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
        Command(ID_CONTINUE_MEASUREMENT);
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_TRUE(script.ok());
    }
    ASSERT_FALSE(markers.empty());
    EXPECT_EQ(markers.front(), resumeAt);
    EXPECT_EQ(CountStatus(SPS_MEASURED), Grid().GetCount() - 1);
    EXPECT_EQ(Grid().GetStatus(0), SPS_TRIGGER_TIMEOUT);
    EXPECT_FALSE(app->m_bScanStopped);
    EXPECT_TRUE(app->m_bScanFinished);
    EXPECT_FALSE(Enabled(ID_CONTINUE_MEASUREMENT));

    // Remeasure visits the one invalid point.
    markers.clear();
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
        Command(ID_REMEASURE_INVALID);
        ASSERT_TRUE(PumpUntilIdle());
        EXPECT_TRUE(script.ok());
    }
    for (int m : markers) EXPECT_EQ(m, 0);
    EXPECT_EQ(CountStatus(SPS_MEASURED), Grid().GetCount());
    EXPECT_EQ(plat::beepLog().size(), 2u);

    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    for (int p = 0; p < Grid().GetCount(); ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p) & ~SPS_HAS_DATA, SPS_MEASURED);
    EXPECT_EQ(stored->m_nAvgCount, Grid().GetCount());
    const double df = LineSpacing();
    const double f = sim::rig().modes()[0].frequency;
    const int k = int(std::lround(f / df));
    const int j = k - int(std::lround(stored->m_Adc.m_dActualStart / df));
    EXPECT_NEAR(storedRatio(*stored, 0, j), std::abs(ModelRatio(0, 0, k * df)), 0.01 * std::abs(ModelRatio(0, 0, k * df)));
}

TEST_F(AreaScanTest, TheSameScanTwiceGivesTheSameNumbers) {
    std::vector<std::vector<u8>> data;
    for (int run = 0; run < 2; ++run) {
        Clock::setVirtual(true, 0);
        EnterAcquisition(false, 3, 2);
        Configure(FftSetup{});
        Excite();
        const std::string path = tempPath("twice" + std::to_string(run) + ".arz");
        ASSERT_TRUE(RunScan(path));
        auto stored = OpenStored(path);
        ASSERT_TRUE(stored);
        // The data area: every point's block.
        const std::vector<u8> bytes = readFile(path);
        const size_t base = size_t(stored->m_nSpectraBase);
        const size_t size = size_t(stored->m_Adc.m_nSpectrumSize) * size_t(Grid().GetCount());
        ASSERT_LE(base + size, bytes.size());
        data.emplace_back(bytes.begin() + i64(base), bytes.begin() + i64(base + size));
        stored.reset();
        Stop();
    }
    EXPECT_LT(size_t(std::count(data[0].begin(), data[0].end(), u8(0))), data[0].size() / 2);
    EXPECT_TRUE(data[0] == data[1]);
}

TEST_F(AreaScanTest, AFullDiskStopsTheScanWithTheWriteErrorAndTheFileStillOpens) {
    EnterAcquisition(false, 3, 3);
    Configure(FftSetup{});
    Excite();
    const std::string path = tempPath("full.arz");
    plat::ModalScript script;
    script.answerFile(path).answerMessage(plat::id::Ok, IDS_SCAN_FILE_WRITE_FAILED);
    Command(ID_START_AREA_SCAN);
    // The file cannot grow any more: the point blocks fit in the space
    // reserved for them, the new copies of the first update's records do not.
    WithFileSizeLimit(std::filesystem::file_size(path), [&] { EXPECT_TRUE(PumpUntilIdle()); });
    EXPECT_TRUE(script.ok());   // the write error, and no "The area scan is finished."
    EXPECT_TRUE(plat::beepLog().empty());
    EXPECT_EQ(app->MeasureState, 1);
    EXPECT_TRUE(app->m_bScanStopped);

    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    // The file holds its records as created: the update that would have
    // named the first column's points never got its new records whole.
    for (int p = 0; p < 9; ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p), SPS_SELECTED) << p;
    EXPECT_EQ(stored->m_nAvgCount, 0);
}

// A scan file in a folder that does not exist: Start Area Scan names the
// folder and why it cannot be used, and no scan starts (an FFT scan and a
// lock-in scan alike).
TEST_F(AreaScanTest, AScanFileInAMissingFolderNamesTheFolder) {
    const std::string folder = tempPath("no such folder");
    for (bool lockIn : {false, true}) {
        EnterAcquisition(lockIn, 2, 2);
        if (!lockIn) Configure(FftSetup{});
        plat::ModalScript script;
        script.answerFile(folder + "/scan.arz").answerMessage(plat::id::Ok);
        Command(ID_START_AREA_SCAN);
        EXPECT_TRUE(script.ok()) << lockIn;
        ASSERT_EQ(script.asked().size(), 2u) << lockIn;
        EXPECT_EQ(script.asked()[1].text, "Error occurred while accessing folder " + folder +
                                              ":\nNo such file or directory\n\nMeasurement has been aborted.")
            << lockIn;
        EXPECT_FALSE(app->m_bRunning) << lockIn;
        Stop();
    }
}

// The band values come from the stored spectra, which the live document
// never reads: after a scan has made its file, Frequency Bands is not offered
// there (a band added would be stored as zeros), as Save Bands is not.
TEST_F(AreaScanTest, FrequencyBandsIsNotOfferedOnTheScanBeingWritten) {
    constexpr u32 kSaveBands = 0x8124;
    EnterAcquisition(false, 3, 2);
    Configure(FftSetup{});
    Excite();
    const std::string path = tempPath("live_bands.arz");
    ASSERT_TRUE(RunScan(path));
    ASSERT_NE(app->m_pAcqDoc->m_nAveragesOffset, 0u);
    // As the menu sees it: through the main frame to the active window's document.
    const auto offered = [&](u32 id) {
        plat::CmdUI ui(id);
        EXPECT_TRUE(app->m_pMainFrame->routeCommand(id, &ui) && ui.handled) << id;
        return ui.enabled();
    };
    EXPECT_FALSE(offered(ID_FREQUENCY_BANDS));
    EXPECT_FALSE(offered(kSaveBands));
    // The command sent all the same (as a key would send it) opens nothing
    // and writes nothing.
    const std::vector<u8> before = readFile(path);
    Command(ID_FREQUENCY_BANDS);
    EXPECT_EQ(app->m_pAcqDoc->m_bBandWindowOpen, 0);
    EXPECT_EQ(app->m_pAcqDoc->m_pBandFrame, nullptr);
    EXPECT_EQ(readFile(path), before);
}

// The program killed in the middle of a scan: a fresh process of this test
// program scans (the test below, which runs only as that child), tells over
// a pipe when the first column is complete and one more point is stored,
// and is killed with SIGKILL.
TEST_F(AreaScanTest, AScanKilledInTheMiddleLeavesAFileWithThePointsOfTheLastUpdate) {
    const std::string path = tempPath("killed.arz");
    ASSERT_TRUE(testsupport::KillWhenReady("AreaScanTest.ChildScansUntilItIsKilled", path));

    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    for (int p : {0, 4, 8}) EXPECT_EQ(stored->m_Grid.GetStatus(p) & ~SPS_HAS_DATA, SPS_MEASURED) << p;
    for (int p : {1, 2, 3, 5, 6, 7, 9, 10, 11}) EXPECT_EQ(stored->m_Grid.GetStatus(p), SPS_SELECTED) << p;
    EXPECT_EQ(stored->m_nAvgCount, 3);
    // Their data are the plate's response there.
    EnterAcquisition(false, 4, 3);
    Configure(FftSetup{});
    const double df = LineSpacing();
    const int k = int(std::lround(sim::rig().modes()[0].frequency / df));
    const int j = k - int(std::lround(stored->m_Adc.m_dActualStart / df));
    for (int p : {0, 4, 8}) {
        const double model = std::abs(ModelRatio(p % 4, p / 4, k * df));
        EXPECT_NEAR(storedRatio(*stored, p, j), model, 0.02 * model) << p;
    }
}

TEST_F(AreaScanTest, ChildScansUntilItIsKilled) {
    const std::string file = testsupport::ChildFile();
    if (file.empty()) GTEST_SKIP() << "the scanning side of the test above";
    EnterAcquisition(false, 4, 3);
    Configure(FftSetup{});
    Excite();
    ASSERT_FALSE(HasFatalFailure());
    plat::ModalScript script;
    script.answerFile(file);
    Command(ID_START_AREA_SCAN);
    // The first column (three points) ends, then one more point is stored.
    ASSERT_TRUE(plat::pumpUntil([&] { return CountStatus(SPS_MEASURED) >= 4; }, Clock::fromMs(60000)));
    testsupport::TellParentAndWait();
}

TEST_F(AreaScanTest, FastScanTakesOneBandValuePerPoint) {
    EnterAcquisition(false, 4, 3);
    FftSetup setup;
    setup.fast = true;
    Configure(setup);
    CAdcBoard& board = *app->m_pAdcBoard;
    const float centre = float(sim::rig().modes()[0].frequency);
    float cutoff = 0;
    board.m_fastScan.Validate(centre, 10, &cutoff);
    board.ValidateSettings();
    board.Configure();
    sim::rig().setExcitation(std::make_shared<sim::SineExcitation>(board.m_fastScan.m_fCentre, 1.0));
    Clock::advance(Clock::fromMs(3000));
    const std::string path = tempPath("fast.arz");
    ASSERT_TRUE(RunScan(path));
    // One record per point, never repeated.
    EXPECT_EQ(markers.size(), size_t(nx * ny));
    for (int p = 0; p < Grid().GetCount(); ++p) {
        const ScanPointRecord& r = Grid().Record(p);
        EXPECT_EQ(r.status, SPS_MEASURED) << p;
        EXPECT_EQ(r.count, 1) << p;
        EXPECT_EQ(r.level, 0x100) << p;
    }
    // The band value of every point: the first mode's shape.
    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    ASSERT_GE(stored->m_Bands.GetSize(), 1);
    std::vector<double> measured, model;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const CBandFrameData& band = stored->m_Bands[0];
            measured.push_back(band.SpectrumB()[y * nx + x].GetMagnitude() / band.SpectrumA()[y * nx + x].GetMagnitude());
            model.push_back(std::abs(ModelRatio(x, y, board.m_fastScan.m_fCentre)));
        }
    const double peak = *std::max_element(model.begin(), model.end());
    for (size_t p = 0; p < model.size(); ++p) EXPECT_NEAR(measured[p], model[p], 0.01 * peak) << p;
    EXPECT_GT(mac(measured, model), 0.999);
}

// --- the faults of the tick, mended ----------------------------------------------

// While a scan runs the window answers: no round of the message loop takes
// more than 50 ms of clock time (the last one ends the scan with its beep),
// neither with long records, whose beam jumps far at every new column and
// settles while the loop runs, nor in a fast scan.
struct RoundCase {
    const char* what;
    int lines;   // of a record at 1 kHz
    bool fast;
};

class RoundTest : public ScanTest, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(RoundTest, EveryRoundOfTheMessageLoopDuringAScanIsShort) {
    FftSetup setup;
    setup.lines = GetParam().lines;
    setup.fast = GetParam().fast;
    EnterAcquisition(false, 4, 3);
    Configure(setup);
    Excite();
    plat::ModalScript script;
    script.answerFile(tempPath("rounds.arz")).answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
    app->OnStartAreaScan();
    const i64 longest = LongestRound([&] { return !app->m_bRunning; });
    EXPECT_FALSE(app->m_bRunning);
    EXPECT_TRUE(script.ok());
    EXPECT_GT(longest, 0);
    EXPECT_LT(longest, Clock::fromMs(50));
}

INSTANTIATE_TEST_SUITE_P(Scans, RoundTest,
                         ::testing::Values(RoundCase{"long records", 1600, false}, RoundCase{"fast scan", 200, true}),
                         [](const ::testing::TestParamInfo<RoundCase>& i) {
                             return std::string(i.param.fast ? "FastScan" : "LongRecords");
                         });

TEST_F(AreaScanTest, ATriggerTimeOutDiscardsThePointsAveragesBeforeTheRepetition) {
    EnterAcquisition(false, 1, 1);
    FftSetup setup;
    setup.averages = 4;
    Configure(setup);
    ExternalTrigger(1);
    Excite();
    // The third data set of the point never sees its trigger.
    auto board = Board();
    int marks = 0;
    onMarker = [&](int index) {
        if (Grid().GetStatus(index) == SPS_TRIGGER_TIMEOUT) board->setFault(sim::Fault::None);
        else if (++marks == 2) board->setFault(sim::Fault::NoTrigger);
    };
    ASSERT_TRUE(RunScan(tempPath("timeout.arz")));
    EXPECT_EQ(Grid().Record(0).status, SPS_MEASURED);
    EXPECT_EQ(Grid().Record(0).count, 4);
    // Three starts before the time-out, then four of the repetition's own:
    // the two data sets before the time-out do not count for it.
    EXPECT_EQ(board->commandCount(3), 3 + 4);
}

// The last point of the scan loses its trigger part-way: it is measured
// once more from its start, and when the repetition times out too it keeps
// the time-out; either way the scan ends as finished and the file agrees.
class LastPointTest : public ScanTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LastPointTest, RepeatAndTimeOutOnTheLastScanPoint) {
    const bool triggerComesBack = GetParam();
    {
        EnterAcquisition(false, 3, 1);
        Configure(FftSetup{});
        ExternalTrigger(1);
        Excite();
        auto board = Board();
        board->setFault(sim::Fault::None);
        int lastMarks = 0, timeouts = 0;
        onMarker = [&](int index) {
            if (index != 2) return;
            if (Grid().GetStatus(2) == SPS_TRIGGER_TIMEOUT) {
                ++timeouts;
                if (triggerComesBack) board->setFault(sim::Fault::None);
            } else if (++lastMarks == 1) {
                board->setFault(sim::Fault::NoTrigger);   // after its first data set
            }
        };
        const std::string path = tempPath(triggerComesBack ? "last_repeat.arz" : "last_timeout.arz");
        ASSERT_TRUE(RunScan(path)) << triggerComesBack;
        board->setFault(sim::Fault::None);
        onMarker = nullptr;
        EXPECT_FALSE(app->m_bRunning);
        EXPECT_TRUE(app->m_bScanFinished);
        EXPECT_GE(timeouts, 1) << triggerComesBack;
        EXPECT_EQ(Grid().GetStatus(0), SPS_MEASURED);
        EXPECT_EQ(Grid().GetStatus(1), SPS_MEASURED);
        if (triggerComesBack) {
            EXPECT_EQ(Grid().Record(2).status, SPS_MEASURED);
            EXPECT_EQ(Grid().Record(2).count, 2);   // the repetition's own two data sets
        } else {
            EXPECT_EQ(Grid().Record(2).status, SPS_TRIGGER_TIMEOUT);
            EXPECT_EQ(Grid().Record(2).count, 0);
        }
        auto stored = OpenStored(path);
        ASSERT_TRUE(stored) << triggerComesBack;
        for (int p = 0; p < 3; ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p) & ~SPS_HAS_DATA, Grid().GetStatus(p)) << p;
        EXPECT_EQ(stored->m_nAvgCount, triggerComesBack ? 3 : 2) << triggerComesBack;
    }
}

INSTANTIATE_TEST_SUITE_P(Trigger, LastPointTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "ComesBack" : "StaysAway"; });

TEST_F(AreaScanTest, ABoardTimeOutAfterTheBeamMovedOnLeavesThatPointUnmeasured) {
    EnterAcquisition(false, 3, 1);
    Configure(FftSetup{});
    Excite();
    // The board stops answering while the last data set of point 1 is read:
    // the beam is already on point 2.
    auto board = Board();
    int marks = 0;
    onMarker = [&](int index) {
        if (index == 1 && ++marks == 2) board->failCalls(1 << 30);
    };
    // The driver's own messages (one per operation) are answered as they come.
    plat::ModalScript::setFailureHandler(nullptr);
    plat::ModalScript script;
    script.answerFile(tempPath("timeout.arz"));
    Command(ID_START_AREA_SCAN);
    EXPECT_TRUE(PumpUntilIdle());
    std::vector<int> shown;
    for (const auto& asked : script.asked()) shown.push_back(asked.stringId);
    EXPECT_NE(std::find(shown.begin(), shown.end(), IDS_MEASUREMENT_ERROR), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), IDS_SCAN_FINISHED), shown.end());
    board->failCalls(0);
    EXPECT_EQ(Grid().GetStatus(0), SPS_MEASURED);
    EXPECT_EQ(Grid().GetStatus(1), SPS_SELECTED);   // not "measured" with nothing stored
    EXPECT_EQ(Grid().GetStatus(2), SPS_SELECTED);
    auto stored = OpenStored(app->m_strLastFile);
    ASSERT_TRUE(stored);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p) & ~SPS_HAS_DATA, Grid().GetStatus(p)) << p;
    // Continue measures it again.
    EXPECT_TRUE(Enabled(ID_CONTINUE_MEASUREMENT));
}

TEST_F(AreaScanTest, AnArmingErrorStopsThePassAtOnce) {
    EnterAcquisition(false, 3, 1);
    Configure(FftSetup{});
    Excite();
    // Only the scan asks the controller: its status poll, which runs while
    // the beam settles on point 2, must not meet the silence first.
    app->m_pMainFrame->killTimer(ID_TIMER_VIB_STATUS);
    // The controller falls silent as point 2 is armed after point 1's last
    // data set: Cancel in the bus's box, then 5021.
    // The controller is asked five times before the box comes.
    int silent = 0;
    ScriptVibStatus([&]() -> std::optional<int> {
        if (silent == 0) return kLevelInside;
        --silent;
        return std::nullopt;
    });
    int marks = 0;
    onMarker = [&](int index) {
        if (index == 1 && ++marks == 2) silent = 5;
    };
    plat::ModalScript script;
    script.answerFile(tempPath("arming.arz"))
        .answerMessage(plat::id::Cancel)
        .answerMessage(plat::id::Ok, IDS_MEASUREMENT_ERROR);
    Command(ID_START_AREA_SCAN);
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(script.ok());   // nothing after the stop: no "finished"
    EXPECT_TRUE(plat::beepLog().empty());
    EXPECT_FALSE(app->m_bRunning);
    EXPECT_FALSE(Board()->running());
    // Nothing changed after the stop wrote the file: the points are far
    // apart, so point 2 is armed only once the beam has settled there, when
    // point 1's data are stored; point 2 is unmeasured in both.
    EXPECT_EQ(Grid().GetStatus(0), SPS_MEASURED);
    EXPECT_EQ(Grid().GetStatus(1), SPS_MEASURED);
    EXPECT_EQ(Grid().GetStatus(2), SPS_SELECTED);
    auto stored = OpenStored(app->m_strLastFile);
    ASSERT_TRUE(stored);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(stored->m_Grid.GetStatus(p) & ~SPS_HAS_DATA, Grid().GetStatus(p)) << p;
    EXPECT_EQ(stored->m_nAvgCount, 2);
    EXPECT_EQ(app->m_pAcqDoc->m_nAvgCount, 2);
}

// --- what the tick decides for a bad point ------------------------------------

enum class Bad { VibOverRange, LevelZero, BoardOverload, LevelAbove255 };

struct DecisionCase {
    const char* name;
    Bad bad;
    bool autoRemeasure;
    int badAttempts;     // how many measurements of point 0 go wrong
    u16 status, count, level;
    int markersOfFirst;  // passes that drew point 0
    float weightSum;     // of the area averages: point 1 always adds 40
};

class DecisionTest : public ScanTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTest, TheFirstPointsRecordAndRepetition) {
    const DecisionCase& c = GetParam();
    EnterAcquisition(false, 2, 1);
    Configure(FftSetup{});
    Excite();
    app->m_bAutoRemeasure = c.autoRemeasure;
    // The controller's status as the point is armed (0x40: over range).
    const bool vibCase = c.bad != Bad::BoardOverload;
    ScriptVibStatus([&]() -> std::optional<int> {
        const bool bad = app->m_nPointIndex == 0 && app->m_nRepeatCount < c.badAttempts && vibCase;
        if (!bad) return kLevelInside;
        switch (c.bad) {
        case Bad::VibOverRange: return 0x40 | kLevelInside;
        case Bad::LevelZero: return 0;
        case Bad::LevelAbove255: return 256;
        default: return kLevelInside;
        }
    });
    auto board = Board();
    int marks = 0;
    if (!vibCase) {
        board->setFault(sim::Fault::OverRange);
        onMarker = [&](int index) {
            if (index == 0 && ++marks == c.badAttempts) board->setFault(sim::Fault::None);
        };
    }
    ASSERT_TRUE(RunScan(tempPath("decision.arz")));
    const ScanPointRecord& r = Grid().Record(0);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(std::count(markers.begin(), markers.end(), 0), c.markersOfFirst);
    EXPECT_EQ(Grid().GetStatus(1), SPS_MEASURED);
    auto stored = OpenStored(app->m_strLastFile);
    ASSERT_TRUE(stored);
    EXPECT_FLOAT_EQ(stored->m_fAvgWeightSum, c.weightSum);
}

constexpr u16 kL = kLevelInside << 8;

INSTANTIATE_TEST_SUITE_P(
    Cases, DecisionTest,
    ::testing::Values(
        DecisionCase{"OverRangeRepeatedOnce", Bad::VibOverRange, true, 1, SPS_MEASURED, 2, kL, 3, 80.0f},
        DecisionCase{"OverRangeTwiceKeepsTheMark", Bad::VibOverRange, true, 2, SPS_MEASURED_OVERRANGE, 0, kL, 2, 40.0f},
        DecisionCase{"OverRangeWithoutRemeasure", Bad::VibOverRange, false, 1, SPS_MEASURED_OVERRANGE, 0, kL, 1, 40.0f},
        DecisionCase{"LevelZeroRepeatedOnce", Bad::LevelZero, true, 1, SPS_MEASURED, 2, kL, 3, 80.0f},
        // Weighted 0.05 with its own level 0, not with the next point's 40.
        DecisionCase{"LevelZeroTwiceIsStoredAsLowLevel", Bad::LevelZero, true, 2, SPS_MEASURED_LOW_LEVEL, 2, 0, 3, 40.05f},
        DecisionCase{"LevelZeroWithoutRemeasure", Bad::LevelZero, false, 1, SPS_MEASURED_LOW_LEVEL, 2, 0, 2, 40.05f},
        DecisionCase{"BoardOverloadRepeatedOnce", Bad::BoardOverload, true, 1, SPS_MEASURED, 2, kL, 3, 80.0f},
        DecisionCase{"BoardOverloadTwiceKeepsTheMark", Bad::BoardOverload, true, 2, SPS_MEASURED_OVERRANGE, 0, kL, 2, 40.0f},
        DecisionCase{"BoardOverloadWithoutRemeasure", Bad::BoardOverload, false, 1, SPS_MEASURED_OVERRANGE, 0, kL, 1, 40.0f},
        // A level past one byte keeps the highest level, not "level 0".
        DecisionCase{"LevelAboveOneByteIsKept", Bad::LevelAbove255, true, 9, SPS_MEASURED, 2, 0xFF00, 2, 296.0f}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

} // namespace
