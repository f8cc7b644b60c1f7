#pragma once
// plat::GridControl: a Grid shown in a table widget. It is put into a
// dialog's custom cell (Dialog::subclassItem) and turns the widget's keys,
// typed characters, cell edits, clicks (cells, row headers and the corner
// cell), copy and paste into the Grid's user actions, so the listener sees
// and may veto each before anything happens.
#include <vector>

#include "platform/grid/grid.h"
#include "platform/ui/control.h"

class QTableWidget;

namespace plat {

class GridControl : public Control, public Grid {
public:
    GridControl();
    ~GridControl() override;
    const char* className() const override { return "Custom"; }

    // The table column showing model column c (-1 for hidden ones) and back.
    int viewColumnOf(int c) const;
    int modelColumnOf(int viewColumn) const;
    QTableWidget* table() const;

    // Called by the widget's helpers.
    bool handleKey(int qtKey, int modifiers, int text);
    void handleEditCommit(int row, int viewColumn, const std::string& text);
    bool handleEditorChar(u32 ch, int currentLength, int viewColumn);
    void handleCellClick(int row, int viewColumn);
    void handleRowHeaderClick(int row, int modifiers);
    void handleCornerClick();
    void handleFocusOut() { userKillFocus(); }
    bool columnEditable(int viewColumn) const;

protected:
    QWidget* createInner(QWidget* host) override;
    void changed() override;
    void currentChanged() override;

private:
    void rebuild();
    int anchorRow_ = -1;
    bool syncing_ = false;
};

} // namespace plat
