/*
 * Fills a list box with palette names, preselects m_nSelection and hands the chosen row back
 * through that same field, so row number and palette index coincide.
 */
#include "common/palette_dlg.h"

#include <algorithm>

CPaletteSelectDlg::CPaletteSelectDlg(const std::vector<std::string>* names, int count, plat::Window* parent)
    : plat::Dialog(IDD, parent), m_pNames(names), m_nCount(count) {}

void CPaletteSelectDlg::doDataExchange(plat::DataExchange& dx) { plat::ddx::control(dx, IDC_LIST, m_List); }

bool CPaletteSelectDlg::onInitDialog() {
    plat::Dialog::onInitDialog();
    centerWindow();
    Silence quiet(*this);
    m_List.resetContent();
    // The count stops at the vector's size, and a null pointer gives an empty list.
    const int n = m_pNames ? std::min(m_nCount, int(m_pNames->size())) : 0;
    for (int i = 0; i < n; ++i) m_List.addString((*m_pNames)[std::size_t(i)]);
    m_List.setCurSel(m_nSelection);
    return true;
}

void CPaletteSelectDlg::onOK() {
    m_nSelection = m_List.getCurSel();
    if (m_nSelection >= 0) endDialog(plat::id::Ok);
}
