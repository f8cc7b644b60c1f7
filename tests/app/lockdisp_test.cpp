// The lock-in status bar: its texts, its refresh in the lock-in acquisition
// mode on the simulated amplifier, and a failing amplifier.
#include <gtest/gtest.h>

#include <string>

#include "acquisition/lockin.h"
#include "app/lockdisp.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/tavapp_bench.h"
#include "platform/system/clock.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/sim_instruments.h"
#include "simulator/sim_lockin.h"

namespace {

struct FormatCase {
    float magnitude;
    u16 phase;
    double frequency;
    const char* magnitudeText;
    const char* phaseText;
    const char* frequencyText;
};

class LockInTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LockInTextTest, FormatsMagnitudePhaseAndFrequency) {
    const FormatCase& c = GetParam();
    const auto t = CLockInStatusBar::Format(CPolarComplex::FromPolar(c.magnitude, CAngle(c.phase)), c.frequency);
    EXPECT_EQ(t.magnitude, c.magnitudeText);
    EXPECT_EQ(t.phase, c.phaseText);
    EXPECT_EQ(t.frequency, c.frequencyText);
}

INSTANTIATE_TEST_SUITE_P(Readings, LockInTextTest,
                         // Engineering notation: steps of three in the exponent, three
                         // significant decimals below 10, two below 100, one above.
                         ::testing::Values(FormatCase{0.0123f, 0xC000, 1000.0, "12.30e-3", "-90.00", "1000.000"},
                                           FormatCase{1.0f, 0x4000, 12.5, "1.000", "90.00", "12.500"},
                                           FormatCase{0.0f, 0x0000, 0.0, "0.0 ", "0.00", "0.000"},
                                           FormatCase{2e-6f, 0x8000, 99999.0, "2.000e-6", "-180.00", "99999.000"},
                                           FormatCase{1500.0f, 0x2000, 1.0, "1.500e3", "45.00", "1.000"},
                                           FormatCase{250.0f, 0x0001, 0.5, "250.0", "0.01", "0.500"}));

class LockInBarTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        ASSERT_TRUE(Start({"-Embedding"}));
        app->m_LiveVideo.m_bTransformValid = 1;
        app->OnViewAcquisition();
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes, IDS_LEAVE_ACQUISITION);
        app->OnViewLockInAcquisition();
        ASSERT_TRUE(script.ok());
        bar = dynamic_cast<CLockInStatusBar*>(app->m_pLockInBar.get());
        ASSERT_NE(bar, nullptr);
    }
    CLockInStatusBar* bar = nullptr;
};

TEST_F(LockInBarTest, RefreshesEveryFourHundredMillisecondsFromTheAmplifier) {
    EXPECT_TRUE(bar->isBarVisible());
    EXPECT_EQ(bar->dockSide(), plat::DockSide::Right);
    EXPECT_EQ(bar->text(), "Lock-in Amplifier");
    EXPECT_TRUE(bar->Frequency().empty());
    app->m_pLockIn->m_dFrequency = 1000.0;
    app->m_pLockIn->Apply();
    ASSERT_TRUE(plat::pumpUntil([&] { return !bar->Frequency().empty(); }, plat::Clock::fromMs(1000)));
    EXPECT_EQ(bar->Frequency(), "1000.000");
    EXPECT_EQ(bar->itemText(CLockInStatusBar::IDC_FREQUENCY), "1000.000");
    EXPECT_FALSE(bar->Magnitude().empty());
    EXPECT_EQ(bar->itemText(CLockInStatusBar::IDC_PHASE), bar->Phase());
    EXPECT_TRUE(bar->IsRefreshing());
    // The command of the View menu hides and shows it; it keeps refreshing.
    app->OnViewLockInStatus();
    EXPECT_FALSE(bar->isBarVisible());
    app->OnViewLockInStatus();
    EXPECT_TRUE(bar->isBarVisible());
}

// After a communication error the bar says so once and hides: a bar the user
// had hidden stays hidden (the toggle command would have shown it).
TEST_F(LockInBarTest, AFailingAmplifierIsReportedOnceAndTheBarHides) {
    app->OnViewLockInStatus();   // hidden by the user
    ASSERT_FALSE(bar->isBarVisible());
    sim::simLockIn()->options().switchedOff = true;
    plat::ModalScript script;
    script.answerMessage(plat::id::Cancel).answerMessage(plat::id::Ok, CLockInStatusBar::IDS_LOCKIN_COMMUNICATION);
    plat::pumpFor(plat::Clock::fromMs(2000));
    EXPECT_TRUE(script.ok());
    EXPECT_FALSE(bar->isBarVisible());
    EXPECT_FALSE(bar->IsRefreshing());
    EXPECT_FALSE(bar->hasTimer(CLockInStatusBar::kRefreshTimer));
}

} // namespace
