#pragma once
// The D/A board's register map: the driver's control codes and the offset
// binary of its outputs. The board class and the simulated board both take
// them from here, so the two cannot drift apart.
#include "platform/base/types.h"

namespace dac {

inline constexpr const char* kDeviceName = "\\\\.\\DacDev";
// I/O control codes: u32 port followed by a u8, u16 or u32 value.
inline constexpr u32 kWriteByte = 0x9C50A040, kWriteWord = 0x9C50A044, kWriteDword = 0x9C50A048;
// Output count 0 is written as this offset.
inline constexpr i32 kOffset = 0x8000;

} // namespace dac
