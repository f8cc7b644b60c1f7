#pragma once
// CMainFrame: the multi-document main window. It owns the status bar (with
// the clock pane and the acquisition status pane), one tool bar per mode and
// the floating bars (beam control, point selection, camera control). It
// receives the measurement timers and hands every tick to the application's
// scan engine, changes its bars with the application's mode, opens documents
// on request from the message loop and asks before the program is closed
// during an area scan.
#include <memory>
#include <string>
#include <vector>

#include "app/pointselbar.h"
#include "app/vibstatus.h"
#include "app/wiring.h"
#include "platform/ui/bar.h"
#include "platform/ui/frame.h"

class CMainFrame : public plat::MdiFrame {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the frame from resource `resourceId` (menu, tool bar, title).
    bool LoadFrame(int resourceId);
    void DragAcceptFiles(bool accept) { dragAcceptFiles(accept); }
    void CreateStatusPane();
    // Takes the desktop's work area and shows the frame.
    void ShowMaximized();

    void SetAcquisitionLayout();
    void SetPresentationLayout();
    void UpdateGridSize(int nx, int ny);
    plat::Rect GetFreeClientRect();
    void ShowBeamControl(bool show);
    void ShowPointSelection(bool show);
    void ShowCameraControl(bool show);
    void HideBeamControl();
    void SaveBeamBarState();
    void SavePointBarState();
    void SaveToolBarState();
    void RestoreBeamBarState();
    void RestorePointBarState();
    void RestoreToolBarState();
    // Destroys every MDI child frame, without questions.
    void DestroyAllChildren();

    // The beam-control bar's readouts (kept here too, so they can be read
    // back whether or not the bar is there).
    void SetBeamAngles(const float angles[2]);
    void SetSignalLevel(int level);
    const float* BeamAngles() const { return m_fBeamAngles; }
    int SignalLevel() const { return m_nSignalLevel; }

    CVibStatusWnd& StatusPane() { return m_wndVibStatus; }
    CPointSelBar& PointSelBar() { return m_wndPointSelBar; }
    plat::StatusBar& StatusBar() { return m_wndStatusBar; }
    plat::ToolBar& PresentationToolBar() { return m_wndToolBar; }
    plat::ToolBar& AcquisitionToolBar() { return m_wndAcqToolBar; }
    plat::ControlBar* BeamControlBar() const { return m_beamBar.bar.get(); }
    plat::ControlBar* CameraControlBar() const { return m_cameraBar.bar.get(); }

    // The handlers of the frame's commands and messages.
    void OnTimer(u32 id);
    void OnWindowCloseAll();
    // Start or stop the animation of every open area window.
    void OnAnimationStartAll();
    void OnAnimationStopAll();
    void OnViewToolbar();
    void OnViewBeamControl();
    void OnViewCameraControl();
    bool CanShowCameraControl() const;
    plat::LResult OnOpenDocumentLater(plat::WParam wParam, plat::LParam lParam);
    void OnActivateApp(bool active);
    void OnPaletteChanged(plat::Window* focus);
    // The partner's notifications, posted by the DDE link.
    plat::LResult OnDdeNotification(u32 message);
    // The help id the help system gets for a request (0: ignored).
    static u32 MapHelpId(u32 data, bool& popup, bool& finder);
    // Requests pass MapHelpId before they open the guide.
    void winHelp(u32 data, plat::HelpCommand command) override;
    // The floating bars the user has not moved follow the free client area.
    void recalcLayout() override;

protected:
    bool onCreate() override;
    void onDestroy() override;
    void onTimer(u32 timerId) override { OnTimer(timerId); }
    void onClose() override;
    // Closes every document's band window, with its question.
    void CloseBandWindows();
    bool m_bAskingBands = false;
    void onSize(plat::SizeType type, int cx, int cy) override;
    void onMove(int x, int y) override;
    void onDropFiles(const std::vector<std::string>& paths) override;

private:
    void registerDdeHandlers();
    void placeStatusPane();
    void swapToolBars(plat::ToolBar& hide, plat::ToolBar& show);
    // Floats `bar`, hidden; it opens at (dx, dy) from the top right corner
    // of the free client area.
    void floatBar(plat::ControlBar* bar, int dx, int dy);
    // Puts every floating bar the user has not moved at its place (placeBar).
    void placeFloatingBars();
    void showFloatingBar(plat::ControlBar* bar, bool show);

    struct FloatPlace {
        plat::ControlBar* bar = nullptr;
        int dx = 0, dy = 0;
        std::vector<plat::Point> given;   // the last places it was given (screen)
        bool moved = false;               // the user has moved it since
    };

    int m_nClockPane = 4;
    plat::StatusBar m_wndStatusBar;
    plat::ToolBar m_wndToolBar;
    plat::ToolBar m_wndAcqToolBar;
    wiring::BeamBar m_beamBar;
    CPointSelBar m_wndPointSelBar;
    CVibStatusWnd m_wndVibStatus;
    wiring::CameraBar m_cameraBar;
    bool m_bPointBarVisible = false;
    bool m_bBeamBarVisible = false;
    bool m_bToolBarVisible = false;
    std::string m_strPendingDocument;
    std::vector<FloatPlace> m_floatPlaces;   // in the order they give way
    bool m_bPlacingBars = false;
    float m_fBeamAngles[2] = {0, 0};
    int m_nSignalLevel = 0;
};
