/*
 * Drives the two mirror outputs through a device driver and turns output calls into successful
 * no-ops when no board is configured. The constructor picks the board type from the settings and
 * opens the device for one of the types only. A single position passes through Output, WriteXY and
 * WritePort, while a path is packed into one buffer and handed over in one call. Both routes share
 * packXY and the same failure message.
 */
#include "acquisition/dacboard.h"

#include <string>

#include "acquisition/acq_msg_ids.h"
#include "common/regsettings.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/devices/lebytes.h"
#include "platform/base/ui_services.h"

CDacBoard::CDacBoard() {
    const int active = CRegSettings::GetRegInt("Computer Hardware", "DAC_Active", 0, false);
    const std::string board = CRegSettings::GetRegString("Computer Hardware", "DAC_Board", "DA_NONE", false);
    // Tested before the board names, so an unknown name on an inactive board raises no message.
    if (board == "DA_NONE" || active == 0) {
        m_nType = kTypeNone;
    } else if (board == "DA_CIO_DAC02") {
        m_nType = kTypeCioDac02;
    } else if (board == "PC430_P2_1") {
        m_nType = kTypePc430;
    } else {
        plat::messageBoxId(msgid::kDacUnknownBoard, plat::mb::Ok);
        m_nType = kTypeNone;
    }
    if (m_nType == kTypeCioDac02) {
        m_hDevice = plat::openDevice(kDeviceName);
        if (m_hDevice == plat::kInvalidDevice) plat::throwId(msgid::kDacCannotInit);
        Output(0, 0);
    }
}

CDacBoard::~CDacBoard() {
    // The application closes the board before deleting it; a board deleted
    // without that still gives its handle back.
    if (m_hDevice != plat::kInvalidDevice) plat::closeDevice(m_hDevice);
}

namespace {

// Both axes in offset binary, X in the low half: the value of a port-0 write.
u32 packXY(int x, int y) {
    // The 64-bit sum cannot overflow for extreme arguments, and clamping keeps a large count from
    // wrapping to the opposite end. For x = 1, y = -1 the halves are 0x8001 and 0x7FFF, giving
    // 0x7FFF8001; x = 40000 stops at 0xFFFF.
    i64 xc = i64(x) + dac::kOffset, yc = i64(y) + dac::kOffset;
    if (xc > 0xFFFF) xc = 0xFFFF;
    if (xc < 0) xc = 0;
    if (yc > 0xFFFF) yc = 0xFFFF;
    if (yc < 0) yc = 0;
    return u32(yc) * 65536u + u32(xc);
}

// The message of a failed write, with the system's error code.
void reportWriteFailure() {
    const i32 error = i32(plat::lastDeviceError());
    plat::messageBox(plat::formatMessageId(msgid::kDacAccessFailed, {std::to_string(error)}),
                     plat::mb::Ok);
}

} // namespace

int CDacBoard::Output(int x, int y) { return WriteXY(x, y); }

int CDacBoard::OutputPath(std::span<const std::pair<int, int>> positions) {
    if (m_nType == kTypeNone || positions.empty()) return 1;
    constexpr size_t kRecord = 8;
    // Resizing a member keeps its capacity, so a path no longer than an earlier one allocates
    // nothing.
    m_records.resize(positions.size() * kRecord);
    for (size_t i = 0; i < positions.size(); ++i) {
        u8* record = &m_records[i * kRecord];
        plat::putLe32(record, 0);
        plat::putLe32(record + 4, packXY(positions[i].first, positions[i].second));
    }
    const u32 count = u32(positions.size());
    if (plat::deviceIoControlEach(m_hDevice, kIoctlWriteDword, m_records.data(), u32(kRecord), count) == count)
        return 1;
    reportWriteFailure();
    return 0;
}

int CDacBoard::WriteXY(int x, int y) { return WritePort(0, packXY(x, y), 'd'); }

int CDacBoard::WritePort(u32 port, u32 value, char size) {
    if (m_nType == kTypeNone) return 1;
    u8 record[8];
    plat::putLe32(record, port);
    u32 code, length;
    // The value starts at byte 4 in each size and loses its upper bits when narrowed.
    if (size == 'b') {
        code = kIoctlWriteByte;
        record[4] = u8(value);
        length = 5;
    } else if (size == 'd') {
        code = kIoctlWriteDword;
        plat::putLe32(record + 4, value);
        length = 8;
    } else {
        code = kIoctlWriteWord;
        plat::putLe16(record + 4, u16(value));
        length = 6;
    }
    if (!plat::deviceIoControl(m_hDevice, code, record, length, nullptr, 0, nullptr)) {
        reportWriteFailure();
        return 0;
    }
    return 1;
}

void CDacBoard::Close() {
    if (m_hDevice == plat::kInvalidDevice) return;
    // Needs the handle still open; invalidating it afterwards makes a second Close, and the
    // destructor, do nothing.
    Output(0, 0);
    plat::closeDevice(m_hDevice);
    m_hDevice = plat::kInvalidDevice;
}
