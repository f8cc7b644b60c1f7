// A single-point measurement as a person makes it: acquisition mode, the
// beam sent to a point of the plate on the picture, Settings (F5) to 3200
// lines, two averages and the generator's pseudo-random excitation, the
// generator on (F6), Single Shot; then the spectra, H1 and the coherence at
// the plate's first natural frequencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "acquisition/adcboard.h"
#include "acquisition/fungen.h"
#include "e2e/support/station.h"
#include "simulator/rig.h"
#include "simulator/station.h"

namespace {

using SinglePoint = StationTest;

TEST_F(SinglePoint, SpectraH1AndCoherenceShowThePlatesFirstModes) {
    // The beam at a point where none of the first three modes has a node.
    DefineGrid(2, 2, 0.3, 0.3, 0.7, 0.7);
    // The person clicks the grid points and stays on the one farthest from the modes' nodes.
    const sim::Rig& rig = sim::rig();
    const auto weakest = [&] {
        double w = 1e9;
        for (size_t m = 0; m < 3; ++m) w = std::min(w, std::abs(rig.modeShape(m, rig.aimedPoint())));
        return w;
    };
    plat::Point best;
    double bestWeakest = -1;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            Click(e2e::GridPoint(*view, x, y));
            if (weakest() > bestWeakest) bestWeakest = weakest(), best = e2e::GridPoint(*view, x, y);
        }
    Click(best);
    const sim::PlatePoint at = rig.aimedPoint();
    ASSERT_TRUE(rig.isOnPlate(at));
    ASSERT_GT(weakest(), 0.15);

    Settings("3200");
    const CAdcBoard& adc = *app->m_pAdcBoard;
    ASSERT_EQ(adc.m_dBandwidth, 1000.0);
    ASSERT_EQ(adc.m_nFftLines, 3200);
    ASSERT_EQ(adc.m_nAverages, 2);
    ASSERT_EQ(app->m_pFunGen->m_nWaveform, CFunGen::WAVE_PSEUDO_RANDOM);

    ASSERT_NO_FATAL_FAILURE(Excite());

    Command(ID_SINGLE_SHOT);
    ASSERT_TRUE(app->m_bRunning);
    ASSERT_TRUE(PumpUntilIdle(60));
    ASSERT_TRUE(adc.m_bSpectraValid);

    const double df = adc.m_dBandwidth / adc.m_nFftLines;
    const int first = adc.GetFirstLine();
    const auto& b = adc.m_spectraB[0];
    const auto& cross = adc.m_crossSpectra[0];
    const auto& powerA = adc.m_powerA[0];
    const auto& powerB = adc.m_powerB[0];
    const double angle = app->m_LiveVideo.m_dAngleCorrection;
    // What the program should show: the model's channel-B over channel-A
    // ratio (calibration factors and the beam's angle correction included),
    // with every mode of the plate: those above the band still add to it.
    const auto model = [&](int j) {
        return std::abs(rig.channelTransfer(at, (j + first) * df, 0) * angle * adc.m_calib.m_dFactorB /
                        adc.m_calib.m_dFactorA);
    };
    const auto highest = [](int from, int to, const auto& value) {
        int best = from;
        for (int j = from; j <= to; ++j)
            if (value(j) > value(best)) best = j;
        return best;
    };
    for (size_t m = 0; m < 3; ++m) {
        const double f = rig.modes()[m].frequency;
        SCOPED_TRACE(f);
        ASSERT_LT(f, adc.m_dBandwidth);
        // Channel B's highest line near the mode is where the model's
        // response peaks (the neighbouring modes move that peak a few lines
        // off the natural frequency itself).
        const int line = int(std::lround(f / df)) - first;
        const int modelPeak = highest(line - 20, line + 20, model);
        EXPECT_LE(std::abs(modelPeak - line), 10);
        const int peak = highest(line - 20, line + 20, [&](int j) { return double(b[j].GetMagnitude()); });
        // Within one line, or on a crest so flat that the model itself
        // differs by less than 0.5 % there.
        EXPECT_TRUE(std::abs(peak - modelPeak) <= 1 || model(peak) > 0.995 * model(modelPeak))
            << "peak at line " << peak << ", model's at " << modelPeak;
        // H1 over the mode's half-power band against the model there, and the coherence.
        double h1 = 0, expected = 0;
        int lines = 0;
        for (int j = line - 60; j <= line + 60; ++j) {
            if (model(j) < model(modelPeak) / std::sqrt(2.0)) continue;
            h1 += cross[j].GetMagnitude() / powerA[j];
            expected += model(j);
            ++lines;
            const double gamma =
                double(cross[j].GetMagnitude()) * cross[j].GetMagnitude() / (double(powerA[j]) * powerB[j]);
            EXPECT_GT(gamma, 0.99) << "line " << j;
        }
        EXPECT_GT(lines, 10);
        EXPECT_NEAR(h1 / expected, 1.0, 0.01);
        RecordProperty("h1_ratio_mode_" + std::to_string(m), std::to_string(h1 / expected));
    }
}

} // namespace
