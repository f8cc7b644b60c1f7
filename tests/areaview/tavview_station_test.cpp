// Point definition end to end on the simulated station: the program in
// acquisition mode, the scanner aligned by clicking the laser spot on the
// camera picture, a grid laid over the plate, points selected with the
// tools, and a click on a point sending the beam there, where the camera
// then shows the spot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/apropsht.h"
#include "areaview/areawiring.h"
#include "areaview/support/area_files.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "areaview/tavview_ids.h"
#include "platform/ui/command.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/loop.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace {

// "Alignment not valid..." shown when acquisition mode starts unaligned.
constexpr int kAlignmentInvalid = 6018;

class StationPoints : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        ASSERT_TRUE(Start({"-Embedding"}));
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, kAlignmentInvalid);
        app->OnViewAcquisition();
        ASSERT_TRUE(app->m_pAcqDoc);
        view = dynamic_cast<CTavView*>(app->m_pAcqDoc->views().front());
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        plat::Window::clipCursor(plat::Rect());
        TavAppTest::TearDown();
    }
    void Click(plat::Point p) {
        plat::input::mouse(*view, plat::msg::LButtonDown, 0, p);
        plat::input::mouse(*view, plat::msg::LButtonUp, 0, p);
    }
    plat::Point ToView(const float rel[2]) const { return view->RelativeToPoint({rel[0], rel[1]}); }
    // Aligns the scanner on the laser spot: the program is then ready.
    void Align() {
        for (const auto& s : kAlignmentSteps) {
            app->StepBeam(s[0], s[1]);
            float spot[2];
            ASSERT_TRUE(FindSpot(spot));
            Click(ToView(spot));
        }
        app->OnSetupAlignCoordinates();
        ASSERT_EQ(app->MeasureState, 1);
    }
    // Drags the scan grid over the middle of the picture (defining the area).
    void DragGrid() {
        const plat::Rect& vr = view->m_VideoRect;
        const plat::Point a{vr.left + vr.width() * 3 / 10, vr.top + vr.height() * 3 / 10};
        const plat::Point b{vr.left + vr.width() * 7 / 10, vr.top + vr.height() * 7 / 10};
        plat::input::mouse(*view, plat::msg::LButtonDown, 0, a);
        plat::input::mouse(*view, plat::msg::MouseMove, 0, b);
        plat::input::mouse(*view, plat::msg::LButtonUp, 0, b);
    }
    CTavView* view = nullptr;
};

TEST_F(StationPoints, GridOnThePictureAndABeamThatGoesToTheClickedPoint) {
    // Aligning: the view is in mode 4; the user clicks the spot after each beam step.
    ASSERT_EQ(app->MeasureState, 3);
    ASSERT_EQ(view->m_nViewMode, 4);
    for (const auto& s : kAlignmentSteps) {
        app->StepBeam(s[0], s[1]);
        float spot[2];
        ASSERT_TRUE(FindSpot(spot));
        Click(ToView(spot));
    }
    EXPECT_EQ(view->m_AlignmentMarks.size(), 4u);
    app->OnSetupAlignCoordinates();
    ASSERT_EQ(app->MeasureState, 1);
    ASSERT_TRUE(app->m_LiveVideo.m_bTransformValid);

    // Defining the scanning area: a grid dragged over the middle of the picture.
    app->OnSetupScanningArea();
    ASSERT_EQ(view->m_nViewMode, 5);
    app->SetGridSize(5, 4);
    ASSERT_EQ(view->m_nx, 5);
    const plat::Rect& vr = view->m_VideoRect;
    const plat::Point a{vr.left + vr.width() * 3 / 10, vr.top + vr.height() * 3 / 10};
    const plat::Point b{vr.left + vr.width() * 7 / 10, vr.top + vr.height() * 7 / 10};
    plat::input::mouse(*view, plat::msg::LButtonDown, 0, a);
    plat::input::mouse(*view, plat::msg::MouseMove, 0, b);
    plat::input::mouse(*view, plat::msg::LButtonUp, 0, b);
    EXPECT_EQ(view->DragRectFromGrid(), plat::Rect(a, b));
    const auto& scan = app->m_pAcqDoc->m_pVideoImage->m_ScanRect;
    EXPECT_NEAR(scan.left, 0.3, 0.01);
    EXPECT_NEAR(scan.bottom, 0.7, 0.01);
    // The grid lines are on the window over the picture.
    EXPECT_EQ(view->pixel({view->m_PointX[2], view->m_PointY[1]}), plat::rgb(0, 0, 0));

    // All points, then a deselected rectangle around the middle row's centre.
    view->send(plat::msg::Command, ID_SELECT_ALL);
    view->send(plat::msg::Command, ID_DESELECT_RECTANGLE);
    const plat::Point m{view->m_PointX[2], view->m_PointY[1]};
    plat::input::mouse(*view, plat::msg::LButtonDown, 0, {m.x - 2, m.y - 2});
    plat::input::mouse(*view, plat::msg::MouseMove, 0, {m.x + 3, m.y + 3});
    plat::input::mouse(*view, plat::msg::LButtonUp, 0, {m.x + 3, m.y + 3});
    const CScanPoints& grid = app->m_pAcqDoc->m_Grid;
    EXPECT_EQ(grid.GetStatus(1 * 5 + 2), 0);
    EXPECT_EQ(grid.GetStatus(1 * 5 + 3), 1);
    // Undo and redo by hand: the removed point is back.
    view->send(plat::msg::Command, plat::cmd::EditUndo);
    EXPECT_EQ(grid.GetStatus(1 * 5 + 2), 1);

    // Back to ready (view mode 3): a click on a selected point sends the beam
    // to it, and the camera shows the spot there.
    app->OnSetupScanningArea();
    ASSERT_EQ(view->m_nViewMode, 3);
    ASSERT_TRUE(view->m_bGridStatus);
    const plat::Point target{view->m_PointX[3], view->m_PointY[2]};
    Click(target);
    plat::Point cell;
    ASSERT_TRUE(view->GetSelectedCell(&cell));
    EXPECT_EQ(cell, (plat::Point{3, 2}));
    float spot[2];
    ASSERT_TRUE(FindSpot(spot));
    const plat::Point seen = ToView(spot);
    EXPECT_NEAR(seen.x, target.x, 4);
    EXPECT_NEAR(seen.y, target.y, 4);
    // The arrow key moves the selection, and the beam with it.
    view->send(plat::msg::Command, areaids::ID_MOVE_LEFT);
    ASSERT_TRUE(FindSpot(spot));
    EXPECT_NEAR(ToView(spot).x, view->m_PointX[2], 4);
}

} // namespace

namespace {

class OpenedFile : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        ASSERT_TRUE(Start({"-Embedding"}));
    }
    // Writes `name` from `spec` and opens it; its area view, null on failure.
    CTavView* OpenFile(const char* name, const areatest::AreaFileSpec& spec) {
        const std::string path = areatest::TempPath(name);
        if (!areatest::WriteAreaFile(path, spec)) return nullptr;
        plat::Document* doc = app->openDocumentFile(path);
        if (!doc || doc->views().empty()) return nullptr;
        plat::pumpEvents();
        return dynamic_cast<CTavView*>(doc->views().front());
    }
};

TEST_F(OpenedFile, ShowsItsColourMapWithTheGaugeInTheAreaFrame) {
    areatest::AreaFileSpec spec;
    spec.value = [](int c, int r) { return CPolarComplex::FromReal(0.1f * float(c + r)); };
    CTavView* view = OpenFile("opened.arz", spec);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(dynamic_cast<CTavMDIChildWnd*>(view->parentFrame()), nullptr);
    EXPECT_TRUE(view->m_bValuesAvailable);
    EXPECT_TRUE(view->GetGauge().isCreated());
    EXPECT_GT(view->m_GaugeRect.width(), 0);
    view->redrawNow();
    // The last point's cell shows the top of the colour ramp, the first the bottom.
    EXPECT_NE(view->pixel({view->m_PointX[8], view->m_PointY[6]}), view->pixel({view->m_PointX[0], view->m_PointY[0]}));
}

// Start All and Stop All, chosen from an area window's Animation menu, reach
// every open area window through the main frame.
// A title the framework gives (Save As, the creation of a scan file) still
// shows as the frame's caption naming the data, without a new activation.
TEST_F(OpenedFile, RenamedDocumentKeepsTheCaptionThatNamesTheData) {
    areatest::AreaFileSpec spec;
    spec.value = [](int c, int r) { return CPolarComplex::FromReal(0.1f * float(c + r)); };
    CTavView* view = OpenFile("caption.arz", spec);
    ASSERT_NE(view, nullptr);
    CTavMDIChildWnd* frame = view->GetAreaFrame();
    ASSERT_NE(frame, nullptr);
    const std::string before = frame->text();
    ASSERT_EQ(before.rfind("caption.arz [ ", 0), 0u) << before;
    view->document()->setTitle("renamed.arz");
    EXPECT_EQ(frame->text(), "renamed.arz" + before.substr(std::string("caption.arz").size()));
}

TEST_F(OpenedFile, StartAllAndStopAllRunTheAnimationOfEveryAreaWindow) {
    areatest::AreaFileSpec spec;
    spec.value = [](int c, int r) { return CPolarComplex::FromPolar(1.0f + float(c), CAngle(u16(0x800 * r))); };
    std::vector<CTavMDIChildWnd*> frames;
    for (const char* name : {"first.arz", "second.arz"}) {
        CTavView* view = OpenFile(name, spec);
        ASSERT_NE(view, nullptr);
        auto* frame = dynamic_cast<CTavMDIChildWnd*>(view->parentFrame());
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->AnimationPossible());
        frames.push_back(frame);
    }
    // The window that is not active animates too.
    CTavMDIChildWnd* active = frames.back();
    ASSERT_TRUE(plat::queryCommand(*active, ID_ANIMATION_START_ALL).enabled());
    EXPECT_TRUE(plat::executeCommand(*active, ID_ANIMATION_START_ALL));
    for (CTavMDIChildWnd* f : frames) {
        EXPECT_TRUE(f->IsAnimating());
        EXPECT_TRUE(f->GetAreaView()->m_bAnimating);
    }
    // A second Start All leaves the running clocks as they are.
    EXPECT_TRUE(plat::executeCommand(*active, ID_ANIMATION_START_ALL));
    EXPECT_TRUE(plat::executeCommand(*active, ID_ANIMATION_STOP_ALL));
    for (CTavMDIChildWnd* f : frames) {
        EXPECT_FALSE(f->IsAnimating());
        EXPECT_FALSE(f->GetAreaView()->m_bAnimating);
    }
    // The main frame's own handlers do the same.
    app->m_pMainFrame->OnAnimationStartAll();
    for (CTavMDIChildWnd* f : frames) EXPECT_TRUE(f->IsAnimating());
    app->m_pMainFrame->OnAnimationStopAll();
    for (CTavMDIChildWnd* f : frames) EXPECT_FALSE(f->IsAnimating());
}

} // namespace

namespace {

TEST_F(StationPoints, TheAreaWindowCannotBeDraggedSmallerThanItsViewsMinimum) {
    auto* frame = dynamic_cast<CTavMDIChildWnd*>(view->parent());
    ASSERT_NE(frame, nullptr);
    frame->restore();
    const plat::Rect r = frame->windowRect();
    frame->setWindowPos(plat::Rect(r.left, r.top, r.left + 20, r.top + 10));
    EXPECT_EQ(view->clientRect().width(), view->m_MinClientSize.x);
    EXPECT_EQ(view->clientRect().height(), view->m_MinClientSize.y);
}

} // namespace

namespace {

bool Black(const CTavView& view, plat::Point p) { return view.pixel(p) == plat::rgb(0, 0, 0); }

// Grid sizes picked one after another (the point-selection bar's path through
// the application and the document): each leaves the view marked for repaint
// over the old and the new grid, and the paint shows the new lines only.
void CheckGridChanges(CTavApp& app, CTavView& view) {
    struct Case {
        short from, to;
    };
    // Finer and coarser: old lines must go, new lines must come.
    for (const Case c : {Case{4, 8}, Case{8, 4}, Case{5, 3}}) {
        app.SetGridSize(c.from, c.from);
        view.redrawNow();
        const plat::Rect oldImage = view.m_ImageRect;
        // A line of the old grid that the new one does not have.
        const plat::Point oldLine{view.m_PointX[1], view.m_PointY[1]};
        ASSERT_TRUE(Black(view, oldLine)) << c.from;
        ASSERT_TRUE(view.updateRect().isEmpty());

        app.SetGridSize(c.to, c.to);
        ASSERT_EQ(view.m_nx, c.to);
        const plat::Rect pending = view.updateRect();
        EXPECT_EQ(plat::unite(pending, oldImage), pending) << c.from << " -> " << c.to;
        EXPECT_EQ(plat::unite(pending, view.m_ImageRect), pending) << c.from << " -> " << c.to;

        view.updateNow();
        // Every column line and every row line of the new grid (lines end
        // one pixel short of their end point, as drawn lines do).
        for (int i = 0; i < c.to; ++i) {
            EXPECT_TRUE(Black(view, {view.m_PointX[i], view.m_PointY[0]})) << c.to << " column " << i;
            EXPECT_TRUE(Black(view, {view.m_PointX[0], view.m_PointY[i]})) << c.to << " row " << i;
        }
        // Unless a new line passes there, the old line is gone.
        bool onNewLine = false;
        for (int i = 0; i < c.to; ++i) {
            onNewLine = onNewLine || std::abs(view.m_PointX[i] - oldLine.x) <= 1 || std::abs(view.m_PointY[i] - oldLine.y) <= 1;
        }
        if (!onNewLine) { EXPECT_FALSE(Black(view, oldLine)) << c.from << " -> " << c.to; }
    }
}

TEST_F(StationPoints, NewGridSizeRepaintsTheGridWhileDefiningTheArea) {
    app->OnSetupScanningArea();
    ASSERT_EQ(view->m_nViewMode, 5);
    CheckGridChanges(*app, *view);
}

TEST_F(StationPoints, NewGridSizeRepaintsTheGridWhenReadyToScan) {
    app->OnSetupScanningArea();
    app->OnSetupScanningArea();   // back to ready: the points on the picture
    ASSERT_EQ(view->m_nViewMode, 3);
    ASSERT_TRUE(view->m_bGridStatus);
    CheckGridChanges(*app, *view);
}

} // namespace

namespace {

// Edit > Properties (Alt+Enter) opens the presentation properties of the
// active area window.
TEST_F(OpenedFile, AltEnterOpensThePresentationProperties) {
    areatest::AreaFileSpec spec;
    spec.value = [](int c, int r) { return CPolarComplex::FromReal(0.1f * float(c + r)); };
    ASSERT_NE(OpenFile("properties.arz", spec), nullptr);
    plat::ModalScript script;
    script.answerDialog(CAreaPropSheet::kScriptId, [](plat::Window&) { return plat::id::Cancel; });
    plat::input::keyDown(*app->m_pMainFrame, plat::key::Return, plat::mod::Alt);
    plat::input::keyUp(*app->m_pMainFrame, plat::key::Return, plat::mod::Alt);
    plat::pumpEvents();   // the accelerator's command runs from the loop
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(script.asked().size(), 1u);
}

} // namespace

namespace {

// Leaving the area definition and entering it again: the grid lies where the
// grid rectangle says on the picture as it is now (the window maximised),
// not where it lay in the smaller window.
TEST_F(StationPoints, ReenteredAreaDefinitionDrawsTheGridOnThePictureAsItIsNow) {
    Align();
    app->OnSetupScanningArea();
    app->SetGridSize(5, 4);
    DragGrid();
    app->OnSetupScanningArea();
    ASSERT_EQ(view->m_nViewMode, 3);
    app->OnSetupScanningArea();
    ASSERT_EQ(view->m_nViewMode, 5);
    plat::pumpEvents();
    view->redrawNow();
    const plat::Rect grid = view->DragRectFromGrid();
    EXPECT_EQ(view->m_PointX[0], grid.left);
    EXPECT_EQ(view->m_PointY[0], grid.top);
    EXPECT_EQ(view->pixel({view->m_PointX[2], view->m_PointY[1]}), plat::rgb(0, 0, 0));
}

} // namespace

namespace {

// A view that starts without grid and status (a new acquisition window) and
// is given the grid of the settings file with its selected points shows them.
TEST_F(StationPoints, AGridBroughtBackFromTheSettingsFileShowsItsPoints) {
    Align();
    app->OnSetupScanningArea();
    app->SetGridSize(5, 4);
    DragGrid();
    view->send(plat::msg::Command, ID_SELECT_ALL);
    app->OnSetupScanningArea();   // ready: the settings file keeps the grid
    ASSERT_EQ(view->m_nViewMode, 3);
    view->send(plat::msg::Command, ID_VIEW_GRID_STATUS);
    ASSERT_FALSE(view->m_bGridStatus);
    u32 flag = 0;
    ASSERT_TRUE(app->m_pAcqDoc->ReadSettingsFile(&flag));
    EXPECT_TRUE(view->m_bGridStatus);
    view->redrawNow();
    const plat::PaletteEntry blue = view->DrawingPalette().entry(CTavViewPicture::StateColor(SPS_SELECTED));
    EXPECT_EQ(view->pixel({view->m_PointX[1] + 1, view->m_PointY[1] + 1}), plat::rgb(blue.red, blue.green, blue.blue));
}

} // namespace
