/*
 * Registers the handlers common to the graph windows: the title message goes to the virtual
 * UpdateTitle, and two commands toggle the readout bar and the toolbar. Neither bar is created
 * here, so each handler tests isCreated first.
 */
#include "graphs/graphmdi.h"

#include "app/resource.h"

CGraphMDI::CGraphMDI() {
    addHandler(UM_UPDATE_TITLE, [this](plat::WParam, plat::LParam) {
        UpdateTitle();
        return plat::LResult(0);
    });
    onCommand(ID_VIEW_CURSOR_READOUT, [this] { OnViewCursorReadout(); });
    onUpdateUi(ID_VIEW_CURSOR_READOUT, [this](plat::CmdUI& ui) {
        ui.enable(true);
        ui.setCheck(m_wndReadout.isCreated() && m_wndReadout.isBarVisible() ? 1 : 0);
    });
    onCommand(ID_VIEW_GRAPH_TOOLBAR, [this] { OnViewToolbar(); });
    onUpdateUi(ID_VIEW_GRAPH_TOOLBAR, [this](plat::CmdUI& ui) {
        ui.enable(true);
        ui.setCheck(m_wndToolBar.isCreated() && m_wndToolBar.isBarVisible() ? 1 : 0);
    });
}

CGraphMDI::~CGraphMDI() = default;

void CGraphMDI::OnViewCursorReadout() {
    if (!m_wndReadout.isCreated()) return;
    m_wndReadout.showBar(!m_wndReadout.isBarVisible());
    // A bar that appears or goes changes the room left for the view.
    recalcLayout();
}

void CGraphMDI::OnViewToolbar() {
    if (!m_wndToolBar.isCreated()) return;
    m_wndToolBar.showBar(!m_wndToolBar.isBarVisible());
    recalcLayout();
}
