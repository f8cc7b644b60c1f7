// The live camera picture on a desktop with a window manager: the simulated
// board shows it wherever the area view paints its key colour, so no key
// colour is ever seen where no other window covers the view, at once as a
// message box or the help window comes up in front of part of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/mainfrm.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "platform/devices/video.h"
#include "platform/system/clock.h"
#include "platform/ui/help.h"
#include "platform/ui/loop.h"
#include "simulator/sim_video.h"
#include "support/screen_user.h"
#include "support/test_files.h"
#include "support/when_modal.h"
#include "support/window_manager.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kDesktop = testsupport::UseWindowManagerDesktop();

constexpr int kAnswerMs = 10000;

bool isKeyColour(QRgb c) { return qRed(c) > 250 && qGreen(c) < 5 && qBlue(c) > 250; }

QRect screenRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

class LivePictureTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        ASSERT_TRUE(Start({"-Embedding"}));
        main = app->m_pMainFrame->widget();
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->windowState() & Qt::WindowMaximized; }, kAnswerMs));
        // The program's own message boxes, on the screen.
        guard.reset();
    }

    QWidget* areaView() const {
        if (!app->m_pAcqDoc || app->m_pAcqDoc->views().empty()) return nullptr;
        return app->m_pAcqDoc->views().front()->widget();
    }

    // The screen as the X server shows it now, and the part of the area view
    // on it that no other window covers.
    struct Look {
        QImage screen;
        QRegion open;
        QRect view;
    };
    Look look() const {
        Look l;
        QWidget* view = areaView();
        if (!view) return l;
        l.view = screenRect(view);
        l.open = QRegion(l.view);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != main && w->isVisible()) l.open -= QRegion(testsupport::FrameOf(w));
        l.screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return l;
    }

    // The key-coloured pixels of the uncovered view; the screen is kept in
    // the test's folder when there are any.
    static int keyPixels(const Look& l, const std::string& name) {
        int n = 0;
        for (const QRect& r : l.open)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (l.screen.rect().contains(x, y) && isKeyColour(l.screen.pixel(x, y))) ++n;
        if (n > 0) l.screen.save(QString::fromStdString(tempPath(name + ".png")));
        return n;
    }

    // The key-coloured pixels the area view itself paints (the picture
    // belongs over them): none would make the looks above prove nothing.
    int viewKeyColour() const {
        const QImage own = areaView()->grab().toImage();
        int n = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) n += isKeyColour(own.pixel(x, y));
        return n;
    }

    // Enters acquisition mode through View > Acquisition and answers the
    // alignment message, `atMessage` looking at the screen while it is up;
    // then lets the program settle (the live picture's refreshes included).
    void EnterAcquisition(const std::function<void(QMessageBox*)>& atMessage = {}) {
        bool answered = false;
        whenModal<QMessageBox>(main, [&](QMessageBox* box) {
            // As soon as the desktop shows the box.
            (void)QTest::qWaitFor([box] { return testsupport::Framed(box); }, kAnswerMs);
            if (atMessage) atMessage(box);
            QTest::keyClick(box, Qt::Key_Return);
            answered = true;
        });
        ASSERT_TRUE(ScreenUser::chooseMenuItem(main, "&View", "&Acquisition\tAlt+Q"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, kAnswerMs))
            << "no alignment message";
        plat::pumpFor(plat::Clock::fromMs(1000));
        ASSERT_TRUE(testsupport::SettleWindowManager());
        ASSERT_NE(areaView(), nullptr);
        auto* board = dynamic_cast<sim::SimVideo*>(&plat::videoLibrary());
        ASSERT_TRUE(board && board->overlayShown()) << "no live picture";
        ASSERT_GT(viewKeyColour(), 10000);
    }
    // The area window (the view's frame inside the main window).
    QMdiSubWindow* areaWindow() const {
        QWidget* w = areaView();
        while (w && !qobject_cast<QMdiSubWindow*>(w)) w = w->parentWidget();
        return qobject_cast<QMdiSubWindow*>(w);
    }
    // What is on the screen once the toolkit has drawn what is pending and
    // the window manager has done what was asked of it, without time for
    // the program's timers (the live picture's refreshes).
    Look lookAtOnce() const {
        QApplication::processEvents();
        EXPECT_TRUE(testsupport::SettleWindowManager());
        QApplication::processEvents();
        return look();
    }

    QWidget* main = nullptr;
};

TEST_F(LivePictureTest, NoKeyColourShowsBesideTheAlignmentMessage) {
    int seen = -1, painted = 0;
    ASSERT_NO_FATAL_FAILURE(EnterAcquisition([&](QMessageBox*) {
        seen = keyPixels(look(), "alignment-message");
        painted = viewKeyColour();
    }));
    EXPECT_GT(painted, 10000);
    EXPECT_EQ(seen, 0);
    // Once the message is gone, neither.
    EXPECT_EQ(keyPixels(look(), "after-alignment-message"), 0);
}

TEST_F(LivePictureTest, NoKeyColourShowsBesideTheHelpWindowInFrontOfTheView) {
    ASSERT_NO_FATAL_FAILURE(EnterAcquisition());
    const std::string guide = tempPath("user-guide.md");
    const std::string text = "# The guide\n\nText.\n";
    writeFile(guide, std::vector<u8>(text.begin(), text.end()));
    plat::setHelpFile(guide);
    ASSERT_TRUE(ScreenUser::chooseMenuItem(main, "&Help", "&Help Topics"));
    QWidget* help = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != main && w->isVisible() && w->windowTitle().endsWith(" Help")) help = w;
            return help && testsupport::Framed(help);
        },
        kAnswerMs));
    const Look l = lookAtOnce();
    // It lies in front of part of the view, not all of it.
    EXPECT_TRUE(l.view.intersects(testsupport::FrameOf(help)));
    EXPECT_FALSE(l.open.isEmpty());
    EXPECT_EQ(keyPixels(l, "help-window"), 0);
    // And while it stays there, the live picture refreshing.
    plat::pumpFor(plat::Clock::fromMs(1000));
    EXPECT_EQ(keyPixels(lookAtOnce(), "help-window-later"), 0);
    // Raised again after the main window was brought to the front.
    app->m_pMainFrame->bringToFront();
    EXPECT_EQ(keyPixels(lookAtOnce(), "main-window-raised"), 0);
    help->raise();
    help->activateWindow();
    EXPECT_EQ(keyPixels(lookAtOnce(), "help-window-raised"), 0);
    plat::setHelpFile("");
}

TEST_F(LivePictureTest, NoKeyColourShowsBesideAQuestionInFrontOfTheView) {
    ASSERT_NO_FATAL_FAILURE(EnterAcquisition());
    // Lock-in acquisition asks first whether to leave acquisition mode.
    int seen = -1, later = -1;
    whenModal<QMessageBox>(main, [&](QMessageBox* box) {
        (void)QTest::qWaitFor([box] { return testsupport::Framed(box); }, kAnswerMs);
        seen = keyPixels(lookAtOnce(), "question");
        plat::pumpFor(plat::Clock::fromMs(1000));
        later = keyPixels(lookAtOnce(), "question-later");
        box->button(QMessageBox::No)->click();
    });
    ASSERT_TRUE(ScreenUser::chooseMenuItem(main, "&View", "Acquisition &Lock-in Amplifier\tAlt+L"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return later >= 0 && !QApplication::activeModalWidget(); }, kAnswerMs))
        << "no question";
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(app->m_bAcquisitionMode && !app->m_bLockInMode);
    EXPECT_EQ(keyPixels(lookAtOnce(), "after-question"), 0);
}

// From acquisition to lock-in acquisition: a new area window, the alignment
// message over it.
TEST_F(LivePictureTest, NoKeyColourShowsAcrossTheSwitchToLockInAcquisition) {
    ASSERT_NO_FATAL_FAILURE(EnterAcquisition());
    int atMessage = -1;
    bool answered = false;
    whenModal<QMessageBox>(main, [&](QMessageBox* question) {
        question->button(QMessageBox::Yes)->click();
        whenModal<QMessageBox>(main, [&](QMessageBox* box) {
            (void)QTest::qWaitFor([box] { return testsupport::Framed(box); }, kAnswerMs);
            atMessage = keyPixels(lookAtOnce(), "lock-in-alignment-message");
            QTest::keyClick(box, Qt::Key_Return);
            answered = true;
        });
    });
    ASSERT_TRUE(ScreenUser::chooseMenuItem(main, "&View", "Acquisition &Lock-in Amplifier\tAlt+L"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, kAnswerMs));
    ASSERT_TRUE(app->m_bLockInMode);
    EXPECT_EQ(atMessage, 0);
    EXPECT_EQ(keyPixels(lookAtOnce(), "lock-in"), 0);
    plat::pumpFor(plat::Clock::fromMs(1000));
    EXPECT_EQ(keyPixels(lookAtOnce(), "lock-in-later"), 0);
}

// The area window restored, moved and resized as its title bar's buttons
// and its border do: the picture is there at once each time.
TEST_F(LivePictureTest, NoKeyColourShowsAfterTheAreaWindowMovesOrChangesSize) {
    ASSERT_NO_FATAL_FAILURE(EnterAcquisition());
    QMdiSubWindow* area = areaWindow();
    ASSERT_NE(area, nullptr);
    area->showNormal();
    EXPECT_EQ(keyPixels(lookAtOnce(), "area-restored"), 0);
    area->move(area->pos() + QPoint(60, 40));
    EXPECT_EQ(keyPixels(lookAtOnce(), "area-moved"), 0);
    area->resize(area->size() - QSize(120, 80));
    EXPECT_EQ(keyPixels(lookAtOnce(), "area-smaller"), 0);
    area->showMaximized();
    EXPECT_EQ(keyPixels(lookAtOnce(), "area-maximised"), 0);
}

// A question about leaving the mode answered No changes nothing: the live
// picture is over the view after it as before, wherever the question came
// from and however the view's window was placed.
struct NoAnswerCase {
    const char* name;
    bool areaRestored;   // the area window not maximised
    bool scanNamed;      // a scan file named, so the question offers to reopen it
    std::function<bool(QWidget* main, QMdiSubWindow* area)> ask;
};

class LivePictureAfterNoTest : public LivePictureTest, public ::testing::WithParamInterface<NoAnswerCase> {};

TEST_P(LivePictureAfterNoTest, ThePictureStaysOverTheView) {
    const NoAnswerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(EnterAcquisition());
    QMdiSubWindow* area = areaWindow();
    ASSERT_NE(area, nullptr);
    if (c.areaRestored) {
        area->showNormal();
        ASSERT_EQ(keyPixels(lookAtOnce(), std::string(c.name) + "-restored"), 0);
    }
    if (c.scanNamed) {
        app->m_strLastFile = tempPath("scan.arz");
        app->m_bReopenLastFile = true;
        app->m_bReopenBands = true;
    }
    int during = -1;
    bool answered = false;
    // The close box asks through a posted command: look for the question
    // until it is up.
    auto* poll = new QTimer(main);
    QObject::connect(poll, &QTimer::timeout, main, [&, poll] {
        QWidget* question = QApplication::activeModalWidget();
        if (!question) return;
        poll->stop();
        poll->deleteLater();
        (void)QTest::qWaitFor([question] { return testsupport::Framed(question); }, kAnswerMs);
        for (QCheckBox* box : question->findChildren<QCheckBox*>())
            if (box->isEnabled() && !box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
        during = keyPixels(lookAtOnce(), std::string(c.name) + "-question");
        for (QPushButton* b : question->findChildren<QPushButton*>())
            if (b->text().remove('&') == "No") {
                QTest::mouseClick(b, Qt::LeftButton);
                answered = true;
                break;
            }
    });
    poll->start(10);
    ASSERT_TRUE(c.ask(main, area));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, kAnswerMs))
        << "no question answered No";
    ASSERT_TRUE(app->m_bAcquisitionMode);
    ASSERT_NE(areaView(), nullptr);
    EXPECT_EQ(during, 0);
    EXPECT_EQ(keyPixels(lookAtOnce(), std::string(c.name) + "-after"), 0);
    plat::pumpFor(plat::Clock::fromMs(1000));
    EXPECT_EQ(keyPixels(lookAtOnce(), std::string(c.name) + "-later"), 0);
}

bool closeBox(QWidget*, QMdiSubWindow* area) { return area->close() || true; }
bool lockInMenu(QWidget* main, QMdiSubWindow*) {
    return ScreenUser::chooseMenuItem(main, "&View", "Acquisition &Lock-in Amplifier\tAlt+L");
}
bool closeAllMenu(QWidget* main, QMdiSubWindow*) { return ScreenUser::chooseMenuItem(main, "&Window", "Close &All"); }
bool presentationMenu(QWidget* main, QMdiSubWindow*) {
    return ScreenUser::chooseMenuItem(main, "&View", "&Presentation\tAlt+P");
}

INSTANTIATE_TEST_SUITE_P(
    Questions, LivePictureAfterNoTest,
    ::testing::Values(NoAnswerCase{"CloseBoxRestoredScanNamed", true, true, closeBox},
                      NoAnswerCase{"CloseBoxMaximised", false, false, closeBox},
                      NoAnswerCase{"LockInRestored", true, false, lockInMenu},
                      NoAnswerCase{"LockInMaximised", false, false, lockInMenu},
                      NoAnswerCase{"PresentationRestoredScanNamed", true, true, presentationMenu},
                      NoAnswerCase{"PresentationMaximised", false, true, presentationMenu},
                      NoAnswerCase{"CloseAllRestoredScanNamed", true, true, closeAllMenu}),
    [](const ::testing::TestParamInfo<NoAnswerCase>& i) { return std::string(i.param.name); });

} // namespace
