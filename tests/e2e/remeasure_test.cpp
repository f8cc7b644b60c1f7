// Remeasure Invalid Points as a person uses it: an area scan with an
// external trigger and a one-second time-out, during which two points never
// see their trigger; the scan finishes with those two marked, Remeasure
// Invalid Points measures just them, and the file opened afterwards holds a
// valid, model-true value at every point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/adcboard.h"
#include "app/acqpage_trigger.h"
#include "e2e/support/station.h"
#include "platform/devices/driver.h"
#include "simulator/sim_pc430.h"
#include "support/test_files.h"

namespace {

class Remeasure : public StationTest {
protected:
    // The Trigger page: external trigger, a time-out after one second.
    static void ExternalTriggerWithTimeOut(CAcqPropSheet& s) {
        CAcqPage& trigger = Show(s, "Trigger");
        trigger.itemAs<plat::Button>(CAcqPageTrigger::IDC_SOURCE_EXTERNAL)->click();
        Combo(trigger, CAcqPageTrigger::IDC_FAILURE).chooseIndex(1);   // "Timeout"
        trigger.setItemText(CAcqPageTrigger::IDC_WAITING, "1");
    }
};

TEST_F(Remeasure, TwoTimedOutPointsAreMeasuredAgainAndTheFileHoldsEveryPoint) {
    const short nx = 4, ny = 3;
    DefineGrid(nx, ny, 0.3, 0.3, 0.7, 0.7);
    const std::vector<sim::PlatePoint> at = AimAtEveryPoint(nx, ny);
    Settings("400", ExternalTriggerWithTimeOut);
    ASSERT_EQ(app->m_pAdcBoard->m_nTriggerSource, 3);
    ASSERT_EQ(app->m_pAdcBoard->m_nTriggerFailure, 1);
    Excite();

    // The triggers stay away while the beam is on one of the two points,
    // its automatic repetition included.
    const std::vector<int> faulty = {5, 6};
    auto board = std::dynamic_pointer_cast<sim::SimPc430>(plat::findDriver(sim::SimPc430::kDeviceName));
    ASSERT_TRUE(board);
    const int tries = app->m_bAutoRemeasure ? 2 : 1;
    int timeouts = 0;
    onMarker = [&](int index) {
        const CScanPoints& grid = app->m_pAcqDoc->m_Grid;
        if (grid.GetStatus(index) == SPS_TRIGGER_TIMEOUT) {
            if (++timeouts % tries == 0) board->setFault(sim::Fault::None);
        } else if (app->m_nPointIndex != index &&
                   std::find(faulty.begin(), faulty.end(), app->m_nPointIndex) != faulty.end()) {
            board->setFault(sim::Fault::NoTrigger);   // the beam has moved on to a faulty point
        }
    };
    const std::string path = tempPath("remeasured.arz");
    ASSERT_NO_FATAL_FAILURE(ScanToTheEnd(path, 600));
    onMarker = nullptr;
    board->setFault(sim::Fault::None);
    EXPECT_EQ(timeouts, 2 * tries);
    std::vector<int> timedOut = PointsWithStatus(SPS_TRIGGER_TIMEOUT);
    std::sort(timedOut.begin(), timedOut.end());
    EXPECT_EQ(timedOut, faulty);
    EXPECT_EQ(PointsWithStatus(SPS_MEASURED).size(), size_t(nx * ny - 2));

    ASSERT_TRUE(Enabled(ID_REMEASURE_INVALID));
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
        Command(ID_REMEASURE_INVALID);
        ASSERT_TRUE(PumpUntilIdle(60));
        EXPECT_TRUE(script.ok());
    }
    EXPECT_EQ(PointsWithStatus(SPS_MEASURED).size(), size_t(nx * ny));

    CTavDoc* doc = OpenInPresentation(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_Grid.GetCount(), nx * ny);
    for (int p = 0; p < nx * ny; ++p) EXPECT_TRUE(doc->m_Grid.GetStatus(p) & SPS_VALID) << p;
    EXPECT_EQ(doc->m_nAvgCount, nx * ny);
    // Every point's value fits the modes' shapes, the two remeasured ones
    // like the rest. In magnitude: the external trigger comes at no fixed
    // instant of the excitation's period, so the phase of channel B's
    // spectrum differs from point to point. Near the third mode's nodal
    // lines the neighbouring modes add more than the tolerance; the first
    // two modes show every point's data.
    DefineModeBands(*doc, 2);
    for (size_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(testing::Message() << "mode " << m);
        const std::vector<std::complex<double>> measured = ModeBandValues(*doc, m);
        const std::vector<double> shape = ModeShape(at, m);
        ASSERT_EQ(measured.size(), shape.size());
        double cross = 0, norm = 0, peak = 0;
        for (size_t p = 0; p < shape.size(); ++p) {
            cross += std::abs(measured[p]) * std::abs(shape[p]);
            norm += shape[p] * shape[p];
            peak = std::max(peak, std::abs(shape[p]));
        }
        const double scale = cross / norm;
        for (size_t p = 0; p < shape.size(); ++p)
            EXPECT_NEAR(std::abs(measured[p]), scale * std::abs(shape[p]), 0.03 * scale * peak) << "point " << p;
    }
}

} // namespace
