// Command routing, update handlers, accelerators, menus, documents and the
// scripted modal interactions.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMdiSubWindow>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/system/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/control.h"
#include "platform/ui/guard.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/print.h"
#include "resources/icons.h"

using namespace plat;

namespace {

constexpr u32 ID_SHARED = 0x8001;    // handled everywhere: the view wins
constexpr u32 ID_DOC = 0x8002;       // document
constexpr u32 ID_CHILD = 0x8003;     // child frame
constexpr u32 ID_MAIN = 0x8004;      // main frame
constexpr u32 ID_APP = 0x8005;       // application
constexpr u32 ID_LOCKED = 0x8006;    // disabled by its update handler
constexpr u32 ID_RADIO = 0x8007;
constexpr u32 ID_NOBODY = 0x8008;
constexpr u32 ID_CLOSE_CHILD = 0x8009;   // the child frame destroys itself
constexpr u32 ID_FAIL = 0x800A;          // the view's handler fails as told

std::vector<std::string> gLog;
// What the failing handlers do.
std::function<void()> gFail;
constexpr u32 UM_FAIL = msg::App + 0x70;
constexpr u32 kFailTimer = 7;

class TestApp : public Application {
public:
    TestApp() {
        onCommand(ID_SHARED, [] { gLog.push_back("app shared"); });
        onCommand(ID_APP, [] { gLog.push_back("app"); });
    }
};

class TestDoc : public Document {
public:
    TestDoc() {
        onCommand(ID_SHARED, [] { gLog.push_back("doc shared"); });
        onCommand(ID_DOC, [] { gLog.push_back("doc"); });
    }
    bool onOpenDocument(const std::string& path) override {
        opened = path;
        return path.find("bad") == std::string::npos;
    }
    bool onSaveDocument(const std::string& path) override {
        saved = path;
        return true;
    }
    std::string opened, saved;
};

class TestView : public View {
public:
    TestView() {
        onCommand(ID_SHARED, [] { gLog.push_back("view shared"); });
        onCommand(ID_LOCKED, [] { gLog.push_back("locked ran"); });
        onUpdateUi(ID_LOCKED, [](CmdUI& ui) { ui.enable(false); });
        onUpdateUi(ID_RADIO, [this](CmdUI& ui) { ui.setRadio(mode == 2); });
        onCommand(ID_RADIO, [this] { mode = 2; });
        onCommand(ID_FAIL, [] { gFail(); });
    }
    void onUpdate(View* sender, LParam hint, void*) override {
        hints.push_back(hint);
        View::onUpdate(sender, hint, nullptr);
    }
    std::vector<LParam> hints;
    std::vector<Size> sizes;
    int mode = 0;
    // Shown by a right click for the view's frame; the handler goes on with
    // the view afterwards.
    std::unique_ptr<Menu> contextMenu;
    int contextMenusShown = 0;

protected:
    void onSize(SizeType, int cx, int cy) override { sizes.push_back({cx, cy}); }
    void onRButtonDown(u32, Point p) override {
        if (!contextMenu) return;
        contextMenu->trackPopup(*parent(), clientToScreen(p));
        ++contextMenusShown;
    }
};

class TestChild : public MdiChild {
public:
    TestChild() {
        onCommand(ID_SHARED, [] { gLog.push_back("child shared"); });
        onCommand(ID_CHILD, [] { gLog.push_back("child"); });
        onCommand(ID_CLOSE_CHILD, [this] { destroy(); });
    }
    Size minTrackSize() const override { return minimum; }
    Size minimum;
};

class TestMain : public MdiFrame {
public:
    TestMain() {
        onCommand(ID_SHARED, [] { gLog.push_back("main shared"); });
        onCommand(ID_MAIN, [] { gLog.push_back("main"); });
        addHandler(UM_FAIL, [](WParam, LParam) {
            gFail();
            return LResult(0);
        });
    }

protected:
    void onTimer(u32 id) override {
        if (id != kFailTimer) return;
        killTimer(kFailTimer);
        gFail();
    }
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        Clock::setVirtual(true, 0);
        app = std::make_unique<TestApp>();
        main = new TestMain;
        ASSERT_TRUE(main->createFrame("tav", Rect(0, 0, 800, 600)));
        app->setMainWindow(main);
        main->setMenu(Menu::fromDefinition({
            {"&File", 0, {{"&Open...\tCtrl+O", cmd::FileOpen}, MenuDef::separator(), {"E&xit", cmd::AppExit}}},
            {"&View", 0, {{"Shared", ID_SHARED}, {"Locked", ID_LOCKED}, {"Radio", ID_RADIO}, {"Nobody", ID_NOBODY}}},
            {"&Signal", 0, {{"A", 0x8100}, {"B", 0x8101}}},
        }));
        main->setAccelerators({{key::F6, 0, ID_SHARED}, {'L', mod::Control, ID_LOCKED}});
        tmpl = app->addDocTemplate(std::make_unique<DocTemplate>(
            129, "\nAnalyzer\nAnalyzer\nAnalyzer Files (*.ana)\n.ana\n\n",
            [] { return std::make_unique<TestDoc>(); }, [] { return new TestChild; }, [] { return new TestView; }));
        app->addDocTemplate(std::make_unique<DocTemplate>(
            130, "\nGraph\nGraph\n\n\n\n", [] { return std::make_unique<TestDoc>(); }, [] { return new TestChild; },
            [] { return new TestView; }));
    }
    void TearDown() override {
        if (app->mainWindow()) main->destroy();
        app.reset();
        plat::clearQuit();   // an exit command asks the loop to end
        Clock::setVirtual(false);
    }
    std::unique_ptr<TestApp> app;
    TestMain* main = nullptr;
    DocTemplate* tmpl = nullptr;
};

} // namespace

TEST_F(FrameworkTest, CommandsRouteViewDocumentFrameMainApplication) {
    Document* doc = tmpl->openDocumentFile(std::nullopt);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(main->activeChild(), nullptr);
    struct Case { u32 id; const char* who; };
    const Case cases[] = {{ID_SHARED, "view shared"}, {ID_DOC, "doc"}, {ID_CHILD, "child"},
                          {ID_MAIN, "main"},          {ID_APP, "app"}};
    for (const Case& c : cases) {
        gLog.clear();
        EXPECT_TRUE(executeCommand(*main, c.id)) << c.who;
        EXPECT_EQ(gLog, std::vector<std::string>{c.who});
    }
    // Without an active view the main frame's own handler answers.
    main->activeChild()->destroy();
    gLog.clear();
    EXPECT_TRUE(executeCommand(*main, ID_SHARED));
    EXPECT_EQ(gLog, std::vector<std::string>{"main shared"});
}

TEST_F(FrameworkTest, UpdateHandlersDecideAndADisabledCommandIsRefused) {
    tmpl->openDocumentFile(std::nullopt);
    auto* view = static_cast<TestView*>(main->activeChild()->activeView());
    EXPECT_FALSE(queryCommand(*main, ID_LOCKED).enabled());
    EXPECT_FALSE(executeCommand(*main, ID_LOCKED));
    EXPECT_FALSE(main->send(msg::Command, ID_LOCKED));
    // An accelerator of a disabled command does nothing either.
    input::keyDown(*view, 'L', mod::Control);
    EXPECT_TRUE(gLog.empty());
    EXPECT_FALSE(executeCommand(*main, ID_NOBODY));
    // The idle pass writes the update state into the menu.
    app->updateCommandUi();
    Menu* m = main->menu();
    EXPECT_FALSE(m->isItemEnabled(ID_LOCKED));
    EXPECT_FALSE(m->isItemEnabled(ID_NOBODY));
    EXPECT_TRUE(m->isItemEnabled(ID_SHARED));
    EXPECT_EQ(m->checkState(ID_RADIO), 0);
    input::keyDown(*view, key::F6, 0);
    EXPECT_TRUE(gLog.empty()) << "an accelerator's command runs from the loop, after the key handler";
    pumpEvents();
    EXPECT_EQ(gLog, std::vector<std::string>{"view shared"});
    executeCommand(*main, ID_RADIO);
    pumpEvents();   // the idle pass after the command
    EXPECT_EQ(m->checkState(ID_RADIO), 1);
    EXPECT_TRUE(m->item(m->findPopupByFirstCommand(ID_SHARED) == m->subMenu(1) ? 1 : 0).popup->item(2).radio);
}

// A target's own table, filled by a test.
class TableTarget : public CommandTarget {
public:
    using CommandTarget::onCommand;
    using CommandTarget::onCommandRange;
    using CommandTarget::onUpdateUi;
};

TEST(CommandTableTest, TheLatestEntryAnswersAlsoForIdsAskedBefore) {
    TableTarget t;
    std::string ran;
    const auto run = [&](u32 id) {
        ran.clear();
        t.handleOwnCommand(id, nullptr);
        return ran;
    };
    t.onCommandRange(10, 20, [&](u32 id) { ran = "range " + std::to_string(id); });
    // Asked first (as every idle pass asks), then replaced.
    EXPECT_TRUE(queryCommand(t, 15).enabled());
    EXPECT_EQ(run(15), "range 15");
    t.onCommand(15, [&] { ran = "single"; });
    EXPECT_EQ(run(15), "single");
    EXPECT_EQ(run(16), "range 16");
    t.onUpdateUi(15, [](CmdUI& ui) { ui.enable(false); });
    EXPECT_FALSE(queryCommand(t, 15).enabled());
    EXPECT_TRUE(queryCommand(t, 16).enabled());
    // The update handler does not take the command handler's place.
    EXPECT_EQ(run(15), "single");
    EXPECT_FALSE(queryCommand(t, 21).enabled());
    EXPECT_FALSE(t.handleOwnCommand(21, nullptr));
}

TEST_F(FrameworkTest, MenusChangeAtRunTime) {
    Menu* signal = main->menu()->findPopupByFirstCommand(0x8100);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal, main->menu()->subMenu(2));
    EXPECT_EQ(main->menu()->findPopupByFirstCommand(0x8101), nullptr);
    signal->removeAll();
    signal->appendItem("Channel A", 0x8200);
    signal->appendSeparator();
    signal->appendItem("Channel B", 0x8201);
    EXPECT_EQ(main->menu()->findPopupByFirstCommand(0x8200), signal);
    EXPECT_TRUE(main->menu()->checkItem(0x8201, true));
    EXPECT_EQ(signal->checkState(0x8201), 1);
    EXPECT_TRUE(main->menu()->removeItem(0x8200));
    EXPECT_EQ(signal->itemCount(), 2);
    EXPECT_FALSE(main->menu()->removeItem(0x8200));
    main->drawMenuBar();
    // A context menu: the choice is executed on the owner's route.
    tmpl->openDocumentFile(std::nullopt);
    View* view = main->activeChild()->activeView();
    auto popup = Menu::fromDefinition({{"Shared", ID_SHARED}, {"Locked", ID_LOCKED}});
    ModalScript script;
    script.answerMenu(ID_SHARED).answerMenu(ID_LOCKED);
    EXPECT_EQ(popup->trackPopup(*view, {10, 10}), ID_SHARED);
    EXPECT_TRUE(gLog.empty()) << "a context menu's choice runs from the loop";
    pumpEvents();
    EXPECT_EQ(gLog, std::vector<std::string>{"view shared"});
    popup->trackPopup(*view, {10, 10});
    pumpEvents();
    EXPECT_EQ(gLog.size(), 1u);   // disabled: not executed
    EXPECT_EQ(script.asked()[0].text, "Shared");   // only enabled items are offered
    EXPECT_TRUE(script.ok());
}

// A command chosen in the real menu runs once the menu's own key handler has
// returned: Exit destroys the frame that owns the menu, Close a child window;
// inside the handler, the menu would go on in freed memory.
TEST_F(FrameworkTest, MenuCommandsThatDestroyWindowsRunAfterTheMenusKeyHandler) {
    main->setMenu(Menu::fromDefinition({{"&File", 0, {{"&Close", ID_CLOSE_CHILD}, {"E&xit", cmd::AppExit}}}}));
    main->show(true);
    pumpEvents();
    auto pressInFileMenu = [&](Qt::Key key, const char* text) {
        auto* bar = main->widget()->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        QMenu* file = main->menu()->subMenu(0)->qtMenu();
        bar->setActiveAction(file->menuAction());
        ASSERT_TRUE(file->isVisible());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(file, &press);
    };
    tmpl->openDocumentFile(std::nullopt);
    MdiChild* child = main->activeChild();
    ASSERT_NE(child, nullptr);
    struct Case {
        Qt::Key key;
        const char* text;
        std::function<bool()> windowGone;
    };
    const Case cases[] = {
        {Qt::Key_C, "c", [&] { return main->mdiChildren().empty() && tmpl->documents().empty(); }},
        {Qt::Key_X, "x", [&] { return app->mainWindow() == nullptr && plat::quitRequested(); }},
    };
    for (const Case& c : cases) {
        pressInFileMenu(c.key, c.text);
        EXPECT_FALSE(c.windowGone()) << c.text << ": destroyed inside the menu's handler";
        pumpEvents();
        EXPECT_TRUE(c.windowGone()) << c.text;
    }
}

// A context menu opened by a right click runs its choice once the view's
// mouse handler has returned: a choice that closes the window leaves the
// handler a view that still exists, and the window goes from the loop. A
// popup of the menu bar shown as a context menu still works in the bar.
TEST_F(FrameworkTest, AContextMenuChoiceRunsAfterTheHandlerThatOpenedTheMenu) {
    main->show(true);
    pumpEvents();
    const auto press = [](QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    struct Case {
        const char* how;
        std::function<void(QMenu*)> choose;   // Close, on the open popup
    };
    const Case cases[] = {
        {"key", [](QMenu* m) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
             QApplication::sendEvent(m, &key);
         }},
        {"click", [&](QMenu* m) {
             const QPoint at = m->actionGeometry(m->actions().at(1)).center();
             press(m, QEvent::MouseButtonPress, Qt::LeftButton, at);
             press(m, QEvent::MouseButtonRelease, Qt::LeftButton, at);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        tmpl->openDocumentFile(std::nullopt);
        ASSERT_EQ(main->mdiChildren().size(), 1u);
        auto* view = static_cast<TestView*>(main->activeChild()->activeView());
        view->contextMenu = Menu::fromDefinition({{"&Shared", ID_SHARED}, {"&Close", ID_CLOSE_CHILD}});
        // Answered from the menu's own loop, once it shows.
        ASSERT_TRUE(QMetaObject::invokeMethod(
            qApp, [&c] { if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) c.choose(m); },
            Qt::QueuedConnection));
        press(view->widget(), QEvent::MouseButtonPress, Qt::RightButton, QPoint(20, 20));
        ASSERT_EQ(main->mdiChildren().size(), 1u) << "closed inside the mouse handler";
        EXPECT_EQ(view->contextMenusShown, 1);
        pumpEvents();
        EXPECT_TRUE(main->mdiChildren().empty());
        EXPECT_TRUE(tmpl->documents().empty());
    }
    // The View popup of the bar, shown as a context menu, posts to the frame afterwards.
    tmpl->openDocumentFile(std::nullopt);
    Menu* viewPopup = main->menu()->subMenu(1);
    ASSERT_TRUE(QMetaObject::invokeMethod(
        qApp, [] { if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) m->close(); },
        Qt::QueuedConnection));
    EXPECT_EQ(viewPopup->trackPopup(*main, {10, 10}), 0u);
    gLog.clear();
    viewPopup->qtMenu()->actions().at(0)->trigger();
    pumpEvents();
    EXPECT_EQ(gLog, std::vector<std::string>{"view shared"});
}

namespace {

// Its controls' notifications fail as told.
class FailingPanel : public Window {
public:
    FailingPanel() {
        addHandler(msg::Command, [](WParam, LParam) {
            gFail();
            return LResult(0);
        });
    }
};

// Its paint dirties it again, as a paint going on behind a message box
// would, then fails as told.
class FailingPainter : public Window {
public:
    int paints = 0;

protected:
    void onPaint(Dc&) override {
        ++paints;
        if (!gFail) return;
        invalidate(false);
        gFail();
    }
};

} // namespace

// What escapes a command, a posted message, a timer, a control's
// notification or a paint is shown where the loop, the layer or the toolkit
// called the handler; the program and its windows go on. A failed paint is
// shown once and not tried again until something invalidates the window.
TEST_F(FrameworkTest, WhatEscapesAHandlerIsShownAndTheProgramGoesOn) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        int stringId;           // the message shown by id (0: by its text)
        const char* text;       // what its text holds
    };
    const Case cases[] = {
        {"message id", [] { throwId(0xF120); }, 0xF120, ""},
        {"out of memory", [] { throw std::bad_alloc(); }, IDS_OUT_OF_MEMORY, ""},
        {"anything else", [] { throw std::runtime_error("the disk said no"); }, 0, "the disk said no"},
    };
    tmpl->openDocumentFile(std::nullopt);
    main->show(true);
    FailingPanel panel;
    ASSERT_TRUE(panel.create(main, Rect(0, 0, 200, 40)));
    Button button;
    ASSERT_TRUE(button.create(&panel, Rect(0, 0, 80, 24), ws::Child | ws::Visible, 0x901));
    FailingPainter painter;
    ASSERT_TRUE(painter.create(main, Rect(0, 50, 100, 100)));
    pumpEvents();
    const std::function<void()> dispatches[] = {
        [&] { executeCommand(*main, ID_FAIL); },
        [&] { main->post(msg::Command, ID_FAIL); pumpEvents(); },
        [&] { main->post(UM_FAIL, 0); pumpEvents(); },
        [&] { main->setTimer(kFailTimer, 10); pumpFor(Clock::fromMs(20)); },
        // The toolkit's clicked signal, as a click gives it.
        [&] { button.click(); },
        [&] {
            const int before = painter.paints;
            painter.invalidate(false);
            pumpEvents();
            pumpEvents();
            EXPECT_EQ(painter.paints, before + 1);
        },
    };
    for (const Case& c : cases) {
        for (size_t d = 0; d < std::size(dispatches); ++d) {
            SCOPED_TRACE(std::string(c.what) + ", dispatch " + std::to_string(d));
            gFail = c.fail;
            ModalScript script;
            script.answerMessage(id::Ok);
            EXPECT_NO_THROW(dispatches[d]());
            ASSERT_EQ(script.asked().size(), 1u);
            EXPECT_EQ(script.asked()[0].stringId, c.stringId);
            EXPECT_NE(script.asked()[0].text.find(c.text), std::string::npos) << script.asked()[0].text;
            // The windows and the command route are still there.
            gLog.clear();
            EXPECT_TRUE(executeCommand(*main, ID_SHARED));
            EXPECT_EQ(gLog, std::vector<std::string>{"view shared"});
        }
    }
    gFail = nullptr;
}

TEST_F(FrameworkTest, TemplatesAreFoundByTheirSecondField) {
    EXPECT_EQ(app->findDocTemplate("Analyzer"), tmpl);
    ASSERT_NE(app->findDocTemplate("Graph"), nullptr);
    EXPECT_EQ(app->findDocTemplate("Graph")->resourceId(), 130);
    EXPECT_EQ(app->findDocTemplate("Frequency Band Selection"), nullptr);
    EXPECT_EQ(tmpl->docString(DocTemplate::FilterExt), ".ana");
    EXPECT_EQ(tmpl->docString(DocTemplate::WindowTitle), "");
    EXPECT_EQ(tmpl->docString(DocTemplate::RegFileTypeName), "");
}

TEST_F(FrameworkTest, UpdateAllViewsSkipsTheSenderAndPassesTheHint) {
    Document* doc = tmpl->openDocumentFile(std::nullopt);
    auto* first = static_cast<TestView*>(doc->views().at(0));
    // A second frame and view on the same document.
    FrameWindow* second = tmpl->createNewFrame(doc);
    ASSERT_NE(second, nullptr);
    tmpl->initialUpdateFrame(second, doc);
    ASSERT_EQ(doc->views().size(), 2u);
    auto* other = static_cast<TestView*>(doc->views().at(1));
    first->hints.clear();
    other->hints.clear();
    doc->updateAllViews(first, 0x100000);
    EXPECT_TRUE(first->hints.empty());
    EXPECT_EQ(other->hints, std::vector<LParam>{0x100000});
    doc->updateAllViews(nullptr, 3);
    EXPECT_EQ(first->hints, std::vector<LParam>{3});
    // Closing the last frame closes the document.
    second->destroy();
    EXPECT_EQ(doc->views().size(), 1u);
    main->activeChild()->destroy();
    EXPECT_TRUE(tmpl->documents().empty());
}

TEST_F(FrameworkTest, MdiChildrenActivateMaximiseAndRestore) {
    tmpl->openDocumentFile(std::nullopt);
    MdiChild* a = main->activeChild();
    tmpl->openDocumentFile(std::nullopt);
    MdiChild* b = main->activeChild();
    ASSERT_NE(a, b);
    EXPECT_EQ(main->mdiChildren().size(), 2u);
    a->activate();
    EXPECT_EQ(main->activeChild(), a);
    EXPECT_EQ(main->activeFrame(), a);
    main->mdiMaximize(a);
    EXPECT_TRUE(a->isMaximized());
    main->mdiRestore(a);
    EXPECT_FALSE(a->isMaximized());
    // The view fills its child's client area.
    EXPECT_EQ(a->activeView()->windowRect().size(), a->freeClientRect().size());
    a->destroy();
    EXPECT_EQ(main->activeChild(), b);
    EXPECT_FALSE(main->freeClientRect().isEmpty());
}

TEST_F(FrameworkTest, ChildCaptionsFollowTheirDocumentsTitle) {
    // The caption the window system shows: the MDI wrapper's.
    const auto caption = [](MdiChild* c) {
        auto* sub = qobject_cast<QMdiSubWindow*>(c->widget()->parentWidget());
        return sub ? sub->windowTitle().toStdString() : std::string("(no wrapper)");
    };
    Document* first = tmpl->openDocumentFile(std::nullopt);
    MdiChild* a = main->activeChild();
    Document* second = tmpl->openDocumentFile(std::nullopt);
    MdiChild* b = main->activeChild();
    EXPECT_EQ(first->title(), "Analyzer1");
    EXPECT_EQ(a->text(), "Analyzer1");
    EXPECT_EQ(caption(a), "Analyzer1");
    EXPECT_EQ(caption(b), "Analyzer2");
    second->setPathName("/data/run7.ana", false);
    EXPECT_EQ(caption(b), "run7.ana");
    second->setTitle("Band view");
    EXPECT_EQ(caption(b), "Band view");
    EXPECT_EQ(caption(a), "Analyzer1");
    // An opened file is named at once.
    Document* opened = app->openDocumentFile("/data/run9.ana");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(caption(main->activeChild()), "run9.ana");
}

namespace {

// Where `icon` differs from the resources' icon `id` (-1: no icon at all).
int iconDifferences(const QIcon& icon, int id) {
    const ::res::IconDef* def = ::res::findIcon(id);
    if (icon.isNull() || !def) return -1;
    const QImage image = icon.pixmap(def->size, def->size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.width() != def->size) return -1;
    int differences = 0;
    for (int y = 0; y < def->size; ++y)
        for (int x = 0; x < def->size; ++x) {
            const QColor got = image.pixelColor(x, y);
            const auto want = ::res::IconDef::colour(def->rows[std::size_t(y)][std::size_t(x)]);
            if (!want) differences += got.alpha() != 0;
            else differences += got.alpha() != 255 || rgb(u8(got.red()), u8(got.green()), u8(got.blue())) != *want;
        }
    return differences;
}

} // namespace

TEST_F(FrameworkTest, FramesAndChildrenShowTheProgramsIcon) {
    ASSERT_NE(::res::findIcon(::res::IDR_MAINFRAME), nullptr);
    EXPECT_EQ(app->programIcon(), ::res::IDR_MAINFRAME);
    EXPECT_EQ(iconDifferences(QApplication::windowIcon(), ::res::IDR_MAINFRAME), 0);
    EXPECT_EQ(iconDifferences(main->widget()->windowIcon(), ::res::IDR_MAINFRAME), 0);

    // A child of a template without an icon of its own shows the program's
    // in its caption.
    tmpl->openDocumentFile(std::nullopt);
    MdiChild* child = main->activeChild();
    auto* sub = qobject_cast<QMdiSubWindow*>(child->widget()->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(child->icon(), ::res::IDR_MAINFRAME);
    EXPECT_EQ(iconDifferences(sub->windowIcon(), ::res::IDR_MAINFRAME), 0);

    // An id the resources do not hold changes nothing.
    EXPECT_FALSE(child->setIcon(4711));
    EXPECT_EQ(child->icon(), ::res::IDR_MAINFRAME);
    EXPECT_FALSE(app->setProgramIcon(4711));
    EXPECT_EQ(app->programIcon(), ::res::IDR_MAINFRAME);
}

TEST_F(FrameworkTest, TheMdiFramesActiveViewIsTheActiveChilds) {
    EXPECT_EQ(main->activeView(), nullptr);
    EXPECT_EQ(main->activeDocument(), nullptr);
    Document* first = tmpl->openDocumentFile(std::nullopt);
    MdiChild* a = main->activeChild();
    Document* second = tmpl->openDocumentFile(std::nullopt);
    MdiChild* b = main->activeChild();
    ASSERT_NE(b->activeView(), nullptr);
    EXPECT_EQ(main->activeView(), b->activeView());
    EXPECT_EQ(main->activeDocument(), second);
    a->activate();
    EXPECT_EQ(main->activeView(), a->activeView());
    EXPECT_EQ(main->activeDocument(), first);
    // Commands still go through that view first.
    gLog.clear();
    EXPECT_TRUE(executeCommand(*main, ID_SHARED));
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_EQ(gLog[0], "view shared");
    a->destroy();
    EXPECT_EQ(main->activeView(), b->activeView());
    b->destroy();
    EXPECT_EQ(main->activeView(), nullptr);
}

TEST_F(FrameworkTest, ChildrenCannotBeDraggedSmallerThanTheirMinimumTrackingSize) {
    tmpl->openDocumentFile(std::nullopt);
    auto* a = static_cast<TestChild*>(main->activeChild());
    const auto outerSize = [a] {
        return Size{a->windowRect().width() + a->nonClientSize().cx, a->windowRect().height() + a->nonClientSize().cy};
    };
    ASSERT_GT(a->nonClientSize().cy, 0);   // the caption counts
    a->minimum = {260, 180};
    a->recalcLayout();   // the frame asks again after a layout change
    a->setWindowPos(Rect(10, 10, 60, 40));
    EXPECT_EQ(outerSize(), (Size{260, 180}));
    // Without a minimum the toolkit's own applies again.
    a->minimum = {};
    a->recalcLayout();
    a->setWindowPos(Rect(10, 10, 230, 170));
    EXPECT_EQ(outerSize(), (Size{220, 160}));
}

TEST_F(FrameworkTest, MaximisedChildFillsTheMdiClientAreaAndRestoreBringsBackItsPlace) {
    tmpl->openDocumentFile(std::nullopt);
    MdiChild* a = main->activeChild();
    tmpl->openDocumentFile(std::nullopt);
    MdiChild* b = main->activeChild();
    a->setWindowPos(Rect(30, 20, 330, 220));
    const Rect placed = a->windowRect();
    const Size clientBefore = a->clientRect().size();
    auto* view = static_cast<TestView*>(a->activeView());
    view->sizes.clear();
    main->mdiMaximize(a);
    const Rect area = main->mdiClientRect();
    // The whole MDI client area is the child's client area, delivered at once.
    EXPECT_EQ(a->windowRect(), Rect(Point{0, 0}, area.size()));
    EXPECT_EQ(a->clientRect().size(), area.size());
    ASSERT_FALSE(view->sizes.empty());
    EXPECT_EQ(view->sizes.back(), area.size());
    EXPECT_EQ(view->windowRect(), Rect(Point{0, 0}, area.size()));
    EXPECT_EQ(main->activeChild(), a);
    // The maximised child follows the frame.
    main->setWindowPos(Rect(0, 0, 900, 700));
    EXPECT_EQ(a->clientRect().size(), main->mdiClientRect().size());
    EXPECT_EQ(view->sizes.back(), main->mdiClientRect().size());
    main->mdiRestore(a);
    EXPECT_FALSE(a->isMaximized());
    EXPECT_EQ(a->windowRect(), placed);
    EXPECT_EQ(a->clientRect().size(), clientBefore);
    EXPECT_EQ(view->sizes.back(), a->freeClientRect().size());
    // The other child kept its place throughout.
    EXPECT_FALSE(b->isMaximized());
    EXPECT_LT(b->windowRect().width(), main->mdiClientRect().width());
}

TEST_F(FrameworkTest, OpenAndSaveByPathWithScriptedDialogs) {
    ModalScript script;
    script.answerFile(std::string("/data/run1.ana")).answerFile(std::nullopt).answerFile(std::string("/data/out"));
    // File > Open through the application's handler.
    EXPECT_TRUE(executeCommand(*main, cmd::FileOpen));
    ASSERT_EQ(tmpl->documents().size(), 1u);
    auto* doc = static_cast<TestDoc*>(tmpl->documents()[0]);
    EXPECT_EQ(doc->opened, "/data/run1.ana");
    EXPECT_EQ(doc->pathName(), "/data/run1.ana");
    EXPECT_EQ(doc->title(), "run1.ana");
    EXPECT_NE(script.asked()[0].file.filter.find("*.ana"), std::string::npos);
    EXPECT_TRUE(script.asked()[0].file.open);
    // Cancelled open: nothing new.
    executeCommand(*main, cmd::FileOpen);
    EXPECT_EQ(tmpl->documents().size(), 1u);
    // Save As: the default extension is added, overwrite prompt asked for.
    EXPECT_TRUE(doc->doSave(""));
    EXPECT_EQ(doc->saved, "/data/out.ana");
    EXPECT_FALSE(script.asked()[2].file.open);
    EXPECT_TRUE(script.asked()[2].file.overwritePrompt);
    EXPECT_EQ(script.asked()[2].file.defaultExt, "ana");
    EXPECT_TRUE(script.ok());
    // A file that fails to open leaves no document or frame behind.
    EXPECT_EQ(app->openDocumentFile("/data/bad.ana"), nullptr);
    EXPECT_EQ(tmpl->documents().size(), 1u);
    EXPECT_EQ(main->mdiChildren().size(), 1u);
}

TEST_F(FrameworkTest, RecentFileListKeepsNineNewestFirst) {
    RecentFileList& r = app->recentFiles();
    for (int i = 0; i < 12; ++i) app->addToRecentFileList("/f" + std::to_string(i));
    app->addToRecentFileList("/f5");
    ASSERT_EQ(r.count(), 9);
    EXPECT_EQ(r[0], "/f5");
    EXPECT_EQ(r[1], "/f11");
    EXPECT_EQ(r[8], "/f3");
    app->loadStdProfileSettings(9);   // read back from the profile
    EXPECT_EQ(app->recentFiles()[0], "/f5");
    EXPECT_EQ(app->recentFiles().count(), 9);
    EXPECT_TRUE(queryCommand(*main, cmd::FileMruFirst + 8).enabled());
    EXPECT_FALSE(queryCommand(*main, cmd::FileMruFirst + 9).enabled());
}

TEST_F(FrameworkTest, RecentFilesAreWrittenIntoTheFileMenuAndOpenFromThere) {
    main->setMenu(Menu::fromDefinition({{"&File", 0,
                                         {{"&Open...", cmd::FileOpen}, MenuDef::separator(), {"Recent File", cmd::FileMruFirst},
                                          MenuDef::separator(), {"E&xit", cmd::AppExit}}}}));
    Menu* file = main->menu()->subMenu(0);
    auto texts = [&] {
        std::vector<std::string> t;
        for (int i = 0; i < file->itemCount(); ++i) t.push_back(file->item(i).separator ? "-" : file->item(i).text);
        return t;
    };
    // Empty: the placeholder stands, disabled.
    app->updateCommandUi();
    EXPECT_EQ(texts(), (std::vector<std::string>{"&Open...", "-", "Recent File", "-", "E&xit"}));
    EXPECT_FALSE(file->isItemEnabled(cmd::FileMruFirst));
    // A change of the list shows at once, newest first, in place of the placeholder.
    app->addToRecentFileList("/data/a.ana");
    app->addToRecentFileList("/data/b&c.ana");
    EXPECT_EQ(texts(), (std::vector<std::string>{"&Open...", "-", "&1 /data/b&&c.ana", "&2 /data/a.ana", "-", "E&xit"}));
    EXPECT_EQ(file->itemId(3), cmd::FileMruFirst + 1);
    EXPECT_TRUE(file->isItemEnabled(cmd::FileMruFirst + 1));
    // Choosing an entry in the menu opens that file through the application.
    QAction* second = nullptr;
    for (QAction* a : file->qtMenu()->actions())
        if (a->text() == "&2 /data/a.ana") second = a;
    ASSERT_NE(second, nullptr);
    second->trigger();
    pumpEvents();   // the chosen item's command is queued
    ASSERT_EQ(tmpl->documents().size(), 1u);
    EXPECT_EQ(static_cast<TestDoc*>(tmpl->documents()[0])->opened, "/data/a.ana");
    EXPECT_EQ(file->item(2).text, "&1 /data/a.ana");
    // A file that no longer opens leaves the list and the menu.
    app->addToRecentFileList("/data/bad.ana");
    EXPECT_EQ(file->item(2).text, "&1 /data/bad.ana");
    executeCommand(*main, cmd::FileMruFirst);
    EXPECT_EQ(tmpl->documents().size(), 1u);
    EXPECT_EQ(app->recentFiles().count(), 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"&Open...", "-", "&1 /data/a.ana", "&2 /data/b&&c.ana", "-", "E&xit"}));
    // Nine at most.
    for (int i = 0; i < 12; ++i) app->addToRecentFileList("/f" + std::to_string(i));
    EXPECT_EQ(file->item(2).text, "&1 /f11");
    EXPECT_EQ(file->item(10).text, "&9 /f3");
    EXPECT_EQ(file->findItem(cmd::FileMruFirst + 9), -1);
    EXPECT_EQ(texts().size(), 13u);
    // Emptied: the placeholder comes back with its own text.
    while (app->recentFiles().count() > 0) app->recentFiles().remove(0);
    app->updateCommandUi();
    EXPECT_EQ(texts(), (std::vector<std::string>{"&Open...", "-", "Recent File", "-", "E&xit"}));
    EXPECT_FALSE(file->isItemEnabled(cmd::FileMruFirst));
    EXPECT_FALSE(executeCommand(*main, cmd::FileMruFirst));
}

TEST(ModalScriptTest, AnswersInOrderRecordsAndReportsTheUnexpected) {
    std::vector<std::string> failures;
    ModalScript::setFailureHandler([&](const std::string& m) { failures.push_back(m); });
    {
        ModalScript script;
        script.answerMessage(id::Yes, 6201).answerMessage(id::Retry);
        EXPECT_EQ(messageBoxId(6201, mb::YesNo | mb::IconQuestion), id::Yes);
        EXPECT_EQ(messageBox("Board busy", mb::RetryCancel | mb::IconExclamation), id::Retry);
        ASSERT_EQ(script.asked().size(), 2u);
        EXPECT_EQ(script.asked()[0].stringId, 6201);
        EXPECT_EQ(script.asked()[0].flags, mb::YesNo | mb::IconQuestion);
        EXPECT_EQ(script.asked()[1].text, "Board busy");
        EXPECT_TRUE(script.ok());
        // Not scripted: reported, and answered as if closed.
        EXPECT_EQ(messageBox("surprise", mb::YesNo), id::No);
        EXPECT_EQ(fileDialog({}), std::nullopt);
        EXPECT_EQ(script.unexpected().size(), 2u);
        EXPECT_FALSE(script.ok());
    }
    EXPECT_EQ(failures.size(), 2u);
    ModalScript::setFailureHandler({});
}

TEST(ClipboardTest, TextRoundTrips) {
    ASSERT_TRUE(setClipboardText("1\t2.5\n"));
    EXPECT_EQ(clipboardText(), "1\t2.5\n");
    {
        WaitCursor a;
        WaitCursor b;
        EXPECT_EQ(WaitCursor::depth(), 2);
    }
    EXPECT_EQ(WaitCursor::depth(), 0);
}

// The Window and File commands the layer gives every program: New Window on
// the active document, Close of a document with all its windows, Cascade and
// Tile enabled, Print Setup opening the printer set-up.
TEST_F(FrameworkTest, WindowNewCloseCascadeTileAndPrintSetupWork) {
    EXPECT_FALSE(queryCommand(*main, cmd::WindowNew).enabled());   // no document yet
    Document* doc = tmpl->openDocumentFile(std::nullopt);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(executeCommand(*main, cmd::WindowNew));
    EXPECT_EQ(main->mdiChildren().size(), 2u);
    EXPECT_EQ(doc->views().size(), 2u);
    EXPECT_EQ(main->activeDocument(), doc);
    for (u32 id : {cmd::WindowCascade, cmd::WindowTileHorz})
        EXPECT_TRUE(executeCommand(*main, id)) << std::hex << id;
    {
        ModalScript script;
        script.answerDialog(kPageSetupDialogId, [](Window&) { return id::Cancel; });
        EXPECT_TRUE(executeCommand(*main, cmd::FilePrintSetup));
        EXPECT_TRUE(script.ok());
    }
    ASSERT_TRUE(executeCommand(*main, cmd::FileClose));
    pumpEvents();
    EXPECT_TRUE(main->mdiChildren().empty());
    EXPECT_FALSE(queryCommand(*main, cmd::FileClose).enabled());
}
