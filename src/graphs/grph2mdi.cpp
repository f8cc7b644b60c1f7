// The analyzer frame: its bars, the signal selection with its commands and
// cascade buttons, the window title, and the messages it passes to its view.
#include "graphs/grph2mdi.h"

#include <cstdio>

#include "app/anadoc.h"
#include "app/resource.h"
#include "graphs/graph_ids.h"
#include "graphs/gview2.h"
#include "platform/base/text.h"
#include "platform/base/debug_trace.h"
#include "platform/ui/application.h"
#include "platform/ui/menu.h"
#include "resources/toolbars.h"

namespace {

using B = res::ToolButtonDef;

B Button(u32 command, const char* tip) { return B{.command = command, .kind = B::Button, .tip = tip}; }
B Sep() { return B{.kind = B::Separator}; }

// The graph toolbar: mouse modes, Auto Scale Y, Peak Hold and the cascades.
const res::ToolbarDef& GraphToolbar() {
    // Built on the first call and kept for the rest of the run, so all analyzer windows can share
    // the returned reference.
    static const res::ToolbarDef def{
        .id = IDR_GRAPH_TOOLBAR,
        .buttons = {Button(ID_MODE_POSITION, "Position"), Button(ID_MODE_MEASURE, "Measure"), Sep(),
                    Button(ID_ZOOM_IN_X, "Zoom X"), Button(ID_ZOOM_IN_Y, "Zoom Y"), Button(ID_ZOOM_IN_XY, "Zoom XY"),
                    Button(ID_ZOOM_OUT, "Zoom Out"), Sep(), Button(ID_AUTO_SCALE_Y, "Auto Y"), Sep(),
                    Button(ID_PEAK_HOLD, "Peak Hold"), Sep(), Button(CSignalSelection::kCmdDomainMode, "Domain"),
                    Button(CSignalSelection::kCmdChannelA, "A"), Button(CSignalSelection::kCmdChannelB, "B"),
                    Button(CSignalSelection::kCmdTwoChannel, "A&B"),
                    Button(CSignalSelection::kCmdDisplayMode, "Display")}};
    return def;
}

// The frame toolbar of multi-frame acquisitions.
const res::ToolbarDef& FrameToolbar() {
    static const res::ToolbarDef def = [] {
        res::ToolbarDef d{.id = IDR_FRAME_TOOLBAR};
        d.buttons.push_back(Button(ID_ADJUST_BOUNDARIES, "Adjust"));
        d.buttons.push_back(Button(ID_AVERAGE_SPECTRUM, "Avg"));
        static const char* const kFrames[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
        // The frame commands must be consecutive numbers, since the button for frame k + 1 sends
        // ID_SPECTRUM_FRAME_1 + k: the button "12" sends the first id plus 11.
        for (u32 k = 0; k < 12; ++k) d.buttons.push_back(Button(ID_SPECTRUM_FRAME_1 + k, kFrames[k]));
        return d;
    }();
    return def;
}

// The framework's command-UI object as the selection sees it.
class CmdUIAdapter : public CSignalCmdUI {
public:
    // A null ui is allowed; Enable and SetCheck then do nothing.
    explicit CmdUIAdapter(plat::CmdUI* ui) : ui_(ui) {}
    void Enable(bool enable) override {
        if (ui_) ui_->enable(enable);
    }
    void SetCheck(bool check) override {
        if (ui_) ui_->setCheck(check ? 1 : 0);
    }

private:
    plat::CmdUI* ui_;
};

// Finds the list behind a cascade by the first command id of its popup. The pointer leads into the
// selection itself, not to a copy, and an id that is no cascade base gives null.
const CSignalMenuList* ListOfCascade(const CSignalSelection& s, u32 firstId) {
    switch (firstId) {
    case CSignalSelection::kDomainBase: return &s.m_aDomain;
    case CSignalSelection::kChannelABase: return &s.m_aChannelA;
    case CSignalSelection::kChannelBBase: return &s.m_aChannelB;
    case CSignalSelection::kTwoChannelBase: return &s.m_aTwoChannel;
    case CSignalSelection::kDisplayBase: return &s.m_aDisplay;
    default: return nullptr;
    }
}

} // namespace

CGraphMDIVib2::CGraphMDIVib2() {
    // The order matters: the selection is rebuilt from the document first, because both the
    // message to the view and the title are composed from m_Signal.
    addHandler(UM_SETTINGS_CHANGED, [this](plat::WParam, plat::LParam) {
        UpdateSignalSelection();
        SendSelectionToView();
        UpdateTitle();
        return plat::LResult(0);
    });
    // Preferences do not touch the selection, so it is not rebuilt. The view is sent the present
    // domain, signal and display twice, first as a settings change and then as a view mode.
    addHandler(UM_PREFERENCES_CHANGED, [this](plat::WParam, plat::LParam) {
        if (plat::View* view = activeView()) {
            const plat::LParam l = MakeSelectionParam(m_Signal.m_nSignal, m_Signal.m_nDisplay);
            view->send(UM_SETTINGS_CHANGED, m_Signal.m_nDomain, l);
            view->send(UM_SET_VIEW_MODE, m_Signal.m_nDomain, l);
        }
        return plat::LResult(0);
    });
    const struct {
        u32 command, first;
    } cascades[] = {{CSignalSelection::kCmdDomainMode, CSignalSelection::kDomainBase},
                    {CSignalSelection::kCmdChannelA, CSignalSelection::kChannelABase},
                    {CSignalSelection::kCmdChannelB, CSignalSelection::kChannelBBase},
                    {CSignalSelection::kCmdTwoChannel, CSignalSelection::kTwoChannelBase},
                    {CSignalSelection::kCmdDisplayMode, CSignalSelection::kDisplayBase}};
    // The entry is captured by value because the cascades table is a local of the constructor,
    // while the handlers run long after it.
    for (const auto& c : cascades) onCommand(c.command, [this, c] { OnCascade(c.first, c.command); });
    // A list has something to offer unless it is empty or its first entry is the "not available"
    // placeholder.
    const auto offered = [this](const CSignalMenuList& list) {
        return !list.empty() && list.front().code != CODE_NOT_AVAILABLE;
    };
    onUpdateUi(CSignalSelection::kCmdDomainMode,
               [this, offered](plat::CmdUI& ui) { ui.enable(offered(m_Signal.m_aDomain)); });
    onUpdateUi(CSignalSelection::kCmdDisplayMode,
               [this, offered](plat::CmdUI& ui) { ui.enable(offered(m_Signal.m_aDisplay)); });
    // Makes the update handler of one channel button: c is 0 for A, 1 for B and 2 for both. The
    // selection's flags enable the button, and the radio mark shows on the one that equals
    // m_nChannel.
    const auto channel = [this](int c, bool available) {
        return [this, c, available](plat::CmdUI& ui) {
            ui.enable(c == 0 ? m_Signal.m_bChannelAOffered
                             : (c == 1 ? m_Signal.m_bChannelBOffered : m_Signal.m_bTwoChannelOffered));
            ui.setRadio(m_Signal.m_nChannel == c);
            (void)available;
        };
    };
    onUpdateUi(CSignalSelection::kCmdChannelA, channel(0, true));
    onUpdateUi(CSignalSelection::kCmdChannelB, channel(1, true));
    onUpdateUi(CSignalSelection::kCmdTwoChannel, channel(2, true));
}

CGraphMDIVib2::~CGraphMDIVib2() = default;

std::vector<plat::MenuDef> CGraphMDIVib2::SignalPopups() {
    using M = plat::MenuDef;
    // Fills a popup with kMaxItems entries carrying the ids first, first + 1 and so on, so that
    // each later signal entry already has a menu position and a command number.
    const auto placeholders = [](u32 first) {
        M popup;
        for (int i = 0; i < CSignalSelection::kMaxItems; ++i)
            popup.items.push_back(M{plat::loadString(CODE_NOT_AVAILABLE), first + u32(i)});
        return popup.items;
    };
    return {M{"&Domain Mode", 0, placeholders(CSignalSelection::kDomainBase)},
            M{"Channel &A", 0, placeholders(CSignalSelection::kChannelABase)},
            M{"Channel &B", 0, placeholders(CSignalSelection::kChannelBBase)},
            M{"Channels A && B", 0, placeholders(CSignalSelection::kTwoChannelBase)},
            M{"D&isplay Mode", 0, placeholders(CSignalSelection::kDisplayBase)}};
}

std::vector<plat::MenuDef> CGraphMDIVib2::ZoomItems() {
    using M = plat::MenuDef;
    return {M{"Zoom In &X", ID_ZOOM_IN_X},    M{"Zoom In &Y", ID_ZOOM_IN_Y},
            M{"Zoom &In X && Y", ID_ZOOM_IN_XY}, M{"Zoom &Out", ID_ZOOM_OUT},
            M::separator(),                     M{"Auto &Scale Y\tCtrl+A", ID_AUTO_SCALE_Y},
            M::separator()};
}

std::vector<plat::MenuDef> CGraphMDIVib2::SignalAndBarItems() {
    using M = plat::MenuDef;
    std::vector<M> items = SignalPopups();
    items.push_back(M::separator());
    items.push_back(M{"&Toolbar", ID_VIEW_GRAPH_TOOLBAR});
    items.push_back(M{"&Cursor Readout", ID_VIEW_CURSOR_READOUT});
    return items;
}

const std::vector<plat::MenuDef>& CGraphMDIVib2::AnalyzerMenu() {
    using M = plat::MenuDef;
    // The menu is assembled once, on the first call. The temporary vectors from ZoomItems and
    // SignalAndBarItems live until their loops end, so their items can be moved out instead of
    // copied.
    static const std::vector<M> menu = [] {
        std::vector<M> items = {M{"&Position", ID_MODE_POSITION}, M{"M&easure", ID_MODE_MEASURE}, M::separator()};
        for (M& item : ZoomItems()) items.push_back(std::move(item));
        items.push_back(M{"Peak &Hold", ID_PEAK_HOLD});
        items.push_back(M::separator());
        for (M& item : SignalAndBarItems()) items.push_back(std::move(item));
        return std::vector<M>{M{"&Analyzer", 0, std::move(items)}};
    }();
    return menu;
}

const std::vector<plat::Accelerator>& CGraphMDIVib2::GraphAccelerators() {
    using namespace plat::key;
    static const std::vector<plat::Accelerator> table = {
        {'A', plat::mod::Control, ID_AUTO_SCALE_Y},
        {Left, 0, ID_CURSOR_LEFT},
        {Right, 0, ID_CURSOR_RIGHT},
    };
    return table;
}

// The base frame has to exist before a menu or bar can be attached to it. A bar that cannot be
// created makes the whole creation fail, and the bars after it are then not tried.
bool CGraphMDIVib2::onCreate() {
    if (!CGraphMDI::onCreate()) return false;
    setMenu(plat::Menu::fromDefinition(AnalyzerMenu()));
    setAccelerators(GraphAccelerators());
    if (!m_wndToolBar.create(*this, GraphToolbar(), plat::DockSide::Top)) {
        plat::debugTrace("Failed to create toolbar\n");
        return false;
    }
    if (!m_wndReadout.Create(*this, IDD_GRAPH_READOUT)) {
        plat::debugTrace("Failed to create dialog bar\n");
        return false;
    }
    return CreateFrameBar();
}

bool CGraphMDIVib2::CreateFrameBar() {
    if (!m_wndFrameBar.create(*this, FrameToolbar(), plat::DockSide::Top, 0xE801)) {
        plat::debugTrace("Failed to create multi frame toolbar\n");
        return false;
    }
    // Hiding goes through ShowFrameBar so that the layout is worked out again without the bar.
    ShowFrameBar(false);
    return true;
}

// Activation is where the selection is matched to the document's present settings; the title
// follows because it is made from the selection. Deactivation changes neither.
void CGraphMDIVib2::onMdiActivate(bool active) {
    CGraphMDI::onMdiActivate(active);
    if (active) {
        UpdateSignalSelection();
        UpdateTitle();
    }
}

plat::LResult CGraphMDIVib2::windowProc(u32 message, plat::WParam wParam, plat::LParam lParam) {
    return CGraphMDI::windowProc(message, wParam, lParam);
}

void CGraphMDIVib2::ShowFrameBar(bool show) {
    // Without a bar, or with the bar already in the wanted state, nothing happens, so a view may
    // call this repeatedly without causing a new layout each time.
    if (!m_wndFrameBar.isCreated() || m_wndFrameBar.isBarVisible() == show) return;
    m_wndFrameBar.showBar(show);
    recalcLayout();
}

// Gives null both when the window has no document and when the document is of another class, so
// callers must test the result.
CAnalyzerDoc* CGraphMDIVib2::GetAnalyzerDoc() const { return dynamic_cast<CAnalyzerDoc*>(activeDocument()); }

// The settings belong to the document, and the pointer is null when there is no analyzer document
// or it holds no settings. Curve, scale and reference code tests this before any work.
CAdc* CGraphMDIVib2::GetSettings() const {
    const CAnalyzerDoc* doc = GetAnalyzerDoc();
    return doc ? doc->m_pAdc : nullptr;
}

void CGraphMDIVib2::UpdateSignalSelection() {
    CAnalyzerDoc* doc = GetAnalyzerDoc();
    if (!doc || !doc->m_pAdc) return;
    // Fast scan counts as frequency data even when the frequency domain flag itself is off.
    const bool frequency = doc->m_pAdc->m_bFrequencyDomain != 0 || doc->m_pAdc->m_fastScan.m_bOn != 0;
    // The second argument is 0 for a live document and 1 for a stored one.
    m_Signal.Init(doc->m_pAdc, doc->m_bLive ? 0 : 1, doc->HasTimeDomain(), frequency, frequency, false);
}

// Composes the title from the document and the three selection labels. The selected point counts
// from 0 and is shown from 1: for a document titled Plate, the point (0, 2) gives "Plate x: 1 y:
// 3" before the bracket. A negative x means no point is selected and shows the bare title, and
// without a document only the bracket remains.
std::string CGraphMDIVib2::GetTitleText() {
    CAnalyzerDoc* doc = GetAnalyzerDoc();
    std::string text;
    if (doc && doc->m_bLive) {
        text = plat::loadString(IDS_ANALYZER);
    } else if (doc) {
        const plat::Point p = doc->GetSelectedPoint();
        text = p.x < 0 ? doc->title() : plat::formatC("%s x: %i y: %i", doc->title().c_str(), p.x + 1, p.y + 1);
    }
    return text + " [ " + m_Signal.GetDomainLabel() + " - " + m_Signal.GetChannelLabel() + " - " +
           m_Signal.GetDisplayLabel() + " ]";
}

// The empty string is only a trigger: composeText ignores its argument and puts GetTitleText in
// its place.
void CGraphMDIVib2::UpdateTitle() { setText(std::string()); }

// The domain travels in wParam, and the signal and display are packed together into lParam.
// Without an active view the message is dropped; the selection stays in m_Signal.
void CGraphMDIVib2::SendSelectionToView() {
    if (plat::View* view = activeView())
        view->send(UM_SET_VIEW_MODE, m_Signal.m_nDomain, MakeSelectionParam(m_Signal.m_nSignal, m_Signal.m_nDisplay));
}

bool CGraphMDIVib2::routeCommand(u32 id, plat::CmdUI* ui) {
    // Two id intervals belong to the selection: from kDisplayBase through the 16 two-channel ids,
    // and the 16 domain ids. An id inside them that HandleCommand answers with 0 still goes on to
    // the base frame.
    const bool ours = (id >= CSignalSelection::kDisplayBase && id < CSignalSelection::kTwoChannelBase + 16) ||
                      (id >= CSignalSelection::kDomainBase && id < CSignalSelection::kDomainBase + 16);
    if (ours) {
        CmdUIAdapter adapter(ui);
        // The framework uses one route for two questions: with a ui object it asks for the state
        // of an item, without one it wants the command carried out.
        const int code = ui ? CSignalSelection::kUpdateUI : CSignalSelection::kExecute;
        if (m_Signal.HandleCommand(id, code, ui ? &adapter : nullptr) != 0) {
            // Only an executed command can change the selection. A state query must not message
            // the view, since it would then be told of a new mode whenever a menu or button is
            // refreshed.
            if (!ui) {
                UpdateTitle();
                SendSelectionToView();
            }
            return true;
        }
    }
    return CGraphMDI::routeCommand(id, ui);
}

void CGraphMDIVib2::OnCascade(u32 firstId, u32 buttonCommand) {
    // The popup of the list, shown under the centre of its button.
    const CSignalMenuList* list = ListOfCascade(m_Signal, firstId);
    if (!list || list->empty()) return;
    plat::Menu menu;
    // Entries that cannot be chosen are still listed, but disabled. The chosen id comes back
    // through routeCommand like any menu command.
    for (const CSignalMenuItem& item : *list) {
        menu.appendItem(item.text, item.commandId);
        menu.enableItem(item.commandId, item.enabled);
    }
    // The frame's top left corner serves as the position when the toolbar does not exist or has no
    // such button.
    plat::Point at = clientToScreen({0, 0});
    const int index = m_wndToolBar.isCreated() ? m_wndToolBar.commandToIndex(buttonCommand) : -1;
    if (index >= 0) {
        const plat::Rect r = m_wndToolBar.buttonRect(index);
        // For a button from 100 to 130 across and 2 to 26 down, the popup opens at (115, 14) of
        // the toolbar, turned into screen coordinates.
        at = m_wndToolBar.clientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    menu.trackPopup(*this, at);
    // The choice may have changed which channels and displays are offered, so the buttons are
    // refreshed at once.
    if (plat::Application* app = plat::Application::instance()) app->updateCommandUi();
}

// Only the width depends on the toolbar: 328 while it shows and 256 otherwise, with a height of
// 170 in both cases.
plat::Size CGraphMDIVib2::minTrackSize() const {
    const bool toolbar = m_wndToolBar.isCreated() && m_wndToolBar.isBarVisible();
    return {toolbar ? 328 : 256, 170};
}
