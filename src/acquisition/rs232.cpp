/*
 * Configures a serial port and moves bytes through it, telling the user when a transfer fails.
 * Open must succeed first; it throws a string id for each setup step that fails. Write, Read and
 * ReadUntil begin with CheckErrors and announce their own failures through Report, which names the
 * port by the digit SetPortFromString found in the path.
 */
#include "acquisition/rs232.h"

#include "acquisition/acq_msg_ids.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/base/ui_services.h"

namespace {

constexpr const char* kLineSettings = "baud=9600 parity=N data=8 stop=1";

} // namespace

CRs232::CRs232() = default;

CRs232::~CRs232() { Close(); }

int CRs232::Open(std::string_view path, int readTimeout) {
    // A port that cannot be set up is not kept half open.
    if (!m_Port.open(path)) plat::throwId(msgid::kSerialDeviceNotFound);
    plat::SerialLineSettings settings;
    if (!m_Port.getSettings(settings)) {
        m_Port.close();
        plat::throwId(msgid::kSerialCannotGetDcb);
    }
    // The fixed settings are parsed into the ones just read from the port, and the result is
    // written back.
    if (!plat::parseSerialSettings(kLineSettings, settings)) {
        m_Port.close();
        plat::throwId(msgid::kSerialCannotBuildDcb);
    }
    if (!m_Port.setSettings(settings)) {
        m_Port.close();
        plat::throwId(msgid::kSerialCannotSetDcb);
    }
    plat::SerialTimeouts timeouts;
    timeouts.readInterval = 500;
    timeouts.readTotalMultiplier = 1;
    // A negative time-out becomes 0; cast directly to u32 it would turn into a wait of weeks.
    timeouts.readTotalConstant = u32(readTimeout < 0 ? 0 : readTimeout);
    timeouts.writeTotalMultiplier = 1;
    timeouts.writeTotalConstant = 500;
    m_Port.setTimeouts(timeouts);
    SetPortFromString(path);
    return 1;
}

void CRs232::Close() { m_Port.close(); }

void CRs232::Report(int id) {
    plat::messageBox(plat::formatMessageId(id, {m_strPort}), plat::mb::Ok | plat::mb::IconExclamation);
}

bool CRs232::CheckErrors() {
    u32 errors = 0;
    // A failed query and a reported error both end the transfer before any byte moves.
    if (!m_Port.clearErrors(errors) || errors != 0) {
        Report(msgid::kSerialPortError);
        return false;
    }
    return true;
}

int CRs232::Write(const void* bytes, int count) {
    if (!CheckErrors()) return 0;
    u32 done = 0;
    const u32 n = count > 0 ? u32(count) : 0u;
    // A packet that went out only in part is as lost as one that did not go
    // out at all: the caller has to know.
    if (!m_Port.write(bytes, n, done) || done == 0 || done < n) {
        Report(msgid::kSerialWriteError);
        return 0;
    }
    return 1;
}

// A partial read also gives 1, and the number of bytes is not passed on. A count of 0 or less ends
// as a read error.
int CRs232::Read(void* buffer, int count) {
    if (!CheckErrors()) return 0;
    u32 done = 0;
    if (!m_Port.read(buffer, count > 0 ? u32(count) : 0u, done) || done == 0) {
        Report(msgid::kSerialReadError);
        return 0;
    }
    return 1;
}

int CRs232::ReadUntil(std::string& out, double timeout, int maxCount, char terminator) {
    out.clear();
    if (!CheckErrors()) return 0;
    const i64 start = plat::Clock::counter();
    const i64 limit = i64(timeout * double(plat::Clock::kFrequency));
    char c = 0;
    u32 done = 0;
    // Tries at least once, even with a time-out of 0. Each read can block for the port's own
    // time-outs, so the wait may run past the limit.
    for (;;) {
        if (m_Port.read(&c, 1, done) && done == 1) break;
        // Cleared so that a failed read is not taken for a received byte after the loop.
        done = 0;
        if (plat::Clock::counter() - start >= limit) break;
    }
    if (done == 0) {
        Report(msgid::kSerialReadError);
        return 0;
    }
    std::string stored(1, c);
    // Starting from the first byte makes a leading terminator end the loop at once. Otherwise "OK"
    // followed by the terminator stores "OK" and returns 2. A read that fails here ends the reply
    // without a message.
    char last = c;
    while (int(stored.size()) < maxCount && last != terminator) {
        if (!m_Port.read(&c, 1, done) || done != 1) break;
        if (c != terminator) stored += c;
        last = c;
    }
    out = stored;
    return int(stored.size());
}

int CRs232::Purge(u32 flags) {
    m_Port.purge(flags);
    return 1;
}

// A path without any of these digits keeps the digit held so far.
void CRs232::SetPortFromString(std::string_view path) {
    for (const char* digit : {"1", "2", "3", "4"}) {
        if (path.find(digit) != std::string_view::npos) {
            m_strPort = digit;
            return;
        }
    }
}
