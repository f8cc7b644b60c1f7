// Replies of the instruments on arbitrary bytes. The first input byte chooses
// who answers, the rest are the replies, separated by zero bytes, which a
// scripted instrument gives one per command (then nothing: the read times out):
//   0: vibrometer controller (start-up, range discovery, status, level)
//   1: lock-in amplifier (start-up, measurement, reference, status)
//   2: function generator (connection, error queue, waveform catalogue)
//   3: the camera's serial line: the bytes come over a pseudo-terminal and
//      are read as packets ended by 0xFF
//   4: the camera's answer to the focus-mode inquiry: the camera bar on a
//      pseudo-terminal switches the autofocus (on when the second byte is
//      odd); the rest is what the camera answers the inquiry. The switch
//      succeeds (the mode is the one asked for) or fails with the read
//      message and keeps the mode; the toggle goes out only when the answer
//      is not the one for the mode asked for.
// The reply parsers are fed the replies directly too. Every reply must end in
// a value, a refusal or a thrown string id; nothing may crash or wait
// without end (the clock is virtual).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/hpfungen.h"
#include "acquisition/ieee.h"
#include "acquisition/lockin.h"
#include "acquisition/rs232.h"
#include "acquisition/vibromet.h"
#include "app/camera.h"
#include "common/kestapp.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"
#include "platform/devices/gpib.h"
#include "platform/devices/serial.h"
#include "platform/system/clock.h"
#include "platform/ui/loop.h"

namespace {

std::deque<std::string> splitReplies(std::string_view text) {
    std::deque<std::string> replies;
    size_t at = 0;
    while (at <= text.size() && replies.size() < 256) {
        size_t end = text.find('\0', at);
        if (end == std::string_view::npos) end = text.size();
        replies.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return replies;
}

// Answers each command with the next reply; silent when none is left.
class ScriptedInstrument : public plat::GpibInstrument {
public:
    explicit ScriptedInstrument(std::deque<std::string> replies) : replies_(std::move(replies)) {}
    bool receive(std::span<const u8>, bool) override {
        pending_.clear();
        if (!replies_.empty()) {
            pending_ = std::move(replies_.front());
            replies_.pop_front();
        }
        return true;
    }
    bool talk(std::vector<u8>& reply) override {
        if (pending_.empty()) return false;
        reply.insert(reply.end(), pending_.begin(), pending_.end());
        pending_.clear();
        return true;
    }
    // It speaks only in answer to a command: a read without a reply waits
    // out its time-out in one step.
    i64 countsUntilReply() override { return kNoReplyComing; }

private:
    std::deque<std::string> replies_;
    std::string pending_;
};

// The instrument at its address on an empty bus, enabled in the settings.
void attach(const char* activeEntry, const char* section, int address, std::deque<std::string> replies) {
    plat::GpibBus::instance().detachAll();
    plat::GpibBus::instance().setInterfacePresent(true);
    CKestApp::SetRegInt("Peripheral Hardware", activeEntry, 1, false);
    CKestApp::SetRegInt(section, "IEEE-Address", address, false);
    plat::GpibBus::instance().attach(address, std::make_shared<ScriptedInstrument>(std::move(replies)));
}

void vibrometer(const std::deque<std::string>& replies) {
    for (const std::string& r : replies) CVibController::ReadBackMatches("VELO 3\n", r);
    attach("Controller_Active", "VibController", 5, replies);
    CVibController vib;
    ignoringErrors([&] { vib.DiscoverRanges(); });
    ignoringErrors([&] { vib.Init(); });
    ignoringErrors([&] {
        int level = 0, over = 0;
        vib.GetStatus(level, over);
        vib.GetSignalLevel();
        vib.GetOverrange();
    });
}

void lockIn(const std::deque<std::string>& replies) {
    for (const std::string& r : replies) {
        CLockInAmplifier::ParseMagnitudePhase(r, ',', 1.0);
        CLockInAmplifier::ParseMagnitudePhase(r, '\0', 2.5);
    }
    attach("LockIn_Active", "Lock In Amplifier", 6, replies);
    CLockInAmplifier lockIn;
    ignoringErrors([&] { lockIn.Init(nullptr); });
    ignoringErrors([&] { lockIn.Measure(); });
    ignoringErrors([&] { lockIn.GetReferenceFrequency(); });
    ignoringErrors([&] { lockIn.GetStatus(); });
}

void generator(const std::deque<std::string>& replies) {
    for (const std::string& r : replies) {
        int start = 0, stop = 0, type = 0;
        CHPFunGen::ParseWaveformName(r, start, stop, type);
        CHPFunGen::ChooseWaveformToDelete(r);
    }
    attach("Generator_Active", "Generator", 10, replies);
    CHPFunGen g;
    ignoringErrors([&] { g.Connect(); });
    ignoringErrors([&] { g.CheckError(); });
    ignoringErrors([&] { g.StoreArbWaveform(); });
}

// The master of a pseudo-terminal whose slave serves as `port`.
class PtyLine {
public:
    explicit PtyLine(const char* port) : port_(port) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        fuzzRequire(master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0);
        plat::setSerialPortPath(port_, ptsname(master_));
    }
    ~PtyLine() {
        plat::setSerialPortPath(port_, "");
        ::close(master_);
    }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;
    int master() const { return master_; }

private:
    const char* port_;
    int master_ = -1;
};

void serialLine(std::string_view bytes) {
    const PtyLine line("COM7");
    ignoringErrors([&] {
        CRs232 port;
        port.Open("\\\\.\\COM7", 20);
        // A line holds a few kilobytes; what does not fit is not sent.
        const size_t n = std::min<size_t>(bytes.size(), 2048);
        if (n > 0) fuzzRequire(::write(line.master(), bytes.data(), n) == ssize_t(n));
        for (int packets = 0; packets < 64; ++packets) {
            std::string packet;
            // A short time-out: the last read waits for bytes that never come.
            const int got = port.ReadUntil(packet, 0.02, 16, '\xFF');
            fuzzRequire(got >= 0 && got <= 16 && size_t(got) == packet.size());
            if (got == 0) break;
        }
    });
}

const std::string kFocusModeInquiry = "\x81\x09\x04\x38\xFF";
const std::string kFocusToggle = "\x81\x01\x04\x38\x10\xFF";
const std::string kAutofocusAnswer = "\x90\x50\x02\xFF";

void focusMode(bool on, std::string_view answer) {
    plat::ensureGuiApplication();
    const PtyLine line("COM2");
    CKestApp::SetRegString("Camera", "Type", "software", false);
    CKestApp::SetRegString("Camera", "Port", "COM2", false);
    // The camera answers the inquiry from the port's pump, as a camera
    // answers while the bar waits; what the bar sent is kept.
    std::string heard;
    const std::string reply(answer.substr(0, 64));
    const int pump = plat::addSerialPump([&] {
        char buf[256];
        ssize_t n;
        while ((n = ::read(line.master(), buf, sizeof buf)) > 0) {
            const size_t before = heard.size();
            heard.append(buf, size_t(n));
            if (heard.find(kFocusModeInquiry, before >= 4 ? before - 4 : 0) != std::string::npos && !reply.empty())
                (void)!::write(line.master(), reply.data(), reply.size());
        }
    });
    {
        CCameraBar bar;
        fuzzRequire(bar.IsPortOpen());
        bar.m_bAutofocus = on ? 0 : 1;
        heard.clear();
        const bool switched = bar.SetAutofocus(on, true, false);
        fuzzRequire(bar.m_bAutofocus == (switched == on ? 1 : 0));
        const bool toggled = heard.find(kFocusToggle) != std::string::npos;
        if (switched) fuzzRequire(toggled == ((answer.substr(0, 4) == kAutofocusAnswer) != on));
        else fuzzRequire(!toggled);
    }
    plat::removeSerialPump(pump);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const FuzzInput input(data + 1, size - 1);
    plat::Clock::setVirtual(true);
    // The instruments' and the camera's waits (some milliseconds between
    // commands, hundreds for the camera) pass in steps of 0.1 ms, not 1 us.
    plat::Clock::setReadStep(plat::Clock::fromUs(100));
    const std::deque<std::string> replies = splitReplies(input.text());
    switch (data[0] % 5) {
    case 0: vibrometer(replies); break;
    case 1: lockIn(replies); break;
    case 2: generator(replies); break;
    case 3: serialLine(input.text()); break;
    default:
        if (size >= 2) focusMode(data[1] % 2 != 0, input.text().substr(1));
        break;
    }
    plat::GpibBus::instance().detachAll();
    plat::Clock::setReadStep(plat::Clock::fromUs(1));
    return 0;
}
