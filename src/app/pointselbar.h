#pragma once
// CPointSelBar: the floating tool window "Grid" with the grid-definition and
// point-selection tools of the area view and two editable boxes for the grid
// size in X and Y. Every accepted grid size goes to the application.
#include <functional>
#include <string>

#include "common/textctrl.h"
#include "platform/ui/bar.h"
#include "platform/ui/control.h"

class CPointSelBar : public plat::ToolBar {
public:
    static constexpr int kMaxGridSize = 512;

    CPointSelBar();
    ~CPointSelBar() override;

    bool Create(plat::FrameWindow& parent);
    // Every button with an odd index ends its row: the bar is two buttons
    // wide, each select tool left of its deselect tool.
    void WrapInTwoColumns();

    // Shows the document's grid size; both boxes count as committed.
    void SetGridSize(int nx, int ny);
    // The box's text as a decimal number (0 without digits; saturated).
    int GetGridX() const;
    int GetGridY() const;
    int AppliedX() const { return m_nx; }
    int AppliedY() const { return m_ny; }
    bool IsXCommitted() const { return m_bXCommitted; }
    bool IsYCommitted() const { return m_bYCommitted; }

    plat::ComboBox& BoxX() { return m_wndX; }
    plat::ComboBox& BoxY() { return m_wndY; }

    // Where an accepted size goes (the application's SetGridSize).
    std::function<void(int nx, int ny)> onApply;

    // The handlers of the boxes' notifications.
    void OnSelChangeGridX();
    void OnSelChangeGridY();
    void OnEditChangeGridX();
    void OnEditChangeGridY();
    void OnKillFocusGridX();
    void OnKillFocusGridY();

    // A decimal number of a text: digits only count; too many saturate.
    static int ParseGridText(const std::string& text);

protected:
    plat::LResult windowProc(u32 message, plat::WParam wParam, plat::LParam lParam) override;
    void onLButtonDown(u32 flags, plat::Point p) override;

private:
    void apply(int nx, int ny);
    void killFocus(plat::ComboBox& box, int& applied, bool& committed, bool isX);

    plat::ComboBox m_wndX{plat::ComboBox::Kind::DropDown};
    plat::ComboBox m_wndY{plat::ComboBox::Kind::DropDown};
    CNumEdit m_editX;
    CNumEdit m_editY;
    int m_nx = 0;
    int m_ny = 0;
    bool m_bXCommitted = true;
    bool m_bYCommitted = true;
    bool m_bWriting = false;
};
