/*
 * Connects the controls of four property pages to data members and carries their changes to a
 * view. Each page's constructor ties control notifications to handlers, and doDataExchange moves
 * values between controls and members in both directions. On the General and Ranges pages a change
 * marks the page modified and waits for Apply, whereas the 3D Mesh and Isolines pages post Apply
 * Now to the sheet. OnApplyNow of the sheet reads and checks the active page first and then sends
 * kApplyProperties, so the view finds that page's members up to date.
 */
#include "areaview/apropsht.h"

#include <cmath>

#include "platform/base/text.h"
#include "platform/ui/fontdlg.h"

namespace {

constexpr int IDC_DISPLAY = 1039, IDC_TRANSPARENCY = 1040, IDC_BACKGROUND = 2129;
constexpr int IDC_TITLE_SHOW = 1163, IDC_TITLE = 1043, IDC_FONT = 1165;
constexpr int IDC_MAX = 1042, IDC_MIN = 1041, IDC_AUTO_RANGE = 1116;
constexpr int IDC_MAX_UNIT = 2220, IDC_MIN_UNIT = 2221;
constexpr int IDC_ROTATION = 1090, IDC_ROTATION_SPIN = 1091, IDC_TILT = 1019, IDC_TILT_SPIN = 1051;
constexpr int IDC_SIZE = 1020, IDC_SIZE_SPIN = 1047, IDC_COORDINATE = 2132;
constexpr int IDC_FILL_FIRST = 1182, IDC_LINE_FIRST = 1185;
constexpr int IDC_ISOLINES = 1187, IDC_ISOLINES_SPIN = 1048;
constexpr int IDS_RANGE_INVALID = 4614;

// Posted rather than sent, so the notification handler that calls this returns before the page is
// read. While the sheet has no window yet, nothing is posted.
void PostApply(plat::PropertyPage& page) {
    if (page.sheet() && page.sheet()->isCreated())
        page.sheet()->post(plat::msg::Command, plat::PropertySheet::kApplyNow, 0);
}

// The range and an acceleration of one step: after 2 seconds of holding,
// steps of 5.
void SetSpinRange(plat::Dialog& d, int id, int lower, int upper) {
    if (auto* spin = d.itemAs<plat::SpinButton>(id)) {
        spin->setRange(lower, upper);
        spin->setAccel({{2, 5}});
    }
}

} // namespace

// ---- General

CAreaGeneralPage::CAreaGeneralPage() : PropertyPage(IDD) {
    subclassItem(IDC_BACKGROUND, m_BackgroundCombo);
    onClicked(IDC_TITLE_SHOW, [this] { OnChanged(); });
    onEditChange(IDC_TITLE, [this] { OnChanged(); });
    onSelChange(IDC_DISPLAY, [this] { OnSelChangeDisplay(); });
    onSelChange(IDC_TRANSPARENCY, [this] { OnChanged(); });
    onSelChange(IDC_BACKGROUND, [this] { OnBackgroundSelEndOk(); });
    onKillFocus(IDC_BACKGROUND, [this] { OnBackgroundKillFocus(); });
    onClicked(IDC_FONT, [this] { OnFont(); });
}

// The background colour and the title font are not exchanged here: TakeBackground and OnFont write
// them straight into the members.
void CAreaGeneralPage::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::check(dx, IDC_TITLE_SHOW, m_bShowTitle);
    plat::ddx::text(dx, IDC_TITLE, m_strTitle);
    plat::ddx::cbIndex(dx, IDC_DISPLAY, m_nDisplay);
    plat::ddx::cbIndex(dx, IDC_TRANSPARENCY, m_nTransparency);
}

bool CAreaGeneralPage::onInitDialog() {
    plat::PropertyPage::onInitDialog();
    m_BackgroundCombo.SelectColor(m_crBackground);
    // The selected colour is compared with the one asked for, because a background missing from
    // the entries leaves another entry selected. The flag is then false, and merely leaving the
    // combo does not replace the background.
    m_bBackgroundShown = m_BackgroundCombo.getCurSel() >= 0 && m_BackgroundCombo.GetSelectedColor() == m_crBackground;
    return true;
}

bool CAreaGeneralPage::onSetActive() {
    // The combo must fit the style the page opens with, before any change of selection: styles 1
    // and 2 enable it, others grey it.
    enableItem(IDC_TRANSPARENCY, TransparencyEnabled(m_nDisplay));
    return true;
}

void CAreaGeneralPage::OnChanged() {
    if (updateData(true)) setModified(true);
}

void CAreaGeneralPage::OnSelChangeDisplay() {
    // The new style has to be in m_nDisplay before TransparencyEnabled is asked, or the previous
    // style would decide.
    if (!updateData(true)) return;
    enableItem(IDC_TRANSPARENCY, TransparencyEnabled(m_nDisplay));
    setModified(true);
}

void CAreaGeneralPage::OnBackgroundSelEndOk() {
    m_bBackgroundShown = true;
    TakeBackground();
}

// Leaving the combo takes only a colour it really shows: the background
// stays as it is until the user chooses an entry.
void CAreaGeneralPage::OnBackgroundKillFocus() {
    if (m_bBackgroundShown) TakeBackground();
}

void CAreaGeneralPage::TakeBackground() {
    if (m_BackgroundCombo.getCurSel() < 0) return;
    const COLORREF c = m_BackgroundCombo.GetSelectedColor();
    // An unchanged colour does not mark the page modified, so tabbing through the combo has no
    // effect.
    if (c == m_crBackground) return;
    m_crBackground = c;
    setModified(true);
}

void CAreaGeneralPage::OnFont() {
    if (plat::chooseFont(m_lfTitle, m_crTitle)) setModified(true);
}

// ---- Ranges

CAreaRangePage::CAreaRangePage() : PropertyPage(IDD) {
    onEditChange(IDC_MAX, [this] { OnChangeValue(); });
    onEditChange(IDC_MIN, [this] { OnChangeValue(); });
    onClicked(IDC_AUTO_RANGE, [this] { OnAutoRange(); });
}

void CAreaRangePage::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_MAX, m_fMax);
    plat::ddx::text(dx, IDC_MIN, m_fMin);
    plat::ddx::check(dx, IDC_AUTO_RANGE, m_bAutoRange);
    // A range that is empty, reversed or not finite would make the colour
    // mapping divide by zero and the gauge's ticks never end.
    if (dx.saveAndValidate() && !(std::isfinite(m_fMax) && std::isfinite(m_fMin) && m_fMax > m_fMin)) {
        // The failure is tied to the maximum's edit whichever limit is at fault; equal limits such
        // as 2 and 2 end here too. The message depends on tellsFailure, but the exchange fails
        // either way.
        dx.prepareEdit(IDC_MAX);
        if (dx.tellsFailure()) plat::messageBoxId(IDS_RANGE_INVALID, plat::mb::Ok | plat::mb::IconExclamation);
        dx.fail();
    }
}

bool CAreaRangePage::onInitDialog() {
    plat::PropertyPage::onInitDialog();
    const u16 mask = 0x33;   // digits, minus, point, e and E
    m_MaxEdit.SubclassDlgItem(IDC_MAX, this, mask);
    m_MinEdit.SubclassDlgItem(IDC_MIN, this, mask);
    // The values are in the base unit of what the view shows (m/s, not the
    // gauge's mm/s): said beside them.
    setItemText(IDC_MAX_UNIT, m_strUnit);
    setItemText(IDC_MIN_UNIT, m_strUnit);
    return true;
}

// The typed number is not read here, since half-typed text such as a lone minus is no valid value
// yet. OnApplyNow reads it later through updateData.
void CAreaRangePage::OnChangeValue() {
    // Typing a range of one's own ends the automatic one.
    checkItem(IDC_AUTO_RANGE, 0);
    m_bAutoRange = false;
    setModified(true);
}

void CAreaRangePage::OnAutoRange() {
    // Switching the box off writes the automatic limits as well, so a range of one's own starts
    // from them.
    m_bAutoRange = isItemChecked(IDC_AUTO_RANGE) != 0;
    m_fMax = m_fAutoMax;
    m_fMin = m_fAutoMin;
    // Written without notifications: the edits' changes must not clear the
    // check box just clicked.
    updateData(false);
    setModified(true);
}

// ---- 3D Mesh

CAreaMeshPage::CAreaMeshPage() : PropertyPage(IDD) {
    for (int id : {IDC_ROTATION, IDC_TILT, IDC_SIZE}) onEditChange(id, [this] { OnChangeValue(); });
    // 1182 and 1185 are the first buttons of the two radio groups in doDataExchange; every button
    // is listed, because each one has to trigger an apply.
    for (int id : {1182, 1183, 1184, 1185, 1186, IDC_COORDINATE}) onClicked(id, [this] { OnChangeValue(); });
}

void CAreaMeshPage::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_ROTATION, m_nRotation);
    plat::ddv::minMaxInt(dx, m_nRotation, 0, 90);
    plat::ddx::text(dx, IDC_TILT, m_nTilt);
    plat::ddv::minMaxInt(dx, m_nTilt, 0, 100);
    plat::ddx::text(dx, IDC_SIZE, m_nSize);
    // Each change is applied at once, so typing 100 passes through 1 and 10. The lower limit lets
    // these through, although the spin button goes no lower than 50.
    plat::ddv::minMaxInt(dx, m_nSize, 1, 200);
    plat::ddx::check(dx, IDC_COORDINATE, m_bCoordinate);
    plat::ddx::radio(dx, IDC_LINE_FIRST, m_nLineColor);
    plat::ddx::radio(dx, IDC_FILL_FIRST, m_nFill);
}

bool CAreaMeshPage::onInitDialog() {
    plat::PropertyPage::onInitDialog();
    m_RotationEdit.SubclassDlgItem(IDC_ROTATION, this, numedit::Digit);
    m_TiltEdit.SubclassDlgItem(IDC_TILT, this, numedit::Digit);
    m_SizeEdit.SubclassDlgItem(IDC_SIZE, this, numedit::Digit);
    return true;
}

bool CAreaMeshPage::onSetActive() {
    SetSpinRange(*this, IDC_ROTATION_SPIN, 0, 90);
    SetSpinRange(*this, IDC_TILT_SPIN, 0, 100);
    SetSpinRange(*this, IDC_SIZE_SPIN, 50, 200);
    return true;
}

// A value outside its limits stops in the sheet's OnApplyNow, and the view is not told.
void CAreaMeshPage::OnChangeValue() { PostApply(*this); }

// ---- Isolines

CAreaIsoPage::CAreaIsoPage() : PropertyPage(IDD) {
    onEditChange(IDC_ISOLINES, [this] { OnChangeCount(); });
}

void CAreaIsoPage::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_ISOLINES, m_nIsolines);
    // m_nIsolines starts at 0, below this range, so it needs a real count before the page is
    // checked.
    plat::ddv::minMaxInt(dx, m_nIsolines, 1, 60);
}

bool CAreaIsoPage::onInitDialog() {
    plat::PropertyPage::onInitDialog();
    m_CountEdit.SubclassDlgItem(IDC_ISOLINES, this, numedit::Digit);
    return true;
}

bool CAreaIsoPage::onSetActive() {
    SetSpinRange(*this, IDC_ISOLINES_SPIN, 1, 60);
    return true;
}

void CAreaIsoPage::OnChangeCount() { PostApply(*this); }

// ---- the sheet

CAreaPropSheet::CAreaPropSheet(const std::string& caption, plat::Window* parent, int startPage, unsigned pageMask,
                               plat::Window* view)
    : PropertySheet(caption, parent, startPage, kScriptId), m_nPageMask(pageMask), m_pView(view) {
    // The mask decides the position of a page: with mask 0x5 the 3D Mesh page is the second one,
    // with 0x7 the third. startPage has to be chosen to match.
    if (pageMask & PAGE_GENERAL) addPage(&m_GeneralPage);
    if (pageMask & PAGE_RANGES) addPage(&m_RangePage);
    if (pageMask & PAGE_MESH) addPage(&m_MeshPage);
    if (pageMask & PAGE_ISOLINES) addPage(&m_IsoPage);
    showApplyButton(true);
}

CAreaPropSheet::~CAreaPropSheet() {
    // The pages are members: they go before the base sheet, which must no
    // longer hold them by then.
    if (isCreated()) destroy();
    while (pageCount() > 0) removePage(0);
}

bool CAreaPropSheet::OnApplyNow() {
    plat::PropertyPage* active = activePage();
    // Only the active page is read; the other pages keep what their members already hold. On a
    // failed check the view hears nothing.
    if (!active || !active->updateData(true)) return false;
    if (m_pView) m_pView->send(kApplyProperties, 0, 0);
    return true;
}

plat::LResult CAreaPropSheet::windowProc(u32 message, plat::WParam wParam, plat::LParam lParam) {
    // The 3D Mesh and Isolines pages post Apply Now on every change.
    if (message == plat::msg::Command && (wParam & 0xFFFF) == plat::PropertySheet::kApplyNow) {
        // The base class does not see the command after this, so one post causes one apply. The
        // result is dropped, as nobody waits for a posted message.
        OnApplyNow();
        return 0;
    }
    return PropertySheet::windowProc(message, wParam, lParam);
}
