/*
 * Ties the area picture to a window: it loads and stores presentation settings, reacts to mode
 * changes, lays out title, gauge and video, paints and prints. Data flows one way: BuildGrid takes
 * the document's grid, ComputeValues has the frame fill the values, then colour range and cell
 * positions are derived and invalidated areas are repainted through onDraw. Layout has a fixed
 * order too, LayoutVideoRect first and ComputePositions after it. Printing borrows the same layout
 * and drawing members at a virtual page size and afterwards lays out again for the real window.
 */
#include "areaview/tavview.h"

#include <algorithm>
#include <cmath>

#include "app/tavdoc.h"
#include "areaview/tavmdi.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "platform/base/color.h"
#include "platform/base/debug_trace.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/control.h"
#include "platform/ui/frame.h"
#include "platform/ui/modal.h"

namespace {

// The function-local static is built on first use, so the query can be installed at any point of
// program start. It stays empty until then, which is why InAcquisitionMode tests it before the
// call: calling an empty std::function throws.
std::function<bool()>& AcquisitionQuery() {
    static std::function<bool()> query;
    return query;
}

// A full turn is 65536 units. Adding 65536 keeps the sum positive for angles down to -360, and the
// extra 0.5 makes the truncation round: 90 gives 81920.5, then 16384 after the modulo; -90 gives
// 49152.5, then 49152.
u16 DegreesToAngle(int degrees) { return u16(i64(degrees * 65536.0 / 360 + 65536.5) % 65536); }
int AngleToDegrees(CAngle a) { return int(i16(a.GetUnits()) * 0.0054931640625 + 0.5); }

} // namespace

void CTavView::SetAcquisitionModeQuery(std::function<bool()> query) { AcquisitionQuery() = std::move(query); }
bool CTavView::InAcquisitionMode() { return AcquisitionQuery() && AcquisitionQuery()(); }

CTavView::CTavView(const CColorPalettes* palettes)
    : CTavViewPicture(palettes, CKestApp::GetRegInt("Area View", "AnimationFrames", kDefaultFrames, true)),
      m_Gauge(palettes) {
    // These assignments must come before LoadSettings, which uses the members' present values as
    // defaults for keys the profile lacks.
    m_BkColor = plat::sysColor(plat::SysColor::BtnFace);
    m_bShowTitle = false;
    m_bGridStatus = !InAcquisitionMode();
    m_TitleFont = plat::makeLogFont("Arial", -15, 700);
    LoadSettings();
    RegisterPresentationCommands();
    addHandler(UM_SET_VIEW_MODE, [this](plat::WParam w, plat::LParam l) { return OnSetViewMode(w, l); });
    addHandler(UM_SET_DISPLAY_MODE, [this](plat::WParam w, plat::LParam l) { return OnSetDisplayMode(w, l); });
    // New Object and the Escape of in-place editing: nothing to do here.
    onCommand(0xe200, [] {});
    onCommand(0x8000, [] {});
    InstallPointTools();
}

CTavView::~CTavView() = default;

// Each lookup passes the member's current value as the default, so a missing key leaves that
// setting as it was. In acquisition mode nothing is read and the constructor's values stand.
void CTavView::LoadSettings() {
    if (InAcquisitionMode()) return;
    const std::string& s = m_strSection;
    const auto get = [&](const char* key, int def) { return CKestApp::GetRegInt(s, key, def, true); };
    m_nViewMode = get("ViewStyle", m_nViewMode);
    m_bSmooth = get("Smooth", m_bSmooth) != 0;
    m_bInterpolate = get("Interpolate", m_bInterpolate) != 0;
    m_bFilter = get("Filter", m_bFilter) != 0;
    // A colour is stored as two 16-bit halves under separate keys. Each half has its own default,
    // taken from the present colour.
    m_BkColor = plat::fromHalves(u16(get("BkColL", plat::lowHalf(m_BkColor))), u16(get("BkColH", plat::highHalf(m_BkColor))));
    m_TitleColor = plat::fromHalves(u16(get("TitleColL", plat::lowHalf(m_TitleColor))),
                                    u16(get("TitleColH", plat::highHalf(m_TitleColor))));
    m_nMeshFill = get("Mesh Fill", m_nMeshFill);
    m_nMeshGrid = get("Mesh Grid", m_nMeshGrid);
    m_Rotation = CAngle(DegreesToAngle(get("Mesh Rot", AngleToDegrees(m_Rotation))));
    m_dTilt = get("Mesh Tilt", int(m_dTilt));
    // A hand-edited size outside the page's range would be drawn as no page
    // can set it, and would not survive the page's check.
    m_dMeshSize = std::clamp(get("Mesh Size", MeshSizePercent(m_dMeshSize)), kMinMeshPercent, kMaxMeshPercent) / 100.0;
    m_bShowCoordinate = get("Show Coordinate", m_bShowCoordinate) != 0;
    m_bShowTitle = get("Show Title", m_bShowTitle) != 0;
    m_nTransparency = get("Transparency", m_nTransparency);
    // The Isolines page allows 1..60; a stored count outside would size the
    // level table wrongly.
    m_nIsolines = std::clamp(get("Isolines", m_nIsolines), 1, 60);
    m_strTitle = CKestApp::GetRegString(s, "Title", m_strTitle, true);
    m_TitleFont = ReadLogFont(s, "Title Font", &m_TitleFont);
}

// Keys and conversions must match those in LoadSettings; a setting added here needs its
// counterpart there. Angles and sizes are stored as whole numbers, so a tilt of 32.7 comes back as
// 32.
void CTavView::SaveSettings() {
    if (InAcquisitionMode()) return;
    const std::string& s = m_strSection;
    const auto put = [&](const char* key, int value) { CKestApp::SetRegInt(s, key, value, true); };
    put("ViewStyle", m_nViewMode);
    put("Smooth", m_bSmooth);
    put("Interpolate", m_bInterpolate);
    put("Filter", m_bFilter);
    put("BkColL", plat::lowHalf(m_BkColor));
    put("BkColH", plat::highHalf(m_BkColor));
    put("TitleColL", plat::lowHalf(m_TitleColor));
    put("TitleColH", plat::highHalf(m_TitleColor));
    put("Mesh Fill", m_nMeshFill);
    put("Mesh Grid", m_nMeshGrid);
    put("Mesh Rot", AngleToDegrees(m_Rotation));
    put("Mesh Tilt", int(m_dTilt));
    put("Mesh Size", MeshSizePercent(m_dMeshSize));
    put("Show Coordinate", m_bShowCoordinate);
    put("Show Title", m_bShowTitle);
    put("Transparency", m_nTransparency);
    put("Isolines", m_nIsolines);
    CKestApp::SetRegString(s, "Title", m_strTitle, true);
    WriteLogFont(s, "Title Font", &m_TitleFont);
}

// Edge tables hold one entry more than there are cells: with 11 edges, cells 0 to 9 pass and cell
// 10 yields an empty rectangle, as does the {-1, -1} of no selection. On very fine grids
// neighbouring edges may coincide, so a valid cell is widened to at least one pixel each way.
plat::Rect CTavView::GetCellRect(plat::Point cell) const {
    if (cell.x < 0 || cell.y < 0 || cell.x + 1 >= m_EdgeX.GetSize() || cell.y + 1 >= m_EdgeY.GetSize()) return {};
    plat::Rect r(m_EdgeX[cell.x], m_EdgeY[cell.y], m_EdgeX[cell.x + 1], m_EdgeY[cell.y + 1]);
    if (r.width() < 1) r.right = r.left + 1;
    if (r.height() < 1) r.bottom = r.top + 1;
    return r;
}

plat::LResult CTavView::OnSetViewMode(plat::WParam wParam, plat::LParam) {
    const int mode = int(wParam), old = m_nViewMode;
    const bool oldTool = old == MODE_DEFINE_GRID || old == MODE_SHAPE;
    // Undo survives only a switch between the two tool modes. Entering from another mode clears it
    // here, and going to any other mode clears it at the end.
    if (!oldTool) m_bUndoAvailable = false;
    m_nViewMode = mode;
    if (m_bAnimating && mode == MODE_STATUS)
        if (CTavMDIChildWnd* frame = GetAreaFrame()) frame->send(plat::msg::Command, ID_ANIMATION_STOP);
    if (mode == MODE_DEFINE_GRID || mode == MODE_SHAPE || mode == MODE_SCANNING) {
        m_bGridStatus = true;
        if (m_bPointSelected) {
            // The old marker is invalidated while the selection and the cell edges still describe
            // where it was drawn; after the reset below GetCellRect would return nothing.
            InvalidateImage(GetCellRect(m_SelectedPoint), false);
            if (isCreated()) killTimer(1);
            m_bPointSelected = false;
            m_SelectedPoint = {-1, -1};
        }
    }
    if (oldTool) {
        // An unfinished polygon is dropped, and with it its capture and
        // cursor confinement, which only its double-click would have ended.
        if (!m_PolygonVertices.empty() || m_bTracking) ReleaseDrag();
        m_PolygonVertices.clear();
        InvalidateImage(m_VideoRect, false);
        ComputePositions();
        ComputeColorRange();
    } else {
        // The recalculation may move or resize the picture. Repainting the union of the old and
        // new rectangles also clears what the old one leaves uncovered.
        const plat::Rect before = m_ImageRect;
        ComputePositions();
        ComputeColorRange();
        if (isCreated()) {
            invalidateRect(plat::unite(before, m_ImageRect), false);
            updateNow();
        }
    }
    if (mode == MODE_ALIGN) m_AlignmentMarks.clear();
    if (mode != MODE_DEFINE_GRID && mode != MODE_SHAPE) m_bUndoAvailable = false;
    return 0;
}

// Only the low 16 bits of the second parameter carry the quantity. The image is invalidated on
// both sides of ComputeValues because the recalculation can change m_ImageRect.
plat::LResult CTavView::OnSetDisplayMode(plat::WParam domain, plat::LParam quantity) {
    if (InAcquisitionMode()) return 0;
    InvalidateImage(m_ImageRect, false);
    m_nDomain = int(domain);
    m_nQuantity = int(quantity & 0xFFFF);
    ComputeValues();
    InvalidateImage(m_ImageRect, false);
    return 0;
}

// A document handed over by Connect wins over the framework's. The result is null when neither
// exists or the attached document is of another type, so callers must check it.
CTavDoc* CTavView::GetDocument() const { return m_pDoc ? m_pDoc : dynamic_cast<CTavDoc*>(document()); }

CTavMDIChildWnd* CTavView::GetAreaFrame() const {
    return m_pFrame ? m_pFrame : dynamic_cast<CTavMDIChildWnd*>(parentFrame());
}

void CTavView::BuildGrid() {
    CTavDoc* doc = GetDocument();
    if (!doc) return;
    TakeGrid(doc->m_Grid, InAcquisitionMode());
    const plat::Rect client = clientRect();
    LayoutVideoRect(client.width(), client.height());
    ComputePositions();
}

// The grid has to exist first, since its dimensions are passed to the frame along with the value
// array. The steps then depend on each other: values, optional filter, colour range, positions.
void CTavView::ComputeValues() {
    plat::WaitCursor wait;
    if (!m_bGridBuilt) BuildGrid();
    if (CTavMDIChildWnd* frame = GetAreaFrame()) m_fMaxMagnitude = frame->FillViewValues(m_Values, m_nx, m_ny);
    if (m_bFilter) {
        FilterData();
        // Filtering changes the values, so the maximum the frame returned no longer fits and is
        // taken again before the colour range is computed.
        m_fMaxMagnitude = m_Values.MaxMagnitude();
    }
    ComputeColorRange();
    m_bValuesAvailable = true;
    ComputePositions();
}

CGridRect CTavView::GetDocumentGridRect() const {
    const CTavDoc* doc = GetDocument();
    if (!doc || !doc->m_pVideoImage) return m_Grid;
    const auto& r = doc->m_pVideoImage->m_ScanRect;
    // Four floats from the file: a value outside the image (or not a number)
    // would be truncated into pixel positions that wrap.
    const auto limit = [](float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback; };
    // With a stored left of 1.3 the edge becomes 1.0; a left that is NaN or infinite becomes 0.25.
    // The finite test has to precede the clamp, because clamping a NaN returns the NaN.
    return CGridRect{limit(r.left, 0.25f), limit(r.top, 0.25f), limit(r.right, 0.75f), limit(r.bottom, 0.75f)};
}

// The pointer refers to an image inside the document's video object. The document keeps ownership,
// so use it at once and do not store it.
const CDIB* CTavView::GetDocumentVideo() const {
    const CTavDoc* doc = GetDocument();
    return doc && doc->m_pVideoImage ? &doc->m_pVideoImage->m_Image : nullptr;
}

bool CTavView::IsOverlayActive() const {
    const CTavDoc* doc = GetDocument();
    return doc && doc->m_pVideoImage && doc->m_pVideoImage->IsOverlayActive() != 0;
}

void CTavView::PositionVideoOverlay() {
    CTavDoc* doc = GetDocument();
    if (!doc || !doc->m_pVideoImage || !doc->m_pVideoImage->IsOverlayActive() || !isCreated()) return;
    // The overlay is placed in screen coordinates, so both corners are converted from the client
    // area; this needs an existing window, hence the isCreated test above.
    doc->m_pVideoImage->SetOverlayRect(
        plat::Rect(clientToScreen(m_VideoRect.topLeft()), clientToScreen(m_VideoRect.bottomRight())));
}

void CTavView::onUpdate(plat::View*, plat::LParam hint, void*) {
    // Only new band values concern the view; it repaints through its own
    // messages, not on every update of the document.
    if (hint == 0x100000)
        if (CTavMDIChildWnd* frame = GetAreaFrame()) frame->OnDocumentChanged();
}

void CTavView::NextFrame() {
    // A free phase has frame number -1, so the next frame after it is 0; the last frame wraps to 0
    // as well. The phase table needs an entry for each of the m_nFrames frames.
    m_nCurrentFrame = (m_nCurrentFrame + 1) % m_nFrames;
    m_Phase = m_PhaseTable[size_t(m_nCurrentFrame)];
    if (isCreated() && !m_ImageRect.isEmpty()) {
        invalidateRect(m_ImageRect, false);
        updateNow();
    }
}

void CTavView::StepForward() {
    // A negative frame number means SetPhase chose a free phase. It is then moved by the table's
    // second entry, one frame's step, and stays free; with fewer than two entries it does not
    // move.
    if (m_nCurrentFrame < 0) {
        m_Phase += m_PhaseTable.size() > 1 ? m_PhaseTable[1] : CAngle(0);
    } else {
        m_nCurrentFrame = (m_nCurrentFrame + 1) % m_nFrames;
        m_Phase = m_PhaseTable[size_t(m_nCurrentFrame)];
    }
    if (m_bValuesAvailable) RenderImages();
    if (isCreated()) redrawNow(false);
}

void CTavView::StepBackward() {
    if (m_nCurrentFrame < 0) {
        m_Phase -= m_PhaseTable.size() > 1 ? m_PhaseTable[1] : CAngle(0);
    } else {
        // Adding m_nFrames - 1 steps back without a negative remainder: from frame 0 of 20 it
        // gives 19 % 20, frame 19.
        m_nCurrentFrame = (m_nCurrentFrame + m_nFrames - 1) % m_nFrames;
        m_Phase = m_PhaseTable[size_t(m_nCurrentFrame)];
    }
    if (m_bValuesAvailable) RenderImages();
    if (isCreated()) redrawNow(false);
}

void CTavView::SetPhase(CAngle phase) {
    InvalidateImage(m_ImageRect, false);
    m_Phase = phase;
    // Marks the phase as free, off the frame table; StepForward and StepBackward test for this
    // value.
    m_nCurrentFrame = -1;
    RenderImages();
    InvalidateImage(m_ImageRect, false);
}

void CTavView::UpdateGauge() {
    CTavMDIChildWnd* frame = GetAreaFrame();
    // Phase has a unit of its own, whatever the signal's. Without a frame the gauge keeps its old
    // unit but is still redrawn.
    if (frame) m_Gauge.SetUnit(m_nQuantity == CODE_PHASE ? CUnitStr(8) : frame->m_Signal.GetUnitText());
    if (m_bGaugeShown && m_Gauge.isCreated()) m_Gauge.invalidate();
}

void CTavView::InvalidateImage(const plat::Rect& rect, bool erase) {
    // Requests without a window or with an empty rectangle are dropped, so callers can pass the
    // result of GetCellRect unchecked.
    if (isCreated() && !rect.isEmpty()) invalidateRect(rect, erase);
}

bool CTavView::onCreate() {
    if (!CBaseView::onCreate()) return false;
    if (!m_Gauge.create(this, m_GaugeRect, plat::ws::Child | plat::ws::Visible, CColorGaugeBar::kChildId)) {
        plat::debugTrace("Failed to create dialog bar\n");
        return false;
    }
    m_Gauge.SetView(this);
    return true;
}

void CTavView::onSize(plat::SizeType type, int cx, int cy) {
    CBaseView::onSize(type, cx, cy);
    LayoutVideoRect(cx, cy);
    ComputePositions();
    // Moving the gauge can have the platform paint the view in the middle of
    // the layout, with the new video rectangle but the old positions and
    // picture; the whole view is painted again with the new ones.
    if (isCreated()) invalidate(false);
}

void CTavView::LayoutTitle() {
    const plat::Rect client = clientRect();
    // Starts as a strip of no height, which is what remains when there is no title to show.
    // Otherwise the height is the text's plus a fifth: a text 20 high gets 24.
    m_TitleRect = plat::Rect(client.left, client.top, client.right, client.top);
    if (!m_bShowTitle || m_strTitle.empty() || !isCreated()) return;
    plat::Dc dc = windowDc();
    dc.selectFont(m_TitleFont);
    m_TitleRect.bottom = client.top + int(dc.textExtent(m_strTitle).cy * 1.2);
}

void CTavView::LayoutGauge() {
    const plat::Rect client = clientRect();
    // A hidden gauge keeps zero width. A visible one is 16 character widths wide, measured with a
    // different argument while printing, so m_bPrinting must be right before this runs.
    m_GaugeRect = plat::Rect(client.left, client.top, client.left, client.bottom);
    if (!m_bGaugeShown || !m_Gauge.isCreated()) return;
    m_Gauge.SetView(this);
    m_GaugeRect.right = client.left + 16 * m_Gauge.GetCharWidth(m_bPrinting ? 3 : 1);
    m_Gauge.setWindowPos(m_GaugeRect);
    m_Gauge.invalidate();
}

void CTavView::LayoutVideoRect(int cx, int cy) {
    // Each caller goes on to ComputePositions, because the cell edges have to follow the new video
    // rectangle.
    LayoutTitle();
    LayoutGauge();
    FitVideoRect(cx, cy);
}

void CTavView::DrawTitle(plat::Dc& dc) {
    if (!m_bShowTitle || m_strTitle.empty() || m_TitleRect.isEmpty()) return;
    const plat::LogFont oldFont = dc.selectFont(m_TitleFont);
    const plat::ColorRef oldColor = dc.setTextColor(m_TitleColor);
    const plat::BkMode oldMode = dc.setBkMode(plat::BkMode::Transparent);
    const u32 oldAlign = dc.setTextAlign(plat::ta::Center | plat::ta::Top);
    dc.fillRect(m_TitleRect, m_BkColor);
    dc.textOut({m_TitleRect.left + m_TitleRect.width() / 2, m_TitleRect.top}, m_strTitle);
    dc.setTextAlign(oldAlign);
    dc.setBkMode(oldMode);
    dc.setTextColor(oldColor);
    dc.selectFont(oldFont);
}

bool CTavView::OnEraseBkgnd(plat::Dc& dc) {
    const int level = dc.save();
    // On screen the picture's area is left out, as PaintImage covers it next and filling it first
    // would flicker. The save and restore around this lift the clipping again.
    if (!dc.isPrinting() && !m_ImageRect.isEmpty()) dc.excludeClipRect(m_ImageRect);
    DrawFrameArea(dc);
    dc.restore(level);
    return true;
}

void CTavView::onDraw(plat::Dc& dc) {
    // Painting can come before any values were computed, so the grid is built here on demand.
    // Drawing then runs from back to front, with the selection frame last so that it lies over the
    // picture.
    if (!m_bGridBuilt) BuildGrid();
    OnEraseBkgnd(dc);
    DrawTitle(dc);
    PaintImage(dc);
    if ((m_nViewMode == MODE_COLORMAP || m_nViewMode == MODE_ISOLINES || m_nViewMode == MODE_STATUS) && m_bPointSelected) {
        const plat::Rect r = GetCellRect(m_SelectedPoint);
        const plat::Pen white{plat::PenStyle::Solid, 1, plat::rgb(255, 255, 255)};
        const plat::Pen black{plat::PenStyle::Solid, 1, plat::rgb(0, 0, 0)};
        // The frame is drawn in two halves of opposite colour, so part of it shows on any
        // background; m_bBlink swaps the two. Cells under two pixels get only the top and left
        // half.
        const plat::Pen old = dc.selectPen(m_bBlink ? black : white);
        if (r.width() >= 2 && r.height() >= 2) {
            dc.moveTo({r.right - 1, r.top + 1});
            dc.lineTo({r.right - 1, r.bottom - 1});
            dc.lineTo({r.left, r.bottom - 1});
        }
        dc.selectPen(m_bBlink ? white : black);
        dc.moveTo({r.right - 1, r.top});
        dc.lineTo({r.left, r.top});
        dc.lineTo({r.left, r.bottom});
        dc.selectPen(old);
    }
}

// The page header names the data the frame shows.
std::string CTavView::GetDataDescription() {
    const CTavMDIChildWnd* frame = GetAreaFrame();
    return frame ? frame->GetDataDescription() : CBaseView::GetDataDescription();
}

bool CTavView::onPreparePrinting(plat::PrintInfo& info) {
    if (auto* app = dynamic_cast<CKestApp*>(plat::Application::instance())) app->SaveBarStates();
    return plat::doPreparePrinting(info);
}

void CTavView::onBeginPrinting(plat::Dc&, plat::PrintInfo& info) {
    // The animation is stopped first because printing changes the layout and flags that on-screen
    // frames use.
    if (CTavMDIChildWnd* frame = GetAreaFrame()) frame->send(plat::msg::Command, ID_ANIMATION_STOP);
    info.setMaxPage(1);
}

void CTavView::onEndPrinting(plat::Dc&, plat::PrintInfo&) {
    if (CTavMDIChildWnd* frame = GetAreaFrame(); frame && frame->isCreated())
        frame->invalidate(true);
    else
        invalidate(true);
}

void CTavView::onEndPrintPreview(plat::Dc& dc, plat::PrintInfo& info) {
    CBaseView::onEndPrintPreview(dc, info);
    if (auto* app = dynamic_cast<CKestApp*>(plat::Application::instance())) app->RestoreBarStates();
}

void CTavView::onPrint(plat::Dc& dc, plat::PrintInfo& info) {
    // The page: the header (always, whatever the "Header" setting says),
    // then the view as on screen at 2000 x 1503, mapped keeping its aspect
    // onto the area the user's margins leave below the header.
    const bool showTitle = m_bShowTitle;
    // From here until the end the view is in its print state: title flag, printing flag and
    // virtual client rectangle are all changed. An early return added in between would leave the
    // window laid out for paper.
    m_bPrinting = true;
    const int level = dc.save();
    PrintHeader(&dc);
    dc.restore(level);
    // The header carries the title; the picture does not repeat it.
    m_bShowTitle = false;
    LoadPrintMargins();
    CalcPrintRect(&dc);
    const plat::Rect& page = info.rectDraw;
    const plat::Rect area = PrintArea(page, m_rectMargins, m_nHeaderHeight);
    // Must precede the layout, since LayoutTitle and LayoutGauge take their size from clientRect.
    setVirtualClientRect(plat::Rect(0, 0, kPrintWidth, kPrintHeight));
    LayoutVideoRect(kPrintWidth, kPrintHeight);
    ComputePositions();
    const int saved = dc.save();
    // In isotropic mode the window extent has to be set before the viewport extent, which is then
    // adjusted to the smaller scale. An area of 1000 x 1503 gives a scale of 0.5 and a picture
    // about 1000 x 751.
    dc.setMapMode(plat::MapMode::Isotropic);
    dc.setWindowExt({kPrintWidth, kPrintHeight});
    dc.setViewportExt(area.size());
    dc.setViewportOrg(area.topLeft());
    onDraw(dc);
    // The gauge is a child window and onDraw does not paint it, so it is drawn separately while
    // the page mapping is still in force.
    if (m_bGaugeShown) m_Gauge.DrawForPrint(dc);
    dc.restore(saved);
    SavePrintMargins();
    m_bShowTitle = showTitle;
    m_bPrinting = false;
    // An empty rectangle ends the virtual size. The flags are restored before this point because
    // the layout that follows reads them.
    setVirtualClientRect(plat::Rect());
    const plat::Rect client = clientRect();
    LayoutVideoRect(client.width(), client.height());
    ComputePositions();
}
