// The keyboard after every way a window becomes active or goes, on a desktop
// with a window manager and with the keys typed through the X server as a
// person types them: the active window has the keyboard focus, and each
// accelerator the menus show reaches its command (which opens its dialog).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMdiArea>
#include <QToolButton>
#include <QMenu>
#include <QAction>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/leaveacq.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "common/point.h"
#include "platform/ui/control.h"
#include "platform/ui/modal.h"
#include "app/support/older_files.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "platform/system/clock.h"
#include "platform/ui/document.h"
#include "platform/ui/loop.h"
#include "support/screen_user.h"
#include "support/test_files.h"
#include "support/window_manager.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kDesktop = testsupport::UseWindowManagerDesktop();

constexpr int kAnswerMs = 10000;
// How long a typed accelerator may take to bring up its dialog.
constexpr int kKeyMs = 4000;

// Keys typed through the X server into the window that has its focus, as
// xdotool names them ("ctrl+o", "Return").
bool typeKeys(const std::string& keys, int times = 1) {
    std::vector<std::string> args{"key", "--clearmodifiers"};
    args.insert(args.end(), size_t(times), keys);
    return testsupport::RunOnDisplay("xdotool", args) == std::string() && testsupport::SettleWindowManager();
}
bool typeText(const std::string& text) {
    (void)testsupport::RunOnDisplay("xdotool", {"type", "--delay", "5", text});
    return testsupport::SettleWindowManager();
}

QWidget* modalUp() {
    QWidget* w = QApplication::activeModalWidget();
    return w && w->isVisible() ? w : nullptr;
}

// Runs `act` on the next modal window once it is up, from inside the loop
// that runs it (a modal window's loop holds the test's own waits).
// The watch, while it waits.
QPointer<QTimer> atModal(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        QWidget* w = modalUp();
        if (!w) return;
        poll->stop();
        poll->deleteLater();
        act(w);
    });
    poll->start();
    return poll;
}

// Waits for the desktop to have shown `w` (framed it) and given it the
// keyboard.
bool shownActive(QWidget* w) {
    return QTest::qWaitFor([w] { return testsupport::Framed(w) && QApplication::activeWindow() == w; },
                           kAnswerMs);
}

// The widget and its parents, by class, for a failure's message.
std::string describe(const QWidget* w) {
    std::string chain;
    for (; w; w = w->parentWidget()) chain += std::string(w->metaObject()->className()) + " < ";
    return chain.empty() ? "no widget" : chain;
}

void closeIfOpen(const QPointer<QWidget>& window) {
    if (window && window->isVisible()) window->close();
}

// Closes the modal window `w` with `key` typed as the user types it; false
// when the key could not be typed to it. One the key could not reach, or
// still open a while after it, is closed all the same: no test waits on a
// window nobody answers. Only once the wait for it has ended, so that a
// failure's message tells of the window as it was.
bool closeByKey(QWidget* w, const char* key = "Escape") {
    const QPointer<QWidget> window = w;
    const bool typed = shownActive(w) && typeKeys(key);
    if (typed) QTimer::singleShot(kAnswerMs, w, [window] { closeIfOpen(window); });
    else closeIfOpen(window);
    return typed;
}

class KeyboardTest : public TavAppTest {
public:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        plate = tempPath("plate.arz");
        beam = tempPath("beam.arz");
        OlderAreaFile f;
        WriteOlderAreaFile(plate, f);
        f.nx = 4;
        WriteOlderAreaFile(beam, f);
    }
    bool StartShown(std::vector<std::string> args = {"-Embedding"}) {
        if (!Start(std::move(args))) return false;
        closeUnanswered();
        main = app->m_pMainFrame->widget();
        // The program's own dialogs, on the screen.
        guard.reset();
        if (!QTest::qWaitFor([this] { return main->windowState() & Qt::WindowMaximized; }, kAnswerMs)) return false;
        // The desktop may leave the keyboard where it was when the program
        // starts right after another one ended: the user clicks it first.
        if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == main; }, 2000)) main->activateWindow();
        return shownActive(main);
    }
    QMdiArea* area() const { return main->findChild<QMdiArea*>(); }
    plat::Document* activeDocument() const { return app->m_pMainFrame->activeDocument(); }
    bool opened(const std::string& path) const {
        plat::Document* d = activeDocument();
        return d && d->pathName() == path && !modalUp();
    }
    // Opens `path` as the user does: Ctrl+O, the name typed, Return.
    bool OpenByKeys(const std::string& path) {
        settle();
        bool typed = false;
        const QPointer<QTimer> watch = atModal([&](QWidget* dialog) {
            typed = qobject_cast<QFileDialog*>(dialog) && shownActive(dialog) && typeKeys("ctrl+a") && typeText(path);
            typed = closeByKey(dialog, "Return") && typed;
        });
        const bool done = typeKeys("ctrl+o") && QTest::qWaitFor([&] { return typed && opened(path); }, kAnswerMs);
        delete watch.data();
        return done;
    }
    CTavApp& App() { return *app; }
    CMainFrame& Frame() { return *app->m_pMainFrame; }
    // Chooses `item` of the menu `title` with the keyboard; the dialog it
    // opens, if any, gets `answer` typed.
    bool choose(const char* title, const char* item) { return ScreenUser::chooseMenuItem(main, title, item); }
    // A drop of `path` from a file manager onto the main window.
    void drop(const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        const QPoint at = main->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &dropped);
    }
    // Runs the loop until the program has done what it posted.
    static void settle() {
        plat::pumpFor(plat::Clock::fromMs(300));
        (void)testsupport::SettleWindowManager();
        QApplication::processEvents();
    }

    QWidget* main = nullptr;
    std::string plate, beam;

private:
    // A modal window nobody answers (one that came after the wait for it
    // had ended) fails the test and is closed: no test waits on it for ever.
    void closeUnanswered() {
        unanswered_.setInterval(500);
        QObject::connect(&unanswered_, &QTimer::timeout, [this] {
            QWidget* w = modalUp();
            if (w != lastModal_) {
                lastModal_ = w;
                upSince_.start();
            } else if (w && upSince_.hasExpired(3 * kAnswerMs)) {
                ADD_FAILURE() << "nobody answered the modal window " << describe(w);
                w->close();
                upSince_.start();
            }
        });
        unanswered_.start();
    }
    QTimer unanswered_;
    QPointer<QWidget> lastModal_;
    QElapsedTimer upSince_;
};

// A way a window becomes active or goes, from a program started with
// `args`; the accelerators that must work afterwards.
struct Path {
    const char* name;
    std::vector<std::string> args;
    std::function<void(KeyboardTest&)> take;
};

void PrintTo(const Path& p, std::ostream* os) { *os << p.name; }

struct Accelerator {
    const char* keys;     // as xdotool names them
    const char* command;  // what it opens
};
const Accelerator kAccelerators[] = {
    {"ctrl+i", "File Info"},
    {"ctrl+p", "Print"},
    {"ctrl+s", "Save Graphics"},
    {"ctrl+o", "File Open"},
};

class KeyboardAfterActivationTest : public KeyboardTest, public ::testing::WithParamInterface<Path> {};

TEST_P(KeyboardAfterActivationTest, TheActiveWindowHasTheKeysAndEveryAcceleratorReachesItsCommand) {
    std::vector<std::string> args = GetParam().args;
    if (args.empty()) args = {plate};
    ASSERT_TRUE(StartShown(args));
    ASSERT_NO_FATAL_FAILURE(GetParam().take(*this));
    settle();
    ASSERT_FALSE(modalUp());
    ASSERT_NE(app->m_pMainFrame->activeChild(), nullptr) << "no area window active";
    // The keyboard is in the active window's view.
    plat::View* view = app->m_pMainFrame->activeView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(plat::Window::focus(), static_cast<plat::Window*>(view));
    EXPECT_EQ(QApplication::focusWidget(), view->widget()) << describe(QApplication::focusWidget());
    for (const Accelerator& a : kAccelerators) {
        SCOPED_TRACE(a.keys);
        // Closed with Escape as the user closes it: the next key finds the
        // keyboard where it was.
        bool reached = false, escaped = false;
        const QPointer<QTimer> watch = atModal([&](QWidget* dialog) {
            reached = true;
            escaped = closeByKey(dialog);
        });
        ASSERT_TRUE(typeKeys(a.keys));
        const bool closed = QTest::qWaitFor([&] { return reached && !modalUp(); }, kKeyMs);
        EXPECT_TRUE(reached) << a.keys << " did not reach " << a.command;
        if (!reached) {
            delete watch.data();
            continue;
        }
        EXPECT_TRUE(escaped && closed) << a.command << " did not close";
        settle();
    }
}

const Path kPaths[] = {
    {"FileOpenByKeys", {"-Embedding"}, [](KeyboardTest& t) { ASSERT_TRUE(t.OpenByKeys(t.plate)); }},
    {"RecentList", {"-Embedding"},
     [](KeyboardTest& t) {
         ASSERT_TRUE(t.OpenByKeys(t.plate));
         ASSERT_TRUE(t.choose("&Window", "Close &All"));
         t.settle();
         ASSERT_EQ(t.Frame().activeChild(), nullptr);
         ASSERT_TRUE(ScreenUser::chooseInMenu(t.main, "&File", '1'));
         ASSERT_TRUE(QTest::qWaitFor([&] { return t.opened(t.plate); }, kAnswerMs));
     }},
    {"CommandLine", {}, [](KeyboardTest& t) { ASSERT_TRUE(QTest::qWaitFor([&] { return t.opened(t.plate); }, kAnswerMs)); }},
    {"Drop", {"-Embedding"},
     [](KeyboardTest& t) {
         t.drop(t.plate);
         ASSERT_TRUE(QTest::qWaitFor([&] { return t.opened(t.plate); }, kAnswerMs));
     }},
    {"ShellOpenRequest", {"-Embedding"},
     [](KeyboardTest& t) {
         ASSERT_TRUE(t.App().OnDDECommand("[open(\"" + t.plate + "\")]"));
         ASSERT_TRUE(QTest::qWaitFor([&] { return t.opened(t.plate); }, kAnswerMs));
     }},
    {"WindowClosed", {"-Embedding"},
     [](KeyboardTest& t) {
         ASSERT_TRUE(t.OpenByKeys(t.plate));
         ASSERT_TRUE(t.OpenByKeys(t.beam));
         ASSERT_TRUE(t.choose("&File", "&Close"));
         ASSERT_TRUE(QTest::qWaitFor([&] { return t.opened(t.plate); }, kAnswerMs));
     }},
    {"BoxClosed", {"-Embedding"},
     [](KeyboardTest& t) {
         ASSERT_TRUE(t.OpenByKeys(t.plate));
         atModal([](QWidget* box) { EXPECT_TRUE(closeByKey(box)); });
         ASSERT_TRUE(t.choose("&Help", "&About tav..."));
         ASSERT_TRUE(QTest::qWaitFor([] { return !modalUp(); }, kAnswerMs));
     }},
    {"SheetClosed", {"-Embedding"},
     [](KeyboardTest& t) {
         ASSERT_TRUE(t.OpenByKeys(t.plate));
         atModal([](QWidget* sheet) { EXPECT_TRUE(closeByKey(sheet)); });
         ASSERT_TRUE(t.choose("&Setup", "&Preferences..."));
         ASSERT_TRUE(QTest::qWaitFor([] { return !modalUp(); }, kAnswerMs));
     }},
    {"NewWindow", {"-Embedding"},
     [](KeyboardTest& t) {
         ASSERT_TRUE(t.OpenByKeys(t.plate));
         plat::MdiChild* first = t.Frame().activeChild();
         ASSERT_TRUE(t.choose("&Window", "&New Window"));
         ASSERT_TRUE(QTest::qWaitFor([&] { return t.Frame().activeChild() != first; }, kAnswerMs));
     }},
    {"Cascade", {"-Embedding"},
     [](KeyboardTest& t) {
         ASSERT_TRUE(t.OpenByKeys(t.plate));
         ASSERT_TRUE(t.OpenByKeys(t.beam));
         ASSERT_TRUE(t.choose("&Window", "&Cascade"));
     }},
    {"Tile", {"-Embedding"},
     [](KeyboardTest& t) {
         ASSERT_TRUE(t.OpenByKeys(t.plate));
         ASSERT_TRUE(t.OpenByKeys(t.beam));
         ASSERT_TRUE(t.choose("&Window", "&Tile"));
     }},
    // The frame's key for the next child window, and back with the previous.
    {"NextWindowByKey", {"-Embedding"},
     [](KeyboardTest& t) {
         ASSERT_TRUE(t.OpenByKeys(t.plate));
         ASSERT_TRUE(t.OpenByKeys(t.beam));
         ASSERT_TRUE(typeKeys("ctrl+F6"));
         ASSERT_TRUE(QTest::qWaitFor([&] { return t.opened(t.plate); }, kAnswerMs));
     }},
    {"PreviousWindowByKey", {"-Embedding"},
     [](KeyboardTest& t) {
         ASSERT_TRUE(t.OpenByKeys(t.plate));
         ASSERT_TRUE(t.OpenByKeys(t.beam));
         ASSERT_TRUE(typeKeys("ctrl+shift+F6"));
         ASSERT_TRUE(QTest::qWaitFor([&] { return t.opened(t.plate); }, kAnswerMs));
     }},
};

INSTANTIATE_TEST_SUITE_P(Paths, KeyboardAfterActivationTest, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// An accelerator pressed twice before the program takes the first press (a
// quick double press, a key's repeat on a busy machine): the first press's
// dialog comes before the second one's turn, and blocks the frame's keys as
// it blocks its menus; no second dialog opens, neither over the first nor
// after it.
class AcceleratorPressedTwiceTest : public KeyboardTest, public ::testing::WithParamInterface<Accelerator> {};

void PrintTo(const Accelerator& a, std::ostream* os) { *os << a.keys; }

TEST_P(AcceleratorPressedTwiceTest, OpensItsDialogOnce) {
    ASSERT_TRUE(StartShown({plate}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened(plate); }, kAnswerMs));
    settle();
    // Every dialog that comes is closed as the user closes it.
    std::vector<QPointer<QWidget>> dialogs;
    std::string seen;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* w = modalUp();
        if (!w || std::find(dialogs.begin(), dialogs.end(), w) != dialogs.end()) return;
        dialogs.emplace_back(w);
        seen += describe(w) + "'" + w->windowTitle().toStdString() + "'; ";
        (void)closeByKey(w);
    });
    watch.start();
    ASSERT_TRUE(typeKeys(GetParam().keys, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.empty() && !modalUp(); }, 3 * kAnswerMs));
    settle();
    EXPECT_FALSE(modalUp());
    EXPECT_EQ(dialogs.size(), 1u) << GetParam().command << " opened " << dialogs.size() << " times: " << seen;
}

INSTANTIATE_TEST_SUITE_P(Keys, AcceleratorPressedTwiceTest, ::testing::ValuesIn(kAccelerators),
                         [](const auto& info) {
                             std::string name = info.param.command;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

} // namespace

namespace {

// The Window menu, through the real menu bar: its last entries are the open
// area windows, numbered from 1, the active one checked; choosing one makes
// it the active window.
using WindowMenuTest = KeyboardTest;

std::vector<QAction*> listedWindows(QMenu* menu) {
    std::vector<QAction*> listed;
    for (QAction* a : menu->actions())
        if (a->text().size() > 2 && a->text().at(0) == '&' && a->text().at(1).isDigit()) listed.push_back(a);
    return listed;
}

TEST_F(WindowMenuTest, ListsTheOpenWindowsAndActivatesTheOneChosen) {
    ASSERT_TRUE(StartShown());
    ASSERT_TRUE(OpenByKeys(plate));
    plat::MdiChild* first = Frame().activeChild();
    ASSERT_TRUE(OpenByKeys(beam));
    plat::MdiChild* second = Frame().activeChild();
    settle();
    QMenu* menu = ScreenUser::openMenu(main, "&Window");
    ASSERT_NE(menu, nullptr);
    const std::vector<QAction*> listed = listedWindows(menu);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->text().toStdString(), "&1 " + first->text());
    EXPECT_EQ(listed[1]->text().toStdString(), "&2 " + second->text());
    EXPECT_FALSE(listed[0]->isChecked());
    EXPECT_TRUE(listed[1]->isChecked());
    menu->hide();
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&Window", '1'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().activeChild() == first; }, kAnswerMs));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), first->activeView()->widget()) << describe(QApplication::focusWidget());
    menu = ScreenUser::openMenu(main, "&Window");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(listedWindows(menu).size(), 2u);
    EXPECT_TRUE(listedWindows(menu)[0]->isChecked());
    EXPECT_FALSE(listedWindows(menu)[1]->isChecked());
    menu->hide();
}

// Window > Cascade: every window keeps a large share of the area, each one
// title bar below and right of the one before, the active one on top.
TEST_F(WindowMenuTest, CascadeGivesEachWindowALargeShareOffsetByOneTitleBar) {
    ASSERT_TRUE(StartShown());
    ASSERT_TRUE(OpenByKeys(plate));
    ASSERT_TRUE(OpenByKeys(beam));
    ASSERT_TRUE(choose("&Window", "&Cascade"));
    settle();
    const QSize space = area()->viewport()->size();
    const QList<QMdiSubWindow*> subs = area()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(subs.size(), 2);
    for (QMdiSubWindow* s : subs) {
        EXPECT_GE(s->width(), space.width() * 3 / 4) << s->width() << " of " << space.width();
        EXPECT_GE(s->height(), space.height() * 3 / 4) << s->height() << " of " << space.height();
        EXPECT_TRUE(QRect(QPoint(0, 0), space).contains(s->geometry()));
    }
    const QPoint step = subs[1]->pos() - subs[0]->pos();
    const int caption = subs[1]->widget()->geometry().top();
    EXPECT_GT(step.y(), 10);
    EXPECT_LE(std::abs(step.y() - caption), 8) << step.y() << " for a caption of " << caption;
    EXPECT_EQ(step.x(), step.y());
    EXPECT_EQ(subs.back(), area()->activeSubWindow());
}

} // namespace

namespace {

// File > Exit with a changed band window: the band question comes while
// the main window has its tool bar and status bar, the other area windows
// and the band window theirs; the program goes after the answer.
using ExitOrderTest = KeyboardTest;

TEST_F(ExitOrderTest, TheBandQuestionComesWhileTheFrameIsWhole) {
    ASSERT_TRUE(StartShown());
    // A scan of this program's own (the bands of older files are read-only).
    const std::string scan = tempPath("scan.arz");
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_INVALID);
        App().OnViewAcquisition();
        App().SetGridSize(2, 2);
        CScanPoints& grid = App().m_pAcqDoc->m_Grid;
        for (int p = 0; p < grid.GetCount(); ++p) grid.SetStatus(p, SPS_SELECTED);
        script.answerFile(scan).answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
        App().OnStartAreaScan();
        ASSERT_TRUE(plat::pumpUntil([&] { return !App().m_bRunning; }, plat::Clock::fromMs(60000)));
        script.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window& w) {
            auto* open = dynamic_cast<CLeaveAcqDlg&>(w).itemAs<plat::Button>(CLeaveAcqDlg::IDC_OPEN_LAST_SCAN);
            if (open->getCheck() == 1) open->click();
            return plat::id::Ok;
        });
        App().OnViewPresentation();
        ASSERT_TRUE(script.ok());
    }
    settle();
    ASSERT_TRUE(OpenByKeys(beam));
    ASSERT_TRUE(OpenByKeys(scan));
    auto* doc = dynamic_cast<CTavDoc*>(activeDocument());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&Setup", 'f'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->m_pBandFrame != nullptr; }, kAnswerMs));
    settle();
    ASSERT_TRUE(ScreenUser::clickTool(main, "Select 3rd Octave Bands"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->m_bThirdOctaveBands != 0; }, kAnswerMs));
    const QPointer<QWidget> bandWindow = doc->m_pBandFrame->widget();
    const int windows = int(area()->subWindowList().size());
    ASSERT_EQ(windows, 3);
    struct Seen {
        bool asked = false, toolBar = false, statusBar = false, bandBar = false;
        int windows = 0;
    } seen;
    plat::ToolBar& tools = Frame().PresentationToolBar();
    plat::StatusBar& status = Frame().StatusBar();
    atModal([&](QWidget* box) {
        auto* question = qobject_cast<QMessageBox*>(box);
        seen.asked = question && question->text().contains("Band selection");
        seen.toolBar = tools.isCreated() && tools.widget()->isVisible();
        seen.statusBar = status.isCreated() && status.widget()->isVisible();
        seen.windows = int(area()->subWindowList().size());
        // The band window's own bar: a tool button of it still on the screen.
        if (bandWindow)
            for (QToolButton* b : bandWindow->findChildren<QToolButton*>())
                seen.bandBar = seen.bandBar || (b->isVisible() && b->toolTip() == "Select 3rd Octave Bands");
        if (question) question->button(QMessageBox::No)->click();
        else box->close();
    });
    ASSERT_TRUE(choose("&File", "E&xit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.asked && !app->m_pMainFrame; }, kAnswerMs));
    EXPECT_TRUE(seen.toolBar) << "the tool bar went before the question";
    EXPECT_TRUE(seen.statusBar) << "the status bar went before the question";
    EXPECT_EQ(seen.windows, windows) << "windows closed before the question";
    EXPECT_TRUE(seen.bandBar) << "the band window's bar went before the question";
}

} // namespace
