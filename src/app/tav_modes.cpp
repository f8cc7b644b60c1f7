// The three modes (presentation, acquisition, lock-in acquisition), the
// measure states within acquisition and the control of idle processing.
#include "acquisition/adcboard.h"
#include "acquisition/fungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "app/wiring.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/modal.h"

namespace {

// These two values are what showCommandOf returns and m_nSavedShowCmd keeps. Only isMaximized() is
// asked, so any window that is not maximised counts as normal.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_MAXIMIZE = 3;

// The view mode of the area view for each measure state.
constexpr u32 kViewModeReady = 3;
// Measure states 1, 2, 3 and 4 set view modes 3, 7, 4 and 5, so the two numberings must not be
// mixed up in SetMeasureState.
constexpr u32 kViewModeAlign = 4;
constexpr u32 kViewModeScanArea = 5;
constexpr u32 kViewModeScanning = 7;

bool anyChildOpen(CMainFrame* frame) { return frame && !frame->mdiChildren().empty(); }

// A question answered No leaves the mode as it was: the board shows its
// picture again only once it is placed, so the views place it anew over
// what the question covered.
void placeLivePictureAgain(const CTavApp& app) {
    // m_bAcquisitionMode is set in lock-in mode too, so the message goes out in both modes that
    // show the live picture.
    if (app.m_bAcquisitionMode && app.m_pMainFrame) app.m_pMainFrame->sendToDescendants(UM_OVERLAY_MOVED, 0, 0);
}

// Asks `question`; No leaves everything, the live picture included, as it was.
bool askToLeave(const CTavApp& app, int question) {
    // Only an explicit Yes leaves; any other answer counts as No.
    if (plat::messageBoxId(question, plat::mb::YesNo | plat::mb::IconQuestion) == plat::id::Yes) return true;
    placeLivePictureAgain(app);
    return false;
}

// Null for a null document and for one without views, so callers must test the result.
plat::View* firstView(CTavDoc* doc) { return doc && !doc->views().empty() ? doc->views().front() : nullptr; }

// The cast gives null when the view's frame is not an MDI child, and the callers treat that like a
// missing window.
plat::MdiChild* frameOf(CTavDoc* doc) {
    plat::View* v = firstView(doc);
    return v ? dynamic_cast<plat::MdiChild*>(v->parentFrame()) : nullptr;
}

// A null frame counts as normal, so SetMeasureState can save a show command even without a
// document.
int showCommandOf(plat::MdiChild* f) { return f && f->isMaximized() ? SW_MAXIMIZE : SW_SHOWNORMAL; }

// The active child, restored to `r` (in the MDI client area).
void placeActiveChild(CMainFrame* frame, const plat::Rect& r) {
    // It moves whichever child is active at the moment, so a caller has to place one window before
    // it opens the next.
    plat::MdiChild* child = frame ? frame->activeChild() : nullptr;
    if (!child) return;
    if (child->isMaximized()) child->restore();
    child->setWindowPos(r);
}

// The document's first window becomes the active one and takes the keys.
void activateFirstWindow(plat::Document* doc) {
    if (!doc || doc->views().empty()) return;
    plat::View* view = doc->views().front();
    if (auto* frame = dynamic_cast<plat::MdiChild*>(view->parentFrame())) frame->activate();
    view->setFocus();
}

} // namespace

void CTavApp::OnViewAcquisition() {
    // Lock-in mode has both flags set: true/false means already here, while true/true goes on and
    // switches from lock-in to plain acquisition.
    if (m_bAcquisitionMode && !m_bLockInMode) return;
    // With no child window open there is nothing to lose, so the switch happens without a
    // question.
    if (anyChildOpen(m_pMainFrame)) {
        const int question = m_bLockInMode ? IDS_LEAVE_LOCKIN : IDS_LEAVE_PRESENTATION;
        if (!askToLeave(*this, question)) return;
    }
    m_pLockInBar.reset();
    m_bAcquisitionMode = true;
    m_bLockInMode = false;
    m_bScanFinished = m_bScanStopped = false;
    // Assigned directly rather than through SetMeasureState, so none of the steps for leaving the
    // old state (saving settings, restoring the window) run.
    MeasureState = 1;
    // Cleared first, so it stays null if the template is not found or opens something other than a
    // CTavDoc; the uses below test for that.
    m_pAcqDoc = nullptr;
    if (m_pMainFrame) {
        m_pMainFrame->SetAcquisitionLayout();
        if (m_LiveVideo.GetBoardType() == CLiveVideo::kBoardWinTv)
            m_pMainFrame->setTimer(ID_TIMER_LIVE_VIDEO, kLiveVideoPeriodMs);
        m_pMainFrame->setTimer(ID_TIMER_VIB_STATUS, kVibStatusPeriodMs);
    }
    CreateGenerator();
    if (plat::DocTemplate* t = FindDocTemplate("Area Scan"))
        m_pAcqDoc = dynamic_cast<CTavDoc*>(t->openDocumentFile(std::nullopt, true));
    // Loaded after the document is open and before the hardware is configured, so that the block
    // below applies the loaded values.
    LoadLastSettings();
    try {
        // The range is scaled by a thousandth, so a VibRange() of 25 sets 0.025. The first ErrorId
        // thrown in this block skips the remaining steps: if Configure() fails, generator and
        // vibrometer are not applied. The mode is still entered after the message.
        m_pAdcBoard->SetCalibrationB(VibRange() * 0.001);
        m_pAdcBoard->Configure();
        if (m_pFunGen) m_pFunGen->Apply();
        if (m_pVibController) m_pVibController->Apply();
    } catch (const plat::ErrorId&) {
        plat::messageBoxId(IDS_SETTINGS_NOT_EFFECTUATED, plat::mb::Ok | plat::mb::IconExclamation);
    }
    if (m_pMainFrame) {
        if (m_pAcqDoc) m_pMainFrame->UpdateGridSize(m_pAcqDoc->m_Grid.GetNx(), m_pAcqDoc->m_Grid.GetNy());
        const plat::Rect free = m_pMainFrame->GetFreeClientRect();
        const int w = free.width(), h = free.height();
        // For a free area of 1000 by 800 the area window gets (0, 0, 500, 400) and the analyzer
        // (0, 400, 1000, 800). The order matters, because placeActiveChild only knows the active
        // child.
        placeActiveChild(m_pMainFrame, plat::Rect(0, 0, w / 2, h / 2));
        OnViewNewAnalyzer();
        placeActiveChild(m_pMainFrame, plat::Rect(0, h / 2, w, h));
    }
    // A count left over from an unbalanced SuppressIdle would make onIdle refuse ordinary idle
    // passes from here on, so it is traced and dropped.
    if (m_nSuppressIdle != 0) {
        TraceEvent("Sppress Idle Message Problem");
        m_nSuppressIdle = 0;
    }
    if (!m_LiveVideo.m_bTransformValid) {
        plat::messageBoxId(IDS_ALIGNMENT_INVALID, plat::mb::Ok);
        // With MeasureState at 1 this call enters alignment (state 3); called in state 3 it would
        // try to leave it.
        OnSetupAlignCoordinates();
    }
    TraceEvent("AcquisitionMode");
}

void CTavApp::OnViewLockInAcquisition() {
    if (m_bAcquisitionMode && m_bLockInMode) return;
    if (anyChildOpen(m_pMainFrame)) {
        // The guard above has already returned for lock-in mode, so the acquisition flag can only
        // mean plain acquisition here.
        const int question = m_bAcquisitionMode ? IDS_LEAVE_ACQUISITION : IDS_LEAVE_PRESENTATION;
        if (!askToLeave(*this, question)) return;
    }
    // "Last.set" may bring it back.
    m_bAutoRemeasure = false;
    m_bAcquisitionMode = true;
    m_bLockInMode = true;
    m_bScanFinished = m_bScanStopped = false;
    MeasureState = 1;
    m_pAcqDoc = nullptr;
    if (m_pMainFrame) {
        m_pMainFrame->SetAcquisitionLayout();
        if (m_LiveVideo.GetBoardType() == CLiveVideo::kBoardWinTv)
            m_pMainFrame->setTimer(ID_TIMER_LIVE_VIDEO, kLiveVideoPeriodMs);
        m_pMainFrame->setTimer(ID_TIMER_VIB_STATUS, kVibStatusPeriodMs);
    }
    if (plat::DocTemplate* t = FindDocTemplate("Lock-in Area Scan"))
        m_pAcqDoc = dynamic_cast<CTavDoc*>(t->openDocumentFile(std::nullopt, true));
    LoadLastSettings();
    try {
        // The generator is switched off here, whereas plain acquisition creates and applies it. An
        // ErrorId from any of the three steps skips those after it.
        if (m_pFunGen) GeneratorOff();
        if (m_pVibController) m_pVibController->Apply();
        if (m_pLockIn) m_pLockIn->Apply();
    } catch (const plat::ErrorId&) {
        plat::messageBoxId(IDS_SETTINGS_NOT_EFFECTUATED, plat::mb::Ok | plat::mb::IconExclamation);
    }
    // Runs after the settings are loaded and applied, and also when applying them has failed.
    UpdateLockInFullScale();
    if (m_pMainFrame) {
        if (m_pAcqDoc) m_pMainFrame->UpdateGridSize(m_pAcqDoc->m_Grid.GetNx(), m_pAcqDoc->m_Grid.GetNy());
        const plat::Rect free = m_pMainFrame->GetFreeClientRect();
        // Only one window is opened in this mode, and it takes the upper left quarter.
        placeActiveChild(m_pMainFrame, plat::Rect(0, 0, free.width() / 2, free.height() / 2));
    }
    if (!m_LiveVideo.m_bTransformValid) {
        plat::messageBoxId(IDS_ALIGNMENT_INVALID, plat::mb::Ok | plat::mb::IconExclamation);
        OnSetupAlignCoordinates();
    }
    m_nBoardStatus = 0;
    if (m_pMainFrame) {
        CVibStatusWnd& pane = m_pMainFrame->StatusPane();
        pane.SetBoardStatus(0);
        pane.SetWaitingForTrigger(false);
        pane.SetWaitingForGate(false);
        m_pLockInBar = wiring::CreateLockInBar(*m_pMainFrame, m_pLockIn);
        if (m_pLockInBar) m_pLockInBar->barWindow().setText(plat::loadString(IDS_LOCKIN_BAR));
        // The mode's window takes the keys, as after entering acquisition:
        // the status bar just made must not keep them.
        activateFirstWindow(m_pAcqDoc);
    }
    if (m_nSuppressIdle != 0) {
        TraceEvent("Suppress Idle Message Problem");
        m_nSuppressIdle = 0;
    }
    TraceEvent("LockInMode");
}

void CTavApp::OnViewPresentation() {
    if (!m_bAcquisitionMode) return;
    wiring::LeaveAcquisition choice;
    choice.textId = m_bLockInMode ? IDS_LEAVE_LOCKIN : IDS_LEAVE_ACQUISITION;
    if (!m_strLastFile.empty()) {
        choice.fileOffered = true;
        choice.reopenFile = m_bReopenLastFile;
        // Frequency bands are offered only after plain acquisition in the frequency domain with
        // fast scan off.
        choice.bandsOffered = !m_bLockInMode && m_pAdcBoard->m_bFrequencyDomain == 1 && !m_pAdcBoard->m_fastScan.m_bOn;
        choice.reopenBands = m_bReopenBands;
    }
    // False means the mode is kept. Nothing has been changed up to here, so placing the live
    // picture again is enough.
    if (!wiring::RunLeaveAcquisition(choice)) {
        placeLivePictureAgain(*this);
        return;
    }
    // The answers are kept only if the file was offered; otherwise the remembered choices stay as
    // they are.
    if (!m_strLastFile.empty()) {
        m_bReopenLastFile = choice.reopenFile;
        m_bReopenBands = choice.reopenBands;
    }
    if (m_pFunGen) GeneratorOff();
    m_pLockInBar.reset();
    m_bAcquisitionMode = false;
    m_bLockInMode = false;
    // The acquisition document goes with its windows.
    m_pAcqDoc = nullptr;
    if (m_pMainFrame) m_pMainFrame->SetPresentationLayout();
    m_LiveVideo.StopOverlay();
    if (m_pMainFrame) {
        if (m_LiveVideo.GetBoardType() == CLiveVideo::kBoardWinTv) m_pMainFrame->killTimer(ID_TIMER_LIVE_VIDEO);
        m_pMainFrame->killTimer(ID_TIMER_VIB_STATUS);
        m_pMainFrame->SetSignalLevel(0);
        CVibStatusWnd& pane = m_pMainFrame->StatusPane();
        pane.SetVibOverrange(false);
        pane.SetBoardStatus(0);
        pane.SetWaitingForTrigger(false);
        pane.SetWaitingForGate(false);
    }
    // The file is opened only after the layout has changed and the overlay and timers have
    // stopped, so it appears in presentation mode.
    if (m_bReopenLastFile && !m_strLastFile.empty()) {
        plat::Document* doc = openDocumentFile(m_strLastFile);
        if (doc && m_bReopenBands && !doc->views().empty())
            if (plat::FrameWindow* f = doc->views().front()->parentFrame())
                f->send(plat::msg::Command, ID_FREQUENCY_BANDS, 0);
    }
    // Forgotten whether or not it was reopened, so the next time this mode is entered the same
    // file is not offered again unless it has been set anew.
    m_strLastFile.clear();
    if (m_nSuppressIdle != 0) {
        TraceEvent("Suppress Idle Message Problem");
        m_nSuppressIdle = 0;
    }
    TraceEvent("PresentationMode");
}

void CTavApp::SetMeasureState(int state) {
    // The method first leaves the old state, while MeasureState still holds it, and then enters
    // the new one. Going from 1 to 3 saves "normal" and maximises the window; from 3 to 4 it stays
    // maximised; from 4 to 1 it is restored.
    plat::MdiChild* f = frameOf(m_pAcqDoc);
    plat::View* view = firstView(m_pAcqDoc);
    // The state may outlive the acquisition document (presentation mode):
    // then only the state itself changes.
    const bool restoreSaved = f && m_nSavedShowCmd != showCommandOf(f) && m_nSavedShowCmd != SW_MAXIMIZE;
    if (MeasureState == 3) {
        if (f && f->activeView()) f->activeView()->send(UM_SET_VIEW_MODE, kViewModeReady, 0);
        // Alignment and scan-area selection both use a maximised window, so a change between them
        // does not restore it in between.
        if (restoreSaved && state != 4) f->restore();
        if (f) f->invalidate(false);
        SaveLastSettings();
    } else if (MeasureState == 4) {
        if (m_pMainFrame) m_pMainFrame->ShowPointSelection(false);
        if (restoreSaved && state != 3) f->restore();
        if (f) f->invalidate(false);
        SaveLastSettings();
    } else {
        // Saved only on leaving a state other than 3 and 4; saving between those two would record
        // the maximised window they made themselves.
        m_nSavedShowCmd = showCommandOf(f);
    }
    MeasureState = state;
    switch (state) {
    case 1:
        if (view) view->send(UM_SET_VIEW_MODE, kViewModeReady, 0);
        break;
    case 2:
        if (view) view->send(UM_SET_VIEW_MODE, kViewModeScanning, 0);
        break;
    case 3:
    case 4:
        if (m_pMainFrame) {
            if (state == 3) {
                m_pMainFrame->ShowPointSelection(false);
                m_pMainFrame->ShowBeamControl(true);
            } else {
                m_pMainFrame->ShowPointSelection(true);
            }
        }
        // Each entry into alignment starts with the calibration reset, so points from an earlier
        // alignment are not mixed with new ones.
        if (state == 3) m_LiveVideo.ResetCalibration();
        if (view) view->send(UM_SET_VIEW_MODE, state == 3 ? kViewModeAlign : kViewModeScanArea, 0);
        if (f) {
            if (!f->isMaximized()) f->maximize();
            else f->invalidate(false);
        }
        // After alignment or a new scan area the old scan can be neither continued nor remeasured.
        // State 1 leaves these flags alone, and StopMeasurement relies on that.
        m_bScanFinished = m_bScanStopped = false;
        break;
    default: break;
    }
}

// The command is a toggle: in state 4 it returns to 1, from any other state it enters 4.
void CTavApp::OnSetupScanningArea() { SetMeasureState(MeasureState == 4 ? 1 : 4); }

void CTavApp::OnSetupAlignCoordinates() {
    // Also a toggle, but the way out is open only with a valid transform; otherwise a message
    // appears and state 3 goes on.
    if (MeasureState != 3) {
        SetMeasureState(3);
    } else if (m_LiveVideo.m_bTransformValid) {
        SetMeasureState(1);
    } else {
        plat::messageBoxId(IDS_ALIGNMENT_TOO_FEW, plat::mb::Ok);
    }
}

void CTavApp::AddAlignPoint(const float point[2]) { m_LiveVideo.AddCalibrationPoint(point); }

bool CTavApp::IsAlignPending() const { return m_LiveVideo.m_bBeamMoved != 0; }

bool CTavApp::onIdle(long count) {
    // A count of -1 is the application's own request for a pass. It goes through even while idle
    // work is suppressed or blocked, and reaches the base class as 0.
    if (count == -1) return CKestApp::onIdle(0);
    if (m_nSuppressIdle == 0 && !m_bIdleBlocked) return CKestApp::onIdle(count);
    return false;
}

void CTavApp::BlockIdle(bool block) {
    m_bIdleBlocked = block;
    // Calls the base class directly, because our own onIdle would refuse the pass now that the
    // flag is set.
    if (block) CKestApp::onIdle(0);
}

void CTavApp::SuppressIdle(bool up) {
    // The calls nest: two with true need two with false. A surplus false is traced and the count
    // held at 0, so the next true still suppresses.
    m_nSuppressIdle += up ? 1 : -1;
    if (m_nSuppressIdle < 0) {
        m_nSuppressIdle = 0;
        TraceEvent("SuppressIdle has become negative!");
    }
    // One pass runs on each call that leaves the count above 0, including a step down from 2 to 1.
    if (m_nSuppressIdle != 0) CKestApp::onIdle(0);
}
