// The window choice on a framework combo box: the user-interface part of
// CFftWindow, kept with the controls so that the window arithmetic needs
// none.
#include "common/window.h"

#include <string>

#include "platform/ui/control.h"

namespace {

// The CComboList of a framework combo box.
class CFrameworkComboList : public CComboList {
public:
    explicit CFrameworkComboList(plat::ComboBox& combo) : m_combo(combo) {}
    void ResetContent() override { m_combo.resetContent(); }
    void AddString(std::string_view text) override { m_combo.addString(std::string(text)); }
    void SetCurSel(int index) override { m_combo.setCurSel(index); }
    int GetCurSel() const override { return m_combo.getCurSel(); }

private:
    plat::ComboBox& m_combo;
};

} // namespace

void CFftWindow::FillComboBox(plat::ComboBox& combo) {
    CFrameworkComboList list(combo);
    FillComboBox(list);
}

void CFftWindow::OnComboSelChange(plat::ComboBox& combo, i32 n) { OnComboSelChange(CFrameworkComboList(combo), n); }
