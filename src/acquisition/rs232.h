#pragma once
// CRs232: one serial port with fixed line settings (9600 baud, 8 data bits,
// no parity, 1 stop bit), fixed time-outs and blocking byte transfers. The
// camera bar sends its command packets and reads the camera's replies
// through it. Failures to open are thrown as string ids (6037..6040);
// transfer failures are shown with the port digit and give 0.
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/devices/serial.h"

class CRs232 {
public:
    CRs232();
    // An open port is closed.
    ~CRs232();
    CRs232(const CRs232&) = delete;
    CRs232& operator=(const CRs232&) = delete;

    // Opens a device path such as "\\.\COM1" with the line settings and the
    // time-outs (reads: 500 ms between bytes, 1 ms per byte plus
    // `readTimeout`; writes: 1 ms per byte plus 500 ms). Returns 1.
    int Open(std::string_view path, int readTimeout);
    void Close();
    bool IsOpen() const { return m_Port.isOpen(); }

    // 1 when every byte went out; a port error (6043), or a write that moved
    // nothing or only part of the bytes within the time-outs (6045), is shown
    // and gives 0.
    int Write(const void* bytes, int count);
    // 1 when at least one byte came in (6043 / 6044 and 0 otherwise).
    int Read(void* buffer, int count);
    // Waits up to `timeout` seconds for a first byte, then reads up to
    // `maxCount` bytes until the terminator (which is stored only when it is
    // the first byte). Returns the number of bytes stored in `out`.
    int ReadUntil(std::string& out, double timeout, int maxCount, char terminator);
    // Purges with plat::SerialPurgeFlags; returns 1.
    int Purge(u32 flags);
    void SetPortFromString(std::string_view path);

    const std::string& GetPortDigit() const { return m_strPort; }

private:
    bool CheckErrors();
    void Report(int id);

    plat::SerialPort m_Port;
    std::string m_strPort = "0";
};
