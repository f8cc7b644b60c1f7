// Fly-by help: a command's prompt in the status bar's message pane while its
// menu item is highlighted or its button is under the pointer, the idle text
// otherwise; tool tips from the string table; buttons whose update handler
// sets a check show pressed. Driven through the real widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/base/text.h"
#include "platform/ui/application.h"
#include "platform/ui/bar.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/control.h"
#include "platform/ui/frame.h"
#include "platform/ui/menu.h"
#include "platform/ui/prompt.h"

using namespace plat;

namespace {

// Commands whose prompts the string table holds ("prompt\ntip").
constexpr u32 kOpen = cmd::FileOpen, kCopy = cmd::EditCopy;
// A command the table has no text for.
constexpr u32 kNoText = 0x7E01;

class PromptFrame : public FrameWindow {
public:
    PromptFrame() {
        setAutoDelete(false);
        onCommand(kOpen, [] {});
        onCommand(kCopy, [] {});
        onUpdateUi(kCopy, [this](CmdUI& ui) { ui.setCheck(copyChecked ? 1 : 0); });
        onCommand(kNoText, [] {});
    }
    bool copyChecked = false;
};

struct PromptTest : ::testing::Test {
    Application app;
    PromptFrame frame;
    StatusBar status;
    void SetUp() override {
        ASSERT_TRUE(frame.createFrame("Prompts", Rect(0, 0, 640, 480)));
        app.setMainWindow(&frame);
        ASSERT_TRUE(status.create(frame, {{0, 100, sbp::Stretch, ""}, {0x71, 60, 0, "Time"}}));
    }
    void TearDown() override { app.setMainWindow(nullptr); }

    std::string message() const { return status.paneText(0); }
    static std::string idle() { return loadString(kIdleMessageId); }
    static QToolButton* button(ToolBar& bar, int index) {
        return bar.widget()->findChildren<QToolButton*>().value(index);
    }
    static void send(QWidget* w, QEvent::Type type) {
        QEvent e(type);
        QApplication::sendEvent(w, &e);
    }
};

::res::ToolbarDef bar() {
    using B = ::res::ToolButtonDef;
    ::res::ToolbarDef d;
    d.buttons = {B{.command = kOpen, .tip = "O"}, B{.command = kCopy, .tip = "C"}, B{.command = kNoText, .tip = "N"}};
    return d;
}

TEST_F(PromptTest, TheMessagePaneStartsWithTheIdleText) {
    EXPECT_FALSE(idle().empty());
    EXPECT_EQ(message(), idle());
}

TEST_F(PromptTest, AButtonUnderThePointerShowsItsPromptAndItsTipIsTheTablesTip) {
    ToolBar tools;
    ASSERT_TRUE(tools.create(frame, bar()));
    struct Case {
        int index;
        std::string prompt, tip;
    };
    for (const Case& c : {Case{0, "Open an existing document", "Open"},
                          Case{1, "Copy the selection and put it on the Clipboard", "Copy"},
                          Case{2, idle(), "N"}}) {
        QToolButton* b = button(tools, c.index);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip().toStdString(), c.tip) << c.index;
        send(b, QEvent::Enter);
        EXPECT_EQ(message(), c.prompt) << c.index;
        send(b, QEvent::Leave);
        EXPECT_EQ(message(), idle()) << c.index;
    }
}

// A dialog bar's button whose control id has a prompt behaves as a tool-bar
// button: the prompt under the pointer, the tip as its tool tip; a button
// without a text in the table has neither.
TEST_F(PromptTest, ADialogBarsButtonUnderThePointerShowsItsPromptAndItsTip) {
    ::res::DialogDef def;
    def.id = 0x7E10;
    def.controls = {::res::ControlDef{.id = int(kOpen), .kind = ::res::Ctl::Button, .text = "Open", .row = 0, .col = 0},
                    ::res::ControlDef{.id = int(kNoText), .kind = ::res::Ctl::Button, .text = "No text", .row = 0, .col = 1}};
    DialogBar dialogBar(def);
    ASSERT_TRUE(dialogBar.create(frame));
    struct Case {
        u32 id;
        std::string prompt, tip;
    };
    for (const Case& c : {Case{kOpen, "Open an existing document", "Open"}, Case{kNoText, idle(), ""}}) {
        Control* button = dialogBar.item(int(c.id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->inner()->toolTip().toStdString(), c.tip) << c.id;
        send(button->widget(), QEvent::Enter);
        EXPECT_EQ(message(), c.prompt) << c.id;
        send(button->widget(), QEvent::Leave);
        EXPECT_EQ(message(), idle()) << c.id;
    }
}

// The widgets of a destroyed bar go from the loop, after the bar: an event
// that reaches a button meanwhile finds no bar and shows nothing.
TEST_F(PromptTest, AButtonOfADestroyedBarShowsNoPrompt) {
    auto tools = std::make_unique<ToolBar>();
    ASSERT_TRUE(tools->create(frame, bar()));
    QPointer<QToolButton> open = button(*tools, 0);
    tools.reset();
    ASSERT_FALSE(open.isNull()) << "the button went with the bar: nothing left to try";
    send(open, QEvent::Enter);
    EXPECT_EQ(message(), idle());
}

TEST_F(PromptTest, AHighlightedMenuItemShowsItsPromptUntilTheMenuCloses) {
    frame.setMenu(Menu::fromDefinition({{"&File", 0, {{"&Open", kOpen}, {"&Copy", kCopy}}}}));
    QMenu* file = frame.menu()->subMenu(0)->qtMenu();
    ASSERT_EQ(file->actions().size(), 2);
    file->popup(QPoint(10, 10));
    file->setActiveAction(file->actions()[1]);
    EXPECT_EQ(message(), "Copy the selection and put it on the Clipboard");
    file->setActiveAction(file->actions()[0]);
    EXPECT_EQ(message(), "Open an existing document");
    file->hide();
    EXPECT_EQ(message(), idle());
}

TEST_F(PromptTest, AButtonWhoseUpdateHandlerSetsACheckShowsPressed) {
    ToolBar tools;
    ASSERT_TRUE(tools.create(frame, bar()));
    QToolButton* copy = button(tools, 1);
    ASSERT_NE(copy, nullptr);
    frame.copyChecked = true;
    app.updateCommandUi();
    EXPECT_TRUE(copy->isChecked());
    frame.copyChecked = false;
    app.updateCommandUi();
    EXPECT_FALSE(copy->isChecked());
    // A button no update handler checks stays a plain one.
    EXPECT_FALSE(button(tools, 0)->isChecked());
}

TEST_F(PromptTest, ItemsAWindowDrawsItselfGiveTheirCommandsPromptUnderThePointer) {
    Window items;
    ASSERT_TRUE(items.create(&frame, Rect(0, 100, 200, 120)));
    items.setCommandAt([](Point p) { return p.x < 100 ? kOpen : 0u; });
    const auto move = [&](int x) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 5), items.widget()->mapToGlobal(QPointF(x, 5)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(items.widget(), &e);
    };
    move(20);
    EXPECT_EQ(message(), "Open an existing document");
    move(150);
    EXPECT_EQ(message(), idle());
    move(20);
    send(items.widget(), QEvent::Leave);
    EXPECT_EQ(message(), idle());
}

TEST(CommandText, PromptIsBeforeTheLineBreakAndTipAfterIt) {
    EXPECT_EQ(commandPrompt(kOpen), "Open an existing document");
    EXPECT_EQ(commandTip(kOpen), "Open");
    EXPECT_EQ(commandPrompt(kNoText), "");
    EXPECT_EQ(commandTip(kNoText), "");
}

} // namespace
