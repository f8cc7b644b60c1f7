// A lock-in area scan as a person runs it, on the real widgets: View >
// Acquisition Lock-in Amplifier, OK to the alignment message, F9, Yes to
// selecting every point, the file name typed into the file dialog; then
// File > Exit while the scan runs, Yes to stopping it: the program ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/tavdoc.h"
#include "common/kestapp.h"
#include "e2e/support/on_screen.h"
#include "platform/devices/gpib.h"
#include "app/resource.h"
#include "platform/devices/video.h"
#include "simulator/sim_video.h"
#include "support/test_files.h"
#include "support/video_forward.h"

namespace {

using plat::Clock;

// An instrument that answers as fast as a real one on the bus: each reply
// comes `delay` counts of clock time after its command (the simulated ones
// answer at once, in no clock time at all).
class AtTheBusPace : public plat::GpibInstrument {
public:
    AtTheBusPace(std::shared_ptr<plat::GpibInstrument> inner, i64 delay) : inner_(std::move(inner)), delay_(delay) {}
    bool receive(std::span<const u8> bytes, bool end) override {
        due_ = Clock::now() + delay_;
        return inner_->receive(bytes, end);
    }
    bool talk(std::vector<u8>& reply) override { return Clock::now() >= due_ && inner_->talk(reply); }
    i64 countsUntilReply() override { return std::max<i64>(1, due_ - Clock::now()); }
    u8 statusByte() override { return inner_->statusByte(); }
    void deviceClear() override { inner_->deviceClear(); }
    bool isPresent() override { return inner_->isPresent(); }

private:
    std::shared_ptr<plat::GpibInstrument> inner_;
    i64 delay_;
    i64 due_ = 0;
};

class LockInOnScreen : public OnScreenTest {
protected:
    void SetUp() override {
        OnScreenTest::SetUp();
        if (HasFatalFailure()) return;
        // The vibrometer controller takes a real one's time over its replies.
        const int address = CKestApp::GetRegInt("VibController", "IEEE-Address", 5, false);
        plat::GpibBus& bus = plat::GpibBus::instance();
        bus.attach(address, std::make_shared<AtTheBusPace>(bus.instrumentAt(address), Clock::fromMs(kReplyMs)));
    }
    static constexpr int kReplyMs = 5;
    // View > Lock-in, F9 and the file's name; File > Exit while the scan
    // runs, Yes to stopping it: the program ends.
    void ScanThenFileExit(const std::string& fileName);
    int Measured() const {
        const CScanPoints& grid = app->m_pAcqDoc->m_Grid;
        int n = 0;
        for (int p = 0; p < grid.GetCount(); ++p) n += (grid.GetStatus(p) & SPS_VALID) ? 1 : 0;
        return n;
    }
};

// A video board that takes clock time over each refresh of the live
// picture (the simulated one takes none). Each refresh also posts an event
// to the toolkit, as input comes while the program works; when the loop
// leaves such events waiting for more than a few refreshes, the board fails
// the test and stops taking time, which lets a loop that holds on to its
// timers go round again.
class SlowToRefresh : public ForwardingVideoLibrary {
public:
    SlowToRefresh(std::unique_ptr<sim::SimVideo> inner, i64 counts)
        : ForwardingVideoLibrary(std::move(inner)), counts_(counts) {}
    void refreshLive() override {
        ForwardingVideoLibrary::refreshLive();
        ++refreshes;
        QCoreApplication::postEvent(&input_, new QEvent(QEvent::User));
        if (++unhandled_ > kMaxWaiting) {
            ADD_FAILURE() << "input waited over " << kMaxWaiting << " refreshes of the live picture";
            return;
        }
        Clock::advance(counts_);
    }
    int refreshes = 0;

private:
    static constexpr int kMaxWaiting = 20;
    class Input : public QObject {
    public:
        explicit Input(int* unhandled) : unhandled_(unhandled) {}
        bool event(QEvent* e) override {
            if (e->type() != QEvent::User) return QObject::event(e);
            *unhandled_ = 0;
            return true;
        }

    private:
        int* unhandled_;
    };
    i64 counts_;
    int unhandled_ = 0;
    Input input_{&unhandled_};
};

// The scan's tick sets its timer again and then refreshes the live picture.
// On a board whose refresh takes as long as the picture's period, every tick
// works past its timer's period after setting it again: the timer is due
// again before its tick ends, and only the loop's rounds let the menus in.
class LockInWithASlowLivePicture : public LockInOnScreen {
protected:
    void SetUp() override {
        LockInOnScreen::SetUp();
        if (HasFatalFailure()) return;
        std::unique_ptr<plat::VideoLibrary> station = plat::installVideoLibrary(nullptr);
        auto* simulated = dynamic_cast<sim::SimVideo*>(station.get());
        ASSERT_NE(simulated, nullptr);
        station.release();
        auto slow = std::make_unique<SlowToRefresh>(std::unique_ptr<sim::SimVideo>(simulated),
                                                    Clock::fromMs(kLiveVideoPeriodMs));
        board = slow.get();
        plat::installVideoLibrary(std::move(slow));
    }
    SlowToRefresh* board = nullptr;
};

void LockInOnScreen::ScanThenFileExit(const std::string& fileName) {
    user().answerBox(QMessageBox::Ok, "Alignment not valid");
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&View", 'l'));
    ASSERT_TRUE(RunUntil([&] { return app->m_bLockInMode && user().pending() == 0; }, 10));

    const std::string path = tempPath(fileName);
    user().answerBox(QMessageBox::Yes, "select all").answerFile(path);
    ScreenUser::pressKey(main, Qt::Key_F9);
    ASSERT_TRUE(RunUntil([&] { return app->m_bRunning; }, 10));
    // The points turn green one after the other while the loop goes round:
    // the scan is still running when the third is measured.
    ASSERT_TRUE(RunUntil([&] { return !app->m_bRunning || Measured() >= 3; }, 60));
    ASSERT_TRUE(app->m_bRunning) << Measured() << " points measured in one round of the loop";
    EXPECT_EQ(user().pending(), 0u);
    EXPECT_EQ(app->m_strLastFile, path);

    user().answerBox(QMessageBox::Yes, "Area scan in progress");
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&File", 'x'));
    EXPECT_TRUE(RunUntil([] { return plat::quitRequested(); }, 10));
    EXPECT_FALSE(app->m_bRunning);
    EXPECT_EQ(user().pending(), 0u);
    EXPECT_TRUE(user().unexpected().empty()) << user().unexpected().front();
}

TEST_F(LockInOnScreen, FileExitDuringTheScanEndsTheProgram) { ScanThenFileExit("lockin_exit.arz"); }

TEST_F(LockInWithASlowLivePicture, FileExitDuringTheScanEndsTheProgram) {
    ScanThenFileExit("lockin_slow_picture.arz");
    EXPECT_GT(board->refreshes, 3);
}

} // namespace
