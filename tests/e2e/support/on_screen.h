#pragma once
// The whole program on the simulated station and the virtual clock with the
// real message boxes and file dialogs, driven by a person at the screen
// (ScreenUser) through the real menus, keys and buttons.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/mainfrm.h"
#include "app/support/tavapp_bench.h"
#include "areaview/areawiring.h"
#include "platform/system/clock.h"
#include "platform/ui/loop.h"
#include "support/screen_user.h"

class OnScreenTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        ASSERT_TRUE(Start());
        // No script: the person answers what the program shows.
        guard.reset();
        person = std::make_unique<ScreenUser>();
        main = app->m_pMainFrame->widget();
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        person.reset();
        TavAppTest::TearDown();
    }
    // Runs the program's loop until `done` holds, at most `seconds` of clock time.
    static bool RunUntil(const std::function<bool()>& done, double seconds) {
        return plat::pumpUntil(done, plat::Clock::fromMs(i64(seconds * 1000)));
    }
    ScreenUser& user() { return *person; }

    QWidget* main = nullptr;
    std::unique_ptr<ScreenUser> person;   // once the toolkit runs
};
