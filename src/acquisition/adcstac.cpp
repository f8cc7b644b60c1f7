// PC430: construction, driver access, reset and command handshakes, the
// DSP program and FIR coefficient loaders.
#include "acquisition/adcstac.h"

#include <algorithm>
#include <cstring>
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

using pc430::kDeviceName;
// Opens the board through its driver, boots the DSP and provides the transfers the rest of the
// class is built on. InitBoard fixes the order: ports, memory size, program load, reset, identity
// check, startup command, then the first Configure. ReadDspBlock and WriteDspBlock report a driver
// failure in a message and return normally, while failed boot steps and time-outs throw.
// SendCommand waits for the DSP to finish; PostCommand returns at once and leaves the waiting to
// the caller.
constexpr const char* kProgramFile = "dspc30_1.out";
constexpr const char* kFirHeader = "KESTRIN FIR-Coefficients: ";

using pc430::kReadMemory;
using pc430::kWriteMemory;
using pc430::kWritePort16;
using pc430::kWritePort32;
using pc430::kWritePort8;

// Words per block transfer of the loaders.
constexpr u32 kLoadChunk = 0x10000;

// The cause number of a file that cannot be opened, as the file errors of
// the messages count them: 2 not found, 5 access denied.
int openCause(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? 5 : 2;
}
constexpr int kCauseEndOfFile = 14;

void showFileError(int id, const std::string& path, int cause) {
    plat::messageBox(plat::formatMessageId(id, {path, std::to_string(cause)}), plat::mb::Ok);
}

} // namespace

// The raw buffers get their full size once, which is why later reads cap their counts at
// kRawWords. The counter frequency has to be set before InitBoard, because Configure turns trigger
// waiting times into ticks with it.
CAdcPc430::CAdcPc430(i32 boardType) : CAdcBoard(boardType) {
    m_nStartGateMask = 0x80;
    m_rawA.assign(kRawWords, 0);
    m_rawB.assign(kRawWords, 0);
    if (boardType != BOARD_NONE && boardType != BOARD_PC430) plat::throwId(msgid::kAdcNotSupported);
    m_nCounterFrequency = plat::Clock::kFrequency;
    ValidateSettings();
    if (boardType != BOARD_NONE) InitBoard();
}

// The two port writes need the open handle, so they come before CloseDevice. After an exception in
// the constructor this destructor does not run, so InitBoard has to close the handle itself.
CAdcPc430::~CAdcPc430() {
    if (m_hDevice != plat::kInvalidDevice) {
        WritePort(m_nAuxPort, 0, 'b');
        WritePort(m_nControlPort, m_nControlRun, 'b');
        CloseDevice();
    }
}

void CAdcPc430::CloseDevice() {
    if (m_hDevice != plat::kInvalidDevice) plat::closeDevice(m_hDevice);
    m_hDevice = plat::kInvalidDevice;
    m_bDeviceOpen = 0;
}

void CAdcPc430::InitBoard() {
    if (m_bDeviceOpen) return;
    BeginOperation();
    // The files live next to the program (a directory set beforehand is kept).
    if (m_strProgramDir.empty()) m_strProgramDir = plat::programDirectory();
    m_hDevice = plat::openDevice(kDeviceName);
    if (m_hDevice == plat::kInvalidDevice) plat::throwId(msgid::kAdcInitFailed);
    try {
        if (!WritePort(m_nControlPort, m_nControlRun, 'b') || !WritePort(m_nAuxPort, m_nAuxStart, 'b'))
            plat::throwId(msgid::kAdcInitFailed);
        // The size has to be known before it is reported to the DSP and before LoadDspProgram
        // checks sections against it. Probing also overwrites memory words, so it must not follow
        // the load.
        ProbeMemory();
        // The size is held in bytes and passed in 32-bit words: 0x80000 becomes 0x20000.
        WriteDspWord(kWordMemory, u32(m_nMemorySize) / 4);
        WriteDspWord(kWordError, 0);
        if (ReadDspWord(kWordError) != 0) plat::throwId(msgid::kAdcCannotInit);
        LoadDspProgram();
        ResetDsp();
        if (ReadDspWord(kWordIdentity) != kProgramIdentity) plat::throwId(msgid::kAdcProgramInvalid);
        WriteDspWord(kWordStartup, 2);
        SendCommand(kCmdStartup);
        WriteDigitalOutputs(0);
        Configure();
    } catch (...) {
        // A board that failed to boot keeps no handle: the factory goes on
        // with the board without hardware.
        CloseDevice();
        throw;
    }
    // Set last, so a failed boot can be tried again. WriteDigitalOutputs and Configure test
    // m_hDevice instead and therefore work before this point.
    m_bDeviceOpen = 1;
}

u32 CAdcPc430::ReadDspWord(u32 address) {
    u32 value = 0;
    ReadDspBlock(address, &value, 1);
    return value;
}

void CAdcPc430::WriteDspWord(u32 address, u32 value) { WriteDspBlock(address, &value, 1); }

// Sends address and count as an 8-byte record and expects count * 4 bytes back; 3 words need a
// 12-byte reply. Null or a count below 1 shows a message and leaves the buffer as it was.
void CAdcPc430::ReadDspBlock(u32 address, u32* buffer, i32 count) {
    if (!buffer || count < 1) {
        plat::messageBoxId(msgid::kDriverInvalidParameter, plat::mb::Ok);
        return;
    }
    // Status polls read single words many times a point: the record and
    // the reply use no heap. The little-endian words arrive in the caller's
    // buffer and are turned into numbers in place.
    u8 rec[8];
    plat::putLe32(rec, address);
    plat::putLe32(rec + 4, u32(count));
    const std::span<u8> out(reinterpret_cast<u8*>(buffer), size_t(count) * 4);
    u32 returned = 0;
    if (!plat::deviceIoControl(m_hDevice, kReadMemory, rec, out, &returned) || returned < out.size()) {
        ShowAccessError(plat::lastDeviceError());
        // A short reply counts as a failure too. The whole buffer is zeroed, so the caller does
        // not get a mix of new and old words.
        std::fill(buffer, buffer + count, 0u);
        return;
    }
    for (i32 i = 0; i < count; ++i) buffer[i] = plat::getLe32(&out[size_t(i) * 4]);
}

void CAdcPc430::WriteDspBlock(u32 address, const u32* buffer, i32 count) {
    if (!buffer || count < 1) {
        plat::messageBoxId(msgid::kDriverInvalidParameter, plat::mb::Ok);
        return;
    }
    // The data travel inside the record, behind address and count.
    plat::LeWriter rec;
    rec.u32v(address).u32v(u32(count));
    for (i32 i = 0; i < count; ++i) rec.u32v(buffer[i]);
    u32 returned = 0;
    // A write expects no reply, so returned bytes count as a failure just like a refused call.
    if (!plat::deviceIoControl(m_hDevice, kWriteMemory, rec.span(), {}, &returned) || returned != 0)
        ShowAccessError(plat::lastDeviceError());
}

// Builds a record of the port followed by the value cut to its width: 5 bytes for 'b', 8 for 'd',
// 6 otherwise. The control code has to match that width.
i32 CAdcPc430::WritePort(u32 port, u32 value, char size) {
    plat::LeWriter rec;
    rec.u32v(port);
    u32 code;
    if (size == 'b') {
        code = kWritePort8;
        rec.u8v(u8(value));
    } else if (size == 'd') {
        code = kWritePort32;
        rec.u32v(value);
    } else {
        code = kWritePort16;
        rec.u16v(u16(value));
    }
    u32 returned = 0;
    if (!plat::deviceIoControl(m_hDevice, code, rec.span(), {}, &returned)) {
        ShowAccessError(plat::lastDeviceError());
        return 0;
    }
    return 1;
}

// The busy check keeps a new command from overwriting one still being worked on. Parameter words
// have to be written before the call, since the DSP may act as soon as the command word arrives.
i32 CAdcPc430::SendCommand(u32 command) {
    if (ReadDspWord(kWordBusy) != 0) return 0;
    WriteDspWord(kWordCommand, command);
    WaitWhileBusy();
    return 1;
}

void CAdcPc430::PostCommand(u32 command) { WriteDspWord(kWordCommand, command); }

// With 5000 busy polls the limit is 20000 rounds of 250 microseconds, about 5 s plus the time of
// the reads. Without a device it returns at once.
void CAdcPc430::WaitWhileBusy() {
    if (m_hDevice == plat::kInvalidDevice) return;
    const i32 limit = 4 * m_nBusyPolls;
    for (i32 polls = 0; ReadDspWord(kWordBusy) != 0; ++polls) {
        if (polls >= limit) plat::throwId(msgid::kAdcTimeout);
        WaitMicroseconds(250);
    }
}

i32 CAdcPc430::CheckDspError() {
    try {
        WaitWhileBusy();
    } catch (const plat::ErrorId& e) {
        if (e.id() != msgid::kAdcTimeout) throw;
        plat::messageBoxId(msgid::kAdcTimeoutTerminate, plat::mb::Ok | plat::mb::IconStop);
        plat::requestQuit(0);
        return 1;
    }
    const u32 error = ReadDspWord(kWordError);
    if (error == 0) return 0;
    // Codes 1 to 4 map to consecutive texts, so 3 takes kDspFirstError + 2; other codes share one
    // text. The error word itself stays set.
    const int textId = error >= 1 && error <= 4 ? msgid::kDspFirstError + int(error - 1) : msgid::kDspUndefinedError;
    plat::messageBox(plat::formatMessageId(msgid::kAdcInitError, {plat::loadString(textId)}), plat::mb::Ok | plat::mb::IconExclamation);
    return 1;
}

void CAdcPc430::ResetDsp() {
    if (m_hDevice == plat::kInvalidDevice) return;
    // The complement, 0 for the default value, is written before the reset, so the polls below
    // cannot take a leftover handshake for the new one.
    WriteDspWord(kWordHandshake, ~m_nHandshakeValue);
    if (!WritePort(m_nControlPort, m_nResetBits | m_nControlBase | m_nControlRun, 'b') ||
        !WritePort(m_nControlPort, m_nResetRelease | m_nControlBase, 'b'))
        plat::throwId(msgid::kAdcInitFailed);
    for (i32 i = 0; i < m_nResetPolls; ++i) {
        WaitMicroseconds(1000);
        if (ReadDspWord(kWordHandshake) == m_nHandshakeValue) return;
    }
    plat::throwId(msgid::kAdcTimeout);
}

void CAdcPc430::ProbeMemory() {
    m_nMemorySize = 0x80000;
    struct Probe {
        u32 word;
        i32 size;
    };
    // Each probe address is the last word of its size: 0x3FFFF is word 0x40000 - 1, and 0x40000
    // words are 0x100000 bytes. The sizes rise, so the largest that answers wins; if none does,
    // 0x80000 stays.
    for (const Probe p : {Probe{0x3FFFF, 0x100000}, Probe{0x7FFFF, 0x200000}, Probe{0x1FFFFF, 0x800000}}) {
        WriteDspWord(p.word, 1);
        if (ReadDspWord(p.word) == 1) m_nMemorySize = p.size;
    }
}

// Reads the file strictly forward: 20-byte header, optional header, 40 bytes per section header,
// then raw data. Nothing seeks, so the data of the loaded sections must follow each other in the
// order of their headers.
void CAdcPc430::LoadDspProgram() {
    if (m_nBoardType != BOARD_PC430) plat::throwId(msgid::kAdcProgramInvalid);
    const std::string path = plat::joinPath(m_strProgramDir, kProgramFile);
    std::shared_ptr<plat::BinaryFile> file = plat::BinaryFile::open(path, plat::BinaryFile::Mode::Read);
    if (!file) {
        showFileError(msgid::kDspFileError, path, openCause(path));
        plat::throwId(msgid::kAdcInitFailed);
    }
    const i64 fileSize = file->size();
    // Every read must deliver what it asked for, and every section must fit
    // into the file and into the board's memory: a damaged program is not
    // loaded, it is refused as not valid.
    auto readExact = [&](void* data, size_t size) {
        if (file->read(data, size) != size) plat::throwId(msgid::kAdcProgramInvalid);
    };
    u8 header[20];
    readExact(header, sizeof header);
    if (plat::getLe16(header) != m_nProgramMagic) plat::throwId(msgid::kAdcProgramInvalid);
    const u16 sections = plat::getLe16(header + 2);
    // The optional header is skipped by the size it states (28 for the TI
    // tools); a fixed 28 would misplace every section header behind it.
    if (const u16 optionalSize = plat::getLe16(header + 16); optionalSize != 0) {
        std::vector<u8> optional(optionalSize);
        readExact(optional.data(), optional.size());
    }
    std::vector<u8> headers(size_t(sections) * 40);
    if (!headers.empty()) readExact(headers.data(), headers.size());
    i64 rawLeft = fileSize - file->tell();
    std::vector<u8> bytes;
    std::vector<u32> words;
    for (u16 s = 0; s < sections; ++s) {
        const u8* h = &headers[size_t(s) * 40];
        const u32 address = plat::getLe32(h + 8);
        const u32 size = plat::getLe32(h + 16);
        const u32 flags = plat::getLe16(h + 36);
        const bool skipped = std::find(std::begin(m_skippedSections), std::end(m_skippedSections), flags) !=
                             std::end(m_skippedSections);
        if (size == 0 || skipped) continue;
        // The 64-bit product matters: 0x40000000 words times 4 would wrap to 0 in 32 bits and pass
        // the file check.
        if (i64(size) * 4 > rawLeft || u64(address) + size > u64(u32(m_nMemorySize))) plat::throwId(msgid::kAdcProgramInvalid);
        rawLeft -= i64(size) * 4;
        for (u32 done = 0; done < size;) {
            // A section of 0x12000 words goes over as 0x10000 and then 0x2000.
            const u32 n = std::min(size - done, kLoadChunk);
            bytes.resize(size_t(n) * 4);
            readExact(bytes.data(), bytes.size());
            words.resize(n);
            for (u32 i = 0; i < n; ++i) words[i] = plat::getLe32(&bytes[size_t(i) * 4]);
            WriteDspBlock(address + done, words.data(), i32(n));
            done += n;
        }
    }
    file->close();
}

// Sets m_nFirLength, which WriteTriggerAndGains uses for the trigger offset, so it has to run
// first. Oversampling 1 needs no file: the length is 1 and no coefficients are written.
void CAdcPc430::LoadFirCoefficients() {
    const i32 oversampling = m_fastScan.m_bOn ? m_fastScan.m_nOversampling : m_nOversampling;
    if (oversampling == 1) {
        m_nFirLength = 1;
        WriteDspWord(kWordFirLength, 1);
        return;
    }
    const std::string path = plat::joinPath(m_strProgramDir, oversampling == 2 ? "tavfir2.bin" : "tavfir4.bin");
    std::shared_ptr<plat::BinaryFile> file = plat::BinaryFile::open(path, plat::BinaryFile::Mode::Read);
    if (!file) {
        showFileError(msgid::kFirFileError, path, openCause(path));
        plat::throwId(msgid::kAdcInitFailed);
    }
    u8 head[32];
    if (file->read(head, 30) != 30 || std::memcmp(head, kFirHeader, 26) != 0) plat::throwId(msgid::kFirLoadFailed);
    if (file->read(head + 30, 2) != 2) plat::throwId(msgid::kFirLoadFailed);
    const u16 n = plat::getLe16(head + 30);
    if (n == 0 || n > kMaxFirLength || n % 2 == 0) plat::throwId(msgid::kFirLoadFailed);
    // The count must account for the whole file: 501 coefficients need 501 * 4 + 32 = 2036 bytes,
    // and extra bytes are refused as well.
    if (file->size() != i64(n) * 4 + 32) plat::throwId(msgid::kFirLoadFailed);
    std::vector<u8> bytes(size_t(n) * 4);
    if (file->read(bytes.data(), bytes.size()) != bytes.size()) {
        showFileError(msgid::kFirFileError, path, kCauseEndOfFile);
        plat::throwId(msgid::kAdcInitFailed);
    }
    std::vector<u32> words(n);
    for (u16 i = 0; i < n; ++i) words[i] = plat::getLe32(&bytes[size_t(i) * 4]);
    m_nFirLength = n;
    WriteDspBlock(kWordFir, words.data(), n);
    WriteDspWord(kWordFirLength, n);
}
