// The area view window: per-user settings, view-mode changes, display
// changes, layout with the gauge, and printing one page at 2000 x 1503.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "areaview/tavview.h"
#include "common/kestapp.h"
#include "common/utils.h"
#include "common/palette.h"
#include "platform/ui/modal.h"
#include "platform/ui/print.h"

namespace {

struct AreaView : ::testing::Test {
    CColorPalettes palettes;
    CScanPoints doc;
    bool acquisition = false;

    AreaView() {
        palettes.BuildPalettes();
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        CTavView::SetAcquisitionModeQuery([this] { return acquisition; });
    }
    ~AreaView() override { CTavView::SetAcquisitionModeQuery({}); }

    // A view on a 3 x 3 grid whose values rise from 0 to 0.8 across the grid.
    void Connect(CTavView& view) {
        doc.SetGrid(3, 3);
        for (int i = 0; i < 9; ++i) doc.SetStatus(i, 0x19);
        CTavView::Sources s;
        s.points = [this] { return &doc; };
        s.gridRect = [] { return CGridRect{0.2f, 0.2f, 0.8f, 0.8f}; };
        s.fillValues = [](CPolarComplexArray& v, int nx, int ny) {
            v.SetSize(nx * ny);
            for (int i = 0; i < nx * ny; ++i) v[i] = CPolarComplex::FromReal(0.1f * i);
            return 0.8f;
        };
        view.SetSources(std::move(s));
    }
};

TEST_F(AreaView, SettingsRoundTripInTheirStoredForms) {
    CKestApp::SetRegInt("Area View", "BkColL", 49344, true);
    CKestApp::SetRegInt("Area View", "BkColH", 192, true);
    CKestApp::SetRegInt("Area View", "Mesh Rot", 30, true);
    CKestApp::SetRegInt("Area View", "Mesh Size", 150, true);
    CKestApp::SetRegInt("Area View", "Isolines", -4, true);
    CKestApp::SetRegInt("Area View", "AnimationFrames", 1000, true);
    CTavView view(&palettes);
    EXPECT_EQ(view.m_BkColor, plat::rgb(192, 192, 192));
    EXPECT_EQ(view.m_Rotation.GetUnits(), 5461);
    EXPECT_DOUBLE_EQ(view.m_dMeshSize, 1.5);
    EXPECT_EQ(view.m_nIsolines, 1);   // limited to the page's 1..60
    EXPECT_EQ(view.m_nFrames, CTavViewPicture::kMaxFrames);
    view.SaveSettings();
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "BkColL", 0, true), 49344);
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "BkColH", 0, true), 192);
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "Mesh Rot", 0, true), 30);
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "Mesh Size", 0, true), 150);
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "AnimationFrames", 0, true), 1000);   // only read
}

TEST_F(AreaView, AcquisitionModeNeitherReadsNorWritesNorTakesDisplayModes) {
    CKestApp::SetRegInt("Area View", "ViewStyle", 2, true);
    acquisition = true;
    CTavView view(&palettes);
    EXPECT_EQ(view.m_nViewMode, 1);
    EXPECT_FALSE(view.m_bGridStatus);
    view.m_nTransparency = 3;
    view.SaveSettings();
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "Transparency", -1, true), -1);
    view.m_nDomain = 4432;
    view.OnSetDisplayMode(4425, 4401);
    EXPECT_EQ(view.m_nDomain, 4432);
    EXPECT_EQ(view.m_nQuantity, 4400);
}

TEST_F(AreaView, ViewModeChangesKeepOrDropTheUndo) {
    CTavView view(&palettes);
    struct Case { int from, to; bool keeps; };
    for (const Case c : {Case{5, 6, true}, Case{6, 5, true}, Case{6, 3, false}, Case{5, 0, false}, Case{3, 6, false}}) {
        view.m_nViewMode = c.from;
        view.m_bUndoAvailable = true;
        view.OnSetViewMode(plat::WParam(c.to), 0);
        EXPECT_EQ(view.m_bUndoAvailable, c.keeps) << c.from << "->" << c.to;
        EXPECT_EQ(view.m_nViewMode, c.to);
    }
    view.m_nViewMode = 1;
    view.m_bPointSelected = true;
    view.m_SelectedPoint = {1, 1};
    view.m_bGridStatus = false;
    view.OnSetViewMode(7, 0);
    EXPECT_FALSE(view.m_bPointSelected);
    EXPECT_EQ(view.m_SelectedPoint, (plat::Point{-1, -1}));
    EXPECT_TRUE(view.m_bGridStatus);
    view.m_AlignmentMarks = {{1, 2}};
    view.OnSetViewMode(4, 0);
    EXPECT_TRUE(view.m_AlignmentMarks.empty());
    view.m_nViewMode = 5;
    view.m_PolygonVertices = {{1, 1}, {2, 2}};
    view.OnSetViewMode(3, 0);
    EXPECT_TRUE(view.m_PolygonVertices.empty());
}

TEST_F(AreaView, DisplayModeFetchesValuesAndSizeLaysOutWithTheGauge) {
    // A view deletes itself when its window is destroyed.
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 640, 480), 0));
    // Laid out before any value exists.
    EXPECT_GT(view.m_GaugeRect.width(), 0);
    // 640 - g by 480 is narrower than 4:3: the rectangle fills the width.
    const int g = view.m_GaugeRect.width();
    EXPECT_EQ(view.m_VideoRect, plat::Rect(g, int((480 - (640 - g) / 1.33) / 2), 640, 480 - int((480 - (640 - g) / 1.33) / 2)));
    EXPECT_FALSE(view.m_bValuesAvailable);
    view.send(UM_SET_DISPLAY_MODE, 4432, 4403);
    EXPECT_TRUE(view.m_bValuesAvailable);
    EXPECT_EQ(view.m_nQuantity, 4403);
    const float top = float(RoundToNiceNumber(0.8f, true));
    EXPECT_FLOAT_EQ(view.m_fMin, -top);
    EXPECT_FLOAT_EQ(view.m_fMax, top);
    EXPECT_EQ(view.m_Indices[0], 79);
    const float k = 159 / (2 * top), b = (159 - 0 * k) / 2;
    EXPECT_EQ(view.m_Indices[8], int(0.8f * k + b));
    view.redrawNow();
    // The map shows in the window: the corner square of the last point has its ramp colour.
    const plat::PaletteEntry e = palettes.GetCurrentPalette().entry(view.m_Indices[8] + 80);
    EXPECT_EQ(view.pixel({view.m_PointX[2], view.m_PointY[2]}), plat::rgb(e.red, e.green, e.blue));
    view.destroy();
}

TEST_F(AreaView, PrintsOnePageAtPrintSizeToPdf) {
    // A view deletes itself when its window is destroyed.
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    view.send(UM_SET_DISPLAY_MODE, 4432, 4400);
    const char* tmp = std::getenv("TMPDIR");
    const std::string pdf = (std::filesystem::path(tmp ? tmp : "/tmp") / "area_view_print.pdf").string();
    std::filesystem::remove(pdf);
    plat::ModalScript script;
    script.answerDialog(plat::kPrintDialogId, [&](plat::Window& w) {
        auto& d = dynamic_cast<plat::PrintDialog&>(w);
        d.settings.outputFile = pdf;
        return plat::id::Ok;
    });
    ASSERT_TRUE(plat::printDocument(view));
    EXPECT_TRUE(script.ok());
    std::ifstream in(pdf, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
    // The screen layout is back after the page.
    EXPECT_FALSE(view.m_bPrinting);
    EXPECT_EQ(view.clientRect(), plat::Rect(0, 0, 400, 300));
    EXPECT_LE(view.m_VideoRect.bottom, 300);
    view.destroy();
}

TEST_F(AreaView, PreviewPageShowsThePictureBelowTheHeader) {
    // A view deletes itself when its window is destroyed.
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    view.send(UM_SET_DISPLAY_MODE, 4432, 4400);
    plat::ModalScript script;
    int pages = 0, ramp = 0;
    script.answerDialog(plat::kPrintPreviewId, [&](plat::Window& w) {
        auto& p = dynamic_cast<plat::PrintPreview&>(w);
        pages = p.pageCount();
        const plat::Bitmap& page = p.page(0);
        // Count pixels of the colour ramp: the map printed on the page.
        const plat::Palette& pal = palettes.GetCurrentPalette();
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) {
                const plat::ColorRef c = page.pixel(x, y);
                const int i = pal.nearestIndex(plat::redOf(c), plat::greenOf(c), plat::blueOf(c));
                const plat::PaletteEntry e = pal.entry(i);
                ramp += i >= 100 && i < 240 && plat::rgb(e.red, e.green, e.blue) == c;
            }
        return plat::id::Cancel;
    });
    ASSERT_TRUE(plat::printPreview(view));
    EXPECT_EQ(pages, 1);
    EXPECT_GT(ramp, 500);
    view.destroy();
}

} // namespace
