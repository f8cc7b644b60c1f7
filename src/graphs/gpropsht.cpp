#include "graphs/gpropsht.h"

#include "graphs/graph_dialogs.h"
#include "graphs/graph_ids.h"
#include "graphs/gview.h"

CGraphPropSheet::CGraphPropSheet(const std::string& caption, plat::Window* parent, int startPage, int pageMask,
                                 CGraphView* view)
    : PropertySheet(caption, parent, startPage, IDD_GRAPH_PROPERTIES), m_nPageMask(pageMask), m_pView(view) {
    if (pageMask & 1) addPage(&m_DataPage);
    if (pageMask & 2) addPage(&m_GeneralPage);
    if (pageMask & 4) addPage(&m_RangePage);
}

CGraphPropSheet::~CGraphPropSheet() {
    // The pages are members: they go before the base sheet, which must no
    // longer hold them by then.
    if (isCreated()) destroy();
    while (pageCount() > 0) removePage(0);
}

bool CGraphPropSheet::OnApplyNow() {
    plat::PropertyPage* active = activePage();
    if (!active) return false;
    const bool ranges = active == &m_RangePage;
    const bool ok = ranges ? m_RangePage.UpdateData(true) : active->updateData(true);
    if (!ok) return false;
    if (m_pView) {
        // To the view that opened the sheet, not whichever view is active.
        if (m_pView->isCreated())
            m_pView->send(UM_APPLY_PROPERTIES, ranges ? 4 : 0, 0);
        else
            m_pView->OnApplyProperties(ranges ? 4 : 0);
    }
    if (ranges) m_RangePage.UpdateData(false);
    return true;
}
