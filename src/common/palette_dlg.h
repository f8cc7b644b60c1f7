#pragma once
// The palette selection dialog of Setup > Color Palette: a list of the palette
// names with the current one selected.
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CPaletteSelectDlg : public plat::Dialog {
public:
    static constexpr int IDD = 149;
    static constexpr int IDC_LIST = 1033;

    // Offers the first `count` of `names`; the names outlive the dialog.
    CPaletteSelectDlg(const std::vector<std::string>* names, int count, plat::Window* parent = nullptr);

    bool onInitDialog() override;
    void doDataExchange(plat::DataExchange& dx) override;
    // Takes the list's selection; closes only when an entry is selected.
    void onOK() override;

    plat::ListBox m_List;
    int m_nSelection = 0;

private:
    const std::vector<std::string>* m_pNames;
    int m_nCount;
};
