// The simulator's noise: deterministic standard normal values, the same
// whichever way they are drawn, Gaussian out into the tails.
#include "simulator/excitation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace sim;

TEST(GaussianNoise, PairsDrawnInBlocksAreTheSingleValuesAndTheirPartners) {
    // Blocks of every length around the vector widths, from odd starts: the
    // first values are gaussianHash's, bit for bit, and no value repeats.
    for (const long long start : {0LL, 1LL, 13LL, 1LL << 40}) {
        for (const size_t n : {1u, 3u, 4u, 7u, 8u, 9u, 33u}) {
            SCOPED_TRACE(testing::Message() << start << " " << n);
            std::vector<double> first(n), second(n);
            gaussianPairs(7, start, n, first.data(), second.data());
            for (size_t i = 0; i < n; ++i) {
                EXPECT_EQ(first[i], gaussianHash(7, start + (long long)i));
                EXPECT_NE(first[i], second[i]);
            }
        }
    }
}

TEST(GaussianNoise, NoiseStepValuesInBlocksAreItsVoltages) {
    // Blocks longer and shorter than the pieces the values are drawn in, one
    // after another from the same noise: ranges that overlap the one before
    // at its end or its start, lie inside it or outside, and a few steps in
    // between (the values it keeps of the last range must be the same).
    const NoiseExcitation noise(200000.0, 0.3, 5);
    const struct { long long first; size_t n; } asks[] = {
        {-3, 1}, {-3, 255}, {-3, 256}, {-3, 700}, {500, 900}, {5, 3}, {1300, 40}, {200, 1500}, {100, 300}, {4000, 70}, {3990, 64},
    };
    for (const auto& ask : asks) {
        std::vector<double> v(ask.n);
        noise.stepValues(ask.first, ask.n, v.data());
        for (size_t i = 0; i < ask.n; ++i)
            ASSERT_EQ(v[i], noise.voltage((double(ask.first + (long long)i) + 0.5) / 200000.0)) << ask.first << " " << i;
    }
}

TEST(GaussianNoise, BothValuesOfThePairsAreIndependentStandardNormal) {
    const size_t n = 1 << 20;
    std::vector<double> first(n), second(n);
    gaussianPairs(3, 1000, n, first.data(), second.data());
    struct Moments {
        double mean = 0, variance = 0, kurtosis = 0, within1 = 0, within2 = 0, within3 = 0, beyond4 = 0, lag1 = 0;
    };
    auto moments = [&](const std::vector<double>& x) {
        Moments m;
        for (size_t i = 0; i < n; ++i) {
            const double v = x[i], a = std::fabs(v);
            m.mean += v;
            m.variance += v * v;
            m.kurtosis += v * v * v * v;
            m.within1 += a < 1;
            m.within2 += a < 2;
            m.within3 += a < 3;
            m.beyond4 += a > 4;
            if (i > 0) m.lag1 += v * x[i - 1];
        }
        for (double* s : {&m.mean, &m.variance, &m.kurtosis, &m.within1, &m.within2, &m.within3, &m.lag1}) *s /= double(n);
        return m;
    };
    // Tolerances of about five standard errors at this many values.
    for (const std::vector<double>* x : {&first, &second}) {
        const Moments m = moments(*x);
        EXPECT_NEAR(m.mean, 0.0, 0.005);
        EXPECT_NEAR(m.variance, 1.0, 0.007);
        EXPECT_NEAR(m.kurtosis, 3.0, 0.025);
        EXPECT_NEAR(m.within1, 0.682689, 0.0025);
        EXPECT_NEAR(m.within2, 0.954500, 0.0011);
        EXPECT_NEAR(m.within3, 0.997300, 0.00027);
        // 2 x 3.17e-5 of the values lie beyond 4: some 66 here.
        EXPECT_GT(m.beyond4, 30);
        EXPECT_LT(m.beyond4, 110);
        EXPECT_NEAR(m.lag1, 0.0, 0.005);   // white
    }
    double cross = 0;
    for (size_t i = 0; i < n; ++i) cross += first[i] * second[i];
    EXPECT_NEAR(cross / double(n), 0.0, 0.005);
}
