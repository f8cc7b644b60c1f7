/*
 * Keeps the reasons for a stalled or over-ranged acquisition as flags and paints them as one line
 * of text. The setters change separate parts of the state and only invalidate the window; the text
 * is built from the flags when onPaint runs. When several reasons hold, StatusText lets waiting
 * for the gate win, then waiting for the trigger, then invalid frames, and names over-ranges last.
 */
#include "app/vibstatus.h"

#include "platform/ui/control.h"

CVibStatusWnd::CVibStatusWnd() : m_crFace(plat::sysColor(plat::SysColor::BtnFace)) {}

void CVibStatusWnd::SetBoardStatus(int bits) {
    // The vibrometer bit 0x04 has its own setter and must survive a board update: state 0x06 with
    // new bits 0x01 becomes 0x05.
    const int next = (m_nStatus & ~kBoardBits) | (bits & kBoardBits);
    if (next == m_nStatus) return;
    m_nStatus = next;
    invalidate(false);
}

void CVibStatusWnd::SetVibOverrange(bool on) {
    const int next = on ? (m_nStatus | kOverrangeVib) : (m_nStatus & ~kOverrangeVib);
    if (next == m_nStatus) return;
    m_nStatus = next;
    invalidate(false);
}

void CVibStatusWnd::SetWaitingForTrigger(bool on) {
    if (m_bWaitTrigger == int(on)) return;
    m_bWaitTrigger = on;
    invalidate(false);
}

void CVibStatusWnd::SetWaitingForGate(bool on) {
    if (m_bWaitGate == int(on)) return;
    m_bWaitGate = on;
    invalidate(false);
}

std::string CVibStatusWnd::StatusText(int bits, bool waitingForTrigger, bool waitingForGate) {
    if (bits == 0 && !waitingForTrigger && !waitingForGate) return {};
    std::string text;
    if (waitingForGate) {
        text = " Waiting for Gate";
    } else if (waitingForTrigger) {
        text = " Waiting for Trigger";
    } else if (bits & kInvalidFrames) {
        text = " Invalid Frames";
    } else if ((bits & (kOverrangeA | kOverrangeB | kOverrangeVib)) == (kOverrangeA | kOverrangeB | kOverrangeVib)) {
        text = " Overr. A & B & Vib.";
    } else {
        // The separator is empty before the first name only, so bits 0x0A give " Overrange B &
        // Lock-in".
        text = " Overrange ";
        const char* sep = "";
        for (const auto& [bit, name] : {std::pair{int(kOverrangeA), "A"}, std::pair{int(kOverrangeB), "B"},
                                        std::pair{int(kOverrangeVib), "Vib."}, std::pair{int(kOverrangeLockIn), "Lock-in"}}) {
            if (!(bits & bit)) continue;
            text += sep;
            text += name;
            sep = " & ";
        }
    }
    return text + std::string(25, ' ');
}

void CVibStatusWnd::SetFont(const plat::ControlFont& font) {
    m_Font = font;
    // The font may be set before the window exists; onPaint selects it later.
    if (isCreated()) invalidate(false);
}

void CVibStatusWnd::onPaint(plat::Dc& dc) {
    const plat::Rect r = clientRect();
    const std::string text = StatusText(m_nStatus, m_bWaitTrigger != 0, m_bWaitGate != 0);
    if (text.empty()) {
        dc.fillRect(r, m_crFace);
        return;
    }
    // The blanks colour the rest of the pane; what they leave is filled too.
    dc.fillRect(r, kBackColor);
    m_Font.select(dc);
    dc.setTextColor(kTextColor);
    dc.setBkColor(kBackColor);
    dc.setBkTransparent(false);
    dc.textOut({0, 0}, text);
}
