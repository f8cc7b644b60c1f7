// The point tools of the area view: the grid rectangle (mode 5) and the
// shapes that select or deselect scan points (mode 6), the one-level undo,
// Select All and Deselect All, and the reaction to a new grid size.
#include <cmath>

#include "areaview/tavview_ids.h"
#include "app/tavdoc.h"
#include "areaview/tavview.h"
#include "platform/gdi/region.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"

using namespace areaids;

namespace {

// Tells the selecting tools from the deselecting ones. ApplyShapeTool turns the answer into the
// status word it writes, 1 or 0, so an id missing from this list clears points.
bool IsSelectTool(u32 tool) {
    switch (tool) {
    case ID_SELECT_RECTANGLE: case ID_SELECT_SQUARE: case ID_SELECT_ELLIPSE: case ID_SELECT_CIRCLE:
    case ID_SELECT_POLYGON: case ID_SELECT_POINT: case ID_SELECT_ALL: return true;
    default: return false;
    }
}

// The tools that stay active after being chosen and share OnShapeTool. Select All and Deselect All
// are left out because they act at once and have handlers of their own.
constexpr u32 kTools[] = {ID_SELECT_RECTANGLE, ID_DESELECT_RECTANGLE, ID_SELECT_SQUARE, ID_DESELECT_SQUARE,
                          ID_SELECT_ELLIPSE,   ID_DESELECT_ELLIPSE,   ID_SELECT_CIRCLE, ID_DESELECT_CIRCLE,
                          ID_SELECT_POLYGON,   ID_DESELECT_POLYGON,   ID_SELECT_POINT,  ID_DESELECT_POINT};

} // namespace

bool CTavView::IsPolygonTool(u32 tool) { return tool == ID_SELECT_POLYGON || tool == ID_DESELECT_POLYGON; }
bool CTavView::IsSinglePointTool(u32 tool) { return tool == ID_SELECT_POINT || tool == ID_DESELECT_POINT; }

void CTavView::InstallPointTools() {
    // The handlers below keep their own copy of this lambda, since the local is gone once the
    // function returns. It reads the mode at each call, so the enabled state follows later mode
    // changes.
    const auto toolMode = [this] { return m_nViewMode == MODE_DEFINE_GRID || m_nViewMode == MODE_SHAPE; };
    for (u32 tool : kTools) {
        onCommand(tool, [this, tool] { OnShapeTool(tool); });
        onUpdateUi(tool, [this, tool, toolMode](plat::CmdUI& ui) {
            ui.enable(toolMode());
            ui.setCheck(m_nViewMode == MODE_SHAPE && m_nActiveTool == tool);
        });
    }
    onCommand(ID_DEFINE_GRID, [this] { OnDefineGrid(); });
    onUpdateUi(ID_DEFINE_GRID, [this, toolMode](plat::CmdUI& ui) {
        ui.enable(toolMode());
        ui.setCheck(m_nViewMode == MODE_DEFINE_GRID);
    });
    onCommand(ID_SELECT_ALL, [this] { OnSelectAll(); });
    onCommand(ID_DESELECT_ALL, [this] { OnDeselectAll(); });
    onUpdateUi(ID_SELECT_ALL, [toolMode](plat::CmdUI& ui) { ui.enable(toolMode()); });
    onUpdateUi(ID_DESELECT_ALL, [toolMode](plat::CmdUI& ui) { ui.enable(toolMode()); });
    onCommand(plat::cmd::EditUndo, [this] { OnEditUndo(); });
    onUpdateUi(plat::cmd::EditUndo, [this, toolMode](plat::CmdUI& ui) { ui.enable(m_bUndoAvailable && toolMode()); });
    addHandler(UM_RELOAD_GRID, [this](plat::WParam w, plat::LParam l) { return OnReloadGrid(w, l); });
    InstallKeysAndToggles();
}

// Cells are half-open: with edges 0, 10, 20 a y of 10 falls in row 1, so a shared edge belongs to
// one cell. The row is searched first. A miss there returns {-1, -1}, while a miss in the columns
// leaves y set and x at -1, so callers must test x.
plat::Point CTavView::CellFromPoint(plat::Point p) const {
    plat::Point cell{-1, -1};
    for (int j = 0; j < m_ny && j + 1 < m_EdgeY.GetSize(); ++j)
        if (m_EdgeY[j] <= p.y && p.y < m_EdgeY[j + 1]) { cell.y = j; break; }
    if (cell.y < 0) return cell;
    for (int i = 0; i < m_nx && i + 1 < m_EdgeX.GetSize(); ++i)
        if (m_EdgeX[i] <= p.x && p.x < m_EdgeX[i + 1]) { cell.x = i; break; }
    return cell;
}

// Gives the columns and rows whose points lie in r, with right and bottom exclusive. Each second
// loop goes on where the first stopped, which relies on ascending positions. Points at 5, 15, 25,
// 35 with r from 10 to 30 give left 1 and right 3, that is columns 1 and 2.
plat::Rect CTavView::CellRangeFromRect(const plat::Rect& r) const {
    plat::Rect range(m_nx, m_ny, m_nx, m_ny);
    const int nx = std::min<int>(m_nx, m_PointX.GetSize()), ny = std::min<int>(m_ny, m_PointY.GetSize());
    int i = 0;
    while (i < nx && m_PointX[i] < r.left) ++i;
    range.left = i;
    while (i < nx && m_PointX[i] < r.right) ++i;
    range.right = i;
    int j = 0;
    while (j < ny && m_PointY[j] < r.top) ++j;
    range.top = j;
    while (j < ny && m_PointY[j] < r.bottom) ++j;
    range.bottom = j;
    return range;
}

// For the round tools the width and height of m_ShapeRect are offsets from the centre m_Anchor to
// a point on the outline. A circle with offsets 30 and 40 gets radius 50. An ellipse gets half
// axes of 1.414 times the offsets, so 100 becomes 141, and its outline passes through that same
// corner.
plat::Rect CTavView::GetShapeRect() const {
    const int w = m_ShapeRect.width(), h = m_ShapeRect.height();
    const int ax = m_Anchor.x, ay = m_Anchor.y;
    switch (m_nActiveTool) {
    case ID_SELECT_CIRCLE: case ID_DESELECT_CIRCLE: {
        const int r = int(std::sqrt(double(w) * w + double(h) * h) + 0.5);
        return plat::Rect(ax - r, ay - r, ax + r, ay + r);
    }
    case ID_SELECT_ELLIPSE: case ID_DESELECT_ELLIPSE: {
        const int a = int(w * 1.414 + 0.5), b = int(h * 1.414 + 0.5);
        return plat::Rect(ax - a, ay - b, ax + a, ay + b);
    }
    case ID_SELECT_POLYGON: case ID_DESELECT_POLYGON:
        if (m_PolygonVertices.empty()) return {};
        return plat::Region::polygon(m_PolygonVertices, plat::FillMode::Winding).box();
    default: return m_ShapeRect;
    }
}

// The outline drawn by RenderShapeTool is 2 wide and reaches past the shape's rectangle. The
// margin keeps its traces inside the repainted area.
plat::Rect CTavView::GetShapeUpdateRect() const {
    plat::Rect r = GetShapeRect();
    r.inflate(5, 5);
    return r;
}

// Scaling dy by w / h turns the ellipse into a circle of radius w times the root of 2. With w 20
// and h 10, the offset (20, 10) scales to (20, 20): 800 <= 800, so the corner itself counts as
// inside.
bool CTavView::IsInEllipse(plat::Point p) const {
    const int w = m_ShapeRect.width(), h = m_ShapeRect.height();
    const int dx = p.x - m_Anchor.x, dy = p.y - m_Anchor.y;
    if (m_nActiveTool == ID_SELECT_CIRCLE || m_nActiveTool == ID_DESELECT_CIRCLE)
        return i64(dx) * dx + i64(dy) * dy <= i64(w) * w + i64(h) * h;
    // A zero height would divide by zero, and a zero width would accept the whole vertical line
    // through the anchor.
    if (w == 0 || h == 0) return false;
    const float sy = float(dy) * float(w) / float(h);
    return float(dx) * float(dx) + sy * sy <= 2.0f * float(w) * float(w);
}

// Writes the status word to the points the active tool covers, row by row at index row * m_nx +
// column. It takes no undo copy, so a caller that offers undo must do that first.
void CTavView::ApplyShapeTool() {
    // The count check keeps every index computed below inside the point array.
    if (!m_pPoints || m_nx < kMinGridSide || m_ny < kMinGridSide || m_pPoints->GetCount() < m_nx * m_ny) return;
    const u16 word = IsSelectTool(m_nActiveTool) ? 1 : 0;
    switch (m_nActiveTool) {
    case ID_SELECT_POINT: case ID_DESELECT_POINT: {
        const plat::Point cell = CellFromPoint(m_Anchor);
        // A repeated call within the same cell does nothing, which spares the recomputation and
        // repaint while the mouse stays there.
        if (cell.x < 0 || cell == m_LastSingleCell) return;
        m_pPoints->SetStatus(cell.y * m_nx + cell.x, word);
        ComputePositions();
        m_LastSingleCell = cell;
        if (isCreated()) {
            invalidateRect(GetCellRect(cell), false);
            updateNow();
        }
        return;
    }
    case ID_SELECT_ALL: case ID_DESELECT_ALL: {
        plat::WaitCursor wait;
        for (int i = 0; i < m_nx * m_ny; ++i) m_pPoints->SetStatus(i, word);
        InvalidateImage(m_ImageRect, false);
        break;
    }
    case ID_SELECT_RECTANGLE: case ID_DESELECT_RECTANGLE: case ID_SELECT_SQUARE: case ID_DESELECT_SQUARE:
    case ID_SELECT_ELLIPSE: case ID_DESELECT_ELLIPSE: case ID_SELECT_CIRCLE: case ID_DESELECT_CIRCLE:
    case ID_SELECT_POLYGON: case ID_DESELECT_POLYGON: {
        plat::WaitCursor wait;
        // The bounding box narrows the search, then each point is tested against the exact shape.
        // Rectangles and squares need no further test, as the range already is their exact
        // content.
        const plat::Rect range = CellRangeFromRect(GetShapeRect());
        const bool polygon = IsPolygonTool(m_nActiveTool);
        const bool round = !polygon && m_nActiveTool >= ID_SELECT_ELLIPSE && m_nActiveTool <= ID_DESELECT_CIRCLE;
        const plat::Region region =
            polygon ? plat::Region::polygon(m_PolygonVertices, plat::FillMode::Winding) : plat::Region();
        for (int r = range.top; r < range.bottom; ++r) {
            for (int c = range.left; c < range.right; ++c) {
                const plat::Point p{m_PointX[c], m_PointY[r]};
                const bool covered = polygon ? region.contains(p) : round ? IsInEllipse(p) : true;
                if (covered) m_pPoints->SetStatus(r * m_nx + c, word);
            }
        }
        InvalidateImage(GetShapeUpdateRect(), false);
        break;
    }
    default: return;
    }
    ComputePositions();
}

void CTavView::OnShapeTool(u32 tool) {
    OnSetViewMode(MODE_SHAPE, 0);
    // Stored after the mode change, so the chosen tool stands whatever that change does to
    // m_nActiveTool.
    m_nActiveTool = tool;
}

void CTavView::OnDefineGrid() { OnSetViewMode(MODE_DEFINE_GRID, 0); }

// Overwrites the previous copy, hence a single undo level. The caller sets m_bUndoAvailable.
void CTavView::TakeUndoCopy() {
    if (m_pPoints) m_UndoPoints = *m_pPoints;
    m_UndoGrid = m_Grid;
}

// Borrows m_nActiveTool for one ApplyShapeTool call and puts the earlier tool back for the next
// drag. The undo copy comes first, so that it holds the state before the mode change.
void CTavView::OnSelectAll() {
    const u32 previous = m_nActiveTool;
    TakeUndoCopy();
    m_bUndoAvailable = true;
    OnSetViewMode(MODE_SHAPE, 0);
    m_nActiveTool = ID_SELECT_ALL;
    ApplyShapeTool();
    m_nActiveTool = previous;
}

void CTavView::OnDeselectAll() {
    const u32 previous = m_nActiveTool;
    TakeUndoCopy();
    m_bUndoAvailable = true;
    OnSetViewMode(MODE_SHAPE, 0);
    m_nActiveTool = ID_DESELECT_ALL;
    ApplyShapeTool();
    m_nActiveTool = previous;
}

void CTavView::OnEditUndo() {
    if (!m_bUndoAvailable || (m_nViewMode != MODE_DEFINE_GRID && m_nViewMode != MODE_SHAPE)) return;
    // Kept before the positions change, so that the repaint covers the old area as well as the new
    // one.
    const plat::Rect before = m_ImageRect;
    SetDocumentGridRect(m_UndoGrid);
    if (m_pPoints) *m_pPoints = m_UndoPoints;
    m_bUndoAvailable = false;
    // Runs only after both the grid and the points are back, since the positions have to match the
    // restored state.
    ComputePositions();
    RepaintPointArea(before);
}

plat::LResult CTavView::OnReloadGrid(plat::WParam, plat::LParam) {
    const plat::Rect before = m_ImageRect;
    InvalidateImage(before, false);
    BuildGrid();
    // A grid brought back with its selected or measured points (the settings
    // file of the last session) shows them, as a grid just defined does.
    if (InAcquisitionMode() && HasMarkedPoint()) {
        m_bGridStatus = true;
        ComputePositions();
    }
    // Placing the live overlay during the rebuild can paint the view before
    // the new positions exist (the board reads the window's key colour), which
    // would leave the old grid there: the old area is invalidated again.
    InvalidateImage(plat::unite(before, m_ImageRect), false);
    // The undo copy still holds the points of the former grid, so it must not be restored onto
    // this one.
    m_bUndoAvailable = false;
    return 0;
}

// Keeps the view's grid and the scan rectangle of the document's video image equal. Without a
// document or image only the view's copy changes.
void CTavView::SetDocumentGridRect(const CGridRect& r) {
    m_Grid = r;
    CTavDoc* doc = GetDocument();
    if (doc && doc->m_pVideoImage) doc->m_pVideoImage->m_ScanRect = {r.left, r.top, r.right, r.bottom};
}

void CTavView::RepaintPointArea(const plat::Rect& before) {
    if (!isCreated()) return;
    const plat::Rect r = plat::unite(before, m_ImageRect);
    if (r.isEmpty()) return;
    invalidateRect(r, false);
    updateNow();
}

void CTavView::RenderShapeTool(plat::Dc& dc) {
    if (!m_bTracking) return;
    // Both range tests rely on the order of the tool ids. Polygon and single-point tools fall
    // outside them and draw nothing here.
    const bool box = m_nActiveTool >= ID_SELECT_RECTANGLE && m_nActiveTool <= ID_DESELECT_SQUARE;
    const bool round = m_nActiveTool >= ID_SELECT_ELLIPSE && m_nActiveTool <= ID_DESELECT_CIRCLE;
    if (!box && !round) return;
    const plat::Pen oldPen = dc.selectPen({plat::PenStyle::Solid, 2, plat::rgb(0, 0, 0)});
    const plat::Brush oldBrush = dc.selectBrush(plat::Brush::hatched(plat::HatchStyle::ForwardDiagonal, plat::rgb(0, 0, 0)));
    const plat::BkMode oldMode = dc.setBkMode(plat::BkMode::Transparent);
    if (box)
        dc.rectangle(m_ShapeRect);
    else
        dc.ellipse(GetShapeRect());
    dc.setBkMode(oldMode);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}
