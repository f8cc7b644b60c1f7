/*
 * Edits the style, colour and marker of one data set at a time. One combo picks the data set, and
 * m_nSelected then indexes the parallel vectors of values. Picking another data set reloads the
 * other three combos from the vectors; a choice in one of those three is written straight back to
 * its vector and marks the page modified only when the value differs. Each vector's size is
 * checked on its own, so the vectors may differ in length.
 */
#include "graphs/datapage.h"

#include "graphs/graph_dialogs.h"

CDataPage::CDataPage() : PropertyPage(IDD_GRAPH_DATA) {
    subclassItem(IDC_DATASET_COLOR, m_ColorCombo);
    subclassItem(IDC_DATASET_MARKER, m_MarkerCombo);
    // Values are stored on an explicit choice only: a colour that is not one
    // of the sixteen shows as the first item, and merely leaving the combo
    // must not overwrite the stored colour with it.
    onSelChange(IDC_DATASET_STYLE, [this] { OnSelEndOkStyle(); });
    onSelChange(IDC_DATASET, [this] { OnSelEndOkDataSet(); });
    onSelChange(IDC_DATASET_COLOR, [this] { OnSelEndOkColor(); });
    onSelChange(IDC_DATASET_MARKER, [this] { OnKillFocusMarker(); });
}

plat::ComboBox* CDataPage::DataSetCombo() const { return itemAs<plat::ComboBox>(IDC_DATASET); }

void CDataPage::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_DATASET_COUNT, m_strCount);
    plat::ddx::cbIndex(dx, IDC_DATASET_STYLE, m_nCurStyle);
}

bool CDataPage::onInitDialog() {
    // An index outside the names falls back to 0. With no names at all 0 is out of range too,
    // which the size checks below cover.
    if (m_nSelected < 0 || m_nSelected >= int(m_Names.size())) m_nSelected = 0;
    if (std::size_t(m_nSelected) < m_Styles.size()) m_nCurStyle = int(m_Styles[std::size_t(m_nSelected)]);
    if (std::size_t(m_nSelected) < m_Markers.size()) m_nCurMarker = int(m_Markers[std::size_t(m_nSelected)]);
    plat::PropertyPage::onInitDialog();
    if (plat::ComboBox* sets = DataSetCombo()) {
        sets->resetContent();
        for (const std::string& name : m_Names) sets->addString(name);
        sets->setCurSel(m_nSelected);
    }
    if (auto* styles = itemAs<plat::ComboBox>(IDC_DATASET_STYLE)) {
        styles->resetContent();
        for (const std::string& name : m_StyleNames) styles->addString(name);
        // Refilling a list drops its selection, so it is set after the strings are in.
        styles->setCurSel(m_nCurStyle);
    }
    if (std::size_t(m_nSelected) < m_Colors.size()) m_ColorCombo.SelectColor(m_Colors[std::size_t(m_nSelected)]);
    m_MarkerCombo.SelectMarker(m_nCurMarker);
    return true;
}

bool CDataPage::onSetActive() {
    if (!plat::PropertyPage::onSetActive()) return false;
    // With fewer than two data sets there is nothing to switch between.
    if (plat::ComboBox* sets = DataSetCombo()) sets->enable(sets->getCount() >= 2);
    return true;
}

void CDataPage::OnSelEndOkStyle() {
    // Brings the combo's index into m_nCurStyle through doDataExchange; if that fails, the stored
    // style stays as it is.
    if (!updateData(true)) return;
    const std::size_t sel = std::size_t(m_nSelected);
    // A style the list does not show (-1) is nothing the user chose.
    if (m_nCurStyle >= 0 && sel < m_Styles.size() && m_Styles[sel] != u32(m_nCurStyle)) {
        m_Styles[sel] = u32(m_nCurStyle);
        setModified(true);
    }
}

// Colour and marker go straight to their combos. The style only goes into m_nCurStyle and reaches
// its combo through updateData(false), which therefore has to come last.
void CDataPage::OnSelEndOkDataSet() {
    plat::ComboBox* sets = DataSetCombo();
    if (!sets || sets->getCurSel() < 0) return;
    m_nSelected = sets->getCurSel();
    const std::size_t sel = std::size_t(m_nSelected);
    if (sel < m_Styles.size()) m_nCurStyle = int(m_Styles[sel]);
    if (sel < m_Colors.size()) m_ColorCombo.SelectColor(m_Colors[sel]);
    if (sel < m_Markers.size()) {
        m_nCurMarker = int(m_Markers[sel]);
        m_MarkerCombo.SelectMarker(m_nCurMarker);
    }
    updateData(false);
}

void CDataPage::OnSelEndOkColor() {
    const std::size_t sel = std::size_t(m_nSelected);
    if (m_ColorCombo.getCurSel() < 0 || sel >= m_Colors.size()) return;
    const COLORREF colour = m_ColorCombo.GetSelectedColor();
    if (colour != m_Colors[sel]) {
        m_Colors[sel] = colour;
        setModified(true);
    }
}

void CDataPage::OnKillFocusMarker() {
    const std::size_t sel = std::size_t(m_nSelected);
    if (m_MarkerCombo.getCurSel() < 0 || sel >= m_Markers.size()) return;
    const u32 marker = u32(m_MarkerCombo.GetSelectedMarker());
    if (marker != m_Markers[sel]) {
        m_Markers[sel] = marker;
        m_nCurMarker = int(marker);
        setModified(true);
    }
}
