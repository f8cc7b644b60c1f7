// The renderers of the area picture, index by index on small grids: flat and
// smooth colour maps, isolines, the mesh, point markers, see-through, the
// cache, and the nodal lines of a plate mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "areaview/tavview_picture.h"
#include "common/palette.h"
#include "platform/gdi/bitmap.h"
#include "simulator/rig.h"

namespace {

constexpr u16 kData = 0x18;
constexpr u8 kSentinel = 3;

struct Surface : ::testing::Test {
    CColorPalettes palettes;
    CTavViewPicture pic{&palettes, 18};
    CScanPoints doc;
    plat::DibSection section;
    CDIB image;

    Surface() {
        palettes.BuildPalettes();
        pic.m_ClientForTests = plat::Rect(0, 0, 400, 300);
        pic.m_nViewMode = 1;
        pic.m_bFilter = false;
    }
    // A grid with the given statuses and colour indices, laid out in a 400 x 300 client.
    void Layout(int nx, int ny, const std::vector<u16>& status, const std::vector<int>& indices, CGridRect g) {
        doc.SetGrid(nx, ny);
        for (int i = 0; i < nx * ny; ++i) doc.SetStatus(i, status[size_t(i)]);
        ASSERT_TRUE(pic.TakeGrid(doc, false));
        pic.m_Grid = g;
        pic.FitVideoRect(400, 300);
        pic.ComputePositions();
        pic.m_Indices.SetSize(nx * ny);
        for (int i = 0; i < nx * ny; ++i) pic.m_Indices[i] = i16(indices[size_t(i)]);
        pic.m_bValuesAvailable = true;
        ASSERT_FALSE(pic.m_ImageRect.isEmpty());
        ASSERT_TRUE(section.create(pic.m_ImageRect.width(), pic.m_ImageRect.height()));
        ASSERT_TRUE(image.AttachSection(section));
        image.FillRect(0, 0, image.GetWidth(), image.GetHeight(), kSentinel);
    }
    // Pixel at client coordinates.
    u8 At(int x, int y) { return *image.GetPixelAddress(x - pic.m_ImageRect.left, y - pic.m_ImageRect.top); }
    plat::Dc MemoryDc() {
        plat::Dc dc(section, palettes.GetCurrentPalette());
        dc.setViewportOrg({-pic.m_ImageRect.left, -pic.m_ImageRect.top});
        return dc;
    }
};

TEST_F(Surface, FlatMapFillsEachCellWithDataWithItsIndex) {
    // 3 x 3 grid on 0.25..0.75 of a 400 x 300 video rectangle: the map is
    // widened by half a cell (0.125..0.875): (50, 38) - (350, 263) by hand,
    // cells 100 wide and 75 high.
    const std::vector<int> idx = {0, 39, 79, 119, 5, 139, 159, 20, 100};
    std::vector<u16> st(9, kData);
    st[4] = 0x1;
    Layout(3, 3, st, idx, {0.25f, 0.25f, 0.75f, 0.75f});
    const int xe[4] = {50, 150, 250, 350}, ye[4] = {38, 113, 188, 263};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(pic.m_EdgeX[i], xe[i]);
        ASSERT_EQ(pic.m_EdgeY[i], ye[i]);
    }
    pic.m_bSmooth = false;
    plat::Dc dc = MemoryDc();
    pic.RenderColorMap(dc, image, pic.m_Indices);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const u8 want = r * 3 + c == 4 ? kSentinel : u8(idx[size_t(r * 3 + c)] + 80);
            for (const auto& p : {std::pair{xe[c], ye[r]}, std::pair{xe[c + 1] - 1, ye[r + 1] - 1},
                                  std::pair{(xe[c] + xe[c + 1]) / 2, (ye[r] + ye[r + 1]) / 2}})
                EXPECT_EQ(At(p.first, p.second), want) << r << "," << c;
        }
    // Outside the map: untouched.
    EXPECT_EQ(At(49, 100), kSentinel);
    EXPECT_EQ(At(100, 263), kSentinel);
}

TEST_F(Surface, SmoothMapOfTwoByTwoIsOneGradientFourStripsAndFourCorners) {
    const std::vector<int> idx = {0, 60, 120, 159};
    Layout(2, 2, std::vector<u16>(4, kData), idx, {0.25f, 0.25f, 0.75f, 0.75f});
    plat::Dc dc = MemoryDc();
    pic.RenderColorMap(dc, image, pic.m_Indices);

    // The expected picture, from the rectangles and corner values of the
    // smooth map by hand: points at x 100, 300 and y 75, 225 (rounded),
    // edges 0, 200, 400 and 0, 150, 300; colours 80, 140, 200, 239.
    CDIB want;
    ASSERT_TRUE(want.Create(image.GetWidth(), image.GetHeight()));
    want.FillRect(0, 0, want.GetWidth(), want.GetHeight(), kSentinel);
    const int ox = pic.m_ImageRect.left, oy = pic.m_ImageRect.top;
    ASSERT_EQ(pic.m_PointX[0], 100);
    ASSERT_EQ(pic.m_PointX[1], 300);
    ASSERT_EQ(pic.m_PointY[0], 75);
    ASSERT_EQ(pic.m_PointY[1], 225);
    ASSERT_EQ(pic.m_EdgeY[1], 150);
    const auto G = [&](int l, int t, int r, int b, int a1, int a2, int a3, int a4) {
        want.GradientFill(l - ox, t - oy, r - ox, b - oy, u8(a1), u8(a2), u8(a3), u8(a4));
    };
    G(100, 75, 300, 225, 80, 140, 200, 239);              // between the points
    G(100, 0, 200, 75, 80, 110, 80, 110);                 // top strip, (0,0) half
    G(200, 0, 300, 75, 110, 140, 110, 140);               // top strip, (0,1) half
    G(100, 225, 200, 300, 200, 219, 200, 219);            // bottom strip
    G(200, 225, 300, 300, 219, 239, 219, 239);
    G(0, 75, 100, 150, 80, 80, 140, 140);                 // left strip
    G(0, 150, 100, 225, 140, 140, 200, 200);
    G(300, 75, 400, 150, 140, 140, 189, 189);             // right strip
    G(300, 150, 400, 225, 189, 189, 239, 239);
    want.FillRect(0 - ox, 0 - oy, 100 - ox, 75 - oy, 80);       // corners
    want.FillRect(300 - ox, 0 - oy, 400 - ox, 75 - oy, 140);
    want.FillRect(0 - ox, 225 - oy, 100 - ox, 300 - oy, 200);
    want.FillRect(300 - ox, 225 - oy, 400 - ox, 300 - oy, 239);
    int diff = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) diff += *image.GetPixelAddress(x, y) != *want.GetPixelAddress(x, y);
    EXPECT_EQ(diff, 0);
    // The gradient runs from 80 at the top-left point to 239 at the bottom-right one.
    EXPECT_LT(At(101, 76), At(298, 223));
}

TEST_F(Surface, SmoothMapLeavesTheQuartersOfAPointWithoutData) {
    std::vector<u16> st(9, kData);
    st[4] = 0x1;   // the centre point has no data
    Layout(3, 3, st, std::vector<int>(9, 50), {0.25f, 0.25f, 0.75f, 0.75f});
    plat::Dc dc = MemoryDc();
    pic.RenderColorMap(dc, image, pic.m_Indices);
    const int cx = pic.m_PointX[1], cy = pic.m_PointY[1];
    // Around the centre point up to the cell edges: unpainted.
    for (const auto& p : {std::pair{cx, cy}, std::pair{cx - 5, cy - 5}, std::pair<int, int>{pic.m_EdgeX[1], pic.m_EdgeY[1]},
                          std::pair<int, int>{pic.m_EdgeX[2] - 1, pic.m_EdgeY[2] - 1}})
        EXPECT_EQ(At(p.first, p.second), kSentinel);
    // The neighbours' quarters are painted (all colours equal: 130 everywhere).
    EXPECT_EQ(At(pic.m_PointX[0] + 1, pic.m_PointY[0] + 1), 130);
    EXPECT_EQ(At(pic.m_EdgeX[1] - 1, pic.m_PointY[1]), 130);
    EXPECT_EQ(At(pic.m_PointX[2], pic.m_EdgeY[2]), 130);
}

TEST_F(Surface, IsolineLevelsAndColours) {
    // Indices rising left to right: 0, 79, 159 per row.
    const std::vector<int> idx = {0, 79, 159, 0, 79, 159, 0, 79, 159};
    std::vector<u16> st(9, kData);
    st[6] = 0x1;
    Layout(3, 3, st, idx, {0.25f, 0.25f, 0.75f, 0.75f});
    pic.m_nViewMode = 2;
    pic.m_nIsolines = 1;   // one line at mid-range in colour 160 x 1 / 2 + 80
    plat::Dc dc = MemoryDc();
    pic.RenderIsolines(dc, image, pic.m_Indices);
    int lines = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const u8 p = *image.GetPixelAddress(x, y);
            if (p == kSentinel) continue;
            EXPECT_EQ(p, 160);
            ++lines;
            // Level 1 begins where the smooth map reaches index 80: right of the middle point.
            EXPECT_GE(x + pic.m_ImageRect.left, pic.m_PointX[1]);
            EXPECT_LT(x + pic.m_ImageRect.left, pic.m_PointX[2]);
        }
    EXPECT_GT(lines, 100);
    // The cell of the point without data carries no line.
    for (int y = pic.m_EdgeY[2]; y < pic.m_EdgeY[3]; ++y)
        for (int x = pic.m_EdgeX[0]; x < pic.m_EdgeX[1]; ++x) ASSERT_EQ(At(x, y), kSentinel);

    // Thirty isolines: colours 160 x L / 31 + 80 for L = 1..30, from 85 up to 234.
    image.FillRect(0, 0, image.GetWidth(), image.GetHeight(), kSentinel);
    pic.m_nIsolines = 30;
    pic.RenderIsolines(dc, image, pic.m_Indices);
    std::set<int> seen;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (const u8 p = *image.GetPixelAddress(x, y); p != kSentinel) seen.insert(p);
    ASSERT_FALSE(seen.empty());
    for (int p : seen) {
        bool level = false;
        for (int L = 1; L <= 30; ++L) level |= p == 160 * L / 31 + 80;
        EXPECT_TRUE(level) << p;
    }
    EXPECT_EQ(*seen.begin(), 85);
    EXPECT_EQ(*seen.rbegin(), 234);
}

TEST_F(Surface, MarkerSizesAndStateColours) {
    struct Size { int d, side, left; };
    for (const Size s : {Size{1, 1, 0}, Size{8, 5, 2}, Size{9, 5, 2}, Size{12, 7, 3}, Size{13, 9, 4}, Size{20, 9, 4}}) {
        int s1 = 0, s2 = 0;
        CTavViewPicture::MarkerSize(s.d, &s1, &s2);
        EXPECT_EQ(s1 + s2 + 1, s.side) << s.d;
        EXPECT_EQ(s2, s.left) << s.d;
    }
    struct State { u16 status; int colour; };
    for (const State s : {State{0x14, 5}, State{0x61, 251}, State{0x21, 249}, State{0x91, 9}, State{0x11, 250},
                          State{0x1, 252}, State{0x0, -1}})
        EXPECT_EQ(CTavViewPicture::StateColor(s.status), s.colour) << s.status;
}

TEST_F(Surface, PointMarkersOnTheVideoPicture) {
    pic.m_nViewMode = 3;
    Layout(3, 2, {0x1, 0x11, 0x0, 0x14, 0x61, 0x91}, std::vector<int>(6, 0), {0.25f, 0.25f, 0.75f, 0.75f});
    plat::Dc dc = MemoryDc();
    pic.RenderPointMarkers(dc, image);
    const int colours[6] = {252, 250, -1, 5, 251, 9};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const int x = pic.m_PointX[c], y = pic.m_PointY[r];
            if (colours[r * 3 + c] < 0) {
                EXPECT_EQ(At(x + 1, y + 1), kSentinel);
                continue;
            }
            // Spacing 100 or more: 9 x 9 squares from x - 4 to x + 4.
            EXPECT_EQ(At(x - 4, y - 4), colours[r * 3 + c]);
            EXPECT_EQ(At(x + 4, y + 4), colours[r * 3 + c]);
            EXPECT_NE(At(x + 5, y + 5), colours[r * 3 + c]);
        }
    // Grid lines in black (index 0) between the points.
    EXPECT_EQ(At((pic.m_PointX[0] + pic.m_PointX[1]) / 2, pic.m_PointY[0]), 0);
    EXPECT_EQ(At(pic.m_PointX[2], (pic.m_PointY[0] + pic.m_PointY[1]) / 2), 0);
}

TEST_F(Surface, MeshFiguresByTheCornersWithData) {
    pic.m_nViewMode = 0;
    struct Case { std::vector<u16> status; bool drawn; };
    for (const Case& c : {Case{{kData, 0x1, kData, 0x1}, true}, Case{{kData, 0x1, 0x1, kData}, false},
                          Case{{kData, kData, 0x1, 0x1}, true}, Case{{kData, kData, kData, 0x1}, true}}) {
        // Status in grid order: A = 0, B = 1, D = 2, C = 3.
        Layout(2, 2, c.status, {10, 20, 30, 40}, {0.0f, 0.0f, 1.0f, 1.0f});
        pic.m_Heights.SetSize(4);
        pic.m_nMeshFill = 2;
        pic.m_nMeshGrid = 0;
        plat::Dc dc = MemoryDc();
        pic.RenderMesh(dc, image, pic.m_Heights, pic.m_Indices);
        int changed = 0, black = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const u8 p = *image.GetPixelAddress(x, y);
                changed += p != kSentinel;
                black += p == 0;
            }
        EXPECT_EQ(changed > 0, c.drawn);
        if (c.drawn) {
            EXPECT_GT(black, 0);   // outlined in black
        }
    }
    // A full quad with colour fill and no outline: the ramp colours of the corners only.
    Layout(2, 2, std::vector<u16>(4, kData), {10, 20, 30, 40}, {0.0f, 0.0f, 1.0f, 1.0f});
    pic.m_Heights.SetSize(4);
    pic.m_nMeshGrid = 1;
    plat::Dc dc = MemoryDc();
    pic.RenderMesh(dc, image, pic.m_Heights, pic.m_Indices);
    int filled = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const u8 p = *image.GetPixelAddress(x, y);
            if (p == kSentinel) continue;
            ++filled;
            EXPECT_GE(p, 90);
            EXPECT_LE(p, 120);
        }
    EXPECT_GT(filled, 1000);
}

TEST_F(Surface, LinesOnlyMeshWithWhiteFillGoesThroughTheContext) {
    pic.m_nViewMode = 0;
    Layout(2, 2, std::vector<u16>(4, kData), {10, 20, 30, 40}, {0.0f, 0.0f, 1.0f, 1.0f});
    pic.m_Heights.SetSize(4);
    pic.m_nMeshFill = 1;
    pic.m_nMeshGrid = 0;
    plat::Dc dc = MemoryDc();
    pic.RenderMesh(dc, image, pic.m_Heights, pic.m_Indices);
    int white = 0, black = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const u8 p = *image.GetPixelAddress(x, y);
            white += p == 255;
            black += p == 0;
        }
    EXPECT_GT(white, 1000);
    EXPECT_GT(black, 100);
    const int cx = (pic.m_VertexX[0] + pic.m_VertexX[3]) / 2, cy = (pic.m_VertexY[0] + pic.m_VertexY[3]) / 2;
    EXPECT_EQ(At(cx, cy), 255);
}

TEST_F(Surface, SeeThroughShowsTheVideoInThePattern) {
    // A video picture of index 20 under a flat map of index 5 (palette 85).
    CDIB video;
    ASSERT_TRUE(video.Create(40, 30));
    video.FillRect(0, 0, 40, 30, 20);
    struct Video : CTavViewPicture {
        using CTavViewPicture::CTavViewPicture;
        const CDIB* v = nullptr;
        const CDIB* GetDocumentVideo() const override { return v; }
    } p(&palettes, 18);
    p.v = &video;
    p.m_ClientForTests = plat::Rect(0, 0, 400, 300);
    p.m_nViewMode = 1;
    p.m_bSmooth = false;
    doc.SetGrid(2, 2);
    for (int i = 0; i < 4; ++i) doc.SetStatus(i, kData);
    ASSERT_TRUE(p.TakeGrid(doc, false));
    p.m_Grid = {0.25f, 0.25f, 0.75f, 0.75f};
    p.FitVideoRect(400, 300);
    p.m_bValuesAvailable = true;
    p.ComputePositions();
    p.m_Indices.SetSize(4);
    for (int i = 0; i < 4; ++i) p.m_Indices[i] = 5;
    struct Case { int transparency, video; };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}}) {
        p.m_nTransparency = c.transparency;
        p.RenderImages();
        plat::Bitmap target(400, 300);
        plat::Dc dc(target);
        p.PaintImage(dc);
        const CDIB& img = p.m_Still.image;
        int fromVideo = 0, fromMap = 0;
        for (int y = 10; y < 18; ++y)
            for (int x = 10; x < 18; ++x) {
                const u8 px = *const_cast<CDIB&>(img).GetPixelAddress(x, y);
                fromVideo += px == 20;
                fromMap += px == 85;
            }
        EXPECT_EQ(fromVideo, 16 * c.video) << c.transparency;
        EXPECT_EQ(fromMap, 64 - 16 * c.video) << c.transparency;
    }
}

TEST_F(Surface, CacheRendersOnceAndAnimationFramesEach) {
    Layout(2, 2, std::vector<u16>(4, kData), {10, 20, 30, 40}, {0.25f, 0.25f, 0.75f, 0.75f});
    pic.m_Values.SetSize(4);
    for (int i = 0; i < 4; ++i) pic.m_Values[i] = CPolarComplex::FromPolar(float(i), CAngle(u16(i * 0x2000)));
    pic.RenderImages();
    plat::Bitmap target(400, 300);
    plat::Dc dc(target);
    pic.PaintImage(dc);
    pic.PaintImage(dc);
    EXPECT_EQ(pic.GetRenderCount(), 1);
    pic.m_nTransparency = 2;
    pic.RenderImages();   // any change drops the cache
    pic.PaintImage(dc);
    EXPECT_EQ(pic.GetRenderCount(), 2);
    // Mode 4 is never cached.
    pic.m_nViewMode = 4;
    pic.ComputePositions();
    pic.PaintImage(dc);
    pic.PaintImage(dc);
    EXPECT_EQ(pic.GetRenderCount(), 2);
    // Animation: every frame is rendered on its first paint, then only copied;
    // a frame number out of range shows frame 0.
    pic.m_nViewMode = 1;
    pic.ComputePositions();
    pic.StartAnimation();
    const int before = pic.GetRenderCount();
    for (int round = 0; round < 2; ++round)
        for (int f = 0; f < pic.m_nFrames; ++f) {
            pic.m_nCurrentFrame = f;
            pic.PaintImage(dc);
        }
    EXPECT_EQ(pic.GetRenderCount(), before + pic.m_nFrames);
    pic.m_nCurrentFrame = 99;
    pic.PaintImage(dc);
    EXPECT_EQ(pic.m_nCurrentFrame, 0);
    // Each frame picture has the image rectangle's size of its own.
    EXPECT_EQ(pic.m_FramePictures[3].image.GetWidth(), pic.m_ImageRect.width());
    // Frames of different phase differ.
    EXPECT_NE(pic.m_FrameIndices[0], pic.m_FrameIndices[4]);
}

TEST_F(Surface, NodalLineOfAPlateModeFallsWhereTheModelPutsIt) {
    // Mode (2, 1) of the simulated plate: sin(2 pi x / a) sin(pi y / b) has
    // its nodal line at x = a / 2. Sampled on a 9 x 7 grid over the plate and
    // shown as the real part, the map is mid-range (index 79) along the
    // middle column, above it on the left and below it on the right.
    sim::Rig rig;
    size_t mode = 0;
    for (size_t i = 0; i < rig.modes().size(); ++i)
        if (rig.modes()[i].m == 2 && rig.modes()[i].n == 1) mode = i;
    ASSERT_EQ(rig.modes()[mode].m, 2);
    const int nx = 9, ny = 7;
    doc.SetGrid(nx, ny);
    for (int i = 0; i < nx * ny; ++i) doc.SetStatus(i, kData);
    ASSERT_TRUE(pic.TakeGrid(doc, false));
    pic.m_Values.SetSize(nx * ny);
    float max = 0;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            const sim::PlatePoint p{0.300 * c / (nx - 1), 0.200 * (ny - 1 - r) / (ny - 1)};
            const float v = float(rig.modeShape(mode, p));
            pic.m_Values[r * nx + c] = CPolarComplex::FromReal(std::fabs(v) < 1e-6f ? 0.0f : v);
            max = std::max(max, std::fabs(v));
        }
    pic.m_fMaxMagnitude = max;
    pic.m_nDomain = 4432;
    pic.m_nQuantity = 4403;
    pic.m_Grid = {0.1f, 0.1f, 0.9f, 0.9f};
    pic.FitVideoRect(400, 300);
    pic.ComputeColorRange();
    pic.m_bValuesAvailable = true;
    pic.ComputePositions();
    plat::Bitmap target(400, 300);
    plat::Dc dc(target);
    pic.PaintImage(dc);
    CDIB& img = pic.m_Still.image;
    const auto at = [&](int x, int y) { return int(*img.GetPixelAddress(x - pic.m_ImageRect.left, y - pic.m_ImageRect.top)); };
    const int mid = pic.m_PointX[4];
    for (int r = 1; r < ny - 1; ++r) {
        const int y = pic.m_PointY[r];
        EXPECT_EQ(at(mid, y), 79 + 80) << r;
        EXPECT_GT(at(pic.m_PointX[2], y), 79 + 80) << r;   // positive lobe
        EXPECT_LT(at(pic.m_PointX[6], y), 79 + 80) << r;   // negative lobe
    }
}

TEST_F(Surface, LiveOverlayShowsTheKeyColourInTheVideoRectangle) {
    struct Live : CTavViewPicture {
        using CTavViewPicture::CTavViewPicture;
        bool IsOverlayActive() const override { return true; }
    } p(&palettes, 18);
    p.m_ClientForTests = plat::Rect(0, 0, 400, 300);
    p.m_nViewMode = 3;
    doc.SetGrid(2, 2);
    ASSERT_TRUE(p.TakeGrid(doc, true));
    p.FitVideoRect(400, 300);
    p.ComputePositions();
    plat::DibSection target;
    ASSERT_TRUE(target.create(400, 300));
    plat::Dc dc(target, palettes.GetCurrentPalette());
    p.DrawFrameArea(dc);
    EXPECT_EQ(target.index(10, 10), 253);   // RGB(255, 0, 255) is palette entry 253
    EXPECT_EQ(target.index(399, 299), 253);
}

} // namespace
