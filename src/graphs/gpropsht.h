#pragma once
// The modal "Analyzer Properties" sheet of the graph views: Data, General
// and Ranges pages by mask. Apply hands the values to the view that opened
// the sheet while the sheet stays open.
#include <string>

#include "graphs/datapage.h"
#include "graphs/gnrlpage.h"
#include "graphs/rngpage.h"
#include "platform/ui/propsheet.h"

class CGraphView;

class CGraphPropSheet : public plat::PropertySheet {
public:
    // `view` is the view that opened the sheet and receives Apply.
    CGraphPropSheet(const std::string& caption, plat::Window* parent, int startPage, int pageMask, CGraphView* view);
    ~CGraphPropSheet() override;

    // Apply Now: the active page takes its values, then the view applies
    // them (wParam 4 while the Ranges page is active, else 0).
    bool OnApplyNow();

    CDataPage m_DataPage;
    CGeneralPage m_GeneralPage;
    CRangePage m_RangePage;
    int m_nPageMask = 7;
    CGraphView* m_pView = nullptr;

protected:
    bool onApplyNow() override { return OnApplyNow(); }
};
