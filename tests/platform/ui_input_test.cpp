// Input through the toolkit's own widgets. The keyboard focus as the
// program's windows hear of it: a field left for one of the toolkit's
// widgets (a sheet's buttons and tabs), or for another window, hears its
// kill-focus, and its set-focus when the focus comes back; a drop-down list
// leaves the focus where it is. The input filter sees every press and key of
// the application once, whatever widget gets it. Driven through the real
// widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/propsheet.h"
#include "support/real_widgets.h"

using namespace plat;

namespace {

constexpr int IDC_FIELD = 1001, IDC_LIST = 1002;

std::vector<std::string> gLog;
// What the field's kill-focus rule does besides logging.
std::function<void()> gOnFieldKill;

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
        onKillFocus(IDC_FIELD, [this] {
            gLog.push_back(name_ + ":field-");
            if (gOnFieldKill) gOnFieldKill();
        });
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

// A kill-focus rule that brings up a message (a modal window) takes the
// click that moved the focus: OK is not pressed; the next click is.
// A kill-focus rule that reads the field as a number: each time the user
// leaves the wrong value (a click elsewhere, Tab), it is told again; a focus
// change the program makes itself repeats nothing, and the field keeps the
// focus throughout.
TEST_F(FocusTest, AWrongValueIsToldEachTimeTheUserLeavesIt) {
    gOnFieldKill = [this] {
        DataExchange dx(a, true);
        double value = 0;
        try {
            ddx::text(dx, IDC_FIELD, value);
        } catch (const DataExchange::Failure&) {
        }
    };
    QTest::keyClick(a.field(), Qt::Key_Minus);
    ModalScript script;
    for (int i = 0; i < 2; ++i) script.answerMessage(id::Ok, IDS_PARSE_REAL);
    const std::vector<std::pair<const char*, std::function<void()>>> leaving = {
        {"click on the list", [&] { QTest::mouseClick(a.item(IDC_LIST)->widget(), Qt::LeftButton); }},
        {"the program's focus change", [&] { a.item(IDC_LIST)->setFocus(); }},
        {"Tab", [&] { QTest::keyClick(a.field(), Qt::Key_Tab); }},
    };
    std::vector<std::pair<std::string, std::size_t>> told;
    for (const auto& [how, leave] : leaving) {
        const std::size_t before = script.asked().size();
        leave();
        pumpEvents();
        told.emplace_back(how, script.asked().size() - before);
        EXPECT_EQ(QApplication::focusWidget(), a.field()) << how;
    }
    gOnFieldKill = nullptr;
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::size_t>>{
                        {"click on the list", 1}, {"the program's focus change", 0}, {"Tab", 1}}));
    EXPECT_TRUE(script.ok());
}

TEST_F(FocusTest, AMessageOfTheKillFocusTakesTheClickThatLeftTheField) {
    gOnFieldKill = [] {
        QDialog message;
        QTimer::singleShot(0, &message, &QDialog::accept);
        message.exec();
    };
    QPushButton* ok = FindWidget<QPushButton>(sheet, "OK");
    QTest::mouseClick(ok, Qt::LeftButton);
    gOnFieldKill = nullptr;
    EXPECT_EQ(gLog, (std::vector<std::string>{"A:field-"}));
    EXPECT_FALSE(sheet.ended());
    EXPECT_FALSE(ok->isDown());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(sheet.ended());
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

// --- the input filter ---------------------------------------------------------------------

struct Told {
    Window* target;
    u32 message;
};

class InputFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.create(nullptr, Rect(0, 0, 200, 100), ws::Visible));
        previous = setInputFilter([this](Window& target, u32 message, Point) {
            told.push_back({&target, message});
            return swallow;
        });
    }
    void TearDown() override {
        setInputFilter(std::move(previous));
        window.destroy();
    }
    // A window that counts the presses it gets.
    class Counting : public Window {
    public:
        int presses = 0;

    protected:
        void onLButtonDown(u32, Point) override { ++presses; }
    } window;
    InputFilter previous;
    std::vector<Told> told;
    bool swallow = false;
};

// A press that a widget passes on to its parents is one press: the filter
// hears of it once, with the window it lands in, and the window gets it.
TEST_F(InputFilterTest, APressHandedOnToTheParentsIsToldOnce) {
    auto* label = new QLabel("text", window.widget());
    label->setGeometry(10, 10, 50, 20);
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].target, &window);
    EXPECT_EQ(told[0].message, msg::LButtonDown);
    EXPECT_EQ(window.presses, 1);
    QTest::mouseClick(label, Qt::RightButton);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].message, msg::RButtonDown);
}

// What the filter swallows never reaches the toolkit's widget: no click of a
// button, no character in an edit. A key is told once, however many ways
// the toolkit hands it on.
TEST_F(InputFilterTest, ASwallowedPressOrKeyReachesNoWidget) {
    ASSERT_TRUE(ActivateForReal(window));
    auto* button = new QPushButton("Go", window.widget());
    button->setGeometry(10, 10, 50, 20);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto* edit = new QLineEdit(window.widget());
    edit->setGeometry(10, 40, 80, 20);
    edit->show();
    edit->setFocus();
    swallow = true;
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(told.size(), 3u);   // the press and two keys
    swallow = false;
    told.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->text(), "ab");
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].message, msg::KeyDown);
    EXPECT_EQ(told[2].target, &window);
}

} // namespace
