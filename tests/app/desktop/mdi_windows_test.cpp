// The area windows inside the maximised main window on a desktop with a
// window manager, driven by the user's keys and menus: two windows of one
// file numbered, a window maximised from its system menu (Alt+minus) merged
// into the menu bar and named in the main window's title, Ctrl+F6 handing
// the maximised state on, Ctrl+F4 closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <string>

#include "app/mainfrm.h"
#include "app/support/older_files.h"
#include "app/support/tavapp_bench.h"
#include "areaview/areawiring.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/screen_user.h"
#include "support/test_files.h"
#include "support/window_manager.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kDesktop = testsupport::UseWindowManagerDesktop();

constexpr int kAnswerMs = 10000;

using MdiWindowsTest = TavAppTest;

QMdiSubWindow* wrapperOf(plat::MdiChild* c) { return qobject_cast<QMdiSubWindow*>(c->widget()->parentWidget()); }

std::string caption(plat::MdiChild* c) { return wrapperOf(c)->windowTitle().toStdString(); }

// The part of a caption before its data description.
std::string named(plat::MdiChild* c) { return caption(c).substr(0, caption(c).find(" [")); }

void press(plat::MdiChild* c, Qt::Key key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(c->activeView()->widget(), key, mods);
    plat::pumpEvents();
}

TEST_F(MdiWindowsTest, TheWindowKeysAndTheMaximisedWindowInTheMaximisedMainWindow) {
    InstallAreaView();   // the area windows of the program itself
    ASSERT_TRUE(Start({"-Embedding"}));
    CMainFrame* main = app->m_pMainFrame;
    QWidget* top = main->widget();
    ASSERT_TRUE(QTest::qWaitFor([top] { return top->windowState() & Qt::WindowMaximized; }, kAnswerMs));
    const std::string path = tempPath("plate.arz");
    WriteOlderAreaFile(path, OlderAreaFile{});
    {
        plat::ModalScript script;
        script.answerFile(path);
        ASSERT_TRUE(ScreenUser::chooseMenuItem(top, "&File", "&Open...\tCtrl+O"));
        plat::pumpEvents();
        ASSERT_TRUE(script.ok());
    }
    plat::MdiChild* first = main->activeChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(named(first), "plate.arz");
    EXPECT_EQ(top->windowTitle().toStdString(), "tav - plate.arz");

    ASSERT_TRUE(ScreenUser::chooseMenuItem(top, "&Window", "&New Window"));
    plat::pumpEvents();
    plat::MdiChild* second = main->activeChild();
    ASSERT_NE(second, first);
    EXPECT_EQ(named(first), "plate.arz:1");
    EXPECT_EQ(named(second), "plate.arz:2");

    // Alt+minus, then Maximize by its mnemonic.
    press(second, Qt::Key_Minus, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no system menu";
    QTest::keyClick(menu, Qt::Key_X);
    plat::pumpEvents();
    ASSERT_TRUE(second->isMaximized());
    EXPECT_TRUE(wrapperOf(second)->windowFlags() & Qt::FramelessWindowHint) << "a caption of its own";
    EXPECT_EQ(top->windowTitle().toStdString(), "tav - [" + caption(second) + "]");
    QMenuBar* bar = top->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->cornerWidget(Qt::TopLeftCorner), nullptr);
    EXPECT_TRUE(bar->cornerWidget(Qt::TopLeftCorner)->isVisible());
    ASSERT_NE(bar->cornerWidget(Qt::TopRightCorner), nullptr);
    EXPECT_TRUE(bar->cornerWidget(Qt::TopRightCorner)->isVisible());
    // The buttons lie on the menu bar's right, inside the screen.
    const QRect buttons(bar->cornerWidget(Qt::TopRightCorner)->mapTo(top, QPoint(0, 0)),
                        bar->cornerWidget(Qt::TopRightCorner)->size());
    EXPECT_GE(buttons.right(), top->width() - 8);
    EXPECT_EQ(second->clientRect().size(), main->mdiClientRect().size());

    // Ctrl+F6: the other window takes the maximised state.
    press(second, Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(main->activeChild(), first);
    EXPECT_TRUE(first->isMaximized());
    EXPECT_FALSE(second->isMaximized());
    EXPECT_EQ(top->windowTitle().toStdString(), "tav - [" + caption(first) + "]");

    // Ctrl+F4 closes it; the one left is maximised and no longer numbered.
    press(first, Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(main->mdiChildren().size(), 1u);
    EXPECT_EQ(main->activeChild(), second);
    EXPECT_TRUE(second->isMaximized());
    EXPECT_EQ(named(second), "plate.arz");
    EXPECT_EQ(top->windowTitle().toStdString(), "tav - [" + caption(second) + "]");

    // The restore button on the menu bar.
    auto* restore = bar->findChild<QToolButton*>("mdiRestore");
    ASSERT_NE(restore, nullptr);
    restore->click();
    plat::pumpEvents();
    EXPECT_FALSE(second->isMaximized());
    EXPECT_FALSE(bar->cornerWidget(Qt::TopRightCorner));
    EXPECT_EQ(top->windowTitle().toStdString(), "tav - plate.arz");
}

} // namespace
