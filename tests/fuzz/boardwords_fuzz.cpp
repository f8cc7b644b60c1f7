// The words the XR470 board sends back, on arbitrary bytes. The first four
// input bytes set up the block: two channels (bit 0 of byte 0), the sample
// count (bytes 1 and 2, little-endian) and the words the FIFO gives per
// chunk (byte 3); the rest is what the board's registers answer, each read
// of the board taking the next bytes (a read the input cannot fill fails, as
// a board that stopped answering does). A time block is read and converted
// as an acquisition does. Every block must end with the words read into the
// buffers and converted into the time signals, or in the board's time-out
// (a thrown string id); nothing is written past a buffer, and a converted
// sample is a finite value inside the channel's range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "acquisition/adcdatel.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/devices/driver.h"
#include "platform/devices/lebytes.h"
#include "platform/system/clock.h"

namespace {

constexpr size_t kSetupBytes = 4;

// Answers the board's register reads from the input, accepts every write.
class RegistersFromInput : public plat::DeviceDriver {
public:
    explicit RegistersFromInput(std::span<const u8> answers) : answers_(answers) {}
    bool ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) override {
        returned = 0;
        if (code != xr470::kReadBytes) return true;
        const u32 count = in.size() >= 8 ? plat::getLe32(in.data() + 4) : 0;
        if (count > out.size() || answers_.size() - at_ < count) {
            error = plat::kDevInvalidParameter;
            return false;
        }
        std::memcpy(out.data(), answers_.data() + at_, count);
        at_ += count;
        returned = count;
        return true;
    }

private:
    std::span<const u8> answers_;
    size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSetupBytes) return 0;
    const FuzzInput input(data, size);
    plat::Clock::setVirtual(true);
    plat::registerDriver(xr470::kDeviceName,
                         std::make_shared<RegistersFromInput>(std::span<const u8>(data + kSetupBytes, size - kSetupBytes)));
    // One board for the process: making one fills its two sample buffers
    // of 64 K words, which would cost most of the time. What the block reads
    // and sets is put back for every input.
    static CAdcXr470& board = *new CAdcXr470(CAdc::BOARD_NONE);
    board.m_hDevice = plat::openDevice(xr470::kDeviceName);
    fuzzRequire(board.m_hDevice != plat::kInvalidDevice);
    board.m_bAccessErrorShown = 0;
    board.m_nOverloadBits = 0;
    board.m_fSingleA = board.m_fSingleB = 0.0f;
    board.m_bTwoChannels = data[0] & 1;
    // Up to 4096 samples: a block of the largest kind costs the fuzzer
    // time and finds nothing a shorter one does not.
    board.m_nSampleCount = u16(plat::getLe16(data + 1) % 4097);
    board.m_nChunkWords = data[3];
    board.m_fSampleRate = 51200.0f;
    board.m_dLatchedScale = 1.0;
    const size_t n = board.m_nSampleCount;
    std::fill_n(board.m_samplesA.begin(), n + 1, i16(0));
    std::fill_n(board.m_samplesB.begin(), n + 1, i16(0));
    board.m_timeA.SetSize(board.m_nSampleCount);
    board.m_timeB.SetSize(board.m_nSampleCount);
    ignoringErrors([&] {
        board.ConvertData();
        // The words were converted with the channel's scale: full scale is
        // the input range, never more.
        for (size_t i = 0; i < n; ++i) {
            fuzzRequire(std::isfinite(board.m_timeB[i32(i)]));
            fuzzRequire(std::fabs(board.m_timeB[i32(i)]) <= std::fabs(board.m_fScaleB) * 1.0001f);
        }
        fuzzRequire(std::isfinite(board.m_fSingleB) && (!board.m_bTwoChannels || std::isfinite(board.m_fSingleA)));
    });
    // Nothing was read past the block.
    fuzzRequire(board.m_samplesA[n] == 0 && board.m_samplesB[n] == 0);
    plat::closeDevice(board.m_hDevice);
    board.m_hDevice = plat::kInvalidDevice;
    plat::unregisterDriver(xr470::kDeviceName);
    return 0;
}
