#include "platform/ui/loop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <unistd.h>

#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/ui/guard.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_p.h"

namespace plat {

namespace {

struct TimerEntry {
    u64 handle;
    u32 id;
    i64 interval;
    i64 due;
    u64 seq;
    u64 round;
    bool firing;
};

struct LoopState {
    std::unordered_map<u64, Window*> windows;
    u64 nextHandle = 1;
    std::deque<detail::Posted> posted;
    std::vector<TimerEntry> timers;
    u64 timerSeq = 0;
    u64 round = 0;
    std::vector<u64> paints;
    int refuse = 0;
    bool idlePending = true;
    bool inQueue = false;
    u64 queueRuns = 0;       // rounds of processQueue so far
    bool lastBusy = false;   // what the last one found
    detail::AcceleratorHook accelerators;
    detail::IdleHook idle;
    QTimer* wakeTimer = nullptr;
    QTimer* dueTimer = nullptr;
};

LoopState& state() {
    static LoopState s;
    return s;
}

int gArgc = 1;
char gArg0[] = "tav";
char* gArgv[] = {gArg0, nullptr};

bool processQueue();
void armDueTimer();

void ensureTimers() {
    LoopState& s = state();
    if (s.wakeTimer) return;
    s.wakeTimer = new QTimer(qApp);
    s.wakeTimer->setSingleShot(true);
    s.wakeTimer->setInterval(0);
    QObject::connect(s.wakeTimer, &QTimer::timeout, [] {
        const bool busy = processQueue();
        LoopState& st = state();
        if (!busy && st.idlePending && st.idle) {
            st.idlePending = false;
            for (long count = 0; count < 100 && st.idle(count); ++count) {}
        }
        if (busy) detail::wake();
        armDueTimer();
    });
    s.dueTimer = new QTimer(qApp);
    s.dueTimer->setSingleShot(true);
    QObject::connect(s.dueTimer, &QTimer::timeout, [] { detail::wake(); });
}

std::optional<i64> nextDue() {
    std::optional<i64> best;
    for (const TimerEntry& t : state().timers)
        if (!t.firing && (!best || t.due < *best)) best = t.due;
    return best;
}

void armDueTimer() {
    LoopState& s = state();
    if (!s.dueTimer || Clock::isVirtual()) return;
    const auto due = nextDue();
    if (!due) {
        s.dueTimer->stop();
        return;
    }
    const i64 ms = std::max<i64>(0, (*due - Clock::now() + Clock::fromMs(1) - 1) / Clock::fromMs(1));
    s.dueTimer->start(int(std::min<i64>(ms, 1 << 30)));
}

TimerEntry* findTimer(u64 handle, u32 id) {
    for (TimerEntry& t : state().timers)
        if (t.handle == handle && t.id == id) return &t;
    return nullptr;
}

bool fireDueTimers() {
    LoopState& s = state();
    const u64 round = ++s.round;
    bool fired = false;
    for (;;) {
        const i64 now = Clock::now();
        TimerEntry* pick = nullptr;
        for (TimerEntry& t : s.timers) {
            if (t.firing || t.round == round || t.due > now) continue;
            if (!pick || t.due < pick->due || (t.due == pick->due && t.seq < pick->seq)) pick = &t;
        }
        if (!pick) return fired;
        const u64 handle = pick->handle;
        const u32 id = pick->id;
        pick->round = round;
        pick->firing = true;
        // The next period starts at the due time (no burst after a delay).
        pick->due += pick->interval;
        if (pick->due <= now) pick->due = now + pick->interval;
        fired = true;
        s.idlePending = true;
        if (Window* w = detail::windowFromHandle(handle)) detail::sendGuarded(*w, msg::Timer, id, 0);
        if (TimerEntry* t = findTimer(handle, id)) t->firing = false;
    }
}

bool paintPending() {
    LoopState& s = state();
    if (s.paints.empty()) return false;
    std::vector<u64> list;
    list.swap(s.paints);
    bool painted = false;
    for (u64 h : list) {
        Window* w = detail::windowFromHandle(h);
        if (!w || w->updateRect().isEmpty()) continue;
        // A hidden window keeps its update area until it is shown (also one
        // the toolkit shows with its parent).
        const QWidget* shown = w->widget();
        if (!w->isVisible() && !(shown && shown->isVisible())) continue;
        w->updateNow();
        painted = true;
    }
    return painted;
}

bool processQueue() {
    LoopState& s = state();
    bool busy = false;
    // Messages posted while these are handled wait for the next round, so
    // a handler that posts to itself cannot starve the rest of the loop.
    std::size_t n = s.posted.size();
    while (n-- > 0 && !s.posted.empty()) {
        const detail::Posted p = s.posted.front();
        s.posted.pop_front();
        busy = true;
        s.idlePending = true;
        // A window that is being destroyed gets none of its queued messages.
        Window* w = detail::windowFromHandle(p.handle);
        if (w && !w->impl().tearingDown) detail::sendGuarded(*w, p.message, p.wParam, p.lParam);
    }
    if (paintPending()) busy = true;
    if (fireDueTimers()) busy = true;
    ++s.queueRuns;
    s.lastBusy = busy || !s.posted.empty();
    return s.lastBusy;
}

} // namespace

void ensureGuiApplication() {
    if (!QCoreApplication::instance()) {
        new QApplication(gArgc, gArgv);
        pinNumericLocale();
    }
    ensureTimers();
    detail::installActivationWatch();
    detail::installQtUiServices();
}

namespace detail {

LResult sendGuarded(Window& w, u32 message, WParam wParam, LParam lParam) {
    LResult result = 0;
    runGuarded([&] { result = w.send(message, wParam, lParam); });
    return result;
}

Window* windowFromHandle(u64 handle) {
    const auto& w = state().windows;
    const auto it = w.find(handle);
    return it == w.end() ? nullptr : it->second;
}

u64 registerWindow(Window* w) {
    const u64 h = state().nextHandle++;
    state().windows[h] = w;
    return h;
}

void unregisterWindow(u64 handle) {
    state().windows.erase(handle);
    auto& p = state().paints;
    p.erase(std::remove(p.begin(), p.end(), handle), p.end());
}

void postMessage(const Posted& p) {
    state().posted.push_back(p);
    wake();
}

bool setTimer(u64 handle, u32 id, u32 ms) {
    LoopState& s = state();
    if (s.refuse > 0) {
        --s.refuse;
        return false;
    }
    const i64 interval = Clock::fromMs(std::max<u32>(ms, 1));
    const i64 due = Clock::now() + interval;
    // A timer set during a round of timers (also one killed and set again
    // by its own tick) fires in the next round at the earliest: however long
    // the ticks take, every round ends and the loop handles input, painting
    // and posted messages between two of them.
    if (TimerEntry* t = findTimer(handle, id)) {
        t->interval = interval;
        t->due = due;
        t->seq = ++s.timerSeq;
        t->round = s.round;
    } else {
        s.timers.push_back({handle, id, interval, due, ++s.timerSeq, s.round, false});
    }
    armDueTimer();
    return true;
}

bool killTimer(u64 handle, u32 id) {
    auto& t = state().timers;
    const auto it = std::find_if(t.begin(), t.end(), [&](const TimerEntry& e) { return e.handle == handle && e.id == id; });
    if (it == t.end()) return false;
    t.erase(it);
    return true;
}

bool hasTimer(u64 handle, u32 id) { return findTimer(handle, id) != nullptr; }

void killTimers(u64 handle) {
    auto& t = state().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const TimerEntry& e) { return e.handle == handle; }), t.end());
}

void schedulePaint(u64 handle) {
    auto& p = state().paints;
    if (std::find(p.begin(), p.end(), handle) == p.end()) p.push_back(handle);
    wake();
}

void wake() {
    LoopState& s = state();
    if (s.wakeTimer && !s.wakeTimer->isActive()) s.wakeTimer->start();
}

void setAcceleratorHook(AcceleratorHook hook) { state().accelerators = std::move(hook); }

bool accelerator(Window* target, u32 k, u32 mods) {
    state().idlePending = true;
    return state().accelerators && state().accelerators(target, k, mods);
}

void noteActivity() { state().idlePending = true; }

void setIdleHook(IdleHook hook) { state().idle = std::move(hook); }

} // namespace detail

bool pumpEvents() {
    ensureGuiApplication();
    LoopState& s = state();
    const u64 runs = s.queueRuns;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One round of the queue per call: when the wake timer ran one among the
    // toolkit's events, the next waits for the toolkit's next events, so
    // that input is handled between two rounds (two ticks of a timer).
    if (s.queueRuns != runs) return s.lastBusy;
    const bool busy = processQueue();
    if (!busy && s.idlePending && s.idle) {
        s.idlePending = false;
        for (long count = 0; count < 100 && s.idle(count); ++count) {}
    }
    return busy;
}

bool pumpUntil(const std::function<bool()>& done, i64 maxCounts) {
    ensureGuiApplication();
    const i64 deadline = Clock::now() + std::max<i64>(0, maxCounts);
    for (long rounds = 0; rounds < 10'000'000; ++rounds) {
        if (done()) return true;
        const bool busy = pumpEvents();
        if (done()) return true;
        if (quitRequested()) return false;
        const i64 now = Clock::now();
        if (Clock::isVirtual()) {
            if (busy) continue;
            const auto next = nextDue();
            if (!next || *next > deadline) {
                if (now < deadline) Clock::advance(deadline - now);
                pumpEvents();
                return done();
            }
            if (*next > now) Clock::advance(*next - now);
        } else {
            if (now >= deadline) return done();
            if (!busy) usleep(500);
        }
    }
    return done();
}

void pumpFor(i64 counts) { pumpUntil([] { return false; }, counts); }

void refuseTimers(int count) { state().refuse = count; }


} // namespace plat

// Font configuration keeps caches for the life of the process, and so does
// the desktop bus library the X11 platform of the toolkit loads; the leak
// checker of sanitizer builds is told so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\nleak:libdbus-1\n";
}
