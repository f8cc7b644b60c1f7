#pragma once
// CSplashWnd: the start-up window. A borderless window over the main frame
// shows the product picture with the program's version texts written over
// it; it disappears after 4 seconds or at the first key press or mouse click.
// While it is up the colour palettes leave the picture's own palette realised.
#include "common/dib.h"
#include "common/dibpal.h"
#include "platform/ui/window.h"

class CSplashWnd : public plat::Window {
public:
    static constexpr u32 kTimerId = 1;
    static constexpr u32 kShowMs = 4000;

    static void EnableSplashScreen(bool enable);
    static bool IsSplashEnabled();
    static void ShowSplashScreen(plat::Window* parent);
    static void HideSplashScreen();
    // Sees input first: any key or button hides the splash; a click inside
    // it (or a key while the cursor is over it) is swallowed.
    static bool PreTranslateAppMessage(u32 message, plat::Point screen);
    // The one splash window, or null.
    static CSplashWnd* Current();

    bool Create(plat::Window* parent);
    const CDIB& Picture() const { return m_dib; }

protected:
    CSplashWnd();
    ~CSplashWnd() override;
    bool onCreate() override;
    void onPaint(plat::Dc& dc) override;
    bool onEraseBackground(plat::Dc& dc) override { return true; }
    void onTimer(u32 timerId) override;
    void onFinalDestroy() override;

private:
    CDIB m_dib;
    CDIBPal m_pal;
};
