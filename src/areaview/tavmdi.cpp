/*
 * Runs the area window: it holds the chosen band, frame, signal and animation state and keeps the
 * info bar, the view and the menus in step with them. Messages and commands change one of these
 * members and then mostly go through RecomputeValues, which corrects the band, passes the display
 * mode to the view and refreshes readout, gauge and command states. An animation runs on timer 1
 * between OnAnimationStart and OnAnimationStop, which also take and give back the idle suppression
 * and so must stay paired. The bars and the menu are made at the first activation that finds a
 * document.
 */
#include "areaview/tavmdi.h"

#include <algorithm>

#include "app/tavdoc.h"
#include "areaview/tavview.h"
#include "areaview/tavview_ids.h"
#include "graphs/grph2mdi.h"
#include "platform/base/debug_trace.h"
#include "platform/ui/application.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/menu.h"
#include "platform/ui/modal.h"
#include "resources/toolbars.h"

namespace {

// One function shared by all area frames. It is created on first use, so it can be set at any
// time, and as long as it is empty SuppressIdle does nothing.
std::function<void(bool)>& IdleSuppressor() {
    static std::function<void(bool)> suppress;
    return suppress;
}

void SuppressIdle(bool on) {
    if (IdleSuppressor()) IdleSuppressor()(on);
}

// One forced idle pass: the update state goes into menus and bars now.
void ForcedIdlePass() {
    if (plat::Application* app = plat::Application::instance()) app->updateCommandUi();
}

// The framework's update object as the selection sees it.
class SignalCmdUI : public CSignalCmdUI {
public:
    explicit SignalCmdUI(plat::CmdUI& ui) : ui_(ui) {}
    void Enable(bool enable) override { ui_.enable(enable); }
    void SetCheck(bool check) override { ui_.setCheck(check ? 1 : 0); }

private:
    // Borrowed from the framework: the adaptor lives no longer than the routeCommand call that
    // makes it.
    plat::CmdUI& ui_;
};
constexpr int IDS_TIMER_FAILED = 6004;

} // namespace

void CTavMDIChildWnd::SetIdleSuppressor(std::function<void(bool)> suppress) { IdleSuppressor() = std::move(suppress); }

CTavMDIChildWnd::CTavMDIChildWnd() {
    addHandler(UM_SET_BAND, [this](plat::WParam w, plat::LParam l) { return OnSelectBand(w, l); });
    addHandler(UM_SET_PHASE, [this](plat::WParam w, plat::LParam l) { return OnSetPhase(w, l); });
    addHandler(UM_SET_FRAME, [this](plat::WParam w, plat::LParam l) { return OnSelectFrame(w, l); });
    addHandler(UM_SELECTION_CHANGED, [this](plat::WParam, plat::LParam) { UpdateReadout(); return plat::LResult(0); });
    addHandler(UM_SETTINGS_CHANGED, [this](plat::WParam, plat::LParam) {
        if (!IsLiveDocument()) UpdateCaption();
        return plat::LResult(0);
    });
    addHandler(UM_REBUILD_GRID, [this](plat::WParam, plat::LParam) {
        // The grid comes first, so that the readout and the gauge refreshed by RecomputeValues
        // meet the new one.
        if (CTavView* view = GetAreaView()) view->BuildGrid();
        RecomputeValues();
        return plat::LResult(0);
    });
    onCommand(ID_ANIMATION_START_STOP, [this] { m_bAnimating ? OnAnimationStop() : OnAnimationStart(); });
    onCommand(ID_ANIMATION_START, [this] { OnAnimationStart(); });
    onCommand(ID_ANIMATION_STOP, [this] { OnAnimationStop(); });
    onCommand(ID_STEP_FORWARD, [this] { OnAnimationStepForward(); });
    onCommand(ID_STEP_BACKWARD, [this] { OnAnimationStepBackward(); });
    onCommand(ID_SPEED_UP, [this] { OnAnimationFaster(); });
    onCommand(ID_SPEED_DOWN, [this] { OnAnimationSlower(); });
    onCommand(ID_NEXT_BAND, [this] { OnNextBand(); });
    // A second window on the live acquisition would steer the same beam.
    onUpdateUi(plat::cmd::WindowNew, [](plat::CmdUI& ui) { ui.enable(!CTavView::InAcquisitionMode()); });
    // The signal buttons: domain, channel A, channel B, both channels, display.
    struct Popup { u32 button, first; };
    // Each button is paired with the first command of its popup, by which PopupSignalMenu finds
    // the popup in the menu. The handler copies the pair, because the loop variable is gone when
    // the command arrives.
    for (const Popup p : {Popup{CSignalSelection::kCmdDomainMode, CSignalSelection::kDomainBase},
                          Popup{CSignalSelection::kCmdChannelA, CSignalSelection::kChannelABase},
                          Popup{CSignalSelection::kCmdChannelB, CSignalSelection::kChannelBBase},
                          Popup{CSignalSelection::kCmdTwoChannel, CSignalSelection::kTwoChannelBase},
                          Popup{CSignalSelection::kCmdDisplayMode, CSignalSelection::kDisplayBase}})
        onCommand(p.button, [this, p] { PopupSignalMenu(p.button, p.first); });
    // A list that starts with CODE_NOT_AVAILABLE counts as empty.
    const auto offered = [](const CSignalMenuList& list) { return !list.empty() && list.front().code != CODE_NOT_AVAILABLE; };
    onUpdateUi(CSignalSelection::kCmdDomainMode, [this, offered](plat::CmdUI& ui) { ui.enable(offered(m_Signal.m_aDomain)); });
    onUpdateUi(CSignalSelection::kCmdDisplayMode, [this, offered](plat::CmdUI& ui) { ui.enable(offered(m_Signal.m_aDisplay)); });
    onUpdateUi(CSignalSelection::kCmdChannelA, [this](plat::CmdUI& ui) {
        ui.enable(m_Signal.m_bChannelAOffered);
        ui.setCheck(m_Signal.m_nChannel == 0 ? 1 : 0);
    });
    onUpdateUi(CSignalSelection::kCmdChannelB, [this](plat::CmdUI& ui) {
        ui.enable(m_Signal.m_bChannelBOffered);
        ui.setCheck(m_Signal.m_nChannel == 1 ? 1 : 0);
    });
    onUpdateUi(CSignalSelection::kCmdTwoChannel, [this](plat::CmdUI& ui) {
        ui.enable(m_Signal.m_bTwoChannelOffered);
        ui.setCheck(m_Signal.m_nChannel == 2 ? 1 : 0);
    });
    onCommand(ID_AREA_TOOLBAR, [this] {
        if (m_ToolBar.isCreated()) m_ToolBar.showBar(!m_ToolBar.isBarVisible());
    });
    onUpdateUi(ID_AREA_TOOLBAR, [this](plat::CmdUI& ui) {
        ui.enable(true);
        ui.setCheck(m_ToolBar.isCreated() && m_ToolBar.isBarVisible() ? 1 : 0);
    });
    onCommand(ID_PREVIOUS_BAND, [this] { OnPreviousBand(); });
    onCommand(ID_INFO_BAR, [this] {
        if (m_pDlgBar && m_pDlgBar->isCreated()) m_pDlgBar->showBar(!m_pDlgBar->isBarVisible());
    });
    onUpdateUi(ID_INFO_BAR, [this](plat::CmdUI& ui) {
        ui.enable(true);
        ui.setCheck(m_pDlgBar && m_pDlgBar->isCreated() && m_pDlgBar->isBarVisible() ? 1 : 0);
    });
    // Without a view the mode is -1, so the tests against mode 3 below pass and AnimationPossible
    // decides.
    const auto mode = [this] { return GetAreaView() ? GetAreaView()->m_nViewMode : -1; };
    onUpdateUi(ID_ANIMATION_START_STOP, [this, mode](plat::CmdUI& ui) {
        ui.enable(AnimationPossible() && mode() != 3);
        ui.setRadio(m_bAnimating);
    });
    onUpdateUi(ID_ANIMATION_START, [this, mode](plat::CmdUI& ui) { ui.enable(AnimationPossible() && !m_bAnimating && mode() != 3); });
    // The view mode is not asked here, so an animation still running in mode 3 can be stopped.
    onUpdateUi(ID_ANIMATION_STOP, [this](plat::CmdUI& ui) { ui.enable(AnimationPossible() && m_bAnimating); });
    const auto step = [this, mode](plat::CmdUI& ui) {
        // Stepping moves the phase, which matters to the picture only while the instantaneous
        // value is displayed.
        ui.enable(AnimationPossible() && m_Signal.m_nDisplay == CODE_INST_VALUE && mode() != 3);
    };
    onUpdateUi(ID_STEP_FORWARD, step);
    onUpdateUi(ID_STEP_BACKWARD, step);
    // Slower means a longer period, so Speed - ends at the maximum and Speed + at the minimum.
    onUpdateUi(ID_SPEED_DOWN, [this](plat::CmdUI& ui) { ui.enable(AnimationPossible() && m_nPeriod < kMaxPeriod); });
    onUpdateUi(ID_SPEED_UP, [this](plat::CmdUI& ui) { ui.enable(AnimationPossible() && m_nPeriod > kMinPeriod); });
}

CTavMDIChildWnd::~CTavMDIChildWnd() {
    // A frame that goes while animating gives its idle count back.
    if (m_bAnimating) {
        // If onDestroy has already stopped the animation, the flag is clear and the count is not
        // given back twice.
        m_bAnimating = false;
        SuppressIdle(false);
    }
}

CTavDoc* CTavMDIChildWnd::GetAreaDocument() const {
    // A document set explicitly wins, then the active one, then that of the view. The result can
    // still be null, and callers have to check it.
    if (m_pDoc) return m_pDoc;
    if (auto* doc = dynamic_cast<CTavDoc*>(activeDocument())) return doc;
    const CTavView* view = GetAreaView();
    return view ? dynamic_cast<CTavDoc*>(view->document()) : nullptr;
}

CTavView* CTavMDIChildWnd::GetAreaView() const {
    if (m_pView) return m_pView;
    if (auto* view = dynamic_cast<CTavView*>(activeView())) return view;
    // The framework activates a new window before it names its active view.
    for (plat::Window* child : children())
        if (auto* view = dynamic_cast<CTavView*>(child)) return view;
    return nullptr;
}

bool CTavMDIChildWnd::IsLiveDocument() const {
    const CTavDoc* doc = GetAreaDocument();
    return doc && doc->m_bLive;
}

bool CTavMDIChildWnd::AnimationPossible() const {
    // The domain alone is not enough: the selection must also offer a phase and FFT data.
    return m_Signal.m_nDomain == CODE_FFT && m_Signal.m_bPhaseAvailable && m_Signal.m_bFft;
}

void CTavMDIChildWnd::OnDocumentChanged() {
    CTavDoc* doc = GetAreaDocument();
    if (!doc) return;
    // The animation needs the FFT bands, so it ends before the selection is set up again without
    // them.
    if (doc->m_Bands.GetSize() == 0 && m_bAnimating) OnAnimationStop();
    const bool fft = doc->m_Bands.GetSize() > 0, third = doc->m_ThirdOctaveBands.GetSize() > 0;
    const bool rms = doc->m_bFrameRms != 0 || doc->m_Bands.GetMagnitudeEnable() != 0;
    m_Signal.Init(doc->m_pAdc, 2, false, fft, third, rms);
    // The whole-band value was selected, but the document now has bands. After the domain changes
    // there is no whole-band entry any more, and FillBandList moves the band from -1 to 0.
    if (m_Signal.m_nDomain == CODE_RMS && m_nBand == -1 && (fft || third)) {
        m_Signal.SetDomain(fft ? CODE_FFT : CODE_THIRD_OCTAVE);
        m_Signal.SetDisplayMode(CODE_MAGNITUDE);
    }
    RecomputeValues();
    UpdateCaption();
}

bool CTavMDIChildWnd::HasWholeBandEntry() const {
    const CTavDoc* doc = GetAreaDocument();
    // Band -1 stands for this entry. It exists in the RMS domain alone, and not for a fast scan.
    return m_Signal.m_nDomain == CODE_RMS && doc && doc->m_pAdc && !doc->m_pAdc->m_fastScan.m_bOn;
}

int CTavMDIChildWnd::GetBandCount() const {
    const CTavDoc* doc = GetAreaDocument();
    if (!doc) return 0;
    if (m_Signal.m_nDomain == CODE_THIRD_OCTAVE) return doc->m_ThirdOctaveBands.GetBandCount();
    if (m_Signal.m_nDomain == CODE_RMS) {
        // In the RMS domain the record of the current band decides for the whole list: without
        // magnitude B there are no bands to choose.
        const CBandFrameData* rec = SelectedRecord(m_nBand);
        if (!rec || !rec->HasMagnitudeB()) return 0;
    }
    return doc->m_Bands.GetBandCount();
}

void CTavMDIChildWnd::FillBandList() {
    // The band is kept inside the list in place: selecting a band here would
    // refresh, which fills the list again (endlessly for an empty list).
    const int n = GetBandCount();
    const bool whole = HasWholeBandEntry();
    if (!whole && m_nBand < 0) m_nBand = 0;
    // With 5 bands a stored band 7 becomes 4. An empty list leaves -1 if there is a whole-band
    // entry and 0 otherwise.
    if (m_nBand >= n) m_nBand = n > 0 ? n - 1 : (whole ? -1 : 0);
    if (m_pDlgBar) {
        std::vector<float> peaks;
        for (int k = 0; k < n; ++k) {
            const CBandFrameData* rec = SelectedRecord(k);
            // A missing record still adds a peak of 0, so that the peaks keep the same index as
            // the bands.
            peaks.push_back(rec ? rec->GetPeak() : 0.0f);
        }
        m_pDlgBar->FillBandList(whole, n, m_nBand, peaks, m_Signal.m_nDomain == CODE_THIRD_OCTAVE);
    }
    // The band may have been corrected above, so its range is shown after that.
    ShowBandRange();
}

void CTavMDIChildWnd::ShowBandRange() {
    // Without a document or a record for the band the range stays 0 to 0.
    m_fBandStart = m_fBandEnd = 0.0f;
    const CTavDoc* doc = GetAreaDocument();
    if (!doc) return;
    // Band -1 has no record of its own; its limits come from the acquisition settings.
    if (m_nBand < 0 && doc->m_pAdc) {
        const CFastScanBand& fast = doc->m_pAdc->m_fastScan;
        if (!fast.m_bOn) {
            m_fBandStart = float(doc->m_pAdc->GetStartFrequency());
            m_fBandEnd = float(doc->m_pAdc->GetStopFrequency());
        } else {
            // In floating point: p / 200 in integers would be 0.
            m_fBandStart = float((1.0 - fast.m_nPercent / 200.0) * fast.m_fCentre);
            // A centre of 1000 and 10 percent give 950 to 1050: half of the width lies on each
            // side.
            m_fBandEnd = float((1.0 + fast.m_nPercent / 200.0) * fast.m_fCentre);
        }
    } else if (const CBandFrameData* rec = SelectedRecord(m_nBand)) {
        m_fBandStart = rec->GetStart();
        m_fBandEnd = rec->GetEnd();
    }
    if (m_pDlgBar) m_pDlgBar->ShowBandRange(m_fBandStart, m_fBandEnd, m_Signal.m_nDomain == CODE_THIRD_OCTAVE);
}

plat::LResult CTavMDIChildWnd::OnSelectBand(plat::WParam band, plat::LParam) {
    // The cast brings back the -1 that OnPreviousBand sends for the whole band. An index beyond
    // the list is corrected by FillBandList.
    m_nBand = int(band);
    RecomputeValues();
    return 0;
}

plat::LResult CTavMDIChildWnd::OnSelectFrame(plat::WParam index, plat::LParam) {
    // The list has one entry more than there are frames: entry 0 becomes frame -1, entry 3 becomes
    // frame 2. Choosing the same entry again recomputes nothing.
    if (int(index) - 1 != m_nFrame) {
        m_nFrame = int(index) - 1;
        RecomputeValues();
    }
    return 0;
}

void CTavMDIChildWnd::OnNextBand() {
    const CTavDoc* doc = GetAreaDocument();
    if (!doc) return;
    // Counted directly, without the magnitude B test of GetBandCount; should the list turn out
    // empty, FillBandList corrects the band afterwards.
    const int n = m_Signal.m_nDomain == CODE_THIRD_OCTAVE ? doc->m_ThirdOctaveBands.GetBandCount()
                                                           : doc->m_Bands.GetBandCount();
    if (m_nBand < n - 1) OnSelectBand(plat::WParam(m_nBand + 1), 0);
}

void CTavMDIChildWnd::OnPreviousBand() {
    // Below band 0 lies the whole band, reached only in the RMS domain with RMS data. If the list
    // has no such entry, FillBandList goes back to band 0.
    if (m_nBand > 0)
        OnSelectBand(plat::WParam(m_nBand - 1), 0);
    else if (m_nBand == 0 && m_Signal.m_nDomain == CODE_RMS && m_Signal.m_bRms)
        OnSelectBand(plat::WParam(-1), 0);
}

void CTavMDIChildWnd::RecomputeValues() {
    // This has to come first: the steps below work with m_nBand, which may lie outside the list
    // until it is corrected here.
    FillBandList();
    // The new selection may have lost its phase or its FFT data. The display then falls back to
    // the magnitude, since there is no instantaneous value to show.
    if (m_bAnimating && !(m_Signal.m_bPhaseAvailable && m_Signal.m_bFft)) {
        OnAnimationStop();
        m_Signal.SetDisplayMode(CODE_MAGNITUDE);
        UpdateCaption();
    }
    if (CTavView* view = GetAreaView()) {
        // Sent, not posted, so the view has taken over the mode before its phase is read and its
        // gauge updated.
        view->send(UM_SET_DISPLAY_MODE, plat::WParam(m_Signal.m_nDomain), plat::LParam(m_Signal.m_nDisplay));
        // During an animation the phase shown belongs to onTimer, and the angle edit stays
        // disabled.
        if (!m_bAnimating) {
            if (m_pDlgBar) {
                m_pDlgBar->EnableAngleEdit(m_Signal.m_nDisplay == CODE_INST_VALUE);
                m_pDlgBar->ShowPhase(view->m_Phase);
            }
            UpdateReadout();
        }
        view->UpdateGauge();
    }
    ForcedIdlePass();
}

std::string CTavMDIChildWnd::GetDataDescription() const {
    const CTavDoc* doc = GetAreaDocument();
    return DescribeData(doc ? doc->title() : std::string());
}

std::string CTavMDIChildWnd::DescribeData(const std::string& title) const {
    // During acquisition the title stands alone. Otherwise it is followed by domain, channel and
    // display in brackets, the display being left out when its label is empty.
    if (CTavView::InAcquisitionMode()) return title;
    const std::string display = m_Signal.GetDisplayLabel();
    std::string text = title + " [ " + m_Signal.GetDomainLabel() + " - " + m_Signal.GetChannelLabel();
    if (!display.empty()) text += " - " + display;
    return text + " ]";
}

void CTavMDIChildWnd::UpdateCaption() {
    if (isCreated()) setText(std::string());
}

plat::LResult CTavMDIChildWnd::OnSetPhase(plat::WParam degrees, plat::LParam) {
    const int d = int(degrees);
    // A full turn is 65536 units. The added 65536 keeps angles down to -360 positive and the 0.5
    // rounds: 90 gives 81920.5, cut to 81920, modulo 65536 = 16384; -90 gives 49152, the same as
    // 270 degrees.
    const u16 angle = u16(i64(d * 65536.0 / 360 + 65536.5) % 65536);
    if (CTavView* view = GetAreaView()) view->SetPhase(CAngle(angle));
    UpdateReadout();
    return 0;
}

void CTavMDIChildWnd::OnAnimationStart() {
    // Start All reaches an animating frame too; a second start would arm the
    // timer again and take a second idle count that no stop gives back.
    if (m_bAnimating || !AnimationPossible()) return;
    // Set before the calls below, because RecomputeValues and the readout behave differently while
    // animating.
    m_bAnimating = true;
    m_Signal.SetDisplayMode(CODE_INST_VALUE);
    if (m_Signal.m_nDomain == CODE_RMS) {
        RecomputeValues();
        if (!m_bAnimating) return;
    }
    UpdateReadout();
    if (m_pDlgBar) m_pDlgBar->EnableAngleEdit(false);
    // Idle suppression has not been taken at this point, so a failed timer needs no
    // SuppressIdle(false).
    if (!isCreated() || !setTimer(1, m_nPeriod)) {
        plat::messageBoxId(IDS_TIMER_FAILED);
        // Stopped again: the phase can be typed, the readout shows again.
        m_bAnimating = false;
        if (m_pDlgBar) m_pDlgBar->EnableAngleEdit(true);
        UpdateReadout();
        return;
    }
    CTavView* view = GetAreaView();
    if (view) view->UpdateGauge();
    UpdateCaption();
    if (view) view->StartAnimation();
    // Taken last, when nothing can fail any more. OnAnimationStop gives it back, or the destructor
    // if the frame goes first.
    SuppressIdle(true);
}

void CTavMDIChildWnd::OnAnimationStop() {
    // Callers need not know whether an animation runs: closing, destroying and stepping can come
    // here freely, and the idle count is given back once.
    if (!m_bAnimating) return;
    m_bAnimating = false;
    if (m_pDlgBar) m_pDlgBar->EnableAngleEdit(true);
    UpdateReadout();
    // The timer needs the window, but the flag, the view and the idle count are reset without it
    // too.
    if (isCreated()) killTimer(1);
    if (CTavView* view = GetAreaView()) view->StopAnimation();
    SuppressIdle(false);
}

void CTavMDIChildWnd::OnAnimationStepForward() {
    // A running timer would move the phase on after the step, so the animation ends first.
    if (m_bAnimating) OnAnimationStop();
    if (CTavView* view = GetAreaView()) {
        view->StepForward();
        if (m_pDlgBar) m_pDlgBar->ShowPhase(view->m_Phase);
    }
    UpdateReadout();
}

void CTavMDIChildWnd::OnAnimationStepBackward() {
    if (m_bAnimating) OnAnimationStop();
    if (CTavView* view = GetAreaView()) {
        view->StepBackward();
        if (m_pDlgBar) m_pDlgBar->ShowPhase(view->m_Phase);
    }
    UpdateReadout();
}

void CTavMDIChildWnd::OnAnimationFaster() {
    m_nPeriod = std::max(kMinPeriod, m_nPeriod - 20);
    // A period already armed does not change by itself, so the timer is set again. Without an
    // animation the new period waits for the next start.
    if (m_bAnimating && isCreated()) {
        killTimer(1);
        setTimer(1, m_nPeriod);
    }
    // Idle passes are suppressed during an animation, so the speed commands get their new state
    // here, for example when the limit is reached.
    ForcedIdlePass();
}

void CTavMDIChildWnd::OnAnimationSlower() {
    m_nPeriod = std::min(kMaxPeriod, m_nPeriod + 20);
    // As in OnAnimationFaster, a running timer has to be set again to take the longer period.
    if (m_bAnimating && isCreated()) {
        killTimer(1);
        setTimer(1, m_nPeriod);
    }
    ForcedIdlePass();
}

bool CTavMDIChildWnd::routeCommand(u32 id, plat::CmdUI* ui) {
    // With a CmdUI the call only asks for the state of a command; without one it carries the
    // command out. The signal selection is asked first each time, and its 0 means that the command
    // is not its own.
    if (ui) {
        SignalCmdUI adaptor(*ui);
        if (m_Signal.HandleCommand(id, CSignalSelection::kUpdateUI, &adaptor) != 0) return true;
        return MdiChild::routeCommand(id, ui);
    }
    if (m_Signal.HandleCommand(id, CSignalSelection::kExecute, nullptr) == 0) return MdiChild::routeCommand(id, ui);
    UpdateCaption();
    // An animation survives only a selection that still offers phase and FFT
    // with the instantaneous value shown.
    if (m_bAnimating && !(m_Signal.m_bPhaseAvailable && m_Signal.m_bFft && m_Signal.m_nDisplay == CODE_INST_VALUE))
        OnAnimationStop();
    // Follows the stop above, so that the angle edit, the phase and the readout are refreshed as
    // for a still picture.
    RecomputeValues();
    return true;
}

namespace {

// Toolbar 129: the signal choice and the animation.
const res::ToolbarDef& AreaToolbar() {
    using B = res::ToolButtonDef;
    static const res::ToolbarDef def{129, {
        B{0x8158, B::Button, 0, false, "Change Domain Mode"},
        B{0x8017, B::Button, 0, false, "Channel A"},
        B{0x8018, B::Button, 0, false, "Channel B"},
        B{0x8019, B::Button, 0, false, "Channel A and B"},
        B{0x8016, B::Button, 0, false, "Change Display Mode"},
        B{0, B::Separator},
        B{0x8097, B::Check, 0, false, "Start/Stop Animation"},
        B{0x808c, B::Button, 0, false, "Step Forward"},
        B{0x808d, B::Button, 0, false, "Step Backward"},
        B{0x80f5, B::Button, 0, false, "Speed +"},
        B{0x80f6, B::Button, 0, false, "Speed -"},
    }};
    return def;
}

} // namespace

void CTavMDIChildWnd::onMdiActivate(bool active) { OnMDIActivate(active); }

bool CTavMDIChildWnd::onCommandMessage(u32 id) {
    // A stop must reach an animation whose selection no longer enables Stop
    // (Stop All, leaving for acquisition, printing); Start keeps its own guard.
    if (id == ID_ANIMATION_START) {
        OnAnimationStart();
        return true;
    }
    if (id == ID_ANIMATION_STOP) {
        OnAnimationStop();
        return true;
    }
    return MdiChild::onCommandMessage(id);
}

plat::Size CTavMDIChildWnd::minTrackSize() const {
    const CTavView* view = dynamic_cast<const CTavView*>(activeView());
    // Without a created area view there is nothing to measure, and a fixed minimum applies.
    if (!view || !view->isCreated()) return {150, 100};
    const plat::Rect frame = windowRect();
    const plat::Rect client = view->clientRect();
    const plat::Size border = nonClientSize();
    // What surrounds the view is measured from the present windows, so the minimum grows when a
    // bar takes room beside it.
    return {view->m_MinClientSize.x + frame.width() + border.cx - client.width(),
            view->m_MinClientSize.y + frame.height() + border.cy - client.height()};
}

const std::vector<plat::MenuDef>& CTavMDIChildWnd::AreaMenu() {
    using M = plat::MenuDef;
    using namespace areaids;
    // Built at the first call and then shared by the area windows; each makes its own menu from it
    // in OnMDIActivate.
    static const std::vector<M> menu = [] {
        // The selection finds this menu by its first entry, the domain popup.
        std::vector<M> items = CGraphMDIVib2::SignalPopups();
        items.push_back(M::separator());
        items.push_back(M{"&Smooth", ID_SMOOTH});
        items.push_back(M{"I&nterpolate Data", ID_INTERPOLATE});
        items.push_back(M{"&Filter Data", ID_FILTER_DATA});
        items.push_back(M::separator());
        items.push_back(M{"In&validate Selected Point\tCtrl+Space", ID_INVALIDATE_POINT});
        items.push_back(M{"Display S&pectrum\tCtrl+D", ID_AREA_DISPLAY_SPECTRUM});
        items.push_back(M::separator());
        items.push_back(M{"&Gauge", ID_GAUGE});
        items.push_back(M{"&Toolbar", ID_AREA_TOOLBAR});
        items.push_back(M{"Inf&o Bar", ID_INFO_BAR});
        std::vector<M> animation{
            M{"&Start", ID_ANIMATION_START},
            M{"S&top", ID_ANIMATION_STOP},
            M::separator(),
            M{"Step &Forward", ID_STEP_FORWARD},
            M{"Step &Backward", ID_STEP_BACKWARD},
            M::separator(),
            M{"Speed &+", ID_SPEED_UP},
            M{"Speed &-", ID_SPEED_DOWN},
            M::separator(),
            // The main frame's commands: they reach every area window.
            M{"Start &All", ID_ANIMATION_START_ALL},
            M{"Stop A&ll", ID_ANIMATION_STOP_ALL},
        };
        return std::vector<M>{M{"&Area", 0, std::move(items)}, M{"A&nimation", 0, std::move(animation)}};
    }();
    return menu;
}

void CTavMDIChildWnd::PopupSignalMenu(u32 buttonId, u32 firstId) {
    plat::Menu* popup = menu() ? menu()->findPopupByFirstCommand(firstId) : nullptr;
    // A window without the Area menu, such as the live one, has no popup to show.
    if (!popup) return;
    plat::Point at = clientToScreen({0, 0});
    if (m_ToolBar.isCreated()) {
        const int index = m_ToolBar.commandToIndex(buttonId);
        // If the toolbar is missing or lacks the button, the popup opens at the corner of the
        // client area instead.
        if (index >= 0) at = m_ToolBar.clientToScreen(m_ToolBar.buttonRect(index).center());
    }
    popup->trackPopup(*this, at);
    ForcedIdlePass();
}

void CTavMDIChildWnd::OnMDIActivate(bool active) {
    if (!active) return;
    CTavDoc* doc = GetAreaDocument();
    // m_bFirstActivation stays set here, so the bars and the menu are made by a later activation
    // that finds a document.
    if (!doc) return;
    if (m_bFirstActivation && isCreated()) {
        // Without its bars the window still works (the menus hold the same commands).
        const int frames = doc->m_pAdc ? doc->m_pAdc->m_nFrames : 0;
        // The template has to be known before the bar is built, as it decides whether there is a
        // frame list.
        const int templateId = frames > 0 ? CAreaDlgBar::IDD_WITH_FRAMES : CAreaDlgBar::IDD_WITHOUT_FRAMES;
        m_pDlgBar = std::make_unique<CAreaDlgBar>(templateId);
        if (m_pDlgBar->Create(*this, templateId)) {
            m_pDlgBar->InitFonts();
            if (doc->m_bLive) m_pDlgBar->showBar(false);
            // One entry more than the frames, matching OnSelectFrame, which takes the first entry
            // as frame -1.
            m_pDlgBar->FillFrameList(frames + 1);
        } else {
            plat::debugTrace("Failed to create dialog bar\n");
            // A bar that failed is dropped altogether, so the null tests in the other methods pass
            // over it.
            m_pDlgBar.reset();
        }
        if (!m_ToolBar.create(*this, AreaToolbar(), plat::DockSide::Top, 129))
            plat::debugTrace("Failed to create toolbar\n");
        else if (doc->m_bLive)
            m_ToolBar.showBar(false);
        // The live window of an acquisition has no Area menu: its commands
        // belong to the presentation of a measured file. The menu is in
        // place before the selection first fills its popups.
        if (!doc->m_bLive) setMenu(plat::Menu::fromDefinition(AreaMenu()));
    }
    if (!doc->m_bLive) {
        if (m_bFirstActivation) {
            // The first time the selection is set up, the values are computed and the caption is
            // written. Later activations only set up the selection again and keep the band and the
            // values.
            OnDocumentChanged();
        } else {
            // The selection refills the popups of this window's Area menu.
            const bool fft = doc->m_Bands.GetSize() > 0, third = doc->m_ThirdOctaveBands.GetSize() > 0;
            m_Signal.Init(doc->m_pAdc, 2, false, fft, third, doc->m_bFrameRms != 0 || doc->m_Bands.GetMagnitudeEnable() != 0);
        }
    }
    if (m_bFirstActivation) {
        // Cleared only after the steps above have tested it. From now on onMove places the video
        // overlay too.
        m_bFirstActivation = false;
        // The live window may be activated only after the application has
        // moved on to aligning or defining the area: follow its state.
        if (doc->m_bLive)
            if (CTavView* view = GetAreaView()) view->send(UM_SET_VIEW_MODE, plat::WParam(CTavView::LiveViewMode()));
    } else {
        // The menus and bars may still show the state of the window that was active before.
        ForcedIdlePass();
    }
}

void CTavMDIChildWnd::onTimer(u32 id) {
    // Timer 1 is the one armed by OnAnimationStart; others go to the base class.
    if (id != 1) return MdiChild::onTimer(id);
    if (CTavView* view = GetAreaView()) {
        // The view moves its phase first, so the info bar shows the angle of the picture just
        // reached.
        view->NextFrame();
        if (m_pDlgBar) m_pDlgBar->ShowPhase(view->m_Phase);
    }
}

void CTavMDIChildWnd::onMove(int x, int y) {
    MdiChild::onMove(x, y);
    // Until the first activation has set up the window, moving it leaves the overlay alone.
    if (!m_bFirstActivation)
        if (CTavView* view = GetAreaView()) view->PositionVideoOverlay();
}

void CTavMDIChildWnd::onClose() {
    if (CTavView::InAcquisitionMode()) {
        // Closing the acquisition window leaves acquisition mode instead.
        if (plat::Application* app = plat::Application::instance(); app && app->mainWindow())
            app->mainWindow()->post(plat::msg::Command, ID_VIEW_PRESENTATION);
        return;
    }
    if (GetAreaView()) OnAnimationStop();
    MdiChild::onClose();
}

void CTavMDIChildWnd::onDestroy() {
    // Covers a window destroyed without onClose. It runs before the base class, while the timer
    // can still be killed, and does nothing if the animation has already been stopped.
    OnAnimationStop();
    MdiChild::onDestroy();
}
