// The area view window: per-user settings, view-mode changes, display
// changes, layout with the gauge, and printing one page at 2000 x 1503.
#include <gtest/gtest.h>

#include <climits>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "app/tavdoc.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "common/kestapp.h"
#include "common/utils.h"
#include "common/palette.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"
#include "platform/ui/print.h"
#include "simulator/rig.h"
#include "areaview/support/area_files.h"

namespace {

struct AreaView : ::testing::Test {
    CColorPalettes palettes;
    CTavDoc doc;
    CTavMDIChildWnd frame;
    bool acquisition = false;

    AreaView() {
        palettes.BuildPalettes();
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        CTavView::SetAcquisitionModeQuery([this] { return acquisition; });
    }
    ~AreaView() override { CTavView::SetAcquisitionModeQuery({}); }

    // A view on a document of a 3 x 3 grid whose channel-B values rise from
    // 0 to 0.8 across the grid, in one FFT band.
    void Connect(CTavView& view) {
        doc.m_Grid.SetGrid(3, 3);
        for (int i = 0; i < 9; ++i) doc.m_Grid.SetStatus(i, 0x19);
        doc.m_pVideoImage->m_ScanRect = {0.2f, 0.2f, 0.8f, 0.8f};
        doc.m_Adc.m_nFrames = 0;
        doc.m_Bands.Init(9, 1, 0, 0, 0, 1);
        doc.m_Bands.InsertBand(90.0f, 110.0f, 100.0f);
        for (int i = 0; i < 9; ++i) doc.m_Bands[0].SpectrumB()[i] = CPolarComplex::FromReal(0.1f * i);
        frame.m_Signal.m_nDomain = CODE_FFT;
        frame.m_Signal.m_nChannel = 1;
        frame.m_Signal.m_nSignal = CODE_VELOCITY;
        frame.Connect(&doc, &view);
        view.Connect(&doc, &frame);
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

// Aligning the coordinates, the pointer over the picture is the alignment
// cursor (resource 182); elsewhere, and in the other modes, the arrow.
TEST_F(AreaView, TheAlignmentCursorShowsOverThePictureInAlignMode) {
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 640, 480), 0));
    const plat::Point centre{(view.m_VideoRect.left + view.m_VideoRect.right) / 2,
                             (view.m_VideoRect.top + view.m_VideoRect.bottom) / 2};
    const plat::Point outside{view.m_VideoRect.left - 2, centre.y};
    ASSERT_FALSE(view.m_VideoRect.contains(outside));
    struct Case {
        int mode;
        plat::Point at;
        int cursor;
    };
    for (const Case c : {Case{4, centre, 182}, Case{4, outside, 0}, Case{3, centre, 0}, Case{1, centre, 0}}) {
        view.OnSetViewMode(plat::WParam(c.mode), 0);
        plat::input::mouse(view, plat::msg::MouseMove, 0, c.at);
        EXPECT_EQ(view.cursorId(), c.cursor) << c.mode << " at " << c.at.x;
        if (c.cursor == 0) {
            EXPECT_EQ(view.cursor(), plat::Cursor::Arrow) << c.mode;
        }
    }
    view.destroy();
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
    view.m_bFilter = false;   // the mapping of the values themselves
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

// The page as a recording 600 dpi A4 printer sees it.
std::vector<plat::DrawRecord> PrintOnRecorder(CTavView& view) {
    plat::DeviceInfo dev;
    dev.dpiX = dev.dpiY = 600;
    dev.widthMm = 210;
    dev.heightMm = 297;
    dev.width = int(210 / 25.4 * 600);
    dev.height = int(297 / 25.4 * 600);
    dev.printing = true;
    plat::Dc dc = plat::Dc::recording(dev);
    plat::PrintInfo info;
    info.rectDraw = plat::Rect(0, 0, dev.width, dev.height);
    view.onPrint(dc, info);
    return dc.records();
}

TEST_F(AreaView, ThePrintoutFollowsThePrinterSettingsAndShowsTheTitleOnce) {
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    view.send(UM_SET_DISPLAY_MODE, 4432, 4400);
    view.m_strTitle = "Plate 7";
    view.m_bShowTitle = true;
    CKestApp::SetRegInt("Printer", "Margin Left", 2000, true);   // 2 inches: 1200 units
    CKestApp::SetRegInt("Printer", "Margin Top", 1000, true);
    CKestApp::SetRegInt("Printer", "Header", 0, true);           // the header is printed all the same
    const std::vector<plat::DrawRecord> page = PrintOnRecorder(view);
    int titles = 0, leftmostPicture = INT_MAX;
    bool headerRule = false;
    for (const plat::DrawRecord& r : page) {
        if (r.kind == plat::DrawRecord::Kind::Text && r.text == "Plate 7") ++titles;
        if (r.kind == plat::DrawRecord::Kind::Line) headerRule = true;
        if (r.kind == plat::DrawRecord::Kind::Fill || r.kind == plat::DrawRecord::Kind::Blit)
            leftmostPicture = std::min(leftmostPicture, r.rect.left);
    }
    EXPECT_EQ(titles, 1);   // in the header, not again over the picture
    EXPECT_TRUE(headerRule);
    // The picture begins at the user's two inches (1200 units at 600 dpi,
    // within the rounding of the mapping), not the default half inch (300).
    EXPECT_NEAR(leftmostPicture, 1200, 4);
    // The title setting is back for the screen, and the settings were kept.
    EXPECT_TRUE(view.m_bShowTitle);
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Left", -1, true), 2000);
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Header", -1, true), 0);
    view.destroy();
}

// Only new band values (hint 0x100000) concern the view.
TEST_F(AreaView, ADocumentUpdateWithAnotherHintLeavesTheViewAlone) {
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    view.send(UM_SET_DISPLAY_MODE, 4432, 4400);
    view.redrawNow();
    ASSERT_TRUE(view.updateRect().isEmpty());
    doc.updateAllViews(nullptr, 7);
    EXPECT_TRUE(view.updateRect().isEmpty());
    view.destroy();
}

// File > Print and Print Preview reach the area view through command routing.
TEST_F(AreaView, PrintAndPreviewCommandsReachTheView) {
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    view.send(UM_SET_DISPLAY_MODE, 4432, 4400);
    int pages = 0;
    plat::ModalScript script;
    script.answerDialog(plat::kPrintPreviewId, [&](plat::Window& w) {
        pages = dynamic_cast<plat::PrintPreview&>(w).pageCount();
        return plat::id::Cancel;
    });
    script.answerDialog(plat::kPrintDialogId, [](plat::Window&) { return plat::id::Cancel; });
    EXPECT_TRUE(view.routeCommand(plat::cmd::FilePrintPreview, nullptr));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(view.routeCommand(plat::cmd::FilePrint, nullptr));
    EXPECT_TRUE(script.ok());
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

TEST_F(AreaView, OpenedScanOfAPlateModeShowsItsNodalLine) {
    // An area-scan file of mode (2, 1) of the simulated plate: the response
    // at each grid point is the mode shape. Opened by the document and drawn
    // by the view as the real part, its nodal line (x = a / 2) is the middle
    // column, at mid-range.
    plat::ModalScript script;
    sim::Rig rig;
    size_t mode = 0;
    for (size_t i = 0; i < rig.modes().size(); ++i)
        if (rig.modes()[i].m == 2 && rig.modes()[i].n == 1) mode = i;
    areatest::AreaFileSpec spec;
    spec.nx = 9;
    spec.ny = 7;
    spec.value = [&](int c, int r) {
        const sim::PlatePoint p{0.300 * c / 8, 0.200 * (6 - r) / 6};
        const double v = rig.modeShape(mode, p);
        return CPolarComplex::FromReal(std::fabs(v) < 1e-6 ? 0.0f : float(v));
    };
    const std::string path = areatest::TempPath("area_view_mode21.arz");
    const bool written = areatest::WriteAreaFile(path, spec);
    for (const auto& a : script.asked()) ADD_FAILURE() << "asked: " << a.text;
    ASSERT_TRUE(written);
    const bool opened = doc.OnOpenDocument(path);
    for (const auto& a : script.asked()) ADD_FAILURE() << "asked: " << a.text;
    ASSERT_TRUE(opened);
    ASSERT_EQ(doc.m_Grid.GetNx(), 9);
    ASSERT_EQ(doc.m_Bands.GetBandCount(), 1);

    CTavView& view = *new CTavView(&palettes);
    view.m_bFilter = false;
    view.m_bSmooth = true;
    frame.Connect(&doc, &view);
    view.Connect(&doc, &frame);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 640, 480), 0));
    frame.OnDocumentChanged();
    frame.m_Signal.m_nDomain = CODE_FFT;
    frame.m_Signal.m_nChannel = 1;
    frame.m_Signal.m_nSignal = CODE_VELOCITY;
    frame.m_Signal.m_nDisplay = CODE_REAL;
    frame.m_Signal.m_nDerivativeOrder = 0;
    frame.RecomputeValues();
    ASSERT_TRUE(view.m_bValuesAvailable);
    view.redrawNow();
    const plat::Palette& pal = palettes.GetCurrentPalette();
    // The ramp entry (80..239) of a window pixel; -1 for none.
    const auto index = [&](int x, int y) {
        const plat::ColorRef c = view.pixel({x, y});
        for (int k = 80; k < 240; ++k)
            if (const plat::PaletteEntry e = pal.entry(k); plat::rgb(e.red, e.green, e.blue) == c) return k;
        return -1;
    };
    const plat::PaletteEntry mid = pal.entry(79 + 80);
    for (int r = 1; r < 6; ++r) {
        const int y = view.m_PointY[r];
        EXPECT_EQ(view.pixel({view.m_PointX[4], y}), plat::rgb(mid.red, mid.green, mid.blue)) << r;
        EXPECT_GT(index(view.m_PointX[2], y), 79 + 80) << r;
        EXPECT_LT(index(view.m_PointX[6], y), 79 + 80) << r;
    }
    view.destroy();
    std::filesystem::remove(path);
    for (const std::string& u : script.unexpected()) ADD_FAILURE() << u;
}

TEST_F(AreaView, SignalCommandsReachTheSelectionAndRefreshTheView) {
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    frame.OnDocumentChanged();
    const CSignalMenuItem* real = CSignalSelection::GetItemByCode(CODE_REAL, frame.m_Signal.m_aDisplay);
    ASSERT_NE(real, nullptr);
    plat::CmdUI ui(real->commandId);
    EXPECT_TRUE(frame.routeCommand(real->commandId, &ui));   // the selection answers its update
    EXPECT_TRUE(frame.routeCommand(real->commandId, nullptr));
    EXPECT_EQ(frame.m_Signal.m_nDisplay, CODE_REAL);
    EXPECT_EQ(view.m_nQuantity, CODE_REAL);
    EXPECT_TRUE(view.m_bValuesAvailable);
    EXPECT_FALSE(frame.routeCommand(0x7777, nullptr));
    view.destroy();
}

TEST_F(AreaView, GridRectangleFromTheFileIsKeptInsideTheImage) {
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    doc.m_pVideoImage->m_ScanRect = {std::numeric_limits<float>::quiet_NaN(), -3.0f, 1.0e30f, 0.6f};
    view.m_nViewMode = 1;
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    view.send(UM_SET_DISPLAY_MODE, 4432, 4400);
    EXPECT_FLOAT_EQ(view.m_Grid.left, 0.25f);
    EXPECT_FLOAT_EQ(view.m_Grid.top, 0.0f);
    EXPECT_FLOAT_EQ(view.m_Grid.right, 1.0f);
    EXPECT_FLOAT_EQ(view.m_Grid.bottom, 0.6f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(view.m_PointX[c], view.m_VideoRect.left);
        EXPECT_LE(view.m_PointX[c], view.m_VideoRect.right);
    }
    view.destroy();
}

TEST_F(AreaView, BlinkingFrameOfTheSelectedCell) {
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    view.send(UM_SET_DISPLAY_MODE, 4432, 4400);
    view.m_bPointSelected = true;
    view.m_SelectedPoint = {1, 1};
    const plat::Rect r = view.GetCellRect({1, 1});
    ASSERT_GE(r.width(), 4);
    const plat::ColorRef white = plat::rgb(255, 255, 255), black = plat::rgb(0, 0, 0);
    for (const bool blink : {true, false}) {
        view.m_bBlink = blink;
        view.redrawNow();
        const plat::ColorRef topLeft = blink ? white : black, bottomRight = blink ? black : white;
        // Top edge from right - 1 leftwards and the left edge down to bottom - 1
        // are drawn last; the right and bottom edges stop short of the corners.
        EXPECT_EQ(view.pixel({r.left, r.top}), topLeft);
        EXPECT_EQ(view.pixel({r.right - 1, r.top}), topLeft);
        EXPECT_EQ(view.pixel({r.left, r.bottom - 1}), topLeft);
        EXPECT_EQ(view.pixel({r.right - 1, r.bottom - 1}), bottomRight);
        EXPECT_EQ(view.pixel({r.right - 1, (r.top + r.bottom) / 2}), bottomRight);
        EXPECT_EQ(view.pixel({(r.left + r.right) / 2, r.bottom - 1}), bottomRight);
    }
    view.destroy();
}

TEST_F(AreaView, PrintingStopsARunningAnimationFirst) {
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    auto* animated = new CTavMDIChildWnd;   // frames delete themselves when destroyed
    ASSERT_TRUE(animated->create(nullptr, plat::Rect(0, 0, 200, 100), 0));
    animated->Connect(&doc, &view);
    view.Connect(&doc, animated);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    animated->m_Signal = frame.m_Signal;
    animated->m_Signal.m_bPhaseAvailable = true;
    animated->m_Signal.m_bFft = true;
    animated->OnAnimationStart();
    ASSERT_TRUE(view.m_bAnimating);
    plat::ModalScript script;
    script.answerDialog(plat::kPrintPreviewId, [&](plat::Window&) {
        EXPECT_FALSE(view.m_bAnimating);   // stopped before the page was drawn
        return plat::id::Cancel;
    });
    ASSERT_TRUE(plat::printPreview(view));
    EXPECT_FALSE(animated->IsAnimating());
    animated->destroy();
    view.destroy();
}

TEST_F(AreaView, LiveOverlayFollowsTheVideoRectangle) {
    struct Overlay : CVideoImage {
        plat::Rect placed;
        int IsOverlayActive() override { return 1; }
        void SetOverlayRect(const plat::Rect& r) override { placed = r; }
    } live;
    CTavView& view = *new CTavView(&palettes);
    Connect(view);
    doc.m_pVideoImage = &live;
    view.m_nViewMode = 3;
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 400, 300), 0));
    view.LayoutVideoRect(400, 300);
    const plat::Rect& v = view.m_VideoRect;
    EXPECT_EQ(live.placed, plat::Rect(view.clientToScreen(v.topLeft()), view.clientToScreen(v.bottomRight())));
    view.redrawNow();
    EXPECT_EQ(view.pixel({v.left + 2, v.top + 2}), plat::rgb(255, 0, 255));   // the key colour
    view.destroy();
    doc.m_pVideoImage = &doc.m_VideoImage;
}

} // namespace
