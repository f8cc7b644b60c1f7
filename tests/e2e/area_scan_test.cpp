// An area scan as a person makes it: a 10 x 8 grid laid over the plate on
// the video picture, Settings with the generator's pseudo-random
// excitation, Start Area Scan into a new file, the scan run to its end on
// the virtual clock, the file opened; the bands of the plate's first modes
// then show the modes' shapes, and the colour map is drawn.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "acquisition/hpfungen.h"
#include "app/leaveacq.h"
#include "e2e/support/station.h"
#include "simulator/rig.h"
#include "simulator/station.h"
#include "support/test_files.h"

namespace {

// Modal assurance criterion of a measured complex shape against a real one.
double Mac(const std::vector<std::complex<double>>& a, const std::vector<double>& b) {
    std::complex<double> cross = 0;
    double na = 0, nb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        cross += std::conj(a[i]) * b[i];
        na += std::norm(a[i]);
        nb += b[i] * b[i];
    }
    return std::norm(cross) / (na * nb);
}

class AreaScan : public StationTest {
protected:
    void SetUp() override {
        CHPFunGen::SetRandomSeed(1);
        StationTest::SetUp();
    }
    void TearDown() override {
        StationTest::TearDown();
        CHPFunGen::SetRandomSeed(0);
    }
};

TEST_F(AreaScan, TheBandsOfTheFirstModesShowTheirShapes) {
    const short nx = 10, ny = 8;
    DefineGrid(nx, ny, 0.3, 0.3, 0.7, 0.7);
    // Where each grid point lies on the plate: the beam sent there by a click.
    const sim::Rig& rig = sim::rig();
    std::vector<sim::PlatePoint> at;
    for (int p = 0; p < nx * ny; ++p) {
        Click(e2e::GridPoint(*view, p % nx, p / nx));
        at.push_back(rig.aimedPoint());
        ASSERT_TRUE(rig.isOnPlate(at.back())) << p;
    }
    Settings("400");
    Key(plat::key::F6);
    ASSERT_EQ(app->m_pFunGen->m_bOutputOn, 1);
    plat::pumpFor(plat::Clock::fromMs(3000));

    const std::string path = tempPath("plate.arz");
    {
        plat::ModalScript script;
        // Nothing selected yet: the program offers the whole grid.
        script.answerMessage(plat::id::Yes, IDS_SELECT_ALL_POINTS).answerFile(path);
        script.answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
        Command(ID_START_AREA_SCAN);
        ASSERT_TRUE(app->m_bRunning);
        ASSERT_TRUE(PumpUntilIdle(1200));
        EXPECT_TRUE(script.ok());
    }
    EXPECT_TRUE(app->m_bScanFinished);

    // Presentation: the scanned file opened through File Open.
    {
        // Leaving acquisition: Yes, without opening the last scan at once.
        plat::ModalScript script;
        script.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window& w) {
            auto& d = dynamic_cast<CLeaveAcqDlg&>(w);
            auto* open = d.itemAs<plat::Button>(CLeaveAcqDlg::IDC_OPEN_LAST_SCAN);
            if (open->getCheck() == 1) open->click();
            return plat::id::Ok;
        });
        Command(ID_VIEW_PRESENTATION);
        EXPECT_TRUE(script.ok());
    }
    ASSERT_FALSE(app->m_bAcquisitionMode);
    {
        plat::ModalScript script;
        script.answerFile(path);
        Command(plat::cmd::FileOpen);
        EXPECT_TRUE(script.ok());
    }
    plat::pumpEvents();
    auto* doc = dynamic_cast<CTavDoc*>(app->m_pMainFrame->activeDocument());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->pathName(), path);
    ASSERT_EQ(doc->m_Grid.GetNx(), nx);

    for (size_t m = 0; m < 3; ++m) {
        const double f = rig.modes()[m].frequency;
        doc->m_Bands.InsertBand(float(f - 5), float(f + 5), float(f));
    }
    doc->ComputeBandValues();
    for (size_t m = 0; m < 3; ++m) {
        const i32 band = doc->m_Bands.FindBand(float(rig.modes()[m].frequency));
        ASSERT_GE(band, 0);
        const CBandFrameData& r = doc->m_Bands.Record(band, 0);
        std::vector<std::complex<double>> measured;
        std::vector<double> shape;
        for (int p = 0; p < nx * ny; ++p) {
            measured.emplace_back(r.SpectrumB()[p].GetRe(), r.SpectrumB()[p].GetIm());
            shape.push_back(rig.modeShape(m, at[size_t(p)]));
        }
        EXPECT_GE(Mac(measured, shape), 0.99) << "mode " << m;
        RecordProperty("mac_mode_" + std::to_string(m), std::to_string(Mac(measured, shape)));
    }
    plat::View& shown = *doc->views().front();
    EXPECT_TRUE(e2e::ValuesAvailable(shown));
    EXPECT_TRUE(e2e::ColourMapVaries(shown));
}

} // namespace
