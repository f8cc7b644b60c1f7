#pragma once
// CGraphMDI: the child frame every graph window derives from. It carries the
// cursor-readout bar docked at its right edge and the graph toolbar at its
// top, and declares what a graph view asks of its frame.
#include <memory>
#include <string>
#include <vector>

#include "graphs/gdlgbar.h"
#include "graphs/range.h"
#include "platform/ui/bar.h"
#include "platform/ui/frame.h"

constexpr u32 ID_VIEW_GRAPH_TOOLBAR = 0x8060;
constexpr u32 ID_VIEW_CURSOR_READOUT = 0x8061;

class CGraphMDI : public plat::MdiChild {
public:
    CGraphMDI();
    ~CGraphMDI() override;

    virtual void ApplyAxisStyle(std::vector<CAxisRange>& x, std::vector<std::vector<CAxisRange>>& y, bool round) {}
    virtual CGraphDlgBar* GetDialogBar() { return &m_wndReadout; }
    virtual std::string GetTitleText() { return {}; }
    virtual void UpdateTitle() {}
    virtual void UpdateSignalSelection() {}

    void OnViewCursorReadout();
    void OnViewToolbar();

    CGraphDlgBar m_wndReadout;
    plat::ToolBar m_wndToolBar;
};
