/*
 * Lays out sixteen items, draws them and turns mouse and timer events into beam steps and focus
 * commands, sent through the functions in Services. LayoutButtons fills the item rectangles that
 * sizing, hit testing, painting and the gauge's position all read, so it has to run first, as
 * Create does. A press starts a hold: m_bHeld lasts until the release or the loss of the mouse,
 * while m_bRepeating drops whenever the pointer slides off and the timer is stopped. m_nHeldButton
 * keeps where the hold began and so decides between beam and focus, and m_nPressed follows the
 * pointer during a beam hold.
 */
#include "app/beamctrl.h"

#include <algorithm>

#include "app/tav.h"
#include "platform/base/text.h"
#include "platform/ui/picture.h"
#include "platform/ui/modal.h"

namespace {

constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;
constexpr int kMargin = 2;
constexpr int kPaneRowHeight = 18;   // item height of a pane row
constexpr int kPaneDrop = 10;        // panes and gauge sit this far below their item's top
constexpr int kPaneWidth = 70;
constexpr int kGaugeWidth = 68;
constexpr int kGaugeHeight = 10;
constexpr int kSeparatorWidth = 6;

// Widths of the separators that hold the panes and the gauge.
constexpr int kPaneSeparatorWidth = 12;
constexpr int kGaugeSeparatorWidth = 10;

constexpr const char* kFontFace = "MS Sans Serif";

} // namespace

// An entry's position is the item index used throughout: 0 to 8 are the move buttons, 9 to 11 the
// panes and the gauge, 13 and 15 the focus buttons. Reordering them would break isMove, the wrap
// list and the direction passed to stepBeam.
const std::array<u32, CBeamCtrlBar::kItemCount> CBeamCtrlBar::kItemIds = {
    0x80B6, 0x80B7, 0x80B8, 0x80B9, 0x80BA, 0x80BB, 0x80BC, 0x80BD, 0x80BE,
    0x80F0, 0x80F1, 0x80EF, 0, 0x80C2, 0, 0x80C1};

// Each function looks the application up when it is called, so a bar without one does nothing and
// reads measure state 0, which does not block the move buttons.
CBeamCtrlBar::Services CBeamCtrlBar::AppServices() {
    Services s;
    s.stepBeam = [](int direction, int n) {
        if (CTavApp* a = TavApp()) a->StepBeam(direction, n);
    };
    s.focusCommand = [](int command) {
        if (CTavApp* a = TavApp()) a->FocusCommand(command);
    };
    s.blockIdle = [](bool block) {
        if (CTavApp* a = TavApp()) a->BlockIdle(block);
    };
    s.measureState = [] {
        const CTavApp* a = TavApp();
        return a ? a->MeasureState : 0;
    };
    s.refresh = [] {
        if (CTavApp* a = TavApp()) a->onIdle(-1);
    };
    return s;
}

CBeamCtrlBar::CBeamCtrlBar() : CBeamCtrlBar(AppServices()) {}

CBeamCtrlBar::CBeamCtrlBar(Services services) : m_svc(std::move(services)) {
    m_enabled.fill(true);
    m_checked.fill(false);
}

CBeamCtrlBar::~CBeamCtrlBar() {
    detach();
    // Destroying the window here, while the object is still a CBeamCtrlBar, lets onDestroy reach
    // this class's override.
    if (isCreated()) destroy();
}

void CBeamCtrlBar::onDestroy() {
    killTimer(kMoveTimer);
    killTimer(kFocusTimer);
    detach();
}

bool CBeamCtrlBar::Create(plat::FrameWindow& parent) {
    // calcFixedLayout measures the item rectangles, so they must be set before the size is asked
    // for.
    LayoutButtons();
    const plat::Size size = calcFixedLayout(true);
    if (!create(&parent, plat::Rect(0, 0, size.cx, size.cy), plat::ws::Child | plat::ws::Visible, 0xE800))
        return false;
    setBackground(plat::sysColor(plat::SysColor::BtnFace));
    // Its buttons, pictures and angles are drawn sharp at 200 % too.
    setPaintsAtScreenScale(true);
    if (!m_wndGauge.create(this, plat::Rect(-kGaugeWidth, -kGaugeHeight, 0, 0), plat::ws::Child,
                           int(kItemIds[kGauge])))
        return false;
    m_wndGauge.m_nMax = kGaugeMax;
    m_wndGauge.setPaintsAtScreenScale(true);
    // The gauge keeps its size; it moves under its item.
    const plat::Rect g = m_itemRects[kGauge];
    // The gauge was created hidden and outside the visible area. Its item starts at (2, 86), so it
    // ends up at 2 to 70 across and 96 to 106 down.
    m_wndGauge.setWindowPos(plat::Rect(g.left, g.top + kPaneDrop, g.left + kGaugeWidth, g.top + kPaneDrop + kGaugeHeight));
    m_wndGauge.show(true);
    // Every item names its command for the tool tip and the status-bar prompt;
    // the angles show in panes wider than their items.
    setCommandAt([this](plat::Point p) {
        // The panes are tested by their drawn rectangles, which start below the move buttons and
        // so hide none of them. A separator yields id 0, the same as no item.
        for (int pane : {kXPane, kYPane}) {
            plat::Rect r;
            GetAnglePaneRect(pane, r);
            if (r.contains(p)) return kItemIds[std::size_t(pane)];
        }
        const int item = HitTestButton(p);
        return item < 0 ? 0u : kItemIds[std::size_t(item)];
    });
    m_wndGauge.setCommandAt([](plat::Point) { return kItemIds[kGauge]; });
    attach(parent, plat::DockSide::Top);
    return true;
}

// The wrap flags give three rows of three move buttons, one row per pane and
// the gauge, and the focus buttons below; the item rectangles follow them.
void CBeamCtrlBar::LayoutButtons() {
    m_wrap.fill(false);
    for (int i : {2, 5, 8, kXPane, kYPane, kGauge}) m_wrap[std::size_t(i)] = true;
    int x = kMargin, y = kMargin;
    for (int i = 0; i < kItemCount; ++i) {
        const bool pane = i == kXPane || i == kYPane || i == kGauge;
        const bool separator = kItemIds[std::size_t(i)] == 0;
        const int w = pane ? (i == kGauge ? kGaugeSeparatorWidth : kPaneSeparatorWidth)
                           : separator ? kSeparatorWidth : kButtonWidth;
        // A pane's item starts high enough for its content to sit 10 pixels lower.
        const int top = pane ? y - kPaneDrop + 4 : y;
        const int h = pane ? kPaneRowHeight : kButtonHeight;
        m_itemRects[std::size_t(i)] = plat::Rect(x, top, x + w, top + h);
        if (m_wrap[std::size_t(i)]) {
            x = kMargin;
            // Pane rows start 6 pixels above y and are 18 high, so each moves y on by 12: from 68
            // below the move buttons to 80, 92 and 104.
            y = top + h;
            // The gauge itself reaches down to 106, past its item's end at 104; the extra 10 put
            // the focus row at 114, clear of it.
            if (i == kGauge) y += kPaneDrop;
        } else {
            x += w;
        }
    }
}

plat::Size CBeamCtrlBar::calcFixedLayout(bool) {
    // The panes are drawn wider than their items, so their right edge of 72 is the starting value;
    // three buttons reach only 71. With the margins the bar is 74 by 138.
    int right = kMargin + kPaneWidth, bottom = 0;
    for (const plat::Rect& r : m_itemRects) {
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
    }
    return {right + kMargin, bottom + kMargin};
}

int CBeamCtrlBar::HitTestButton(plat::Point p) const {
    // The first match wins. The X pane's item starts at 62 and overlaps the last move row, which
    // ends at 68, so the lower index gives that strip to the button.
    for (int i = 0; i < kItemCount; ++i)
        if (m_itemRects[std::size_t(i)].contains(p)) return i;
    return -1;
}

void CBeamCtrlBar::GetAnglePaneRect(int index, plat::Rect& rect) const {
    rect = m_itemRects[std::size_t(index)];
    rect.offset(0, kPaneDrop);
    rect.right = rect.left + kPaneWidth;
}

void CBeamCtrlBar::SetSignalLevel(int level) {
    // A level above the gauge's maximum leaves the last value standing.
    if (level <= m_wndGauge.m_nMax) m_wndGauge.m_nValue = level;
    if (m_wndGauge.isCreated()) m_wndGauge.invalidate(false);
    if (isCreated()) invalidate(false);
    ++m_nPaints;
}

void CBeamCtrlBar::SetBeamAngles(const float angles[2]) {
    // The angles are kept even before the window exists, so the first paint shows them.
    m_fAngles[0] = angles[0];
    m_fAngles[1] = angles[1];
    if (!isCreated()) return;
    for (int i : {kXPane, kYPane}) {
        plat::Rect r;
        GetAnglePaneRect(i, r);
        invalidateRect(r, false);
    }
}

void CBeamCtrlBar::SetFocusCommand(int command) {
    // Repeats are dropped, so the focus timer can ask for the same command on every tick and the
    // service hears only changes. The initial kNoFocusCommand (5) matches no command sent here,
    // which lets the first one through.
    if (command == m_nLastFocus) return;
    m_nLastFocus = command;
    if (m_svc.focusCommand) m_svc.focusCommand(command);
}

// A false return comes after the message box has closed; the caller then has to take back the hold
// flags it set.
bool CBeamCtrlBar::startTimer(u32 id, u32 ms) {
    if (setTimer(id, ms)) return true;
    plat::messageBoxId(IDS_TIMER_FAILED, plat::mb::Ok | plat::mb::IconExclamation);
    return false;
}

void CBeamCtrlBar::refresh() {
    if (m_svc.refresh) m_svc.refresh();
    if (isCreated()) invalidate(false);
}

void CBeamCtrlBar::OnLButtonDown(plat::Point p) {
    m_nPressed = HitTestButton(p);
    if (isMove(m_nPressed)) {
        // During an area scan the beam belongs to the scan.
        if (m_svc.measureState && m_svc.measureState() == 2) {
            m_nPressed = -1;
            return;
        }
        m_nHeldButton = m_nPressed;
        // The press itself makes one single step, so a click too short for a timer tick still
        // moves the beam.
        if (m_svc.stepBeam) m_svc.stepBeam(m_nPressed, 1);
        m_bHeld = true;
        if (!startTimer(kMoveTimer, kMovePeriodMs)) {
            m_bHeld = false;
            return;
        }
        m_bRepeating = true;
        m_nTicks = 0;
        // The mouse is captured and idle work blocked only once the timer runs, so the early
        // return above has neither to undo.
        setCapture();
        if (m_svc.blockIdle) m_svc.blockIdle(true);
        refresh();
    } else if (isFocus(m_nPressed)) {
        m_nHeldButton = m_nPressed;
        SetFocusCommand(m_nPressed == kFocusMinus ? 1 : 3);
        m_bHeld = m_bRepeating = true;
        if (!startTimer(kFocusTimer, kFocusPeriodMs)) {
            m_bHeld = m_bRepeating = false;
            return;
        }
        m_nTicks = 0;
        setCapture();
        if (m_svc.blockIdle) m_svc.blockIdle(true);
        refresh();
    }
}

void CBeamCtrlBar::OnTimer(u32 id) {
    if (id == kMoveTimer && m_bHeld) {
        // Speed rises by one every 20 ticks: ticks 0 to 19 give 1, tick 20 gives 2, and from tick
        // 180 it stays at 10.
        m_nSpeed = std::min(m_nTicks / 20 + 1, 10);
        if (m_svc.stepBeam) m_svc.stepBeam(m_nPressed, m_nSpeed);
        ++m_nTicks;
    } else if (id == kFocusTimer && m_bHeld) {
        // The timer is stopped and set again after the command, so the next period starts only
        // when the command has returned.
        killTimer(kFocusTimer);
        ++m_nTicks;
        const bool minus = m_nHeldButton == kFocusMinus;
        // The count was raised just before, so ticks 1 to 16 send 1 or 3 and tick 17 switches to 0
        // or 4.
        if (m_nTicks < kFocusFastTick) SetFocusCommand(minus ? 1 : 3);
        else SetFocusCommand(minus ? 0 : 4);
        setTimer(kFocusTimer, kFocusPeriodMs);
    }
}

void CBeamCtrlBar::OnMouseMove(plat::Point p) {
    if (!m_bHeld) return;
    const int h = HitTestButton(p);
    const bool focusHold = isFocus(m_nHeldButton);
    if (m_bRepeating && focusHold) {
        // Leaving the button sends command 2 but keeps the hold, so coming back can resume it.
        if (h != m_nHeldButton) {
            m_bRepeating = false;
            killTimer(kFocusTimer);
            SetFocusCommand(2);
            refresh();
        }
    } else if (m_bRepeating) {
        // The centre pauses a hold that moves in a direction, but a hold begun on the centre goes
        // on while the pointer stays there.
        if (h == -1 || (h == kCentre && m_nPressed != kCentre)) {
            m_nPressed = -1;
            m_bRepeating = false;
            killTimer(kMoveTimer);
            refresh();
        } else if (h != m_nPressed) {
            m_nPressed = h;
            refresh();
        }
    } else if (focusHold) {
        // No command is sent here; the next timer tick sends it, at the rate the tick count has
        // reached.
        if (h == m_nHeldButton) {
            m_bRepeating = true;
            refresh();
            if (!startTimer(kFocusTimer, kFocusPeriodMs)) m_bRepeating = false;
        }
    } else if (h != -1 && h != kCentre) {
        // The tick count is not reset by a pause: after 40 ticks the beam resumes at speed 3.
        m_bRepeating = true;
        m_nPressed = h;
        refresh();
        if (!startTimer(kMoveTimer, kMovePeriodMs)) m_bRepeating = false;
    }
}

void CBeamCtrlBar::endHold() {
    // m_nPressed may be -1 by now, so the button the hold began on decides which timer to stop and
    // whether to send command 2.
    if (isFocus(m_nHeldButton)) {
        killTimer(kFocusTimer);
        SetFocusCommand(2);
    } else {
        killTimer(kMoveTimer);
    }
    m_bRepeating = m_bHeld = false;
    m_nPressed = -1;
    m_nHeldButton = -1;
}

void CBeamCtrlBar::OnLButtonUp() {
    if (!m_bHeld) return;
    // Ending the hold before the capture is released clears m_bHeld, so a capture notice caused by
    // the release finds nothing to end and idle work is unblocked once.
    endHold();
    m_bEnding = true;
    releaseCapture();
    m_bEnding = false;
    if (m_svc.blockIdle) m_svc.blockIdle(false);
    refresh();
}

void CBeamCtrlBar::OnCaptureChanged() {
    if (!m_bHeld || m_bEnding) return;
    endHold();
    if (m_svc.blockIdle) m_svc.blockIdle(false);
    refresh();
}

void CBeamCtrlBar::updateCommandUi() {
    const bool scanning = m_svc.measureState && m_svc.measureState() == 2;
    for (int i = 0; i < kItemCount; ++i) {
        const std::size_t k = std::size_t(i);
        if (isMove(i)) {
            m_enabled[k] = !scanning;
            // The mark follows the pointer from one move button to the next, and goes out during a
            // pause because m_nPressed is then -1.
            m_checked[k] = m_bHeld && m_nPressed == i;
        } else if (isFocus(i)) {
            m_enabled[k] = true;
            // A focus hold leaves m_nPressed alone when the pointer slides off, so m_bRepeating
            // has to clear the mark.
            m_checked[k] = m_bHeld && m_bRepeating && m_nHeldButton == i;
        }
    }
    if (isCreated()) invalidate(false);
}

// --- painting ---------------------------------------------------------------------

namespace {

constexpr int kPictureSize = 16;

} // namespace

void CBeamCtrlBar::drawButton(plat::Dc& dc, int index) const {
    const plat::Rect r = m_itemRects[std::size_t(index)];
    const bool down = m_checked[std::size_t(index)];
    const plat::ColorRef light = plat::rgb(255, 255, 255), dark = plat::rgb(128, 128, 128);
    const plat::ColorRef face = down ? plat::rgb(224, 224, 224) : plat::sysColor(plat::SysColor::BtnFace);
    dc.fillRect(r, face);
    // The left and top edges take one colour, the right and bottom the other; swapping them makes
    // the button look pressed in.
    dc.setPen(down ? dark : light);
    dc.moveTo({r.left, r.bottom - 1});
    dc.lineTo({r.left, r.top});
    dc.lineTo({r.right - 1, r.top});
    dc.setPen(down ? light : dark);
    dc.lineTo({r.right - 1, r.bottom - 1});
    dc.lineTo({r.left, r.bottom - 1});
    // The move arrows, the centre and the focus pictures; a pressed button's
    // picture moves down and right by one pixel.
    const int icon = plat::toolPictureIcon(kItemIds[std::size_t(index)], kPictureSize, face, m_enabled[std::size_t(index)]);
    // A 16-pixel picture in a 23 by 22 button sits 3 pixels in from the left and top, or 4 when
    // pressed.
    const int shift = down ? 1 : 0;
    dc.drawIcon({r.left + (r.width() - kPictureSize) / 2 + shift, r.top + (r.height() - kPictureSize) / 2 + shift}, icon);
}

void CBeamCtrlBar::onPaint(plat::Dc& dc) {
    ++m_nPaints;
    dc.fillRect(clientRect(), plat::sysColor(plat::SysColor::BtnFace));
    for (int i = 0; i < kItemCount; ++i)
        if (isMove(i) || isFocus(i)) drawButton(dc, i);
    dc.setFont(kFontFace, -11, 400);
    dc.setTextColor(plat::sysColor(plat::SysColor::BtnText));
    dc.setBkTransparent(true);
    // (+ 0.0 shows a negative zero angle as 0.000)
    for (int i : {kXPane, kYPane}) {
        plat::Rect r;
        GetAnglePaneRect(i, r);
        dc.fillRect(r, plat::sysColor(plat::SysColor::BtnFace));
        dc.setTextAlign(plat::ta::Left | plat::ta::Top);
        dc.textOut({r.left + 5, r.top}, i == kXPane ? "X:" : "Y:");
        dc.setTextAlign(plat::ta::Right | plat::ta::Top);
        dc.textOut({r.right - 5, r.top}, plat::formatC("   %2.3f\xC2\xB0", double(m_fAngles[i == kXPane ? 0 : 1]) + 0.0));
    }
}
