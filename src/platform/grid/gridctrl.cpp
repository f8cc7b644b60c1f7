// The grid on Qt's table widget: the model stays in plat::Grid, the widget
// shows it and reports the user's input through the Grid's user actions.
#include "platform/grid/gridctrl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "platform/ui/message.h"

namespace plat {
namespace {

// ColorRef keeps red in the lowest byte, so 0x0000FF becomes pure red. Bits above the low 24 are
// ignored.
QColor qc(ColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Zero stands for a key the grid has no action for; handleKey then looks at the press as a
// possible typed character. Backtab folds into Tab, so handleKey has to restore the shift state
// itself.
u32 keyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return key::Tab;
    case Qt::Key_Escape: return key::Escape;
    case Qt::Key_End: return key::End;
    case Qt::Key_Home: return key::Home;
    case Qt::Key_Left: return key::Left;
    case Qt::Key_Right: return key::Right;
    case Qt::Key_Up: return key::Up;
    case Qt::Key_Down: return key::Down;
    case Qt::Key_Insert: return key::Insert;
    case Qt::Key_Delete: return key::Delete;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::Return;
    case Qt::Key_F2: return key::F2;
    default: return 0;
    }
}

// Edits start on editable cells only; typed characters pass the grid's
// character notification before they reach the edit.
class Delegate : public QStyledItemDelegate {
public:
    // The view does not own its delegate: the parent does.
    Delegate(GridControl* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
    // The index counts shown columns only, so editability is asked through columnEditable, which
    // maps it to the model column. A null editor keeps the view from starting an edit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!grid_->columnEditable(index.column())) return nullptr;
        auto* edit = new QLineEdit(parent);
        const int column = index.column();
        GridControl* grid = grid_;
        // The filter is a child of the line edit and is deleted with it.
        edit->installEventFilter(new CharFilter(edit, grid, column));
        (void)option;
        return edit;
    }
    // The text goes to the grid, not into the widget's model: handleEditCommit offers it for
    // storing and then redraws the items from the rows.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            grid_->handleEditCommit(index.row(), index.column(), edit->text().toStdString());
    }

private:
    class CharFilter : public QObject {
    public:
        CharFilter(QLineEdit* edit, GridControl* grid, int column) : QObject(edit), edit_(edit), grid_(grid), column_(column) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::KeyPress) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            const QString t = k->text();
            // Control characters such as Backspace and keys without text, such as the arrows, go
            // straight to the line edit. For the rest, true swallows the key, hence the negated
            // answer below.
            if (t.size() != 1 || !t[0].isPrint()) return false;
            return !grid_->handleEditorChar(u32(t[0].unicode()), int(edit_->text().size()), column_);
        }

    private:
        QLineEdit* edit_;
        GridControl* grid_;
        int column_;
    };
    GridControl* grid_;
};

// Keys, copy, paste and focus loss of the table itself.
class TableFilter : public QObject {
public:
    TableFilter(QObject* parent, GridControl* grid) : QObject(parent), grid_(grid) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Focus loss is only reported; returning false lets the table still process the event.
        if (e->type() == QEvent::FocusOut) {
            grid_->handleFocusOut();
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // A press that yields no text, or more than one UTF-16 unit, is passed as 0, which
        // handleKey never takes for a typed character.
        return grid_->handleKey(k->key(), int(k->modifiers()), t.size() == 1 ? int(t[0].unicode()) : 0);
    }

private:
    GridControl* grid_;
};

} // namespace

GridControl::GridControl() = default;
GridControl::~GridControl() = default;

// Null until createInner has set inner_. rebuild and currentChanged return early in that case, so
// columns and rows may be filled before the widget exists.
QTableWidget* GridControl::table() const { return qobject_cast<QTableWidget*>(inner_); }

// Counts the shown columns before c. With model columns 0, 1 (hidden) and 2, column 2 gives 1 and
// column 1 gives -1, because hidden columns are skipped before the comparison.
int GridControl::viewColumnOf(int c) const {
    int v = 0;
    for (int i = 0; i < columnCount(); ++i) {
        if (column(i).hidden) continue;
        if (i == c) return v;
        ++v;
    }
    return -1;
}

// The inverse of viewColumnOf: with model column 1 hidden, view column 1 gives 2. A view column
// that is negative or past the last shown one gives -1, which callers must check before indexing.
int GridControl::modelColumnOf(int viewColumn) const {
    int v = 0;
    for (int i = 0; i < columnCount(); ++i) {
        if (column(i).hidden) continue;
        if (v == viewColumn) return i;
        ++v;
    }
    return -1;
}

bool GridControl::columnEditable(int viewColumn) const {
    const int c = modelColumnOf(viewColumn);
    return c >= 0 && column(c).editable;
}

QWidget* GridControl::createInner(QWidget* host) {
    auto* t = new QTableWidget(host);
    t->setItemDelegate(new Delegate(this, t));
    // The grid keeps its own row selection and highlight; Qt's would be a third.
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                       QAbstractItemView::EditKeyPressed);
    // Tab belongs to the grid: handleKey passes it to userKey.
    t->setTabKeyNavigation(false);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->installEventFilter(new TableFilter(t, this));
    QObject::connect(t, &QTableWidget::cellClicked, t, [this](int r, int c) { handleCellClick(r, c); });
    QObject::connect(t->verticalHeader(), &QHeaderView::sectionClicked, t, [this](int r) {
        handleRowHeaderClick(r, int(QApplication::keyboardModifiers()));
    });
    // Moves made by the widget go directly into the grid's fields rather than through setCurrent,
    // so no currentChanged comes back. syncing_ filters out moves that rebuild and currentChanged
    // cause themselves, and a negative row means the widget has no current cell.
    QObject::connect(t, &QTableWidget::currentCellChanged, t, [this](int r, int c, int, int) {
        if (syncing_ || r < 0) return;
        const int m = modelColumnOf(c);
        if (m >= 0) {
            curRow_ = r;
            curCol_ = m;
        }
    });
    // The table's corner button selects everything by default. Its connections are dropped first,
    // so that a click reaches only handleCornerClick.
    if (auto* corner = t->findChild<QAbstractButton*>()) {
        corner->disconnect();
        QObject::connect(corner, &QAbstractButton::clicked, t, [this] { handleCornerClick(); });
    }
    // Must be set before rebuild, which finds the widget through table() and would otherwise do
    // nothing.
    inner_ = t;
    rebuild();
    return t;
}

void GridControl::changed() {
    if (redrawOn()) rebuild();
}

// Pushes the grid's current cell to the widget. When the row is past the last one or the column is
// hidden, the widget's current cell stays as it was. The flag is cleared unconditionally at the
// end, so this must not run inside another syncing_ section.
void GridControl::currentChanged() {
    QTableWidget* t = table();
    if (!t) return;
    const int v = viewColumnOf(curCol_);
    syncing_ = true;
    if (curRow_ < rowCount() && v >= 0) {
        t->setCurrentCell(curRow_, v);
        t->scrollToItem(t->item(curRow_, v));
    }
    syncing_ = false;
}

// Copies the whole model into the widget. Changing the row or column count can move the widget's
// current cell, so syncing_ is held to keep such moves out of curRow_ and curCol_. Each row needs
// at least one cell per column, as cells are indexed without a check.
void GridControl::rebuild() {
    QTableWidget* t = table();
    if (!t) return;
    syncing_ = true;
    int visible = 0;
    for (int c = 0; c < columnCount(); ++c)
        if (!column(c).hidden) ++visible;
    t->setColumnCount(visible);
    t->setRowCount(rowCount());
    QStringList titles;
    for (int c = 0; c < columnCount(); ++c)
        if (!column(c).hidden) titles << QString::fromStdString(column(c).title);
    t->setHorizontalHeaderLabels(titles);
    const QPalette pal = t->palette();
    for (int r = 0; r < rowCount(); ++r) {
        const Row& row = rowAt(r);
        const bool marked = row.selected || row.highlighted;
        for (int c = 0; c < columnCount(); ++c) {
            const int v = viewColumnOf(c);
            if (v < 0) continue;
            // Items from an earlier rebuild are reused; only new positions get one, which the
            // table then owns.
            auto* item = t->item(r, v);
            if (!item) {
                item = new QTableWidgetItem;
                t->setItem(r, v, item);
            }
            item->setText(QString::fromStdString(row.cells[size_t(c)].text));
            item->setBackground(marked ? pal.color(QPalette::Highlight) : qc(column(c).background));
            item->setForeground(marked ? pal.color(QPalette::HighlightedText) : qc(column(c).text));
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (column(c).editable) f |= Qt::ItemIsEditable;
            item->setFlags(f);
        }
    }
    t->setStyleSheet(QString("QTableWidget { gridline-color: %1; }").arg(qc(lineColour()).name()));
    syncing_ = false;
    // Runs after the flag is cleared because it sets and clears syncing_ itself; it puts the
    // widget back on the grid's current cell after the counts changed.
    currentChanged();
}

// Returns true when the key is used up and the table must not see it. Copy and paste are used up
// even if the listener vetoes them.
bool GridControl::handleKey(int qtKey, int modifiers, int text) {
    // Shift+Tab arrives as Backtab, which keyOf reports as plain Tab.
    const bool shift = (modifiers & Qt::ShiftModifier) != 0 || qtKey == Qt::Key_Backtab;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    if (ctrl && qtKey == Qt::Key_C) {
        userCopy();
        return true;
    }
    if (ctrl && qtKey == Qt::Key_V) {
        userPaste();
        return true;
    }
    const u32 k = keyOf(qtKey);
    if (k == 0) {
        // A character starts an edit of an editable cell; others are the grid's.
        if (text > 0x20 && !userChar(u32(text))) return true;
        return false;
    }
    if (k == key::Return || k == key::F2) return false;   // the widget starts the edit
    // The result is not needed: moved or vetoed, the key must not reach the table, which would
    // move its own current cell as well.
    userKey(k, shift, ctrl);
    return true;   // the grid moved its current cell itself (or the listener did)
}

// Decides whether a character may enter the open line edit. Length is tested before the listener
// is asked: with maxLength 19, a character typed at length 19 is refused without a notification.
// With no listener, whatever fits is accepted.
bool GridControl::handleEditorChar(u32 ch, int currentLength, int viewColumn) {
    const int c = modelColumnOf(viewColumn);
    if (c < 0) return false;
    if (currentLength >= column(c).maxLength) return false;
    return !listener_ || listener_->onGridChar(ch);
}

// Calls rebuild directly instead of changed(), so the item is refreshed even while redraw is off.
void GridControl::handleEditCommit(int row, int viewColumn, const std::string& text) {
    const int c = modelColumnOf(viewColumn);
    if (c < 0) return;
    userEdit(row, c, text);
    // The widget's item shows the model, whatever the edit left.
    rebuild();
}

void GridControl::handleCellClick(int row, int viewColumn) {
    const int prevRow = curRow_, prevCol = curCol_;
    const int c = modelColumnOf(viewColumn);
    if (c < 0) return;
    if (!userClick(row, c)) setCurrent(prevRow, prevCol);
}

// Shift adds the range from the anchor and keeps both the anchor and earlier selections: with
// anchor 2, Shift on 5 selects 2 to 5, and Shift on 0 then extends that to 0 to 5. Ctrl toggles
// one row; a plain click selects just that row. Both of these move the anchor. The row must exist,
// as it is used as an index.
void GridControl::handleRowHeaderClick(int row, int modifiers) {
    if ((modifiers & Qt::ShiftModifier) && anchorRow_ >= 0) {
        for (int r = std::min(anchorRow_, row); r <= std::max(anchorRow_, row); ++r) rows_[size_t(r)].selected = true;
    } else if (modifiers & Qt::ControlModifier) {
        rows_[size_t(row)].selected = !rows_[size_t(row)].selected;
        anchorRow_ = row;
    } else {
        for (Row& r : rows_) r.selected = false;
        rows_[size_t(row)].selected = true;
        anchorRow_ = row;
    }
    // One notification covers the whole range. The click is reported last, so the listener already
    // finds the new selection and current row.
    changed();
    setCurrent(row, 0);
    userClick(row, kGridHeaderColumn);
}

// Reports (-4, -5), a position no real cell has; nothing is selected here, so any reaction is up
// to the listener.
void GridControl::handleCornerClick() { userClick(kGridCornerRow, kGridHeaderColumn); }

} // namespace plat
