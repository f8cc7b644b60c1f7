// The message loop under ticks that outlast their timers' periods: every
// round of the loop ends, and posted messages, paints and the toolkit's
// events (input) are handled between two ticks of a timer however long a
// tick takes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"

using namespace plat;

namespace {

constexpr u32 UM_NOTE = msg::App + 1;
constexpr u32 kPeriodMs = 2;
// Ticks after which a timer is no longer set again: the end of a loop that
// would never end otherwise.
constexpr int kMaxTicks = 20;

// How a tick sets its timer again around its work (clock time it takes).
struct TickShape {
    const char* name;
    bool kill;        // killed on entry, as measurement ticks do
    i64 workBefore;   // ms of work before the timer is set again
    i64 workAfter;    // ms of work after it
};
void PrintTo(const TickShape& shape, std::ostream* os) { *os << shape.name; }

// Logs the toolkit's events it gets, as a widget gets input.
class EventLog : public QObject {
public:
    explicit EventLog(std::vector<std::string>* log) : log_(log) {}
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        log_->push_back("Q");
        return true;
    }

private:
    std::vector<std::string>* log_;
};

// A window whose timers' ticks log themselves, take their shape's time,
// post a note to the window and an event to the toolkit, and ask for a paint.
class BusyTicks : public Window {
public:
    explicit BusyTicks(TickShape shape) : shape_(shape) {
        addHandler(UM_NOTE, [this](WParam id, LParam) {
            log.push_back("M" + std::to_string(id));
            return LResult(0);
        });
    }
    std::vector<std::string> log;
    int ticks = 0;

protected:
    void onTimer(u32 id) override {
        log.push_back("T" + std::to_string(id));
        if (shape_.kill) killTimer(id);
        Clock::advance(Clock::fromMs(shape_.workBefore));
        if (++ticks < kMaxTicks) setTimer(id, kPeriodMs);
        Clock::advance(Clock::fromMs(shape_.workAfter));
        post(UM_NOTE, id);
        QCoreApplication::postEvent(&toolkit_, new QEvent(QEvent::User));
        invalidate(false);
    }
    void onPaint(Dc&) override { log.push_back("P"); }

private:
    TickShape shape_;
    EventLog toolkit_{&log};
};

class LoopTest : public ::testing::TestWithParam<TickShape> {
protected:
    void SetUp() override { Clock::setVirtual(true, 0); }
    void TearDown() override { Clock::setVirtual(false); }
};

} // namespace

TEST_P(LoopTest, TicksLongerThanTheirPeriodEndEveryRound) {
    BusyTicks w(GetParam());
    ASSERT_TRUE(w.create(nullptr, Rect(0, 0, 20, 20), ws::Visible));
    // Two timers, as the scan's tick and the vibrometer's poll.
    ASSERT_TRUE(w.setTimer(1, kPeriodMs));
    ASSERT_TRUE(w.setTimer(2, kPeriodMs));
    pumpEvents();   // the first paint
    w.log.clear();
    ASSERT_TRUE(pumpUntil([&] { return w.ticks >= kMaxTicks; }, Clock::fromMs(1000)));
    // Between two ticks of a timer its note was handled, the window painted
    // and the toolkit's events delivered.
    for (const char* id : {"1", "2"}) {
        std::vector<size_t> at;
        for (size_t k = 0; k < w.log.size(); ++k)
            if (w.log[k] == std::string("T") + id) at.push_back(k);
        ASSERT_GE(at.size(), 3u) << id;
        for (size_t k = 1; k < at.size(); ++k) {
            const auto from = w.log.begin() + std::ptrdiff_t(at[k - 1]), to = w.log.begin() + std::ptrdiff_t(at[k]);
            EXPECT_NE(std::find(from, to, std::string("M") + id), to) << id << " tick " << k;
            EXPECT_NE(std::find(from, to, "P"), to) << id << " tick " << k;
            EXPECT_NE(std::find(from, to, "Q"), to) << id << " tick " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LoopTest,
                         ::testing::Values(TickShape{"KilledAndSetBeforeItsWork", true, 0, 5},
                                           TickShape{"KilledAndSetInTheMiddle", true, 5, 5},
                                           TickShape{"SetAgainBeforeItsWork", false, 0, 5},
                                           TickShape{"SetAgainAfterItsWork", true, 5, 0}),
                         [](const ::testing::TestParamInfo<TickShape>& i) { return i.param.name; });
