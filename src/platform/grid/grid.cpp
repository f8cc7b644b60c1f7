// The grid's rows, cells, selection and the user actions with their vetoes.
#include "platform/grid/grid.h"

#include <algorithm>

#include "platform/ui/message.h"

namespace plat {

void Grid::setColumns(std::vector<GridColumn> columns) {
    columns_ = std::move(columns);
    // Every row has exactly one cell for each column. Cell access checks indices against the
    // columns alone and relies on this, so writeRow() and insertRow() resize too.
    for (Row& r : rows_) r.cells.resize(columns_.size());
    changed();
}

void Grid::setColumnEditable(int c, bool editable) {
    if (!validColumn(c)) return;
    columns_[size_t(c)].editable = editable;
    changed();
}

void Grid::setColumnColours(int c, ColorRef background, ColorRef text) {
    if (!validColumn(c)) return;
    columns_[size_t(c)].background = background;
    columns_[size_t(c)].text = text;
    changed();
}

void Grid::setRedraw(bool on) {
    redraw_ = on;
    // Switching on counts as a change even if nothing was altered meanwhile; switching off reports
    // nothing.
    if (on) changed();
}

void Grid::removeAll() {
    rows_.clear();
    curRow_ = 0;
    changed();
}

GridRecord Grid::emptyRecord() const { return GridRecord(columns_.size()); }

bool Grid::readRow(int row, GridRecord* record) const {
    if (!validRow(row) || !record) return false;
    *record = rowAt(row).cells;
    return true;
}

bool Grid::writeRow(int row, const GridRecord& record) {
    if (!validRow(row)) return false;
    GridRecord cells = record;
    cells.resize(columns_.size());
    // Only the cells are replaced; the row keeps its selected and highlighted flags.
    rows_[size_t(row)].cells = std::move(cells);
    // A row written while its cell is being edited is what the edit leaves.
    if (editing_ && row == editRow_) editTextReplaced_ = true;
    changed();
    return true;
}

int Grid::insertRow(int row, const GridRecord& record) {
    // An index out of range appends. The return value is the index really used.
    if (row < 0 || row > rowCount()) row = rowCount();
    Row r;
    r.cells = record;
    r.cells.resize(columns_.size());
    rows_.insert(rows_.begin() + row, std::move(r));
    changed();
    return row;
}

bool Grid::deleteRow(int row) {
    if (!validRow(row)) return false;
    rows_.erase(rows_.begin() + row);
    if (editing_ && row == editRow_) editTextReplaced_ = true;
    changed();
    return true;
}

int Grid::deleteSelectedRows() {
    const auto before = rows_.size();
    // Removed in one pass, since deleting by index would shift the rows still to be visited.
    std::erase_if(rows_, [](const Row& r) { return r.selected; });
    const int removed = int(before - rows_.size());
    if (removed) changed();
    return removed;
}

void Grid::setCurrent(int row, int col) {
    // The row may be one past the last, which also gives an empty grid a valid 0. The column's
    // upper bound is kept at 0 or more because std::clamp needs its bounds in order.
    curRow_ = std::clamp(row, 0, rowCount());
    curCol_ = std::clamp(col, 0, std::max(0, columnCount() - 1));
    currentChanged();
}

void Grid::setCellText(int row, int col, const std::string& text) {
    if (!validRow(row) || !validColumn(col)) return;
    // A negative maxLength counts as 0; cast directly it would become a huge length and cut
    // nothing.
    rows_[size_t(row)].cells[size_t(col)].text = text.substr(0, size_t(std::max(0, columns_[size_t(col)].maxLength)));
    if (editing_ && row == editRow_ && col == editCol_) editTextReplaced_ = true;
    changed();
}

std::string Grid::cellText(int row, int col) const {
    if (!validRow(row) || !validColumn(col)) return {};
    return rowAt(row).cells[size_t(col)].text;
}

void Grid::highlightRow(int row, bool on) {
    if (!validRow(row)) return;
    rows_[size_t(row)].highlighted = on;
    changed();
}

bool Grid::isHighlighted(int row) const { return validRow(row) && rowAt(row).highlighted; }

void Grid::selectAll(bool on) {
    for (Row& r : rows_) r.selected = on;
    changed();
}

void Grid::selectRow(int row, bool on) {
    if (!validRow(row)) return;
    rows_[size_t(row)].selected = on;
    changed();
}

std::vector<int> Grid::selectedRows() const {
    std::vector<int> out;
    for (int r = 0; r < rowCount(); ++r)
        if (rowAt(r).selected) out.push_back(r);
    return out;
}

// The listener is asked first and can refuse any character, even outside an edit. False means the
// character was refused.
bool Grid::userChar(u32 ch) {
    if (listener_ && !listener_->onGridChar(ch)) return false;
    if (!editing_) return true;
    if (ch == key::Back) {
        if (!editText_.empty()) editText_.pop_back();
        return true;
    }
    // Other control characters are accepted but add nothing to the text.
    if (ch < 0x20) return true;
    // One character short of the cell's store: the text always has room for its end.
    if (int(editText_.size()) >= columns_[size_t(editCol_)].maxLength) return false;
    editText_.push_back(char(ch));
    return true;
}

// Stepping off a row's side wraps to the neighbouring row: with three columns, one step right from
// row 1, column 2 leads to row 2, column 0. A move above the first row is dropped whole.
void Grid::moveBy(int rows, int cols) {
    int r = curRow_ + rows, c = curCol_ + cols;
    if (c < 0) {
        c = columnCount() - 1;
        --r;
    } else if (c >= columnCount()) {
        c = 0;
        ++r;
    }
    if (r < 0) return;
    // Unlike setCurrent(), movement stops at the last real row, so Down stays there.
    setCurrent(std::min(r, std::max(0, rowCount() - 1)), c);
}

bool Grid::userKey(u32 k, bool shift, bool ctrl) {
    if (listener_ && !listener_->onGridKey(k, shift, ctrl)) return false;
    switch (k) {
    case key::Left: moveBy(0, -1); break;
    case key::Right: moveBy(0, 1); break;
    case key::Up: moveBy(-1, 0); break;
    case key::Down: moveBy(1, 0); break;
    case key::Tab: moveBy(0, shift ? -1 : 1); break;
    case key::Home: setCurrent(curRow_, 0); break;
    // Without columns this passes -1, which setCurrent() raises to 0.
    case key::End: setCurrent(curRow_, columnCount() - 1); break;
    default: break;
    }
    return true;
}

// Plays a whole edit: the text goes through userChar() one byte at a time, then the listener may
// veto the result. One refused character makes the edit fail, though the rest are still sent.
bool Grid::userEdit(int row, int col, const std::string& text) {
    if (!validRow(row) || !validColumn(col) || !columns_[size_t(col)].editable) return false;
    setCurrent(row, col);
    editing_ = true;
    editRow_ = row;
    editCol_ = col;
    editText_.clear();
    editTextReplaced_ = false;
    bool accepted = true;
    for (char ch : text)
        if (!userChar(u32(u8(ch)))) accepted = false;
    // editing_ is still set during this call; that is how setCellText(), writeRow() and
    // deleteRow() notice that the listener touched the edited cell or row.
    if (accepted && listener_) accepted = listener_->onGridEditFinished(row, col, editText_);
    // Without a veto the typed text is stored, unless the listener wrote the
    // cell or the row itself while it was told.
    if (accepted && !editTextReplaced_ && validRow(row)) rows_[size_t(row)].cells[size_t(col)].text = editText_;
    editing_ = false;
    editRow_ = editCol_ = -1;
    changed();
    return accepted;
}

bool Grid::userClick(int row, int col) {
    // The current cell moves before the listener is told, and a veto does not move it back. Clicks
    // with a negative row or column are reported without moving it.
    if (row >= 0 && col >= 0) setCurrent(row, col);
    return !listener_ || listener_->onGridClick(row, col);
}

void Grid::userKillFocus() {
    if (listener_) listener_->onGridKillFocus();
}

// With no listener, copy and paste count as allowed.
bool Grid::userCopy() { return !listener_ || listener_->onGridCopy(); }
bool Grid::userPaste() { return !listener_ || listener_->onGridPaste(); }

} // namespace plat
