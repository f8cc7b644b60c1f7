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
    if (board == "DA_NONE" || active == 0) {
        m_nType = kTypeNone;
    } else if (board == "DA_CIO_DAC02") {
        m_nType = kTypeCioDac02;
    } else if (board == "PC430_P2_1") {
        m_nType = kTypePc430;
    } else {
        plat::messageBoxId(msgid::kDacUnknownBoard, plat::mb::Ok | plat::mb::IconExclamation);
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

int CDacBoard::Output(int x, int y) { return WriteXY(x, y); }

int CDacBoard::WriteXY(int x, int y) {
    i64 xc = i64(x) + dac::kOffset, yc = i64(y) + dac::kOffset;
    if (xc > 0xFFFF) xc = 0xFFFF;
    if (xc < 0) xc = 0;
    if (yc > 0xFFFF) yc = 0xFFFF;
    if (yc < 0) yc = 0;
    return WritePort(0, u32(yc) * 65536u + u32(xc), 'd');
}

int CDacBoard::WritePort(u32 port, u32 value, char size) {
    if (m_nType == kTypeNone) return 1;
    u8 record[8];
    plat::putLe32(record, port);
    u32 code, length;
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
        const i32 error = i32(plat::lastDeviceError());
        plat::messageBox(plat::formatMessageId(msgid::kDacAccessFailed, {std::to_string(error)}),
                         plat::mb::Ok | plat::mb::IconExclamation);
        return 0;
    }
    return 1;
}

void CDacBoard::Close() {
    if (m_hDevice == plat::kInvalidDevice) return;
    Output(0, 0);
    plat::closeDevice(m_hDevice);
    m_hDevice = plat::kInvalidDevice;
}
