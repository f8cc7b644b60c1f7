/*
 * Talks to one GPIB instrument and turns bus failures into message boxes and exceptions. Open
 * obtains the descriptor that Write, WriteBuffer and Query use; a descriptor of 0 means closed,
 * and those calls then return without touching the bus. After a bus call failed() looks at the
 * status the driver keeps for the latest call, and FormatError puts the same state into the text
 * shown to the user. Query sends its command through Write, so it inherits the retries made there.
 */
#include "acquisition/ieee.h"

#include <algorithm>
#include <vector>

#include "acquisition/acq_msg_ids.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/devices/gpib.h"
#include "platform/base/ui_services.h"

namespace {

// Reflects only the most recent bus call, so it has to be asked before another one is made.
bool failed() { return (plat::gpibStatus() & CIeeeDevice::kStatusErr) != 0; }

} // namespace

CIeeeDevice::CIeeeDevice() = default;

CIeeeDevice::~CIeeeDevice() { goOffline(); }

CIeeeDevice::CIeeeDevice(const CIeeeDevice& other)
    : m_bEnabled(other.m_bEnabled), m_nAddress(other.m_nAddress), m_name(other.m_name) {}

CIeeeDevice& CIeeeDevice::operator=(const CIeeeDevice& other) {
    // The target keeps its own connection; a copy never takes one over.
    if (this != &other && m_nDescriptor == 0) {
        m_bEnabled = other.m_bEnabled;
        m_nAddress = other.m_nAddress;
        m_name = other.m_name;
    }
    return *this;
}

void CIeeeDevice::goOffline() {
    if (m_nDescriptor > 0) plat::gpibOnline(m_nDescriptor, 0);
    m_nDescriptor = 0;
}

void CIeeeDevice::Open(int address, const std::string& name, int timeout, int eot, int eos) {
    m_name = name;
    // Opening again (a retried connect) releases the previous descriptor first.
    goOffline();
    const int ud = plat::gpibOpenDevice(0, address, 0, timeout, eot, eos);
    if (ud < 0) {
        // FormatError prints m_nAddress, so the new address is stored before the message is built.
        m_nAddress = address;
        plat::messageBox(FormatError(msgid::kIeeeInitFailed), plat::mb::Ok);
        plat::throwId(plat::ErrorId::kAlreadyReported);
    }
    plat::gpibClear(ud);
    if (failed()) {
        m_nAddress = address;
        // The text is built before the device goes offline, because gpibOnline is a bus call too
        // and could replace the status, error and count being reported.
        const std::string text = FormatError(msgid::kIeeeInitFailed);
        plat::gpibOnline(ud, 0);
        plat::messageBox(text, plat::mb::Ok);
        plat::throwId(plat::ErrorId::kAlreadyReported);
    }
    m_nAddress = address;
    // Stored last, so an Open that throws leaves the object closed.
    m_nDescriptor = ud;
}

void CIeeeDevice::Write(const std::string& text) {
    if (m_nDescriptor == 0) return;
    // The first failure is repeated silently; from the second on, the user is asked each time.
    bool silentRetry = true;
    for (;;) {
        plat::gpibWrite(m_nDescriptor, text.data(), i32(text.size()));
        if (!failed()) return;
        if (silentRetry) {
            silentRetry = false;
            continue;
        }
        if (plat::messageBox(FormatError(msgid::kIeeeWriteFailed), plat::mb::RetryCancel) !=
            plat::id::Retry)
            plat::throwId(plat::ErrorId::kAlreadyReported);
    }
}

void CIeeeDevice::WriteBuffer(const void* bytes, int count) {
    if (m_nDescriptor == 0) return;
    for (;;) {
        plat::gpibWrite(m_nDescriptor, bytes, count);
        if (!failed()) return;
        if (plat::messageBox(FormatError(msgid::kIeeeWriteFailed), plat::mb::RetryCancel) !=
            plat::id::Retry)
            plat::throwId(plat::ErrorId::kAlreadyReported);
    }
}

std::string CIeeeDevice::Query(const std::string& query, int maxLength, int noRetry) {
    if (m_nDescriptor == 0 || maxLength <= 0) return {};
    std::vector<char> buffer(size_t(maxLength), '\0');
    // Four silent repeats make five attempts before the first dialog; after that each Retry gives
    // one more. Every attempt sends the query again.
    int silentRepeats = 4;
    for (;;) {
        Write(query);
        plat::gpibRead(m_nDescriptor, buffer.data(), maxLength);
        // With noRetry set, a failed read returns whatever arrived, possibly nothing, instead of
        // asking. The Write before it can still ask and throw.
        if (!failed() || noRetry != 0) {
            // Never more than the buffer holds, whatever the count says.
            const int n = std::clamp(plat::gpibCount(), 0, maxLength);
            return std::string(buffer.data(), size_t(n));
        }
        if (silentRepeats > 0) {
            --silentRepeats;
            continue;
        }
        if (plat::messageBox(FormatError(msgid::kIeeeReadFailed),
                             plat::mb::RetryCancel | plat::mb::TaskModal) != plat::id::Retry)
            plat::throwId(plat::ErrorId::kAlreadyReported);
    }
}

// Polls by board and address rather than by descriptor. A closed device also gives 0, so 0 does
// not prove that the instrument answered.
u8 CIeeeDevice::SerialPoll() {
    if (m_nDescriptor == 0) return 0;
    u16 result = 0;
    plat::gpibReadStatusByte(0, m_nAddress, &result);
    if (failed()) return 0;
    return u8(result & 0xFF);
}

std::string CIeeeDevice::FormatError(int messageId) const {
    const std::string text = plat::loadString(messageId);
    return plat::formatC(plat::loadString(msgid::kIeeeDetails).c_str(), text.c_str(), m_name.c_str(), m_nAddress,
                         int(plat::gpibStatus()), int(plat::gpibError()), int(plat::gpibCount()));
}
