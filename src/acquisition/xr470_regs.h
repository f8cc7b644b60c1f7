#pragma once
// The XR470's register map: the driver's control codes, the bits of the
// status and control registers, the boot handshake bytes and the command
// words of the board's firmware. The board class and the simulated board
// both take them from here, so the two cannot drift apart.
#include "platform/base/types.h"

namespace xr470 {

inline constexpr const char* kDeviceName = "\\\\.\\XR470Dev";
// I/O control codes of the driver.
inline constexpr u32 kReadBytes = 0x9C606880, kReadWords = 0x9C606884;
inline constexpr u32 kWriteBytes = 0x9C60A8C0, kWriteWords = 0x9C60A8C4;

// Status register bits (port 0 read).
inline constexpr u8 kStatusCommandFree = 0x80;   // the command register takes a byte
inline constexpr u8 kStatusDataFull = 0x40;      // the data register holds a byte
inline constexpr u8 kStatusLoader = 0x10;        // the boot loader waits for its code
inline constexpr u8 kStatusReply = 0x08;         // reply bytes wait on the command port
inline constexpr u8 kStatusFifoLow = 0x01;       // the FIFO holds less than one chunk

// Boot handshake: the firmware answers "OK", the host starts it with "ST".
inline constexpr u8 kAbortByte = 0x88;
inline constexpr u16 kOkWord = 0x4F4B;      // bytes 0x4B 0x4F
inline constexpr u16 kStartWord = 0x5354;   // bytes 0x54 0x53

// Command words of the firmware.
enum Command : u16 {
    kCmdLines = 0x0400,
    kCmdMode = 0x0810,
    kCmdWriteLevel = 0x1000,
    kCmdReadLevel = 0x1001,
    kCmdTrigger = 0x1100,
    kCmdSampling = 0x1101,
    kCmdGain = 0x1200,
    kCmdFilter = 0x1700,
    kCmdStart = 0x2000,
    kCmdStreamOn = 0x2010,
    kCmdStreamOff = 0x2020,
    kCmdPortSetup = 0x7000,
    kCmdOutputs = 0x7001,
    kCmdInputs = 0x7002,
};

} // namespace xr470
