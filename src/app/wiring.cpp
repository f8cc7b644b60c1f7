/*
 * Joins the application core to concrete windows through replaceable function objects. View and
 * frame factories start empty, and the New functions fall back to a plain child window or a blank
 * view until one is installed. The bar creators return the finished bar with callbacks into it,
 * and the Run functions carry choices into a dialog and back out. Two constants register further
 * dialogs as a side effect of static initialisation.
 */
#include "app/wiring.h"

#include "app/acqprop.h"
#include "app/anadoc.h"
#include "app/beamctrl.h"
#include "app/camera.h"
#include "app/leaveacq.h"
#include "app/lockdisp.h"
#include "app/mainfrm.h"
#include "app/measinfo.h"
#include "app/prefdlg.h"
#include "app/resource.h"
#include "app/tav.h"
#include "app/tavdde.h"
#include "app/ufcdlg.h"
#include "app/uff.h"
#include "app/viewkind.h"
#include "platform/base/text.h"
#include "platform/ui/modal.h"

namespace wiring {
namespace {

// Stands in for a view that is not part of the program yet: an empty window
// that says which view it stands for.
class CPendingView : public plat::View {
public:
    // The kind is passed in so that code asking for viewKind gets the same answer as from the view
    // it stands for.
    explicit CPendingView(int kind) : m_nKind(kind) {}
    int viewKind() const override { return m_nKind; }

protected:
    void onDraw(plat::Dc& dc) override { dc.fillRect(clientRect(), plat::rgb(255, 255, 255)); }

private:
    int m_nKind;
};

// The factory is looked up at every call, so installing one affects only windows made afterwards.
// The caller gets a bare pointer that nothing here deletes.
plat::FrameWindow* frameOf(const std::function<plat::FrameWindow*()>& factory) {
    return factory ? factory() : new plat::MdiChild;
}
plat::View* viewOf(const std::function<plat::View*()>& factory, int kind) {
    return factory ? factory() : new CPendingView(kind);
}

} // namespace

std::function<plat::FrameWindow*()> AreaFrameFactory;
std::function<plat::View*()> AreaViewFactory;
std::function<plat::FrameWindow*()> GraphFrameFactory;
std::function<plat::View*()> GraphViewFactory;
std::function<plat::FrameWindow*()> BandFrameFactory;
std::function<plat::View*()> BandViewFactory;
plat::FrameWindow* NewAreaFrame() { return frameOf(AreaFrameFactory); }
plat::View* NewAreaView() { return viewOf(AreaViewFactory, kAreaView); }
plat::FrameWindow* NewGraphFrame() { return frameOf(GraphFrameFactory); }
plat::View* NewGraphView() { return viewOf(GraphViewFactory, kGraphView); }
plat::FrameWindow* NewBandFrame() { return frameOf(BandFrameFactory); }
plat::View* NewBandView() { return viewOf(BandViewFactory, kBandView); }

// Replaced by the area view's own when it is installed.
std::function<void(plat::View&, plat::Point, int)> DrawPointMarker = [](plat::View&, plat::Point, int) {};

BeamBar CreateBeamBar(CMainFrame& frame) {
    auto bar = std::make_unique<CBeamCtrlBar>();
    // On failure the bar is null and the callbacks are empty. Calling an empty std::function
    // throws, so the caller must test first.
    if (!bar->Create(frame)) return {};
    // Taken before the move, which leaves the bar itself at the same address. The callbacks hold
    // this bare pointer and must not be used after the bar is destroyed.
    CBeamCtrlBar* b = bar.get();
    return {std::move(bar), [b](const float angles[2]) { b->SetBeamAngles(angles); },
            [b](int level) { b->SetSignalLevel(level); }};
}

CameraBar CreateCameraBar(CMainFrame& frame) {
    auto bar = std::make_unique<CCameraBar>();
    if (!bar->Create(frame)) return {};
    CCameraBar* b = bar.get();
    // Connected only once the bar exists, so a failed creation leaves no partner link.
    b->ConnectPartner(TheDdeLink());
    return {std::move(bar), [b] { return b->IsPortOpen(); }};
}

std::unique_ptr<plat::ControlBar> CreateLockInBar(CMainFrame& frame, CLockInAmplifier* lockIn) {
    return std::make_unique<CLockInStatusBar>(lockIn, frame);
}

std::function<bool(LeaveAcquisition& choice)> RunLeaveAcquisition = [](LeaveAcquisition& choice) {
    CLeaveAcqDlg dlg;
    dlg.m_strQuestion = plat::loadString(choice.textId);
    dlg.m_bLastScanAvailable = choice.fileOffered;
    dlg.m_bBandsPossible = choice.bandsOffered;
    // Reopening either one is preset only when the file itself is offered, whatever the caller
    // asked for.
    dlg.m_bOpenLastScan = choice.fileOffered && choice.reopenFile;
    dlg.m_bOpenBands = choice.fileOffered && choice.reopenBands;
    // Any answer but OK leaves the caller's choice untouched.
    if (dlg.doModal() != plat::id::Ok) return false;
    choice.reopenFile = dlg.m_bOpenLastScan != 0;
    choice.reopenBands = dlg.m_bOpenBands != 0;
    return true;
};

std::function<bool(int& page)> RunAcquisitionSheet = [](int& page) {
    CAcqPropSheet sheet(*TavApp(), IDS_ACQ_PROPERTIES, nullptr, page);
    try {
        const bool ok = sheet.DoModal() == plat::id::Ok;
        page = sheet.GetLastActivePage();
        return ok;
    } catch (...) {
        // The page is remembered also when applying failed.
        page = sheet.GetLastActivePage();
        throw;
    }
};
std::function<bool(int& page)> RunPreferencesSheet = [](int& page) {
    CPrefPropSheet sheet(IDS_USER_PREFERENCES, nullptr, page);
    const bool ok = sheet.DoModal() == plat::id::Ok;
    // The page is handed back on cancel too, so the next call can open where the user left.
    page = sheet.GetLastActivePage();
    return ok;
};

// File > Info of every analyzer and area-scan document.
const bool kFileInfoDialog = (CAnalyzerDoc::SetFileInfoDialog(&CMeasInfoDlg::ShowFor), true);
// The options of the universal-file export.
const bool kUnvOptionsDialog = (CUnvExport::SetOptionsDialog(&CUfcDlg::Run), true);

} // namespace wiring
