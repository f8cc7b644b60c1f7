/*
 * Edits a graph's grid, title and background settings in a property page. Most controls pass
 * through doDataExchange, while the two colour combos and the title font have handlers of their
 * own; all of them mark the page modified.
 */
#include "graphs/gnrlpage.h"

#include "graphs/graph_dialogs.h"
#include "platform/ui/fontdlg.h"

CGeneralPage::CGeneralPage() : PropertyPage(IDD_GRAPH_GENERAL) {
    subclassItem(IDC_GRID_COLOR, m_GridColorCombo);
    subclassItem(IDC_BACKGROUND_COLOR, m_BackgroundCombo);
    onClicked(IDC_GRID_SHOW, [this] { OnModified(); });
    onSelChange(IDC_GRID_STYLE, [this] { OnModified(); });
    onClicked(IDC_TITLE_SHOW, [this] { OnModified(); });
    onEditChange(IDC_TITLE_TEXT, [this] { OnModified(); });
    // Colours are taken on an explicit choice only (see the Data page).
    onSelChange(IDC_GRID_COLOR, [this] { OnSelEndOkGridColor(); });
    onSelChange(IDC_BACKGROUND_COLOR, [this] { OnKillFocusBackground(); });
    onClicked(IDC_TITLE_FONT, [this] { OnTitleFont(); });
}

void CGeneralPage::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::cbIndex(dx, IDC_GRID_STYLE, m_nGridStyle);
    plat::ddx::check(dx, IDC_GRID_SHOW, m_bShowGrid);
    plat::ddx::check(dx, IDC_TITLE_SHOW, m_bShowTitle);
    plat::ddx::text(dx, IDC_TITLE_TEXT, m_strTitle);
}

bool CGeneralPage::onInitDialog() {
    plat::PropertyPage::onInitDialog();
    // The colours are not part of doDataExchange, so the combos are set here by hand.
    m_GridColorCombo.SelectColor(m_crGrid);
    m_BackgroundCombo.SelectColor(m_crBackground);
    return true;
}

void CGeneralPage::OnModified() {
    // Input that fails the exchange does not mark the page modified.
    if (updateData(true)) setModified(true);
}

void CGeneralPage::OnSelEndOkGridColor() {
    // Without a selection there is no colour to read, so the old one stays.
    if (m_GridColorCombo.getCurSel() < 0) return;
    const COLORREF c = m_GridColorCombo.GetSelectedColor();
    if (c != m_crGrid) {
        m_crGrid = c;
        setModified(true);
    }
}

// Runs on a selection change, as wired in the constructor, and ignores a choice of the same
// colour.
void CGeneralPage::OnKillFocusBackground() {
    if (m_BackgroundCombo.getCurSel() < 0) return;
    const COLORREF c = m_BackgroundCombo.GetSelectedColor();
    if (c != m_crBackground) {
        m_crBackground = c;
        setModified(true);
    }
}

void CGeneralPage::OnTitleFont() {
    if (plat::chooseFont(m_lfTitle, m_crTitle)) setModified(true);
}
