#pragma once
// The one place where the windows that other parts of the program provide
// are wired into the application core: the views and child frames of the
// document templates, the beam-control, camera and lock-in status bars, and
// the dialogs and sheets the commands run. Each entry says what stands in
// while its part is not there yet; when a part lands, its entry here is the
// only line that changes.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/bar.h"
#include "platform/ui/document.h"

class CLockInAmplifier;
class CMainFrame;

namespace wiring {

// --- document templates (registered by doctemplates.cpp) ----------------------
// CTavMDIChildWnd with CTavView (area-scan files and the live area windows).
// The area view sits above the core, so the program installs its factories
// at start-up (InstallAreaView); without them the windows stay empty.
plat::FrameWindow* NewAreaFrame();
plat::View* NewAreaView();
extern std::function<plat::FrameWindow*()> AreaFrameFactory;
extern std::function<plat::View*()> AreaViewFactory;
// CGraphMDIVib2 with CGraphViewVib2 (single-point files, analyzer windows and
// the spectrum readout) and CFreqBandMDI with CFreqBandView (frequency band
// selection). The graph views sit above the core as well: the program installs
// them at start-up (InstallGraphViews); without them the windows stay empty.
plat::FrameWindow* NewGraphFrame();
plat::View* NewGraphView();
plat::FrameWindow* NewBandFrame();
plat::View* NewBandView();
extern std::function<plat::FrameWindow*()> GraphFrameFactory;
extern std::function<plat::View*()> GraphViewFactory;
extern std::function<plat::FrameWindow*()> BandFrameFactory;
extern std::function<plat::View*()> BandViewFactory;

// CTavView::DrawPointMarker on the area view: the marker of one scan point
// (grid column and row, grid index) in the colour of its status word.
extern std::function<void(plat::View& view, plat::Point gridPosition, int pointIndex)> DrawPointMarker;

// --- bars of the main frame ------------------------------------------------------
// CBeamCtrlBar: the bar and the two readouts the application writes.
struct BeamBar {
    std::unique_ptr<plat::ControlBar> bar;
    std::function<void(const float angles[2])> setBeamAngles;
    std::function<void(int level)> setSignalLevel;
};
BeamBar CreateBeamBar(CMainFrame& frame);
// CCameraBar (dialog 201), with whether its serial port is open.
struct CameraBar {
    std::unique_ptr<plat::ControlBar> bar;
    std::function<bool()> isPortOpen;
};
CameraBar CreateCameraBar(CMainFrame& frame);
// CLockInStatusBar for the live lock-in amplifier, docked at the right.
std::unique_ptr<plat::ControlBar> CreateLockInBar(CMainFrame& frame, CLockInAmplifier* lockIn);

// --- dialogs and sheets ----------------------------------------------------------
// CLeaveAcqDlg: true on OK; the two check boxes in and out.
struct LeaveAcquisition {
    int textId = 0;
    bool fileOffered = false, reopenFile = false;
    bool bandsOffered = false, reopenBands = false;
};
extern std::function<bool(LeaveAcquisition& choice)> RunLeaveAcquisition;
// CAcqPropSheet (caption 4612) and CPrefPropSheet (caption 4613): true on OK;
// `page` is the start page in and the last active page out. A sheet that
// fails while it applies its pages throws the error id.
extern std::function<bool(int& page)> RunAcquisitionSheet;
extern std::function<bool(int& page)> RunPreferencesSheet;

} // namespace wiring
