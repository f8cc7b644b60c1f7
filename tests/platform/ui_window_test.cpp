// Windows, messages, timers and painting of the window layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"

using namespace plat;

namespace {

// Checks the window layer by making small windows and comparing what reaches them with exact
// expected lists. LogWindow writes handled messages, timer ticks and unhandled numbers into a log
// owned by the fixture, while MouseWindow and a few local structs record input, focus and lifetime
// hooks. Tests create a window, act on it, and then let the loop deliver queued work through
// pumpEvents, pumpFor or pumpUntil; sent messages and resizes are checked without pumping. The
// fixture runs the clock in virtual time, so tick times can be compared exactly.
constexpr u32 UM_A = msg::App + 1;
constexpr u32 UM_B = msg::App + 2;
constexpr u32 UM_DEPTH = msg::App + 3;

// A window that logs what reaches it.
class LogWindow : public Window {
public:
    // Keeps only a pointer to the log, so the vector must outlive the window. The handlers capture
    // this and append under the window's name, which lets several windows share one log.
    explicit LogWindow(std::vector<std::string>* log, std::string name = "w") : log_(log), name_(std::move(name)) {
        addHandler(UM_A, [this](WParam w, LParam) {
            log_->push_back(name_ + ":A" + std::to_string(w));
            // Only the value 1 triggers the nested post and send, so one handler call shows both
            // orders: B2 is logged before the handler returns, B1 only once the loop runs.
            if (w == 1) {
                post(UM_B, 1);
                send(UM_B, 2);   // a send inside a handler runs at once
            }
            return LResult(0);
        });
        addHandler(UM_B, [this](WParam w, LParam) {
            log_->push_back(name_ + ":B" + std::to_string(w));
            return LResult(0);
        });
        // The result counts the nesting: 0 ends the recursion with 0, and each level above adds 1
        // to what the inner send returns. A start value of 3 gives 1 + 1 + 1 + 0 = 3, so a lost
        // return value at any depth would show.
        addHandler(UM_DEPTH, [this](WParam w, LParam) { return w == 0 ? LResult(0) : 1 + send(UM_DEPTH, w - 1); });
    }
    int sizes = 0;
    Size lastSize;
    std::vector<u32> timers;
    // Id of the timer that onTimer re-arms. The 0 matches none of the ids used by these tests, so
    // re-arming is off until a test sets it.
    u32 rearmId = 0;
    int paints = 0;

protected:
    void onSize(SizeType, int cx, int cy) override {
        ++sizes;
        lastSize = {cx, cy};
    }
    void onTimer(u32 id) override {
        timers.push_back(id);
        // Dividing by the clock units in one millisecond logs the time as whole virtual
        // milliseconds, such as T2@20.
        log_->push_back(name_ + ":T" + std::to_string(id) + "@" + std::to_string(Clock::now() / Clock::fromMs(1)));
        // Replaces the timer while its own tick is still being handled; the new 25 ms period
        // counts from this tick.
        if (id == rearmId) {
            killTimer(id);
            setTimer(id, 25);
        }
    }
    void onPaint(Dc& dc) override {
        ++paints;
        // Covers only x and y from 2 to 5, so pixels outside this square show whether the
        // background was erased or kept.
        dc.fillRect(Rect(2, 2, 6, 6), rgb(255, 0, 0));
    }
    // Receives numbers that have no handler. The result 7 differs from the 0 the plain handlers
    // return, so a caller can tell that the fallback answered.
    LResult onMessage(u32 message, WParam, LParam) override {
        log_->push_back(name_ + ":other" + std::to_string(message));
        return 7;
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

class WindowTest : public ::testing::Test {
protected:
    // Starting at 0 for each test makes the logged times absolute. The clock setting is shared by
    // the process, so TearDown has to switch it back.
    void SetUp() override { Clock::setVirtual(true, 0); }
    void TearDown() override { Clock::setVirtual(false); }
    // A fixture member outlives the windows declared in a test body, which hold pointers to it.
    std::vector<std::string> log;
};

} // namespace

TEST_F(WindowTest, SendRunsAtOncePostWaitsForTheLoopInOrder) {
    LogWindow w(&log);
    ASSERT_TRUE(w.create(nullptr, Rect(0, 0, 50, 40), ws::Visible));
    // These two are queued before the send, yet A1 and B2 overtake them. The B1 posted by the A
    // handler joins the queue behind them and comes out last.
    w.post(UM_B, 10);
    w.post(UM_B, 11);
    w.send(UM_A, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"w:A1", "w:B2"}));
    pumpEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"w:A1", "w:B2", "w:B10", "w:B11", "w:B1"}));
    // Re-entrant: a handler sends to itself 50 levels deep.
    EXPECT_EQ(w.send(UM_DEPTH, 50), 50);
    // Numbers without a handler reach the virtual fallback.
    EXPECT_EQ(w.send(msg::App + 0x20), 7);
}

TEST_F(WindowTest, PostedMessageForADestroyedWindowIsDropped) {
    auto* w = new LogWindow(&log);
    ASSERT_TRUE(w->create(nullptr, Rect(0, 0, 10, 10), 0));
    // The post succeeds while the window exists; the queued entry must not reach the handler
    // afterwards, because the handler captured the deleted object.
    EXPECT_TRUE(w->post(UM_B, 5));
    delete w;
    pumpEvents();
    EXPECT_TRUE(log.empty());
}

TEST_F(WindowTest, BroadcastReachesEveryDescendantAndFloatingBars) {
    LogWindow top(&log, "top");
    ASSERT_TRUE(top.create(nullptr, Rect(0, 0, 200, 100), ws::Visible));
    LogWindow child(&log, "child"), grandchild(&log, "grand"), bar(&log, "bar");
    ASSERT_TRUE(child.create(&top, Rect(0, 0, 50, 50)));
    ASSERT_TRUE(grandchild.create(&child, Rect(0, 0, 10, 10)));
    // The bar lies wholly outside its parent's 200 x 100 area, but it still belongs to top and
    // must receive the broadcast.
    ASSERT_TRUE(bar.create(&top, Rect(300, 300, 340, 320), ws::Floating | ws::Visible));
    top.sendToDescendants(UM_B, 9);
    EXPECT_EQ(log, (std::vector<std::string>{"child:B9", "grand:B9", "bar:B9"}));
    log.clear();
    // With false the broadcast stops at direct children: grand is skipped, while the floating bar
    // still counts as one.
    top.sendToDescendants(UM_B, 3, 0, false);
    EXPECT_EQ(log, (std::vector<std::string>{"child:B3", "bar:B3"}));
}

TEST_F(WindowTest, TimersFireInDueOrderInVirtualTime) {
    LogWindow w(&log);
    ASSERT_TRUE(w.create(nullptr, Rect(0, 0, 10, 10), ws::Visible));
    log.clear();
    ASSERT_TRUE(w.setTimer(1, 30));
    ASSERT_TRUE(w.setTimer(2, 20));
    // Periods of 30 and 20 ms give ticks at 30, 60 and at 20, 40, 60. Both are due at 60, where
    // timer 1 is expected first.
    pumpFor(Clock::fromMs(65));
    EXPECT_EQ(log, (std::vector<std::string>{"w:T2@20", "w:T1@30", "w:T2@40", "w:T1@60", "w:T2@60"}));
    log.clear();
    // Kill one, re-arm the other from inside its own tick with another period.
    EXPECT_TRUE(w.killTimer(2));
    EXPECT_FALSE(w.killTimer(2));
    w.rearmId = 1;
    // The clock stands at 65, so this runs to 165. Timer 1 still ticks at 90 on its old period,
    // then every 25 ms, and the tick due exactly at the end is included.
    pumpFor(Clock::fromMs(100));
    EXPECT_EQ(log, (std::vector<std::string>{"w:T1@90", "w:T1@115", "w:T1@140", "w:T1@165"}));
    w.destroy();
    EXPECT_FALSE(w.hasTimer(1));
}

TEST_F(WindowTest, PumpUntilStopsWhenTheConditionHolds) {
    LogWindow w(&log);
    ASSERT_TRUE(w.create(nullptr, Rect(0, 0, 10, 10), ws::Visible));
    ASSERT_TRUE(w.setTimer(4, 2));
    // A "long measurement" of 1000 ticks runs in virtual time.
    EXPECT_TRUE(pumpUntil([&] { return w.timers.size() >= 1000; }, Clock::fromMs(10'000)));
    // 1000 ticks of 2 ms make 2000 ms: the pump stops at the tick that meets the condition, not at
    // the 10,000 ms limit.
    EXPECT_EQ(Clock::now(), Clock::fromMs(2000));
    EXPECT_FALSE(pumpUntil([] { return false; }, Clock::fromMs(5)));
}

TEST_F(WindowTest, RefusedTimerIsReported) {
    LogWindow w(&log);
    ASSERT_TRUE(w.create(nullptr, Rect(0, 0, 10, 10), 0));
    // Makes just the next setTimer fail; the same request succeeds when repeated below.
    refuseTimers(1);
    EXPECT_FALSE(w.setTimer(1, 10));
    EXPECT_FALSE(w.hasTimer(1));
    EXPECT_TRUE(w.setTimer(1, 10));
    // A window that was never created cannot hold a timer, even with no refusal pending.
    Window never;
    EXPECT_FALSE(never.setTimer(1, 10));
}

TEST_F(WindowTest, HiddenWindowResizeIsDeliveredAtOnce) {
    LogWindow top(&log);
    ASSERT_TRUE(top.create(nullptr, Rect(0, 0, 100, 80), 0));
    LogWindow view(&log);
    ASSERT_TRUE(view.create(&top, Rect(0, 0, 100, 80), ws::Child));
    view.show(false);
    // Creation and hiding may already have delivered sizes, so the check counts from here. Nothing
    // is pumped afterwards, so the one extra onSize must come from within setWindowPos.
    const int before = view.sizes;
    view.setWindowPos(Rect(0, 0, 2000, 1503));
    EXPECT_EQ(view.sizes, before + 1);
    EXPECT_EQ(view.lastSize, (Size{2000, 1503}));
    EXPECT_EQ(view.clientRect(), Rect(0, 0, 2000, 1503));
    EXPECT_EQ(view.backingSize(), (Size{2000, 1503}));
    view.resize(Size{100, 80});
    EXPECT_EQ(view.lastSize, (Size{100, 80}));
}

TEST_F(WindowTest, PaintAndDrawingOutsideAPaintLandInTheBackingStore) {
    LogWindow w(&log);
    ASSERT_TRUE(w.create(nullptr, Rect(0, 0, 40, 30), ws::Visible));
    w.setBackground(rgb(0, 0, 255));
    w.redrawNow(true);
    EXPECT_EQ(w.pixel({0, 0}), rgb(0, 0, 255));    // erased
    EXPECT_EQ(w.pixel({3, 3}), rgb(255, 0, 0));    // painted
    EXPECT_EQ(w.pixel({6, 6}), rgb(0, 0, 255));    // right/bottom edge excluded
    {
        // The inner block ends the Dc's lifetime before the pixels are read and the next paint
        // runs.
        Dc dc = w.windowDc();
        dc.setPen(rgb(0, 255, 0));
        dc.moveTo({10, 10});
        dc.lineTo({20, 10});
    }
    EXPECT_EQ(w.pixel({10, 10}), rgb(0, 255, 0));
    EXPECT_EQ(w.pixel({19, 10}), rgb(0, 255, 0));
    EXPECT_EQ(w.pixel({20, 10}), rgb(0, 0, 255));  // the end point is not drawn
    // Invalidate without erase: the paint runs from the loop and keeps the line.
    const int paints = w.paints;
    // This only marks the area: updateRect stays non-empty until the loop paints. The paint
    // refills the red square alone, so the green line at y = 10 survives when nothing is erased.
    w.invalidate(false);
    EXPECT_FALSE(w.updateRect().isEmpty());
    pumpEvents();
    EXPECT_EQ(w.paints, paints + 1);
    EXPECT_TRUE(w.updateRect().isEmpty());
    EXPECT_EQ(w.pixel({15, 10}), rgb(0, 255, 0));
}

namespace {

class MouseWindow : public Window {
public:
    std::vector<std::string> events;
    // Stays true once set, so a test that checks for a second loss must clear it first.
    bool captureLost = false;

protected:
    void onLButtonDown(u32 f, Point p) override { add("down", f, p); }
    void onLButtonUp(u32 f, Point p) override { add("up", f, p); }
    void onLButtonDblClk(u32 f, Point p) override { add("dbl", f, p); }
    void onMouseMove(u32 f, Point p) override { add("move", f, p); }
    void onCaptureChanged() override { captureLost = true; }

private:
    void add(const char* what, u32 f, Point p) {
        // Builds entries such as "down+ctrl 5,6"; with both keys held, ctrl comes before shift.
        events.push_back(std::string(what) + (f & mk::Control ? "+ctrl" : "") + (f & mk::Shift ? "+shift" : "") + " " +
                         std::to_string(p.x) + "," + std::to_string(p.y));
    }
};

} // namespace

TEST_F(WindowTest, MouseCaptureConfinementAndFlags) {
    Window top;
    ASSERT_TRUE(top.create(nullptr, Rect(0, 0, 200, 200), ws::Visible));
    MouseWindow a, b;
    ASSERT_TRUE(a.create(&top, Rect(0, 0, 100, 100)));
    ASSERT_TRUE(b.create(&top, Rect(100, 0, 200, 100)));
    input::mouse(a, msg::LButtonDown, mk::LButton | mk::Control, {5, 6});
    input::mouse(a, msg::LButtonDblClk, mk::LButton | mk::Shift, {5, 6});
    EXPECT_EQ(a.events, (std::vector<std::string>{"down+ctrl 5,6", "dbl+shift 5,6"}));
    // With capture, input over another window goes to the capturing one.
    a.setCapture();
    EXPECT_EQ(Window::capture(), &a);
    // Window b starts at x = 100 in the parent, so its point 10,10 becomes 110,10 for a. Captured
    // coordinates may thus lie outside the receiving window.
    input::mouse(b, msg::LButtonUp, 0, {10, 10});
    EXPECT_EQ(a.events.back(), "up 110,10");
    EXPECT_TRUE(b.events.empty());
    b.setCapture();
    EXPECT_TRUE(a.captureLost);
    Window::releaseCapture();
    EXPECT_EQ(Window::capture(), nullptr);
    // Confinement clamps the delivered coordinates.
    const Point origin = a.clientToScreen({0, 0});
    // The rectangle is in screen coordinates and spans 10 to 50 by 10 to 40 within a. The point
    // 90,2 is clamped to 49,10, because the right edge is excluded.
    Window::clipCursor(Rect(origin.x + 10, origin.y + 10, origin.x + 50, origin.y + 40));
    input::mouse(a, msg::MouseMove, 0, {90, 2});
    EXPECT_EQ(a.events.back(), "move 49,10");
    // An empty rectangle lifts the confinement, which is held by the class and not by one window.
    Window::clipCursor(Rect());
    input::mouse(a, msg::MouseMove, 0, {90, 2});
    EXPECT_EQ(a.events.back(), "move 90,2");
    // The show counter balances.
    EXPECT_EQ(Window::showCursor(false), -1);
    EXPECT_EQ(Window::showCursor(true), 0);
}

TEST_F(WindowTest, LosingActivationReleasesTheCapture) {
    Window top;
    ASSERT_TRUE(top.create(nullptr, Rect(0, 0, 200, 200), ws::Visible));
    MouseWindow a, b;
    ASSERT_TRUE(a.create(&top, Rect(0, 0, 100, 100)));
    ASSERT_TRUE(b.create(&top, Rect(100, 0, 200, 100)));
    a.setCapture();
    // Activation coming back takes nothing away.
    input::activateApplication(true);
    EXPECT_EQ(Window::capture(), &a);
    EXPECT_FALSE(a.captureLost);
    input::activateApplication(false);
    EXPECT_EQ(Window::capture(), nullptr);
    EXPECT_TRUE(a.captureLost);
    // The mouse goes where it is again.
    input::mouse(b, msg::LButtonUp, 0, {10, 10});
    // With the capture gone, the point arrives in b's own coordinates, not converted to 110,10.
    EXPECT_EQ(b.events.back(), "up 10,10");
    EXPECT_TRUE(a.events.empty());
    // Without a capture a deactivation notifies nobody.
    a.captureLost = false;
    input::activateApplication(false);
    EXPECT_FALSE(a.captureLost);
    // Leaves the application active again for whatever runs next in this process.
    input::activateApplication(true);
}

TEST_F(WindowTest, FocusMovesWithKillAndSetFocus) {
    std::vector<std::string> focusLog;
    struct F : Window {
        std::vector<std::string>* log;
        std::string name;
        void onSetFocus() override { log->push_back(name + "+"); }
        void onKillFocus() override { log->push_back(name + "-"); }
    } a, b;
    // The pointer has no initial value, so it must be set before a focus change can call the
    // hooks.
    a.log = b.log = &focusLog;
    a.name = "a";
    b.name = "b";
    ASSERT_TRUE(a.create(nullptr, Rect(0, 0, 10, 10), ws::Visible));
    ASSERT_TRUE(b.create(nullptr, Rect(20, 0, 30, 10), ws::Visible));
    a.setFocus();
    b.setFocus();
    EXPECT_EQ(Window::focus(), &b);
    // The window losing the focus is told before the one gaining it.
    EXPECT_EQ(focusLog, (std::vector<std::string>{"a+", "a-", "b+"}));
}

TEST_F(WindowTest, AWindowThatFailsToComeUpStaysItsCreatorsToDelete) {
    // One that deletes itself once destroyed (as frames and views do) is
    // not deleted by its failed creation: its creator still holds it.
    struct Refused : Window {
        bool* gone;
        explicit Refused(bool* g) : gone(g) { setAutoDelete(true); }
        // Reports deletion through a flag outside the object, so the test can check it without
        // touching the window.
        ~Refused() override { *gone = true; }
        bool onCreate() override { return false; }
    };
    bool gone = false;
    auto* w = new Refused(&gone);
    EXPECT_FALSE(w->create(nullptr, Rect(0, 0, 10, 10), 0));
    EXPECT_FALSE(gone);
    EXPECT_FALSE(w->isCreated());
    delete w;
    EXPECT_TRUE(gone);
}

TEST_F(WindowTest, CreateAndDestroyHooksRunParentsFirst) {
    std::vector<std::string> order;
    struct H : Window {
        std::vector<std::string>* log;
        std::string name;
        bool refuse = false;
        bool onCreate() override {
            log->push_back("create " + name);
            return !refuse;
        }
        void onDestroy() override { log->push_back("destroy " + name); }
    } top, kid, refused;
    top.log = kid.log = refused.log = &order;
    top.name = "top";
    kid.name = "kid";
    refused.name = "refused";
    refused.refuse = true;
    ASSERT_TRUE(top.create(nullptr, Rect(0, 0, 10, 10), 0));
    ASSERT_TRUE(kid.create(&top, Rect(0, 0, 5, 5)));
    // The hook logs and then refuses, so create fails and destroys the window at once. That is why
    // "destroy refused" comes before top is destroyed.
    EXPECT_FALSE(refused.create(&top, Rect(0, 0, 5, 5)));
    // Only kid remains: the refused window has been taken off its parent's list.
    EXPECT_EQ(top.children().size(), 1u);
    // Destroying top takes kid's window with it, top's hook running first. The kid object itself
    // lives on as a local, so isCreated can still be asked.
    top.destroy();
    EXPECT_FALSE(kid.isCreated());
    EXPECT_EQ(order, (std::vector<std::string>{"create top", "create kid", "create refused", "destroy refused",
                                               "destroy top", "destroy kid"}));
}
