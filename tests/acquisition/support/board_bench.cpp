#include "acquisition/support/board_bench.h"

#include <gtest/gtest.h>

#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/system/clock.h"

std::complex<double> lineOf(const CFloatArray& buffer, i32 n, i32 k) { return {buffer[k], buffer[n - k]}; }

bool acquireOnce(CAdcBoard& b, i32* overload) {
    using plat::Clock;
    b.WaitWhileBusy();
    EXPECT_EQ(b.ArmStart(1.0), 0);
    const i64 until = Clock::now() + Clock::fromMs(60000);
    while (!b.IsDataReady()) {
        if (b.IsTriggerTimeout()) return false;
        b.IsWaitingForTrigger();
        WaitMicroseconds(500);
        if (Clock::now() > until) {
            ADD_FAILURE() << "the board never became ready";
            return false;
        }
    }
    b.IsLastAverage();
    EXPECT_EQ(b.WaitTimeData(), 1);
    b.ReadTimeData();
    const i32 status = b.GetOverloadStatus();
    if (overload) *overload = status;
    if (status == 0) {
        EXPECT_EQ(b.WaitSpectra(), 1);
        b.ReadSpectra();
    }
    return true;
}

std::vector<std::string> pollFailingBoard(CAdcBoard& b, FailingDriver& driver, int polls) {
    plat::ModalScript script;
    for (int i = 0; i < 3; ++i) script.answerMessage(plat::id::Ok);
    driver.failing = true;
    const int before = driver.calls;
    // A start or poll that cannot reach the board may throw (a time-out);
    // the ticks go on as the scan engine's would.
    errorOf([&] { b.ArmStart(1.0); });
    for (int i = 0; i < polls; ++i) {
        errorOf([&] {
            b.TryStart();
            b.IsDataReady();
            b.IsWaitingForTrigger();
            b.IsTriggerTimeout();
        });
    }
    EXPECT_GT(driver.calls - before, polls) << "the polls reach the driver";
    driver.failing = false;
    std::vector<std::string> texts;
    for (const auto& a : script.asked()) texts.push_back(a.text);
    return texts;
}

void applyAcqCase(CAdcBoard& b, const AcqCase& c) {
    b.m_dBandwidth = c.bandwidth;
    b.m_dRequestedStart = 0;
    b.m_dRequestedStop = c.bandwidth;
    b.m_nFftLines = c.lines;
    b.m_calib.m_nChannels = u32(c.channels);
    b.m_nTriggerSource = c.trigger;
    b.m_nTriggerLevel = 0;
    b.m_nPretrigger = i16(c.pretrigger);
    b.m_nTriggerFailure = 1;
    b.m_nWaitingTime = 2;
    b.m_dRangeA = 0.1;
    b.m_dRangeB = 1.0;
    b.m_windowA.SetType(c.window, 512);
    b.m_windowB.SetType(c.window, 512);
    b.m_nFrames = c.frames;
    if (c.frames) b.m_nSamples = c.frames * c.lines * 64 / 25;
}
