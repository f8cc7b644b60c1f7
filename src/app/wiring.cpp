#include "app/wiring.h"

#include "app/resource.h"
#include "graphs/grph2mdi.h"
#include "graphs/gview2.h"
#include "platform/ui/modal.h"

namespace wiring {
namespace {

// Stands in for a view that is not part of the program yet: an empty window.
class CPendingView : public plat::View {
protected:
    void onDraw(plat::Dc& dc) override { dc.fillRect(clientRect(), plat::rgb(255, 255, 255)); }
};

plat::FrameWindow* newChild() { return new plat::MdiChild; }
plat::View* newPending() { return new CPendingView; }

} // namespace

plat::FrameWindow* NewAreaFrame() { return newChild(); }
plat::View* NewAreaView() { return newPending(); }
plat::FrameWindow* NewGraphFrame() { return new CGraphMDIVib2; }
plat::View* NewGraphView() { return new CGraphViewVib2; }
plat::FrameWindow* NewBandFrame() { return newChild(); }
plat::View* NewBandView() { return newPending(); }

// Until the area view is there, nothing shows the markers.
std::function<void(plat::View&, plat::Point, int)> DrawPointMarker = [](plat::View&, plat::Point, int) {};

BeamBar CreateBeamBar(CMainFrame&) { return {}; }
CameraBar CreateCameraBar(CMainFrame&) { return {}; }
std::unique_ptr<plat::ControlBar> CreateLockInBar(CMainFrame&, CLockInAmplifier*) { return nullptr; }

// Until the leave-acquisition dialog is there, its question alone.
std::function<bool(LeaveAcquisition& choice)> RunLeaveAcquisition = [](LeaveAcquisition& choice) {
    return plat::messageBoxId(choice.textId, plat::mb::YesNo | plat::mb::IconQuestion) == plat::id::Yes;
};

// Until the sheets are there, they end as cancelled.
std::function<bool(int& page)> RunAcquisitionSheet = [](int&) { return false; };
std::function<bool(int& page)> RunPreferencesSheet = [](int&) { return false; };

} // namespace wiring
