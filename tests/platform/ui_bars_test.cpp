// Bars: tool bars driven by update handlers, dialog bars, status panes,
// docking and the frame's layout.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <QWidget>
#include <clocale>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/bar.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/frame.h"
#include "platform/ui/keylocks.h"
#include "platform/ui/loop.h"
#include "support/real_widgets.h"
#include "support/screen_user.h"

using namespace plat;

namespace {

constexpr u32 ID_GO = 0x8101, ID_STOP = 0x8102, ID_HOLD = 0x8103, ID_PANE = 0x8110;

::res::ToolbarDef toolbarDef() {
    using B = ::res::ToolButtonDef;
    ::res::ToolbarDef d;
    d.id = 0x80;
    d.buttons = {B{ID_GO, B::Button, 0, false, "Go"}, B{0, B::Separator}, B{ID_STOP, B::Button, 0, true, "Stop"},
                 B{0, B::Placeholder, 80}, B{ID_HOLD, B::Check, 0, false, "Hold"}};
    return d;
}

class TestFrame : public FrameWindow {
public:
    TestFrame() {
        setAutoDelete(false);
        onCommand(ID_GO, [this] { ++go; });
        onUpdateUi(ID_GO, [this](CmdUI& ui) { ui.enable(canGo); });
        onCommand(ID_STOP, [this] { ++stop; });
        onCommand(ID_HOLD, [] {});
        onUpdateUi(ID_HOLD, [this](CmdUI& ui) { ui.setCheck(hold ? 1 : 0); });
        onUpdateUi(ID_PANE, [this](CmdUI& ui) { ui.setText(paneText); });
    }
    bool canGo = true;
    bool hold = false;
    int go = 0, stop = 0;
    std::string paneText = "ready";
};

struct BarsTest : ::testing::Test {
    Application app;
    TestFrame frame;
    Window view;
    void SetUp() override {
        ASSERT_TRUE(frame.createFrame("Bars", Rect(0, 0, 640, 480)));
        app.setMainWindow(&frame);
        ASSERT_TRUE(view.create(&frame, frame.freeClientRect(), ws::Child | ws::Visible, kFirstPaneId));
    }
    void TearDown() override { app.setMainWindow(nullptr); }
};

TEST_F(BarsTest, ToolBarButtonIsDisabledByItsUpdateHandler) {
    ToolBar bar;
    ASSERT_TRUE(bar.create(frame, toolbarDef()));
    EXPECT_EQ(bar.buttonCount(), 5);
    EXPECT_EQ(bar.commandToIndex(ID_STOP), 2);
    app.updateCommandUi();
    EXPECT_TRUE(bar.isButtonEnabled(0));
    bar.pressButton(0);
    EXPECT_EQ(frame.go, 0) << "the command runs from the loop, after the button's click handler";
    pumpEvents();
    EXPECT_EQ(frame.go, 1);
    frame.canGo = false;
    frame.hold = true;
    app.updateCommandUi();
    EXPECT_FALSE(bar.isButtonEnabled(0));
    EXPECT_EQ(bar.buttonCheck(4), 1);
    bar.pressButton(0);
    pumpEvents();
    EXPECT_EQ(frame.go, 1);   // a disabled button runs nothing
    bar.pressButton(2);
    pumpEvents();
    EXPECT_EQ(frame.stop, 1);
    // The wrap after "Stop" starts a second row.
    EXPECT_GT(bar.buttonRect(3).top, bar.buttonRect(2).top);
    EXPECT_EQ(bar.buttonRect(0).top, bar.buttonRect(2).top);
}

// A bar that keeps its tools from a press while it holds, as a bar with an
// unfinished entry does.
class HoldingBar : public ToolBar {
public:
    bool hold = false;
    int presses = 0;

protected:
    void onLButtonDown(u32 flags, Point p) override {
        ++presses;
        if (!hold) ToolBar::onLButtonDown(flags, p);
    }
};

// A press on a tool reaches the bar first, which may keep it from the tool;
// and a click on a docked bar leaves the focus in the view.
TEST_F(BarsTest, APressOnAToolComesToTheBarFirstAndMovesNoFocus) {
    HoldingBar bar;
    ASSERT_TRUE(bar.create(frame, toolbarDef()));
    ASSERT_TRUE(ActivateForReal(frame));
    QTest::mouseClick(view.widget(), Qt::LeftButton);
    ASSERT_EQ(Window::focus(), &view);
    app.updateCommandUi();
    const Rect r = bar.buttonRect(0);
    auto* go = qobject_cast<QToolButton*>(bar.widget()->childAt(r.left + r.width() / 2, r.top + r.height() / 2));
    ASSERT_NE(go, nullptr);
    bar.hold = true;
    QTest::mouseClick(go, Qt::LeftButton);
    pumpEvents();
    EXPECT_EQ(bar.presses, 1);
    EXPECT_EQ(frame.go, 0);
    EXPECT_FALSE(go->isDown());
    bar.hold = false;
    QTest::mouseClick(go, Qt::LeftButton);
    pumpEvents();
    EXPECT_EQ(bar.presses, 2);
    EXPECT_EQ(frame.go, 1);
    EXPECT_EQ(Window::focus(), &view);
    // A click on the bar's bare face leaves it there too.
    QTest::mouseClick(bar.widget(), Qt::LeftButton, {}, {bar.clientRect().width() - 2, 2});
    EXPECT_EQ(bar.presses, 3);
    EXPECT_EQ(Window::focus(), &view);
}

TEST_F(BarsTest, PlaceholderHostsAChildWindow) {
    ToolBar bar;
    ASSERT_TRUE(bar.create(frame, toolbarDef()));
    Window child;
    ASSERT_TRUE(child.create(&bar, Rect(0, 0, 80, 20)));
    bar.hostWindow(3, child);
    const Rect slot = bar.buttonRect(3);
    EXPECT_EQ(child.windowRect(), slot);
    EXPECT_GE(slot.width(), 80);
}

// A button of a command with a drawn picture shows the picture; one without
// shows its tool tip as text.
TEST_F(BarsTest, ButtonsShowTheirCommandsPictures) {
    ::res::ToolbarDef def = toolbarDef();
    def.buttons.push_back(::res::ToolButtonDef{.command = cmd::FileOpen, .tip = "Open"});
    ToolBar bar;
    ASSERT_TRUE(bar.create(frame, def));
    EXPECT_TRUE(bar.buttonHasPicture(5));
    EXPECT_FALSE(bar.buttonHasPicture(0));   // 0x8101 has none
    EXPECT_FALSE(bar.buttonHasPicture(1));   // a separator
}

TEST_F(BarsTest, WrapsChangeAtRunTimeAndAHostedWindowSitsItsDropBelowTheRowTop) {
    ToolBar bar;
    ASSERT_TRUE(bar.create(frame, toolbarDef()));
    bar.setButtonWrap(2, false);
    EXPECT_EQ(bar.buttonRect(3).top, bar.buttonRect(2).top);
    bar.setButtonWrap(0, true);
    EXPECT_GT(bar.buttonRect(2).top, bar.buttonRect(0).top);
    Window child;
    ASSERT_TRUE(child.create(&bar, Rect(0, 0, 80, 20)));
    bar.hostWindow(3, child, 3);
    // The separator of the same row spans it from the row's top.
    EXPECT_EQ(child.windowRect().top, bar.buttonRect(1).top + 3);
    EXPECT_EQ(child.windowRect().height(), 20);
}

// Rows "Go Stop", "[80-pixel box] |", "Hold | Go": the separator that ends
// the second row parts it from the third, the one between Hold and Go stands
// between them; docked at a side, every separator lies between rows.
TEST_F(BarsTest, ASeparatorEndingARowLiesAcrossTheBarAndOneWithinARowStandsUpright) {
    using B = ::res::ToolButtonDef;
    ::res::ToolbarDef def;
    def.buttons = {B{ID_GO, B::Button, 0, false, "Go"},  B{ID_STOP, B::Button, 0, true, "Stop"},
                   B{0, B::Placeholder, 80},              B{0, B::Separator, 0, true},
                   B{ID_HOLD, B::Button, 0, false, "Hold"}, B{0, B::Separator},
                   B{ID_GO, B::Button, 0, false, "Go"}};
    ToolBar bar;
    ASSERT_TRUE(bar.create(frame, def));
    const auto r = [&bar](int i) { return bar.buttonRect(i); };
    EXPECT_LT(r(3).height(), r(3).width());
    EXPECT_GE(r(3).top, r(2).bottom);
    EXPECT_LE(r(3).bottom, r(4).top);
    EXPECT_LE(r(3).left, r(0).left);
    EXPECT_GE(r(3).right, std::max(r(1).right, r(2).right));
    EXPECT_LT(r(5).width(), r(5).height());
    EXPECT_EQ(r(5).top, r(4).top);
    EXPECT_GE(r(5).left, r(4).right);
    EXPECT_LE(r(5).right, r(6).left);

    bar.dock(DockSide::Left);
    for (int sep : {3, 5}) {
        EXPECT_LT(r(sep).height(), r(sep).width()) << sep;
        EXPECT_GE(r(sep).top, r(sep - 1).bottom) << sep;
        EXPECT_LE(r(sep).bottom, r(sep + 1).top) << sep;
    }
}

// Qt shows tips only in the active window or in a window that asks for them
// always; a floating bar is a window of its own that never becomes active.
TEST_F(BarsTest, ButtonTipsShowAlsoWhileTheirWindowIsInactive) {
    ToolBar bar;
    ASSERT_TRUE(bar.create(frame, toolbarDef()));
    const auto tipsAlways = [&bar] {
        const QList<QToolButton*> buttons = bar.widget()->findChildren<QToolButton*>();
        EXPECT_FALSE(buttons.isEmpty());
        for (QToolButton* b : buttons)
            if (!b->window()->testAttribute(Qt::WA_AlwaysShowToolTips)) return false;
        return true;
    };
    EXPECT_TRUE(tipsAlways());
    bar.floatAt({100, 100});
    ASSERT_TRUE(bar.widget()->isWindow());
    EXPECT_TRUE(tipsAlways());
}

TEST_F(BarsTest, AFloatingBarWithoutCloseBoxHasNone) {
    ToolBar bar;
    ASSERT_TRUE(bar.create(frame, toolbarDef()));
    bar.floatAt({100, 100});
    EXPECT_TRUE(bar.hasCloseBox());
    bar.setCloseBox(false);
    EXPECT_FALSE(bar.hasCloseBox());
    EXPECT_TRUE(bar.widget()->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(bar.widget()->windowFlags() & Qt::WindowCloseButtonHint);
    bar.dock(DockSide::Top);
    bar.floatAt({120, 100});   // floating again keeps it so
    EXPECT_TRUE(bar.widget()->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(bar.widget()->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(BarsTest, DockingShowingAndHidingRecalculateTheFrameLayout) {
    const int freeTop = frame.freeClientRect().top;
    ToolBar bar;
    ASSERT_TRUE(bar.create(frame, toolbarDef()));
    const int h = bar.calcFixedLayout(true).cy;
    EXPECT_GT(h, 0);
    EXPECT_EQ(frame.freeClientRect().top, freeTop + h);
    EXPECT_EQ(bar.windowRect().top, freeTop);
    EXPECT_EQ(view.windowRect().top, freeTop + h);

    StatusBar status;
    ASSERT_TRUE(status.create(frame, {StatusPane{0, 100, sbp::Stretch, "Ready"}}));
    const int sh = status.calcFixedLayout(true).cy;
    EXPECT_EQ(status.windowRect().bottom, frame.clientRect().bottom);
    EXPECT_EQ(frame.freeClientRect().bottom, frame.clientRect().bottom - sh);

    bar.showBar(false);
    EXPECT_EQ(frame.freeClientRect().top, freeTop);
    bar.showBar(true);
    bar.dock(DockSide::Left);
    EXPECT_EQ(frame.freeClientRect().top, freeTop);
    EXPECT_EQ(bar.windowRect().left, 0);
    EXPECT_EQ(view.windowRect().left, bar.windowRect().right);
    bar.dock(DockSide::Right);
    EXPECT_EQ(bar.windowRect().right, frame.clientRect().right);
    EXPECT_EQ(view.windowRect().right, bar.windowRect().left);
    bar.floatAt({100, 100});
    EXPECT_EQ(bar.dockSide(), DockSide::Floating);
    EXPECT_TRUE(bar.style() & ws::Floating);
    EXPECT_EQ(view.windowRect().left, 0);
    EXPECT_EQ(view.windowRect().right, frame.clientRect().right);
    bar.dock(DockSide::Top);
    EXPECT_EQ(frame.freeClientRect().top, freeTop + h);
}

TEST_F(BarsTest, FourSidedBarSpaceNarrowsTheFreeClientArea) {
    const Rect whole = frame.freeClientRect();
    frame.setBarSpace(10, 20, 30, 40);
    EXPECT_EQ(frame.freeClientRect(), Rect(whole.left + 10, whole.top + 20, whole.right - 30, whole.bottom - 40));
    EXPECT_EQ(view.windowRect(), frame.freeClientRect());
    // The two-sided form keeps the sides.
    frame.setBarSpace(0, 0);
    EXPECT_EQ(frame.freeClientRect(), Rect(whole.left + 10, whole.top, whole.right - 30, whole.bottom));
    frame.setBarSpace(0, 0, 0, 0);
    EXPECT_EQ(frame.freeClientRect(), whole);
}

TEST_F(BarsTest, SideBarsOfAnMdiFrameShrinkItsClientArea) {
    auto* mdi = new MdiFrame;   // frames own themselves
    ASSERT_TRUE(mdi->createFrame("MDI", Rect(0, 0, 640, 480)));
    auto* child = new MdiChild;
    ASSERT_TRUE(child->createChild(mdi, "child", Rect(0, 0, 200, 150)));
    const Rect whole = mdi->mdiClientRect();
    {
        ToolBar left, right;
        ASSERT_TRUE(left.create(*mdi, toolbarDef(), DockSide::Left));
        ASSERT_TRUE(right.create(*mdi, toolbarDef(), DockSide::Right));
        const int lw = left.calcFixedLayout(false).cx, rw = right.calcFixedLayout(false).cx;
        EXPECT_EQ(mdi->mdiClientRect(), Rect(whole.left + lw, whole.top, whole.right - rw, whole.bottom));
        EXPECT_EQ(left.windowRect().right, mdi->mdiClientRect().left);
        EXPECT_EQ(right.windowRect().left, mdi->mdiClientRect().right);
        // A maximised child fills what is left, not the room under the bars.
        child->maximize();
        EXPECT_EQ(child->clientRect().size(), mdi->mdiClientRect().size());
        EXPECT_EQ(child->clientToScreen({0, 0}), mdi->clientToScreen(mdi->mdiClientRect().topLeft()));
        right.showBar(false);
        EXPECT_EQ(mdi->mdiClientRect().right, whole.right);
        EXPECT_EQ(child->clientRect().size(), mdi->mdiClientRect().size());
    }
    // The bars are gone: the whole area again.
    EXPECT_EQ(mdi->mdiClientRect(), whole);
    mdi->destroy();
}

// A frame that takes the place (the address) of a closed one with bars lays
// its own bars out from scratch: the top bar at the top at its full height,
// the side bar following a resize.
TEST_F(BarsTest, AFrameInTheStorageOfAClosedOneLaysItsBarsOutAfresh) {
    alignas(TestFrame) unsigned char storage[sizeof(TestFrame)];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* f = new (storage) TestFrame;
        ASSERT_TRUE(f->createFrame("Again", Rect(0, 0, 500, 400)));
        const int freeTop = f->freeClientRect().top;
        {
            ToolBar top, side;
            ASSERT_TRUE(top.create(*f, toolbarDef(), DockSide::Top));
            ASSERT_TRUE(side.create(*f, toolbarDef(), DockSide::Right));
            EXPECT_EQ(top.windowRect().top, freeTop);
            EXPECT_EQ(top.windowRect().height(), top.calcFixedLayout(true).cy);
            f->setWindowPos(Rect(0, 0, 700, 450));
            EXPECT_EQ(side.windowRect().right, f->clientRect().right);
            f->destroy();
        }
        f->~TestFrame();
    }
}

// The toolkit maximises a child (its caption's button): the child's bars
// follow its new size, the side bar to the new right edge.
TEST_F(BarsTest, BarsOfAChildMaximisedByTheToolkitFollowItsSize) {
    auto* mdi = new MdiFrame;   // frames own themselves
    ASSERT_TRUE(mdi->createFrame("MDI", Rect(0, 0, 800, 600)));
    auto* child = new MdiChild;
    ASSERT_TRUE(child->createChild(mdi, "child", Rect(0, 0, 300, 200)));
    {
        ToolBar top, side;
        ASSERT_TRUE(top.create(*child, toolbarDef(), DockSide::Top));
        ASSERT_TRUE(side.create(*child, toolbarDef(), DockSide::Right));
        auto* sub = qobject_cast<QMdiSubWindow*>(child->widget()->parentWidget());
        ASSERT_NE(sub, nullptr);
        sub->showMaximized();
        pumpEvents();
        ASSERT_GT(child->clientRect().width(), 300);
        EXPECT_EQ(side.windowRect().right, child->clientRect().right);
        EXPECT_EQ(top.windowRect().width(), child->clientRect().width());
    }
    mdi->destroy();
}

TEST_F(BarsTest, StatusPanesFollowUpdateHandlersAndDrawTheirOwn) {
    StatusBar status;
    int drawn = 0;
    status.drawPane = [&](int index, Dc& dc, const Rect& r) {
        ++drawn;
        dc.fillRect(r, rgb(0, 0, 255));
    };
    ASSERT_TRUE(status.create(frame, {StatusPane{0, 100, sbp::Stretch, "Ready"}, StatusPane{ID_PANE, 60, 0, ""},
                                      StatusPane{0, 40, sbp::OwnerDraw, ""}, StatusPane{0, 50, sbp::Clock, ""}}));
    app.updateCommandUi();
    EXPECT_EQ(status.paneText(1), "ready");
    frame.paneText = "busy";
    app.updateCommandUi();
    EXPECT_EQ(status.paneText(status.commandToIndex(ID_PANE)), "busy");
    // The pane shows the time of day (the text of a given time is tested on
    // its own); it is as wide as that text, not as it was created.
    const std::string clock = status.paneText(3);
    EXPECT_FALSE(clock.empty());
    EXPECT_NE(status.pane(3).width, 50);
    EXPECT_EQ(status.pane(3).width, StatusBar::textWidth(clock) + 2 * StatusBar::kTextInset);
    status.redrawNow();
    EXPECT_GT(drawn, 0);
    const Rect r = status.itemRect(2);
    EXPECT_EQ(r.width(), 40);
    EXPECT_EQ(status.pixel({r.left + 5, r.top + 2}), rgb(0, 0, 255));
    // The stretch pane takes the room the others leave.
    EXPECT_EQ(status.itemRect(3).right, status.clientRect().right - 3);
    EXPECT_GT(status.itemRect(0).width(), 100);
}

TEST(StatusClock, TextIsTheLocalTimeOfDayInTheLocalesForm) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    const std::string savedLocale = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "C");   // its time form: hours, minutes and seconds
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case { i64 t; const char* text; };
    const Case cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {60, "00:01:00"}, {13 * 3600 + 7 * 60 + 59, "13:07:59"},
                          {86399, "23:59:59"}, {86400, "00:00:00"}};
    for (const Case& c : cases) EXPECT_EQ(StatusBar::clockText(c.t), c.text) << c.t;
    setenv("TZ", "CET-1", 1);   // an hour east of UTC
    tzset();
    EXPECT_EQ(StatusBar::clockText(0), "01:00:00");
    std::setlocale(LC_TIME, savedLocale.c_str());
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(BarsTest, DialogBarFromATemplateRoutesItsButtonsToTheFrame) {
    ::res::DialogDef def;
    def.id = 0x90;
    def.controls = {::res::ControlDef{.id = int(ID_GO), .kind = ::res::Ctl::Button, .text = "Go", .row = 0, .col = 0},
                    ::res::ControlDef{.id = 1200, .kind = ::res::Ctl::Edit, .row = 0, .col = 1}};
    DialogBar bar(def);
    ASSERT_TRUE(bar.create(frame, DockSide::Top));
    EXPECT_GT(frame.freeClientRect().top, 0);
    app.updateCommandUi();
    EXPECT_TRUE(bar.item(int(ID_GO))->isEnabled());
    bar.pressButton(int(ID_GO));
    EXPECT_EQ(frame.go, 0) << "queued like a tool bar button's command";
    pumpEvents();
    EXPECT_EQ(frame.go, 1);
    frame.canGo = false;
    app.updateCommandUi();
    EXPECT_FALSE(bar.item(int(ID_GO))->isEnabled());
    EXPECT_TRUE(bar.item(1200)->isEnabled());   // no handler: left alone
}

// A key pressed and let go as the keyboard sends it: Ctrl+letter carries its
// control character, a function key no text.
void TypeAsAKeyboardDoes(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
    QString text;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        text = (mods & Qt::ControlModifier) ? QString(QChar(char16_t(key - Qt::Key_A + 1)))
                                            : QString(QChar(char16_t('a' + (key - Qt::Key_A))));
    QTest::sendKeyEvent(QTest::Click, w, key, text, mods);
}

// A key typed into a control of a bar (its list, field, combo box, button;
// docked or floating) reaches the frame's accelerators, as one typed into the
// view does: Ctrl+I and F8 run their commands wherever the focus is in the
// frame. A field keeps the keys it edits with and what it types; a dialog's
// own field keeps every key from the frame that owns it.
TEST_F(BarsTest, AKeyTypedIntoABarsControlReachesTheFramesAccelerators) {
    constexpr int IDC_LIST = 1301, IDC_FIELD = 1302, IDC_CHOICE = 1303, IDC_BUTTON = 1304, IDC_COMBO_FIELD = 1305,
                  IDC_SLIDER = 1306;
    frame.setAccelerators(
        {{'I', mod::Control, ID_GO}, {'P', mod::Alt, ID_GO}, {key::F8, 0, ID_STOP}, {'C', mod::Control, ID_STOP}});
    res::DialogDef def;
    def.id = 0x91;
    def.caption = "Selection";
    def.controls = {
        res::ControlDef{.id = IDC_LIST, .kind = res::Ctl::ListBox, .row = 0, .col = 0, .items = {"one", "two"}},
        res::ControlDef{.id = IDC_FIELD, .kind = res::Ctl::Edit, .row = 0, .col = 1},
        res::ControlDef{.id = IDC_CHOICE, .kind = res::Ctl::ComboList, .row = 0, .col = 2, .items = {"a", "b"}},
        res::ControlDef{.id = IDC_BUTTON, .kind = res::Ctl::Button, .text = "Hold", .row = 0, .col = 3},
        res::ControlDef{.id = IDC_COMBO_FIELD, .kind = res::Ctl::ComboDropDown, .row = 0, .col = 4, .items = {"x"}},
        res::ControlDef{.id = IDC_SLIDER, .kind = res::Ctl::Slider, .row = 0, .col = 5},
    };
    DialogBar bar(def);
    ASSERT_TRUE(bar.create(frame, DockSide::Top));
    Dialog own(def, &frame);
    ASSERT_TRUE(own.createModeless(&frame, true));
    struct Row {
        const char* what;
        Dialog* holder;
        int control;
        bool floating;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int go, stop;        // the commands run
        const char* typed;   // what the field holds afterwards (nullptr: not a field)
    };
    const Row rows[] = {
        {"Ctrl+I in the list", &bar, IDC_LIST, false, Qt::Key_I, Qt::ControlModifier, 1, 0, nullptr},
        {"F8 in the list", &bar, IDC_LIST, false, Qt::Key_F8, Qt::NoModifier, 0, 1, nullptr},
        {"Ctrl+I in the field", &bar, IDC_FIELD, false, Qt::Key_I, Qt::ControlModifier, 1, 0, ""},
        {"F8 in the field", &bar, IDC_FIELD, false, Qt::Key_F8, Qt::NoModifier, 0, 1, ""},
        {"Ctrl+C in the field copies", &bar, IDC_FIELD, false, Qt::Key_C, Qt::ControlModifier, 0, 0, ""},
        {"a letter in the field is typed", &bar, IDC_FIELD, false, Qt::Key_A, Qt::NoModifier, 0, 0, "a"},
        {"Ctrl+I in the drop-down list", &bar, IDC_CHOICE, false, Qt::Key_I, Qt::ControlModifier, 1, 0, nullptr},
        {"Alt+P in the drop-down list", &bar, IDC_CHOICE, false, Qt::Key_P, Qt::AltModifier, 1, 0, nullptr},
        {"Ctrl+I on the slider", &bar, IDC_SLIDER, false, Qt::Key_I, Qt::ControlModifier, 1, 0, nullptr},
        {"F8 on the button", &bar, IDC_BUTTON, false, Qt::Key_F8, Qt::NoModifier, 0, 1, nullptr},
        {"Ctrl+I in the combo box's field", &bar, IDC_COMBO_FIELD, false, Qt::Key_I, Qt::ControlModifier, 1, 0, nullptr},
        {"Ctrl+I in the list of the floating bar", &bar, IDC_LIST, true, Qt::Key_I, Qt::ControlModifier, 1, 0, nullptr},
        {"F8 in the field of the floating bar", &bar, IDC_FIELD, true, Qt::Key_F8, Qt::NoModifier, 0, 1, ""},
        {"Ctrl+I in a dialog's field", &own, IDC_FIELD, false, Qt::Key_I, Qt::ControlModifier, 0, 0, ""},
        {"F8 in a dialog's list", &own, IDC_LIST, false, Qt::Key_F8, Qt::NoModifier, 0, 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.holder == &bar && r.floating != (bar.dockSide() == DockSide::Floating)) {
            if (r.floating) bar.floatAt({200, 150});
            else bar.dock(DockSide::Top);
            bar.showBar(true);
        }
        Control* control = r.holder->item(r.control);
        ASSERT_NE(control, nullptr);
        if (r.typed) control->setWindowText("");
        ASSERT_TRUE(ActivateForReal(*control));
        QWidget* inner = control->inner() ? control->inner() : control->widget();
        inner->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([inner] { return inner->hasFocus() || inner->isAncestorOf(QApplication::focusWidget()); }, 1000));
        frame.go = frame.stop = 0;
        TypeAsAKeyboardDoes(QApplication::focusWidget(), r.key, r.mods);
        pumpEvents();
        EXPECT_EQ(frame.go, r.go);
        EXPECT_EQ(frame.stop, r.stop);
        if (r.typed) {
            EXPECT_EQ(control->windowText(), r.typed);
        }
    }
}

} // namespace

namespace {

// A bar that draws itself, as the beam control does: a window of the
// program's own with the bar's part added.
class DrawnBar : public Window, public ControlBar {
public:
    bool create(FrameWindow& f) {
        if (!Window::create(&f, Rect(0, 0, 60, 40), ws::Child | ws::Visible)) return false;
        attach(f, DockSide::Top);
        return true;
    }
    Window& barWindow() override { return *this; }
    Size calcFixedLayout(bool) override { return {60, 40}; }
};

// The user closes a floating bar with its close box or through the window
// manager: the bar only hides, as its own command hides it, and shows again
// when asked. Tool bars, dialog bars and bars of the program's own alike.
TEST_F(BarsTest, ClosingAFloatingBarHidesItAndItShowsAgain) {
    ToolBar tool;
    ASSERT_TRUE(tool.create(frame, toolbarDef()));
    res::DialogDef def;
    def.controls = {res::ControlDef{.id = int(ID_GO), .kind = res::Ctl::Button, .text = "Go", .row = 0, .col = 0}};
    DialogBar dialog(def);
    ASSERT_TRUE(dialog.create(frame, DockSide::Right));
    DrawnBar drawn;
    ASSERT_TRUE(drawn.create(frame));
    struct Way {
        const char* name;
        std::function<void(QWidget*)> close;
    };
    const Way ways[] = {
        {"the close box", [](QWidget* w) { w->close(); }},
        // As the window manager asks: a spontaneous close of the native window.
        {"the window manager", [](QWidget* w) { w->windowHandle()->close(); }},
    };
    for (ControlBar* bar : std::initializer_list<ControlBar*>{&tool, &dialog, &drawn}) {
        bar->barWindow().setText("Bar");
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            bar->floatAt({200, 150});
            bar->showBar(true);
            QWidget* w = bar->barWindow().widget();
            ASSERT_TRUE(w->isWindow());
            // Its window's caption is the bar's text.
            EXPECT_EQ(w->windowTitle().toStdString(), bar->barWindow().text());
            ASSERT_TRUE(w->isVisible());
            way.close(w);
            pumpEvents();
            ASSERT_TRUE(bar->barWindow().isCreated());
            EXPECT_FALSE(w->isVisible());
            EXPECT_FALSE(bar->isBarVisible());
            bar->showBar(true);
            EXPECT_EQ(bar->barWindow().widget(), w);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(bar->barWindow().windowRect().topLeft(), (Point{200, 150}));
        }
    }
}


// The status panes of the keyboard's locks need no handler: each shows while
// its lock is on, and goes blank when it goes off.
TEST_F(BarsTest, TheLockPanesShowWhileTheirLockIsOn) {
    struct Row {
        u32 pane;
        KeyLock lock;
    };
    const Row rows[] = {{cmd::IndicatorCaps, KeyLock::Caps}, {cmd::IndicatorNum, KeyLock::Num}, {cmd::IndicatorScrl, KeyLock::Scroll}};
    StatusBar status;
    ASSERT_TRUE(status.create(frame, {StatusPane{0, 100, sbp::Stretch, ""}, StatusPane{cmd::IndicatorCaps, 36, 0, "CAP"},
                                      StatusPane{cmd::IndicatorNum, 36, 0, "NUM"}, StatusPane{cmd::IndicatorScrl, 36, 0, "SCRL"}}));
    // The keyboard: each change of its state tells, as the desktop does.
    const auto press = [](std::optional<KeyLock> on) {
        detail::setKeyLockSource([on](KeyLock lock) { return on == lock; });
    };
    const auto shown = [&](u32 pane) { return !(status.pane(status.commandToIndex(pane)).style & sbp::Disabled); };
    const auto settle = [] {
        while (pumpEvents()) {}
        pumpEvents();
    };
    press(std::nullopt);
    settle();
    for (const Row& row : rows) {
        SCOPED_TRACE(status.paneText(status.commandToIndex(row.pane)));
        press(row.lock);
        settle();
        for (const Row& other : rows) EXPECT_EQ(shown(other.pane), other.pane == row.pane) << std::hex << other.pane;
        press(std::nullopt);
        settle();
        EXPECT_FALSE(shown(row.pane));
    }
    detail::setKeyLockSource({});
}

// A bar that may dock, dragged by its grip as the mouse drags it.
struct DockingBarsTest : BarsTest {
    ToolBar bar;
    void SetUp() override {
        BarsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(bar.create(frame, toolbarDef()));
        bar.barWindow().setText("Tools");
        frame.show(true);
        enableDocking(frame, dock::Any);
        bar.enableDocking(dock::Any);
    }
    // Drags the grip from its middle to `to` (screen).
    void DragGripTo(QPoint to) {
        QWidget* g = bar.grip();
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->isVisible());
        const QPoint from = g->rect().center();
        ScreenUser::drag(g, from, g->mapFromGlobal(to));
    }
    QPoint FrameScreen(int x, int y) { return frame.widget()->mapToGlobal(QPoint(x, y)); }
};

TEST_F(DockingBarsTest, ABarWithoutDockingHasNoGripAndOneWithDockingHasItAtItsLeadingEdge) {
    ToolBar fixed;
    ASSERT_TRUE(fixed.create(frame, toolbarDef()));
    EXPECT_EQ(fixed.grip(), nullptr);
    ASSERT_NE(bar.grip(), nullptr);
    // Left of the first button, along the whole bar; the buttons keep clear of it.
    const QRect g = bar.grip()->geometry();
    EXPECT_EQ(g.topLeft(), QPoint(0, 0));
    EXPECT_EQ(g.height(), bar.widget()->height());
    EXPECT_LE(g.right(), bar.buttonRect(0).left);
    EXPECT_GT(bar.calcFixedLayout(true).cx, fixed.calcFixedLayout(true).cx);
}

TEST_F(DockingBarsTest, DraggedByItsGripTheBarFloatsInASmallToolWindowOrDocksAtTheEdgeItIsLetGoOn) {
    struct Row {
        const char* where;
        std::function<QPoint(const Rect& free)> to;   // frame client coordinates, in its free area
        DockSide side;
    };
    const auto middle = [](const Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    const Row rows[] = {
        {"the middle of the frame", middle, DockSide::Floating},
        {"the left edge", [&](const Rect& r) { return QPoint(r.left + 3, middle(r).y()); }, DockSide::Left},
        {"the bottom edge", [&](const Rect& r) { return QPoint(middle(r).x(), r.bottom - 3); }, DockSide::Bottom},
        {"the right edge", [&](const Rect& r) { return QPoint(r.right - 3, middle(r).y()); }, DockSide::Right},
        {"outside the frame", [&](const Rect& r) { return QPoint(r.right + 200, middle(r).y()); }, DockSide::Floating},
        {"the top edge", [&](const Rect& r) { return QPoint(middle(r).x(), r.top + 3); }, DockSide::Top},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        const QPoint at = row.to(frame.freeClientRect());
        const QPoint to = FrameScreen(at.x(), at.y());
        const QPoint grab = bar.grip()->mapTo(bar.widget(), bar.grip()->rect().center());
        DragGripTo(to);
        pumpEvents();
        EXPECT_EQ(bar.dockSide(), row.side);
        QWidget* w = bar.widget();
        EXPECT_TRUE(bar.isBarVisible());
        if (row.side == DockSide::Floating) {
            // A tool window of its own, captioned with the bar's text, with a
            // close box and no minimise or maximise buttons, where it was let go.
            ASSERT_TRUE(w->isWindow());
            EXPECT_EQ(w->windowType(), Qt::Tool);
            EXPECT_EQ(w->windowTitle().toStdString(), "Tools");
            EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            EXPECT_EQ(w->mapToGlobal(grab), to);
        } else {
            EXPECT_FALSE(w->isWindow());
            // Docked at that edge of the frame: the free client area leaves it out.
            const Rect now = frame.freeClientRect();
            const Rect r = bar.windowRect();
            switch (row.side) {
            case DockSide::Left: EXPECT_EQ(now.left, r.right); break;
            case DockSide::Right: EXPECT_EQ(now.right, r.left); break;
            case DockSide::Bottom: EXPECT_EQ(now.bottom, r.top); break;
            default: EXPECT_EQ(now.top, r.bottom); break;
            }
            // Standing upright at a side, the grip lies across its top.
            const bool upright = row.side == DockSide::Left || row.side == DockSide::Right;
            EXPECT_EQ(bar.grip()->width() == w->width(), upright);
            // Upright, the buttons keep together at the bar's top, however high the edge.
            const Rect first = bar.buttonRect(0), next = bar.buttonRect(2);   // a separator between
            if (upright) {
                EXPECT_LE(next.top - first.bottom, 12) << next.top << " " << first.bottom;
            }
        }
    }
}

TEST_F(DockingBarsTest, ADoubleClickOnTheFloatingBarsGripDocksItAgainWhereItCameFrom) {
    const Rect free = frame.freeClientRect();
    for (const DockSide side : {DockSide::Left, DockSide::Top}) {
        SCOPED_TRACE(int(side));
        bar.dock(side);
        DragGripTo(FrameScreen((free.left + free.right) / 2, (free.top + free.bottom) / 2));
        ASSERT_EQ(bar.dockSide(), DockSide::Floating);
        QTest::mouseDClick(bar.grip(), Qt::LeftButton, {}, bar.grip()->rect().center());
        EXPECT_EQ(bar.dockSide(), side);
        EXPECT_FALSE(bar.widget()->isWindow());
    }
}

TEST_F(DockingBarsTest, AFrameThatTakesNoBarsAtAnEdgeLetsTheBarFloatThere) {
    enableDocking(frame, dock::Top | dock::Bottom);
    const Rect free = frame.freeClientRect();
    DragGripTo(FrameScreen(free.left + 3, (free.top + free.bottom) / 2));
    EXPECT_EQ(bar.dockSide(), DockSide::Floating);
    bar.enableDocking(dock::Top);
    DragGripTo(FrameScreen((free.left + free.right) / 2, free.bottom - 3));
    EXPECT_EQ(bar.dockSide(), DockSide::Floating);
}

} // namespace
