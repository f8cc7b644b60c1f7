// The program's windows on a desktop with a window manager (openbox on an X
// server of the test's own): the main window maximised as the desktop means
// it, every other top-level window with its whole frame on the screen, the
// start-up picture above the main window until it ends.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "app/mainfrm.h"
#include "app/prefdlg.h"
#include "app/splash.h"
#include "app/support/tavapp_bench.h"
#include "support/screen_user.h"
#include "support/when_modal.h"
#include "support/window_manager.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kDesktop = testsupport::UseWindowManagerDesktop();

// The window manager answers over the X server: wait for it, not for a time.
constexpr int kAnswerMs = 10000;

QRect availableArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The widget's frame once the window manager has framed it (a frame larger
// than the client), else its client rectangle.
QRect framedGeometry(QWidget* w) {
    (void)QTest::qWaitFor([w] { return testsupport::Framed(w); }, kAnswerMs);
    return testsupport::FrameOf(w);
}

bool isManaged(QWidget* w) {
    const std::vector<unsigned long> order = testsupport::StackingOrder();
    return std::find(order.begin(), order.end(), w->winId()) != order.end();
}

// The position of the window in the stacking order, bottom first; -1 when
// the window manager does not list it.
int stackingPosition(QWidget* w) {
    const std::vector<unsigned long> order = testsupport::StackingOrder();
    const auto at = std::find(order.begin(), order.end(), w->winId());
    return at == order.end() ? -1 : int(at - order.begin());
}

using WindowManagerTest = TavAppTest;

TEST_F(WindowManagerTest, TheMainWindowIsMaximisedWithItsWholeFrameOnTheScreen) {
    ASSERT_TRUE(Start({"-Embedding"}));
    QWidget* main = app->m_pMainFrame->widget();
    ASSERT_TRUE(QTest::qWaitFor([main] { return isManaged(main); }, kAnswerMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [main] {
            const std::string state = testsupport::WindowManagerState(main->winId());
            return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
                   state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
        },
        kAnswerMs))
        << testsupport::WindowManagerState(main->winId());
    EXPECT_TRUE(main->windowHandle()->windowStates() & Qt::WindowMaximized);
    const QRect frame = framedGeometry(main);
    EXPECT_GT(frame.height(), main->height()) << "no frame: " << text(frame);
    EXPECT_TRUE(availableArea().contains(frame)) << text(frame) << " outside " << text(availableArea());
    // The program's own idea of its client area follows the desktop's.
    const plat::Rect r = app->m_pMainFrame->windowRect();
    EXPECT_EQ(QRect(r.left, r.top, r.width(), r.height()), main->geometry());
}

// A double click on the caption, through the X server as the mouse makes it.
bool doubleClickCaption(QWidget* w) {
    const QRect frame = testsupport::FrameOf(w);
    const int x = frame.center().x(), y = frame.top() + (w->geometry().top() - frame.top()) / 2;
    return testsupport::RunOnDisplay("xdotool", {"mousemove", std::to_string(x), std::to_string(y), "click",
                                                 "--repeat", "2", "--delay", "80", "1"}) == std::string();
}

bool maximised(QWidget* w) {
    const std::string state = testsupport::WindowManagerState(w->winId());
    return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

// Restored from maximised by its caption, the main window keeps its caption
// and borders on the screen (within the pointer's reach), smaller than the
// screen; maximised again the same way, it fills the work area again.
TEST_F(WindowManagerTest, TheMainWindowRestoredAndMaximisedAgainKeepsItsWholeFrameOnTheScreen) {
    ASSERT_TRUE(Start({"-Embedding"}));
    QWidget* main = app->m_pMainFrame->widget();
    ASSERT_TRUE(QTest::qWaitFor([main] { return isManaged(main) && maximised(main); }, kAnswerMs));
    (void)framedGeometry(main);
    ASSERT_TRUE(testsupport::SettleWindowManager());
    ASSERT_TRUE(doubleClickCaption(main));
    ASSERT_TRUE(QTest::qWaitFor([main] { return !maximised(main) && !(main->windowState() & Qt::WindowMaximized); },
                                kAnswerMs))
        << testsupport::WindowManagerState(main->winId());
    ASSERT_TRUE(testsupport::SettleWindowManager());
    QRect frame;
    (void)QTest::qWaitFor([&] { return availableArea().contains(frame = testsupport::FrameOf(main)); }, kAnswerMs);
    EXPECT_TRUE(availableArea().contains(frame)) << text(frame) << " outside " << text(availableArea());
    EXPECT_GT(frame.height(), main->height()) << "no caption: " << text(frame);
    ASSERT_TRUE(doubleClickCaption(main));
    ASSERT_TRUE(QTest::qWaitFor([main] { return maximised(main); }, kAnswerMs))
        << testsupport::WindowManagerState(main->winId());
    ASSERT_TRUE(testsupport::SettleWindowManager());
    (void)QTest::qWaitFor([&] { return (frame = testsupport::FrameOf(main)).width() == availableArea().width(); }, kAnswerMs);
    EXPECT_TRUE(availableArea().contains(frame)) << text(frame) << " outside " << text(availableArea());
    EXPECT_EQ(frame.width(), availableArea().width()) << text(frame);
}

TEST_F(WindowManagerTest, TheStartUpPictureStaysAboveTheMainWindowUntilItEnds) {
    ASSERT_TRUE(Start());
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    QWidget* picture = splash->widget();
    QWidget* main = app->m_pMainFrame->widget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isManaged(main) && isManaged(picture); }, kAnswerMs));
    EXPECT_GT(stackingPosition(picture), stackingPosition(main));
    // Brought to the front (a partner program's calibration is ready), the
    // main window still leaves the picture above it.
    app->m_pMainFrame->bringToFront();
    ASSERT_TRUE(testsupport::SettleWindowManager());
    EXPECT_GT(stackingPosition(picture), stackingPosition(main));
    EXPECT_EQ(CSplashWnd::Current(), splash);
    // All of it on the screen.
    EXPECT_TRUE(availableArea().contains(testsupport::FrameOf(picture))) << text(testsupport::FrameOf(picture));
}

// Where the main window is when a sheet opens over it: maximised as the
// program starts, or restored by the user to a small window at the top of
// the screen, smaller than the sheet (which is centred over it).
struct MainPlace {
    const char* name;
    bool maximised;
    QRect client;
};

void PrintTo(const MainPlace& place, std::ostream* os) { *os << place.name; }

class SheetPlacementTest : public TavAppTest, public ::testing::WithParamInterface<MainPlace> {};

TEST_P(SheetPlacementTest, ASheetOpensWithItsWholeFrameOnTheScreen) {
    ASSERT_TRUE(Start({"-Embedding"}));
    QWidget* main = app->m_pMainFrame->widget();
    ASSERT_TRUE(QTest::qWaitFor([main] { return main->windowState() & Qt::WindowMaximized; }, kAnswerMs));
    (void)framedGeometry(main);
    if (!GetParam().maximised) {
        main->showNormal();
        const QRect c = GetParam().client;
        app->m_pMainFrame->setWindowPos(plat::Rect(c.left(), c.top(), c.left() + c.width(), c.top() + c.height()));
        ASSERT_TRUE(QTest::qWaitFor([main, c] { return main->geometry() == c; }, kAnswerMs))
            << text(main->geometry());
    }
    QRect sheetFrame, sheetClient;
    guard->showDialog(CPrefPropSheet::kScriptId);
    whenModal<QWidget>(main, [&](QWidget* sheet) {
        sheetFrame = framedGeometry(sheet);
        sheetClient = sheet->geometry();
        sheet->close();
    });
    ASSERT_TRUE(ScreenUser::chooseMenuItem(main, "&Setup", "&Preferences..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetFrame.isEmpty(); }, kAnswerMs)) << "the sheet did not open";
    EXPECT_GT(sheetFrame.height(), sheetClient.height()) << "no frame: " << text(sheetFrame);
    EXPECT_TRUE(availableArea().contains(sheetFrame)) << text(sheetFrame) << " outside " << text(availableArea());
    if (GetParam().maximised) {
        // Centred by its frame over the main window's client area, to within
        // the width of a border (the desktop frames a sheet not yet shown
        // as it frames the windows shown).
        const QPoint off = sheetFrame.center() - main->geometry().center();
        EXPECT_LE(std::abs(off.x()), 3) << text(sheetFrame) << " over " << text(main->geometry());
        EXPECT_LE(std::abs(off.y()), 3) << text(sheetFrame) << " over " << text(main->geometry());
    }
}

const MainPlace kMainPlaces[] = {
    {"OverTheMaximisedMainWindow", true, {}},
    {"OverASmallMainWindowAtTheTop", false, QRect(300, 30, 640, 120)},
};
INSTANTIATE_TEST_SUITE_P(Places, SheetPlacementTest, ::testing::ValuesIn(kMainPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
