// Windows destroyed while the message loop runs inside their destruction (a
// question asked as a window goes): each is destroyed once, a destroy that
// finds its window gone or already going does nothing, and what was queued
// for a window that goes is dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/ui/loop.h"
#include "platform/ui/window.h"

using namespace plat;

namespace {

constexpr u32 UM_NOTE = msg::App + 1;

// A window that logs its destruction and the notes it gets; `onGoing` runs
// in its onDestroy, as a question would, with the loop running after it.
class Going : public Window {
public:
    Going(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {
        addHandler(UM_NOTE, [this](WParam, LParam) {
            log_->push_back(name_ + ":note");
            return LResult(0);
        });
    }
    ~Going() override { log_->push_back(name_ + ":deleted"); }
    void ownedByItself() { setAutoDelete(true); }
    std::function<void()> onGoing;

protected:
    void onDestroy() override {
        log_->push_back(name_ + ":destroy");
        if (onGoing) onGoing();
        pumpEvents();
    }
    void onFinalDestroy() override { log_->push_back(name_ + ":final"); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

class DestroyTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setVirtual(true, 0); }
    void TearDown() override { Clock::setVirtual(false); }
    int Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
    std::vector<std::string> log;
};

} // namespace

// The frame goes with its children; while one of them goes, the loop
// delivers a close queued for it (case 0) or for its sibling (case 1),
// which owns itself.
TEST_F(DestroyTest, AWindowReachedTwiceWhileItsParentGoesIsDestroyedOnce) {
    for (int sibling : {0, 1}) {
        log.clear();
        Going frame(&log, "frame");
        ASSERT_TRUE(frame.create(nullptr, Rect(0, 0, 100, 100), ws::Visible));
        Going first(&log, "first");
        ASSERT_TRUE(first.create(&frame, Rect(0, 0, 10, 10), ws::Visible));
        auto* owned = new Going(&log, "owned");
        ASSERT_TRUE(owned->create(&frame, Rect(10, 0, 20, 10), ws::Visible));
        owned->ownedByItself();
        (sibling ? first : *owned).onGoing = [owned] {
            owned->post(msg::Close);
            owned->post(UM_NOTE);
        };
        frame.destroy();
        EXPECT_FALSE(frame.isCreated()) << sibling;
        EXPECT_FALSE(first.isCreated()) << sibling;
        EXPECT_EQ(Count("owned:destroy"), 1) << sibling;
        EXPECT_EQ(Count("owned:final"), 1) << sibling;
        EXPECT_EQ(Count("owned:deleted"), 1) << sibling;
        EXPECT_EQ(Count("frame:destroy"), 1) << sibling;
        // Queued for a window that was going: dropped.
        pumpEvents();
        EXPECT_EQ(Count("owned:note"), 0) << sibling;
    }
}

TEST_F(DestroyTest, ADestroyOfAWindowAlreadyGoingDoesNothing) {
    Going w(&log, "w");
    ASSERT_TRUE(w.create(nullptr, Rect(0, 0, 10, 10), ws::Visible));
    w.onGoing = [&] {
        w.destroy();
        w.post(UM_NOTE);
    };
    w.destroy();
    pumpEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"w:destroy", "w:final"}));
    w.destroy();
    EXPECT_EQ(Count("w:destroy"), 1);
}

// A child whose destroy runs the loop and, from there, destroys its parent:
// the parent's widget goes with the child's inside the loop, and the parent
// deletes itself. The child's destroy then ends without touching either,
// for a child inside the parent, a floating bar and a popup it owns.
TEST_F(DestroyTest, AParentDestroyedFromItsChildsDestroyIsNotUsedAfterwards) {
    struct Kind {
        const char* name;
        u32 style;
    };
    for (const Kind& kind : {Kind{"child", ws::Child | ws::Visible}, Kind{"floating", ws::Floating | ws::Visible},
                             Kind{"popup", ws::Popup | ws::Visible}}) {
        log.clear();
        auto* parent = new Going(&log, "parent");
        ASSERT_TRUE(parent->create(nullptr, Rect(0, 0, 200, 150), ws::Visible)) << kind.name;
        parent->ownedByItself();
        auto* child = new Going(&log, "child");
        ASSERT_TRUE(child->create(parent, Rect(10, 10, 60, 40), kind.style)) << kind.name;
        child->ownedByItself();
        child->onGoing = [parent] { parent->destroy(); };
        pumpEvents();

        child->destroy();
        pumpEvents();
        EXPECT_EQ(Count("parent:destroy"), 1) << kind.name;
        EXPECT_EQ(Count("parent:deleted"), 1) << kind.name;
        EXPECT_EQ(Count("child:destroy"), 1) << kind.name;
        EXPECT_EQ(Count("child:final"), 1) << kind.name;
        EXPECT_EQ(Count("child:deleted"), 1) << kind.name;
    }
}
