// The keyboard focus as the program's windows hear of it: a field left for
// one of the toolkit's own widgets (a sheet's buttons and tabs), or for
// another window, hears its kill-focus, and its set-focus when the focus
// comes back; a drop-down list leaves the focus where it is. Driven through
// the real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/loop.h"
#include "platform/ui/propsheet.h"
#include "support/real_widgets.h"

using namespace plat;

namespace {

constexpr int IDC_FIELD = 1001, IDC_LIST = 1002;

std::vector<std::string> gLog;

res::DialogDef pageTemplate(int id, const std::string& caption, bool withList) {
    res::DialogDef d;
    d.id = id;
    d.caption = caption;
    // The field comes last: a Tab from it goes on to the sheet's tabs.
    if (withList)
        d.controls.push_back(
            res::ControlDef{.id = IDC_LIST, .kind = res::Ctl::ComboList, .row = 0, .col = 0, .items = {"a", "b"}});
    d.controls.push_back(res::ControlDef{.id = IDC_FIELD, .kind = res::Ctl::Edit, .row = 1, .col = 0});
    return d;
}

class Page : public PropertyPage {
public:
    Page(int id, std::string name, bool withList = false) : PropertyPage(pageTemplate(id, name, withList)), name_(name) {
        onKillFocus(IDC_FIELD, [this] { gLog.push_back(name_ + ":field-"); });
        onNotify(IDC_FIELD, notify::SetFocus, [this](Control&) {
            gLog.push_back(name_ + ":field+");
            return LResult(0);
        });
        onKillFocus(IDC_LIST, [this] { gLog.push_back(name_ + ":list-"); });
    }
    bool onKillActive() override {
        gLog.push_back(name_ + ":leave");
        return PropertyPage::onKillActive();
    }
    bool onApply() override {
        gLog.push_back(name_ + ":apply");
        return true;
    }
    void onReset() override { gLog.push_back(name_ + ":reset"); }
    QWidget* field() { return item(IDC_FIELD)->inner(); }

private:
    std::string name_;
};

struct FocusTest : ::testing::Test {
    void SetUp() override {
        gLog.clear();
        for (Page* p : {&a, &b}) sheet.addPage(p);
        ASSERT_TRUE(sheet.createModeless(nullptr, true));
        ASSERT_TRUE(ActivateForReal(sheet));
        // Both pages exist, so that changing pages moves no focus of its own.
        ASSERT_TRUE(sheet.setActivePage(1));
        ASSERT_TRUE(sheet.setActivePage(0));
        // The user clicks into the field.
        QTest::mouseClick(a.field(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), a.field());
        ASSERT_EQ(Window::focus(), a.item(IDC_FIELD));
        gLog.clear();
    }
    void TearDown() override { sheet.destroy(); }
    // The position of `entry` in the log; -1 when it is not there.
    static int At(const std::string& entry) {
        for (std::size_t i = 0; i < gLog.size(); ++i)
            if (gLog[i] == entry) return int(i);
        return -1;
    }
    QTabBar* tabs() { return FindWidget<QTabBar>(sheet); }

    Page a{2001, "A", true}, b{2002, "B"};
    PropertySheet sheet{"Settings"};
};

struct Leaving {
    const char* how;
    std::function<void(FocusTest&)> leave;
    const char* after;   // what the sheet did after the field heard it
};

void PrintTo(const Leaving& l, std::ostream* os) { *os << l.how; }

class LeavingTest : public FocusTest, public ::testing::WithParamInterface<Leaving> {};

// The field hears that it lost the focus before the button or the tab acts.
TEST_P(LeavingTest, TheFieldHearsItsKillFocusFirst) {
    GetParam().leave(*this);
    ASSERT_GE(At("A:field-"), 0) << GetParam().how;
    EXPECT_LT(At("A:field-"), At(GetParam().after)) << GetParam().how;
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "A:field-"), 1) << GetParam().how;
    EXPECT_NE(Window::focus(), a.item(IDC_FIELD)) << GetParam().how;
}

INSTANTIATE_TEST_SUITE_P(
    ToolkitWidgets, LeavingTest,
    ::testing::Values(
        Leaving{"OK", [](FocusTest& t) { QTest::mouseClick(FindWidget<QPushButton>(t.sheet, "OK"), Qt::LeftButton); },
                "A:apply"},
        Leaving{"Cancel",
                [](FocusTest& t) { QTest::mouseClick(FindWidget<QPushButton>(t.sheet, "Cancel"), Qt::LeftButton); },
                "A:reset"},
        Leaving{"another tab",
                [](FocusTest& t) {
                    QTest::mouseClick(t.tabs(), Qt::LeftButton, {}, t.tabs()->tabRect(1).center());
                    EXPECT_EQ(t.sheet.activeIndex(), 1);
                    EXPECT_EQ(QApplication::focusWidget(), t.tabs());   // a clicked tab takes the focus
                },
                "A:leave"},
        Leaving{"Tab to the tab bar",
                [](FocusTest& t) {
                    QTest::keyClick(t.a.field(), Qt::Key_Tab);
                    EXPECT_EQ(QApplication::focusWidget(), t.tabs());
                    // Then a page change from the keyboard.
                    QTest::keyClick(t.tabs(), Qt::Key_Right);
                },
                "A:leave"}),
    [](const auto& info) {
        std::string name = info.param.how;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// Another window of the application taking the keyboard is a loss of focus
// too; when the sheet is active again the field has it back and hears so.
TEST_F(FocusTest, AnotherActiveWindowTakesTheFocusAndGivesItBack) {
    QWidget other;
    other.setGeometry(400, 400, 100, 100);
    other.show();
    other.activateWindow();
    for (int i = 0; i < 10 && QApplication::activeWindow() != &other; ++i) pumpEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    EXPECT_EQ(gLog, (std::vector<std::string>{"A:field-"}));
    EXPECT_EQ(Window::focus(), nullptr);
    ASSERT_TRUE(ActivateForReal(sheet));
    EXPECT_EQ(gLog, (std::vector<std::string>{"A:field-", "A:field+"}));
    EXPECT_EQ(Window::focus(), a.item(IDC_FIELD));
}

// The list of a drop-down holds the keyboard while it is open, as a menu
// does: the drop-down keeps the focus and hears nothing.
TEST_F(FocusTest, AnOpenListLeavesTheFocusWhereItIs) {
    auto* list = qobject_cast<QComboBox*>(a.item(IDC_LIST)->inner());
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list, Qt::LeftButton);   // opens the list
    pumpEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Window::focus(), a.item(IDC_LIST));
    list->hidePopup();
    pumpEvents();
    EXPECT_EQ(Window::focus(), a.item(IDC_LIST));
    EXPECT_EQ(gLog, (std::vector<std::string>{"A:field-"}));
}

} // namespace
