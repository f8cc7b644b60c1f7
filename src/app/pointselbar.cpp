/*
 * Turns the two grid-size boxes of the tool bar into calls of onApply. For each axis the bar keeps
 * the size last passed on and a flag telling whether the box's text is settled. windowProc sends
 * the boxes' notifications to the handlers: list choices and typed sizes within range apply at
 * once, while other text stays open until killFocus corrects it. A click on the bar settles open
 * text first. SetGridSize works the other way, writing the boxes without calling onApply.
 */
#include "app/pointselbar.h"

#include <climits>

#include "app/resource.h"
#include "platform/base/text.h"
#include "resources/mainframe_res.h"

namespace {

// The boxes sit this far below the top of their row.
constexpr int kBoxDrop = 3;

// The desktop's default font of controls (the stock GUI font).
plat::ControlFont GuiFont() {
    plat::ControlFont f;
    f.createIndirect(plat::makeLogFont("MS Sans Serif", -11));
    return f;
}

} // namespace

CPointSelBar::CPointSelBar() = default;
CPointSelBar::~CPointSelBar() = default;

bool CPointSelBar::Create(plat::FrameWindow& parent) {
    if (!create(parent, res::toolbar(IDR_POINT_SELECTION), plat::DockSide::Top, 0xE800)) return false;
    // Floating, the bar has no close box: it comes and goes with the
    // scanning-area definition.
    setCloseBox(false);
    WrapInTwoColumns();
    const plat::ControlFont font = GuiFont();
    // Each box covers the button that carries its command id, so that id must exist in the tool
    // bar resource. The same number becomes the box's child id, by which windowProc tells X from
    // Y.
    for (auto [box, id] : {std::pair{&m_wndX, ID_GRID_SIZE_X}, std::pair{&m_wndY, ID_GRID_SIZE_Y}}) {
        if (!box->create(this, plat::Rect(0, 0, 50, 22), plat::ws::Child | plat::ws::Visible, int(id))) return false;
        box->setFont(font);
        // Offers the powers of two 2, 4, 8 up to 512, nine entries; other sizes in that range can
        // still be typed.
        for (int n = 2; n <= kMaxGridSize; n *= 2) box->addString(std::to_string(n));
        hostWindow(commandToIndex(id), *box, kBoxDrop);
    }
    // The lookup goes by child id, so both boxes must have been created by now.
    m_editX.SubclassDlgItem(ID_GRID_SIZE_X, this, numedit::Digit);
    m_editY.SubclassDlgItem(ID_GRID_SIZE_Y, this, numedit::Digit);
    return true;
}

void CPointSelBar::WrapInTwoColumns() {
    for (int i = 0; i < buttonCount(); ++i) setButtonWrap(i, i % 2 == 1);
}

// Reads leading digits and stops at the first other character: "12a4" gives 12, "a12" gives 0.
// Checking against INT_MAX after each digit keeps v small enough that the next multiplication
// cannot overflow 64 bits.
int CPointSelBar::ParseGridText(const std::string& text) {
    long long v = 0;
    bool any = false;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        any = true;
        v = v * 10 + (c - '0');
        if (v > INT_MAX) return INT_MAX;
    }
    return any ? int(v) : 0;
}

int CPointSelBar::GetGridX() const { return ParseGridText(m_wndX.windowText()); }
int CPointSelBar::GetGridY() const { return ParseGridText(m_wndY.windowText()); }

// While m_bWriting is set, windowProc runs no handler, so writing the texts cannot send a
// half-updated pair to onApply. The sizes are taken as given, without a range check.
void CPointSelBar::SetGridSize(int nx, int ny) {
    m_bWriting = true;
    m_wndX.setWindowText(plat::formatC("%i", nx));
    m_wndY.setWindowText(plat::formatC("%i", ny));
    m_bWriting = false;
    m_nx = nx;
    m_ny = ny;
    m_bXCommitted = m_bYCommitted = true;
}

// Calling an empty std::function would throw, so an unconnected bar skips the call; the handlers
// still record the size as applied.
void CPointSelBar::apply(int nx, int ny) {
    if (onApply) onApply(nx, ny);
}

void CPointSelBar::OnSelChangeGridX() {
    const int sel = m_wndX.getCurSel();
    // Takes the text from the list, because the edit field may not show the new choice yet during
    // this notification. Without a selection the first entry, 2, counts.
    const int value = ParseGridText(m_wndX.getLBText(sel < 0 ? 0 : sel));
    if (value != m_nx) {
        apply(value, GetGridY());
        m_nx = value;
        m_bXCommitted = true;
    }
}

void CPointSelBar::OnSelChangeGridY() {
    const int sel = m_wndY.getCurSel();
    const int value = ParseGridText(m_wndY.getLBText(sel < 0 ? 0 : sel));
    if (value != m_ny) {
        apply(GetGridX(), value);
        m_ny = value;
        m_bYCommitted = true;
    }
}

// Runs on each keystroke. Typing 128 over an applied 64 leaves "1" open because it is below 2,
// then applies 12 and then 128. Text equal to the applied size is also left open, and killFocus
// later settles it without applying anything.
void CPointSelBar::OnEditChangeGridX() {
    const int value = GetGridX();
    if (value == m_nx || value < 2 || value > kMaxGridSize) {
        m_bXCommitted = false;
        return;
    }
    apply(value, GetGridY());
    m_nx = value;
    m_bXCommitted = true;
}

void CPointSelBar::OnEditChangeGridY() {
    const int value = GetGridY();
    if (value == m_ny || value < 2 || value > kMaxGridSize) {
        m_bYCommitted = false;
        return;
    }
    apply(GetGridX(), value);
    m_ny = value;
    m_bYCommitted = true;
}

// Settles one axis, with applied and committed referring to that axis's members. Empty text parses
// as 0 and becomes 2, and 900 becomes 512; after such a correction the box gets the focus back. A
// size already applied while typing is not sent again.
void CPointSelBar::killFocus(plat::ComboBox& box, int& applied, bool& committed, bool isX) {
    int value = ParseGridText(box.windowText());
    if (value < 2 || value > kMaxGridSize) {
        value = value < 2 ? 2 : kMaxGridSize;
        // Writing the corrected text must not apply it a second time.
        m_bWriting = true;
        box.setWindowText(plat::formatC("%i", value));
        m_bWriting = false;
        box.setFocus();
    }
    if (value != applied) {
        if (isX) apply(value, GetGridY());
        else apply(GetGridX(), value);
        applied = value;
    }
    committed = true;
}

void CPointSelBar::OnKillFocusGridX() { killFocus(m_wndX, m_nx, m_bXCommitted, true); }
void CPointSelBar::OnKillFocusGridY() { killFocus(m_wndY, m_ny, m_bYCommitted, false); }

plat::LResult CPointSelBar::windowProc(u32 message, plat::WParam wParam, plat::LParam lParam) {
    // A nonzero lParam marks a command sent by a control; menu and accelerator commands carry 0
    // and go on to the base class.
    if (message == plat::msg::Command && lParam != 0 && !m_bWriting) {
        const int id = plat::notifyId(wParam);
        const u32 code = plat::notifyCode(wParam);
        if (id == int(ID_GRID_SIZE_X) || id == int(ID_GRID_SIZE_Y)) {
            const bool x = id == int(ID_GRID_SIZE_X);
            if (code == plat::notify::SelChange) x ? OnSelChangeGridX() : OnSelChangeGridY();
            else if (code == plat::notify::EditChange) x ? OnEditChangeGridX() : OnEditChangeGridY();
            else if (code == plat::notify::KillFocus) x ? OnKillFocusGridX() : OnKillFocusGridY();
            return 0;
        }
    }
    return plat::ToolBar::windowProc(message, wParam, lParam);
}

void CPointSelBar::onLButtonDown(u32 flags, plat::Point p) {
    // The first click after an unfinished entry only completes it.
    if (!m_bXCommitted) {
        OnKillFocusGridX();
        return;
    }
    if (!m_bYCommitted) {
        OnKillFocusGridY();
        return;
    }
    plat::ToolBar::onLButtonDown(flags, p);
}
