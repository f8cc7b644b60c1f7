// The splash window: shown when enabled, gone after 4 seconds or at the
// first input, which it swallows when it lands on it.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "app/mainfrm.h"
#include "app/splash.h"
#include "app/support/tavapp_bench.h"
#include "platform/system/clock.h"
#include "platform/ui/loop.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <ostream>

#include "support/real_widgets.h"

namespace {

using SplashTest = TavAppTest;

TEST_F(SplashTest, DisabledThereIsNoSplashAndThePaletteIsRealisedAtOnce) {
    ASSERT_TRUE(Start({"-Embedding"}));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_FALSE(app->Palettes().IsRealizationDeferred());
}

TEST_F(SplashTest, ShowsThePictureOverTheStartUpAndGoesAfterFourSeconds) {
    ASSERT_TRUE(Start());
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->clientRect().width(), 672);
    EXPECT_EQ(splash->clientRect().height(), 299);
    EXPECT_TRUE(app->Palettes().IsRealizationDeferred());
    plat::pumpFor(plat::Clock::fromMs(4100));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_FALSE(app->Palettes().IsRealizationDeferred());
    // Shown again, it stays its four seconds.
    CSplashWnd::ShowSplashScreen(app->m_pMainFrame);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    plat::pumpFor(plat::Clock::fromMs(3900));
    EXPECT_NE(CSplashWnd::Current(), nullptr);
    plat::pumpFor(plat::Clock::fromMs(200));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_FALSE(app->Palettes().IsRealizationDeferred());
}

TEST_F(SplashTest, AClickOnItIsSwallowedAndAClickElsewhereGoesOn) {
    ASSERT_TRUE(Start());
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    const plat::Rect r = splash->windowRect();
    EXPECT_TRUE(CSplashWnd::PreTranslateAppMessage(plat::msg::LButtonDown, {r.left + 5, r.top + 5}));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // Without a splash nothing is swallowed.
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(plat::msg::LButtonDown, {r.left + 5, r.top + 5}));
    Stop();
    ASSERT_TRUE(Start());
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(plat::msg::RButtonDown, {r.left - 50, r.top - 50}));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashTest, AKeyPressHidesIt) {
    ASSERT_TRUE(Start());
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    plat::input::keyDown(*app->m_pMainFrame, 'A');
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

// Presses and keys the toolkit's own widgets get hide it as well: a click
// on the menu bar or on a tool, a key that opens a menu.
struct Input {
    const char* how;
    std::function<void(plat::Window& main)> give;
};

void PrintTo(const Input& i, std::ostream* os) { *os << i.how; }

QToolButton* AnEnabledTool(plat::Window& main) {
    for (QToolButton* tool : main.widget()->findChildren<QToolButton*>())
        if (tool->isEnabled() && tool->isVisible()) return tool;
    return nullptr;
}

class SplashInputTest : public SplashTest, public ::testing::WithParamInterface<Input> {};

TEST_P(SplashInputTest, AnyPressOrKeyOfTheApplicationHidesIt) {
    ASSERT_TRUE(Start());
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    ASSERT_TRUE(ActivateForReal(*app->m_pMainFrame));
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    GetParam().give(*app->m_pMainFrame);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
}

INSTANTIATE_TEST_SUITE_P(
    ToolkitWidgets, SplashInputTest,
    ::testing::Values(Input{"MenuBarClick",
                            [](plat::Window& main) {
                                QMenuBar* bar = FindWidget<QMenuBar>(main);
                                ASSERT_NE(bar, nullptr);
                                QTest::mouseClick(bar, Qt::LeftButton, {},
                                                  bar->actionGeometry(bar->actions().front()).center());
                            }},
                      Input{"ToolClick",
                            [](plat::Window& main) {
                                QToolButton* tool = AnEnabledTool(main);
                                ASSERT_NE(tool, nullptr);
                                QTest::mousePress(tool, Qt::LeftButton);
                                QTest::mouseRelease(tool, Qt::RightButton);   // runs no command
                            }},
                      Input{"MenuKey",
                            [](plat::Window& main) {
                                // The letter alone (Alt held already): the menu bar's shortcut takes it.
                                QTest::simulateEvent(main.widget(), true, Qt::Key_F, Qt::AltModifier, "f", false);
                                EXPECT_NE(QApplication::activePopupWidget(), nullptr);   // the File menu
                            }}),
    [](const auto& info) { return std::string(info.param.how); });

} // namespace

namespace {

// The splash is a picture without caption or frame, above the main window;
// closed from the desktop (Alt+F4, a task bar), it ends as its time does.
TEST_F(SplashTest, ItHasNoFrameAndClosedFromTheDesktopItEndsAsItsTimeDoes) {
    ASSERT_TRUE(Start());
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    QWidget* w = splash->widget();
    ASSERT_TRUE(w->isWindow());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->windowType(), Qt::Tool);
    EXPECT_EQ(w->parentWidget(), app->m_pMainFrame->widget());
    ASSERT_TRUE(app->Palettes().IsRealizationDeferred());
    w->windowHandle()->close();
    plat::pumpEvents();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_FALSE(app->Palettes().IsRealizationDeferred());
}

} // namespace
