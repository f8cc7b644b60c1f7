#pragma once
// CBeamCtrlBar: the small bar of the acquisition modes with which the user
// steers the laser beam by hand: a 3 x 3 block of move buttons (eight
// directions and the centre), two panes with the beam angles, a gauge of the
// vibrometer's signal level and two buttons for the focus motor of the laser
// head. A button acts while it is held: the first step on the press, further
// steps from a timer that speeds up the longer it is held; sliding onto
// another move button changes the direction. The bar draws its items itself
// (a tool bar's buttons would take the mouse away from the hold logic) and
// goes through the application's beam and focus commands.
#include <array>
#include <functional>

#include "common/ownercombo.h"
#include "platform/ui/bar.h"
#include "platform/ui/window.h"

class CBeamCtrlBar : public plat::Window, public plat::ControlBar {
public:
    static constexpr int kItemCount = 16;
    static constexpr int kCentre = 4;
    static constexpr int kXPane = 9, kYPane = 10, kGauge = 11, kFocusMinus = 13, kFocusPlus = 15;
    static constexpr int kGaugeMax = 40;
    static constexpr u32 kMoveTimer = 1, kFocusTimer = 2;
    static constexpr u32 kMovePeriodMs = 5, kFocusPeriodMs = 30;
    static constexpr int kFocusFastTick = 17;
    static constexpr int kNoFocusCommand = 5;
    static constexpr int IDS_TIMER_FAILED = 6004;
    // Command ids of the items in order (0: separator).
    static const std::array<u32, kItemCount> kItemIds;

    // What the bar reaches of the application; tests give their own.
    struct Services {
        std::function<void(int direction, int n)> stepBeam;
        std::function<void(int command)> focusCommand;
        std::function<void(bool block)> blockIdle;
        std::function<int()> measureState;
        // One forced update pass (the application's idle handler, count -1).
        std::function<void()> refresh;
    };
    // The application's services (CTavApp).
    static Services AppServices();

    CBeamCtrlBar();
    explicit CBeamCtrlBar(Services services);
    ~CBeamCtrlBar() override;

    bool Create(plat::FrameWindow& parent);

    void SetSignalLevel(int level);
    void SetBeamAngles(const float angles[2]);
    int HitTestButton(plat::Point p) const;
    void LayoutButtons();
    void GetAnglePaneRect(int index, plat::Rect& rect) const;
    void SetFocusCommand(int command);
    plat::Rect ItemRect(int index) const { return m_itemRects[std::size_t(index)]; }

    // The mouse and timer handlers (public so that tests drive them as the
    // window system does).
    void OnLButtonDown(plat::Point p);
    void OnLButtonUp();
    void OnMouseMove(plat::Point p);
    void OnTimer(u32 id);
    // Losing the mouse (a message box came up while a button was held) ends
    // the hold like a release: otherwise the beam would go on stepping.
    void OnCaptureChanged();

    Window& barWindow() override { return *this; }
    plat::Size calcFixedLayout(bool horizontal) override;
    void updateCommandUi() override;

    bool IsEnabled(int index) const { return m_enabled[std::size_t(index)]; }
    bool IsChecked(int index) const { return m_checked[std::size_t(index)]; }
    int GaugeValue() const { return m_wndGauge.m_nValue; }
    const float* Angles() const { return m_fAngles; }
    int Pressed() const { return m_nPressed; }
    bool IsHeld() const { return m_bHeld; }
    bool IsRepeating() const { return m_bRepeating; }
    int Ticks() const { return m_nTicks; }
    int Speed() const { return m_nSpeed; }
    int LastFocusCommand() const { return m_nLastFocus; }
    int PaintCount() const { return m_nPaints; }

protected:
    void onPaint(plat::Dc& dc) override;
    void onLButtonDown(u32, plat::Point p) override { OnLButtonDown(p); }
    void onLButtonDblClk(u32, plat::Point p) override { OnLButtonDown(p); }
    void onLButtonUp(u32, plat::Point) override { OnLButtonUp(); }
    void onMouseMove(u32, plat::Point p) override { OnMouseMove(p); }
    void onTimer(u32 id) override { OnTimer(id); }
    void onCaptureChanged() override { OnCaptureChanged(); }
    void onDestroy() override;

private:
    static bool isMove(int index) { return index >= 0 && index <= 8; }
    bool isFocus(int index) const { return index == kFocusMinus || index == kFocusPlus; }
    bool startTimer(u32 id, u32 ms);
    void refresh();
    void endHold();
    void drawButton(plat::Dc& dc, int index) const;

    Services m_svc;
    CLineWnd m_wndGauge;
    std::array<plat::Rect, kItemCount> m_itemRects{};
    std::array<bool, kItemCount> m_wrap{};
    std::array<bool, kItemCount> m_enabled{};
    std::array<bool, kItemCount> m_checked{};
    int m_nPressed = -1;
    int m_nHeldButton = -1;   // the button the hold began on
    bool m_bHeld = false;
    bool m_bRepeating = false;
    int m_nTicks = 0;
    int m_nSpeed = 0;
    int m_nLastFocus = kNoFocusCommand;
    float m_fAngles[2] = {0, 0};
    int m_nPaints = 0;
    bool m_bEnding = false;
};
