// The property sheet round trip of the graph view: which page opens, how the
// sheet is filled from the view and how its values are applied back.
#include <bit>

#include "graphs/gpropsht.h"
#include "graphs/gview.h"
#include "platform/base/text.h"
#include "platform/ui/modal.h"

// Runs the sheet modally: InitPropSheet fills it from the view, and OK writes it back through
// ApplyPropSheet. A page that is not in m_nPageMask is replaced by the General page.
void CGraphView::ShowProperties(int pageBit, int dataSet) {
    if ((m_nPageMask & pageBit) == 0) pageBit = kPageGeneral;
    // The start index is the number of available pages whose bits lie below the wanted one. With
    // mask 1011 and page bit 1000 (binary), two lower bits are set, so the index is 2. This needs
    // pageBit to be a single bit.
    const int start = std::popcount(unsigned(m_nPageMask & (pageBit - 1)));
    CGraphPropSheet sheet("Analyzer Properties", nullptr, start, m_nPageMask, this);
    // The sheet lives on the stack, so the pointer is valid only during this call and is cleared
    // at the end. Meanwhile it lets OnApplyProperties reach the open sheet.
    m_pPropSheet = &sheet;
    InitPropSheet(dataSet);
    if (sheet.doModal() == plat::id::Ok) ApplyPropSheet();
    m_pPropSheet = nullptr;
}

void CGraphView::OnApplyProperties(int wParam) {
    // Applying has to come first: the refill reads the view's members and would otherwise replace
    // the user's edits with the old values.
    ApplyPropSheet();
    // The sheet shows the ranges as applied; the Data page keeps showing the
    // set the user chose, and its next choices must go to that set.
    if (wParam == 4 && m_pPropSheet) InitPropSheet(m_pPropSheet->m_DataPage.m_nSelected);
}

void CGraphView::InitPropSheet(int dataSet) {
    if (!m_pPropSheet) return;
    CDataPage& data = m_pPropSheet->m_DataPage;
    const int n = GetDataSetCount();
    // Four parallel arrays indexed by the running data set number. They are sized in full
    // beforehand, so a null set leaves a blank entry and the later ones keep their numbers.
    data.m_Names.assign(std::size_t(n), std::string());
    data.m_Styles.assign(std::size_t(n), 0);
    data.m_Markers.assign(std::size_t(n), 0);
    data.m_Colors.assign(std::size_t(n), 0);
    for (int k = 0; k < n; ++k) {
        int pane = 0, index = 0;
        FindDataSet(k, &pane, &index);
        const CLineView* set = m_DataSets[std::size_t(pane)][std::size_t(index)];
        if (!set) continue;
        data.m_Names[std::size_t(k)] = set->m_strName;
        data.m_Styles[std::size_t(k)] = u32(set->m_nStyle);
        data.m_Markers[std::size_t(k)] = u32(set->m_nShape);
        data.m_Colors[std::size_t(k)] = set->m_crColor;
    }
    if (data.m_StyleNames.empty())
        data.m_StyleNames = {"Solid Line", "Dotted Line", "Markers", "Solid Line & Markers", "Dotted Line & Markers",
                             "Histogram",  "Thin Bars",   "Thick Bars"};
    data.m_strCount = plat::formatC("%d", n);
    data.m_nSelected = dataSet;

    CGeneralPage& general = m_pPropSheet->m_GeneralPage;
    general.m_bShowGrid = m_bShowGrid;
    general.m_nGridStyle = m_nGridStyle;
    general.m_crGrid = m_crGrid;
    general.m_crBackground = m_crPlotBackground;
    general.m_bShowTitle = m_bShowTitle ? 1 : 0;
    general.m_strTitle = m_strTitle;
    general.m_crTitle = m_crTitle;
    general.m_lfTitle = m_lfTitle;

    CRangePage& ranges = m_pPropSheet->m_RangePage;
    const CAxisRange& x = m_XAxis.Current();
    // First, because on a shown page it reads the edits back into the members
    // and would otherwise undo the values filled in below.
    ranges.EnableLogScaling((x.m_nAllowedTypes & CAxisRange::kLogarithmic) != 0);
    ranges.m_bRoundValues = m_bRoundValues;
    ranges.m_bLogX = x.m_nType == CAxisRange::kLogarithmic ? 1 : 0;
    ranges.m_fXMin = x.m_fMin;
    ranges.m_fXMax = x.m_fMax;
    if (!m_YAxes.empty()) {
        ranges.m_fYMin = m_YAxes[0].Current().m_fMin;
        ranges.m_fYMax = m_YAxes[0].Current().m_fMax;
    }
    // The second Y range is offered only with both a second pane and a second axis; otherwise
    // m_nSecondAxis is 0 and the Y2 fields keep their former values.
    if (GetPaneCount() >= 2 && m_YAxes.size() >= 2) {
        ranges.m_fY2Min = m_YAxes[1].Current().m_fMin;
        ranges.m_fY2Max = m_YAxes[1].Current().m_fMax;
        ranges.m_nSecondAxis = 2;
    } else {
        ranges.m_nSecondAxis = 0;
    }
}

// Copies the sheet into the view, then rebuilds the scales if the X axis type changed. Of the
// Range page it takes the rounding flag and the logarithmic choice; the minimum and maximum fields
// are not read here.
void CGraphView::ApplyPropSheet() {
    if (!m_pPropSheet) return;
    const CDataPage& data = m_pPropSheet->m_DataPage;
    for (int k = 0; k < GetDataSetCount(); ++k) {
        int pane = 0, index = 0;
        FindDataSet(k, &pane, &index);
        CLineView* set = m_DataSets[std::size_t(pane)][std::size_t(index)];
        if (!set) continue;
        // The page's arrays may be shorter than the present number of sets; a set without an entry
        // keeps its look.
        if (std::size_t(k) < data.m_Styles.size()) set->m_nStyle = int(data.m_Styles[std::size_t(k)]);
        if (std::size_t(k) < data.m_Markers.size()) set->m_nShape = int(data.m_Markers[std::size_t(k)]);
        if (std::size_t(k) < data.m_Colors.size()) set->m_crColor = data.m_Colors[std::size_t(k)];
    }
    const CGeneralPage& general = m_pPropSheet->m_GeneralPage;
    m_bShowGrid = general.m_bShowGrid;
    // A value outside 0..4, such as -1, leaves the present style in place.
    if (general.m_nGridStyle >= 0 && general.m_nGridStyle <= 4) m_nGridStyle = general.m_nGridStyle;
    m_crGrid = general.m_crGrid;
    m_crPlotBackground = general.m_crBackground;
    m_bShowTitle = general.m_bShowTitle != 0;
    m_strTitle = general.m_strTitle;
    m_crTitle = general.m_crTitle;
    m_lfTitle = general.m_lfTitle;

    const CRangePage& ranges = m_pPropSheet->m_RangePage;
    m_bRoundValues = ranges.m_bRoundValues;
    const int type = ranges.m_bLogX ? CAxisRange::kLogarithmic : CAxisRange::kLinear;
    std::vector<CAxisRange>& X = XHistory();
    // Read before the front entry is changed, because with a single level that entry can also be
    // the current range.
    const int oldType = m_XAxis.Current().m_nType;
    // The allowed types form a bit mask, so a type the axis does not permit fails the test and the
    // entry stays as it is.
    if (!X.empty() && (type & X.front().m_nAllowedTypes) != 0 && type != X.front().m_nType) {
        CAxisRange& first = X.front();
        first.SetRange(first.m_fMin, first.m_fMax, first.m_bRound, first.m_bAutoTicks, type);
    }
    // Saved while the history still holds the changed front entry; the next block empties it.
    SaveSettings();
    if (type != oldType) {
        // ResetScales seeds an empty history with the default range, so clearing drops every zoom
        // level of this group. ResetScales may also resize the container behind X, so X must not
        // be used after it.
        X.clear();
        for (auto& list : YHistories()) list.clear();
        ResetScales();
    }
    // Labels depend on the ranges, so they are built once these are final and before the repaint.
    BuildAllTickLabels();
    if (isCreated()) invalidate(true);
    UpdateCursorReadout();
    // All three pages were applied together, so none may stay marked as changed. The casts give
    // the list one element type.
    for (plat::PropertyPage* page : {static_cast<plat::PropertyPage*>(&m_pPropSheet->m_DataPage),
                                     static_cast<plat::PropertyPage*>(&m_pPropSheet->m_GeneralPage),
                                     static_cast<plat::PropertyPage*>(&m_pPropSheet->m_RangePage)})
        page->setModified(false);
}
