// The point markers the scan engine draws into the area view, the display
// toggles, and marking the selected point invalid or valid again.
#include <gtest/gtest.h>

#include "app/tavdoc.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "areaview/tavview_ids.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "platform/system/clock.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

using namespace areaids;

namespace {

// Drives a real area view on a 5 x 5 grid and judges it by its pixels, its state and the document
// behind it. Make sizes the document's grid, connects document, frame and view, creates the
// window, and then places the grid so that points lie a chosen number of pixels apart. The tests
// write status words into the document's grid, call DrawPointMarker or send commands, and read the
// result at the point centres. The acquisition query, the clock and the "Area View" settings lie
// outside the fixture, so the constructor sets them up and the destructor puts the query and the
// clock back.
struct Markers : ::testing::Test {
    CColorPalettes palettes;
    CTavDoc doc;
    CTavMDIChildWnd frame;
    // The installed query reads this at each call, so a test can switch the mode after the view
    // exists.
    bool acquisition = true;
    // The destructor destroys whatever this still points to, so a test that destroys the view
    // itself must set it back to null.
    CTavView* view = nullptr;

    Markers() {
        plat::Clock::setVirtual(true, plat::Clock::fromMs(20000));
        palettes.BuildPalettes();
        // Some tests here save Interpolate and Smooth as 0 while others begin by expecting them
        // on, so no setting may carry over from an earlier test.
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        // The lambda keeps a pointer to this fixture, which is why the destructor has to install
        // an empty query before the fixture goes away.
        CTavView::SetAcquisitionModeQuery([this] { return acquisition; });
    }
    ~Markers() override {
        // The view was given the addresses of the palettes, the document and the frame, so it goes
        // first, while those members still exist.
        if (view) view->destroy();
        CTavView::SetAcquisitionModeQuery({});
        plat::Clock::setVirtual(false);
    }
    // A 5 x 5 grid whose columns lie `dx` and rows `dy` pixels apart.
    CTavView& Make(int dx, int dy, int mode) {
        doc.m_Grid.SetGrid(5, 5);
        view = new CTavView(&palettes);
        frame.Connect(&doc, view);
        view->Connect(&doc, &frame);
        EXPECT_TRUE(view->create(nullptr, plat::Rect(0, 0, 440, 300), 0));
        const plat::Rect vr = view->m_VideoRect;
        // The scan rectangle is stored as fractions of the video rectangle, which is known only
        // once the window exists. Five points have four gaps: with dx = 20 the columns run from 40
        // to 40 + 80 = 120 pixels, that is 40, 60, 80, 100 and 120 from the picture's left edge.
        doc.m_pVideoImage->m_ScanRect = {40.0f / vr.width(), 20.0f / vr.height(), (40.0f + 4 * dx) / vr.width(),
                                         (20.0f + 4 * dy) / vr.height()};
        // The grid is taken after the scan rectangle is set and positions are computed after the
        // mode is chosen, so the points land on the requested pixels. The final paint gives later
        // pixel reads a finished picture.
        view->BuildGrid();
        view->OnSetViewMode(plat::WParam(mode), 0);
        view->m_bGridStatus = true;
        view->ComputePositions();
        view->redrawNow();
        return *view;
    }
    plat::ColorRef Colour(int index) const {
        const plat::PaletteEntry e = palettes.GetCurrentPalette().entry(index);
        return plat::rgb(e.red, e.green, e.blue);
    }
    // Holds only for the positions last computed; a changed grid or layout needs ComputePositions
    // first.
    plat::Point Centre(int c, int r) const { return {view->m_PointX[c], view->m_PointY[r]}; }
    void Click(plat::Point p) {
        plat::input::mouse(*view, plat::msg::LButtonDown, 0, p);
        plat::input::mouse(*view, plat::msg::LButtonUp, 0, p);
    }
};

TEST_F(Markers, ColourFollowsTheFirstMatchingStatusBit) {
    struct Case { u16 status; int index; };
    CTavView& v = Make(20, 30, 7);
    int n = 0;
    // The pairs fix the order of the tests on the bits. 0x61 holds 0x40 and 0x20 and takes 251, so
    // 0x40 wins; in 0x25 bit 0x04 wins over 0x20; in 0xA1 bit 0x20 wins over 0x80; in 0x91 bit
    // 0x80 wins over 0x10. With bit 0x01 alone the colour is 252.
    for (const Case c : {Case{0x11, 250}, Case{0x61, 251}, Case{0x25, 5}, Case{0x91, 9}, Case{0xA1, 249}, Case{0x1, 252}}) {
        // Each case gets a cell of its own, so no marker covers an earlier one: the sixth case, n
        // = 5, goes to column 0 of row 1.
        const plat::Point cell{n % 5, n / 5};
        const int index = cell.y * 5 + cell.x;
        doc.m_Grid.SetStatus(index, c.status);
        v.DrawPointMarker(&cell, index);
        EXPECT_EQ(v.pixel(Centre(cell.x, cell.y)), Colour(c.index)) << std::hex << c.status;
        ++n;
    }
    // Status 0: nothing drawn, what was there stays.
    const plat::Point cell{4, 4};
    const plat::ColorRef before = v.pixel(Centre(4, 4));
    doc.m_Grid.SetStatus(24, 0);
    v.DrawPointMarker(&cell, 24);
    EXPECT_EQ(v.pixel(Centre(4, 4)), before);
}

TEST_F(Markers, SquareSizeFollowsTheSmallerSpacing) {
    // The square covers m - before up to but not including m + after. For the spacing 30 by 6 the
    // 6 decides: 1 + 3 = 4 pixels a side.
    struct Case { int dx, dy, before, after; };
    // Spacing 8: 5 x 5 from x - 2; 6: 4 x 4 from x - 1; 10: 7 x 7; 20: 9 x 9.
    for (const Case c : {Case{8, 30, 2, 3}, Case{30, 6, 1, 3}, Case{10, 40, 3, 4}, Case{20, 25, 4, 5}}) {
        CTavView& v = Make(c.dx, c.dy, 3);
        const plat::Point cell{2, 2};
        doc.m_Grid.SetStatus(12, 0x11);
        const plat::Point m = Centre(2, 2);
        v.DrawPointMarker(&cell, 12);
        const plat::ColorRef green = Colour(250);
        // The two opposite corners must be green, and the pixels just beyond the left, right and
        // lower sides must not be, which pins the size exactly.
        EXPECT_EQ(v.pixel({m.x - c.before, m.y - c.before}), green) << c.dx;
        EXPECT_EQ(v.pixel({m.x + c.after - 1, m.y + c.after - 1}), green) << c.dx;
        EXPECT_NE(v.pixel({m.x - c.before - 1, m.y}), green) << c.dx;
        EXPECT_NE(v.pixel({m.x + c.after, m.y}), green) << c.dx;
        EXPECT_NE(v.pixel({m.x, m.y + c.after}), green) << c.dx;
        // The next round creates another view on the same document and frame, so this one has to
        // be gone by then.
        v.destroy();
        view = nullptr;
    }
}

TEST_F(Markers, DrawnOnlyInTheVideoModesWithGridAndStatusAndDropsTheCache) {
    CTavView& v = Make(20, 20, 1);
    const plat::Point cell{1, 1};
    doc.m_Grid.SetStatus(6, 0x11);
    const plat::ColorRef before = v.pixel(Centre(1, 1));
    v.DrawPointMarker(&cell, 6);
    EXPECT_EQ(v.pixel(Centre(1, 1)), before);
    v.OnSetViewMode(3, 0);
    v.send(plat::msg::Command, ID_VIEW_GRID_STATUS);   // off
    v.DrawPointMarker(&cell, 6);
    // The mode change has repainted the window, so the colour read earlier is no use for
    // comparison; only the absence of the marker's green counts.
    EXPECT_NE(v.pixel(Centre(1, 1)), Colour(250));
    v.send(plat::msg::Command, ID_VIEW_GRID_STATUS);   // on again
    // The cached picture must be valid here, or finding it invalid after the next marker would
    // prove nothing.
    ASSERT_TRUE(v.m_Still.valid);
    EXPECT_EQ(v.pixel(Centre(1, 1)), Colour(250));
    // The scan writes a new state: drawn at once, and the cached picture
    // is dropped so that the next full paint shows it too.
    doc.m_Grid.SetStatus(6, 0x21);
    v.DrawPointMarker(&cell, 6);
    EXPECT_EQ(v.pixel(Centre(1, 1)), Colour(249));
    EXPECT_FALSE(v.m_Still.valid);
    v.redrawNow();
    EXPECT_EQ(v.pixel(Centre(1, 1)), Colour(249));
    // A cell or index off the grid draws nothing.
    const plat::Point off{5, 0};
    // The two arguments are tested separately. Index 5 exists, but column 5 lies outside 0 to 4;
    // in the next call the cell is good and index 25 lies outside 0 to 24.
    v.DrawPointMarker(&off, 5);
    v.DrawPointMarker(&cell, 25);
}

TEST_F(Markers, GridAndStatusOffStopsTheBlinkAndDropsTheSelection) {
    CTavView& v = Make(20, 20, 3);
    doc.m_Grid.SetStatus(6, 1);
    Click(Centre(1, 1));
    // Timer 1 runs the blink of the selected point; it must be running before the command can be
    // shown to stop it.
    ASSERT_TRUE(v.hasTimer(1));
    v.send(plat::msg::Command, ID_VIEW_GRID_STATUS);
    EXPECT_FALSE(v.m_bGridStatus);
    EXPECT_FALSE(v.hasTimer(1));
    EXPECT_FALSE(v.GetSelectedCell(nullptr));
    EXPECT_EQ(v.m_SelectedPoint, (plat::Point{-1, -1}));
    plat::CmdUI ui(ID_VIEW_GRID_STATUS);
    // Routing a command together with a CmdUI asks for its menu state and does not carry it out,
    // so the toggle stays off.
    v.routeCommand(ID_VIEW_GRID_STATUS, &ui);
    EXPECT_EQ(ui.check(), 0);
}

TEST_F(Markers, InvalidateTogglesAValidPointAndNeverWritesAReadOnlyFile) {
    acquisition = false;
    CTavView& v = Make(20, 20, 3);
    doc.m_Grid.SetStatus(6, 0x11);
    // Outside acquisition mode the view works on a copy of the document's points, so a status
    // written to the document reaches it only through a new BuildGrid.
    v.BuildGrid();
    Click(Centre(1, 1));
    ASSERT_TRUE(v.GetSelectedCell(nullptr));
    plat::CmdUI ui(ID_INVALIDATE_POINT);
    v.routeCommand(ID_INVALIDATE_POINT, &ui);
    EXPECT_TRUE(ui.enabled());
    EXPECT_EQ(ui.check(), 0);
    v.send(plat::msg::Command, ID_INVALIDATE_POINT);
    // 0x11 to 0x25: the valid bit 0x10 goes, 0x20 and 0x04 come, and 0x01 stays. The second
    // command below reverses exactly this.
    EXPECT_EQ(doc.m_Grid.GetStatus(6), 0x25);
    // The frame rebuilds the view's grid from the document; select again.
    v.BuildGrid();
    Click(Centre(1, 1));
    v.send(plat::msg::Command, ID_INVALIDATE_POINT);
    EXPECT_EQ(doc.m_Grid.GetStatus(6), 0x11);
    // A point neither valid nor invalidated stays as it is.
    doc.m_Grid.SetStatus(7, 0x21);
    // 0x21 has neither 0x10 nor 0x04, so the command finds nothing to toggle.
    v.BuildGrid();
    Click(Centre(2, 1));
    v.send(plat::msg::Command, ID_INVALIDATE_POINT);
    EXPECT_EQ(doc.m_Grid.GetStatus(7), 0x21);
    // Read-only: disabled, and refused however the command comes.
    doc.m_bReadOnly = 1;
    // Selects the valid point again, so that the read-only flag is the only reason left for the
    // command to be disabled.
    Click(Centre(1, 1));
    plat::CmdUI ro(ID_INVALIDATE_POINT);
    v.routeCommand(ID_INVALIDATE_POINT, &ro);
    EXPECT_FALSE(ro.enabled());
    // Calls the handler directly, past the disabled menu state, so the handler must test the flag
    // itself.
    v.OnInvalidatePoint();
    EXPECT_EQ(doc.m_Grid.GetStatus(6), 0x11);
}

TEST_F(Markers, InterpolateSetsTheDataFlagOfInvalidPointsOnly) {
    acquisition = false;
    CTavView& v = Make(20, 20, 1);
    doc.m_Grid.SetStatus(3, 0x21);
    doc.m_Grid.SetStatus(4, 0x19);
    v.BuildGrid();
    ASSERT_TRUE(v.m_bInterpolate);
    // Interpolation adds the data bit: 0x21 | 0x08 = 0x29. Point 4, at 0x19, is valid and already
    // has the bit, so it reads the same with interpolation on or off.
    EXPECT_EQ(v.m_pPoints->GetStatus(3), 0x29);
    v.send(plat::msg::Command, ID_INTERPOLATE);
    EXPECT_FALSE(v.m_bInterpolate);
    EXPECT_EQ(v.m_pPoints->GetStatus(3), 0x21);
    EXPECT_EQ(v.m_pPoints->GetStatus(4), 0x19);
    // The default passed is 1, so reading 0 proves that the value was written.
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "Interpolate", 1, true), 0);
    EXPECT_EQ(doc.m_Grid.GetStatus(3), 0x21);   // the document's list is not touched
}

TEST_F(Markers, UpdateStatesOfTheTogglesPrintAndProperties) {
    acquisition = false;
    CTavView& v = Make(20, 20, 2);
    const auto state = [&](u32 id) {
        plat::CmdUI ui(id);
        v.routeCommand(id, &ui);
        return std::pair<bool, int>(ui.enabled(), ui.check());
    };
    EXPECT_FALSE(state(ID_SMOOTH).first);   // isolines
    v.OnSetViewMode(1, 0);
    EXPECT_EQ(state(ID_SMOOTH), (std::pair<bool, int>(true, 1)));
    v.send(plat::msg::Command, ID_SMOOTH);
    EXPECT_EQ(state(ID_SMOOTH), (std::pair<bool, int>(true, 0)));
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "Smooth", 1, true), 0);
    EXPECT_TRUE(state(plat::cmd::FilePrint).first);
    EXPECT_TRUE(state(ID_PROPERTIES).first);
    acquisition = true;
    EXPECT_FALSE(state(plat::cmd::FilePrint).first);
    EXPECT_FALSE(state(plat::cmd::FilePrintPreview).first);
    EXPECT_FALSE(state(ID_PROPERTIES).first);
    // Nothing is saved in acquisition mode.
    v.send(plat::msg::Command, ID_SMOOTH);
    // The command has just turned smoothing from off to on, so a save would have left 1 here.
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "Smooth", 1, true), 0);
}

TEST_F(Markers, PageHeaderNamesWhatTheFrameShows) {
    acquisition = false;
    CTavView& v = Make(20, 20, 1);
    EXPECT_EQ(v.GetDataDescription(), frame.GetDataDescription());
    // Without this, two empty descriptions would pass as equal.
    EXPECT_NE(v.GetDataDescription().find(" [ "), std::string::npos);
}

TEST_F(Markers, PrintAreaKeepsAtLeastOneUnitWhateverTheMargins) {
    struct Case { plat::Rect margins; int header; plat::Rect area; };
    const plat::Rect page(0, 0, 4800, 6600);
    // In the first case the top is 500 + 300 = 800, the right 4800 - 500 = 4300 and the bottom
    // 6600 - 393 = 6207. In the second the right edge would be 4800 - 3000 = 1800, left of 3000,
    // so it becomes 3001. A crossed bottom edge is likewise set to top + 1.
    for (const Case c : {Case{{500, 500, 500, 393}, 300, {500, 800, 4300, 6207}},
                         Case{{3000, 0, 3000, 0}, 0, {3000, 0, 3001, 6600}},       // wider than the page
                         Case{{0, 4000, 0, 4000}, 100, {0, 4100, 4800, 4101}},     // taller than the page
                         Case{{0, 0, 0, 0}, 7000, {0, 7000, 4800, 7001}}}) {       // header beyond the page
        EXPECT_EQ(CTavView::PrintArea(page, c.margins, c.header), c.area) << c.margins.left << "," << c.header;
    }
}

} // namespace
