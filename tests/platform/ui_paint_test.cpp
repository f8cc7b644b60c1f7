// Paints that need other paints: a window's paint that moves a window,
// takes the screen's picture of itself or of its top-level window (as the
// simulated video board does to place its overlay), repaints a widget or
// asks a question (an error shown from the paint) while the loop's timers
// go on makes the toolkit paint no widget inside its own paint (it warns
// "Recursive repaint detected" and "Paint device returned engine == 0" when
// it does); what such a paint needs is painted afterwards, from the loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/clock.h"
#include "platform/ui/loop.h"
#include "platform/ui/progress.h"
#include "platform/ui/window.h"

using namespace plat;

namespace {

// The toolkit's warnings while it lives.
class ToolkitWarnings {
public:
    ToolkitWarnings() { previous_ = qInstallMessageHandler(&ToolkitWarnings::note); }
    ~ToolkitWarnings() { qInstallMessageHandler(previous_); }
    static std::vector<std::string>& all() {
        static std::vector<std::string> w;
        return w;
    }

private:
    static void note(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // The offscreen platform's notes on what it cannot do are no faults.
        if (type == QtWarningMsg && !text.startsWith("This plugin does not support")) all().push_back(text.toStdString());
    }
    QtMessageHandler previous_ = nullptr;
};

// A window whose next paint runs `during` once, after drawing.
class Painter : public Window {
public:
    std::function<void()> during;
    int paints = 0;

protected:
    void onPaint(Dc& dc) override {
        ++paints;
        dc.fillRect(Rect(0, 0, 8, 8), rgb(0, 128, 0));
        if (auto f = std::exchange(during, nullptr)) f();
    }
};

// What runs while a question is on the screen (a timer of the loop).
std::function<void()>& whileAsked() {
    static std::function<void()> f;
    return f;
}

struct PaintCase {
    const char* name;
    // What the paint of `painted` does; `top` holds it, `other` and `bar` beside it.
    std::function<void(Window& top, Painter& painted, Painter& other, ProgressCtrl& bar)> does;
};
void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.name; }

class PaintTest : public ::testing::TestWithParam<PaintCase> {
protected:
    void SetUp() override {
        Clock::setVirtual(true, 0);
        ToolkitWarnings::all().clear();
    }
    void TearDown() override { Clock::setVirtual(false); }
};

} // namespace

TEST_P(PaintTest, APaintThatNeedsAnotherPaintLeavesItToTheLoop) {
    Window top;
    ASSERT_TRUE(top.create(nullptr, Rect(0, 0, 200, 160), ws::Visible));
    Painter painted, other;
    ASSERT_TRUE(painted.create(&top, Rect(0, 0, 100, 100), ws::Visible));
    ASSERT_TRUE(other.create(&top, Rect(100, 0, 200, 100), ws::Visible));
    ProgressCtrl bar;
    ASSERT_TRUE(bar.create(&top, Rect(0, 120, 200, 140), ws::Visible));
    bar.setRange(0, 10);
    // A question shown from the paint is answered at once, after what runs
    // while it is up.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (auto f = std::exchange(whileAsked(), nullptr)) f();
        box->accept();
    });
    answer.start(0);
    pumpEvents();
    pumpEvents();
    const ToolkitWarnings warnings;
    const int before = other.paints;
    painted.during = [&] { GetParam().does(top, painted, other, bar); };
    painted.invalidate(false);
    // The toolkit paints the widget (an exposure, a resize, a grab).
    painted.widget()->repaint();
    for (int i = 0; i < 4; ++i) pumpEvents();
    EXPECT_FALSE(painted.during) << "the paint did not run";
    EXPECT_EQ(ToolkitWarnings::all(), std::vector<std::string>{});
    // What the paint needed painted was painted.
    EXPECT_GT(other.paints, before);
    EXPECT_EQ(painted.pixel({2, 2}), rgb(0, 128, 0));
    EXPECT_EQ(bar.getPos(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Needs, PaintTest,
    ::testing::Values(
        PaintCase{"GrabsItsTopLevel",
                  [](Window& top, Painter&, Painter& other, ProgressCtrl& bar) {
                      other.invalidate(false);
                      top.widget()->grab();
                      bar.setPos(5);
                  }},
        PaintCase{"GrabsItself",
                  [](Window&, Painter& painted, Painter& other, ProgressCtrl& bar) {
                      other.invalidate(false);
                      painted.widget()->grab();
                      bar.setPos(5);
                  }},
        PaintCase{"MovesAWindowAndStepsAProgressBar",
                  [](Window&, Painter& painted, Painter& other, ProgressCtrl& bar) {
                      other.setWindowPos(Rect(100, 10, 190, 100));
                      painted.widget()->update();
                      bar.setPos(5);
                  }},
        PaintCase{"RepaintsItself",
                  [](Window&, Painter& painted, Painter& other, ProgressCtrl& bar) {
                      other.invalidate(false);
                      painted.widget()->repaint();
                      bar.setPos(5);
                  }},
        PaintCase{"FailsAndSaysSoWhileTheLiveVideoGrabsTheScreen",
                  [](Window& top, Painter&, Painter& other, ProgressCtrl& bar) {
                      other.invalidate(false);
                      bar.setPos(5);
                      whileAsked() = [&top] { top.widget()->grab(); };
                      throw std::runtime_error("a paint that fails");
                  }}),
    [](const ::testing::TestParamInfo<PaintCase>& i) { return i.param.name; });

// A child the toolkit shows with its parent (created before the parent was
// shown, without being shown itself) is painted by the loop as well.
TEST_F(PaintTest, AChildTheToolkitShowsWithItsParentIsPainted) {
    Window top;
    ASSERT_TRUE(top.create(nullptr, Rect(0, 0, 120, 100), 0));
    Painter child;
    ASSERT_TRUE(child.create(&top, Rect(0, 0, 50, 50), 0));
    top.show(true);
    for (int i = 0; i < 3; ++i) pumpEvents();
    ASSERT_TRUE(child.widget()->isVisible());
    EXPECT_GT(child.paints, 0);
    EXPECT_EQ(child.pixel({2, 2}), rgb(0, 128, 0));
}
