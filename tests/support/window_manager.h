#pragma once
// A desktop for the tests that need what only a window manager gives: frames
// around the top-level windows, their stacking, the maximised state. The
// test environment starts an X server of its own (Xvfb, on a free display, at
// 1400 x 900) and openbox on it before the first test, points the toolkit at
// them (the xcb platform) and ends both after the last. Each test file of
// such an executable asks for it, before any window exists:
//     const auto* const kDesktop = testsupport::UseWindowManagerDesktop();
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class WindowManagerDesktop : public ::testing::Environment {
public:
    static constexpr int kWidth = 1400, kHeight = 900;

    void SetUp() override;
    void TearDown() override;

    // The display the tests run on (":N"); empty before SetUp.
    static const std::string& Display();

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
};

// The one desktop of this test executable, registered with the test
// environments at the first call.
::testing::Environment* UseWindowManagerDesktop();

// The output of `program` with `args` on the test display (xprop, xwininfo);
// empty when it could not run or failed.
std::string RunOnDisplay(const std::string& program, const std::vector<std::string>& args);
// The X windows a property of the root window lists.
std::vector<unsigned long> RootWindows(const std::string& property);
// The X windows of the root's _NET_CLIENT_LIST_STACKING, bottom first.
std::vector<unsigned long> StackingOrder();
// Waits until the window manager has handled every request this process
// made of it (a raise, an activation); false when it does not answer.
bool SettleWindowManager();
// The frame the window manager put around the top-level `w`, as its window
// has it now; its client rectangle while it has none. (The widget's own frame
// geometry is a copy from its last move or resize, and can stay without a
// frame put on after it.)
QRect FrameOf(const QWidget* w);
// Whether the window manager has put a frame around `w`.
bool Framed(const QWidget* w);
// The atoms of a window's _NET_WM_STATE, as xprop names them.
std::string WindowManagerState(unsigned long window);

} // namespace testsupport
