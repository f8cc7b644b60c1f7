// The program's sheets and dialogs open as the user sees them: chosen in the
// real menu, run modally for real, looked at while they are up (Qt's
// geometry) and closed with their own button.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QWidget>

#include <optional>
#include <string>

#include "app/mainfrm.h"
#include "app/support/tavapp_bench.h"
#include "platform/ui/loop.h"

namespace {

// While the program runs a modal window, looks once for the top-level
// window with `title`, notes where Qt shows it and presses its `button`.
class ModalWatch : public plat::Window {
public:
    ModalWatch(std::string title, std::string button) : title_(std::move(title)), button_(std::move(button)) {
        create(nullptr, plat::Rect(0, 0, 1, 1), 0);
        setTimer(1, 20);
    }
    std::optional<QRect> seen;

protected:
    void onTimer(u32) override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowTitle().toStdString() != title_) continue;
            seen = w->geometry();
            killTimer(1);
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->isVisible() && b->text().toStdString() == button_) b->click();
            return;
        }
    }

private:
    std::string title_, button_;
};

class TopLevelTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        ASSERT_TRUE(Start({"-Embedding"}));
        frame = app->m_pMainFrame;
        app->m_LiveVideo.m_bTransformValid = 1;
        // Smaller than the screen and away from its corner.
        frame->setWindowPos(plat::Rect(50, 40, 50 + 720, 40 + 560));
        app->OnViewAcquisition();
        plat::pumpEvents();
        // The user answers these windows, not a script.
        guard.reset();
    }
    // Chooses a menu item with the keys, as the user does; the command runs
    // from the loop (and with it the modal window).
    void Choose(const char* title, char mnemonic) {
        auto* bar = frame->widget()->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        for (QAction* a : bar->actions()) {
            if (a->text() != QString::fromLatin1(title) || !a->menu()) continue;
            bar->setActiveAction(a);
            ASSERT_TRUE(a->menu()->isVisible()) << title;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (mnemonic - 'a'), Qt::NoModifier,
                            QString(QChar::fromLatin1(mnemonic)));
            QApplication::sendEvent(a->menu(), &press);
            plat::pumpEvents();
            return;
        }
        FAIL() << "no menu " << title;
    }
    QPoint FrameCentre() const {
        return QRect(frame->widget()->mapToGlobal(QPoint(0, 0)), frame->widget()->size()).center();
    }
    CMainFrame* frame = nullptr;
};

TEST_F(TopLevelTest, TheSettingsSheetAndTheMeasurementInformationOpenCentredOverTheMainWindow) {
    struct Case {
        const char* menu;
        char mnemonic;
        const char* title;
        const char* close;
    };
    for (const Case& c : {Case{"A&cquisition", 's', "Acquisition Properties", "Cancel"},
                          Case{"&File", 'i', "Measurement Information", "OK"}}) {
        SCOPED_TRACE(c.title);
        ModalWatch watch(c.title, c.close);
        Choose(c.menu, c.mnemonic);
        ASSERT_TRUE(watch.seen.has_value());
        EXPECT_LE((watch.seen->center() - FrameCentre()).manhattanLength(), 2);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->windowTitle() == QString::fromLatin1(c.title)) << "still open";
        watch.destroy();
    }
}

} // namespace
