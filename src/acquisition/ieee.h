#pragma once
// One instrument on the IEEE-488 (GPIB) bus, board 0: opened at its primary
// address, written with text commands and binary blocks, queried, serial
// polled. Every bus failure becomes a message naming the instrument, its
// address and the bus status, error and count; a cancelled retry and a failed
// open reach the caller as plat::ErrorId(-1) after the message was shown.
#include <string>

#include "platform/base/types.h"

class CIeeeDevice {
public:
    CIeeeDevice();
    ~CIeeeDevice();
    // A copy names the same instrument but is not opened: only one object
    // owns the bus descriptor (documents copy the instrument's settings).
    CIeeeDevice(const CIeeeDevice& other);
    CIeeeDevice& operator=(const CIeeeDevice& other);

    // Opens and clears the device. Shows 6011 and throws -1 on failure.
    void Open(int address, const std::string& name, int timeout, int eot, int eos);
    // Writes the text as it is (commands carry their own terminator).
    void Write(const std::string& text);
    // Writes a binary block; every failure asks Retry/Cancel.
    void WriteBuffer(const void* bytes, int count);
    // Writes the query and reads at most maxLength bytes of reply.
    std::string Query(const std::string& query, int maxLength, int noRetry);
    // The serial-poll status byte; 0 on a bus error.
    u8 SerialPoll();
    // Message 6012 filled in with the text of messageId and the bus state.
    std::string FormatError(int messageId) const;

    bool IsOpen() const { return m_nDescriptor > 0; }
    int GetAddress() const { return m_nAddress; }
    const std::string& GetName() const { return m_name; }

    // Bus status of the latest call, as shown in the messages.
    static constexpr i32 kStatusErr = 0x8000;

private:
    void goOffline();

    int m_nDescriptor = 0;
    int m_bEnabled = 1;
    int m_nAddress = -1;
    std::string m_name;
};
