// An area scan as a person makes it: a 10 x 8 grid laid over the plate on
// the video picture, Settings with the generator's pseudo-random
// excitation, Start Area Scan into a new file, the scan run to its end on
// the virtual clock, the file opened; the bands of the plate's first modes
// then show the modes' shapes, and the colour map is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/support/station.h"
#include "simulator/rig.h"
#include "support/test_files.h"

namespace {

using AreaScan = StationTest;

TEST_F(AreaScan, TheBandsOfTheFirstModesShowTheirShapes) {
    const short nx = 10, ny = 8;
    DefineGrid(nx, ny, 0.3, 0.3, 0.7, 0.7);
    // Where each grid point lies on the plate: the beam sent there by a click.
    const std::vector<sim::PlatePoint> at = AimAtEveryPoint(nx, ny);
    Settings("400");
    Excite();

    const std::string path = tempPath("plate.arz");
    ASSERT_NO_FATAL_FAILURE(ScanToTheEnd(path, 1200));

    // Presentation: the scanned file opened through File Open.
    CTavDoc* doc = OpenInPresentation(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_Grid.GetNx(), nx);
    DefineModeBands(*doc, 3);
    const std::vector<double> macs = ModeShapeMacs(*doc, at, 3);
    ASSERT_EQ(macs.size(), 3u);
    for (size_t m = 0; m < 3; ++m) {
        EXPECT_GE(macs[m], 0.99) << "mode " << m;
        RecordProperty("mac_mode_" + std::to_string(m), std::to_string(macs[m]));
    }
    plat::View& shown = *doc->views().front();
    EXPECT_TRUE(e2e::ValuesAvailable(shown));
    EXPECT_TRUE(e2e::ColourMapVaries(shown));
}

} // namespace
