#pragma once
// The PC430's register map: the driver's control codes, the DSP mailbox
// words, the command words of the board's DSP program and the control word
// of the lock-in capture. The board class and the simulated board both take
// them from here, so the two cannot drift apart.
#include "platform/base/types.h"

namespace pc430 {

inline constexpr const char* kDeviceName = "\\\\.\\PC430Dev";
// I/O control codes of the driver.
inline constexpr u32 kReadPort8 = 0x9C406400, kReadPort16 = 0x9C406404, kReadPort32 = 0x9C406408;
inline constexpr u32 kWritePort8 = 0x9C40A440, kWritePort16 = 0x9C40A444, kWritePort32 = 0x9C40A448;
inline constexpr u32 kReadMemory = 0x9C406488, kWriteMemory = 0x9C40A4C8;

// Mailbox words in DSP memory.
enum Word : u32 {
    kWordIdentity = 0x4C0,
    kWordHandshake = 0x4C1,
    kDisplacementFlag = 0x4C3,
    kBoundaryWords = 0x4E6,
    kWordFir = 0x600,   // first of the FIR coefficients
    kWordBusy = 0x6C0,
    kWordError = 0x6C1,
    kWordCommand = 0x6C2,
    kOversampling = 0x6C3,
    kSamples = 0x6C4,
    kRate = 0x6C5,
    kPretrigger = 0x6C6,
    kWindowFlagA = 0x6C7,
    kWindowFlagB = 0x6C8,
    kDspFft = 0x6C9,
    kPretriggerOffset = 0x6CA,
    kControl = 0x6CB,
    kZero = 0x6CC,
    kLevel = 0x6CD,
    kTimeReady = 0x6CE,
    kSpectraReady = 0x6CF,
    kTimeAddrA = 0x6D0,
    kTimeAddrB = 0x6D1,
    kSpecAddrA = 0x6D2,
    kSpecAddrB = 0x6D3,
    kChannels = 0x6D4,
    kWindowAddrA = 0x6D5,
    kWindowAddrB = 0x6D6,
    kOverloadA = 0x6D7,
    kOverloadB = 0x6D8,
    kDataReady = 0x6DA,
    kSingleA = 0x6DB,
    kSingleB = 0x6DC,
    kBeam = 0x6DD,
    kWordStartup = 0x6DE,
    kInputs = 0x6DF,
    kOutputs = 0x6E0,
    kWordMemory = 0x6E1,
    kTriggerState = 0x6E2,
    kWordFirLength = 0x6E3,
    kPulseWord = 0x6E4,
    kPulsesPerCycle = 0x6E5,
};

// Command words written to kWordCommand.
enum Command : u32 {
    kCmdConfigure = 1,
    kCmdStart = 2,
    kCmdStartTriggered = 3,
    kCmdWindow = 5,        // the window coefficients are in their buffers
    kCmdStartup = 7,
    kCmdBeam = 10,
    kCmdReadInputs = 0x15,
    kCmdWriteOutputs = 0x16,
};

// What the DSP program puts at kWordIdentity once it runs.
inline constexpr u32 kProgramIdentity = 0x208;
// The control word of the lock-in capture.
inline constexpr u32 kLockInCapture = 0x1011;

} // namespace pc430
