#include "app/mainfrm.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "acquisition/video.h"
#include "app/resource.h"
#include "app/splash.h"
#include "app/tav.h"
#include "app/tavdde.h"
#include "app/tavdoc.h"
#include "common/kestapp.h"
#include "platform/base/debug_trace.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/application.h"
#include "platform/ui/modal.h"
#include "resources/mainframe_res.h"

namespace {

CTavApp& app() { return *TavApp(); }

// The acquisition pane's width comes from its sizing text.
constexpr const char* kStatusPaneSizing = "Status: dummy00000000000000000";
// The beam-control bar's resource, whose help requests are ignored.
constexpr u32 kBeamBarResource = 178;

// Room kept between two floating bars.
constexpr int kBarGap = 4;
// How many of the last places given to a floating bar still count as ours.
constexpr std::size_t kPlacesKept = 4;

// A bar of `size` at its offsets from the top right corner of `area`, kept
// inside it, then out of the way of the bars placed before it: a bar that
// belongs further left than the one in its way (a larger offset from the
// right edge) goes to the left of it, any other below it.
plat::Rect placeBar(const plat::Rect& area, int dx, int dy, plat::Size size,
                    const std::vector<std::pair<plat::Rect, int>>& placed) {
    const auto inside = [&](int x, int y) {
        x = std::max(area.left, std::min(x, area.right - size.cx));
        y = std::max(area.top, std::min(y, area.bottom - size.cy));
        return plat::Rect(plat::Point{x, y}, size);
    };
    plat::Rect r = inside(area.right - dx, area.top + dy);
    // Each step moves the bar only left or down, past one bar: it ends.
    for (std::size_t step = 0; step <= 2 * placed.size(); ++step) {
        const auto in = std::find_if(placed.begin(), placed.end(), [&](const auto& p) {
            plat::Rect room = p.first;
            room.inflate(kBarGap, kBarGap);
            return !plat::intersect(room, r).isEmpty();
        });
        if (in == placed.end()) break;
        const plat::Rect other = in->first;
        if (dx > in->second && other.left - kBarGap - size.cx >= area.left)
            r = inside(other.left - kBarGap - size.cx, r.top);
        else
            r = inside(r.left, other.bottom + kBarGap);
    }
    return r;
}

} // namespace

CMainFrame::CMainFrame() {
    // The last session's folder is where the file dialogs start; the
    // current folder stays the one the program was started in, so that a
    // name given relative to it still names the file meant.
    plat::setRememberedFolder([] { return CKestApp::GetRegString("Last Session", "Path", "", true); });

    onCommand(ID_WINDOW_CLOSE_ALL, [this] { OnWindowCloseAll(); });
    onCommand(ID_ANIMATION_START_ALL, [this] { OnAnimationStartAll(); });
    onCommand(ID_ANIMATION_STOP_ALL, [this] { OnAnimationStopAll(); });
    onCommand(ID_VIEW_BEAM_CONTROL, [this] { OnViewBeamControl(); });
    onUpdateUi(ID_VIEW_BEAM_CONTROL, [this](plat::CmdUI& ui) {
        ui.enable(m_beamBar.bar != nullptr);
        ui.setCheck(m_beamBar.bar && m_beamBar.bar->isBarVisible());
    });
    onCommand(ID_VIEW_TOOLBAR, [this] { OnViewToolbar(); });
    onUpdateUi(ID_VIEW_TOOLBAR, [this](plat::CmdUI& ui) {
        ui.enable(true);
        ui.setCheck(m_wndToolBar.isBarVisible() || m_wndAcqToolBar.isBarVisible());
    });
    onCommand(ID_VIEW_CAMERA_CONTROL, [this] { OnViewCameraControl(); });
    onUpdateUi(ID_VIEW_CAMERA_CONTROL, [this](plat::CmdUI& ui) {
        ui.enable(CanShowCameraControl());
        ui.setCheck(m_cameraBar.bar && m_cameraBar.bar->isBarVisible());
    });
    onUpdateUi(ID_INDICATOR_VIB_STATUS, [](plat::CmdUI& ui) { ui.enable(false); });
    addHandler(UM_OPEN_DOCUMENT, [this](plat::WParam w, plat::LParam l) { return OnOpenDocumentLater(w, l); });
    registerDdeHandlers();
}

// The DDE callback only posts; the link fetches the partner's data from here,
// in the message loop.
void CMainFrame::registerDdeHandlers() {
    for (u32 m = UM_DDE_GEOMETRY_READY; m <= UM_DDE_ERROR; ++m)
        addHandler(m, [this, m](plat::WParam, plat::LParam) { return OnDdeNotification(m); });
}

plat::LResult CMainFrame::OnDdeNotification(u32 message) {
    TheDdeLink().OnNotification(message);
    // A finished calibration is the user's cue to come back to this program.
    if (message == UM_DDE_CALIBRATION_READY || message == UM_DDE_CAMERA_READY) bringToFront();
    return 0;
}

CMainFrame::~CMainFrame() {
    // The bars go before the frame's window: their layout changes place nothing.
    m_floatPlaces.clear();
}

bool CMainFrame::LoadFrame(int resourceId) {
    const plat::Rect work = plat::desktopWorkArea();
    const plat::Rect r = work.isEmpty() ? plat::Rect(0, 0, 1280, 900) : work;
    if (!createFrame(plat::loadString(0xE000), r, 0)) return false;
    setMenu(plat::Menu::fromDefinition(res::mainMenu()));
    setAccelerators(res::mainAccelerators());
    (void)resourceId;
    return true;
}

bool CMainFrame::onCreate() {
    if (!plat::MdiFrame::onCreate()) return false;
    plat::setHelpContext(*this, plat::hid::Resource + IDR_MAINFRAME);
    std::vector<plat::StatusPane> panes = {
        {0, 100, plat::sbp::Stretch, ""},
        {ID_INDICATOR_VIB_STATUS, 190, plat::sbp::NoBorders, kStatusPaneSizing},
        {ID_INDICATOR_CAPS, 36, 0, "CAP"},
        {ID_INDICATOR_NUM, 36, 0, "NUM"},
        {ID_INDICATOR_CLOCK, 60, plat::sbp::Clock, "Time"},
    };
    m_nClockPane = int(panes.size()) - 1;
    if (!m_wndStatusBar.create(*this, panes)) {
        plat::debugTrace("Failed to create status bar\n");
        return false;
    }
    m_wndStatusBar.dock(plat::DockSide::Bottom);
    if (!m_wndToolBar.create(*this, res::toolbar(IDR_MAINFRAME), plat::DockSide::Top) ||
        !m_wndAcqToolBar.create(*this, res::toolbar(IDR_ACQUISITION_TOOLBAR), plat::DockSide::Top)) {
        plat::debugTrace("Failed to create toolbar\n");
        return false;
    }
    m_wndAcqToolBar.showBar(false);
    // Both tool bars may be dragged to any edge of the frame, or float in a
    // window captioned with the name the View menu gives them.
    plat::enableDocking(*this, plat::dock::Any);
    for (plat::ToolBar* bar : {&m_wndToolBar, &m_wndAcqToolBar}) {
        bar->setText("Toolbar");
        bar->enableDocking(plat::dock::Any);
    }

    m_cameraBar = wiring::CreateCameraBar(*this);
    if (!m_cameraBar.bar) {
        plat::debugTrace("Failed to create dialog bar\n");
        return false;
    }
    m_beamBar = wiring::CreateBeamBar(*this);
    if (!m_beamBar.bar) {
        plat::debugTrace("Failed to create beam position control\n");
        return false;
    }
    m_beamBar.bar->barWindow().setText(plat::loadString(IDS_BEAM));
    if (!m_wndPointSelBar.Create(*this)) {
        plat::debugTrace("Failed to create point selection control\n");
        return false;
    }
    m_wndPointSelBar.setText(plat::loadString(IDS_GRID));
    plat::setHelpContext(m_wndPointSelBar, plat::hid::Resource + IDR_POINT_SELECTION);
    plat::setHelpContext(m_beamBar.bar->barWindow(), plat::hid::Resource + kBeamBarResource);
    m_wndPointSelBar.onApply = [](int nx, int ny) {
        if (CTavApp* a = TavApp()) a->SetGridSize(short(nx), short(ny));
    };

    // The floating bars open at the top right of the free client area, hidden,
    // where they cover no docked bar; the grid bar gives way to the beam
    // control (below it), the camera bar to both (left of them).
    floatBar(m_beamBar.bar.get(), 90, 0);
    floatBar(&m_wndPointSelBar, 70, 150);
    floatBar(m_cameraBar.bar.get(), 300, 0);
    placeFloatingBars();

    plat::setActivationHandler([this](bool active) { OnActivateApp(active); });
    return true;
}

void CMainFrame::floatBar(plat::ControlBar* bar, int dx, int dy) {
    if (!bar) return;
    const plat::Point at = clientToScreen(GetFreeClientRect().topLeft());
    bar->floatAt(at);
    bar->showBar(false);
    m_floatPlaces.push_back({bar, dx, dy, {at}, false});
}

void CMainFrame::placeFloatingBars() {
    if (m_bPlacingBars || !isCreated()) return;
    m_bPlacingBars = true;
    const plat::Rect free = GetFreeClientRect();
    const plat::Rect area(clientToScreen(free.topLeft()), free.size());
    std::vector<std::pair<plat::Rect, int>> placed;
    for (FloatPlace& p : m_floatPlaces) {
        plat::Window& w = p.bar->barWindow();
        const plat::Point now = w.windowRect().topLeft();
        // The bar's window with the desktop's frame around it is placed.
        const plat::Rect m = p.bar->floatingFrameMargins();
        const plat::Size client = p.bar->floatingSize();
        const plat::Size outer{client.cx + m.left + m.right, client.cy + m.top + m.bottom};
        const plat::Rect framed = placeBar(area, p.dx, p.dy, outer, placed);
        placed.emplace_back(framed, p.dx);
        const plat::Rect r(plat::Point{framed.left + m.left, framed.top + m.top}, client);
        // A bar the user has moved stays where the user put it. Only a shown
        // bar tells: the desktop may report any place for a hidden window,
        // and the reports of a shown one may lag behind the last places given.
        if (w.isVisible() && std::find(p.given.begin(), p.given.end(), now) == p.given.end())
            p.moved = true;
        if (p.moved) continue;
        w.setWindowPos(r);
        if (p.given.empty() || p.given.back() != r.topLeft()) p.given.push_back(r.topLeft());
        if (p.given.size() > kPlacesKept) p.given.erase(p.given.begin());
    }
    m_bPlacingBars = false;
}

void CMainFrame::recalcLayout() {
    plat::MdiFrame::recalcLayout();
    // The bars keep their places in the free client area as it changes (the
    // frame's size, a bar docked at a side).
    placeFloatingBars();
}

void CMainFrame::onDestroy() {
    m_floatPlaces.clear();
    plat::setActivationHandler(nullptr);
    // The camera bar goes with the frame; the link outlives both.
    TheDdeLink().SetCamera(nullptr);
    if (CTavApp* a = TavApp(); a && a->m_pMainFrame == this) a->m_pMainFrame = nullptr;
    plat::MdiFrame::onDestroy();
}

void CMainFrame::ShowMaximized() {
    showMaximized();
    updateNow();
    // The start-up picture comes up over the frame once the frame is on the
    // desktop: a window manager stacks an owned window above its owner only
    // when it knows the owner, and would put the frame shown after it on top.
    CSplashWnd::ShowSplashScreen(this);
}

// --- status pane ---------------------------------------------------------------

void CMainFrame::CreateStatusPane() {
    const int index = m_wndStatusBar.commandToIndex(ID_INDICATOR_VIB_STATUS);
    if (index < 0) return;
    const plat::Rect r = m_wndStatusBar.itemRect(index);
    if (!m_wndVibStatus.create(&m_wndStatusBar, r, plat::ws::Child | plat::ws::Visible, int(ID_INDICATOR_VIB_STATUS)))
        return;
    m_wndVibStatus.setText("Vib-Status");
    m_wndVibStatus.SetFont(m_wndStatusBar.font());
}

void CMainFrame::placeStatusPane() {
    if (!m_wndVibStatus.isCreated()) return;
    const int index = m_wndStatusBar.commandToIndex(ID_INDICATOR_VIB_STATUS);
    if (index >= 0) m_wndVibStatus.setWindowPos(m_wndStatusBar.itemRect(index));
}

void CMainFrame::onSize(plat::SizeType type, int cx, int cy) {
    plat::MdiFrame::onSize(type, cx, cy);
    placeStatusPane();
}

void CMainFrame::onMove(int x, int y) {
    // Also where the desktop moves the frame after the bars were placed (its caption).
    placeFloatingBars();
    if (CTavApp* a = TavApp(); a && a->m_bAcquisitionMode) sendToDescendants(UM_OVERLAY_MOVED, 0, 0);
}

// --- timers -------------------------------------------------------------------------

void CMainFrame::OnTimer(u32 id) {
    CTavApp& a = app();
    switch (id) {
    case ID_TIMER_SINGLE_POINT: a.SinglePointTick(); break;
    case ID_TIMER_AREA_SCAN: a.AreaScanTick(); break;
    case ID_TIMER_LOCKIN_SCAN: a.LockInScanTick(); break;
    case ID_TIMER_LIVE_VIDEO: a.m_LiveVideo.RefreshLive(); break;
    case ID_TIMER_VIB_STATUS:
        try {
            killTimer(ID_TIMER_VIB_STATUS);
            a.PollVibrometerStatus();
            if (!setTimer(ID_TIMER_VIB_STATUS, kVibStatusPeriodMs)) throw plat::ErrorId(IDS_VIB_STATUS_ERROR);
        } catch (...) {
            // The poll stays stopped until an acquisition mode is entered again.
            killTimer(ID_TIMER_VIB_STATUS);
            plat::messageBoxId(IDS_VIB_STATUS_ERROR, plat::mb::Ok);
        }
        break;
    default: break;
    }
}

// --- layouts ---------------------------------------------------------------------------

void CMainFrame::swapToolBars(plat::ToolBar& hide, plat::ToolBar& show) {
    if (!hide.isBarVisible()) return;
    hide.showBar(false);
    show.showBar(true);
}

void CMainFrame::DestroyAllChildren() {
    while (plat::MdiChild* child = activeChild()) child->destroy();
    for (plat::MdiChild* child : mdiChildren()) child->destroy();
}

void CMainFrame::SetAcquisitionLayout() {
    swapToolBars(m_wndToolBar, m_wndAcqToolBar);
    sendToDescendants(plat::msg::Command, ID_STOP_ANIMATION, 0);
    DestroyAllChildren();
    ShowBeamControl(true);
}

void CMainFrame::SetPresentationLayout() {
    swapToolBars(m_wndAcqToolBar, m_wndToolBar);
    ShowBeamControl(false);
    ShowCameraControl(false);
    ShowPointSelection(false);
    DestroyAllChildren();
}

void CMainFrame::UpdateGridSize(int nx, int ny) { m_wndPointSelBar.SetGridSize(nx, ny); }

plat::Rect CMainFrame::GetFreeClientRect() {
    // The layer already leaves out the docked bars (and never the floating ones).
    return mdiClientRect();
}

void CMainFrame::showFloatingBar(plat::ControlBar* bar, bool show) {
    if (!bar) return;
    if (show) placeFloatingBars();
    bar->showBar(show);
}

void CMainFrame::ShowBeamControl(bool show) { showFloatingBar(m_beamBar.bar.get(), show); }
void CMainFrame::ShowPointSelection(bool show) { showFloatingBar(&m_wndPointSelBar, show); }
void CMainFrame::ShowCameraControl(bool show) { showFloatingBar(m_cameraBar.bar.get(), show); }
void CMainFrame::HideBeamControl() {
    if (m_beamBar.bar && m_beamBar.bar->isBarVisible()) m_beamBar.bar->showBar(false);
}

void CMainFrame::SetBeamAngles(const float angles[2]) {
    m_fBeamAngles[0] = angles[0];
    m_fBeamAngles[1] = angles[1];
    if (m_beamBar.setBeamAngles) m_beamBar.setBeamAngles(angles);
}

void CMainFrame::SetSignalLevel(int level) {
    m_nSignalLevel = level;
    if (m_beamBar.setSignalLevel) m_beamBar.setSignalLevel(level);
}

// --- print preview ------------------------------------------------------------------

// Each remembers its bar and hides it: the preview shows the pages alone.
void CMainFrame::SaveBeamBarState() {
    m_bBeamBarVisible = m_beamBar.bar && m_beamBar.bar->isBarVisible();
    HideBeamControl();
}
void CMainFrame::SavePointBarState() {
    m_bPointBarVisible = m_wndPointSelBar.isBarVisible();
    ShowPointSelection(false);
}
void CMainFrame::SaveToolBarState() {
    plat::ToolBar& bar = app().m_bAcquisitionMode ? m_wndAcqToolBar : m_wndToolBar;
    m_bToolBarVisible = bar.isBarVisible();
    if (!m_bToolBarVisible) return;
    bar.showBar(false);
    if (app().m_bAcquisitionMode) sendToDescendants(UM_OVERLAY_MOVED, 0, 0);
}
void CMainFrame::RestoreBeamBarState() { ShowBeamControl(m_bBeamBarVisible); }
void CMainFrame::RestorePointBarState() { ShowPointSelection(m_bPointBarVisible); }
void CMainFrame::RestoreToolBarState() {
    if (!app().m_bAcquisitionMode) {
        m_wndToolBar.showBar(m_bToolBarVisible);
        m_wndAcqToolBar.showBar(false);
    } else {
        m_wndToolBar.showBar(false);
        m_wndAcqToolBar.showBar(m_bToolBarVisible);
        sendToDescendants(UM_OVERLAY_MOVED, 0, 0);
    }
}

// --- commands --------------------------------------------------------------------------

void CMainFrame::OnWindowCloseAll() {
    // In acquisition the mode switch closes the windows after its own question.
    if (app().m_bAcquisitionMode) post(plat::msg::Command, ID_VIEW_PRESENTATION, 0);
    else DestroyAllChildren();
}

void CMainFrame::OnAnimationStartAll() { sendToDescendants(plat::msg::Command, ID_START_ANIMATION, 0); }

void CMainFrame::OnAnimationStopAll() { sendToDescendants(plat::msg::Command, ID_STOP_ANIMATION, 0); }

void CMainFrame::OnViewToolbar() {
    if (!app().m_bAcquisitionMode) {
        m_wndToolBar.showBar(!m_wndToolBar.isBarVisible());
    } else {
        m_wndAcqToolBar.showBar(!m_wndAcqToolBar.isBarVisible());
        sendToDescendants(UM_OVERLAY_MOVED, 0, 0);
    }
}

void CMainFrame::OnViewBeamControl() {
    if (m_beamBar.bar) ShowBeamControl(!m_beamBar.bar->isBarVisible());
    recalcLayout();
}

void CMainFrame::OnViewCameraControl() {
    if (m_cameraBar.bar) ShowCameraControl(!m_cameraBar.bar->isBarVisible());
    recalcLayout();
}

bool CMainFrame::CanShowCameraControl() const {
    std::string type = CKestApp::GetRegString("Camera", "Type", "Hardware", false);
    for (char& c : type) c = char(std::tolower(static_cast<unsigned char>(c)));
    return type == "software" && m_cameraBar.bar && m_cameraBar.isPortOpen && m_cameraBar.isPortOpen();
}

void CMainFrame::onClose() {
    if (app().MeasureState == 2) {
        if (plat::messageBoxId(IDS_SCAN_IN_PROGRESS, plat::mb::YesNo) != plat::id::Yes) return;
        app().OnStopMeasurement();   // directly: closing must stop the scan whatever the command state
    }
    // A close asked for while the band questions are up waits for them.
    if (m_bAskingBands) return;
    m_bAskingBands = true;
    CloseBandWindows();
    m_bAskingBands = false;
    plat::MdiFrame::onClose();
}

void CMainFrame::CloseBandWindows() {
    // Each document's band question comes while the frame still has all its
    // bars and windows; the frame is taken down after the answers.
    std::vector<CTavDoc*> asking;
    for (const auto& t : app().docTemplates())
        for (plat::Document* d : t->documents())
            if (auto* doc = dynamic_cast<CTavDoc*>(d); doc && doc->m_bBandWindowOpen) asking.push_back(doc);
    for (CTavDoc* doc : asking) doc->CloseBandWindow();
}

plat::LResult CMainFrame::OnOpenDocumentLater(plat::WParam wParam, plat::LParam lParam) {
    if (wParam == 0) {
        // The sender may free its path once the send returns.
        if (lParam) m_strPendingDocument = *reinterpret_cast<const std::string*>(lParam);
        post(UM_OPEN_DOCUMENT, 1, 0);
    } else {
        app().openDocumentFile(m_strPendingDocument);
    }
    return 0;
}

void CMainFrame::onDropFiles(const std::vector<std::string>& paths) {
    CTavApp& a = app();
    // Files open only where File > Open would.
    if (a.m_bAcquisitionMode) return;
    for (const std::string& p : paths) a.openDocumentFile(p);
}

void CMainFrame::OnActivateApp(bool active) {
    if (active) {
        app().Palettes().Realize();
    } else if (CKestApp::GetRegInt("Software Settings", "Stop Animation", 1, false) != 0) {
        sendToDescendants(plat::msg::Command, ID_STOP_ANIMATION, 0);
    }
}

void CMainFrame::OnPaletteChanged(plat::Window* focus) {
    if (focus != this) app().Palettes().Realize();
    sendToDescendants(plat::msg::PaletteChanged, 0, 0);
}

u32 CMainFrame::MapHelpId(u32 data, bool& popup, bool& finder) {
    popup = finder = false;
    if (data >= 0x50000) return 0;
    if (data == 0x40000 || data == 0x40002 || data == 0x40008 || data == 0x40009 || data == 0x200b2) return 0;
    if (data == 0x20086) data = 0x20081;
    if (data == 0x20080) finder = true;
    else if (data < 0x20000 || data > 0x2FFFF) popup = true;
    return data;
}

void CMainFrame::winHelp(u32 data, plat::HelpCommand command) {
    bool popup = false, finder = false;
    const u32 id = MapHelpId(data, popup, finder);
    if (id == 0 && command != plat::HelpCommand::Finder) return;
    if (finder) command = plat::HelpCommand::Finder;
    else if (popup && command == plat::HelpCommand::Context) command = plat::HelpCommand::Popup;
    plat::MdiFrame::winHelp(id, command);
}
