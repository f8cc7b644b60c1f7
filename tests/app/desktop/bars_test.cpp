// The main window's bars on a desktop with a window manager (openbox on an X
// server of the test's own), driven by the real mouse and keyboard of that
// server (xdotool): a floating bar is a small tool window with its title and
// at most a close box; a tool bar dragged by its grip floats, and a double
// click on the floating bar's grip docks it again; the status bar's lock
// panes follow the keyboard's locks, also one set before the program started.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/tavapp_bench.h"
#include "support/window_manager.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kDesktop = testsupport::UseWindowManagerDesktop();

// The window manager and the X server answer asynchronously: wait for them, not for a time.
constexpr int kAnswerMs = 10000;

std::string Property(QWidget* w, const char* name) {
    return testsupport::RunOnDisplay("xprop", {"-id", std::to_string(w->winId()), name});
}

bool Has(const std::string& text, const char* atom) { return text.find(atom) != std::string::npos; }

// Runs xdotool with `args` on the test display: the X server's own mouse
// and keyboard (it tells nothing on success).
void Xdotool(const std::vector<std::string>& args) { (void)testsupport::RunOnDisplay("xdotool", args); }

std::string At(QPoint p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); }

void MouseTo(QPoint p) { Xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y())}); }

// A floating bar of the main window and what its window offers.
struct FloatingBar {
    const char* name;
    std::function<plat::ControlBar*(CMainFrame&)> bar;
    std::function<void(CMainFrame&)> show;
    const char* title;
    bool closeBox;
};

void PrintTo(const FloatingBar& b, std::ostream* os) { *os << b.name; }

class FloatingBarTest : public TavAppTest, public ::testing::WithParamInterface<FloatingBar> {};

TEST_P(FloatingBarTest, IsASmallToolWindowWithItsTitleAndNoMinimiseOrMaximise) {
    ASSERT_TRUE(Start({"-Embedding"}));
    CMainFrame& f = *app->m_pMainFrame;
    GetParam().show(f);
    plat::ControlBar* bar = GetParam().bar(f);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->dockSide(), plat::DockSide::Floating);
    QWidget* w = bar->barWindow().widget();
    ASSERT_TRUE(w->isWindow());
    // Framed by the window manager, which then lists what the window offers.
    ASSERT_TRUE(QTest::qWaitFor([w] { return Has(Property(w, "_NET_WM_ALLOWED_ACTIONS"), "_NET_WM_ACTION_MOVE"); }, kAnswerMs));
    const std::string actions = Property(w, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MINIMIZE")) << actions;
    EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE")) << actions;
    // (A bar without a close box may still be closed where the window
    // manager insists on offering it: openbox does.)
    if (GetParam().closeBox) {
        EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_CLOSE")) << actions;
    }
    EXPECT_TRUE(Has(Property(w, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_TOOLBAR")) << Property(w, "_NET_WM_WINDOW_TYPE");
    EXPECT_TRUE(Has(Property(w, "WM_NAME"), (std::string("\"") + GetParam().title + "\"").c_str())) << Property(w, "WM_NAME");
    // Wide enough for the caption to show the title beside the icon and close box.
    QFont bold = w->font();
    bold.setBold(true);
    EXPECT_GE(w->width(), QFontMetrics(bold).horizontalAdvance(GetParam().title) + 3 * QFontMetrics(bold).height());
}

const FloatingBar kFloatingBars[] = {
    {"BeamControl", [](CMainFrame& f) { return f.BeamControlBar(); }, [](CMainFrame& f) { f.ShowBeamControl(true); },
     "Beam", true},
    {"PointSelection", [](CMainFrame& f) -> plat::ControlBar* { return &f.PointSelBar(); },
     [](CMainFrame& f) { f.ShowPointSelection(true); }, "Grid", false},
    {"CameraControl", [](CMainFrame& f) { return f.CameraControlBar(); }, [](CMainFrame& f) { f.ShowCameraControl(true); },
     "Camera Control", true},
    {"ToolBar", [](CMainFrame& f) -> plat::ControlBar* { return &f.PresentationToolBar(); },
     [](CMainFrame& f) { f.PresentationToolBar().floatAt({400, 300}); }, "Toolbar", true},
};
INSTANTIATE_TEST_SUITE_P(Bars, FloatingBarTest, ::testing::ValuesIn(kFloatingBars),
                         [](const auto& info) { return std::string(info.param.name); });

// A drag of the tool bar's grip with the X server's own mouse floats the bar
// where it is let go; a double click on the grip of the floating bar docks it
// again at the top.
using ToolBarDragTest = TavAppTest;

TEST_F(ToolBarDragTest, TheRealMouseFloatsTheToolBarByItsGripAndADoubleClickDocksItAgain) {
    ASSERT_TRUE(Start({"-Embedding"}));
    CMainFrame& f = *app->m_pMainFrame;
    QWidget* main = f.widget();
    // Maximised, and placed so: the window manager's move from the first
    // placement comes after the state.
    ASSERT_TRUE(QTest::qWaitFor(
        [main] {
            return (main->windowState() & Qt::WindowMaximized) &&
                   testsupport::FrameOf(main).width() >= main->screen()->availableGeometry().width();
        },
        kAnswerMs));
    plat::ToolBar& bar = f.PresentationToolBar();
    QWidget* grip = bar.grip();
    ASSERT_NE(grip, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([grip] { return grip->isVisible() && grip->mapToGlobal(QPoint(0, 0)).y() > 20; }, kAnswerMs));
    const int freeTop = f.GetFreeClientRect().top;
    const QPoint from = grip->mapToGlobal(grip->rect().center());
    const QPoint to = main->mapToGlobal(main->rect().center());
    MouseTo(from);
    Xdotool({"mousedown", "1"});
    MouseTo(from + QPoint(40, 40));
    MouseTo(to);
    Xdotool({"mouseup", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.dockSide() == plat::DockSide::Floating; }, kAnswerMs)) << At(from);
    QWidget* w = bar.widget();
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->isVisible() && Has(Property(w, "_NET_WM_ALLOWED_ACTIONS"), "CLOSE"); }, kAnswerMs));
    // The room it took goes to the frame's windows.
    EXPECT_LT(f.GetFreeClientRect().top, freeTop);

    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.grip()->isVisible() && testsupport::Framed(w); }, kAnswerMs));
    MouseTo(bar.grip()->mapToGlobal(bar.grip()->rect().center()));
    Xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.dockSide() == plat::DockSide::Top; }, kAnswerMs));
    EXPECT_FALSE(bar.widget()->isWindow());
    EXPECT_EQ(f.GetFreeClientRect().top, freeTop);
    EXPECT_TRUE(bar.widget()->isVisible());
}

// The lock panes of the status bar, with the lock pressed on the X server's
// keyboard before the program starts or while it runs.
struct LockPane {
    const char* name;
    const char* key;
    u32 pane;
    bool beforeStart;
};

void PrintTo(const LockPane& p, std::ostream* os) { *os << p.name; }

class LockPaneTest : public TavAppTest, public ::testing::WithParamInterface<LockPane> {
protected:
    void TearDown() override {
        if (locked_) Xdotool({"key", GetParam().key});
        TavAppTest::TearDown();
    }
    void Press() {
        Xdotool({"key", GetParam().key});
        locked_ = !locked_;
    }
    bool Shown(u32 pane) {
        plat::StatusBar& s = app->m_pMainFrame->StatusBar();
        return !(s.pane(s.commandToIndex(pane)).style & plat::sbp::Disabled);
    }
    bool locked_ = false;
};

TEST_P(LockPaneTest, ThePaneShowsWhileItsLockIsOn) {
    const LockPane& p = GetParam();
    const u32 other = p.pane == ID_INDICATOR_CAPS ? ID_INDICATOR_NUM : ID_INDICATOR_CAPS;
    if (p.beforeStart) Press();
    ASSERT_TRUE(Start({"-Embedding"}));
    if (!p.beforeStart) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Shown(p.pane); }, kAnswerMs)) << "shown with its lock off";
        Press();
    }
    // Once the panes follow the keyboard (the other lock is off), the pane shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Shown(other); }, kAnswerMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(p.pane); }, kAnswerMs));
    Press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Shown(p.pane); }, kAnswerMs));
}

const LockPane kLockPanes[] = {
    {"CapsLockWhileRunning", "Caps_Lock", ID_INDICATOR_CAPS, false},
    {"CapsLockBeforeTheStart", "Caps_Lock", ID_INDICATOR_CAPS, true},
    {"NumLockWhileRunning", "Num_Lock", ID_INDICATOR_NUM, false},
    {"NumLockBeforeTheStart", "Num_Lock", ID_INDICATOR_NUM, true},
};
INSTANTIATE_TEST_SUITE_P(Locks, LockPaneTest, ::testing::ValuesIn(kLockPanes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
