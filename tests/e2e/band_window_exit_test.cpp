// File > Exit with a changed band window, as a person does it on the real
// widgets: an area-scan file opened through File > Open, Setup > Frequency
// Bands, Select 3rd Octave Bands pressed on the band window's bar, File >
// Exit and Yes to recalculating the bands. The band window's own close and
// the exit's both reach it: the program ends, once, with the bands written.
// The same with File > Close, where the band window's question comes up
// while its frame is being destroyed, and the main window closed while
// that question is on the screen.
#include <gtest/gtest.h>

#include <QEvent>
#include <QPointer>

#include <string>

#include "app/leaveacq.h"
#include "app/resource.h"
#include "app/tavdoc.h"
#include "common/point.h"
#include "e2e/support/on_screen.h"
#include "platform/ui/control.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

class BandWindowOnScreen : public OnScreenTest {
protected:
    // The scan of `path` opened through File > Open, its band window opened
    // from the Setup menu and changed to third-octave bands on its bar.
    CTavDoc* OpenWithChangedBands(const std::string& path) {
        CTavDoc* doc = OpenByFileMenu(path);
        if (!doc) return nullptr;
        if (!ScreenUser::chooseInMenu(main, "&Setup", 'f') || !RunUntil([&] { return doc->m_pBandFrame != nullptr; }, 10))
            return nullptr;
        if (!ScreenUser::clickTool(main, "Select 3rd Octave Bands") ||
            !RunUntil([&] { return doc->m_bThirdOctaveBands != 0; }, 10))
            return nullptr;
        return doc;
    }
    static bool HoldsThirdOctaveBands(const std::string& path) {
        CTavDoc stored;
        plat::ModalScript quiet;
        return stored.OnOpenDocument(path) && stored.m_ThirdOctaveBands.GetSize() > 0;
    }
};

// The band window's question, as it comes up: once it is on the screen, the
// main window is closed by its close box (when asked to), and the question
// is answered Yes once the main window is gone. Any other box is noted and
// closed.
class BandQuestion : public QObject {
public:
    BandQuestion(QWidget* main, bool closeMain) : main_(main), closeMain_(closeMain) { qApp->installEventFilter(this); }
    ~BandQuestion() override { qApp->removeEventFilter(this); }
    int asked = 0;
    std::vector<std::string> others;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* box = e->type() == QEvent::Show ? qobject_cast<QMessageBox*>(o) : nullptr;
        if (!box) return false;
        if (!box->text().contains("Band selection has changed")) {
            others.push_back(box->text().toStdString());
            QTimer::singleShot(0, box, [box] { box->reject(); });
            return false;
        }
        ++asked;
        if (closeMain_ && main_) main_->close();
        answerOnceTheMainWindowIsGone(box);
        return false;
    }

private:
    void answerOnceTheMainWindowIsGone(QMessageBox* box) {
        QTimer::singleShot(0, box, [this, box] {
            if (closeMain_ && main_ && main_->isVisible()) return answerOnceTheMainWindowIsGone(box);
            box->button(QMessageBox::Yes)->click();
        });
    }
    QPointer<QWidget> main_;
    bool closeMain_;
};

TEST_F(BandWindowOnScreen, FileExitWithChangedBandsEndsTheProgram) {
    const std::string path = tempPath("bands_exit.arz");
    ASSERT_NO_FATAL_FAILURE(ScanInto(path));
    CTavDoc* doc = OpenByFileMenu(path);
    ASSERT_NE(doc, nullptr);

    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&Setup", 'f'));
    ASSERT_TRUE(RunUntil([&] { return doc->m_pBandFrame != nullptr; }, 10));
    ASSERT_TRUE(ScreenUser::clickTool(main, "Select 3rd Octave Bands"));
    ASSERT_TRUE(RunUntil([&] { return doc->m_bThirdOctaveBands != 0; }, 10));

    user().answerBox(QMessageBox::Yes, "Band selection has changed");
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&File", 'x'));
    EXPECT_TRUE(RunUntil([] { return plat::quitRequested(); }, 10));
    EXPECT_EQ(user().pending(), 0u);
    EXPECT_TRUE(user().unexpected().empty()) << user().unexpected().front();
    Stop();

    // The file holds the third-octave bands asked for.
    CTavDoc stored;
    plat::ModalScript quiet;
    ASSERT_TRUE(stored.OnOpenDocument(path));
    EXPECT_GT(stored.m_ThirdOctaveBands.GetSize(), 0);
}

// File > Close with a changed band window; the main window closed by its
// close box while the question is on the screen (true) or not (false, then
// File > Exit). Each way the question comes once, the bands are written
// and the program ends.
class BandWindowClose : public BandWindowOnScreen, public ::testing::WithParamInterface<bool> {};

TEST_P(BandWindowClose, FileCloseWithChangedBandsAsksOnce) {
    const bool closeMain = GetParam();
    const std::string path = tempPath(closeMain ? "bands_close_main.arz" : "bands_close.arz");
    ASSERT_NO_FATAL_FAILURE(ScanInto(path));
    CTavDoc* doc = OpenWithChangedBands(path);
    ASSERT_NE(doc, nullptr);

    // From here on the question's own watch answers the boxes.
    EXPECT_TRUE(user().unexpected().empty()) << user().unexpected().front();
    person.reset();
    BandQuestion question(main, closeMain);
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&File", 'c'));
    ASSERT_TRUE(RunUntil([&] { return question.asked > 0 && (plat::quitRequested() || !app->m_pMainFrame->activeDocument()); },
                         10));
    if (!closeMain) {
        ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&File", 'x'));
    }
    EXPECT_TRUE(RunUntil([] { return plat::quitRequested(); }, 10));
    EXPECT_EQ(question.asked, 1);
    EXPECT_TRUE(question.others.empty()) << question.others.front();
    Stop();
    EXPECT_TRUE(HoldsThirdOctaveBands(path));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, BandWindowClose, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "ClosedDuringTheQuestion" : "LeftOpen"; });

} // namespace
