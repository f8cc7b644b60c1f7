// The point tools, mouse and keyboard of the area view on a live grid:
// geometry lookups, shapes, undo, the drags of every mode driven by
// synthetic mouse messages and read back from the window's backing store,
// and the arrow keys.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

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

struct LiveGrid : ::testing::Test {
    CColorPalettes palettes;
    CTavDoc doc;
    CTavMDIChildWnd frame;
    bool acquisition = true;
    CTavView* view = nullptr;

    LiveGrid() {
        plat::Clock::setVirtual(true, plat::Clock::fromMs(20000));
        palettes.BuildPalettes();
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        CTavView::SetAcquisitionModeQuery([this] { return acquisition; });
        // A scanner transform, so that every image point has beam counts of its own.
        CVideoImage& v = *doc.m_pVideoImage;
        const double t[6] = {-0.1, -0.08, 0.2, 0.0, 0.01, 0.16};
        std::copy(t, t + 6, v.m_T);
        v.m_bTransformValid = 1;
        v.m_fMaxDeflectionX = v.m_fMaxDeflectionY = 20.0f;
    }
    ~LiveGrid() override {
        plat::Window::clipCursor(plat::Rect());
        if (view) view->destroy();
        CTavView::SetAcquisitionModeQuery({});
        plat::Clock::setVirtual(false);
    }

    // A created view of an nx x ny live grid with the given scan rectangle,
    // in the given view mode.
    CTavView& Make(int nx, int ny, CVideoImage::ScanRect rect, int mode) {
        doc.m_Grid.SetGrid(nx, ny);
        doc.m_pVideoImage->m_ScanRect = rect;
        view = new CTavView(&palettes);   // deletes itself with its window
        frame.Connect(&doc, view);
        view->Connect(&doc, &frame);
        EXPECT_TRUE(view->create(nullptr, plat::Rect(0, 0, 440, 300), 0));
        view->BuildGrid();
        view->OnSetViewMode(plat::WParam(mode), 0);
        view->redrawNow();
        return *view;
    }
    void Mouse(u32 message, plat::Point p) { plat::input::mouse(*view, message, 0, p); }
    void Press(plat::Point p) { Mouse(plat::msg::LButtonDown, p); }
    void Move(plat::Point p) { Mouse(plat::msg::MouseMove, p); }
    void Release(plat::Point p) { Mouse(plat::msg::LButtonUp, p); }
    void Drag(plat::Point from, plat::Point to) {
        Press(from);
        Move(to);
        Release(to);
    }
    void DoubleClick(plat::Point p) {
        Press(p);
        Release(p);
        Mouse(plat::msg::LButtonDblClk, p);
        Release(p);
    }
    plat::Point Centre(int c, int r) const { return {view->m_PointX[c], view->m_PointY[r]}; }
    u16 Status(int c, int r) const { return doc.m_Grid.GetStatus(r * doc.m_Grid.GetNx() + c); }
    std::vector<u16> Statuses() const {
        std::vector<u16> s;
        for (int i = 0; i < doc.m_Grid.GetCount(); ++i) s.push_back(doc.m_Grid.GetStatus(i));
        return s;
    }
    // Which points of the grid hold exactly 1, row by row ('x') or not ('.').
    std::string Selection() const {
        std::string s;
        for (int r = 0; r < doc.m_Grid.GetNy(); ++r) {
            for (int c = 0; c < doc.m_Grid.GetNx(); ++c) s += Status(c, r) == 1 ? 'x' : '.';
            s += '/';
        }
        return s;
    }
};

TEST_F(LiveGrid, DefineGridModeDrawsTheGridLinesOverTheVideo) {
    CTavView& v = Make(3, 3, {0.25f, 0.25f, 0.75f, 0.75f}, 5);
    EXPECT_TRUE(v.m_bGridStatus);
    EXPECT_EQ(v.pixel(Centre(1, 1)), plat::rgb(0, 0, 0));
}

TEST_F(LiveGrid, CellLookupAndHalfOpenRangesFollowTheCellEdgesAndCentres) {
    CTavView& v = Make(3, 3, {0.25f, 0.25f, 0.75f, 0.75f}, 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v.CellFromPoint({v.m_EdgeX[i], v.m_EdgeY[i]}), (plat::Point{i, i}));
        EXPECT_EQ(v.CellFromPoint({v.m_EdgeX[i + 1] - 1, v.m_EdgeY[i]}), (plat::Point{i, i}));
    }
    EXPECT_EQ(v.CellFromPoint({v.m_EdgeX[3], v.m_EdgeY[1]}), (plat::Point{-1, 1}));
    EXPECT_EQ(v.CellFromPoint({v.m_EdgeX[0] - 1, v.m_EdgeY[3]}), (plat::Point{-1, -1}));
    struct Case { plat::Rect r; plat::Rect range; };
    const int x1 = v.m_PointX[1], y1 = v.m_PointY[1];
    for (const Case c : {Case{{x1, y1, x1 + 1, y1 + 1}, {1, 1, 2, 2}},      // left and top edge on a centre: in
                         Case{{0, 0, x1, y1}, {0, 0, 1, 1}},                 // right and bottom edge on a centre: out
                         Case{{x1, y1, x1, y1}, {1, 1, 1, 1}},               // zero size: empty
                         Case{{0, 0, 1000, 1000}, {0, 0, 3, 3}},
                         Case{{900, 900, 1000, 1000}, {3, 3, 3, 3}}}) {
        EXPECT_EQ(v.CellRangeFromRect(c.r), c.range) << c.r.left << "," << c.r.top;
    }
}

TEST_F(LiveGrid, ShapesSelectAndDeselectTheCoveredPoints) {
    struct Case { const char* name; u32 tool; plat::Point from, to; u16 before; const char* selection; };
    // Grid positions of the drags; 5 stands for the video's far edge.
    const Case cases[] = {
        {"rectangle: right and bottom edges exclude", ID_SELECT_RECTANGLE, {1, 1}, {3, 3}, 0, "...../.xx../.xx../...../...../"},
        {"deselect overwrites every bit", ID_DESELECT_RECTANGLE, {0, 0}, {5, 5}, 0x11, "...../...../...../...../...../"},
        {"select writes exactly 1", ID_SELECT_RECTANGLE, {0, 0}, {5, 5}, 0x61, "xxxxx/xxxxx/xxxxx/xxxxx/xxxxx/"},
        {"ellipse of no height covers nothing", ID_SELECT_ELLIPSE, {2, 2}, {4, 2}, 0, "...../...../...../...../...../"},
        {"square of a flat drag", ID_SELECT_SQUARE, {1, 3}, {3, 3}, 0, "...../.xx../.xx../...../...../"},
    };
    for (const Case& c : cases) {
        CTavView& v = Make(5, 5, {0.1f, 0.1f, 0.9f, 0.9f}, 6);
        for (int i = 0; i < 25; ++i) doc.m_Grid.SetStatus(i, c.before);
        v.OnShapeTool(c.tool);
        const auto at = [&](plat::Point g) {
            return plat::Point{g.x < 5 ? v.m_PointX[g.x] : v.m_VideoRect.right - 1,
                               g.y < 5 ? v.m_PointY[g.y] : v.m_VideoRect.bottom - 1};
        };
        Drag(at(c.from), at(c.to));
        EXPECT_EQ(Selection(), c.selection) << c.name;
        EXPECT_TRUE(v.m_bUndoAvailable) << c.name;
        EXPECT_EQ(plat::Window::capture(), nullptr) << c.name;
        EXPECT_TRUE(plat::Window::cursorClip().isEmpty()) << c.name;
        v.destroy();
        view = nullptr;
    }
}

TEST_F(LiveGrid, CircleOfTheDragLengthIsHalfOpenOnItsRightAndBottom) {
    CTavView& v = Make(5, 5, {0.1f, 0.1f, 0.9f, 0.9f}, 6);
    // Columns exactly 64 pixels apart, rows 48.
    const plat::Rect vr = v.m_VideoRect;
    doc.m_pVideoImage->m_ScanRect = {40.0f / vr.width(), 20.0f / vr.height(), 296.0f / vr.width(), 212.0f / vr.height()};
    v.ComputePositions();
    ASSERT_EQ(v.m_PointX[3] - v.m_PointX[2], 64);
    ASSERT_EQ(v.m_PointX[2] - v.m_PointX[1], 64);
    ASSERT_EQ(v.m_PointY[3] - v.m_PointY[2], 48);
    v.OnShapeTool(ID_SELECT_CIRCLE);
    const plat::Point m = Centre(2, 2);
    Drag(m, {m.x + 64, m.y});
    // (1, 2) lies on the circle and is in; (3, 2) lies on the range's right
    // edge and is out; the diagonal neighbours are outside the circle.
    EXPECT_EQ(Selection(), "...../..x../.xx../..x../...../");
}

TEST_F(LiveGrid, SquareConstraintOpensTowardsThePointer) {
    struct Case { plat::Point p; plat::Point expected; };
    const plat::Point a{100, 100};
    for (const Case c : {Case{{130, 90}, {130, 70}},    // 30 right, 10 up: a 30 x 30 square above right
                         Case{{100, 130}, {70, 130}},   // straight down: opens to the left
                         Case{{130, 100}, {130, 70}},   // straight right: opens upwards
                         Case{{80, 125}, {75, 125}}}) {
        EXPECT_EQ(CTavView::SquarePoint(a, c.p), c.expected) << c.p.x << "," << c.p.y;
    }
}

TEST_F(LiveGrid, MeshDragTurnsAndTiltsOutsideItsDeadZone) {
    struct Case { plat::Point p; int startDegrees; double startTilt; int degrees; double tilt; };
    const plat::Point s{200, 200};
    for (const Case c : {Case{{203, 197}, 30, 50, 30, 50},     // within 3 pixels: the start values
                         Case{{0, 200}, 0, 50, 90, 50},        // 200 left from 0: limited to 90
                         Case{{207, 200}, 30, 50, 27, 50},     // -7 / 2 rounds towards zero
                         Case{{300, 200}, 30, 50, 0, 50},      // limited at 0
                         Case{{200, 230}, 30, 50, 30, 80}}) {  // down tilts more
        double degrees = 0, tilt = 0;
        const CAngle start(u16(i64(c.startDegrees * 65536.0 / 360 + 65536.5) & 0xFFFF));
        CTavView::MeshDragAngles(s, start, c.startTilt, c.p, &degrees, &tilt);
        EXPECT_EQ(int(degrees + 0.5), c.degrees) << c.p.x << "," << c.p.y;
        EXPECT_DOUBLE_EQ(tilt, c.tilt);
    }
}

TEST_F(LiveGrid, MeshDragWritesTheKeptAnglesToTheProfile) {
    acquisition = false;
    CTavView& v = Make(3, 3, {0.25f, 0.25f, 0.75f, 0.75f}, 0);
    v.SetMeshRotation(CAngle(0));
    v.SetMeshTilt(50);
    Press({300, 100});
    Move({100, 250});   // 200 left: 90 degrees; 150 down: tilt 200, kept at 100
    EXPECT_EQ(v.m_Rotation.GetUnits(), 0x4000);
    EXPECT_DOUBLE_EQ(v.m_dTilt, 100.0);
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "Mesh Rot", 0, true), 90);
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "Mesh Tilt", 0, true), 100);
    EXPECT_EQ(plat::Window::capture(), &v);
    Release({100, 250});
    EXPECT_EQ(plat::Window::capture(), nullptr);
}

TEST_F(LiveGrid, GridRectangleDragConfinesWritesTheDocumentAndUndoes) {
    CTavView& v = Make(4, 3, {0.25f, 0.25f, 0.75f, 0.75f}, 5);
    const plat::Rect vr = v.m_VideoRect;
    const plat::Point a{vr.left + 20, vr.top + 30}, b{vr.left + 200, vr.top + 150};
    Press(a);
    EXPECT_EQ(plat::Window::capture(), &v);
    EXPECT_EQ(plat::Window::cursorClip(), plat::Rect(v.clientToScreen(vr.topLeft()), v.clientToScreen(vr.bottomRight())));
    Move(b);
    // Painted at once: the new grid's corner lines are on the backing store.
    EXPECT_EQ(v.DragRectFromGrid(), plat::Rect(a, b));
    EXPECT_EQ(v.pixel({a.x, a.y}), plat::rgb(0, 0, 0));
    EXPECT_EQ(v.pixel({(a.x + b.x) / 2, a.y}), plat::rgb(0, 0, 0));
    EXPECT_FALSE(v.m_bUndoAvailable);   // only from the release on
    Release(b);
    EXPECT_TRUE(v.m_bUndoAvailable);
    EXPECT_TRUE(plat::Window::cursorClip().isEmpty());
    EXPECT_EQ(plat::Window::capture(), nullptr);
    const auto& r = doc.m_pVideoImage->m_ScanRect;
    EXPECT_FLOAT_EQ(r.left, 20.0f / vr.width());
    EXPECT_FLOAT_EQ(r.bottom, 150.0f / vr.height());
    // A click without movement makes a single point; Undo brings the drag back.
    Drag({vr.left + 60, vr.top + 60}, {vr.left + 60, vr.top + 60});
    EXPECT_EQ(v.DragRectFromGrid(), plat::Rect(vr.left + 60, vr.top + 60, vr.left + 60, vr.top + 60));
    v.send(plat::msg::Command, plat::cmd::EditUndo);
    EXPECT_EQ(v.DragRectFromGrid(), plat::Rect(a, b));
    EXPECT_FALSE(v.m_bUndoAvailable);
    // A press outside the video does nothing.
    Press({vr.left - 1, vr.top + 10});
    EXPECT_EQ(plat::Window::capture(), nullptr);
    EXPECT_EQ(v.DragRectFromGrid(), plat::Rect(a, b));
}

namespace {

// The ways a grid drag is given up: the capture taken away or Escape, with
// or without a move after the press.
struct GiveUp {
    const char* name;
    bool move;
    bool escape;
};
const GiveUp kGiveUps[] = {{"press, capture lost", false, false},
                           {"press, move, capture lost", true, false},
                           {"press, Escape", false, true},
                           {"press, move, Escape", true, true}};

} // namespace

// A grid drag that ends without its release (the capture taken away, or
// Escape) leaves the document's rectangle as it was, whether or not the
// pointer had moved; the press alone never changes it.
TEST_F(LiveGrid, GridDragGivenUpKeepsTheRectangle) {
    const CVideoImage::ScanRect start{0.25f, 0.25f, 0.75f, 0.75f};
    CTavView& v = Make(4, 3, start, 5);
    const plat::Rect vr = v.m_VideoRect;
    const plat::Rect startDrag = v.DragRectFromGrid();
    const plat::Point a{vr.left + 20, vr.top + 30}, b{vr.left + 200, vr.top + 150};
    for (const GiveUp& c : kGiveUps) {
        Press(a);
        const auto& r = doc.m_pVideoImage->m_ScanRect;
        EXPECT_FLOAT_EQ(r.left, start.left) << c.name;   // the press writes nothing
        if (c.move) Move(b);
        if (c.escape)
            plat::input::keyDown(v, plat::key::Escape);
        else
            plat::Window::releaseCapture();
        EXPECT_EQ(plat::Window::capture(), nullptr) << c.name;
        EXPECT_TRUE(plat::Window::cursorClip().isEmpty()) << c.name;
        EXPECT_FLOAT_EQ(r.left, start.left) << c.name;
        EXPECT_FLOAT_EQ(r.top, start.top) << c.name;
        EXPECT_FLOAT_EQ(r.right, start.right) << c.name;
        EXPECT_FLOAT_EQ(r.bottom, start.bottom) << c.name;
        EXPECT_EQ(v.DragRectFromGrid(), startDrag) << c.name;
        EXPECT_FALSE(v.m_bUndoAvailable) << c.name;
        // A later release belongs to no drag.
        Release(b);
        EXPECT_FLOAT_EQ(r.right, start.right) << c.name;
    }
}

// A grid drag that is given up changes nothing, the undo record included:
// after Select All and a drag ended by Escape or by another program taking
// the mouse, Undo still brings back the selection from before Select All.
// Driven by the window system's own mouse and key events on the view.
TEST_F(LiveGrid, AGivenUpGridDragKeepsTheUndoRecord) {
    CTavView& v = Make(4, 3, {0.25f, 0.25f, 0.75f, 0.75f}, 5);
    v.show(true);
    QWidget* w = v.widget();
    const plat::Rect vr = v.m_VideoRect;
    const QPoint a(vr.left + 20, vr.top + 30), b(vr.left + 200, vr.top + 150);
    const CVideoImage::ScanRect start = doc.m_pVideoImage->m_ScanRect;
    for (const GiveUp& c : kGiveUps) {
        for (int i = 0; i < 12; ++i) doc.m_Grid.SetStatus(i, i % 3 == 0 ? 1 : 0);
        const std::string before = Selection();
        v.send(plat::msg::Command, ID_SELECT_ALL);
        v.send(plat::msg::Command, ID_DEFINE_GRID);   // back to the grid, the undo kept
        ASSERT_EQ(v.m_nViewMode, 5) << c.name;
        ASSERT_TRUE(v.m_bUndoAvailable) << c.name;
        QTest::mousePress(w, Qt::LeftButton, {}, a);
        if (c.move) QTest::mouseMove(w, b);
        if (c.escape) {
            QTest::keyClick(w, Qt::Key_Escape);
        } else {
            plat::input::activateApplication(false);   // another program takes the mouse
            plat::input::activateApplication(true);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, b);   // belongs to no drag now
        EXPECT_FLOAT_EQ(doc.m_pVideoImage->m_ScanRect.left, start.left) << c.name;
        EXPECT_FLOAT_EQ(doc.m_pVideoImage->m_ScanRect.bottom, start.bottom) << c.name;
        EXPECT_TRUE(v.m_bUndoAvailable) << c.name;
        v.send(plat::msg::Command, plat::cmd::EditUndo);
        EXPECT_EQ(Selection(), before) << c.name;
        EXPECT_FLOAT_EQ(doc.m_pVideoImage->m_ScanRect.left, start.left) << c.name;
        EXPECT_FLOAT_EQ(doc.m_pVideoImage->m_ScanRect.bottom, start.bottom) << c.name;
    }
}

TEST_F(LiveGrid, ArrowKeysNudgeTheGridWithinTheVideo) {
    struct Case { const char* name; u32 command; int dl, dt, dr, db; bool allowed; };
    // Each case starts from a grid rectangle whose left and top edges lie on
    // the video's and whose height is 3 pixels.
    const Case cases[] = {
        {"up at the top edge", ID_MOVE_UP, 0, 0, 0, 0, false},
        {"down", ID_MOVE_DOWN, 0, 1, 0, 1, true},
        {"left at the left edge", ID_MOVE_LEFT, 0, 0, 0, 0, false},
        {"right", ID_MOVE_RIGHT, 1, 0, 1, 0, true},
        {"grow up at the top edge", ID_GROW_UP, 0, 0, 0, 0, false},
        {"shrink height 3 to 1", ID_GROW_DOWN, 0, 1, 0, -1, true},
        {"shrink width", ID_GROW_LEFT, 1, 0, -1, 0, true},
        {"grow across at the left edge", ID_GROW_RIGHT, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        CTavView& v = Make(3, 3, {0.0f, 0.0f, 0.5f, 0.0f}, 5);
        const plat::Rect vr = v.m_VideoRect;
        // Three pixels high, from the top of the video.
        doc.m_pVideoImage->m_ScanRect.bottom = 3.0f / vr.height();
        v.ComputePositions();
        const plat::Rect start = v.DragRectFromGrid();
        ASSERT_EQ(start.height(), 3);
        v.OnEditUndo();
        v.send(plat::msg::Command, c.command);
        const plat::Rect now = v.DragRectFromGrid();
        EXPECT_EQ(now, plat::Rect(start.left + c.dl, start.top + c.dt, start.right + c.dr, start.bottom + c.db)) << c.name;
        EXPECT_FALSE(v.m_bUndoAvailable) << c.name;   // keys take no undo copy
        v.destroy();
        view = nullptr;
    }
    // Moved inside, up and the growing keys work; the height stops above 2.
    CTavView& v = Make(3, 3, {0.2f, 0.2f, 0.6f, 0.2f}, 6);
    doc.m_pVideoImage->m_ScanRect.bottom = 0.2f + 3.0f / v.m_VideoRect.height();
    v.ComputePositions();
    const plat::Rect start = v.DragRectFromGrid();
    v.send(plat::msg::Command, ID_GROW_DOWN);
    EXPECT_EQ(v.DragRectFromGrid().height(), 1);
    v.send(plat::msg::Command, ID_GROW_DOWN);
    EXPECT_EQ(v.DragRectFromGrid().height(), 1);
    v.send(plat::msg::Command, ID_GROW_UP);
    v.send(plat::msg::Command, ID_MOVE_UP);
    v.send(plat::msg::Command, ID_GROW_RIGHT);
    EXPECT_EQ(v.DragRectFromGrid(), plat::Rect(start.left - 1, start.top - 1, start.right + 1, start.top + 2));
}

TEST_F(LiveGrid, SinglePointDragChangesACellOncePerEntry) {
    CTavView& v = Make(4, 4, {0.2f, 0.2f, 0.8f, 0.8f}, 6);
    v.OnShapeTool(ID_SELECT_POINT);
    const plat::Point a = Centre(1, 1), b = Centre(2, 1);
    Press(a);
    EXPECT_EQ(Status(1, 1), 1);
    doc.m_Grid.SetStatus(5, 0);   // a change made meanwhile shows whether A is written again
    Move({a.x + 1, a.y});
    EXPECT_EQ(Status(1, 1), 0);
    Move(b);
    EXPECT_EQ(Status(2, 1), 1);
    Move(a);
    EXPECT_EQ(Status(1, 1), 1);
    Release(a);
}

TEST_F(LiveGrid, PolygonRubberBandIsXorOnTheBackingStoreAndClosesOnDoubleClick) {
    // Centres at 0.1 + 0.175 i: the triangle's long side (x + y = 1) lies
    // well between the points with i + j = 4 and those with i + j = 5.
    CTavView& v = Make(5, 5, {0.1f, 0.1f, 0.8f, 0.8f}, 6);
    v.OnShapeTool(ID_SELECT_POLYGON);
    const plat::Rect& vr = v.m_VideoRect;
    const plat::Point a = vr.topLeft(), b = {vr.right, vr.top}, c = {vr.left, vr.bottom};
    Press(a);
    Release(a);
    EXPECT_EQ(plat::Window::capture(), &v);   // kept across the clicks
    const plat::Point probe{(a.x + b.x) / 2, a.y};
    const plat::ColorRef before = v.pixel(probe);
    Move(b);
    const plat::ColorRef inverted = v.pixel(probe);
    EXPECT_EQ(inverted, plat::rgb(255 - plat::redOf(before), 255 - plat::greenOf(before), 255 - plat::blueOf(before)));
    Move({a.x, a.y + 40});   // the band moves away: the pixels come back
    EXPECT_EQ(v.pixel(probe), before);
    Move(b);
    Press(b);
    Release(b);
    Move(c);
    DoubleClick(c);
    // The triangle a, b, c (c twice) selects the upper-left half.
    EXPECT_EQ(Selection(), "xxxxx/xxxx./xxx../xx.../x..../");
    EXPECT_TRUE(v.m_PolygonVertices.empty());
    EXPECT_EQ(plat::Window::capture(), nullptr);
    EXPECT_TRUE(plat::Window::cursorClip().isEmpty());
    v.OnEditUndo();
    EXPECT_EQ(Selection(), "...../...../...../...../...../");
}

TEST_F(LiveGrid, PolygonEdgeCasesChangeNothingAndLeakNoCapture) {
    CTavView& v = Make(5, 5, {0.1f, 0.1f, 0.9f, 0.9f}, 6);
    v.OnShapeTool(ID_SELECT_POLYGON);
    // A double-click with no polygon begun: two vertices, nothing applied.
    DoubleClick(Centre(2, 2));
    EXPECT_EQ(Selection(), "...../...../...../...../...../");
    EXPECT_EQ(plat::Window::capture(), nullptr);
    // Its first click outside the picture: the double-click starts one.
    const plat::Point outside{v.m_VideoRect.left - 2, v.m_VideoRect.top + 5};
    Press(outside);
    Release(outside);
    Mouse(plat::msg::LButtonDblClk, outside);
    EXPECT_TRUE(v.m_PolygonVertices.empty());
    // A mode switch drops an unfinished polygon with its capture and confinement.
    Press(Centre(1, 1));
    Release(Centre(1, 1));
    ASSERT_EQ(plat::Window::capture(), &v);
    ASSERT_FALSE(plat::Window::cursorClip().isEmpty());
    v.OnSetViewMode(3, 0);
    EXPECT_TRUE(v.m_PolygonVertices.empty());
    EXPECT_EQ(plat::Window::capture(), nullptr);
    EXPECT_TRUE(plat::Window::cursorClip().isEmpty());
}

TEST_F(LiveGrid, LosingTheMouseLiftsTheConfinementAndDropsThePolygon) {
    CTavView& v = Make(5, 5, {0.1f, 0.1f, 0.9f, 0.9f}, 5);
    Press(Centre(1, 1));
    ASSERT_FALSE(plat::Window::cursorClip().isEmpty());
    plat::input::activateApplication(false);   // another program takes the mouse
    plat::input::activateApplication(true);
    EXPECT_TRUE(plat::Window::cursorClip().isEmpty());
    EXPECT_FALSE(v.m_bTracking);
    Release(Centre(2, 2));   // no drag left to end
    v.OnShapeTool(ID_SELECT_POLYGON);
    Press(Centre(1, 1));
    Release(Centre(1, 1));
    plat::input::activateApplication(false);
    plat::input::activateApplication(true);
    EXPECT_TRUE(v.m_PolygonVertices.empty());
    EXPECT_TRUE(plat::Window::cursorClip().isEmpty());
}

TEST_F(LiveGrid, PentagramSelectsItsCentreByTheWindingRule) {
    CTavView& v = Make(5, 5, {0.1f, 0.1f, 0.9f, 0.9f}, 6);
    v.OnShapeTool(ID_SELECT_POLYGON);
    const plat::Point m = Centre(2, 2);
    const int r = (v.m_PointX[4] - v.m_PointX[0]) / 2 + 4;
    // Five points of a star drawn in one stroke (every second vertex).
    const plat::Point star[5] = {{m.x, m.y - r}, {m.x + r * 59 / 100, m.y + r * 81 / 100}, {m.x - r * 95 / 100, m.y - r * 31 / 100},
                                 {m.x + r * 95 / 100, m.y - r * 31 / 100}, {m.x - r * 59 / 100, m.y + r * 81 / 100}};
    for (int i = 0; i < 4; ++i) {
        Press(star[i]);
        Release(star[i]);
        Move(star[i + 1]);
    }
    DoubleClick(star[4]);
    EXPECT_EQ(Status(2, 2), 1);
}

TEST_F(LiveGrid, SelectAllSwitchesToShapesKeepsTheToolAndUndoesOnce) {
    CTavView& v = Make(3, 2, {0.2f, 0.2f, 0.8f, 0.8f}, 5);
    v.m_nActiveTool = ID_SELECT_CIRCLE;
    doc.m_Grid.SetStatus(0, 0x11);
    v.send(plat::msg::Command, ID_SELECT_ALL);
    EXPECT_EQ(v.m_nViewMode, 6);
    EXPECT_EQ(v.m_nActiveTool, ID_SELECT_CIRCLE);
    EXPECT_EQ(Statuses(), (std::vector<u16>(6, 1)));
    plat::CmdUI grid(ID_DEFINE_GRID), circle(ID_SELECT_CIRCLE), undo(plat::cmd::EditUndo);
    v.routeCommand(ID_DEFINE_GRID, &grid);
    v.routeCommand(ID_SELECT_CIRCLE, &circle);
    EXPECT_EQ(grid.check(), 0);
    EXPECT_EQ(circle.check(), 1);
    v.send(plat::msg::Command, plat::cmd::EditUndo);
    EXPECT_EQ(Status(0, 0), 0x11);
    v.routeCommand(plat::cmd::EditUndo, &undo);
    EXPECT_FALSE(undo.enabled());
    doc.m_Grid.SetStatus(0, 7);
    v.send(plat::msg::Command, plat::cmd::EditUndo);   // a second Undo does nothing
    EXPECT_EQ(Status(0, 0), 7);
    // Outside the tool modes the tools are disabled and not run.
    v.OnSetViewMode(3, 0);
    plat::CmdUI tool(ID_SELECT_RECTANGLE);
    v.routeCommand(ID_SELECT_RECTANGLE, &tool);
    EXPECT_FALSE(tool.enabled());
    doc.m_Grid.SetStatus(1, 1);
    v.send(plat::msg::Command, ID_DESELECT_ALL);
    EXPECT_EQ(Status(1, 0), 1);
}

TEST_F(LiveGrid, ReloadOfTheGridDropsTheUndo) {
    CTavView& v = Make(3, 3, {0.2f, 0.2f, 0.8f, 0.8f}, 6);
    v.OnSelectAll();
    ASSERT_TRUE(v.m_bUndoAvailable);
    doc.SetGridSize(4, 5);
    v.send(UM_RELOAD_GRID, 0, 0);   // what the document sends its first view
    EXPECT_FALSE(v.m_bUndoAvailable);
    EXPECT_EQ(v.m_nx, 4);
    EXPECT_EQ(v.m_ny, 5);
    EXPECT_EQ(Status(0, 0), 0);
    v.OnEditUndo();
    EXPECT_EQ(doc.m_Grid.GetNx(), 4);
}

TEST_F(LiveGrid, ClickOnASelectedPointBlinksAndSendsTheBeamToTheGridPoint) {
    CTavView& v = Make(3, 3, {0.2f, 0.2f, 0.8f, 0.8f}, 3);
    ASSERT_TRUE(v.m_bGridStatus = true);
    v.ComputePositions();
    doc.m_Grid.SetStatus(4, 1);
    doc.m_Grid.SetStatus(5, 1);
    CVideoImage ref;
    std::copy(doc.m_pVideoImage->m_T, doc.m_pVideoImage->m_T + 6, ref.m_T);
    ref.m_fMaxDeflectionX = ref.m_fMaxDeflectionY = 20.0f;
    ref.m_ScanRect = doc.m_pVideoImage->m_ScanRect;
    const int at[2] = {1, 1}, size[2] = {3, 3};
    ref.MoveBeamToGridPoint(at, size, nullptr, nullptr);
    Drag(Centre(1, 1), {Centre(1, 1).x + 1, Centre(1, 1).y});
    plat::Point cell;
    EXPECT_TRUE(v.GetSelectedCell(&cell));
    EXPECT_EQ(cell, (plat::Point{1, 1}));
    EXPECT_TRUE(v.hasTimer(1));
    EXPECT_EQ(doc.m_pVideoImage->m_nBeamX, ref.m_nBeamX);
    EXPECT_EQ(doc.m_pVideoImage->m_nBeamY, ref.m_nBeamY);
    // The keys move only onto selected neighbours, without wrapping.
    v.send(plat::msg::Command, ID_MOVE_UP);
    EXPECT_EQ(v.m_SelectedPoint, (plat::Point{1, 1}));
    v.send(plat::msg::Command, ID_MOVE_RIGHT);
    EXPECT_EQ(v.m_SelectedPoint, (plat::Point{2, 1}));
    v.send(plat::msg::Command, ID_MOVE_RIGHT);
    EXPECT_EQ(v.m_SelectedPoint, (plat::Point{2, 1}));
    // An unselected cell drops the blink; the beam goes to the clicked pixel.
    const plat::Point p{Centre(0, 0).x + 2, Centre(0, 0).y + 1};
    const auto rel = v.PointToRelative(p);
    ref.MoveBeamToImagePoint(rel.data());
    Drag(p, p);
    EXPECT_FALSE(v.GetSelectedCell(&cell));
    EXPECT_FALSE(v.hasTimer(1));
    EXPECT_EQ(doc.m_pVideoImage->m_nBeamX, ref.m_nBeamX);
    EXPECT_EQ(doc.m_pVideoImage->m_nBeamY, ref.m_nBeamY);
}

TEST_F(LiveGrid, AFileGridDrivesNoMirrors) {
    acquisition = false;
    CTavView& v = Make(3, 3, {0.2f, 0.2f, 0.8f, 0.8f}, 1);
    doc.m_Grid.SetStatus(4, 0x11);
    v.BuildGrid();
    doc.m_pVideoImage->m_nBeamX = 1234;
    Drag(Centre(1, 1), Centre(1, 1));
    EXPECT_TRUE(v.GetSelectedCell(nullptr));
    EXPECT_EQ(doc.m_pVideoImage->m_nBeamX, 1234);
}

TEST_F(LiveGrid, AlignmentClicksAddOrMoveTheMark) {
    CTavView& v = Make(3, 3, {0.2f, 0.2f, 0.8f, 0.8f}, 4);
    const plat::Point p{v.m_VideoRect.left + 40, v.m_VideoRect.top + 30};
    Press(p);
    Release(p);
    ASSERT_EQ(v.m_AlignmentMarks.size(), 1u);
    // Without a beam movement the second click moves the mark.
    Press({p.x + 20, p.y});
    ASSERT_EQ(v.m_AlignmentMarks.size(), 1u);
    EXPECT_EQ(v.RelativeToPoint(v.m_AlignmentMarks[0]), (plat::Point{p.x + 20, p.y}));
    EXPECT_EQ(plat::Window::capture(), nullptr);
}

} // namespace
