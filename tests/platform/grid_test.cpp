// The grid's protocol without a window: records, edits with vetoes, keys,
// clicks, selection; and the control showing the same model in its table.
#include "platform/grid/grid.h"
#include "platform/grid/gridctrl.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/message.h"

namespace {

using plat::Grid;
using plat::GridColumn;
using plat::GridColumnType;
using plat::GridRecord;

// A Grid is driven by the calls that stand for a user's typing, keys and clicks, while a Listener
// logs each notification and answers true to go on or false to veto. The fixture starts each test
// with three rows of four columns, the last one hidden and holding a number. The GridControl tests
// put the same columns into a real table widget and pass Qt key codes to its handlers, so the
// model, the widget and the listener have to stay in step.
std::vector<GridColumn> Columns() {
    return {GridColumn{.title = "Start", .editable = true, .maxLength = 19},
            GridColumn{.title = "End", .editable = true, .maxLength = 19},
            GridColumn{.title = "Peak"},
            GridColumn{.title = "", .type = GridColumnType::Float, .hidden = true}};
}

GridRecord Row(const char* a, const char* b, float hidden) {
    // One cell for each of the four columns; the third is left as it was constructed.
    GridRecord r(4);
    r[0].text = a;
    r[1].text = b;
    r[3].value = hidden;
    return r;
}

// Records every notification; vetoes what it is told to.
struct Listener : plat::GridListener {
    std::vector<std::string> log;
    bool vetoDigits = false, vetoEdit = false, vetoKeys = false;
    // While this is empty the notification leaves the cell alone.
    std::string rewrite;   // written into the cell during the edit notification
    Grid* grid = nullptr;
    bool onGridChar(u32 ch) override {
        // Logged before the answer is given, so vetoed input appears in the log as well.
        log.push_back(std::string("char ") + char(ch));
        return !(vetoDigits && ch >= '0' && ch <= '9');
    }
    bool onGridKey(u32 key, bool shift, bool) override {
        log.push_back("key " + std::to_string(key) + (shift ? "+shift" : ""));
        return !vetoKeys;
    }
    bool onGridEditFinished(int row, int col, const std::string& text) override {
        log.push_back("edit " + std::to_string(row) + "," + std::to_string(col) + " " + text);
        // Calls back into the grid while userEdit() is still waiting for the answer.
        if (!rewrite.empty()) grid->setCellText(row, col, rewrite);
        return !vetoEdit;
    }
    bool onGridClick(int row, int col) override {
        log.push_back("click " + std::to_string(row) + "," + std::to_string(col));
        // Accepts the two editable columns and also the negative numbers of the header column.
        return col < 2;
    }
};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.setColumns(Columns());
        // Needed before an edit with a rewrite text, which goes through this pointer.
        listener.grid = &grid;
        grid.setListener(&listener);
        // Row -1 appends, so the rows keep this order; the third is blank.
        grid.insertRow(-1, Row("100", "200", 100.0f));
        grid.insertRow(-1, Row("300", "400", 300.0f));
        grid.insertRow(-1, Row("", "", -1.0f));
    }
    Grid grid;
    Listener listener;
};

TEST_F(GridTest, RowsAreExchangedAsRecords) {
    GridRecord r;
    ASSERT_TRUE(grid.readRow(1, &r));
    EXPECT_EQ(r[0].text, "300");
    EXPECT_EQ(r[3].value, 300.0f);
    // The rows are 0 to 2, so 3 is the first index past the end.
    EXPECT_FALSE(grid.readRow(3, &r));
    EXPECT_EQ(grid.insertRow(0, Row("50", "60", 50.0f)), 0);
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_TRUE(grid.deleteRow(0));
    EXPECT_FALSE(grid.deleteRow(7));
    // The row put in front is gone again, so the old first row is back at index 0.
    EXPECT_EQ(grid.cellText(0, 0), "100");
}

TEST_F(GridTest, EditIsNotifiedBeforeItIsStoredAndCanBeVetoed) {
    EXPECT_TRUE(grid.userEdit(2, 0, "120"));
    EXPECT_EQ(grid.cellText(2, 0), "120");
    // The finished edit is the last entry, after any characters reported on the way.
    EXPECT_EQ(listener.log.back(), "edit 2,0 120");

    listener.vetoEdit = true;
    EXPECT_FALSE(grid.userEdit(2, 1, "90"));
    EXPECT_EQ(grid.cellText(2, 1), "");

    // A vetoed character never reaches the cell and vetoes the edit.
    listener.vetoEdit = false;
    listener.vetoDigits = true;
    EXPECT_FALSE(grid.userEdit(0, 0, "1"));
    EXPECT_EQ(grid.cellText(0, 0), "100");
}

TEST_F(GridTest, TextWrittenDuringTheEditWinsOverTheTypedText) {
    listener.rewrite = "120.5";
    // The listener has already stored "120.5" when userEdit() gets its answer, and the typed text
    // must not be written over it.
    EXPECT_TRUE(grid.userEdit(2, 0, "120.50000"));
    EXPECT_EQ(grid.cellText(2, 0), "120.5");
}

TEST_F(GridTest, EditIsBoundedByTheColumnLength) {
    // Text beyond the limit of 19 is refused as a whole and not cut to fit, so the cell stays
    // empty.
    EXPECT_TRUE(grid.userEdit(2, 0, std::string(30, '1')) == false);
    EXPECT_EQ(grid.cellText(2, 0), "");
    EXPECT_TRUE(grid.userEdit(2, 0, std::string(19, '1')));
    EXPECT_EQ(grid.cellText(2, 0).size(), 19u);
}

TEST_F(GridTest, KeysMoveTheCurrentCellUnlessVetoed) {
    grid.setCurrent(0, 0);
    EXPECT_TRUE(grid.userKey(plat::key::Right, false, false));
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_TRUE(grid.userKey(plat::key::Down, false, false));
    EXPECT_EQ(grid.currentRow(), 1);
    listener.vetoKeys = true;
    EXPECT_FALSE(grid.userKey(plat::key::Left, false, false));
    EXPECT_EQ(grid.currentColumn(), 1);
    // The key was reported although it moved nothing: the listener is asked before the current
    // cell changes. 37 is the code of the Left key.
    EXPECT_EQ(listener.log.back(), "key 37");
}

TEST_F(GridTest, SelectionHighlightAndDeleteOfSelectedRows) {
    grid.selectRow(0, true);
    grid.selectRow(2, true);
    grid.highlightRow(1, true);
    EXPECT_EQ(grid.selectedRows(), (std::vector<int>{0, 2}));
    // Removing row 0 moves row 2 up to index 1, so the deletion has to allow for the shift. The
    // old row 1 remains, now at index 0 and still highlighted.
    EXPECT_EQ(grid.deleteSelectedRows(), 2);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_TRUE(grid.isHighlighted(0));
    EXPECT_EQ(grid.cellText(0, 0), "300");
    grid.selectAll(true);
    EXPECT_EQ(grid.selectedRows().size(), 1u);
}

TEST_F(GridTest, ClickVetoIsReported) {
    EXPECT_TRUE(grid.userClick(1, 0));
    EXPECT_FALSE(grid.userClick(1, 2));
    // Corner and header have negative numbers, which reach the listener unchanged.
    EXPECT_TRUE(grid.userClick(plat::kGridCornerRow, plat::kGridHeaderColumn));
    EXPECT_EQ(listener.log.back(), "click -4,-5");
}

TEST(GridControlTest, TableShowsVisibleColumnsColoursAndSuspendsRedraw) {
    plat::GridControl control;
    control.setColumns(Columns());
    // Inserted before the window exists, so create() has to fill the table from the rows already
    // held.
    control.insertRow(-1, Row("100", "200", 100.0f));
    ASSERT_TRUE(control.create(nullptr, plat::Rect(0, 0, 300, 200), plat::ws::Visible, 2162));
    QTableWidget* t = control.table();
    ASSERT_NE(t, nullptr);
    // The hidden fourth column gets no column in the table.
    EXPECT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->item(0, 1)->text().toStdString(), "200");
    control.setColumnColours(2, 0xC0C0C0, 0);
    // Equal channels make the check independent of the byte order of the colour value.
    EXPECT_EQ(t->item(0, 2)->background().color(), QColor(0xC0, 0xC0, 0xC0));
    control.setRedraw(false);
    control.insertRow(-1, Row("300", "400", 300.0f));
    // The grid already has two rows, but the table keeps showing one until redraw is switched on
    // again.
    EXPECT_EQ(t->rowCount(), 1);
    control.setRedraw(true);
    EXPECT_EQ(t->rowCount(), 2);
    // A vetoed click into a read-only column leaves the current cell.
    Listener listener;
    control.setListener(&listener);
    control.setCurrent(0, 0);
    // The listener refuses columns from 2 on, so the current cell must stay at (0, 0).
    control.handleCellClick(1, 2);
    EXPECT_EQ(control.currentColumn(), 0);
    EXPECT_EQ(control.currentRow(), 0);
    // The widget's keys reach the listener as the grid's keys, Shift+Tab as Tab with Shift.
    EXPECT_TRUE(control.handleKey(Qt::Key_Backtab, int(Qt::ShiftModifier), 0));
    // Qt reports Shift+Tab as a key of its own, Key_Backtab; the grid passes it on as 9 with
    // Shift.
    EXPECT_EQ(listener.log.back(), "key 9+shift");
    EXPECT_TRUE(control.handleKey(Qt::Key_Right, 0, 0));
    EXPECT_EQ(control.currentColumn(), 1);
    // A refused character never starts an edit.
    listener.vetoDigits = true;
    // True means here that the key was dealt with, not that the digit was accepted.
    EXPECT_TRUE(control.handleKey(Qt::Key_5, 0, '5'));
    EXPECT_FALSE(control.handleEditorChar('5', 0, 0));
    // A full stop passes the digit veto, so only the length of 19 can refuse it.
    EXPECT_FALSE(control.handleEditorChar('.', 19, 0));   // the cell is full
}

// A destroyed control's widgets live until their deferred deletion; a focus
// event that reaches them then (a pending activation of the old window) must
// not touch the control any more.
TEST(GridControlTest, LateFocusEventsOfADestroyedControlReachNothing) {
    auto control = std::make_unique<plat::GridControl>();
    control->setColumns(Columns());
    ASSERT_TRUE(control->create(nullptr, plat::Rect(0, 0, 300, 200), plat::ws::Visible, 2162));
    // A QPointer becomes null when its object is deleted, so it can tell a table that still waits
    // for deletion from one that is gone.
    QPointer<QTableWidget> table = control->table();
    ASSERT_TRUE(table);
    control.reset();
    ASSERT_TRUE(table);   // not deleted yet
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(table, &in);
    // The late event must not make the destroyed control the focus window.
    EXPECT_EQ(plat::Window::focus(), nullptr);
    // Deferred deletions wait for an event loop, and none runs here, so they are carried out
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(table);
}

} // namespace
