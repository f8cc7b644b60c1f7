// The point-selection bar: the grid size boxes and what they apply.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <climits>
#include <utility>
#include <vector>

#include "app/pointselbar.h"
#include "app/resource.h"
#include "platform/ui/frame.h"
#include "platform/ui/loop.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "support/real_widgets.h"

namespace {

class PointSelBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ensureGuiApplication();
        frame = new plat::FrameWindow;
        ASSERT_TRUE(frame->createFrame("frame", plat::Rect(0, 0, 400, 300)));
        ASSERT_TRUE(bar.Create(*frame));
        bar.onApply = [this](int nx, int ny) { applied.emplace_back(nx, ny); };
        bar.SetGridSize(8, 4);
    }
    void TearDown() override {
        bar.destroy();
        frame->destroy();
    }
    void Type(plat::ComboBox& box, const char* text) { box.setWindowText(text); }

    plat::FrameWindow* frame = nullptr;
    CPointSelBar bar;
    std::vector<std::pair<int, int>> applied;
};

TEST_F(PointSelBarTest, ShowsTheDocumentsGridSizeWithoutApplyingIt) {
    EXPECT_EQ(bar.BoxX().windowText(), "8");
    EXPECT_EQ(bar.BoxY().windowText(), "4");
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(bar.BoxX().getCount(), 9);
    EXPECT_EQ(bar.BoxX().getLBText(8), "512");
}

TEST_F(PointSelBarTest, AValidTypedSizeIsAppliedAtOnce) {
    Type(bar.BoxX(), "16");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(16, 4));
    EXPECT_TRUE(bar.IsXCommitted());
}

TEST_F(PointSelBarTest, ATooSmallSizeWaitsAndLeavingTheBoxCorrectsIt) {
    Type(bar.BoxX(), "1");
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(bar.IsXCommitted());
    bar.OnKillFocusGridX();
    EXPECT_EQ(bar.BoxX().windowText(), "2");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(2, 4));
    EXPECT_TRUE(bar.IsXCommitted());
}

// Typed with the keys into the box itself, "1" stays "1": the list's "16"
// does not complete it, and nothing is applied.
TEST_F(PointSelBarTest, TypingIntoTheBoxKeepsWhatIsTyped) {
    auto* combo = qobject_cast<QComboBox*>(bar.BoxX().inner());
    ASSERT_NE(combo, nullptr);
    QLineEdit* field = combo->lineEdit();
    ASSERT_NE(field, nullptr);
    frame->show(true);
    bar.show(true);
    plat::pumpEvents();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "1");
    EXPECT_EQ(field->text().toStdString(), "1");
    EXPECT_EQ(bar.GetGridX(), 1);
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(bar.IsXCommitted());
    QTest::keyClicks(field, "2");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(12, 4));
}

TEST_F(PointSelBarTest, ATooLargeSizeBecomesTheMaximum) {
    Type(bar.BoxY(), "600");
    EXPECT_TRUE(applied.empty());
    bar.OnKillFocusGridY();
    EXPECT_EQ(bar.BoxY().windowText(), "512");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(8, 512));
}

TEST_F(PointSelBarTest, AnEmptyBoxReadsZeroAndBecomesTwo) {
    Type(bar.BoxX(), "");
    EXPECT_EQ(bar.GetGridX(), 0);
    bar.OnKillFocusGridX();
    EXPECT_EQ(bar.BoxX().windowText(), "2");
}

TEST_F(PointSelBarTest, TheAppliedValueTypedAgainAppliesNothingAndTheNextClickOnlyCompletes) {
    Type(bar.BoxX(), "1");
    Type(bar.BoxX(), "8");   // back to the applied value
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(bar.IsXCommitted());
    plat::input::mouse(bar, plat::msg::LButtonDown, plat::mk::LButton, {2, 2});
    EXPECT_TRUE(bar.IsXCommitted());
    EXPECT_TRUE(applied.empty());
}

TEST_F(PointSelBarTest, ChoosingFromTheListApplies) {
    bar.BoxY().chooseIndex(3);   // "16"
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(8, 16));
}

TEST(GridTextTest, ReadsDigitsAndSaturatesLongNumbers) {
    EXPECT_EQ(CPointSelBar::ParseGridText("64"), 64);
    EXPECT_EQ(CPointSelBar::ParseGridText(""), 0);
    EXPECT_EQ(CPointSelBar::ParseGridText("12ab"), 12);
    // Too many digits saturate instead of overflowing.
    EXPECT_EQ(CPointSelBar::ParseGridText("99999999999999999999"), INT_MAX);
}

} // namespace

namespace {

// The bar is two buttons wide: Define Grid beside Undo, each select tool
// beside its deselect tool, the boxes on rows of their own, each followed by
// a line across the bar; the boxes are in the GUI font, 3 pixels below their
// row's top; floating, it has no close box.
TEST_F(PointSelBarTest, TwoButtonsWideWithTheBoxesInTheGuiFontAndNoCloseBox) {
    const auto index = [this](u32 command) { return bar.commandToIndex(command); };
    const auto top = [this, &index](u32 command) { return bar.buttonRect(index(command)).top; };
    EXPECT_EQ(top(0x80C3), top(0xE12B));   // Define Grid, Undo
    for (auto [select, deselect] : {std::pair{0x80DCu, 0x80DDu}, std::pair{0x80C5u, 0x80C6u}, std::pair{0x80C7u, 0x80C8u},
                                    std::pair{0x80CAu, 0x80CBu}, std::pair{0x80CCu, 0x80CDu}, std::pair{0x80CEu, 0x80CFu},
                                    std::pair{0x80D6u, 0x80D7u}}) {
        EXPECT_EQ(top(select), top(deselect)) << std::hex << select;
        EXPECT_LT(bar.buttonRect(index(select)).left, bar.buttonRect(index(deselect)).left) << std::hex << select;
    }
    EXPECT_LT(top(0xE12B), top(ID_GRID_SIZE_X));
    EXPECT_LT(top(ID_GRID_SIZE_X), top(ID_GRID_SIZE_Y));
    EXPECT_LT(top(ID_GRID_SIZE_Y), top(0x80DC));
    EXPECT_LT(top(0x80DC), top(0x80C5));
    const int rowGap = top(0x80C5) - bar.buttonRect(index(0x80DC)).bottom;
    int rowAboveBottom = bar.buttonRect(index(0xE12B)).bottom;
    for (plat::ComboBox* box : {&bar.BoxX(), &bar.BoxY()}) {
        EXPECT_EQ(box->font().logFont().face(), "MS Sans Serif");
        EXPECT_EQ(box->font().logFont().height, -11);
        EXPECT_EQ(box->windowRect().top, rowAboveBottom + rowGap + 3);
        // The separator after it is a line across both columns below it.
        const plat::Rect sep = bar.buttonRect(index(u32(box->id())) + 1);
        EXPECT_LT(sep.height(), sep.width());
        EXPECT_GE(sep.top, box->windowRect().bottom);
        EXPECT_LE(sep.left, bar.buttonRect(index(0x80C3)).left);
        EXPECT_GE(sep.right, bar.buttonRect(index(0xE12B)).right);
        rowAboveBottom = sep.bottom;
    }
    EXPECT_FALSE(bar.hasCloseBox());
}

} // namespace

namespace {

constexpr u32 ID_SELECT_ALL = 0x80C5;

// A frame whose Select All counts its runs, with the bar floating as the
// program floats it.
class CountingFrame : public plat::FrameWindow {
public:
    CountingFrame() {
        onCommand(ID_SELECT_ALL, [this] { ++selectAll; });
    }
    int selectAll = 0;
};

class PointSelToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ensureGuiApplication();
        frame = new CountingFrame;
        ASSERT_TRUE(frame->createFrame("frame", plat::Rect(0, 0, 400, 300)));
        ASSERT_TRUE(bar.Create(*frame));
        bar.onApply = [this](int nx, int ny) { applied.emplace_back(nx, ny); };
        bar.SetGridSize(8, 4);
        frame->show();
        bar.floatAt({420, 0});
        bar.showBar(true);
        ASSERT_TRUE(ActivateForReal(bar));
    }
    void TearDown() override {
        bar.destroy();
        frame->destroy();
    }
    QToolButton* Tool(u32 command) {
        const plat::Rect r = bar.buttonRect(bar.commandToIndex(command));
        return qobject_cast<QToolButton*>(bar.widget()->childAt(r.left + r.width() / 2, r.top + r.height() / 2));
    }
    // Types into the real edit field of the X box, as the user does.
    QLineEdit* TypeIntoX(const char* text) {
        QLineEdit* field = qobject_cast<QComboBox*>(bar.BoxX().inner())->lineEdit();
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, text);
        return field;
    }

    CountingFrame* frame = nullptr;
    CPointSelBar bar;
    std::vector<std::pair<int, int>> applied;
};

// Typing "0" (too small, as "1" is) and clicking Select All: the click only
// completes the entry (the box shows 2, 2 is applied, the box keeps the
// focus); the next click selects. ("0": no entry of the list begins with it.)
TEST_F(PointSelToolTest, TheFirstClickOnAToolAfterAnUnfinishedEntryOnlyCompletesIt) {
    QLineEdit* field = TypeIntoX("0");
    ASSERT_FALSE(bar.IsXCommitted());
    QToolButton* selectAll = Tool(ID_SELECT_ALL);
    ASSERT_NE(selectAll, nullptr);
    QTest::mouseClick(selectAll, Qt::LeftButton);
    plat::pumpEvents();
    EXPECT_EQ(frame->selectAll, 0);
    EXPECT_EQ(field->text(), "2");
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{2, 4}}));
    EXPECT_TRUE(bar.IsXCommitted());
    EXPECT_EQ(plat::Window::focus(), &bar.BoxX());
    QTest::mouseClick(selectAll, Qt::LeftButton);
    plat::pumpEvents();
    EXPECT_EQ(frame->selectAll, 1);
    EXPECT_EQ(applied.size(), 1u);
}

// With both entries finished a click on a tool runs it at once.
TEST_F(PointSelToolTest, AClickOnAToolRunsItWhenNoEntryIsUnfinished) {
    TypeIntoX("7");
    ASSERT_TRUE(bar.IsXCommitted());
    QTest::mouseClick(Tool(ID_SELECT_ALL), Qt::LeftButton);
    plat::pumpEvents();
    EXPECT_EQ(frame->selectAll, 1);
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{7, 4}}));
}

} // namespace
