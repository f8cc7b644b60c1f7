// Top-level windows: popups without caption have no frame; dialogs and sheets
// have theirs; a modal dialog or sheet without a place of its own, and the
// help window, open centred over their owner; a window that places itself
// keeps its place. Geometry as Qt shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/system/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/help.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/propsheet.h"
#include "support/test_files.h"

using namespace plat;

namespace {

class TestFrame : public FrameWindow {
public:
    TestFrame() { setAutoDelete(false); }
};

struct TopLevelTest : ::testing::Test {
    Application app;
    TestFrame frame;
    Window pane;
    void SetUp() override {
        Clock::setVirtual(true, Clock::fromMs(1000));
        // Away from the screen's top left corner, where a window opens that
        // nothing places.
        ASSERT_TRUE(frame.createFrame("Owner", Rect(60, 50, 700, 530)));
        frame.show(true);
        app.setMainWindow(&frame);
        ASSERT_TRUE(pane.create(&frame, frame.freeClientRect(), ws::Child | ws::Visible, kFirstPaneId));
        pumpEvents();
    }
    void TearDown() override {
        closeHelp();
        app.setMainWindow(nullptr);
        Clock::setVirtual(false);
    }
    // The centre of the frame's client area on the screen.
    QPoint ownerCentre() const { return QRect(frame.widget()->mapToGlobal(QPoint(0, 0)), frame.widget()->size()).center(); }
};

res::DialogDef smallDialog() {
    res::DialogDef def;
    def.id = 0x77;
    def.caption = "Small";
    def.controls = {res::ControlDef{.id = 1, .kind = res::Ctl::DefButton, .text = "OK", .row = 0, .col = 0}};
    return def;
}

// A window as Qt shows it while it is up: taken from a timer of the
// window's own, inside the real modal run, which the timer then ends.
struct Seen {
    bool visible = false;
    QRect geometry;
    Qt::WindowFlags flags;
};

Seen seeWidget(const QWidget* w) { return {w->isVisible(), w->geometry(), w->windowFlags()}; }

class SeenDialog : public Dialog {
public:
    SeenDialog(Window* owner, std::optional<Point> place) : Dialog(smallDialog(), owner), place_(place) {}
    Seen seen;

protected:
    bool onInitDialog() override {
        if (place_) move(*place_);
        setTimer(1, 5);
        return Dialog::onInitDialog();
    }
    void onTimer(u32) override {
        killTimer(1);
        seen = seeWidget(widget());
        endDialog(id::Ok);
    }

private:
    std::optional<Point> place_;
};

class SeenSheet : public PropertySheet {
public:
    explicit SeenSheet(Window* owner) : PropertySheet("Sheet", owner) { addPage(&page_); }
    Seen seen;

protected:
    bool onCreate() override {
        if (!PropertySheet::onCreate()) return false;
        return setTimer(1, 5);
    }
    void onTimer(u32) override {
        killTimer(1);
        seen = seeWidget(widget());
        endSheet(id::Ok);
    }

private:
    PropertyPage page_{smallDialog()};
};

TEST_F(TopLevelTest, APopupWithoutCaptionHasNoFrameAndOneOwnedStaysAboveItsOwner) {
    Window owned, alone;
    ASSERT_TRUE(owned.create(&pane, Rect(100, 100, 300, 200), ws::Popup | ws::Visible));
    ASSERT_TRUE(alone.create(nullptr, Rect(120, 120, 320, 220), ws::Popup | ws::Visible));
    for (Window* w : {&owned, &alone}) {
        ASSERT_TRUE(w->widget()->isWindow());
        EXPECT_TRUE(w->widget()->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(w->widget()->isVisible());
        EXPECT_EQ(w->widget()->geometry().topLeft(), QPoint(w->windowRect().left, w->windowRect().top));
    }
    // Owned by the frame's window (not the pane), as a tool window: above it,
    // without a task bar entry of its own.
    EXPECT_EQ(owned.widget()->parentWidget(), frame.widget());
    EXPECT_EQ(owned.widget()->windowType(), Qt::Tool);
    EXPECT_EQ(alone.widget()->windowType(), Qt::Window);
}

// Each opens modally for real (no script) and is looked at while it is up.
TEST_F(TopLevelTest, AModalDialogOrSheetWithoutAPlaceOpensCentredOverItsOwner) {
    struct Case {
        const char* what;
        std::function<Seen()> run;
    };
    const Case cases[] = {
        {"dialog owned by a pane", [this] {
             SeenDialog d(&pane, std::nullopt);
             EXPECT_EQ(d.doModal(), id::Ok);
             return d.seen;
         }},
        // Without owner: over the main window.
        {"dialog without owner", [] {
             SeenDialog d(nullptr, std::nullopt);
             EXPECT_EQ(d.doModal(), id::Ok);
             return d.seen;
         }},
        {"sheet owned by a pane", [this] {
             SeenSheet s(&pane);
             EXPECT_EQ(s.doModal(), id::Ok);
             return s.seen;
         }},
        {"sheet without owner", [] {
             SeenSheet s(nullptr);
             EXPECT_EQ(s.doModal(), id::Ok);
             return s.seen;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Seen seen = c.run();
        ASSERT_TRUE(seen.visible);
        EXPECT_FALSE(seen.flags & Qt::FramelessWindowHint);   // with its caption
        EXPECT_LE((seen.geometry.center() - ownerCentre()).manhattanLength(), 2);
    }
}

TEST_F(TopLevelTest, ADialogThatPlacesItselfKeepsItsPlace) {
    SeenDialog d(&pane, Point{90, 70});
    EXPECT_EQ(d.doModal(), id::Ok);
    ASSERT_TRUE(d.seen.visible);
    EXPECT_EQ(d.seen.geometry.topLeft(), QPoint(90, 70));
}

TEST_F(TopLevelTest, TheHelpWindowOpensCentredOverTheMainWindow) {
    const std::string guide = tempPath("user-guide.md");
    {
        std::ofstream out(guide);
        out << "# The guide\n\nText.\n";
    }
    setHelpFile(guide);
    ASSERT_TRUE(showHelp(""));
    QWidget* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().endsWith(" Help")) help = w;
    ASSERT_NE(help, nullptr);
    // Centred over the frame as far as the screen lets it be (its own frame
    // included, as the desktop places it).
    const QRect screen = help->screen()->availableGeometry();
    const QRect g = help->frameGeometry();
    EXPECT_TRUE(screen.contains(g));
    const QPoint c = ownerCentre();
    const QPoint want(std::clamp(c.x() - g.width() / 2, screen.left(), screen.left() + screen.width() - g.width()),
                      std::clamp(c.y() - g.height() / 2, screen.top(), screen.top() + screen.height() - g.height()));
    EXPECT_LE((g.topLeft() - want).manhattanLength(), 3);
    setHelpFile("");
}

} // namespace
