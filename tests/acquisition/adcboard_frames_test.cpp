/*
 * Checks how a multi-frame board cuts one record of samples into frames, windows them and keeps
 * their spectra current. A boundary is the index of a frame's last sample, so a slice is its
 * boundary minus the one before, and the first slice is its boundary plus one. The cases write
 * boundaries and samples straight into the board's arrays, then call the steps in order: slices,
 * windowing, transform, processing. Changing a boundary later must redo that chain for the frames
 * concerned.
 */
#include <gtest/gtest.h>

#include <vector>

#include "acquisition/adcboard.h"

namespace {

// A multi-frame board: lines 800 (N = 2048) unless told, the given samples and frames.
class Frames : public ::testing::Test {
protected:
    // Validation comes before allocation because the arrays are sized from the validated settings.
    // It also caps the record at lines x frames x 64 / 25, so the first assertion reports a case
    // whose samples were cut; 800 lines in 4 frames just allow 8192.
    void configure(i32 samples, i32 frames, bool automatic = false, bool fully = false, i32 lines = 800) {
        b.m_nFftLines = lines;
        b.m_nFrames = frames;
        b.m_nSamples = samples;
        b.m_bBoundariesAuto = automatic;
        b.m_bBoundariesFullyAuto = fully;
        b.m_calib.m_nChannels = 1;
        b.ValidateSettings();
        ASSERT_EQ(b.m_nSamples, samples);
        b.AllocateDataArrays();
        ASSERT_EQ(b.GetFftSize(), lines * 64 / 25);
    }
    void setBoundaries(std::vector<i32> v) {
        for (size_t i = 0; i < v.size(); ++i) b.m_frameBoundaries[i32(i)] = v[i];
    }
    std::vector<i32> boundaries() const {
        std::vector<i32> v;
        for (i32 i = 0; i < b.m_nFrames; ++i) v.push_back(b.m_frameBoundaries[i]);
        return v;
    }
    std::vector<i32> slices() const {
        std::vector<i32> v;
        for (i32 i = 0; i < b.m_nFrames; ++i) v.push_back(b.m_frameSlices[i]);
        return v;
    }
    CAdcBoard b;
};

} // namespace

// Ninety percent of 8192 over 4 frames is 1843.2, cut to 1843 samples each, so the last boundary
// is 4 x 1843 - 1 = 7371.
TEST_F(Frames, DefaultsAreEqualFramesOverNinetyPercent) {
    configure(8192, 4);
    EXPECT_EQ(boundaries(), (std::vector<i32>{1842, 3685, 5528, 7371}));
    b.ComputeFrameSlices();
    EXPECT_EQ(b.m_bFrameSlicesValid, 1);
    EXPECT_EQ(slices(), (std::vector<i32>{1843, 1843, 1843, 1843}));
    EXPECT_EQ(b.FrameStatusBits(), 0);
    b.ClearFrameBoundaries();
    EXPECT_TRUE(b.BoundariesUnset());
    b.ComputeFrameSlices();   // manual mode sets the defaults again
    EXPECT_EQ(boundaries()[3], 7371);
}

TEST_F(Frames, ManualSlicesMustLieBetweenMinimumAndNominalLength) {
    struct Case { std::vector<i32> boundaries; bool valid; };
    // P = 2048, M = 256.
    const Case cases[] = {
        {{2047, 4095, 6143, 8191}, true},
        {{2048, 4095, 6143, 8191}, false},   // first frame 2049
        {{254, 2300, 4300, 6300}, false},    // first frame 255
        {{255, 2300, 4300, 6300}, true},     // 256
        {{1000, 900, 4300, 6300}, false},    // out of order: negative length
    };
    configure(8192, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boundaries[0]);
        setBoundaries(c.boundaries);
        b.ComputeFrameSlices();
        EXPECT_EQ(b.m_bFrameSlicesValid, c.valid ? 1 : 0);
        EXPECT_EQ(b.FrameStatusBits(), c.valid ? 0 : 0x10);
        EXPECT_EQ(boundaries(), c.boundaries);   // manual boundaries are never rewritten
    }
}

// Boundary 0 holds the index of the cycle's last sample, and the frames share cycleEnd + 1 samples
// with the remainder going to the first ones. 6001 gives 6002 = 3 x 2000 + 2, hence 2001, 2001 and
// 2000. A refused cycle leaves the boundaries as they were entered.
TEST_F(Frames, HalfAutomaticSharesTheCycleOut) {
    struct Case { i32 cycleEnd; bool valid; std::vector<i32> slices, boundaries; };
    // F = 3 of 8192: P = 2730, M = 341.
    const Case cases[] = {
        {6001, true, {2001, 2001, 2000}, {2000, 4001, 6001}},
        {900, false, {}, {900, 0, 0}},    // q = 300 < M: not rewritten
        {0, false, {}, {0, 0, 0}},
        {8189, true, {2730, 2730, 2730}, {2729, 5459, 8189}},
        {8191, false, {}, {8191, 0, 0}},  // q + 1 = 2731 > P
        {8194, false, {}, {8194, 0, 0}},  // q + 1 = 2732 > P
    };
    configure(8192, 3, true, false, 1200);
    ASSERT_EQ(b.m_nSamples, 8192);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycleEnd);
        b.ClearFrameBoundaries();
        b.m_frameBoundaries[0] = c.cycleEnd;
        b.ComputeFrameSlices();
        EXPECT_EQ(b.m_bFrameSlicesValid, c.valid ? 1 : 0);
        EXPECT_EQ(boundaries(), c.boundaries);
        if (c.valid) { EXPECT_EQ(slices(), c.slices); }
    }
}

// The limit is a fifth of P, 2048 / 5 = 409. Slices of 1000 and 1500 differ by 500 and are
// refused, 1000 and 1300 differ by 300 and pass.
TEST_F(Frames, AutomaticBoundariesMustNotSpreadTooFar) {
    // F = 2 of 4096: P = 2048, spread limit 409.
    configure(4096, 2, true, true);
    setBoundaries({999, 2499});   // 1000 and 1500
    b.ComputeFrameSlices();
    EXPECT_EQ(b.m_bFrameSlicesValid, 0);
    setBoundaries({999, 2299});   // 1000 and 1300
    b.ComputeFrameSlices();
    EXPECT_EQ(b.m_bFrameSlicesValid, 1);
    EXPECT_EQ(slices(), (std::vector<i32>{1000, 1300}));
}

TEST_F(Frames, WindowingZeroPadsAndRemovesTheMeanExceptForRectangle) {
    configure(8192, 4);
    for (i32 i = 0; i < 8192; ++i) {
        b.m_timeB[i] = 2.0f + float(i % 7);
        b.m_timeA[i] = 1.0f;
    }
    b.WindowFrames(0, 0);
    ASSERT_EQ(b.m_bFrameSlicesValid, 1);
    // Rectangle: the samples themselves, zero beyond the slice; DC = 2 x mean.
    EXPECT_EQ(b.m_fftBufferB[1][0], b.m_timeB[1843]);
    for (i32 m = 1843; m < 2048; ++m) ASSERT_EQ(b.m_fftBufferB[2][m], 0.0f);
    // The padding must not dilute the DC line: 1843 ones among 2048 points would give about 1.8 if
    // the scaling ignored the slice length.
    b.TransformFrames(0, 0);
    EXPECT_NEAR(b.m_fftBufferA[3][0], 2.0, 1e-4);

    // The 512 given here does not last: the coefficients are made anew for the slice length of
    // 1843.
    b.m_windowB.SetType(CFftWindow::kHanning, 512);
    b.m_windowA.SetType(CFftWindow::kHanning, 512);
    b.WindowFrames(0, 0);
    EXPECT_EQ(b.m_windowCoefB[0].GetSize(), 1843);
    for (i32 m = 1843; m < 2048; ++m) ASSERT_EQ(b.m_fftBufferB[0][m], 0.0f);
    b.TransformFrames(0, 0);
    for (i32 f = 0; f < 4; ++f) {
        EXPECT_NEAR(b.m_fftBufferB[f][0], 0.0, 1e-4);
        EXPECT_NEAR(b.m_fftBufferA[f][0], 0.0, 1e-5);
    }
}

TEST_F(Frames, MovingABoundaryReanalysesOnlyItsFrames) {
    configure(8192, 4);
    for (i32 i = 0; i < 8192; ++i) b.m_timeB[i] = b.m_timeA[i] = float(i % 13);
    b.m_bTimeDataValid = 1;
    b.WindowFrames(0, 0);
    b.TransformFrames(0, 0);
    b.ProcessSpectra(1);
    const float sentinel = 12345.0f;
    // A mark in bin 5 survives until its frame is transformed again, so it tells which frames a
    // move recomputed. The cleared flag must likewise be set by the move itself.
    for (i32 f = 0; f < 3; ++f) b.m_fftBufferB[f][5] = sentinel;
    b.m_bSpectraValid = 0;

    // Frame numbers start at 1, the arrays at 0. The last boundary changes one slice, 7000 - 5528
    // = 1472 samples; an inner boundary changes the slices on both sides of it.
    b.MoveFrameBoundary(4, 7000);
    EXPECT_EQ(b.m_frameBoundaries[3], 7000);
    EXPECT_EQ(b.m_frameSlices[3], 7000 - 5528);
    for (i32 f = 0; f < 3; ++f) EXPECT_EQ(b.m_fftBufferB[f][5], sentinel);
    EXPECT_NE(b.m_fftBufferB[3][5], sentinel);
    EXPECT_EQ(b.m_bSpectraValid, 1);

    b.MoveFrameBoundary(2, 3600);   // frames 2 and 3 (indices 1, 2)
    EXPECT_EQ(b.m_fftBufferB[0][5], sentinel);
    EXPECT_NE(b.m_fftBufferB[1][5], sentinel);
    EXPECT_NE(b.m_fftBufferB[2][5], sentinel);

    // Frame numbers outside 1..F are ignored.
    const std::vector<i32> before = boundaries();
    b.MoveFrameBoundary(0, 10);
    b.MoveFrameBoundary(5, 10);
    b.MoveFrameBoundary(-3, 10);
    EXPECT_EQ(boundaries(), before);
}

TEST_F(Frames, RecomputeTakesAFullSetOfBoundariesOnly) {
    configure(8192, 4);
    for (i32 i = 0; i < 8192; ++i) b.m_timeB[i] = b.m_timeA[i] = float(i % 5);
    CFrameBoundaryArray shorter;
    shorter.SetSize(3);
    shorter[0] = 100;
    // Three boundaries for four frames are dropped as a whole, so the first keeps its default 1842
    // instead of taking 100.
    b.RecomputeFrames(shorter);
    EXPECT_EQ(b.m_frameBoundaries[0], 1842);
    CFrameBoundaryArray full;
    full.SetSize(4);
    for (i32 i = 0; i < 4; ++i) full[i] = (i + 1) * 2000 - 1;
    b.RecomputeFrames(full);
    EXPECT_EQ(boundaries(), (std::vector<i32>{1999, 3999, 5999, 7999}));
    EXPECT_EQ(b.m_bFrameSlicesValid, 1);
    EXPECT_EQ(b.m_bSpectraValid, 1);
    // Boundaries past the recorded signal invalidate the frames, nothing else.
    full[3] = 9000;
    full[2] = 7000;
    b.RecomputeFrames(full);
    EXPECT_EQ(b.m_bFrameSlicesValid, 0);
}
