/*
 * Keeps the page's values in public members: vectors with one entry per data set, the texts for
 * the combos and the index of the data set shown.
 */
#pragma once
// The Data page: line style, colour and marker of each data set.
#include <string>
#include <vector>

#include "common/ownercombo.h"
#include "platform/ui/propsheet.h"

class CDataPage : public plat::PropertyPage {
public:
    CDataPage();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;

    void OnSelEndOkStyle();
    void OnSelEndOkDataSet();
    void OnSelEndOkColor();
    void OnKillFocusMarker();

    CColorComboBox m_ColorCombo;
    CMarkerComboBox m_MarkerCombo;
    std::string m_strCount;
    // -1 stands for no list item and is never written to m_Styles.
    int m_nCurStyle = -1;
    int m_nCurMarker = 141;
    std::vector<std::string> m_Names;
    std::vector<std::string> m_StyleNames;
    std::vector<u32> m_Styles;
    std::vector<u32> m_Markers;
    std::vector<COLORREF> m_Colors;
    int m_nSelected = 0;

private:
    plat::ComboBox* DataSetCombo() const;
};
