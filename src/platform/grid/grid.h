#pragma once
// plat::Grid: an editable table whose rows are exchanged as records (one cell
// per column). It keeps the rows, the current cell, the user's row selection,
// a programmatic highlight and per-column colours, and tells a listener what
// the user is about to do *before* it acts, so that the listener can veto it:
// a typed character, a key, a finished cell edit, a click, copy and paste.
//
// The class is complete without a window: the program's GridControl shows it
// in a table widget and turns the widget's input into the user actions below;
// tests drive the same actions directly.
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/types.h"

namespace plat {

enum class GridColumnType { Text, Byte, Float };

struct GridColumn {
    std::string title;
    GridColumnType type = GridColumnType::Text;
    bool editable = false;
    bool hidden = false;     // kept with the row, never shown
    int width = 40;          // dialog units
    int maxLength = 19;      // characters a cell edit accepts
    ColorRef background = 0xFFFFFF;
    ColorRef text = 0;
};

struct GridCell {
    std::string text;   // Text and Byte columns
    float value = 0;    // Float columns
};
using GridRecord = std::vector<GridCell>;

// Where a click landed: the row-header column and the corner cell.
constexpr int kGridHeaderColumn = -5;
constexpr int kGridCornerRow = -4;

class GridListener {
public:
    virtual ~GridListener() = default;
    // Each returns false to veto what is notified.
    virtual bool onGridChar(u32 ch) { return true; }
    virtual bool onGridKey(u32 key, bool shift, bool ctrl) { return true; }
    // The edit of (row, col) ends with `text`; the grid has not yet stored it.
    virtual bool onGridEditFinished(int row, int col, const std::string& text) { return true; }
    // A click; the current cell already reflects it. Header clicks too.
    virtual bool onGridClick(int row, int col) { return true; }
    virtual void onGridKillFocus() {}
    virtual bool onGridCopy() { return true; }
    virtual bool onGridPaste() { return true; }
};

class Grid {
public:
    Grid() = default;
    virtual ~Grid() = default;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    void setListener(GridListener* listener) { listener_ = listener; }

    // ---- columns and look
    void setColumns(std::vector<GridColumn> columns);
    int columnCount() const { return int(columns_.size()); }
    const GridColumn& column(int c) const { return columns_[size_t(c)]; }
    void setColumnEditable(int c, bool editable);
    void setColumnColours(int c, ColorRef background, ColorRef text);
    void setLineColour(ColorRef colour) { lineColour_ = colour; changed(); }
    ColorRef lineColour() const { return lineColour_; }
    // While off, changes are kept but not shown; on shows them at once.
    void setRedraw(bool on);
    bool redrawOn() const { return redraw_; }

    // ---- rows (records)
    void removeAll();
    int rowCount() const { return int(rows_.size()); }
    // An empty record of the column layout.
    GridRecord emptyRecord() const;
    // False for a row that does not exist.
    bool readRow(int row, GridRecord* record) const;
    bool writeRow(int row, const GridRecord& record);
    // At `row` (-1 or rowCount(): appended); returns the row.
    int insertRow(int row, const GridRecord& record);
    bool deleteRow(int row);
    // Removes the user's selected rows; returns how many.
    int deleteSelectedRows();

    // ---- cells
    int currentRow() const { return curRow_; }
    int currentColumn() const { return curCol_; }
    // Makes (row, col) current; a row past the last stays there as "no row".
    void setCurrent(int row, int col);
    bool isEditing() const { return editing_; }
    int editRow() const { return editRow_; }
    int editColumn() const { return editCol_; }
    const std::string& editText() const { return editText_; }
    // The text of a cell; during an edit notification it replaces what the
    // user typed (the grid keeps it instead of the typed text).
    void setCellText(int row, int col, const std::string& text);
    std::string cellText(int row, int col) const;

    // ---- selection and highlight
    void highlightRow(int row, bool on);
    bool isHighlighted(int row) const;
    void selectAll(bool on);
    void selectRow(int row, bool on);
    std::vector<int> selectedRows() const;   // ascending

    // ---- the user's actions (the control and tests call these)
    // A typed character; false when vetoed (or not accepted by the cell).
    bool userChar(u32 ch);
    // A key; false when vetoed. Without a veto the grid moves its current
    // cell for the arrows, Tab, Home and End.
    bool userKey(u32 key, bool shift, bool ctrl);
    // Types `text` into (row, col) character by character and ends the edit:
    // false when a character or the edit was vetoed (the cell keeps its text).
    bool userEdit(int row, int col, const std::string& text);
    bool userClick(int row, int col);
    void userKillFocus();
    bool userCopy();
    bool userPaste();

protected:
    // Something shown changed (the control repaints unless redraw is off).
    virtual void changed() {}
    virtual void currentChanged() {}

    struct Row {
        GridRecord cells;
        bool selected = false;
        bool highlighted = false;
    };
    const Row& rowAt(int r) const { return rows_[size_t(r)]; }
    bool validRow(int r) const { return r >= 0 && r < rowCount(); }
    bool validColumn(int c) const { return c >= 0 && c < columnCount(); }
    void moveBy(int rows, int cols);

    GridListener* listener_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<Row> rows_;
    ColorRef lineColour_ = 0x808080;
    bool redraw_ = true;
    int curRow_ = 0, curCol_ = 0;
    bool editing_ = false;
    int editRow_ = -1, editCol_ = -1;
    std::string editText_;
    bool editTextReplaced_ = false;
};

} // namespace plat
