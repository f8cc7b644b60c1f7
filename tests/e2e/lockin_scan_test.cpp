// A lock-in area scan as a person runs it, on the real widgets: View >
// Acquisition Lock-in Amplifier, OK to the alignment message, F9, Yes to
// selecting every point, the file name typed into the file dialog; then
// File > Exit while the scan runs, Yes to stopping it: the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/tavdoc.h"
#include "common/kestapp.h"
#include "e2e/support/on_screen.h"
#include "platform/devices/gpib.h"
#include "support/test_files.h"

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
    int Measured() const {
        const CScanPoints& grid = app->m_pAcqDoc->m_Grid;
        int n = 0;
        for (int p = 0; p < grid.GetCount(); ++p) n += (grid.GetStatus(p) & SPS_VALID) ? 1 : 0;
        return n;
    }
};

TEST_F(LockInOnScreen, FileExitDuringTheScanEndsTheProgram) {
    user().answerBox(QMessageBox::Ok, "Alignment not valid");
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&View", 'l'));
    ASSERT_TRUE(RunUntil([&] { return app->m_bLockInMode && user().pending() == 0; }, 10));

    const std::string path = tempPath("lockin_exit.arz");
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

} // namespace
