/*
 * Runs the start-up window from creation to teardown, with gSplash pointing to the one instance.
 * EnableSplashScreen must come first, because the flag starts out false and ShowSplashScreen then
 * does nothing. Once the window is up, an input filter watches for keys and clicks while a timer
 * limits its life; both end in HideSplashScreen. Every teardown of the shown window comes together
 * in onFinalDestroy, which restores the former filter and releases the deferred palettes.
 */
#include "app/splash.h"

#include <optional>
#include <string>

#include "app/tav.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/application.h"
#include "resources/bitmaps_pictures.h"

namespace {

bool gSplashEnabled = false;
CSplashWnd* gSplash = nullptr;
plat::InputFilter gPreviousFilter;
bool gFiltering = false;   // the splash's input filter is installed

// A point font of `tenths` tenths of a point on a 96-dpi screen.
plat::LogFont pointFont(const char* face, int tenths) {
    // There are 720 tenths of a point to the inch, and adding 360 rounds to the nearest pixel: 80
    // tenths give 8040 / 720, so -11, and 140 give -19. The negative sign asks for character
    // height, not cell height.
    return plat::makeLogFont(face, -(tenths * 96 + 360) / 720);
}

} // namespace

CSplashWnd::CSplashWnd() = default;

CSplashWnd::~CSplashWnd() {
    // Covers the window whose Create failed; after a normal teardown onFinalDestroy has already
    // cleared the pointer.
    if (gSplash == this) gSplash = nullptr;
}

void CSplashWnd::EnableSplashScreen(bool enable) { gSplashEnabled = enable; }
bool CSplashWnd::IsSplashEnabled() { return gSplashEnabled; }
CSplashWnd* CSplashWnd::Current() { return gSplash; }

void CSplashWnd::ShowSplashScreen(plat::Window* parent) {
    if (!gSplashEnabled || gSplash) return;
    gSplash = new CSplashWnd;
    if (!gSplash->Create(parent)) {
        delete gSplash;   // clears gSplash
        // The palettes were told to wait for the splash, so without one the wait has to be lifted
        // here.
        if (CTavApp* app = TavApp()) app->Palettes().SetRealizationDeferred(false);
        return;
    }
    // Paints now instead of waiting for the message loop.
    gSplash->updateNow();
    gPreviousFilter = plat::setInputFilter([](plat::Window&, u32 message, plat::Point screen) {
        return PreTranslateAppMessage(message, screen);
    });
    gFiltering = true;
}

void CSplashWnd::HideSplashScreen() {
    if (gSplash) gSplash->destroy();   // ends it (onFinalDestroy) and deletes it
}

void CSplashWnd::onFinalDestroy() {
    // However the window goes (its time, the first input, a close from the
    // desktop, its owner going), the palettes are realised from now on.
    if (gSplash == this) {
        // Cleared before the calls below, so code they reach finds no splash and cannot destroy it
        // a second time.
        gSplash = nullptr;
        if (gFiltering) plat::setInputFilter(std::move(gPreviousFilter));
        gFiltering = false;
        gPreviousFilter = nullptr;
        if (CTavApp* app = TavApp()) {
            app->Palettes().SetRealizationDeferred(false);
            app->Palettes().Realize();
            if (plat::Window* main = app->mainWindow()) main->updateNow();
        }
    }
    // Stays last: with auto-delete on, the base call may free this object.
    plat::Window::onFinalDestroy();
}

bool CSplashWnd::PreTranslateAppMessage(u32 message, plat::Point screen) {
    if (!gSplash) return false;
    switch (message) {
    case plat::msg::KeyDown:
    case plat::msg::LButtonDown:
    case plat::msg::RButtonDown:
    case plat::msg::MButtonDown: {
        // Read before hiding, which clears gSplash. Input outside this rectangle still hides the
        // splash but goes on to its target.
        const plat::Rect r = gSplash->windowRect();
        HideSplashScreen();
        return r.contains(screen);
    }
    default:
        return false;
    }
}

bool CSplashWnd::Create(plat::Window* parent) {
    if (!m_dib.LoadFromResource(res::IDB_SPLASH) || !m_pal.Create(&m_dib)) return false;
    plat::Rect r(0, 0, m_dib.GetWidth(), m_dib.GetHeight());
    if (parent) {
        // Centred over the frame (its screen rectangle).
        const plat::Rect p = parent->windowRect();
        // Half the difference in size goes on each side: a picture 400 wide over a frame 1000 wide
        // starts 300 from its left edge. A larger picture overhangs evenly.
        r = plat::Rect(plat::Point{p.left + (p.width() - r.width()) / 2, p.top + (p.height() - r.height()) / 2}, r.size());
    }
    return create(parent, r, plat::ws::Popup | plat::ws::Visible);
}

bool CSplashWnd::onCreate() {
    setAutoDelete(true);
    // If the timer cannot be set, creation fails, so no splash stays up without its time limit.
    return setTimer(kTimerId, kShowMs);
}

void CSplashWnd::onTimer(u32) { HideSplashScreen(); }

void CSplashWnd::onPaint(plat::Dc& dc) {
    // The picture's palette is needed for drawing; the former one is selected back at the end
    // because m_pal belongs to this window.
    const plat::Palette* old = dc.selectPalette(&m_pal);
    m_dib.Draw(dc, 0, 0);
    dc.setTextColor(plat::rgb(255, 255, 0));
    dc.setBkTransparent(true);
    const int w = m_dib.GetWidth(), h = m_dib.GetHeight();
    struct Line {
        const char* value;
        const char* face;
        int tenths;
        plat::Rect rect;
        bool centred;
    };
    const Line lines[] = {
        {"ProductName", "Times New Roman", 240, plat::Rect(0, 35, w, h), true},
        {"ProductVersion", "MS Serif", 140, plat::Rect(w - 175, h - 100, w, h), false},
        {"LegalCopyright", "MS Sans Serif", 80, plat::Rect(w - 175, h - 70, w, h), false},
        {"CompanyName", "MS Sans Serif", 80, plat::Rect(w - 175, h - 54, w, h), false},
        {"Comments", "MS Sans Serif", 80, plat::Rect(0, h - 22, w, h), true},
    };
    for (const Line& l : lines) {
        const std::optional<std::string> text = plat::versionValue(l.value);
        // A version text that is absent leaves its place empty; the other lines keep their
        // positions.
        if (!text) continue;
        dc.selectFont(pointFont(l.face, l.tenths));
        int x = l.rect.left;
        // A text 100 wide in a rectangle 400 wide starts at 150. Lines that are not centred start
        // at the rectangle's left edge.
        if (l.centred) x = l.rect.left + (l.rect.width() - dc.textExtent(*text).cx) / 2;
        dc.textOut({x, l.rect.top}, *text);
    }
    dc.selectPalette(old);
}
