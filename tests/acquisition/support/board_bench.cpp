#include "acquisition/support/board_bench.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/system/clock.h"

int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const plat::ErrorId& e) {
        return e.id();
    }
    return 0;
}

std::complex<double> lineOf(const CFloatArray& buffer, i32 n, i32 k) { return {buffer[k], buffer[n - k]}; }

void writeBytes(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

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
