// The boards' anti-alias filters: what the documentation promises of their
// pass and stop bands, and the front end's centring and decimation.
#include "simulator/antialias.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <numbers>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "simulator/board_files.h"
#include "simulator/dot_product.h"
#include "simulator/excitation.h"

using namespace sim;

namespace {

// The coefficients of a FIR coefficient file (behind the 32-byte header).
std::vector<double> coefficientsOf(const std::vector<u8>& file) {
    const size_t n = size_t(file[30]) | size_t(file[31]) << 8;
    std::vector<double> h;
    for (size_t i = 0; i < n; ++i) {
        float f;
        std::memcpy(&f, &file[32 + 4 * i], 4);
        h.push_back(f);
    }
    return h;
}

// Largest deviation from 1 in [0, 0.39] and largest gain from `stop` up to
// half the converter rate, frequencies in units of the output rate.
void bands(const std::vector<double>& h, int oversampling, double stop, double& ripple, double& leak) {
    ripple = leak = 0;
    for (int i = 0; i <= 400; ++i) {
        const double f = 0.39 * i / 400;
        ripple = std::max(ripple, std::fabs(firResponse(h, f / oversampling) - 1.0));
    }
    for (double f = stop; f <= oversampling / 2.0; f += 0.0005)
        leak = std::max(leak, firResponse(h, f / oversampling));
}

// One output of decimatingFir() as its header describes it, a product at a
// time: sixteen sums side by side (the last eight taps of an odd multiple of
// eight in the first eight), the two halves added, then neighbours in pairs.
float firByTheDefinition(const float* h, size_t n, const float* x) {
    float lane[16] = {};
    const size_t whole = n / 16 * 16;
    for (size_t j = 0; j < n; ++j) lane[j < whole ? j % 16 : j % 8] += h[j] * x[j];
    float s[8];
    for (size_t l = 0; l < 8; ++l) s[l] = lane[l] + lane[l + 8];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

} // namespace

TEST(AntiAlias, FilterFilesKeepTheBandAndStopWhatWouldFoldIntoIt) {
    for (int os : {2, 4}) {
        SCOPED_TRACE(os);
        const std::vector<double> h = coefficientsOf(firCoefficientFile(os));
        ASSERT_EQ(h.size() % 2, 1u);
        double ripple = 0, leak = 0;
        bands(h, os, 0.61, ripple, leak);
        EXPECT_LT(ripple, 0.002);
        EXPECT_LT(leak, 0.0015);   // below -56 dB
    }
}

TEST(AntiAlias, Xr470FilterDroopsSlightlyAndTheCorrectionFileUndoesIt) {
    const std::vector<double> h = xr470DecimationFilter();
    double ripple = 0, leak = 0;
    bands(h, 2, 0.61, ripple, leak);
    EXPECT_GT(ripple, 0.005);
    EXPECT_LT(ripple, 0.01);
    EXPECT_LT(leak, 3.2e-4);   // 70 dB
    // Line k of the 3200-line table lies at k / 3200 / 2.56 of the output rate.
    const std::string text = xrRippleText();
    std::vector<double> table;
    for (const char* p = text.c_str(); *p;) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) break;
        table.push_back(v);
        p = end;
    }
    ASSERT_EQ(table.size(), 3201u);
    for (int k : {0, 800, 1600, 3200})
        EXPECT_NEAR(table[size_t(k)] * firResponse(h, k / 3200.0 / 2.56 / 2), 1.0, 2e-6) << k;
    EXPECT_LE(table.back(), 1.01);
}

TEST(AntiAlias, FrontEndIsCentredAndDecimates) {
    // A sine in the band comes through in phase; one past half the output
    // rate (but inside the converters' band) does not come through.
    RigConfig c;
    c.forceNoise = 0;
    c.velocityNoise = 0;
    const double rate = 2560;
    auto amplitudeAndPhase = [&](double f, const FrontEnd& fe, double& phase) {
        Rig rig(c);
        rig.setExcitation(std::make_shared<SineExcitation>(f, 1.0));
        FrontEndStream s(rig, 2.0, rate, fe);
        s.extendTo(1024);
        std::complex<double> acc = 0;
        for (size_t i = 0; i < 1024; ++i)
            acc += double(s.a[i]) * std::exp(std::complex<double>(0, -2 * std::numbers::pi * f * (s.start() + i / rate)));
        acc *= 2.0 / 1024;
        // sin = cos shifted by -90 degrees.
        phase = std::arg(acc) + std::numbers::pi / 2;
        return std::abs(acc);
    };
    const FrontEnd fe{4, coefficientsOf(firCoefficientFile(4))};
    double phase = 0;
    EXPECT_NEAR(amplitudeAndPhase(250.0, fe, phase), 0.1, 0.0002);
    EXPECT_NEAR(phase, 0.0, 1e-3);
    // 2310 Hz folds onto 250 Hz at this rate: filtered it is gone, unfiltered
    // it is all there.
    EXPECT_LT(amplitudeAndPhase(2310.0, fe, phase), 0.1 * 0.002);
    const FrontEnd bare{4, {}};
    EXPECT_NEAR(amplitudeAndPhase(2310.0, bare, phase), 0.1, 0.002);
}

TEST(AntiAlias, FrontEndGivesTheSameSamplesInPiecesAsAtOnce) {
    // The plate at rest, its sensors' noise through each board's filter:
    // extended a piece at a time (the converters' samples recorded as they
    // are needed, the old ones let go), the output is the one recorded at
    // once, to the bit.
    RigConfig c;
    c.forceNoise = 1e-3;
    c.velocityNoise = 1e-4;
    const FrontEnd fronts[] = {{2, coefficientsOf(firCoefficientFile(2))},
                               {4, coefficientsOf(firCoefficientFile(4))},
                               {2, xr470DecimationFilter()},
                               {1, {}}};
    for (const FrontEnd& fe : fronts) {
        SCOPED_TRACE(testing::Message() << fe.oversampling << " x, " << fe.fir.size() << " taps");
        auto stream = [&](const std::vector<size_t>& steps) {
            auto rig = std::make_unique<Rig>(c);
            rig->setBeamCounts(2000, -1000);
            FrontEndStream s(*rig, 0.5, 5120, fe);
            for (const size_t n : steps) s.extendTo(n);
            return std::make_pair(s.a, s.b);
        };
        const auto whole = stream({3000});
        const auto pieces = stream({1, 2, 97, 1000, 1001, 2999, 3000});
        EXPECT_EQ(pieces.first, whole.first);
        EXPECT_EQ(pieces.second, whole.second);
        double power = 0;
        for (const float v : whole.first) power += double(v) * v;
        for (const float v : whole.second) power += double(v) * v;
        EXPECT_GT(power, 0.0);
    }
}

TEST(AntiAlias, DecimatingFirGivesTheDefinitionsSumsForAnyCountAndStride) {
    // Outputs are worked out several at a time, then one by one: every count
    // around those groups, filters with and without the odd eight taps.
    for (const size_t n : {8u, 16u, 24u, 120u, 136u}) {
        for (const size_t stride : {1u, 2u, 3u}) {
            for (size_t count = 1; count <= 9; ++count) {
                SCOPED_TRACE(testing::Message() << n << " taps, stride " << stride << ", " << count << " outputs");
                std::vector<float> h(n), a((count - 1) * stride + n), b(a.size());
                for (size_t j = 0; j < n; ++j) h[j] = float(std::sin(0.37 * double(j + 1)));
                for (size_t i = 0; i < a.size(); ++i) {
                    a[i] = float(std::cos(1.3 * double(i)));
                    b[i] = float(1e-3 * std::sin(2.9 * double(i)));
                }
                // One more output slot than asked for, which must stay as it was.
                std::vector<float> outA(count + 1, -7.0f), outB(count + 1, -7.0f);
                decimatingFir(h.data(), n, a.data(), b.data(), stride, count, outA.data(), outB.data());
                for (size_t k = 0; k < count; ++k) {
                    EXPECT_EQ(outA[k], firByTheDefinition(h.data(), n, a.data() + k * stride)) << k;
                    EXPECT_EQ(outB[k], firByTheDefinition(h.data(), n, b.data() + k * stride)) << k;
                }
                EXPECT_EQ(outA[count], -7.0f);
                EXPECT_EQ(outB[count], -7.0f);
            }
        }
    }
}

TEST(AntiAlias, ConverterCountsRoundToTheNearestEvenCountAndClip) {
    struct Case {
        double counts;   // volts x 32768 / full scale
        int want;
    };
    const Case cases[] = {{0.0, 0},       {0.5, 0},         {1.5, 2},          {2.5, 2},         {-0.5, 0},
                          {-1.5, -2},     {0.5 - 0x1p-10, 0}, {0.5 + 0x1p-10, 1}, {-2.5 - 0x1p-10, -3},      {32766.5, 32766},
                          {32767.5, 32767}, {32768.0, 32767}, {-32768.0, -32768}, {-32768.5, -32768}, {1e9, 32767},
                          {-1e9, -32768}};
    for (const double fullScale : {1.0, 0.5, 2.0}) {
        for (const Case& k : cases) {
            const float volts = float(k.counts / 32768.0 * fullScale);
            SCOPED_TRACE(testing::Message() << fullScale << " V: " << k.counts);
            ASSERT_EQ(double(volts) / fullScale * 32768.0, k.counts) << "the case must be exact in floats";
            EXPECT_EQ(converterCounts(volts, fullScale), k.want);
        }
    }
}
