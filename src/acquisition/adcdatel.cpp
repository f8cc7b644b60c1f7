// XR470: construction, driver access, register primitives, boot and
// stream control.
#include "acquisition/adcdatel.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "acquisition/acq_msg_ids.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/devices/lebytes.h"
#include "platform/system/binaryfile.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/base/ui_services.h"

namespace {

using xr470::kDeviceName;
constexpr const char* kBootFile = "BOOT.BIN";
constexpr const char* kLibraryFile = "XR470LIB.BIN";
// The size is two length bytes, the one byte sent ahead of the boot code and room for 432 boot
// bytes: 2 + 1 + 432 = 435.
constexpr i64 kBootFileSize = 435;
constexpr u16 kMaxBootBytes = 432;

constexpr u32 kReadBytesCode = xr470::kReadBytes;
constexpr u32 kWriteBytesCode = xr470::kWriteBytes;

using xr470::kAbortByte;
using xr470::kOkWord;
using xr470::kStartWord;

// File error cause numbers of the messages.
constexpr int kCauseNotFound = 2;
constexpr int kCauseAccessDenied = 5;
constexpr int kCauseInvalidFile = 6;
constexpr int kCauseEndOfFile = 14;

// Shows the path and cause number, then throws. The loaders use the file right after their check,
// so this must not return to them.
[[noreturn]] void fileError(const std::string& path, int cause) {
    plat::messageBox(plat::formatMessageId(msgid::kDspFileError, {path, std::to_string(cause)}), plat::mb::Ok | plat::mb::IconExclamation);
    plat::throwId(msgid::kAdcInitFailed);
}

// A failed open gives just an empty pointer, so the cause is worked out afterwards: a file that
// exists is reported as access denied. The error_code form keeps exists() from throwing.
int openCause(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? kCauseAccessDenied : kCauseNotFound;
}

} // namespace

// The order matters: the counter frequency comes before Open because the waits of the boot take
// their limit from it, and the program directory must be known before LoadRippleTable builds its
// path. Open fills in the directory itself; the check after it serves BOARD_NONE, which opens no
// device and still gets a correction table and sample buffers.
CAdcXr470::CAdcXr470(i32 boardType) : CAdcBoard(boardType) {
    m_nStartGateMask = 1;
    if (boardType != BOARD_NONE && boardType != BOARD_XR470) plat::throwId(msgid::kAdcNotSupported);
    m_nCounterFrequency = plat::Clock::kFrequency;
    m_bStreaming = m_bRunning = 0;
    ValidateSettings();
    if (boardType == BOARD_XR470) Open();
    if (m_strProgramDir.empty()) m_strProgramDir = plat::programDirectory();
    LoadRippleTable();
    m_samplesA.assign(kBufferSamples, 0);
    m_samplesB.assign(kBufferSamples, 0);
}

CAdcXr470::~CAdcXr470() {
    // A board that stopped answering must not keep the program from ending.
    try {
        // Each call returns at once if its flag is clear. If Abort throws, DisableStream is
        // skipped, but the handle is still closed below.
        Abort();
        DisableStream();
    } catch (const plat::ErrorId&) {
    }
    CloseDevice();
}

// Clearing the flags along with the handle makes a later Abort or DisableStream return at once
// instead of addressing a closed device. A second call finds kInvalidDevice and closes nothing.
void CAdcXr470::CloseDevice() {
    if (m_hDevice != plat::kInvalidDevice) plat::closeDevice(m_hDevice);
    m_hDevice = plat::kInvalidDevice;
    m_bDeviceOpen = 0;
    m_bRunning = m_bStreaming = 0;
}

void CAdcXr470::Open() {
    if (m_bDeviceOpen) return;
    BeginOperation();
    if (m_strProgramDir.empty()) m_strProgramDir = plat::programDirectory();
    m_hDevice = plat::openDevice(kDeviceName);
    if (m_hDevice == plat::kInvalidDevice) plat::throwId(msgid::kAdcInitFailed);
    m_bDeviceOpen = 1;
    // When the constructor called Open, an exception means the destructor will not run, so the
    // handle has to be closed here before rethrowing.
    try {
        Boot();
    } catch (...) {
        // Not booted is not present: the factory keeps the board without hardware.
        CloseDevice();
        throw;
    }
}

// --- driver and registers -----------------------------------------------------------

void CAdcXr470::ReadBytes(u32 port, u8* buffer, u32 count) {
    plat::LeWriter rec;
    rec.u32v(port).u32v(count);
    u32 returned = 0;
    // The request holds the port and then the count. A transfer shorter than asked counts as a
    // failure even if the driver call succeeded, since the callers use the whole buffer.
    if (!plat::deviceIoControl(m_hDevice, kReadBytesCode, rec.bytes().data(), u32(rec.size()), buffer, count, &returned) ||
        returned != count)
        ShowAccessError(plat::lastDeviceError());
}

void CAdcXr470::WriteBytes(u32 port, const u8* buffer, u32 count) {
    plat::LeWriter rec;
    rec.u32v(port).u32v(count).raw(std::span<const u8>(buffer, count));
    u32 returned = 0;
    if (!plat::deviceIoControl(m_hDevice, kWriteBytesCode, rec.bytes().data(), u32(rec.size()), nullptr, 0, &returned))
        ShowAccessError(plat::lastDeviceError());
}

u8 CAdcXr470::ReadStatus() {
    u8 b = 0;
    ReadBytes(m_nStatusPort, &b, 1);
    return b;
}

// Control and status share port 0 by default, so reading the port back yields the status.
// m_nControl therefore keeps the last value written, and the two pulse methods build on it.
void CAdcXr470::WriteControl(u8 value) {
    m_nControl = value;
    WriteBytes(m_nControlPort, &value, 1);
}

// Drives bit 3 low and then high, leaving it high; m_nControl is not changed. With the value 9
// that booting leaves, the writes are 0x01 and 0x09.
void CAdcXr470::PulseBit3() {
    const u8 off = u8(m_nControl & ~0x08), on = u8(m_nControl | 0x08);
    WriteBytes(m_nControlPort, &off, 1);
    WriteBytes(m_nControlPort, &on, 1);
}

// The opposite polarity to PulseBit3: bit 2 goes high and is left low. From a control value of 9
// the writes are 0x0D and 0x09.
void CAdcXr470::PulseBit2() {
    const u8 on = u8(m_nControl | 0x04), off = u8(m_nControl & ~0x04);
    WriteBytes(m_nControlPort, &on, 1);
    WriteBytes(m_nControlPort, &off, 1);
}

// Five seconds in counter ticks, capped at 32 bits because the callers compare it with 32-bit
// differences. A 10 MHz counter would give 50,000,000.
u32 CAdcXr470::RegisterWaitLimit() const {
    return u32(std::min<i64>(m_nCounterFrequency * 5, i64(UINT32_MAX)));
}

void CAdcXr470::WaitStatus(u8 mask, bool set) {
    const u32 limit = RegisterWaitLimit();
    // The low 32 bits are enough: the unsigned difference stays right across a wrap. A start of
    // 0xFFFFFFF0 and a reading of 0x10 give 0x20 ticks.
    const u32 start = u32(plat::Clock::counter());
    while (((ReadStatus() & mask) != 0) != set) {
        if (u32(u32(plat::Clock::counter()) - start) > limit) plat::throwId(msgid::kAdcTimeout);
        WaitMicroseconds(50);
    }
}

void CAdcXr470::SendByte(u8 value) {
    WaitStatus(xr470::kStatusCommandFree, true);
    WriteBytes(m_nCommandPort, &value, 1);
}

void CAdcXr470::SendWord(u16 value) {
    // The low byte goes first, so 0x1234 is sent as 0x34, 0x12. SendByte waits for the command
    // port before each of them.
    SendByte(u8(value));
    SendByte(u8(value >> 8));
}

void CAdcXr470::SendLong(u32 value) {
    for (int i = 0; i < 4; ++i) SendByte(u8(value >> (8 * i)));
}

u8 CAdcXr470::ReceiveByte() {
    WaitStatus(xr470::kStatusReply, true);
    u8 b = 0;
    ReadBytes(m_nCommandPort, &b, 1);
    return b;
}

u16 CAdcXr470::ReceiveWord() {
    // One wait covers both bytes, which are then read in a single request; ReceiveLong waits for
    // each of its four bytes instead.
    WaitStatus(xr470::kStatusReply, true);
    u8 b[2] = {0, 0};
    ReadBytes(m_nCommandPort, b, 2);
    return plat::getLe16(b);
}

u32 CAdcXr470::ReceiveLong() {
    u32 v = 0;
    for (int i = 0; i < 4; ++i) v |= u32(ReceiveByte()) << (8 * i);
    return v;
}

void CAdcXr470::WriteDataByte(u8 value) {
    WaitStatus(xr470::kStatusDataFull, false);
    WriteBytes(m_nDataPort, &value, 1);
}

u8 CAdcXr470::ReadDataByte() {
    WaitStatus(xr470::kStatusFifoLow, false);
    u8 b = 0;
    ReadBytes(m_nDataPort, &b, 1);
    return b;
}

void CAdcXr470::ReadDataWords(i32 count, i16* buffer) {
    // The block streams in at the sample rate: allow its duration and 5 s.
    const double rate = m_fSampleRate > 0 ? double(m_fSampleRate) : 1.0;
    // The block's own duration has to be added because it can exceed the 5 s allowance: 8192
    // samples at 1280 Hz take 6.4 s. The fallback rate of 1.0 avoids a division by zero before a
    // rate is set.
    const i64 blockTicks = i64(double(m_nSampleCount) / rate * double(m_nCounterFrequency));
    const u32 limit = u32(std::min<i64>(blockTicks + i64(RegisterWaitLimit()), i64(UINT32_MAX)));
    const u32 start = u32(plat::Clock::counter());
    std::vector<u8> bytes;
    i32 done = 0;
    while (done < count) {
        u8 flags = 0;
        ReadBytes(m_nCommandPort, &flags, 1);
        const u8 status = ReadStatus();
        i32 n = 0;
        // With status bit 1 clear, one chunk of the size the board gave in Handshake is read, cut
        // to what is still wanted: 1200 words in chunks of 512 arrive as 512, 512 and 176.
        // Otherwise the remainder is read in one request, once both bits tested below are set.
        if ((status & 0x02) == 0) n = std::min(count - done, i32(std::max<u16>(m_nChunkWords, 1)));
        else if ((flags & 0x08) && (status & 0x01)) n = count - done;
        if (n > 0) {
            bytes.resize(size_t(n) * 2);
            ReadBytes(m_nDataPort, bytes.data(), u32(bytes.size()));
            for (i32 i = 0; i < n; ++i) buffer[done + i] = i16(plat::getLe16(&bytes[size_t(i) * 2]));
            done += n;
        } else {
            // The limit runs from the start of the call, not from the last chunk, and is tested
            // just in passes that read nothing.
            if (u32(u32(plat::Clock::counter()) - start) > limit) plat::throwId(msgid::kAdcTimeout);
            WaitMicroseconds(50);   // the FIFO fills at the sample rate
        }
    }
}

// --- commands ------------------------------------------------------------------------

void CAdcXr470::SendCommand(u16 code) {
    // Stale reply words first.
    const u32 limit = RegisterWaitLimit();
    const u32 start = u32(plat::Clock::counter());
    for (;;) {
        u8 b[2] = {0, 0};
        ReadBytes(m_nCommandPort, b, 2);
        // A zero word is taken to mean that no reply is left. Without this draining, an old reply
        // would be taken for the echo checked below.
        if (plat::getLe16(b) == 0) break;
        if (u32(u32(plat::Clock::counter()) - start) > limit) plat::throwId(msgid::kAdcTimeout);
    }
    SendWord(code);
    const u16 echo = ReceiveWord();
    // A board that answers another command is out of step with the host:
    // what follows would be misread, so the command fails.
    if (echo != code) plat::throwId(msgid::kAdcInitFailed);
    m_bCommandAccepted = 1;
}

// --- boot -------------------------------------------------------------------------------

void CAdcXr470::Boot() {
    // Boot resets the control register, checks the FIFO and loader bits, loads the boot code, then
    // the library, and shakes hands. Commands follow last, because they need echoes from the
    // started firmware.
    WriteControl(0);
    if ((ReadStatus() & xr470::kStatusFifoLow) == 0) plat::throwId(msgid::kAdcCannotInit);   // a powered-on FIFO is empty
    WriteControl(8);
    u8 dropped = 0;
    ReadBytes(m_nCommandPort, &dropped, 1);
    bool ok = (ReadStatus() & xr470::kStatusLoader) != 0;
    // The && chain stops at the first step that returns false. Missing or truncated files do not
    // come back here: fileError throws straight out of Boot, and Open closes the device.
    ok = ok && LoadBootCode();
    ok = ok && LoadLibrary();
    ok = ok && Handshake();
    m_bCommandAccepted = ok ? 1 : 0;
    if (!ok) {
        // A board that did not boot cannot be used: say so rather than go on
        // with a board that will never answer.
        WriteControl(0);
        plat::throwId(msgid::kAdcCannotInit);
    }
    SendCommand(kCmdPortSetup);
    SendByte(0x9B);
}

bool CAdcXr470::LoadBootCode() {
    const std::string path = FilePath(kBootFile);
    std::shared_ptr<plat::BinaryFile> file = plat::BinaryFile::open(path, plat::BinaryFile::Mode::Read);
    if (!file) fileError(path, openCause(path));
    if (file->size() != kBootFileSize) return false;
    std::vector<u8> image(static_cast<size_t>(kBootFileSize), 0);
    if (file->read(image.data(), image.size()) != image.size()) fileError(path, kCauseEndOfFile);
    // The length counts the bytes from offset 3 on, without image[2]. At the maximum of 432 the
    // last index read is 3 + 431 = 434, the end of the image.
    const u16 n = plat::getLe16(image.data());
    if (n > kMaxBootBytes) return false;   // more boot bytes than the image holds
    if ((ReadStatus() & xr470::kStatusLoader) == 0) return false;
    // This byte goes out while the loader bit is set and must clear it. If the bit stays set, the
    // rest of the code is not sent.
    WriteDataByte(image[2]);
    if ((ReadStatus() & xr470::kStatusLoader) != 0) return false;
    WriteControl(0x0A);
    for (u16 i = 0; i < n; ++i) WriteDataByte(image[3 + size_t(i)]);
    WriteControl(9);
    return true;
}

bool CAdcXr470::LoadLibrary() {
    const std::string path = FilePath(kLibraryFile);
    std::shared_ptr<plat::BinaryFile> file = plat::BinaryFile::open(path, plat::BinaryFile::Mode::Read);
    if (!file) fileError(path, openCause(path));
    std::vector<u8> data;
    for (;;) {
        u8 head[10];
        if (file->read(head, 2) != 2) fileError(path, kCauseEndOfFile);
        const i16 type = i16(plat::getLe16(head));
        // The type is sent before it is tested, so the closing 0 reaches the board too.
        SendWord(u16(type));
        if (type == 0) break;
        if (file->read(head + 2, 8) != 8) fileError(path, kCauseEndOfFile);
        const u32 address = plat::getLe32(head + 2);
        const u32 count = plat::getLe32(head + 6);
        // Positive types carry three bytes per item, negative ones two. The product is 64-bit so
        // that a huge count cannot wrap past the limit: 0x80000000 items of two bytes would be 0
        // in 32 bits. The limit also keeps count within the 16 bits sent below, at most 6144.
        const u64 bytes = u64(count) * (type > 0 ? 3u : 2u);
        if (bytes > kMaxLibraryRecordBytes) fileError(path, kCauseInvalidFile);
        data.resize(size_t(bytes));
        if (bytes && file->read(data.data(), data.size()) != data.size()) fileError(path, kCauseEndOfFile);
        SendWord(u16(address));
        SendWord(u16(count));
        for (u8 b : data) SendByte(b);
    }
    return true;
}

bool CAdcXr470::Handshake() {
    if (ReceiveWord() != kOkWord) return false;
    m_nChunkBytes = ReceiveWord();
    m_nChunkWords = u16(m_nChunkBytes / 2);
    if (m_nChunkWords == 0) return false;   // the FIFO could never be read
    const u32 limit = RegisterWaitLimit();
    const u32 start = u32(plat::Clock::counter());
    // Empties the FIFO before the start word. ReadDataByte limits the wait for one byte; the check
    // in the loop limits the draining as a whole.
    while ((ReadStatus() & 0x01) == 0) {
        ReadDataByte();
        if (u32(u32(plat::Clock::counter()) - start) > limit) plat::throwId(msgid::kAdcTimeout);
    }
    PulseBit3();
    SendWord(kStartWord);
    return true;
}

// --- stream -------------------------------------------------------------------------------

void CAdcXr470::StartStream() {
    // Streaming and running are separate states. Abort clears just the second, so the next block
    // needs kCmdStart alone.
    if (!m_bStreaming) {
        SendCommand(kCmdStreamOn);
        m_bStreaming = 1;
    }
    if (!m_bRunning) {
        SendCommand(kCmdStart);
        m_bRunning = 1;
    }
}

void CAdcXr470::DisableStream() {
    if (!m_bStreaming) return;
    SendCommand(kCmdStreamOff);
    // Cleared after the echo has arrived, so a command that fails leaves the flag set and a later
    // call tries again.
    m_bStreaming = 0;
}

void CAdcXr470::Abort() {
    if (!m_bRunning) return;
    SendByte(kAbortByte);
    PulseBit2();
    const u32 limit = RegisterWaitLimit();
    const u32 start = u32(plat::Clock::counter());
    for (;;) {
        // While waiting for the abort byte to come back, the loop also discards queued samples and
        // any other reply bytes.
        const u8 status = ReadStatus();
        if (status & 0x08) {
            u8 b = 0;
            ReadBytes(m_nCommandPort, &b, 1);
            if (b == kAbortByte) break;
        } else if ((status & 0x01) == 0) {
            u8 b = 0;
            ReadBytes(m_nDataPort, &b, 1);
        }
        if (u32(u32(plat::Clock::counter()) - start) > limit) {
            // Clearing the flag before throwing keeps later calls, such as the one in the
            // destructor, from waiting for the same board again.
            m_bRunning = 0;
            plat::throwId(msgid::kAdcTimeout);
        }
    }
    PulseBit3();
    m_bRunning = 0;
}

u32 CAdcXr470::ReadLevelRegister() {
    SendCommand(kCmdReadLevel);
    return ReceiveLong();
}

void CAdcXr470::WriteLevelRegister(u32 value) {
    SendCommand(kCmdWriteLevel);
    SendLong(value);
}
