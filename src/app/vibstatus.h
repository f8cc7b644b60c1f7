#pragma once
// CVibStatusWnd: the acquisition status pane, a window laid over a pane of
// the main frame's status bar. It tells, in white on dark red, why the
// acquisition waits or which input is over-ranged, and is an empty grey field
// otherwise. The scan engine writes its flags through the four setters.
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/window.h"

class CVibStatusWnd : public plat::Window {
public:
    enum : int {
        kOverrangeA = 0x01,
        kOverrangeB = 0x02,
        kOverrangeVib = 0x04,
        kOverrangeLockIn = 0x08,
        kInvalidFrames = 0x10,
        kBoardBits = 0x1B,   // what SetBoardStatus replaces
    };

    CVibStatusWnd();

    // Each setter repaints only when the value really changes.
    void SetBoardStatus(int bits);   // replaces 0x01, 0x02, 0x08 and 0x10; leaves 0x04
    void SetVibOverrange(bool on);
    void SetWaitingForTrigger(bool on);
    void SetWaitingForGate(bool on);

    // The font the text is written in (the status bar's, given at creation).
    void SetFont(const plat::ControlFont& font);
    const plat::ControlFont& GetFont() const { return m_Font; }

    int GetStatusBits() const { return m_nStatus; }
    bool IsWaitingForTrigger() const { return m_bWaitTrigger != 0; }
    bool IsWaitingForGate() const { return m_bWaitGate != 0; }

    // The text the pane shows (empty: the plain face colour), 25 blanks included.
    static std::string StatusText(int bits, bool waitingForTrigger, bool waitingForGate);

    static constexpr plat::ColorRef kTextColor = plat::rgb(255, 255, 255);
    static constexpr plat::ColorRef kBackColor = plat::rgb(128, 0, 0);

protected:
    void onPaint(plat::Dc& dc) override;
    bool onEraseBackground(plat::Dc& dc) override { return true; }

private:
    plat::ColorRef m_crFace;
    plat::ControlFont m_Font;
    int m_nStatus = 0;
    int m_bWaitTrigger = 0;
    int m_bWaitGate = 0;
};
