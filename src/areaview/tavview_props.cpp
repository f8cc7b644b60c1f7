// The area view's presentation settings: the property sheet (opening it on
// the page last used, filling it, taking its values on Apply and OK), the
// free phase's neighbours (palette change), the mesh orientation setters,
// the data filter and the view's export and display commands.
#include <algorithm>

#include "areaview/apropsht.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "areaview/tavview_filter.h"
#include "areaview/tavview_ids.h"
#include "platform/ui/modal.h"

namespace {

using areaids::ID_FILTER_DATA;
using areaids::ID_GAUGE;
constexpr u32 ID_EDIT_COPY = 0xe122;
constexpr u32 ID_SAVE_GRAPHICS = 0x8012, ID_SAVE_ANIMATION = 0x8013, ID_EXPORT_ASCII = 0x8119;

// One full turn is 65536 units, and the added 0.5 makes the cast round to the nearest degree:
// 0x4000 units give 16384 * 360 / 65536 = 90.
int ToDegrees(CAngle a) { return int(a.GetUnits() * 360.0 / 65536 + 0.5); }
// The bias adds one full turn plus a half, which keeps the sum positive for angles down to -360,
// so the truncating cast rounds to nearest; the mask then drops the extra turn. For 90 degrees,
// 16384 + 65536.5 truncates to 81920, and the mask leaves 16384. For -90 the result is 49152, the
// same direction counted the positive way round.
CAngle FromDegrees(int degrees) { return CAngle(u16(i64(degrees * 65536.0 / 360 + 65536.5) & 0xFFFF)); }

// The index of the page of flag `f` among the pages of `mask`: the number of
// mask bits below f's bit.
int StartPageIndex(int f, int mask) {
    int index = 0;
    // Flag and mask are shifted together until the flag reaches bit 0, so only bits below it are
    // counted. With f = 4 and mask = 5, bit 0 counts, bit 1 does not, and the result is 1. The
    // flag's own bit is not tested here; the caller must have checked that it is in the mask.
    while (f > 1) {
        if (mask & 1) ++index;
        f >>= 1;
        mask >>= 1;
    }
    return index;
}

} // namespace

void CTavView::RegisterPresentationCommands() {
    // Apply arrives as a message while the modal sheet is still open, so the handler reaches the
    // sheet through m_pSheet. OK does not come this way: its values are taken after doModal
    // returns.
    addHandler(CAreaPropSheet::kApplyProperties, [this](plat::WParam w, plat::LParam l) { return OnApplyProperties(w, l); });
    addHandler(plat::msg::PaletteChanged, [this](plat::WParam, plat::LParam) {
        OnPaletteChanged();
        return plat::LResult(0);
    });
    onCommand(ID_FILTER_DATA, [this] { OnFilterData(); });
    onUpdateUi(ID_FILTER_DATA, [this](plat::CmdUI& ui) {
        ui.enable(true);
        ui.setCheck(m_bFilter ? 1 : 0);
    });
    onCommand(ID_EDIT_COPY, [this] { SaveGraphics("", 0, 0, true); });
    onCommand(ID_GAUGE, [this] { OnGauge(); });
    onUpdateUi(ID_GAUGE, [this](plat::CmdUI& ui) {
        ui.enable(true);
        ui.setCheck(m_bGaugeShown ? 1 : 0);
    });
    onCommand(ID_SAVE_GRAPHICS, [this] { OnSaveGraphics(); });
    onCommand(ID_SAVE_ANIMATION, [this] { OnSaveAnimation(); });
    onUpdateUi(ID_SAVE_ANIMATION, [this](plat::CmdUI& ui) { ui.enable(CanSaveAnimation()); });
    // Modes 4 to 7 have nothing to export as text.
    onUpdateUi(ID_EXPORT_ASCII, [this](plat::CmdUI& ui) { ui.enable(m_nViewMode >= MODE_MESH && m_nViewMode <= MODE_STATUS); });
}

void CTavView::onInitialUpdate() {
    CBaseView::onInitialUpdate();
    // The frame's activation is run from here only while the frame still reports its first
    // activation as pending, and only after the base class has done its initial update.
    if (CTavMDIChildWnd* frame = GetAreaFrame(); frame && frame->isCreated() && frame->FirstActivationPending())
        frame->OnMDIActivate(true);
}

void CTavView::OpenPresentationProperties(int pageFlag) {
    // The sheet edits the presentation; a live acquisition view (modes 4 to
    // 7) must not be switched to a display style behind the scan's back.
    if (InAcquisitionMode()) return;
    // A page outside the mask has no index among the pages shown, so the sheet is not opened at
    // all.
    if ((pageFlag & m_nPageMask) == 0) return;
    CAreaPropSheet sheet("Presentation Properties", nullptr, StartPageIndex(pageFlag, m_nPageMask), unsigned(m_nPageMask),
                         this);
    // The member points at a local object. It must be set before FillPropertySheet, which does
    // nothing without it, must stay set during doModal so that Apply works, and must be cleared
    // before the sheet goes out of scope.
    m_pSheet = &sheet;
    FillPropertySheet();
    // Leaving the sheet by anything but OK skips this last transfer, but values already taken by
    // an earlier Apply stay in force.
    if (sheet.doModal() == plat::id::Ok) GetFromPropertySheet();
    m_nFirstPage = 1 << sheet.lastActivePage();
    m_pSheet = nullptr;
}

void CTavView::FillPropertySheet() {
    if (!m_pSheet) return;
    CAreaGeneralPage& g = m_pSheet->m_GeneralPage;
    g.m_nDisplay = m_nViewMode;
    g.m_crBackground = m_BkColor;
    g.m_bShowTitle = m_bShowTitle;
    g.m_crTitle = m_TitleColor;
    g.m_lfTitle = m_TitleFont;
    g.m_strTitle = m_strTitle;
    g.m_nTransparency = m_nTransparency;
    CAreaRangePage& r = m_pSheet->m_RangePage;
    r.m_fMax = m_fMax;
    r.m_fMin = m_fMin;
    // The automatic limits travel one way, into the sheet; GetFromPropertySheet reads back only
    // the limits in use and the automatic flag.
    r.m_fAutoMax = m_fAutoMax;
    r.m_fAutoMin = m_fAutoMin;
    r.m_bAutoRange = m_bAutoRange;
    r.m_strUnit = m_Gauge.GetUnit().GetText();
    CAreaMeshPage& m = m_pSheet->m_MeshPage;
    m.m_nSize = MeshSizePercent(m_dMeshSize);
    m.m_nTilt = int(m_dTilt);
    m.m_nRotation = ToDegrees(m_Rotation);
    m.m_bCoordinate = m_bShowCoordinate;
    m.m_nFill = m_nMeshFill;
    m.m_nLineColor = m_nMeshGrid;
    m_pSheet->m_IsoPage.m_nIsolines = m_nIsolines;
}

void CTavView::GetFromPropertySheet() {
    if (!m_pSheet) return;
    const CAreaGeneralPage& g = m_pSheet->m_GeneralPage;
    // Only the display styles from MODE_MESH to MODE_STATUS are accepted, so the sheet cannot put
    // the view into an acquisition mode.
    if (g.m_nDisplay != m_nViewMode && g.m_nDisplay >= MODE_MESH && g.m_nDisplay <= MODE_STATUS) {
        // Through the mode switch, which stops an animation for the status
        // view and keeps selection, undo and timers consistent.
        OnSetViewMode(plat::WParam(g.m_nDisplay), 0);
        if (isCreated()) invalidate(true);
    }
    m_BkColor = g.m_crBackground;
    m_bShowTitle = g.m_bShowTitle;
    m_TitleColor = g.m_crTitle;
    m_TitleFont = g.m_lfTitle;
    m_strTitle = g.m_strTitle;
    m_nTransparency = g.m_nTransparency;
    const CAreaRangePage& r = m_pSheet->m_RangePage;
    m_bAutoRange = r.m_bAutoRange;
    const CAreaMeshPage& m = m_pSheet->m_MeshPage;
    // The sheet holds the mesh size as a percentage and the view as a factor, so 80 becomes 0.8.
    m_dMeshSize = m.m_nSize / 100.0;
    m_dTilt = m.m_nTilt;
    m_Rotation = FromDegrees(m.m_nRotation);
    m_bShowCoordinate = m.m_bCoordinate;
    m_nMeshFill = m.m_nFill;
    m_nMeshGrid = m.m_nLineColor;
    m_nIsolines = m_pSheet->m_IsoPage.m_nIsolines;
    // The message is posted, not sent, so the frame handles it only after the remaining settings
    // below have been stored.
    if (CTavMDIChildWnd* frame = GetAreaFrame(); frame && frame->isCreated()) frame->post(UM_SELECTION_CHANGED, 0, 0);
    // The gauge is updated only when a limit differs from the one in use; the new limits must be
    // stored before UpdateGauge runs.
    if (r.m_fMax != m_fMax || r.m_fMin != m_fMin) {
        m_fMax = r.m_fMax;
        m_fMin = r.m_fMin;
        UpdateGauge();
    }
    const plat::Rect client = clientRect();
    // Layout and positions are recomputed after all settings are in place and before the repaint,
    // so that the picture is drawn with the new mesh size, tilt and rotation.
    LayoutVideoRect(client.width(), client.height());
    ComputePositions();
    if (isCreated()) invalidate(true);
    const unsigned mask = m_pSheet->m_nPageMask;
    // After Apply the sheet stays open, so its pages are marked as unmodified again to match the
    // values just taken.
    if (mask & CAreaPropSheet::PAGE_GENERAL) m_pSheet->m_GeneralPage.setModified(false);
    if (mask & CAreaPropSheet::PAGE_RANGES) m_pSheet->m_RangePage.setModified(false);
    if (mask & CAreaPropSheet::PAGE_MESH) m_pSheet->m_MeshPage.setModified(false);
    SaveSettings();
}

plat::LResult CTavView::OnApplyProperties(plat::WParam, plat::LParam) {
    GetFromPropertySheet();
    return 0;
}

void CTavView::OnPaletteChanged() {
    ComputePositions();
    if (isCreated()) invalidate(true);
}

void CTavView::SetMeshRotation(CAngle rotation) {
    // Reading the units as signed turns the upper half of the circle into negative angles: 0xC000
    // is -90 and is limited to 0, while 0x6000 is 135 and is limited to 0x4000, which is 90
    // degrees.
    const double degrees = i16(rotation.GetUnits()) * 360.0 / 65536;
    CAngle r = rotation;
    if (degrees < 0) r = CAngle(0);
    else if (degrees > 90) r = CAngle(0x4000);
    // The comparison uses the limited angle, so pushing further against either end causes no
    // recomputation and no repaint.
    if (r == m_Rotation) return;
    // The picture's area is invalidated before and after the change, which covers both places
    // should ComputePositions alter m_ImageRect.
    InvalidateImage(m_ImageRect, false);
    m_Rotation = r;
    if (m_bValuesAvailable) ComputePositions();
    InvalidateImage(m_ImageRect, false);
    // The axes of the coordinate symbol turn with the mesh, so the rectangle recorded when the
    // symbol was last drawn must be repainted too.
    InvalidateImage(m_SymbolRect, true);
}

void CTavView::SetMeshTilt(double tilt) {
    // Tilt is a percentage; the coordinate symbol divides it by 100 to get the factor that
    // shortens the depth direction.
    const double t = std::clamp(tilt, 0.0, 100.0);
    if (t == m_dTilt) return;
    InvalidateImage(m_ImageRect, false);
    m_dTilt = t;
    if (m_bValuesAvailable) ComputePositions();
    InvalidateImage(m_ImageRect, false);
    InvalidateImage(m_SymbolRect, true);
}

void CTavView::FilterData() {
    if (m_pPoints) FilterAreaData(m_Values, *m_pPoints, m_nx, m_ny);
}

void CTavView::OnFilterData() {
    // The flag is flipped first so that ComputeValues runs with the new setting; the gauge follows
    // because the values may have changed.
    m_bFilter = !m_bFilter;
    InvalidateImage(m_ImageRect, true);
    ComputeValues();
    InvalidateImage(m_ImageRect, true);
    if (CTavMDIChildWnd* frame = GetAreaFrame(); frame && frame->isCreated()) frame->post(UM_SELECTION_CHANGED, 0, 0);
    UpdateGauge();
    SaveSettings();
}
