// Mouse and keyboard of the area view: the drags of every view mode (mesh
// turning, cell selection, beam steering, alignment marks, the grid
// rectangle, the shapes and the polygon's rubber band), the blinking
// selection, and the arrow keys that nudge the grid or move the selection.
#include <algorithm>
#include <cstdlib>

#include "areaview/tavview_ids.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "common/kestapp.h"
#include "platform/ui/message.h"

using namespace areaids;

namespace {

// OnGridStatus stops this timer by the literal number 1, so the two have to change together.
constexpr u32 kBlinkTimer = 1;
// Cursor resource 182: aligning the coordinates.
constexpr int kAlignCursor = 182;

// The corners may come in either order, so a drag up and to the left works like one down and to
// the right. No pixel is added: when both points are equal, left equals right and top equals
// bottom.
plat::Rect Normalised(plat::Point a, plat::Point p) {
    return plat::Rect(std::min(a.x, p.x), std::min(a.y, p.y), std::max(a.x, p.x), std::max(a.y, p.y));
}

// Rounds to 65536 units per turn. The added full turn keeps small negative angles positive until
// the cast has truncated, and the mask removes it again: 90 gives 81920.5, cut to 81920, masked to
// 16384; -1 gives 65354.
u16 DegreesToBinary(double degrees) { return u16(i64(degrees * 65536 / 360 + 65536.5) & 0xFFFF); }

} // namespace

// Plain arrows and Ctrl+arrows carry separate commands; whether a plain arrow shifts the grid
// rectangle or the selected cell is decided later, in OnKeyCommand, by the view mode.
const std::vector<plat::Accelerator>& CTavView::KeyboardAccelerators() {
    using namespace plat::key;
    static const std::vector<plat::Accelerator> table = {
        {Up, 0, ID_MOVE_UP},   {Down, 0, ID_MOVE_DOWN},   {Left, 0, ID_MOVE_LEFT},   {Right, 0, ID_MOVE_RIGHT},
        {Up, plat::mod::Control, ID_GROW_UP},     {Down, plat::mod::Control, ID_GROW_DOWN},
        {Left, plat::mod::Control, ID_GROW_LEFT}, {Right, plat::mod::Control, ID_GROW_RIGHT},
        {Space, plat::mod::Control, ID_INVALIDATE_POINT},
        {'D', plat::mod::Control, ID_AREA_DISPLAY_SPECTRUM},
        {PageDown, 0, CTavMDIChildWnd::ID_NEXT_BAND}, {PageUp, 0, CTavMDIChildWnd::ID_PREVIOUS_BAND},
    };
    return table;
}

// Without an application object the state counts as 1, which falls to the default, MODE_STATUS.
int CTavView::LiveViewMode() {
    const CTavApp* app = TavApp();
    switch (app ? app->MeasureState : 1) {
    case 2: return MODE_SCANNING;
    case 3: return MODE_ALIGN;
    case 4: return MODE_DEFINE_GRID;
    default: return MODE_STATUS;
    }
}

// With a video rectangle starting at 100 and 400 wide, x = 200 gives 0.25. An empty rectangle
// gives 0, 0 instead of a division by zero. The result is not clamped, so a point outside the
// picture lies below 0 or above 1; callers test for that themselves.
std::array<float, 2> CTavView::PointToRelative(plat::Point p) const {
    const plat::Rect& v = m_VideoRect;
    if (v.isEmpty()) return {0.0f, 0.0f};
    return {float(p.x - v.left) / float(v.width()), float(p.y - v.top) / float(v.height())};
}

// The inverse of PointToRelative, rounded to the nearest pixel: 0.25 of a width of 400 is 100.5,
// cut to 100, plus the left edge.
plat::Point CTavView::RelativeToPoint(const std::array<float, 2>& rel) const {
    const plat::Rect& v = m_VideoRect;
    return {v.left + int(v.width() * rel[0] + 0.5), v.top + int(v.height() * rel[1] + 0.5)};
}

// Stores the dragged rectangle in the document in relative form, so it keeps its place when the
// video rectangle changes size. Callers run ComputePositions afterwards to bring the pixel
// positions in line.
void CTavView::GridRectFromDrag() {
    const auto tl = PointToRelative(m_DragRect.topLeft()), br = PointToRelative(m_DragRect.bottomRight());
    SetDocumentGridRect(CGridRect{tl[0], tl[1], br[0], br[1]});
}

// The clip rectangle is in screen coordinates, hence the conversion of both corners. The
// confinement outlasts the call: ReleaseDrag, AbortGridDrag and onCaptureChanged lift it.
void CTavView::ConfineCursor(const plat::Rect& r) {
    if (!isCreated()) return;
    plat::Window::clipCursor(plat::Rect(clientToScreen(r.topLeft()), clientToScreen(r.bottomRight())));
}

// Tracking is cleared first, so that a capture change caused by the release finds no grid drag to
// abort. An empty rectangle frees the cursor.
void CTavView::ReleaseDrag() {
    m_bTracking = false;
    if (!plat::Window::cursorClip().isEmpty()) plat::Window::clipCursor(plat::Rect());
    if (plat::Window::capture() == this) plat::Window::releaseCapture();
}

// The cell is written even when the result is false; it may then be (-1, -1) or a cell that cannot
// be selected, so test the result first.
bool CTavView::GetSelectedCell(plat::Point* cell) const {
    if (cell) *cell = m_SelectedPoint;
    return m_bPointSelected;
}

// Moves the selection to the cell and tells the frame. The cell is stored in either case, but it
// counts as selected only if its status has bit 0x1; otherwise the old selection is simply lost.
void CTavView::SelectPoint(plat::Point cell) {
    const bool oldFlag = m_bPointSelected;
    const plat::Point oldCell = m_SelectedPoint;
    m_SelectedPoint = cell;
    if (oldFlag && cell != oldCell) {
        InvalidateImage(GetCellRect(oldCell), false);
        if (isCreated()) killTimer(kBlinkTimer);
    }
    bool flag = false;
    // Points are stored row by row: with 10 columns, cell (3, 2) is point 23.
    const int index = cell.y * m_nx + cell.x;
    if (cell.x >= 0 && cell.y >= 0 && m_pPoints && index < m_pPoints->GetCount()) flag = (m_pPoints->GetStatus(index) & 0x1) != 0;
    m_bPointSelected = flag;
    // Selecting the same cell again skips all this, so a drag within one cell neither restarts the
    // blinking nor moves the beam.
    if (flag && (!oldFlag || cell != oldCell)) {
        // Begins with the mark shown and paints it at once, so the selection follows the mouse
        // without waiting for the first timer tick.
        m_bBlink = true;
        if (isCreated()) {
            invalidateRect(GetCellRect(cell), false);
            updateNow();
            setTimer(kBlinkTimer, u32(m_nBlinkPeriod));
        }
        // Only a live scanner is steered; a file's grid drives no mirrors.
        CTavDoc* doc = GetDocument();
        if (InAcquisitionMode() && doc && doc->m_pVideoImage) {
            const int at[2] = {cell.x, cell.y}, size[2] = {m_nx, m_ny};
            doc->m_pVideoImage->MoveBeamToGridPoint(at, size, nullptr, nullptr);
            if (CTavApp* app = TavApp()) app->UpdateBeamDisplay();
        }
    }
    // Posted on a real change, so mouse moves inside one cell do not fill the frame's queue.
    if (flag != oldFlag || cell != oldCell)
        if (CTavMDIChildWnd* frame = GetAreaFrame()) frame->post(UM_SELECTION_CHANGED, 0, 0);
}

// Steps the selection by the offset. The column test stops it at the edge: with 10 columns, a step
// right from column 9 would otherwise land on the first point of the next row. A neighbour without
// bit 0x1 is not jumped over; the selection stays where it is.
void CTavView::RefreshSelectedPoint(plat::Point offset) {
    if (!m_bPointSelected || !m_pPoints) return;
    const plat::Point t{m_SelectedPoint.x + offset.x, m_SelectedPoint.y + offset.y};
    if (t.x < 0 || t.x >= m_nx || t.y < 0 || t.y >= m_ny || t.y * m_nx + t.x >= m_pPoints->GetCount()) return;
    if (m_pPoints->GetStatus(t.y * m_nx + t.x) & 0x1) SelectPoint(t);
}

// During an animation the timer keeps running but its ticks are ignored, so the blinking resumes
// by itself afterwards.
void CTavView::onTimer(u32 id) {
    if (id != kBlinkTimer || m_bAnimating) return;
    m_bBlink = !m_bBlink;
    InvalidateImage(GetCellRect(m_SelectedPoint), false);
}

// The longer side sets the size: from (10, 10), a drag to (30, 15) becomes (30, 30). On a purely
// horizontal drag the square opens upwards, on a purely vertical one to the left. The corner may
// fall outside the picture, as nothing limits it here.
plat::Point CTavView::SquarePoint(plat::Point a, plat::Point p) {
    const int dx = std::abs(p.x - a.x), dy = std::abs(p.y - a.y);
    if (dy < dx)
        p.y = a.y < p.y ? a.y + dx : a.y - dx;
    else
        p.x = a.x < p.x ? a.x + dy : a.x - dy;
    return p;
}

// Angles are computed from the start of the drag, not from the last move, so rounding does not add
// up. Up to 3 pixels in each direction count as a still hand. Two pixels to the left add one
// degree, one pixel down adds one to the tilt: from 30 and 50, a drag 20 left and 10 down gives 40
// and 60. The rotation is held to 0..90 here, the tilt is not.
void CTavView::MeshDragAngles(plat::Point start, CAngle startRotation, double startTilt, plat::Point p, double* degrees,
                              double* tilt) {
    const double startDegrees = startRotation.GetUnits() * 360.0 / 65536;
    const bool moved = p.x > start.x + 3 || p.x < start.x - 3 || p.y > start.y + 3 || p.y < start.y - 3;
    *degrees = moved ? std::clamp((start.x - p.x) / 2 + startDegrees, 0.0, 90.0) : startDegrees;
    *tilt = moved ? (p.y - start.y) + startTilt : startTilt;
}

void CTavView::ApplyMeshDrag(plat::Point p) {
    double degrees = 0, tilt = 0;
    MeshDragAngles(m_MeshStart, m_StartRotation, m_dStartTilt, p, &degrees, &tilt);
    SetMeshRotation(CAngle(DegreesToBinary(degrees)));
    SetMeshTilt(tilt);
    if (m_bAnimating)
        if (CTavMDIChildWnd* frame = GetAreaFrame()) frame->send(plat::msg::Timer, 1);
    // Saves what the members hold after the setters, not the raw drag angles. The rotation needs
    // rounding: 5461 units are 29.998 degrees, which would otherwise be saved as 29.
    const double kept = m_Rotation.GetUnits() * 360.0 / 65536;
    CKestApp::SetRegInt(GetProfileSection(), "Mesh Rot", int(kept + 0.5), true);
    CKestApp::SetRegInt(GetProfileSection(), "Mesh Tilt", int(m_dTilt), true);
}

// Sends the beam to a free position in the picture, as opposed to SelectPoint, which sends it to a
// grid point.
void CTavView::SteerBeam(plat::Point p) {
    CTavDoc* doc = GetDocument();
    if (!InAcquisitionMode() || !doc || !doc->m_pVideoImage) return;
    const auto rel = PointToRelative(p);
    doc->m_pVideoImage->MoveBeamToImagePoint(rel.data());
    if (CTavApp* app = TavApp()) app->UpdateBeamDisplay();
}

void CTavView::TrackGridRect(plat::Point p) {
    // Taken before ComputePositions lays the picture out again, so that the repaint also covers
    // the area it used to occupy.
    const plat::Rect before = m_ImageRect;
    m_DragRect = Normalised(m_Anchor, p);
    GridRectFromDrag();
    ComputePositions();
    RepaintPointArea(before);
}

void CTavView::TrackShape(plat::Point p) {
    // These tools have no outline: each move applies the tool at the pointer, so a drag paints a
    // trail.
    if (IsSinglePointTool(m_nActiveTool)) {
        m_Anchor = p;
        ApplyShapeTool();
        return;
    }
    if (m_nActiveTool == ID_SELECT_SQUARE || m_nActiveTool == ID_DESELECT_SQUARE) p = SquarePoint(m_Anchor, p);
    // Invalidated before and after the change, because the old outline has to be wiped and the new
    // one drawn.
    InvalidateImage(GetShapeUpdateRect(), false);
    m_ShapeRect = Normalised(m_Anchor, p);
    InvalidateImage(GetShapeUpdateRect(), false);
    ComputePositions();
    if (isCreated()) updateNow();
}

// Starts the action of the current mode. Except in mesh mode, a press outside the picture starts
// nothing, and the release then finds m_bTracking unset.
void CTavView::onLButtonDown(u32 flags, plat::Point p) {
    const bool inside = m_VideoRect.contains(p);
    switch (m_nViewMode) {
    case MODE_MESH:
        m_bTracking = true;
        m_MeshStart = p;
        m_StartRotation = m_Rotation;
        m_dStartTilt = m_dTilt;
        setCapture();
        break;
    case MODE_COLORMAP:
    case MODE_ISOLINES:
        if (!inside) break;
        m_bTracking = true;
        ConfineCursor(m_VideoRect);
        SelectPoint(CellFromPoint(p));
        setCapture();
        break;
    case MODE_STATUS:
        if (!inside) break;
        m_bTracking = true;
        if (m_bGridStatus) {
            ConfineCursor(m_VideoRect);
            SelectPoint(CellFromPoint(p));
        }
        // On a selectable point SelectPoint has dealt with the beam; anywhere else it goes to the
        // exact spot clicked.
        if (!m_bPointSelected) SteerBeam(p);
        setCapture();
        break;
    case MODE_ALIGN: {
        if (!inside) break;
        CTavApp* app = TavApp();
        const auto rel = PointToRelative(p);
        // A pending alignment point gets a new mark; otherwise the click corrects the last one.
        // This is asked before AddAlignPoint hands the point to the application.
        if (m_AlignmentMarks.empty() || (app && app->IsAlignPending()))
            m_AlignmentMarks.push_back(rel);
        else
            m_AlignmentMarks.back() = rel;
        InvalidateImage(m_VideoRect, false);
        if (app && InAcquisitionMode()) app->AddAlignPoint(rel.data());
        break;
    }
    case MODE_DEFINE_GRID: {
        if (!inside) break;
        m_bTracking = true;
        ConfineCursor(m_VideoRect);
        // The undo record is replaced only when the drag ends with its
        // release: a drag that is given up changes nothing, the record
        // included. The document's rectangle changes only from the first
        // move on.
        m_DragStartGrid = m_Grid;
        m_DragRect = plat::Rect(p, p);
        m_Anchor = p;
        m_bGridDragged = false;
        setCapture();
        break;
    }
    case MODE_SHAPE:
        if (!inside) break;
        m_bTracking = true;
        ConfineCursor(m_VideoRect);
        if (IsPolygonTool(m_nActiveTool)) {
            if (m_PolygonVertices.empty()) {
                m_Anchor = p;
                TakeUndoCopy();
                m_bUndoAvailable = true;
                // The last vertex is the loose end that follows the mouse. A click at A gives {A,
                // A}, a move to B {A, B}, and a click there {A, B, B}: B is fixed and a new loose
                // end begins.
                m_PolygonVertices = {p, p};
                setCapture();
            } else {
                m_PolygonVertices.back() = p;
                m_PolygonVertices.push_back(p);
            }
        } else {
            m_Anchor = p;
            m_ShapeRect = plat::Rect(p, p);
            TakeUndoCopy();
            m_bUndoAvailable = true;
            setCapture();
            if (IsSinglePointTool(m_nActiveTool)) {
                // No grid has a cell (-1, -1), so a cell left from an earlier stroke cannot match
                // the first one of this stroke.
                m_LastSingleCell = {-1, -1};
                ApplyShapeTool();
            }
        }
        break;
    default: break;
    }
    CBaseView::onLButtonDown(flags, p);
}

// Not-xor with a black pen inverts the pixels, so drawing the same line a second time removes it.
// Calls must therefore come in pairs with unchanged vertices between them.
void CTavView::PolygonBand(plat::Dc& dc) {
    const plat::Pen oldPen = dc.selectPen({plat::PenStyle::Solid, 2, plat::rgb(0, 0, 0)});
    const plat::Rop2 oldRop = dc.setRop2(plat::Rop2::NotXorPen);
    dc.polyline(m_PolygonVertices);
    dc.setRop2(oldRop);
    dc.selectPen(oldPen);
}

void CTavView::onMouseMove(u32 flags, plat::Point p) {
    const bool inside = m_VideoRect.contains(p);
    if (m_nViewMode == MODE_SHAPE && IsPolygonTool(m_nActiveTool) && !m_PolygonVertices.empty()) {
        if (isCreated()) {
            plat::Dc dc = windowDc();
            // Removes the band at its old place before the loose end moves, then draws it at the
            // new one.
            PolygonBand(dc);
            m_PolygonVertices.back() = p;
            PolygonBand(dc);
        } else {
            m_PolygonVertices.back() = p;
        }
    } else if (m_bTracking) {
        switch (m_nViewMode) {
        case MODE_MESH: ApplyMeshDrag(p); break;
        case MODE_COLORMAP:
        case MODE_ISOLINES: SelectPoint(CellFromPoint(p)); break;
        case MODE_STATUS:
            if (!inside) break;
            if (m_bGridStatus) SelectPoint(CellFromPoint(p));
            if (!m_bPointSelected) SteerBeam(p);
            break;
        case MODE_DEFINE_GRID:
            if (inside) {
                TrackGridRect(p);
                // From here on the document's rectangle differs from the one at the start, and
                // AbortGridDrag has something to restore.
                m_bGridDragged = true;
            }
            break;
        case MODE_SHAPE: TrackShape(p); break;
        default: break;
        }
    }
    // The window has no cursor of its own: every move sets one.
    if (isCreated()) {
        if (m_nViewMode == MODE_ALIGN && inside) setCursor(kAlignCursor);
        else setCursor(plat::Cursor::Arrow);
    }
    CBaseView::onMouseMove(flags, p);
}

void CTavView::onLButtonUp(u32 flags, plat::Point p) {
    if (!m_bTracking) return CBaseView::onLButtonUp(flags, p);
    // Cleared before the capture is released; otherwise a capture change could make
    // onCaptureChanged abort the grid drag that is just being completed.
    m_bTracking = false;
    switch (m_nViewMode) {
    case MODE_MESH: ReleaseDrag(); break;
    case MODE_COLORMAP:
    case MODE_ISOLINES:
        ReleaseDrag();
        SelectPoint(CellFromPoint(p));
        break;
    case MODE_STATUS:
        ReleaseDrag();
        if (m_bGridStatus) SelectPoint(CellFromPoint(p));
        break;
    case MODE_DEFINE_GRID:
        ReleaseDrag();
        TakeUndoCopy();
        // Stands after TakeUndoCopy so that the rectangle from the start of the drag is the one
        // kept: the document's has already followed the mouse.
        m_UndoGrid = m_DragStartGrid;
        if (m_VideoRect.contains(p)) {
            TrackGridRect(p);
            m_bUndoAvailable = true;
        }
        break;
    case MODE_SHAPE:
        if (IsPolygonTool(m_nActiveTool)) {
            m_bTracking = true;   // the polygon goes on until the double-click
            break;
        }
        ReleaseDrag();
        // Squared as in TrackShape, so the shape applied is the one outlined.
        if (m_nActiveTool == ID_SELECT_SQUARE || m_nActiveTool == ID_DESELECT_SQUARE) p = SquarePoint(m_Anchor, p);
        m_ShapeRect = Normalised(m_Anchor, p);
        ApplyShapeTool();
        break;
    default: break;
    }
    CBaseView::onLButtonUp(flags, p);
}

void CTavView::onLButtonDblClk(u32 flags, plat::Point p) {
    if (!InAcquisitionMode()) return OpenPresentationProperties(m_nFirstPage);
    // A double-click closes a polygon only when one was begun: its first
    // click may have fallen outside the picture, or a mode switch emptied it.
    if (m_nViewMode == MODE_SHAPE && IsPolygonTool(m_nActiveTool) && !m_PolygonVertices.empty()) {
        if (isCreated()) {
            plat::Dc dc = windowDc();
            // Wipes the band while the vertices are still those it was drawn with.
            PolygonBand(dc);
        }
        m_PolygonVertices.back() = p;
        // One click followed by the double-click leaves two vertices, which enclose no area, and
        // is dropped.
        if (m_PolygonVertices.size() > 2) ApplyShapeTool();
        // Emptied before the capture goes, since onCaptureChanged treats remaining vertices as a
        // polygon to discard.
        m_PolygonVertices.clear();
        ReleaseDrag();
        return;
    }
    // The double-click arrives in place of the second press, so it is handled as one; fast
    // clicking loses nothing.
    onLButtonDown(flags, p);
}

// Puts back the rectangle saved at the press. The capture is left to the caller: onKeyDown
// releases it, while in onCaptureChanged it is already gone.
void CTavView::AbortGridDrag() {
    m_bTracking = false;
    if (!plat::Window::cursorClip().isEmpty()) plat::Window::clipCursor(plat::Rect());
    if (!m_bGridDragged) return;
    m_bGridDragged = false;
    const plat::Rect before = m_ImageRect;
    SetDocumentGridRect(m_DragStartGrid);
    ComputePositions();
    RepaintPointArea(before);
}

void CTavView::onKeyDown(u32 key, u32 repeat, u32 flags) {
    if (key == plat::key::Escape && m_bTracking && m_nViewMode == MODE_DEFINE_GRID) {
        AbortGridDrag();
        if (plat::Window::capture() == this) plat::Window::releaseCapture();
        return;
    }
    CBaseView::onKeyDown(key, repeat, flags);
}

void CTavView::onCaptureChanged() {
    // Another window took the mouse: nothing may stay confined, a grid drag
    // ends as if it had not begun, and a polygon that can no longer be
    // closed is dropped.
    if (m_bTracking && m_nViewMode == MODE_DEFINE_GRID) AbortGridDrag();
    m_bTracking = false;
    if (!plat::Window::cursorClip().isEmpty()) plat::Window::clipCursor(plat::Rect());
    if (!m_PolygonVertices.empty()) {
        m_PolygonVertices.clear();
        InvalidateImage(m_VideoRect, false);
    }
}

void CTavView::OnKeyCommand(u32 command) {
    if (m_nViewMode != MODE_DEFINE_GRID && m_nViewMode != MODE_SHAPE) {
        switch (command) {
        case ID_MOVE_UP: RefreshSelectedPoint({0, -1}); break;
        case ID_MOVE_DOWN: RefreshSelectedPoint({0, 1}); break;
        case ID_MOVE_LEFT: RefreshSelectedPoint({-1, 0}); break;
        case ID_MOVE_RIGHT: RefreshSelectedPoint({1, 0}); break;
        default: break;
        }
        return;
    }
    const plat::Rect& v = m_VideoRect;
    // Derived afresh from the grid, since m_DragRect may be left from an earlier drag.
    plat::Rect r = DragRectFromGrid();
    bool allowed = false;
    switch (command) {
    case ID_MOVE_UP: if ((allowed = r.top > v.top)) --r.top, --r.bottom; break;
    // The far edges stop one pixel short: with the picture's bottom at 300, the rectangle's may go
    // from 298 to 299 but no further. The top and left may reach the picture's edge.
    case ID_MOVE_DOWN: if ((allowed = r.bottom + 1 < v.bottom)) ++r.top, ++r.bottom; break;
    case ID_MOVE_LEFT: if ((allowed = r.left > v.left)) --r.left, --r.right; break;
    case ID_MOVE_RIGHT: if ((allowed = r.right + 1 < v.right)) ++r.left, ++r.right; break;
    case ID_GROW_UP: if ((allowed = r.top > v.top && r.bottom + 1 < v.bottom)) --r.top, ++r.bottom; break;
    // Growing and shrinking move both opposite sides, so the centre stays. A height of 4 shrinks
    // to 2 and then stops, which keeps the rectangle from collapsing or turning over.
    case ID_GROW_DOWN: if ((allowed = r.height() > 2)) ++r.top, --r.bottom; break;
    case ID_GROW_LEFT: if ((allowed = r.width() > 2)) ++r.left, --r.right; break;
    case ID_GROW_RIGHT: if ((allowed = r.left > v.left && r.right + 1 < v.right)) --r.left, ++r.right; break;
    default: break;
    }
    if (!allowed) return;
    const plat::Rect before = m_ImageRect;
    m_DragRect = r;
    GridRectFromDrag();
    ComputePositions();
    RepaintPointArea(before);
}

void CTavView::InstallKeysAndToggles() {
    // The id is captured by value because the handlers run long after the loop has ended.
    for (u32 id : {ID_MOVE_UP, ID_MOVE_DOWN, ID_MOVE_LEFT, ID_MOVE_RIGHT, ID_GROW_UP, ID_GROW_DOWN, ID_GROW_LEFT, ID_GROW_RIGHT})
        onCommand(id, [this, id] { OnKeyCommand(id); });
    InstallDisplayToggles();
}
