// Faults in the middle of an area scan, each as a person meets it: the
// vibrometer controller switched off, a full disk, the program killed. Each
// ends with the program's message (never "The area scan is finished.") or
// with nothing at all, and the file then opens with every point stored
// before the fault, each holding the plate's response there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/acq_msg_ids.h"
#include "app/support/doc_fixture.h"
#include "e2e/support/station.h"
#include "platform/base/text.h"
#include "simulator/sim_instruments.h"
#include "support/killed_child.h"
#include "support/test_files.h"

namespace {

class Faults : public StationTest {
protected:
    static constexpr short kNx = 3, kNy = 3;

    // A 3 x 3 grid on the plate, Settings, the generator on.
    void PrepareScan() {
        DefineGrid(kNx, kNy, 0.3, 0.3, 0.7, 0.7);
        at = AimAtEveryPoint(kNx, kNy);
        Settings("100");
        Excite();
    }
    // The file opened in presentation: the points `measured` hold data and
    // the plate's first mode there (one shape up to a factor), every other
    // point is selected and not measured.
    void ExpectStored(const std::string& path, const std::vector<int>& measured) {
        CTavDoc* doc = OpenInPresentation(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->m_Grid.GetCount(), kNx * kNy);
        for (int p = 0; p < kNx * kNy; ++p) {
            const bool stored = std::find(measured.begin(), measured.end(), p) != measured.end();
            EXPECT_EQ(doc->m_Grid.GetStatus(p), stored ? u16(u16(SPS_MEASURED) | SPS_HAS_DATA) : u16(SPS_SELECTED)) << p;
        }
        EXPECT_EQ(doc->m_nAvgCount, i32(measured.size()));
        DefineModeBands(*doc, 1);
        const std::vector<std::complex<double>> values = ModeBandValues(*doc, 0);
        const std::vector<double> shape = ModeShape(at, 0);
        ASSERT_EQ(values.size(), shape.size());
        // At 100 lines (10 Hz apart) the band's line lies half a bandwidth off
        // the first mode's peak, where the next modes add several per cent.
        const int first = measured.front();
        for (int p : measured) {
            const double expected = std::abs(shape[size_t(p)] / shape[size_t(first)]);
            EXPECT_NEAR(std::abs(values[size_t(p)]) / std::abs(values[size_t(first)]), expected, 0.1 * expected) << p;
        }
    }
    // Grid points in the order the scan visits them (down the first column,
    // up the second, ...), the first `n` of them.
    static std::vector<int> FirstInScanOrder(int n) {
        std::vector<int> order;
        for (int x = 0; x < kNx; ++x)
            for (int i = 0; i < kNy; ++i) order.push_back((x % 2 == 0 ? i : kNy - 1 - i) * kNx + x);
        order.resize(size_t(n));
        return order;
    }

    std::vector<sim::PlatePoint> at;
};

TEST_F(Faults, TheVibrometerControllerSwitchedOffStopsTheScanAndTheFileKeepsItsPoints) {
    PrepareScan();
    auto controller = sim::simVibController();
    ASSERT_TRUE(controller);
    // Switched off while the beam is on the fourth point: the program's next
    // status query finds no one there, and that point is not finished.
    const int fourth = FirstInScanOrder(4).back();
    onMarker = [&](int index) {
        if (index == fourth) controller->options().switchedOff = true;
    };
    const std::string path = tempPath("switched_off.arz");
    plat::ModalScript script;
    StartScan(script, path);
    // The bus write fails: Cancel; then the scan stops with its message.
    script.answerMessage(plat::id::Cancel).answerMessage(plat::id::Ok, IDS_MEASUREMENT_ERROR);
    ASSERT_TRUE(PumpUntilIdle(600));
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 4u);
    EXPECT_EQ(script.asked()[2].text.rfind(plat::loadString(msgid::kIeeeWriteFailed), 0), 0u) << script.asked()[2].text;
    EXPECT_TRUE(app->m_bScanStopped);
    onMarker = nullptr;
    // Continue measures the fourth point again.
    EXPECT_EQ(app->m_pAcqDoc->m_Grid.GetStatus(fourth), SPS_SELECTED);
    ExpectStored(path, FirstInScanOrder(3));
}

TEST_F(Faults, AFullDiskStopsTheScanWithTheWriteErrorAndTheFileKeepsItsRecords) {
    PrepareScan();
    const std::string path = tempPath("full.arz");
    plat::ModalScript script;
    StartScan(script, path);
    script.answerMessage(plat::id::Ok, IDS_SCAN_FILE_WRITE_FAILED);
    // The disk is full from now on: the points' blocks fit into the space
    // the new file reserved for them, the new copies of the records that the
    // first update after the first column writes no longer do.
    WithFileSizeLimit(std::filesystem::file_size(path), [&] { EXPECT_TRUE(PumpUntilIdle(600)); });
    EXPECT_TRUE(script.ok());   // the write error, and no "The area scan is finished."
    EXPECT_TRUE(app->m_bScanStopped);
    // The file keeps the records it was created with, whole: it opens, with
    // no point stored yet.
    CTavDoc* doc = OpenInPresentation(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_Grid.GetCount(), kNx * kNy);
    for (int p = 0; p < kNx * kNy; ++p) EXPECT_EQ(doc->m_Grid.GetStatus(p), u16(SPS_SELECTED)) << p;
    EXPECT_EQ(doc->m_nAvgCount, 0);
}

// The program killed in the middle of a scan: a fresh process of these tests
// runs the scan (the test below, which works only as that child) until the
// first column is complete and one more point read, and is killed.
TEST_F(Faults, AProgramKilledInTheMiddleLeavesAFileWithThePointsOfTheLastUpdate) {
    const std::string path = tempPath("killed.arz");
    ASSERT_TRUE(testsupport::KillWhenReady("Faults.ChildScansUntilItIsKilled", path));
    // This process aims at the same points as the child did.
    PrepareScan();
    // The last update was at the end of the first column.
    ExpectStored(path, FirstInScanOrder(kNy));
}

TEST_F(Faults, ChildScansUntilItIsKilled) {
    const std::string file = testsupport::ChildFile();
    if (file.empty()) GTEST_SKIP() << "the scanning side of the test above";
    PrepareScan();
    ASSERT_FALSE(HasFatalFailure());
    // Ready once the first data set of the point after the first column has
    // been read: the first column's update is written, that point is not.
    const int next = FirstInScanOrder(kNy + 1).back();
    onMarker = [&](int) {
        if (app->m_pAcqDoc->m_Grid.GetStatus(next) == SPS_MEASURED) testsupport::TellParentAndWait();
    };
    plat::ModalScript script;
    StartScan(script, file);
    PumpUntilIdle(600);
}

} // namespace
