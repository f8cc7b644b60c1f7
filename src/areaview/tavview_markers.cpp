// The scan engine's point markers drawn straight into the window, the
// display toggles (Smooth, Interpolate Data, Grid & Status), marking the
// selected point invalid or valid again, the relayout, and the marks of the
// scanner alignment.
#include <algorithm>

#include "areaview/tavview_ids.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "common/palette.h"
#include "platform/gdi/icon.h"
#include "platform/ui/application.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/print.h"

using namespace areaids;

namespace {

constexpr int IDI_ALIGN_MARK = 185;

// The alignment mark: a red cross in a ring, 32 x 32 with its centre at
// (15, 15), registered once when the first view is made.
void RegisterAlignMark() {
    if (plat::iconSize(IDI_ALIGN_MARK).cx > 0) return;
    std::vector<u32> px(32 * 32, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 15, dy = y - 15, d2 = dx * dx + dy * dy;
            const bool ring = d2 >= 81 && d2 <= 121, cross = (dx == 0 || dy == 0) && d2 <= 196;
            if (ring || cross) px[size_t(y * 32 + x)] = 0xFFFF0000u;
        }
    }
    plat::registerIcon(IDI_ALIGN_MARK, 32, 32, px.data());
}

void ForcedIdlePass() {
    if (plat::Application* app = plat::Application::instance()) app->updateCommandUi();
}

} // namespace

void CTavView::InstallDisplayToggles() {
    RegisterAlignMark();
    onCommand(ID_SMOOTH, [this] { OnSmooth(); });
    onUpdateUi(ID_SMOOTH, [this](plat::CmdUI& ui) {
        ui.enable(m_nViewMode == MODE_COLORMAP);
        ui.setCheck(m_bSmooth);
    });
    onCommand(ID_INTERPOLATE, [this] { OnInterpolate(); });
    onUpdateUi(ID_INTERPOLATE, [this](plat::CmdUI& ui) { ui.setCheck(m_bInterpolate); });
    onCommand(ID_VIEW_GRID_STATUS, [this] { OnGridStatus(); });
    onUpdateUi(ID_VIEW_GRID_STATUS, [this](plat::CmdUI& ui) { ui.setCheck(m_bGridStatus); });
    // The sheet may switch the view mode, which a live view must not leave
    // to it (the tools, the scan's markers): presentation mode only.
    onCommand(ID_PROPERTIES, [this] { OpenPresentationProperties(m_nFirstPage); });
    onUpdateUi(ID_PROPERTIES, [](plat::CmdUI& ui) { ui.enable(!InAcquisitionMode()); });
    onCommand(ID_INVALIDATE_POINT, [this] { OnInvalidatePoint(); });
    onUpdateUi(ID_INVALIDATE_POINT, [this](plat::CmdUI& ui) {
        const CTavDoc* doc = GetDocument();
        const bool can = (m_nViewMode == MODE_COLORMAP || m_nViewMode == MODE_ISOLINES || m_nViewMode == MODE_STATUS) &&
                         m_bPointSelected && !m_bAnimating && doc && !doc->m_bReadOnly && m_pPoints &&
                         m_SelectedPoint.y * m_nx + m_SelectedPoint.x < m_pPoints->GetCount();
        const u16 status = can ? m_pPoints->GetStatus(m_SelectedPoint.y * m_nx + m_SelectedPoint.x) : 0;
        ui.setCheck((status & 0x4) != 0);
        ui.enable((status & 0x14) != 0);
    });
    // Printing would resize and hide the live view and move its overlay;
    // the preview prints the same way, so both wait for presentation mode.
    onCommand(plat::cmd::FilePrint, [this] {
        if (!InAcquisitionMode()) plat::printDocument(*this);
    });
    onCommand(plat::cmd::FilePrintPreview, [this] {
        if (!InAcquisitionMode()) plat::printPreview(*this);
    });
    onUpdateUi(plat::cmd::FilePrint, [](plat::CmdUI& ui) { ui.enable(!InAcquisitionMode()); });
    onUpdateUi(plat::cmd::FilePrintPreview, [](plat::CmdUI& ui) { ui.enable(!InAcquisitionMode()); });
    addHandler(UM_OVERLAY_MOVED, [this](plat::WParam, plat::LParam) {
        PositionVideoOverlay();
        return plat::LResult(0);
    });
}

void CTavView::DrawPointMarker(const plat::Point* cell, int index) {
    if (!m_bGridStatus || (m_nViewMode != MODE_STATUS && m_nViewMode != MODE_SCANNING)) return;
    if (!cell || !m_pPoints || index < 0 || index >= m_pPoints->GetCount() || cell->x < 0 || cell->x >= m_nx ||
        cell->y < 0 || cell->y >= m_ny || m_PointX.GetSize() < m_nx || m_PointY.GetSize() < m_ny || !isCreated())
        return;
    const int colour = StateColor(m_pPoints->GetStatus(index));
    if (colour >= 0) {
        const int d = std::min((m_PointX[m_nx - 1] - m_PointX[0]) / (m_nx - 1), (m_PointY[m_ny - 1] - m_PointY[0]) / (m_ny - 1));
        int after = 0, before = 0;
        MarkerSize(d, &after, &before);
        const int x = m_PointX[cell->x], y = m_PointY[cell->y];
        plat::Dc dc = windowDc();
        const plat::Palette* old = m_pPalettes && m_pPalettes->GetPaletteCount() > 0
                                       ? dc.selectPalette(&m_pPalettes->GetCurrentPalette())
                                       : dc.palette();
        dc.fillRect(plat::Rect(x - before, y - before, x + after + 1, y + after + 1), plat::paletteIndex(colour));
        dc.selectPalette(old);
    }
    // The next full paint renders the picture with the new state.
    m_Still.Delete();
}

void CTavView::OnSmooth() {
    m_bSmooth = !m_bSmooth;
    ComputePositions();
    if (isCreated()) invalidate(true);
    ForcedIdlePass();
    SaveSettings();
}

void CTavView::OnInterpolate() {
    m_bInterpolate = !m_bInterpolate;
    if (m_pPoints) m_pPoints->SetDataFlagOfInvalid(m_bInterpolate);
    ComputePositions();
    if (isCreated()) invalidate(true);
    if (CTavMDIChildWnd* frame = GetAreaFrame()) frame->post(UM_SELECTION_CHANGED, 0, 0);
    ForcedIdlePass();
    SaveSettings();
}

void CTavView::OnGridStatus() {
    m_bGridStatus = !m_bGridStatus;
    if (!m_bGridStatus) {
        if (isCreated()) killTimer(1);
        m_bPointSelected = false;
        m_SelectedPoint = {-1, -1};
    }
    const plat::Rect before = m_ImageRect;
    ComputePositions();
    RepaintPointArea(before);
}

void CTavView::OnInvalidatePoint() {
    if ((m_nViewMode != MODE_COLORMAP && m_nViewMode != MODE_ISOLINES && m_nViewMode != MODE_STATUS) || !m_bPointSelected ||
        m_bAnimating || !m_pPoints)
        return;
    // The document writes the point table into its file: never for a file
    // opened read-only, however the command arrived.
    CTavDoc* doc = GetDocument();
    const int index = m_SelectedPoint.y * m_nx + m_SelectedPoint.x;
    if (!doc || doc->m_bReadOnly || index < 0 || index >= m_pPoints->GetCount()) return;
    const u16 status = m_pPoints->GetStatus(index);
    if (status & 0x4)
        doc->MarkPointValid(&m_SelectedPoint);
    else if (status & 0x10)
        doc->MarkPointInvalid(&m_SelectedPoint);
}

plat::Rect CTavView::PrintArea(const plat::Rect& page, const plat::Rect& margins, int headerHeight) {
    plat::Rect area(page.left + margins.left, page.top + margins.top + headerHeight, page.right - margins.right,
                    page.bottom - margins.bottom);
    // Margins from the profile that leave no room would give an empty or
    // mirrored mapping: the picture then shrinks to a point instead.
    if (area.right < area.left + 1) area.right = area.left + 1;
    if (area.bottom < area.top + 1) area.bottom = area.top + 1;
    return area;
}

void CTavView::RecalcLayout(bool relayoutVideo) {
    const plat::Rect client = clientRect();
    if (relayoutVideo) LayoutVideoRect(client.width(), client.height());
    ComputePositions();
    if (!isCreated()) return;
    plat::Rect r = client;
    r.left = m_GaugeRect.right;
    invalidateRect(r, relayoutVideo);
}

void CTavView::RenderAlignmentMarks(plat::Dc& dc) {
    for (const auto& mark : m_AlignmentMarks) {
        const plat::Point p = RelativeToPoint(mark);
        dc.drawIcon({p.x - 15, p.y - 15}, IDI_ALIGN_MARK);
    }
}
