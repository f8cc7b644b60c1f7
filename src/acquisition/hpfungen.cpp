/*
 * Turns the generator settings into SCPI commands and synthesises the multi-sine waveforms it
 * uploads. Connect must succeed first, since the other device operations give up while
 * m_bAvailable is 0. Apply branches by waveform: built-in shapes take one command, a sweep takes a
 * series, and a multi-sine is built, stored under its band's name and then selected. SendCommand
 * follows each command with a read of the error queue, which can also lower m_dAmplitude, so later
 * commands use the corrected value.
 */
#include "acquisition/hpfungen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "acquisition/acq_msg_ids.h"
#include "acquisition/ieee.h"
#include "common/regsettings.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/ui_services.h"

namespace {

constexpr int kTimeout30s = 14;
constexpr int kReplyLength = 80;
constexpr int kFreeReplyLength = 10;
// Stays below 10 with the six decimals that "%f" prints.
constexpr double kMaxUserAmplitude = 9.999999;

const char* const kNoError = "No error";
const char* const kAmplitudeConflict = "Settings conflict; amplitude has been adjusted";

std::function<std::unique_ptr<CFunGenProgress>()>& progressFactory() {
    static std::function<std::unique_ptr<CFunGenProgress>()> factory;
    return factory;
}

// Never returns null: a missing factory, or one that yields nothing, falls back to the base class,
// whose methods do nothing.
std::unique_ptr<CFunGenProgress> makeProgress() {
    if (progressFactory())
        if (auto p = progressFactory()()) return p;
    return std::make_unique<CFunGenProgress>();
}

unsigned& randomSeed() {
    static unsigned seed = 0;
    return seed;
}

// A 15-bit generator of its own (0 .. 32767), so that the phases are the same
// on every platform and the process's generator is left alone.
class Random15 {
public:
    explicit Random15(unsigned seed) : state_(seed) {}
    int next() {
        // Uses unsigned wrap-around and takes the higher bits, because the low bits of such a
        // generator repeat after short periods.
        state_ = state_ * 1103515245u + 12345u;
        return int((state_ >> 16) & 0x7FFF);
    }

private:
    unsigned state_;
};

double parseNumber(const std::string& text) {
    double v = 0.0;
    if (plat::scanC(text.c_str(), "%lf", &v) != 1 || !std::isfinite(v)) return 0.0;
    return v;
}

std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

} // namespace

CFunGenProgress::~CFunGenProgress() = default;

void CHPFunGen::SetProgressFactory(std::function<std::unique_ptr<CFunGenProgress>()> factory) {
    progressFactory() = std::move(factory);
}

void CHPFunGen::SetRandomSeed(unsigned seed) { randomSeed() = seed; }

CHPFunGen::CHPFunGen() : m_pDevice(std::make_unique<CIeeeDevice>()) { ClearWaveform(); }

CHPFunGen::~CHPFunGen() = default;

void CHPFunGen::ClearWaveform() { m_waveform.fill(0.0f); }

bool CHPFunGen::Connect() {
    for (;;) {
        try {
            // Read again on each retry, so a corrected address setting takes effect.
            m_nAddress = CRegSettings::GetRegInt("Generator", "IEEE-Address", 10, false);
            m_pDevice->Open(m_nAddress, "HP33120A", kTimeout30s, 1, 0);
            // Set before the check, which returns at once without asking the instrument while this
            // is 0.
            m_bAvailable = 1;
            // An instrument that never says "No error" is not the generator.
            if (checkErrorState() == ErrorState::NoAnswer) plat::throwId(plat::ErrorId::kAlreadyReported);
            return true;
        } catch (const plat::ErrorId&) {
            m_bAvailable = 0;
            if (plat::messageBoxId(msgid::kFunGenInitFailed, plat::mb::RetryCancel | plat::mb::IconExclamation) != plat::id::Retry)
                plat::throwId(plat::ErrorId::kAlreadyReported);
        }
    }
}

// Reads the error queue until it reports "No error", showing each error on the way. Errors
// therefore means the queue was emptied but held something, while NoAnswer means the bound ran
// out. An amplitude conflict ends the reading at once and stores the new amplitude for the caller
// to send again.
CHPFunGen::ErrorState CHPFunGen::checkErrorState() {
    if (!m_bAvailable) return ErrorState::Errors;
    bool errors = false;
    for (int i = 0; i < kMaxQueuedErrors; ++i) {
        const std::string reply = m_pDevice->Query("SYST:ERR?", kReplyLength, 0);
        if (reply.find(kNoError) != std::string::npos) return errors ? ErrorState::Errors : ErrorState::NoError;
        if (reply.find(kAmplitudeConflict) != std::string::npos) {
            const double amplitude = parseNumber(m_pDevice->Query("VOLT?", kReplyLength, 0));
            // Subtracting half a unit of the second decimal makes the rounding go down, so the
            // value does not exceed what the generator accepted: 3.337 becomes 3.332 and prints as
            // 3.33.
            const std::string text = plat::formatC("%.2f", amplitude - 0.005);
            m_dAmplitude = parseNumber(text);
            plat::messageBox(plat::formatMessageId(msgid::kFunGenAmplitudeSet, {text}), plat::mb::Ok);
            return ErrorState::AmplitudeAdjusted;
        }
        plat::messageBox(plat::formatMessageId(msgid::kFunGenDeviceError, {withoutLineEnd(reply)}),
                         plat::mb::Ok);
        errors = true;
    }
    return ErrorState::NoAnswer;
}

bool CHPFunGen::CheckError() { return checkErrorState() == ErrorState::NoError; }

bool CHPFunGen::sendCommandState(const std::string& text, ErrorState& state) {
    if (!m_bAvailable) {
        state = ErrorState::Errors;
        return false;
    }
    m_pDevice->Write(text);
    state = checkErrorState();
    return state == ErrorState::NoError;
}

bool CHPFunGen::SendCommand(const std::string& text) {
    ErrorState state;
    return sendCommandState(text, state);
}

bool CHPFunGen::Apply() {
    if (!m_bAvailable) return false;
    ComputeSweepLines();
    if (!m_bOutputOn) {
        SwitchOff();
        return true;
    }
    // Indexed by the waveform value, so the order must match WAVE_SINE (0) to WAVE_NOISE (4).
    static const char* const kFunctions[] = {"APPL:SIN %f,%f,0.0", "APPL:SQU %f,%f,0.0", "APPL:TRI %f,%f,0.0",
                                             "APPL:RAMP %f,%f,0.0", "APPL:NOIS %f,%f,0.0"};
    switch (m_nWaveform) {
    case WAVE_SINE:
    case WAVE_SQUARE:
    case WAVE_TRIANGLE:
    case WAVE_RAMP:
    case WAVE_NOISE: {
        ErrorState state;
        sendCommandState(plat::formatC(kFunctions[m_nWaveform], m_dFrequency, m_dAmplitude), state);
        // An adjusted amplitude still plays; a rejected command does not.
        return state == ErrorState::NoError || state == ErrorState::AmplitudeAdjusted;
    }
    case WAVE_PERIODIC_CHIRP:
    case WAVE_PSEUDO_RANDOM: {
        plat::WaitCursor wait;
        // Clears m_bOutputOn as well; only a successful SelectArbWaveform sets it again, so a
        // failure below leaves the output recorded as off.
        SwitchOff();
        m_nWaveformPoints = std::min(m_nWaveformPoints, kMaxPoints);
        // A band the record does not describe has nothing to upload.
        if (m_nStartLine < 1 || m_nStopLine < m_nStartLine || m_nWaveformPoints < 8) return false;
        m_strWaveformName = MakeWaveformName(m_nStartLine, m_nStopLine);
        StoreArbWaveform();
        return SelectArbWaveform();
    }
    case WAVE_SWEEP: return ApplySweep();
    default: return true;
    }
}

// Silences the output by playing an arbitrary waveform of eight zero points. This overwrites the
// generator's volatile memory, so it has to come before an upload, not between upload and copy.
bool CHPFunGen::SwitchOff() {
    if (!m_bAvailable) return false;
    SendCommand("FORM:BORD SWAP");
    SendCommand("DATA:DAC VOLATILE, 0,0,0,0,0,0,0,0");
    SendCommand("FUNC:USER VOLATILE");
    SendCommand("FUNC:SHAP USER");
    m_bOutputOn = 0;
    return true;
}

bool CHPFunGen::ApplySweep() {
    if (!m_bAvailable) return false;
    ErrorState state;
    bool ok = true;
    // A failure is remembered but the remaining commands are still sent; an adjusted amplitude
    // does not count as one.
    const auto send = [&](const std::string& text) {
        sendCommandState(text, state);
        if (state == ErrorState::Errors || state == ErrorState::NoAnswer) ok = false;
    };
    send(plat::formatC("APPL:SIN %f,%f,0.0", m_dStartFrequency, m_dAmplitude));
    send(plat::formatC("FREQ:STAR %f", m_dStartFrequency));
    send(plat::formatC("FREQ:STOP %f", m_dStopFrequency));
    send(plat::formatC("SWE:TIME %f", m_dSweepTime));
    send(m_nSweepMode == SWEEP_LOG ? "SWE:SPAC LOG" : "SWE:SPAC LIN");
    send("SWE:STAT ON");
    return ok;
}

bool CHPFunGen::SelectArbWaveform() {
    if (!m_bAvailable) return false;
    if (!SendCommand("FUNC:USER " + m_strWaveformName)) return false;
    // An amplitude the generator adjusted is sent again as adjusted.
    for (int attempt = 0; attempt < kMaxSelectAttempts; ++attempt) {
        ErrorState state;
        // The frequency is that of one pass through the waveform. As line k makes k cycles per
        // pass, playing at the line spacing puts it at k times that spacing, on its FFT line.
        sendCommandState(plat::formatC("APPL:USER %f,%f", m_dLineSpacing, std::min(m_dAmplitude, kMaxUserAmplitude)),
                         state);
        if (state == ErrorState::NoError) {
            m_bOutputOn = 1;
            return true;
        }
        if (state != ErrorState::AmplitudeAdjusted) break;
    }
    return false;
}

void CHPFunGen::StoreArbWaveform() {
    if (!m_bAvailable) return;
    const int free = std::atoi(m_pDevice->Query("DATA:NVOL:FREE?", kFreeReplyLength, 0).c_str());
    const std::string catalogue = m_pDevice->Query("DATA:NVOL:CAT?", kReplyLength, 0);
    // The name holds only type and band, so a pseudo-random band already stored plays its old
    // phases whatever the seed.
    if (!m_strWaveformName.empty() && catalogue.find(m_strWaveformName) != std::string::npos) return;

    auto progress = makeProgress();
    progress->Create(plat::loadString(msgid::kFunGenProgressTitle), plat::loadString(msgid::kFunGenCreateWaveform));
    const int lines = m_nStopLine - m_nStartLine + 1;
    m_nProgressTotal = lines + lines / 5;
    if (free >= 1) {
        progress->SetRange(0, m_nProgressTotal);
        progress->SetStep(1);
        progress->SetPos(1);
        UploadArbWaveform(*progress);
    } else {
        m_nProgressTotal += 100;
        progress->SetRange(0, m_nProgressTotal);
        progress->SetStep(1);
        progress->SetPos(1);
        const std::string victim = ChooseWaveformToDelete(catalogue);
        progress->SetPos(100);
        // Without a name to delete the copy below fails and the generator
        // reports that its memory is full.
        if (!victim.empty()) SendCommand("DATA:DEL " + victim);
        UploadArbWaveform(*progress);
    }
    progress->Close();
}

std::string CHPFunGen::ChooseWaveformToDelete(const std::string& catalogue) {
    std::string chosen;
    int smallest = 10000;
    size_t pos = 0;
    for (;;) {
        const size_t open = catalogue.find('"', pos);
        if (open == std::string::npos) break;
        const size_t close = catalogue.find('"', open + 1);
        if (close == std::string::npos) break;
        const std::string name = catalogue.substr(open + 1, close - open - 1);
        int start = 0, stop = 0, type = 0;
        ParseWaveformName(name, start, stop, type);
        // Foreign names parse as 0 to 0 and so have width 0. The strict comparison keeps the first
        // of equal widths, and 10000 exceeds any width four digits can give.
        if (stop - start < smallest) {
            smallest = stop - start;
            chosen = name;
        }
        pos = close + 1;
    }
    return chosen;
}

i16 CHPFunGen::QuantizePoint(float value) {
    // Full scale 1.0 gives 2047 and -1.0 gives -2046, as the cast drops the fraction of -2046.5.
    // The negated comparison below also catches NaN.
    const double v = double(value) * 2047.0 + 0.5;
    if (!(v > -32768.0)) return -32768;
    if (v > 32767.0) return 32767;
    return i16(v);
}

std::vector<u8> CHPFunGen::BuildUploadBlock(const std::vector<i16>& points) {
    // The header counts bytes, not points, and is preceded by its own digit count: 4096 points
    // give "#48192".
    const int n = int(points.size()) * 2;
    const std::string count = plat::formatC("%i", n);
    const std::string head = "DATA:DAC VOLATILE, #" + plat::formatC("%i", int(count.size())) + count;
    std::vector<u8> block(head.begin(), head.end());
    block.reserve(block.size() + size_t(n));
    for (i16 p : points) {
        block.push_back(u8(u16(p) & 0xFF));
        block.push_back(u8(u16(p) >> 8));
    }
    return block;
}

void CHPFunGen::UploadArbWaveform(CFunGenProgress& progress) {
    MakeArbWaveform(progress);
    const int n = std::clamp(m_nWaveformPoints, 0, kMaxPoints);
    std::vector<i16> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) points[size_t(i)] = QuantizePoint(m_waveform[size_t(i)]);
    const std::vector<u8> block = BuildUploadBlock(points);
    // Announces the low-byte-first order that BuildUploadBlock uses, so it must precede the block.
    SendCommand("FORM:BORD SWAP");
    m_pDevice->WriteBuffer(block.data(), int(block.size()));
    CheckError();
    progress.SetPos(m_nProgressTotal);
    // Copies what the block just put in volatile memory; without this the waveform would have no
    // name to select.
    SendCommand("DATA:COPY " + m_strWaveformName + ", VOLATILE");
}

void CHPFunGen::MakeArbWaveform(CFunGenProgress& progress) {
    ClearWaveform();
    const int N = std::clamp(m_nWaveformPoints, 0, kMaxPoints);
    const int s = m_nStartLine, e = m_nStopLine;
    if (N <= 0 || e < s) return;
    const double pi = m_dPi;

    std::vector<float> table(static_cast<size_t>(N));
    double x = 0.0;
    for (int m = 0; m < N; ++m) {
        table[size_t(m)] = float(std::sin(x));
        x += 2.0 * pi / N;
    }

    std::vector<double> phases(static_cast<size_t>(e - s + 1));
    if (m_nWaveform == WAVE_PSEUDO_RANDOM) {
        Random15 random(randomSeed() != 0 ? randomSeed() : unsigned(std::time(nullptr)));
        for (double& p : phases) p = random.next() * pi * 2.0 / 32767.0;
    } else {
        // Phases growing with the square of the line offset spread the lines' peaks over time,
        // which keeps the sum's crest low. Four lines get 0, pi/4, pi and 9pi/4.
        for (int k = s; k <= e; ++k) phases[size_t(k - s)] = pi * double(k - s) * double(k - s) / double(e - s + 1);
    }

    for (int k = s; k <= e; ++k) {
        const double y = k * pi / N;
        const float gain = k == 0 ? 1.0f : float(y / std::sin(y));
        // The phase becomes a table position, and the modulo folds full turns: with N = 4096,
        // 9pi/4 is 4608, which wraps to 512.
        const i64 i0 = i64(phases[size_t(k - s)] / (2.0 * pi) * N + 0.5) % N;
        progress.StepIt();
        i64 idx = i0;
        // Stepping k entries per point completes k whole cycles in N points, so the waveform
        // repeats without a jump.
        const i64 step = ((i64(k) % N) + N) % N;
        for (int i = 0; i < N; ++i) {
            m_waveform[size_t(i)] = table[size_t(idx)] * gain + m_waveform[size_t(i)];
            idx = (idx + step) % N;
        }
    }

    // Scales the sum to a peak of 1, the range QuantizePoint expects; an all-zero waveform is left
    // alone.
    float peak = 0.0f;
    for (int i = 0; i < N; ++i) peak = std::max({peak, m_waveform[size_t(i)], -m_waveform[size_t(i)]});
    if (peak > 0.0f)
        for (int i = 0; i < N; ++i) m_waveform[size_t(i)] /= peak;
}

std::string CHPFunGen::MakeWaveformName(int startLine, int stopLine, int waveform) {
    const char base = waveform == WAVE_PSEUDO_RANDOM ? 'K' : 'A';
    const std::string digits = plat::formatC("%4d%4d", std::clamp(startLine, 0, 9999), std::clamp(stopLine, 0, 9999));
    std::string name;
    for (char c : digits) name += (c >= '0' && c <= '9') ? char(base + (c - '0')) : base;
    return name;
}

void CHPFunGen::ParseWaveformName(const std::string& name, int& startLine, int& stopLine, int& type) {
    startLine = stopLine = 0;
    type = 8;
    if (name.size() < 8) return;
    char base = 0;
    if (std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= 'A' && c <= 'J'; })) base = 'A';
    else if (std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= 'K' && c <= 'T'; })) base = 'K';
    else return;
    int start = 0, stop = 0;
    for (int i = 0; i < 4; ++i) start = start * 10 + (name[size_t(i)] - base);
    for (int i = 4; i < 8; ++i) stop = stop * 10 + (name[size_t(i)] - base);
    // A reversed band is treated as a foreign name, leaving 0, 0 and type 8.
    if (stop < start) return;
    startLine = start;
    stopLine = stop;
    type = base == 'A' ? WAVE_PERIODIC_CHIRP : WAVE_PSEUDO_RANDOM;
}
