// Property sheets: activation protocol, Apply Now, pages added and removed
// while shown, scripted modal runs, messages from pages to the sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/propsheet.h"

using namespace plat;

namespace {

// Drives property sheets through modeless and modal runs and checks which pages get created,
// validated, applied and activated, and when a run ends. Each page moves one integer between an
// edit field and its value, writes its activation calls to a shared log, and can be told to fail
// when applied. A test adds pages to a sheet, opens it, acts on it by button, key, message or
// script, then reads back values, indexes and the log. Since the log is global, it has to be
// emptied before a sequence is compared.
constexpr int IDC_VALUE = 1001;
constexpr u32 UM_PAGE_SAYS = msg::App + 0x40;

::res::DialogDef pageTemplate(int id, const std::string& caption) {
    ::res::DialogDef d;
    d.id = id;
    d.caption = caption;
    d.controls = {::res::ControlDef{.id = IDC_VALUE, .kind = ::res::Ctl::Edit, .row = 0, .col = 0}};
    return d;
}

std::vector<std::string> gLog;

class Page : public PropertyPage {
public:
    // The base class is built first and only reads the name; the move into name_ comes after it,
    // so the caption is still intact when the template is made.
    Page(int id, std::string name) : PropertyPage(pageTemplate(id, name)), name_(std::move(name)) {
        onEditChange(IDC_VALUE, [this] { setModified(); });
    }
    // The exchange comes before the check, so that on the way back from the field the range is
    // tested against the new number: 30 passes, 300 is refused with a message box.
    void doDataExchange(DataExchange& dx) override {
        ddx::text(dx, IDC_VALUE, value);
        ddv::minMaxInt(dx, value, 0, 100);
    }
    bool onSetActive() override {
        gLog.push_back(name_ + ":set");
        return true;
    }
    bool onKillActive() override {
        // Logged before the base class validates, so a refused deactivation leaves an entry as
        // well. The base result decides whether the sheet may leave the page.
        gLog.push_back(name_ + ":kill");
        return PropertyPage::onKillActive();
    }
    bool onApply() override {
        gLog.push_back(name_ + ":apply");
        if (failApply) throw std::runtime_error("the board said no");
        return true;
    }
    // Lies within 0 to 100, so a page nobody has edited passes validation.
    int value = 5;
    bool failApply = false;

private:
    std::string name_;
};

class Sheet : public PropertySheet {
public:
    // 77 is the id under which a ModalScript finds this sheet in answerDialog.
    Sheet(int start = 0) : PropertySheet("Settings", nullptr, start, 77) {
        // Adds up the numbers that pages send; the fixed result 1 lets a sender see that its
        // message was handled.
        addHandler(UM_PAGE_SAYS, [this](WParam w, LParam) {
            heard += int(w);
            return LResult(1);
        });
    }
    int heard = 0;
};

struct PropSheetTest : ::testing::Test {
    void SetUp() override {
        gLog.clear();
        // Turns a complaint from a ModalScript into a failure of the running test; TearDown takes
        // the handler out again.
        ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    }
    void TearDown() override { ModalScript::setFailureHandler(nullptr); }
    // The pages belong to the fixture and the sheets are locals of the test bodies, so a sheet is
    // destroyed before the pages it points to.
    Page a{2001, "A"}, b{2002, "B"}, c{2003, "C"};
};

TEST_F(PropSheetTest, ApplyNowIsEnabledByAChangeAndAppliesTheCreatedPages) {
    Sheet sheet(1);
    for (Page* p : {&a, &b, &c}) sheet.addPage(p);
    ASSERT_TRUE(sheet.createModeless(nullptr, false));
    EXPECT_EQ(sheet.activeIndex(), 1);
    EXPECT_FALSE(a.isCreated());   // pages appear when first activated
    EXPECT_EQ(b.itemText(IDC_VALUE), "5");
    EXPECT_FALSE(sheet.isButtonEnabled(PropertySheet::kApplyNow));
    // The field shows 5 and the typed 0 goes behind it, giving 50, which is still in range.
    input::keyDown(*b.item(IDC_VALUE), 0, 0, '0');   // the user types
    EXPECT_TRUE(b.isModified());
    EXPECT_TRUE(sheet.isButtonEnabled(PropertySheet::kApplyNow));
    // Drops the entry written when B was activated on opening, so that only the calls made by
    // Apply Now are compared.
    gLog.clear();
    sheet.pressButton(PropertySheet::kApplyNow);
    EXPECT_EQ(b.value, 50);
    EXPECT_FALSE(sheet.isButtonEnabled(PropertySheet::kApplyNow));
    // Applying validates the active page first, then applies, then activates it again. A and C
    // were not created and so do not appear.
    EXPECT_EQ(gLog, (std::vector<std::string>{"B:kill", "B:apply", "B:set"}));
    EXPECT_FALSE(sheet.ended());
}

TEST_F(PropSheetTest, AFailingPageStaysActive) {
    Sheet sheet;
    for (Page* p : {&a, &b}) sheet.addPage(p);
    ASSERT_TRUE(sheet.createModeless(nullptr, false));
    a.setItemText(IDC_VALUE, "300");
    {
        ModalScript script;
        // One answer for each refusal: the first for the page change, the second for OK.
        script.answerMessage(id::Ok).answerMessage(id::Ok);
        EXPECT_FALSE(sheet.setActivePage(1));
        // OK fails the same way, and says so again: the user asked for it.
        sheet.pressButton(id::Ok);
        EXPECT_EQ(script.asked().size(), 2u);
        EXPECT_TRUE(script.ok());
    }
    EXPECT_EQ(sheet.activeIndex(), 0);
    EXPECT_FALSE(sheet.ended());
    // The refused change stopped before page B was built.
    EXPECT_FALSE(b.isCreated());
    // The same page change now succeeds, and leaving A stores 30 in its value before OK is pressed
    // on B.
    a.setItemText(IDC_VALUE, "30");
    EXPECT_TRUE(sheet.setActivePage(1));
    sheet.pressButton(id::Ok);
    EXPECT_TRUE(sheet.ended());
    EXPECT_EQ(sheet.result(), id::Ok);
    EXPECT_EQ(a.value, 30);
    EXPECT_EQ(sheet.lastActivePage(), 1);
}

TEST_F(PropSheetTest, PagesAddedAndRemovedWhileShownKeepTheActivePageValid) {
    Sheet sheet;
    sheet.addPage(&a);
    sheet.addPage(&b);
    ASSERT_TRUE(sheet.createModeless(nullptr, false));
    sheet.addPage(&c);
    EXPECT_EQ(sheet.pageCount(), 3);
    ASSERT_TRUE(sheet.setActivePage(2));
    // Removing a page before the active one keeps the same page active.
    sheet.removePage(&a);
    // C was at index 2; with A gone from the front it moves to 1.
    EXPECT_EQ(sheet.activeIndex(), 1);
    EXPECT_EQ(sheet.activePage(), &c);
    EXPECT_FALSE(a.isCreated());
    // Removing the active (last) page activates its neighbour.
    sheet.removePage(&c);
    EXPECT_EQ(sheet.pageCount(), 1);
    EXPECT_EQ(sheet.activePage(), &b);
    // B had not been shown before, so its window is created by this activation.
    EXPECT_TRUE(b.isCreated());
    EXPECT_FALSE(c.isCreated());
    sheet.removePage(0);
    // An empty sheet stays open with index -1 and no active page; the next page added becomes
    // active at once.
    EXPECT_EQ(sheet.activeIndex(), -1);
    EXPECT_EQ(sheet.activePage(), nullptr);
    sheet.addPage(&a);
    EXPECT_EQ(sheet.activePage(), &a);
}

TEST_F(PropSheetTest, ScriptedModalSheetOpensOnItsPageAndReportsTheLast) {
    Sheet sheet(1);
    for (Page* p : {&a, &b, &c}) sheet.addPage(p);
    ModalScript script;
    // The function stands in for the user while doModal runs, and the id it returns is the button
    // the sheet is ended with.
    script.answerDialog(77, [](Window& w) {
        auto& s = dynamic_cast<PropertySheet&>(w);
        EXPECT_EQ(s.activeIndex(), 1);
        s.setActivePage(2);
        dynamic_cast<Page*>(s.activePage())->setItemText(IDC_VALUE, "12");
        return id::Ok;
    });
    EXPECT_EQ(sheet.doModal(), id::Ok);
    EXPECT_EQ(sheet.lastActivePage(), 2);
    EXPECT_EQ(c.value, 12);
    EXPECT_FALSE(a.isCreated());
    EXPECT_TRUE(script.ok());
}

// What escapes OK, clicked or pressed with Return in a field, ends a modal
// run and reaches the caller of doModal, as when a script presses OK; on a
// modeless sheet it is shown and the sheet stays open.
TEST_F(PropSheetTest, AFailingOkReachesTheModalRunsCallerAndIsShownOnAModelessSheet) {
    struct Case {
        const char* how;
        // Takes both sheet and page because a click starts from the sheet's widget and a key press
        // from the page's field.
        std::function<void(Sheet&, Page&)> pressOk;
    };
    const Case cases[] = {
        {"clicked",
         [](Sheet& s, Page&) {
             for (QPushButton* b : s.widget()->findChildren<QPushButton*>())
                 if (b->text() == "OK") b->click();
         }},
        {"Return in a field",
         [](Sheet&, Page& p) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(p.item(IDC_VALUE)->inner(), &press);
         }},
    };
    ensureGuiApplication();   // the calls queued below need it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        {
            Page page(2010, "F");
            // The field keeps its valid 5, so validation passes and the exception from onApply is
            // the only failure.
            page.failApply = true;
            Sheet sheet;
            sheet.addPage(&page);
            // From the sheet's own loop, once it shows; a sheet the failure
            // left open is closed, so that the run ends either way.
            ASSERT_TRUE(QMetaObject::invokeMethod(
                qApp,
                [&] {
                    c.pressOk(sheet, page);
                    if (!sheet.ended()) sheet.endSheet(id::Cancel);
                },
                Qt::QueuedConnection));
            EXPECT_THROW(sheet.doModal(), std::runtime_error);
            // The window is gone even though the run was left by an exception.
            EXPECT_FALSE(sheet.isCreated());
        }
        Page page(2011, "G");
        page.failApply = true;
        Sheet sheet;
        sheet.addPage(&page);
        ASSERT_TRUE(sheet.createModeless(nullptr, true));
        // Created only now, because the modal run above has to use its own loop and must not be
        // answered by a script.
        ModalScript script;
        script.answerMessage(id::Ok);
        EXPECT_NO_THROW(c.pressOk(sheet, page));
        EXPECT_FALSE(sheet.ended());
        ASSERT_EQ(script.asked().size(), 1u);
        // The box shows the text of the exception itself, possibly with other words around it.
        EXPECT_NE(script.asked()[0].text.find("the board said no"), std::string::npos);
    }
}

TEST_F(PropSheetTest, PagesTalkToTheirSheet) {
    Sheet sheet;
    sheet.addPage(&a);
    ASSERT_TRUE(sheet.createModeless(nullptr, false));
    ASSERT_EQ(a.sheet(), &sheet);
    // The handler's result comes back through send, and the 3 arrives as its first parameter.
    EXPECT_EQ(a.sheet()->send(UM_PAGE_SAYS, 3), 1);
    EXPECT_EQ(sheet.heard, 3);
}

} // namespace

namespace {

struct KeyCase {
    int qtKey;
    int result;
};

// Uses WithParamInterface and not TestWithParam, which would bring in the gtest base class a
// second time beside the fixture's.
class SheetKeyTest : public PropSheetTest, public ::testing::WithParamInterface<KeyCase> {};

// Return in a page's field presses OK, Escape presses Cancel, as the keys
// reach the real field.
TEST_P(SheetKeyTest, ReturnAndEscapeInAPageFieldPressTheSheetsButtons) {
    Sheet sheet;
    sheet.addPage(&a);
    ASSERT_TRUE(sheet.createModeless(nullptr, false));
    // Differs from the initial 5, so the value shows afterwards whether the field was stored.
    a.setItemText(IDC_VALUE, "42");
    Control* field = a.item(IDC_VALUE);
    ASSERT_NE(field, nullptr);
    QKeyEvent press(QEvent::KeyPress, GetParam().qtKey, Qt::NoModifier);
    QApplication::sendEvent(field->inner(), &press);
    EXPECT_TRUE(sheet.ended());
    EXPECT_EQ(sheet.result(), GetParam().result);
    // OK stores the 42 from the field; Cancel leaves the 5.
    EXPECT_EQ(a.value, GetParam().result == id::Ok ? 42 : 5);
}

// Qt reports the main Return key and the keypad's Enter as different keys, so both are tried.
INSTANTIATE_TEST_SUITE_P(Keys, SheetKeyTest,
                         ::testing::Values(KeyCase{Qt::Key_Return, id::Ok}, KeyCase{Qt::Key_Enter, id::Ok},
                                           KeyCase{Qt::Key_Escape, id::Cancel}));

} // namespace
