#pragma once
// CDacBoard: the optional output board of the two scanner mirrors (X and Y,
// 16 bits each). Which board is present is machine configuration
// ("Computer Hardware": DAC_Active, DAC_Board). The stand-alone board is
// reached through the driver "\\.\DacDev"; with the acquisition board's own
// scanner outputs this object only records the choice and beam positioning
// sends the positions to the acquisition board instead.
//
// Positions are signed counts (-32768..32767, 0 the rest position); the board
// takes offset binary (count + 0x8000), both axes in one 32-bit write to
// port 0: X in the low half, Y in the high half.
#include <span>
#include <utility>
#include <vector>

#include "acquisition/dac_regs.h"
#include "platform/base/types.h"
#include "platform/devices/driver.h"

class CDacBoard {
public:
    enum : i32 { kTypeNone = 0, kTypeCioDac02 = 1, kTypePc430 = 2 };

    // I/O control codes of the driver by size letter.
    static constexpr u32 kIoctlWriteByte = dac::kWriteByte;     // 'b': u32 port, u8 value (5 bytes)
    static constexpr u32 kIoctlWriteWord = dac::kWriteWord;     // 'w' and others: u32 port, u16 value (6 bytes)
    static constexpr u32 kIoctlWriteDword = dac::kWriteDword;   // 'd': u32 port, u32 value (8 bytes)
    static constexpr const char* kDeviceName = dac::kDeviceName;

    // Reads the configuration; for the stand-alone board opens the device and
    // sets both outputs to mid-scale. Throws plat::ErrorId 5013 when the
    // device cannot be opened.
    CDacBoard();
    ~CDacBoard();
    CDacBoard(const CDacBoard&) = delete;
    CDacBoard& operator=(const CDacBoard&) = delete;

    // One beam position (signed counts) on both outputs: 1, or 0 after a
    // reported failure.
    int Output(int x, int y);
    // Beam positions one after the other, one write each, as Output writes
    // them; a failed write ends the path (one message). 1, or 0 after the
    // reported failure.
    int OutputPath(std::span<const std::pair<int, int>> positions);
    // The packing step of Output.
    int WriteXY(int x, int y);
    // One device write; 1 on success or without a board, 0 after a reported
    // failure (message 6017 with the system error code).
    int WritePort(u32 port, u32 value, char size);
    // Mid-scale on both axes, then closes the device (when open).
    void Close();

    // Read directly by beam positioning to choose the output path.
    i32 m_nType = kTypeNone;
    plat::DeviceHandle m_hDevice = plat::kInvalidDevice;

private:
    std::vector<u8> m_records;   // OutputPath's writes, kept for the next path
};
