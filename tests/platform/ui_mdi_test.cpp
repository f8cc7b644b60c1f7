// The MDI frame as its user meets it: the title names the active child's
// document, the window keys (Ctrl+F6, Ctrl+Shift+F6, Ctrl+F4, Alt+minus)
// and the child's system menu, a maximised child merged into the frame's
// menu bar, the windows of one document numbered, and a child that shows
// only once its document opened.
#include <gtest/gtest.h>

#include <QTimer>

#include <QDialog>

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/real_widgets.h"
#include "support/screen_user.h"

using namespace plat;

namespace {

class MdiDoc : public Document {
public:
    bool onOpenDocument(const std::string& path) override { return path.find("gone") == std::string::npos; }
};

class MdiView : public View {};

// A child that asks before it closes, when a test gives it the question.
class AskingChild : public MdiChild {
public:
    static inline std::function<bool()> ask;

protected:
    void onClose() override {
        if (!ask || ask()) MdiChild::onClose();
    }
};

class MdiMain : public MdiFrame {};

class MdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setVirtual(true, 0);
        app = std::make_unique<Application>();
        main = new MdiMain;
        ASSERT_TRUE(main->createFrame("tav", Rect(0, 0, 800, 600)));
        app->setMainWindow(main);
        main->setMenu(Menu::fromDefinition({
            {"&File", 0, {{"&Open...", cmd::FileOpen}, {"Recent File", cmd::FileMruFirst}}},
            {"&Window", 0, {{"&New Window", cmd::WindowNew}}},
        }));
        tmpl = app->addDocTemplate(std::make_unique<DocTemplate>(
            129, "\nPlate\nPlate\nPlate Files (*.arz)\n.arz\n\n", [] { return std::make_unique<MdiDoc>(); },
            [] { return new AskingChild; }, [] { return new MdiView; }));
    }
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        if (app->mainWindow()) main->destroy();
        app.reset();
        plat::clearQuit();
        Clock::setVirtual(false);
    }

    MdiChild* Open(const std::string& path) {
        Document* doc = app->openDocumentFile(path);
        return doc ? main->activeChild() : nullptr;
    }
    std::string Title() const { return main->widget()->windowTitle().toStdString(); }
    static QMdiSubWindow* Wrapper(MdiChild* c) { return qobject_cast<QMdiSubWindow*>(c->widget()->parentWidget()); }
    static std::string Caption(MdiChild* c) { return Wrapper(c)->windowTitle().toStdString(); }
    // Keys as the user presses them on the child's view.
    static void Press(MdiChild* c, Qt::Key key, Qt::KeyboardModifiers mods) {
        QTest::keyClick(c->activeView()->widget(), key, mods);
        pumpEvents();
    }
    QMenuBar* Bar() const { return main->widget()->findChild<QMenuBar*>(); }
    // The frame's tool button `name` on its menu bar, when it is shown there.
    QToolButton* BarButton(const char* name) const {
        auto* b = Bar()->findChild<QToolButton*>(QString::fromLatin1(name));
        return b && b->isVisible() ? b : nullptr;
    }
    // The system menu's entries, a separator as "-".
    static std::vector<std::string> Entries(QMenu* menu) {
        std::vector<std::string> out;
        for (QAction* a : menu->actions())
            if (a->isVisible()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    }
    static QAction* Entry(QMenu* menu, const std::string& text) {
        for (QAction* a : menu->actions())
            if (a->text().toStdString() == text) return a;
        return nullptr;
    }

    std::unique_ptr<Application> app;
    MdiMain* main = nullptr;
    DocTemplate* tmpl = nullptr;
};

} // namespace

// Each row changes what is active or shown; the frame's title follows at once.
TEST_F(MdiTest, TheFramesTitleNamesTheActiveChildsDocument) {
    MdiChild* first = nullptr;
    MdiChild* second = nullptr;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string title;
    };
    const std::vector<Step> steps = {
        {"a file opened", [&] { first = Open("/data/plate.arz"); }, "tav - plate.arz"},
        {"another opened", [&] { second = Open("/data/beam.arz"); }, "tav - beam.arz"},
        {"the first activated", [&] { first->activate(); }, "tav - plate.arz"},
        {"its document renamed", [&] { first->activeDocument()->setTitle("run7.arz"); }, "tav - run7.arz"},
        {"maximised", [&] { first->maximize(); }, "tav - [run7.arz]"},
        {"the maximised caption changed", [&] { first->setText("run7.arz [ FFT ]"); }, "tav - [run7.arz [ FFT ]]"},
        {"restored", [&] { first->restore(); }, "tav - run7.arz"},
        {"the active one closed", [&] { first->destroy(); }, "tav - beam.arz"},
        {"maximised by its system menu", [&] {
             Entry(Wrapper(second)->systemMenu(), "Ma&ximize")->trigger();
             pumpEvents();
         }, "tav - [beam.arz]"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(Title(), s.title) << s.what;
        EXPECT_EQ(main->text(), s.title) << s.what;
    }
    second->destroy();
    EXPECT_EQ(Title(), "tav");
}

// Window > New Window: the document's windows carry its title with their number.
TEST_F(MdiTest, TheWindowsOfOneDocumentAreNumbered) {
    MdiChild* first = Open("/data/plate.arz");
    ASSERT_NE(first, nullptr);
    MdiChild* second = nullptr;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> captions;   // first, then second (while it lives)
    };
    const std::vector<Step> steps = {
        {"a second window", [&] {
             ASSERT_TRUE(ScreenUser::chooseMenuItem(main->widget(), "&Window", "&New Window"));
             pumpEvents();
             second = main->activeChild();
             ASSERT_NE(second, first);
         }, {"plate.arz:1", "plate.arz:2"}},
        {"the document renamed", [&] { first->activeDocument()->setTitle("run7.arz"); }, {"run7.arz:1", "run7.arz:2"}},
        {"the second closed", [&] {
             second->destroy();
             second = nullptr;
         }, {"run7.arz"}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(Caption(first), s.captions[0]) << s.what;
        EXPECT_EQ(first->text(), s.captions[0]) << s.what;
        if (s.captions.size() > 1 && second) {
            EXPECT_EQ(Caption(second), s.captions[1]) << s.what;
        }
    }
}

// The window keys, pressed on the active child's view. The toolkit's own
// (Ctrl+Tab, Ctrl+W) are not the frame's and change nothing.
TEST_F(MdiTest, TheWindowKeysActOnTheChildren) {
    struct Row {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int active;           // which child is active afterwards (0..2)
        bool systemMenu;      // the system menu is open afterwards
    };
    const Row rows[] = {
        {"Ctrl+F6 goes to the next", Qt::Key_F6, Qt::ControlModifier, 0, false},
        {"Ctrl+Shift+F6 to the previous", Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, 1, false},
        {"Alt+minus opens its system menu", Qt::Key_Minus, Qt::AltModifier, 2, true},
        {"Ctrl+Tab does nothing", Qt::Key_Tab, Qt::ControlModifier, 2, false},
        {"Ctrl+W does nothing", Qt::Key_W, Qt::ControlModifier, 2, false},
    };
    for (const Row& r : rows) {
        std::vector<MdiChild*> c;
        for (const char* name : {"/data/a.arz", "/data/b.arz", "/data/c.arz"}) c.push_back(Open(name));
        ASSERT_EQ(main->activeChild(), c[2]) << r.what;
        Press(c[2], r.key, r.mods);
        EXPECT_EQ(main->mdiChildren().size(), 3u) << r.what;
        EXPECT_EQ(main->activeChild(), c[std::size_t(r.active)]) << r.what;
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_EQ(popup != nullptr && popup == Wrapper(c[2])->systemMenu(), r.systemMenu) << r.what;
        if (popup) popup->close();
        for (MdiChild* child : main->mdiChildren()) child->destroy();
    }
}

// Ctrl+F4 closes the active child as its close box does, the frame's key
// now that the toolkit's own close keys are gone.
TEST_F(MdiTest, CtrlF4ClosesTheActiveChild) {
    MdiChild* a = Open("/data/a.arz");
    MdiChild* b = Open("/data/b.arz");
    Press(b, Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(main->mdiChildren().size(), 1u);
    EXPECT_EQ(main->activeChild(), a);
    EXPECT_EQ(Title(), "tav - a.arz");
}

// Ctrl+F4 pressed twice, the second press queued behind the first: the
// first one's question is up when the second one's turn comes, and the second
// belongs to the question, as a key typed while it shows does. One question,
// not a second one over it.
TEST_F(MdiTest, CtrlF4PressedTwiceAsksOnce) {
    Open("/data/a.arz");
    MdiChild* b = Open("/data/b.arz");
    int asked = 0;
    AskingChild::ask = [&asked] {
        ++asked;
        QDialog question;
        QTimer::singleShot(0, &question, [&question] {
            pumpEvents();   // what was queued behind the first press
            question.reject();
        });
        question.exec();
        return false;   // the user keeps the window
    };
    QTest::keyClick(b->activeView()->widget(), Qt::Key_F4, Qt::ControlModifier);
    QTest::keyClick(b->activeView()->widget(), Qt::Key_F4, Qt::ControlModifier);
    pumpEvents();
    AskingChild::ask = nullptr;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(main->mdiChildren().size(), 2u);
    EXPECT_EQ(main->activeChild(), b);
}

TEST_F(MdiTest, TheSystemMenuOffersTheWindowKeys) {
    MdiChild* a = Open("/data/a.arz");
    MdiChild* b = Open("/data/b.arz");
    QMenu* menu = Wrapper(b)->systemMenu();
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> want = {"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "-",
                                           "&Close\tCtrl+F4", "-", "Nex&t\tCtrl+F6"};
    EXPECT_EQ(Entries(menu), want);
    // Next, chosen there, acts as Ctrl+F6 does.
    QAction* next = Entry(menu, "Nex&t\tCtrl+F6");
    ASSERT_NE(next, nullptr);
    next->trigger();
    pumpEvents();
    EXPECT_EQ(main->activeChild(), a);
}

// However the child is maximised, it has no caption of its own: its icon
// stands at the menu bar's left (its system menu), its buttons at the right.
TEST_F(MdiTest, AMaximisedChildIsMergedIntoTheFramesMenuBar) {
    struct Row {
        const char* what;
        std::function<void(MdiChild* first, MdiChild* second)> maximise;
    };
    const Row rows[] = {
        {"by the program", [](MdiChild*, MdiChild* second) { second->maximize(); }},
        {"by its system menu", [](MdiChild*, MdiChild* second) { Entry(Wrapper(second)->systemMenu(), "Ma&ximize")->trigger(); }},
        {"by the toolkit's own call", [](MdiChild*, MdiChild* second) { Wrapper(second)->showMaximized(); }},
        {"handed on by Ctrl+F6", [](MdiChild* first, MdiChild*) {
             first->maximize();
             Press(first, Qt::Key_F6, Qt::ControlModifier);
             EXPECT_FALSE(first->isMaximized());
             EXPECT_FALSE(Wrapper(first)->windowFlags() & Qt::FramelessWindowHint);
         }},
    };
    for (const Row& r : rows) {
        MdiChild* first = Open("/data/plate.arz");
        MdiChild* second = Open("/data/beam.arz");
        first->activate();
        if (std::string(r.what) != "handed on by Ctrl+F6") second->activate();
        const Rect area = main->mdiClientRect();
        r.maximise(first, second);
        pumpEvents();
        // The menu bar keeps its height: the children's area stays where it was.
        EXPECT_EQ(main->mdiClientRect(), area) << r.what;
        EXPECT_TRUE(second->isMaximized()) << r.what;
        EXPECT_TRUE(Wrapper(second)->windowFlags() & Qt::FramelessWindowHint) << r.what << ": a caption of its own";
        EXPECT_EQ(second->clientRect().size(), main->mdiClientRect().size()) << r.what;
        for (const char* name : {"mdiMinimize", "mdiRestore", "mdiClose"}) {
            QToolButton* b = BarButton(name);
            EXPECT_TRUE(b && b->parentWidget() == Bar()->cornerWidget(Qt::TopRightCorner)) << r.what << ": " << name;
        }
        EXPECT_EQ(Title(), "tav - [beam.arz]") << r.what;
        QToolButton* icon = BarButton("mdiSystemMenu");
        EXPECT_TRUE(icon && Bar()->cornerWidget(Qt::TopLeftCorner) == icon) << r.what << ": no icon at the left";
        if (icon) {
            // The icon opens the child's system menu.
            icon->click();
            EXPECT_EQ(QApplication::activePopupWidget(), Wrapper(second)->systemMenu()) << r.what;
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        }
        for (MdiChild* child : main->mdiChildren()) child->destroy();
        EXPECT_EQ(BarButton("mdiSystemMenu"), nullptr) << r.what;
    }
}

// The buttons the maximised child leaves on the menu bar.
TEST_F(MdiTest, TheMaximisedChildsButtonsOnTheMenuBarWork) {
    struct Row {
        const char* button;
        bool closed, minimised;
    };
    const Row rows[] = {{"mdiRestore", false, false}, {"mdiMinimize", false, true}, {"mdiClose", true, false}};
    for (const Row& r : rows) {
        MdiChild* child = Open("/data/plate.arz");
        child->setWindowPos(Rect(20, 10, 320, 210));
        const Rect placed = child->windowRect();
        child->maximize();
        QToolButton* b = BarButton(r.button);
        if (!b) {
            ADD_FAILURE() << r.button << ": not on the menu bar";
            child->destroy();
            continue;
        }
        b->click();
        pumpEvents();
        EXPECT_EQ(main->mdiChildren().empty(), r.closed) << r.button;
        EXPECT_EQ(BarButton("mdiSystemMenu"), nullptr) << r.button;
        if (!r.closed) {
            EXPECT_FALSE(child->isMaximized()) << r.button;
            EXPECT_FALSE(Wrapper(child)->windowFlags() & Qt::FramelessWindowHint) << r.button;
            EXPECT_EQ(bool(Wrapper(child)->windowState() & Qt::WindowMinimized), r.minimised) << r.button;
            if (!r.minimised) {
                EXPECT_EQ(child->windowRect(), placed) << r.button;
            }
            EXPECT_EQ(Title(), "tav - plate.arz") << r.button;
            child->destroy();
        }
    }
}

// A file that does not open leaves nothing on the screen, however it was asked for.
TEST_F(MdiTest, NoChildShowsForAFileThatDoesNotOpen) {
    struct Row {
        const char* what;
        std::function<void()> open;
    };
    const Row rows[] = {
        {"by its path", [this] { app->openDocumentFile("/data/gone.arz"); }},
        {"by its template", [this] { tmpl->openDocumentFile(std::string("/data/gone.arz")); }},
        {"by File > Open", [this] {
             ModalScript script;
             script.answerFile(std::string("/data/gone.arz"));
             ASSERT_TRUE(ScreenUser::chooseMenuItem(main->widget(), "&File", "&Open..."));
             pumpEvents();
             EXPECT_TRUE(script.ok());
         }},
        {"by the recent-file list", [this] {
             app->addToRecentFileList("/data/gone.arz");
             ASSERT_TRUE(ScreenUser::chooseMenuItem(main->widget(), "&File", "&1 /data/gone.arz"));
             pumpEvents();
         }},
    };
    for (const Row& r : rows) {
        ShowWatch watch;
        r.open();
        EXPECT_EQ(watch.shown, 0) << r.what;
        EXPECT_TRUE(main->mdiChildren().empty()) << r.what;
        EXPECT_EQ(main->activeChild(), nullptr) << r.what;
    }
    // One that opens shows its child, once, and makes it the active one.
    ShowWatch watch;
    MdiChild* child = Open("/data/plate.arz");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(watch.shown, 1);
    EXPECT_TRUE(Wrapper(child)->isVisible());
}
