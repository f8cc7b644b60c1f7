// The area picture: colour mapping, mesh heights, phase table, grid, layout
// and geometry, computed from the stated formulas on small grids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "areaview/tavview_picture.h"
#include "common/palette.h"

namespace {

// Checks the picture's calculations without a window, mostly by setting public fields and calling
// one step at a time. A grid is taken from a document list, values are filled in by hand, and
// domain, quantity and range then decide the colour indices and mesh heights. The client area,
// view mode and grid rectangle decide the positions and the image rectangle. Positions depend on
// the grid and layout before them, and animation builds on both values and positions, so the tests
// keep that order.
constexpr u16 kData = 0x18;   // has data, valid

struct Picture : ::testing::Test {
    CColorPalettes palettes;
    // Declared after the palettes because it is built with their address. The 18 is the requested
    // number of animation frames.
    CTavViewPicture pic{&palettes, 18};
    CScanPoints doc;

    Picture() { palettes.BuildPalettes(); }

    // Gives each point the same status, by default valid with data. TakeGrid copies here, so a
    // test that changes doc afterwards has to take the grid again. ASSERT_TRUE needs a function
    // returning void, and on failure it leaves only this helper.
    void Grid(int nx, int ny, u16 status = kData) {
        doc.SetGrid(nx, ny);
        for (int i = 0; i < nx * ny; ++i) doc.SetStatus(i, status);
        ASSERT_TRUE(pic.TakeGrid(doc, false));
    }
    // Stores one value per point, row by row, so the list must be as long as nx x ny of the grid
    // taken before.
    void Values(std::initializer_list<CPolarComplex> values) {
        pic.m_Values.SetSize(i32(values.size()));
        int i = 0;
        for (const CPolarComplex& v : values) pic.m_Values[i++] = v;
        pic.m_bValuesAvailable = true;
    }
};

// Phases are 16-bit units with 65536 to the full turn: 0x4000 is 90 degrees and 0x8000 is 180, so
// Mag(0.1f, 0x8000) has the real part -0.1.
CPolarComplex Mag(float m, u16 phase = 0) { return CPolarComplex::FromPolar(m, CAngle(phase)); }

TEST_F(Picture, PhaseTableStepFollowsTheFrameCount) {
    struct Case { int frames, count; u16 step; };
    // Frame counts are held within 8 to 72, and the step is 65536 / count, rounded: 65536 / 18 =
    // 3640.9 gives 3641, and 65536 / 72 = 910.2 gives 910.
    for (const Case c : {Case{18, 18, 3641}, Case{8, 8, 8192}, Case{0, 8, 8192}, Case{5, 8, 8192}, Case{-3, 8, 8192},
                         Case{72, 72, 910}, Case{1000, 72, 910}}) {
        CTavViewPicture p(&palettes, c.frames);
        ASSERT_EQ(p.m_nFrames, c.count) << c.frames;
        EXPECT_EQ(p.m_PhaseTable[0].GetUnits(), 0);
        EXPECT_EQ(p.m_PhaseTable[1].GetUnits(), c.step) << c.frames;
    }
    // Entries are multiples of the rounded step: 17 x 3641 = 61897, where the exact fraction of a
    // turn would give 61895.
    EXPECT_EQ(pic.m_PhaseTable[17].GetUnits(), 61897);
}

TEST_F(Picture, ColourRangeByDomainAndQuantity) {
    struct Case { int domain, quantity; float min, max; };
    pic.m_fMaxMagnitude = 1.23f;
    // Only domain 4432 has signed ranges: 4403 and 4404 run symmetrically about zero and 4401 runs
    // over degrees. Domains 4425 and 4433 run from 0 to the maximum even with those quantities.
    for (const Case c : {Case{4432, 4400, 0.0f, 1.4f}, Case{4432, 4403, -1.4f, 1.4f}, Case{4432, 4404, -1.4f, 1.4f},
                         Case{4432, 4401, -180.0f, 180.0f}, Case{4425, 4403, 0.0f, 1.4f}, Case{4433, 4401, 0.0f, 1.4f}}) {
        pic.m_nDomain = c.domain;
        pic.m_nQuantity = c.quantity;
        pic.ComputeColorRange();
        EXPECT_FLOAT_EQ(pic.m_fMin, c.min) << c.domain << " " << c.quantity;
        EXPECT_FLOAT_EQ(pic.m_fMax, c.max) << c.domain << " " << c.quantity;
    }
    pic.m_fMaxMagnitude = 0.0f;
    pic.m_nQuantity = 4403;
    pic.m_nDomain = 4432;
    pic.ComputeColorRange();
    // With no magnitude at all the maximum becomes 1, so the range keeps a width to divide by.
    EXPECT_FLOAT_EQ(pic.m_fMax, 1.0f);
    EXPECT_FLOAT_EQ(pic.m_fMin, -1.0f);
    // A manual range stays while the automatic one follows the values.
    pic.m_bAutoRange = false;
    pic.m_fMin = 0.2f;
    pic.m_fMax = 0.4f;
    pic.m_fMaxMagnitude = 1.23f;
    pic.ComputeColorRange();
    EXPECT_FLOAT_EQ(pic.m_fMax, 0.4f);
    // The automatic maximum is still worked out while a manual range is in use; it just is not
    // copied into m_fMax.
    EXPECT_FLOAT_EQ(pic.m_fAutoMax, 1.4f);
}

TEST_F(Picture, ColourIndicesTruncateAndClamp) {
    Grid(2, 2);
    Values({Mag(0.7f), Mag(2.0f), Mag(0.1f, 0x8000), Mag(0.0f)});
    pic.m_nDomain = 4432;
    pic.m_nQuantity = 4403;   // real: the third value is -0.1
    pic.m_fMin = 0.0f;
    pic.m_fMax = 1.4f;
    pic.ComputeColorIndices();
    // The index is (value - min) / (max - min) x 159. Here 0.7 / 1.4 x 159 = 79.5 is cut to 79,
    // 2.0 would give 227 and is held at 159, and -0.1 is held at 0.
    EXPECT_EQ(pic.m_Indices[0], 79);
    EXPECT_EQ(pic.m_Indices[1], 159);
    EXPECT_EQ(pic.m_Indices[2], 0);
    pic.m_fMin = -1.0f;
    pic.m_fMax = 1.0f;
    pic.ComputeColorIndices();
    EXPECT_EQ(pic.m_Indices[3], 79);   // 79.5 truncated
}

TEST_F(Picture, NonFiniteValuesAndAZeroWidthRangeGiveIndicesInRange) {
    Grid(2, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Values({Mag(nan), Mag(inf), Mag(0.5f), Mag(-inf)});
    pic.m_nQuantity = 4400;
    // An ordinary range, one of zero width and one with a NaN end. The last two make the scale
    // itself infinite or NaN, so even the finite 0.5 reaches the limits as a bad number.
    for (const auto& range : {std::pair{0.0f, 1.0f}, std::pair{0.5f, 0.5f}, std::pair{0.0f, nan}}) {
        pic.m_fMin = range.first;
        pic.m_fMax = range.second;
        pic.ComputeColorIndices();
        pic.m_nMeshHeight = 100;
        pic.ComputeMeshHeights();
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(pic.m_Indices[i], 0);
            EXPECT_LE(pic.m_Indices[i], 159);
            EXPECT_LE(std::abs(pic.m_Heights[i]), 5000);
        }
    }
    pic.m_fMin = 0.0f;
    pic.m_fMax = 1.0f;
    pic.ComputeColorIndices();
    // Converting a NaN to an integer is undefined in C++, so it has to be caught before the cast;
    // it takes the lowest colour.
    EXPECT_EQ(pic.m_Indices[0], 0);
}

TEST_F(Picture, DisplayedValueUsesTheAngleTable) {
    Grid(2, 2);
    Values({Mag(2.0f, 0xF000), Mag(1.0f, 0x8000), Mag(2.0f, 0x1000), Mag(1.0f)});
    pic.m_nDomain = 4432;
    pic.m_nQuantity = 4424;
    pic.m_Phase = CAngle(0x2000);
    // 0xF000 + 0x2000 wraps to 0x1000: a positive cosine.
    EXPECT_FLOAT_EQ(pic.DisplayedValue(0), 2.0f * CAngle(0x1000).Cos());
    EXPECT_GT(pic.DisplayedValue(0), 0.0f);
    pic.m_nQuantity = 4401;
    // Half a turn reads as -180, not +180. The phase of 0x2000 set above is not added for this
    // quantity, or the result would be -135; the sine below leaves it out too.
    EXPECT_FLOAT_EQ(pic.DisplayedValue(1), -180.0f);
    pic.m_nQuantity = 4404;
    EXPECT_FLOAT_EQ(pic.DisplayedValue(2), 2.0f * CAngle(0x1000).Sin());
    pic.m_nDomain = 4425;   // RMS shows the magnitude whatever the quantity
    EXPECT_FLOAT_EQ(pic.DisplayedValue(1), 1.0f);
    pic.m_nDomain = 4432;
    pic.m_nQuantity = 4999;   // an unknown quantity draws the bottom of the range
    EXPECT_FLOAT_EQ(pic.DisplayedValue(0), 0.0f);
}

TEST_F(Picture, MeshHeightsSpanPlusMinusHAndClamp) {
    Grid(2, 2);
    Values({Mag(1.0f), Mag(0.0f), Mag(1.0e6f), Mag(0.5f)});
    pic.m_nQuantity = 4400;
    pic.m_fMin = 0.0f;
    pic.m_fMax = 1.0f;
    pic.m_nMeshHeight = 100;
    pic.ComputeMeshHeights();
    // The range maps linearly onto -H to +H: with H = 100, the value 0 gives -100, 0.5 gives 0 and
    // 1 gives 100. Values outside the range may go beyond H, and the limit is 5000, so 1.0e6 stops
    // there.
    EXPECT_EQ(pic.m_Heights[0], 100);
    EXPECT_EQ(pic.m_Heights[1], -100);
    EXPECT_EQ(pic.m_Heights[2], 5000);
    EXPECT_EQ(pic.m_Heights[3], 0);
}

TEST_F(Picture, GridCopyFollowsInterpolateAndAcquisitionUsesTheDocumentList) {
    doc.SetGrid(2, 2);
    doc.SetStatus(0, 0x21);
    pic.m_bInterpolate = true;
    ASSERT_TRUE(pic.TakeGrid(doc, false));
    EXPECT_EQ(pic.m_pPoints->GetStatus(0) & 0x8, 0x8);
    // The data bit is added to the picture's own copy, so the document still reads 0x21 below.
    EXPECT_NE(pic.m_pPoints, &doc);
    EXPECT_EQ(doc.GetStatus(0), 0x21);
    pic.m_bInterpolate = false;
    doc.SetStatus(0, 0x29);
    ASSERT_TRUE(pic.TakeGrid(doc, false));
    // With interpolation off, a point that is not valid loses the data bit in the copy, even
    // though the document has it: 0x29 becomes 0x21.
    EXPECT_EQ(pic.m_pPoints->GetStatus(0) & 0x8, 0);
    ASSERT_TRUE(pic.TakeGrid(doc, true));
    // In acquisition mode the picture points at the document's list itself, so the interpolation
    // setting must not alter it and 0x29 stays.
    EXPECT_EQ(pic.m_pPoints, &doc);
    EXPECT_EQ(doc.GetStatus(0), 0x29);
}

TEST_F(Picture, GridsBelowTwoByTwoOrBeyondTheLimitAreRefused) {
    // One column, one row, and too many columns. Point spacing divides by the count less one, so a
    // single column or row has no spacing.
    for (const auto& size : {std::pair{1, 5}, std::pair{5, 1}, std::pair{513, 2}}) {
        doc.SetGrid(size.first, size.second);
        EXPECT_FALSE(pic.TakeGrid(doc, false)) << size.first << "x" << size.second;
        pic.m_ClientForTests = plat::Rect(0, 0, 400, 300);
        for (int mode : {0, 1, 2, 3, 5}) {
            pic.m_nViewMode = mode;
            pic.FitVideoRect(400, 300);
            pic.ComputePositions();   // no division by zero
            // After a refusal the layout steps may still be called in each of these modes; they
            // leave an empty image rectangle.
            EXPECT_TRUE(pic.m_ImageRect.isEmpty());
        }
    }
}

TEST_F(Picture, VideoRectangleIsTheLargestCentred4To3) {
    pic.m_nViewMode = 1;
    pic.m_ClientForTests = plat::Rect(0, 0, 800, 600);
    pic.FitVideoRect(800, 600);
    // The ratio used is 1.33, not 4/3: 600 x 1.33 = 798 leaves one pixel on each side. In the
    // square window 600 / 1.33 = 451.1, so (600 - 451.1) / 2 = 74.4 is cut to 74.
    EXPECT_EQ(pic.m_VideoRect, plat::Rect(1, 0, 799, 600));
    pic.FitVideoRect(600, 600);
    EXPECT_EQ(pic.m_VideoRect, plat::Rect(0, 74, 600, 526));
    pic.m_TitleRect = plat::Rect(0, 0, 800, 20);
    pic.m_GaugeRect = plat::Rect(0, 0, 100, 600);
    pic.FitVideoRect(800, 600);
    // 700 x 580: r = 1.2069 below 1.33, padY = (580 - 700 / 1.33) / 2 = 26.84
    EXPECT_EQ(pic.m_VideoRect, plat::Rect(100, 20 + 26, 800, 20 + 580 - 26));
    // The mesh mode leaves the video rectangle where it was.
    pic.m_nViewMode = 0;
    pic.FitVideoRect(300, 300);
    EXPECT_EQ(pic.m_VideoRect, plat::Rect(100, 46, 800, 574));
}

TEST_F(Picture, MeshSquareHeightScaleAndProjection) {
    Grid(3, 3);
    pic.m_nViewMode = 0;
    pic.m_ClientForTests = plat::Rect(0, 0, 800, 600);
    pic.m_Grid = {0.0f, 0.0f, 1.0f, 0.75f};
    pic.ComputePositions();
    // The mesh is laid out in the largest centred square: 600 of the 800 pixels, with 100 left on
    // each side.
    EXPECT_EQ(pic.m_MeshRect, plat::Rect(100, 0, 700, 600));
    EXPECT_EQ(pic.m_nMeshHeight, 90);   // 600 x 1.0 x 0.15

    pic.m_Rotation = CAngle(0);
    pic.m_dTilt = 100.0;
    EXPECT_NEAR(pic.MeshColumnStepY(), 0.0, 1e-9);   // the table's sine of 0
    EXPECT_NEAR(pic.MeshRowStepX(), 0.0, 1e-9);
    // d = sqrt(1.33^2 + 0.75^2), s = 600 / d; columns step cos(0) x 1 x s x 1.33 / 2.
    const double s = 600 / std::sqrt(1.33 * 1.33 + 0.75 * 0.75);
    EXPECT_DOUBLE_EQ(pic.MeshScale(), s);
    // Three columns have two steps between them, hence the division by 2. A tilt of 100 counts as
    // a factor of 1, so the row step below shows its full length.
    EXPECT_DOUBLE_EQ(pic.MeshColumnStepX(), 1.0f * 1.0f * s * 1.33 / 2);
    EXPECT_DOUBLE_EQ(pic.MeshRowStepY(), double(1.0f * 0.75f) * s * 1.0 / 2);

    pic.m_Rotation = CAngle(0x4000);   // 90 degrees: columns step down, rows step left
    EXPECT_NEAR(pic.MeshColumnStepX(), 0.0, 1e-4);
    EXPECT_GT(pic.MeshColumnStepY(), 0.0);
    EXPECT_LT(pic.MeshRowStepX(), 0.0);
    pic.m_dTilt = 0.0;
    // A tilt of 0 looks along the surface, so neither rows nor columns move vertically.
    EXPECT_DOUBLE_EQ(pic.MeshColumnStepY(), 0.0);
    EXPECT_DOUBLE_EQ(pic.MeshRowStepY(), 0.0);
    pic.m_Grid = {0.5f, 0.5f, 0.5f, 0.5f};
    // A grid rectangle without width or height has diagonal 0; the scale falls back to 1 instead
    // of dividing by it.
    EXPECT_DOUBLE_EQ(pic.MeshScale(), 1.0);
}

TEST_F(Picture, MeshVerticesFromTheOriginAndSteps) {
    Grid(2, 2);
    doc.SetStatus(3, 0x1);   // no data: no vertex of its own
    // Takes the grid a second time because the first copy was made before point 3 lost its data.
    ASSERT_TRUE(pic.TakeGrid(doc, false));
    pic.m_nViewMode = 0;
    pic.m_ClientForTests = plat::Rect(0, 0, 400, 300);
    pic.m_Grid = {0.0f, 0.0f, 1.0f, 1.0f};
    pic.m_Rotation = CAngle(0);
    pic.m_dTilt = 100.0;
    pic.ComputePositions();
    // In numbers: s = 300 / 1.664 = 180.3 and the columns span 239.8, so the centred origin is at
    // x 80 and y 60, the second column at 320 and the second row at 240.
    const double s = 300 / std::sqrt(1.33 * 1.33 + 1.0);
    const double cx = s * 1.33, ry = s;
    const double x0 = (400 - cx) / 2 + 0.5, y0 = (300 - ry) / 2 + 0.5;
    EXPECT_EQ(pic.m_VertexX[0], int(x0));
    EXPECT_EQ(pic.m_VertexY[0], int(y0));
    EXPECT_EQ(pic.m_VertexX[1], int(cx + x0));
    EXPECT_EQ(pic.m_VertexY[2], int(y0 + ry));
    // A vertex without data keeps 0, so it must also be left out of the image rectangle or it
    // would pull the left edge to the border.
    EXPECT_EQ(pic.m_VertexX[3], 0);
    // Left and right from the vertices, widened by one; top and bottom the area's.
    EXPECT_EQ(pic.m_ImageRect, plat::Rect(int(x0) - 1, 0, int(cx + x0) + 1, 300));
}

TEST_F(Picture, CellEdgesWidenTheGridByHalfACell) {
    Grid(2, 2);
    pic.m_nViewMode = 1;
    pic.m_ClientForTests = plat::Rect(0, 0, 400, 300);
    pic.FitVideoRect(400, 300);
    ASSERT_EQ(pic.m_VideoRect, plat::Rect(0, 0, 400, 300));
    pic.m_Grid = {0.25f, 0.25f, 0.75f, 0.75f};
    pic.ComputePositions();
    EXPECT_EQ(pic.m_MeshRect, plat::Rect(0, 0, 400, 300));
    // The points lie at 100 and 300, so a cell is 200 wide and the outer edges sit half a cell
    // outside them: 0, 200 and 400.
    EXPECT_EQ(pic.m_EdgeX[1], 200);
    EXPECT_EQ(pic.m_PointX[0], 100);
    EXPECT_EQ(pic.m_PointX[1], 300);
    EXPECT_EQ(pic.m_PointY[1], int(300 * 0.75f + 0.5));
    EXPECT_EQ(pic.m_ImageRect, plat::Rect(0, 0, 400, 300));   // widened and clipped to the area

    Grid(3, 3);
    pic.m_Grid = {0.2f, 0.1f, 0.8f, 0.7f};
    pic.ComputePositions();
    const float w = 0.6f;
    // With three points a cell is w / 2 and half a cell w / 4 = 0.15. That gives 400 x 0.05 = 20
    // and 400 x 0.95 = 380, so the edges are 20, 140, 260 and 380.
    const int left = int(400 * (0.2f - w / 4) + 0.5), right = int(400 * (0.8f + w / 4) + 0.5);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(pic.m_EdgeX[i], int(i * (double(right - left) / 3) + left)) << i;
}

TEST_F(Picture, ImageRectangleIsTheBoundingBoxOfCellsWithData) {
    doc.SetGrid(3, 3);
    doc.SetStatus(4, kData);   // only the centre point has data
    ASSERT_TRUE(pic.TakeGrid(doc, false));
    pic.m_nViewMode = 1;
    pic.m_ClientForTests = plat::Rect(0, 0, 400, 300);
    pic.FitVideoRect(400, 300);
    pic.m_Grid = {0.25f, 0.25f, 0.75f, 0.75f};
    pic.ComputePositions();
    // Only the middle cell counts, widened by a pixel on each side: its x edges are 150 and 250,
    // so the rectangle runs from 149 to 251.
    EXPECT_EQ(pic.m_ImageRect, plat::Rect(pic.m_EdgeX[1] - 1, pic.m_EdgeY[1] - 1, pic.m_EdgeX[2] + 1, pic.m_EdgeY[2] + 1));
    doc.SetStatus(4, 0x1);
    ASSERT_TRUE(pic.TakeGrid(doc, false));
    pic.ComputePositions();
    // Status 0x1 lacks the data bit 0x08, and with no such cell left there is no box to draw.
    EXPECT_TRUE(pic.m_ImageRect.isEmpty());
}

TEST_F(Picture, AnimationSwitchesBetweenStillAndFrames) {
    Grid(2, 2);
    Values({Mag(1.0f), Mag(0.5f, 0x4000), Mag(0.2f), Mag(0.0f)});
    pic.m_nViewMode = 1;
    pic.m_ClientForTests = plat::Rect(0, 0, 400, 300);
    pic.FitVideoRect(400, 300);
    pic.m_nQuantity = 4400;
    pic.ComputePositions();
    pic.StartAnimation();
    EXPECT_EQ(pic.m_nQuantity, 4424);
    EXPECT_TRUE(pic.m_bAnimating);
    // Frame f's index is cos(p + phase f) x m x k + b.
    const float k = 159 / (pic.m_fMax - pic.m_fMin), b = (159 - (pic.m_fMax + pic.m_fMin) * k) / 2;
    for (int f = 0; f < pic.m_nFrames; ++f) {
        // Point 1 starts at 90 degrees with magnitude 0.5, so the cosine is close to 0 in frame 0
        // and the index begins near b.
        const float x = (CAngle(0x4000) + pic.m_PhaseTable[size_t(f)]).Cos() * (0.5f * k) + b;
        EXPECT_EQ(pic.m_FrameIndices[size_t(f)][1], i16(std::clamp(x, 0.0f, 159.0f))) << f;
    }
    pic.StopAnimation();
    EXPECT_FALSE(pic.m_bAnimating);
    // Stopping does not bring back the quantity chosen before the start; the picture stays on
    // 4424, the one that follows the phase.
    EXPECT_EQ(pic.m_nQuantity, 4424);
    // The frames' cached pictures are marked invalid, so a later start cannot show old ones.
    for (const CCachedPicture& p : pic.m_FramePictures) EXPECT_FALSE(p.valid);
}

TEST_F(Picture, AnimatedMeshFramesAreTallEnoughForEveryPhase) {
    Grid(2, 2);
    Values({Mag(1.0f), Mag(1.0f, 0x8000), Mag(0.5f), Mag(0.0f)});
    pic.m_nViewMode = 0;
    pic.m_ClientForTests = plat::Rect(0, 0, 400, 300);
    pic.m_nQuantity = 4400;
    pic.ComputePositions();
    pic.m_bValuesAvailable = true;
    pic.StartAnimation();
    int top = 1 << 30, bottom = -(1 << 30);
    for (int f = 0; f < pic.m_nFrames; ++f)
        for (int i = 0; i < 4; ++i) {
            // Screen y grows downwards, so a height is subtracted from the vertex. The loops
            // collect the highest and lowest pixel reached over all frames.
            top = std::min(top, pic.m_VertexY[i] - pic.m_FrameHeights[size_t(f)][i]);
            bottom = std::max(bottom, pic.m_VertexY[i] - pic.m_FrameHeights[size_t(f)][i]);
        }
    EXPECT_LE(pic.m_ImageRect.top, top);
    // The bottom of a rectangle is exclusive, so it must lie strictly below the lowest vertex,
    // while the top may equal the highest.
    EXPECT_GT(pic.m_ImageRect.bottom, bottom);
}

TEST_F(Picture, AnimatedMeshWithAZeroWidthManualRangeStaysInBounds) {
    Grid(2, 2);
    Values({Mag(1.0f), Mag(std::numeric_limits<float>::quiet_NaN()), Mag(0.5f), Mag(0.0f)});
    pic.m_nViewMode = 0;
    pic.m_ClientForTests = plat::Rect(0, 0, 400, 300);
    pic.m_bAutoRange = false;
    // The manual setting keeps this range through StartAnimation, so the frames are scaled with
    // max - min = 0.
    pic.m_fMin = pic.m_fMax = 0.5f;
    pic.ComputePositions();
    pic.StartAnimation();
    for (int f = 0; f < pic.m_nFrames; ++f)
        for (int i = 0; i < 4; ++i) {
            EXPECT_LE(std::abs(pic.m_FrameHeights[size_t(f)][i]), 5000);
            EXPECT_GE(pic.m_FrameIndices[size_t(f)][i], 0);
            EXPECT_LE(pic.m_FrameIndices[size_t(f)][i], 159);
        }
    // Heights may reach 5000 here, yet the image rectangle stays inside the 300-pixel client area.
    EXPECT_GE(pic.m_ImageRect.top, 0);
    EXPECT_LE(pic.m_ImageRect.bottom, 300);
}

TEST_F(Picture, CoordinateSymbolAxesFromRotationAndTilt) {
    pic.m_ClientForTests = plat::Rect(0, 0, 800, 600);
    pic.m_GaugeRect = plat::Rect(0, 0, 100, 600);
    pic.m_TitleRect = plat::Rect(0, 0, 800, 20);
    pic.m_Rotation = CAngle(0);
    pic.m_dTilt = 50.0;
    // A recording device context keeps each drawing call as a record, so texts and lines can be
    // checked by position without pixels.
    plat::Dc dc = plat::Dc::recording(plat::DeviceInfo{});
    pic.DrawCoordinateSymbol(dc);
    // Whole-number division: 1280 / 100 = 12, plus 12 gives 24, and the origin lies at (126, 44).
    // Unrotated, X sits 24 to the right; the tilt of 50 halves the Y axis to 12.
    const int L = (700 + 580) / 100 + 12;   // 24
    const plat::Point origin{100 + L + 2, 20 + L};
    std::vector<std::pair<std::string, plat::Point>> letters;
    std::vector<plat::DrawRecord> lines;
    for (const auto& r : dc.records()) {
        if (r.kind == plat::DrawRecord::Kind::Text) letters.emplace_back(r.text, r.points[0]);
        if (r.kind == plat::DrawRecord::Kind::Line) lines.push_back(r);
    }
    // Checked before the list is indexed. The comparisons also rely on the letters being drawn in
    // the order X, Y, Z.
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_EQ(letters[0], (std::pair<std::string, plat::Point>{"X", origin + plat::Point{L, 0}}));
    EXPECT_EQ(letters[1], (std::pair<std::string, plat::Point>{"Y", origin + plat::Point{0, L / 2}}));
    EXPECT_EQ(letters[2], (std::pair<std::string, plat::Point>{"Z", origin + plat::Point{4, -(3 * L / 4) - 3}}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].points.front(), origin);
    EXPECT_EQ(pic.m_SymbolRect.left, 100);
    EXPECT_EQ(pic.m_SymbolRect.top, 20);
    // Without Show Coordinate nothing is drawn and the rectangle stays.
    pic.m_bShowCoordinate = false;
    const plat::Rect before = pic.m_SymbolRect;
    dc.clearRecords();
    pic.DrawCoordinateSymbol(dc);
    EXPECT_TRUE(dc.records().empty());
    EXPECT_EQ(pic.m_SymbolRect, before);
}

} // namespace
