#include "simulator/sim_pc430.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "common/array.h"
#include "common/fft.h"
#include "platform/devices/lebytes.h"
#include "platform/system/clock.h"
#include "platform/system/settings.h"
#include "simulator/sim_instruments.h"
#include "simulator/vector_units.h"

namespace sim {

namespace {

// The board's register map, as the host program knows it.
using namespace pc430;

constexpr double kInf = std::numeric_limits<double>::infinity();
// The longest stretch of an untriggered record computed at one call, s.
constexpr double kLongestPieceSeconds = 0.15;

u32 floatBits(float f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}
float bitsFloat(u32 u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

double nowSeconds() { return double(plat::Clock::now()) / double(plat::Clock::kFrequency); }

// Full scale of a gain code (bits 0-3 of B, 4-7 of A).
double gainFullScale(u32 code) {
    switch (code & 0xF) {
    case 7: return 0.1;
    case 6: return 0.2;
    case 5: return 0.5;
    case 3: return 1.0;
    case 2: return 2.0;
    case 1: return 5.0;
    default: return 10.0;
    }
}

bool isPowerOfTwo(u32 n) { return n && (n & (n - 1)) == 0; }

// Displacement from velocity in the halfcomplex layout: line k divided by
// j 2 pi f_k (f_k = k rate / n); the constant and Nyquist lines carry no
// displacement that a division could give and become 0.
void integrateSpectrum(std::vector<float>& x, double rate) {
    const size_t n = x.size();
    if (n < 2) return;
    x[0] = 0.0f;
    x[n / 2] = 0.0f;
    for (size_t k = 1; k < n / 2; ++k) {
        const double w = 2.0 * std::numbers::pi * double(k) * rate / double(n);
        const double re = x[k], im = x[n - k];
        x[k] = float(im / w);
        x[n - k] = float(-re / w);
    }
}

// The loops over every sample of a block, in a version for each vector unit
// (the program is built for the plainest processor): the same numbers in each.

// The counts of volts[i], i < n, at `fullScale` volts, as the board's words
// and as floats; whether any of the inputs lies beyond full scale.
TAV_VECTOR_CLONES
bool convert(const float* volts, size_t n, double fullScale, u32* words, float* x) {
    unsigned beyond = 0;
    for (size_t i = 0; i < n; ++i) {
        const i32 c = converterCounts(volts[i], fullScale);
        words[i] = u32(c);
        x[i] = float(c);
        beyond |= std::fabs(double(volts[i])) > fullScale;
    }
    return beyond != 0;
}

// x[i] times the window coefficient whose bits are window[i], i < n.
TAV_VECTOR_CLONES
void applyWindow(float* x, const u32* window, size_t n) {
    for (size_t i = 0; i < n; ++i) x[i] *= bitsFloat(window[i]);
}

// The words of the floats x[i] times `scale`, i < n.
TAV_VECTOR_CLONES
void scaledFloatWords(const float* x, float scale, size_t n, u32* words) {
    for (size_t i = 0; i < n; ++i) words[i] = floatBits(x[i] * scale);
}

} // namespace

Pc430Options Pc430Options::fromSettings() {
    Pc430Options o;
    plat::SettingsStore& s = plat::machineSettings();
    o.memorySize = u32(s.getInt("Simulator\\PC430", "MemorySize", i32(o.memorySize)));
    o.fault = deviceFault("PC430");
    o.startGate = s.getInt("Simulator\\PC430", "StartGate", 1) != 0;
    return o;
}

SimPc430::SimPc430(const Pc430Options& options, Rig* rig) : opt_(options), rig_(rig) {
    // Sizes the host knows: 0x80000, 0x100000, 0x200000, 0x800000.
    u32 size = std::clamp<u32>(opt_.memorySize, 0x80000, 0x800000);
    backedWords_ = size / 4;
    memory_.assign(backedWords_, 0);
    put(kTriggerState, 1);
}

Rig& SimPc430::rig() const { return rig_ ? *rig_ : sim::rig(); }

bool SimPc430::open(u32& error) {
    ++openCount_;
    return true;
}

void SimPc430::close() { openCount_ = 0; }

int SimPc430::commandCount(u32 command) const {
    return command < commandCounts_.size() ? commandCounts_[command] : 0;
}

u32 SimPc430::word(u32 address) {
    advance();
    if (address == kWordBusy && busyStuck_) return 1;
    return mem(address);
}

void SimPc430::setWord(u32 address, u32 value) { put(address, value); }

void SimPc430::setBusyStuck(bool stuck) {
    busyStuck_ = stuck;
    put(kWordBusy, stuck ? 1 : 0);
}

bool SimPc430::ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) {
    returned = 0;
    if (failCount_ > 0) {
        --failCount_;
        error = failError_;
        return false;
    }
    advance();
    plat::LeReader r(in);
    switch (code) {
    case kReadPort8:
    case kReadPort16:
    case kReadPort32: {
        const u32 size = code == kReadPort8 ? 1 : code == kReadPort16 ? 2 : 4;
        if (in.size() != 4 || out.size() < size) { error = plat::kDevInvalidParameter; return false; }
        std::fill(out.begin(), out.begin() + size, u8(0));
        returned = size;
        return true;
    }
    case kWritePort8:
    case kWritePort16:
    case kWritePort32: {
        const size_t size = code == kWritePort8 ? 5 : code == kWritePort16 ? 6 : 8;
        if (in.size() != size) { error = plat::kDevInvalidParameter; return false; }
        const u32 port = r.u32v();
        const u32 value = size == 5 ? r.u8v() : size == 6 ? r.u16v() : r.u32v();
        portLog_.push_back((port << 16) | (value & 0xFFFF));
        if (port == 0) {
            control_ = u8(value);
            if (value & 0x80) {
                inReset_ = true;
                runningProgram_ = false;
                running_ = false;
            } else if (inReset_) {
                inReset_ = false;
                restart();
            }
        } else if (port == 2) {
            aux_ = u8(value);
        }
        return true;
    }
    case kReadMemory: {
        if (in.size() != 8) { error = plat::kDevInvalidParameter; return false; }
        const u32 address = r.u32v(), count = r.u32v();
        if (count == 0 || out.size() < size_t(count) * 4) { error = plat::kDevInvalidParameter; return false; }
        if (u64(address) + count <= backedWords_) {
            const u32* words = memory_.data() + address;
            for (u32 i = 0; i < count; ++i) plat::putLe32(&out[size_t(i) * 4], words[i]);
        } else {
            for (u32 i = 0; i < count; ++i) plat::putLe32(&out[size_t(i) * 4], mem(address + i));
        }
        // The stuck DSP's busy word reads 1 (within the range, whatever its wrap).
        if (busyStuck_ && kWordBusy - address < count) plat::putLe32(&out[size_t(kWordBusy - address) * 4], 1u);
        returned = count * 4;
        return true;
    }
    case kWriteMemory: {
        if (in.size() < 8) { error = plat::kDevInvalidParameter; return false; }
        const u32 address = r.u32v(), count = r.u32v();
        if (count == 0 || in.size() != 8 + size_t(count) * 4) { error = plat::kDevInvalidParameter; return false; }
        // The busy word belongs to the DSP; the program takes a command when
        // the command word itself is written.
        for (u32 i = 0; i < count; ++i) {
            const u32 v = r.u32v();
            if (address + i != kWordBusy) put(address + i, v);
        }
        if (address == kWordCommand && count == 1 && runningProgram_) execute(mem(kWordCommand));
        return true;
    }
    default:
        error = plat::kDevInvalidFunction;
        return false;
    }
}

void SimPc430::restart() {
    ++resets_;
    running_ = false;
    put(kTriggerState, 1);
    if (!busyStuck_) put(kWordBusy, 0);
    // The program runs only when the loaded image brought its identity.
    runningProgram_ = mem(kWordIdentity) == kProgramIdentity;
    if (runningProgram_ && resetAnswered_) put(kWordHandshake, 0xFFFFFFFF);
}

double SimPc430::fullScale(bool channelA) const {
    const u32 cw = mem(kControl);
    return gainFullScale(channelA ? (cw >> 4) : cw);
}

void SimPc430::execute(u32 command) {
    if (command < commandCounts_.size()) ++commandCounts_[command];
    u32 err = 0;
    switch (command) {
    case kCmdConfigure: configure(); err = mem(kWordError); break;
    case kCmdStart: start(false); break;
    case kCmdStartTriggered: start(true); break;
    case kCmdWindow: break;   // the window coefficients are in their buffers
    case kCmdStartup: break;
    case kCmdBeam: {
        const u32 v = mem(kBeam);
        rig().setBeamCounts(int(i16(u16(v))) * 16, int(i16(u16(v >> 16))) * 16);
        break;
    }
    case kCmdReadInputs: put(kInputs, opt_.startGate ? 0x80u : 0u); break;
    case kCmdWriteOutputs: outputs_ = mem(kOutputs); break;
    default: err = 1; break;
    }
    put(kWordError, err);
    // The hanging board: the first acquisition start leaves the DSP busy.
    if (opt_.fault == Fault::Timeout && (command == kCmdStart || command == kCmdStartTriggered)) busyStuck_ = true;
    if (busyStuck_) put(kWordBusy, 1);
}

void SimPc430::configure() {
    const u32 n = mem(kSamples);
    const bool fft = mem(kDspFft) == 1;
    u32 err = 0;
    if (nextError_) {
        err = nextError_;
        nextError_ = 0;
    } else if (n == 0 || (fft && (!isPowerOfTwo(n) || n < 64 || n > 16384))) {
        err = fft ? 2 : 3;
    } else if (u64(kBufferBase) + 6ull * n > backedWords_) {
        err = 3;
    } else if (mem(kPretriggerOffset) > 2ull * n * std::max<u32>(1, mem(kOversampling)) + 16) {
        err = 4;
    }
    put(kWordError, err);
    if (err) return;
    // Windows A and B, time blocks A and B, spectra A and B.
    put(kWindowAddrA, kBufferBase);
    put(kWindowAddrB, kBufferBase + n);
    put(kTimeAddrA, kBufferBase + 2 * n);
    put(kTimeAddrB, kBufferBase + 3 * n);
    put(kSpecAddrA, kBufferBase + 4 * n);
    put(kSpecAddrB, kBufferBase + 5 * n);
}

CapturedBlock captureBlock(Rig& rg, double t0, double rate, int n, const TriggerSpec& trigger, bool noTrigger,
                           const FrontEnd& frontEnd) {
    CapturedBlock out;
    if (n <= 0 || !(rate > 0)) return out;
    if (trigger.enabled && noTrigger) {
        out.triggerTime = out.doneTime = out.beginTime = kInf;
        return out;
    }
    FrontEndStream s(rg, t0, rate, frontEnd);
    t0 = s.start();
    if (!trigger.enabled) {
        s.extendTo(size_t(n));
        out.a = std::move(s.a);
        out.b = std::move(s.b);
        out.overRange = s.overRange;
        out.triggered = true;
        out.beginTime = out.triggerTime = t0;
        out.doneTime = t0 + double(n) / rate;
        return out;
    }
    out.triggerTime = out.doneTime = out.beginTime = kInf;
    // Record from t0 until the trigger has fired with the pretrigger samples
    // behind it, then to the end of the block.
    const long long first = std::max<long long>(trigger.pre, 1);
    const long long limit = first + std::max<long long>(4LL * n, (long long)(0.25 * rate));
    long long trig = -1;
    if (trigger.external) {
        trig = first;
    } else {
        long long i = first;
        while (trig < 0 && i < limit) {
            s.extendTo(size_t(std::min(limit, i + 4096)));
            const std::vector<float>& x = trigger.onA ? s.a : s.b;
            for (; i < (long long)x.size(); ++i) {
                const double p = x[size_t(i - 1)], c = x[size_t(i)];
                if (trigger.falling ? (p > trigger.level && c <= trigger.level)
                                    : (p < trigger.level && c >= trigger.level)) {
                    trig = i;
                    break;
                }
            }
        }
    }
    if (trig < 0) return out;
    const long long begin = trig - trigger.pre;
    s.extendTo(size_t(begin + n));
    out.a.assign(s.a.begin() + begin, s.a.begin() + begin + n);
    out.b.assign(s.b.begin() + begin, s.b.begin() + begin + n);
    out.overRange = s.overRange;
    out.triggered = true;
    out.beginTime = t0 + double(begin) / rate;
    out.triggerTime = t0 + double(trig) / rate;
    out.doneTime = t0 + double(begin + n) / rate;
    return out;
}

FrontEnd SimPc430::frontEnd() const {
    // What the DSP program filters with: the host's oversampling and the FIR
    // coefficients it loaded (length 1: none). Coefficients run up to the
    // mailbox at word 0x6C0 at most.
    FrontEnd fe;
    fe.oversampling = int(std::clamp<u32>(mem(kOversampling), 1, 4));
    const u32 length = std::min<u32>(mem(kWordFirLength), kWordBusy - kWordFir);
    if (length > 1 && length % 2 == 1)
        for (u32 i = 0; i < length; ++i) fe.fir.push_back(double(bitsFloat(mem(kWordFir + i))));
    return fe;
}

void SimPc430::start(bool trigger) {
    const u32 n = mem(kSamples);
    const double rate = double(mem(kRate));
    running_ = false;
    stream_.reset();
    if (mem(kWordError) != 0 || n == 0 || !(rate > 0) || u64(kBufferBase) + 6ull * n > backedWords_) return;
    running_ = true;
    TriggerSpec spec;
    if (trigger) {
        const u32 cw = mem(kControl);
        spec.enabled = true;
        spec.external = (cw & 0x1000) != 0;
        spec.onA = !spec.external && (cw & 0x2000) != 0;
        spec.falling = spec.external ? (cw & 0x2000) != 0 : (cw & 0x4000) != 0;
        spec.level = (double(mem(kLevel) & 0x3FFF) / 8192.0 - 1.0) * fullScale(spec.onA);
        spec.pre = (long long)std::floor(double(n) * double(i32(mem(kPretrigger))) / 100.0);
    }
    if (mem(kControl) == kLockInCapture && simLockIn()) {
        // The amplifier's outputs, not the rig, are on the inputs: the block
        // is sampled from them when the capture starts (its external trigger
        // is the amplifier's, at once).
        block_ = CapturedBlock();
        block_.a.assign(n, 0.0f);
        block_.b.assign(n, 0.0f);
        block_.triggered = true;
        block_.beginTime = block_.triggerTime = nowSeconds();
        block_.doneTime = block_.beginTime + double(n) / rate;
        takeLockInOutputs();
    } else if (!trigger) {
        // Recorded as the clock moves on, a piece at each call of the host,
        // rather than all at once when it starts: no call computes much more
        // than the time since the last one holds.
        const FrontEnd fe = frontEnd();
        stream_ = std::make_unique<FrontEndStream>(rig(), nowSeconds(), rate, fe);
        streamRig_ = &rig();
        streamPiece_ = std::min(std::max<size_t>(size_t(0.01 * rate), 65536 / size_t(std::max(fe.oversampling, 1))),
                                std::max<size_t>(1, size_t(kLongestPieceSeconds * rate)));
        block_ = CapturedBlock();
        block_.triggered = true;
        block_.beginTime = block_.triggerTime = stream_->start();
        block_.doneTime = block_.beginTime + double(n) / rate;
    } else {
        block_ = captureBlock(rig(), nowSeconds(), rate, int(n), spec, opt_.fault == Fault::NoTrigger, frontEnd());
    }
    put(kTriggerState, trigger ? 0 : 1);
}

void SimPc430::takeLockInOutputs() {
    // In the lock-in's fast transfer its X and Y outputs are wired to inputs A
    // and B; a capture samples them at its own instants, in counts of 1/16384
    // of the measured value.
    const std::shared_ptr<SimLockIn> lockIn = simLockIn();
    if (!lockIn) return;
    const size_t n = block_.b.size();
    std::vector<double> x, y;
    lockIn->outputSamples(block_.beginTime, double(mem(kRate)), int(n), x, y);
    for (size_t i = 0; i < n; ++i) {
        block_.a[i] = float(x[i] * fullScale(true) / 2.0);
        block_.b[i] = float(y[i] * fullScale(false) / 2.0);
    }
    block_.overRange = false;
}

void SimPc430::advance() {
    if (!running_) return;
    const double t = nowSeconds();
    if (t >= block_.triggerTime) put(kTriggerState, 1);
    if (stream_ && &rig() != streamRig_) {
        // The shared plate was replaced (tests): the block is recorded from
        // the new one, from its start.
        streamRig_ = &rig();
        stream_ = std::make_unique<FrontEndStream>(rig(), block_.beginTime, double(mem(kRate)), frontEnd());
    }
    if (stream_) {
        // In pieces of 10 ms and 65536 converter samples at least (each
        // piece has a cost of its own: the past the plate's fast modes need,
        // and long pieces hold them in one kernel), and of 150 ms at most,
        // so that at low rates no call computes a long stretch of the record
        // at once.
        const size_t n = mem(kSamples);
        const double rate = double(mem(kRate));
        const size_t due = size_t(std::clamp(std::floor((t - block_.beginTime) * rate), 0.0, double(n)));
        if (due >= stream_->b.size() + streamPiece_) stream_->extendTo(due);
        if (t >= block_.doneTime) {
            stream_->extendTo(n);
            block_.a = std::move(stream_->a);
            block_.b = std::move(stream_->b);
            block_.overRange = stream_->overRange;
            stream_.reset();
        }
    }
    if (t >= block_.doneTime) deliver();
}

void SimPc430::putWords(u32 address, std::span<const u32> values) {
    if (u64(address) + values.size() <= backedWords_) {
        std::copy(values.begin(), values.end(), memory_.begin() + address);
        return;
    }
    for (size_t i = 0; i < values.size(); ++i) put(address + u32(i), values[i]);
}

void SimPc430::deliver() {
    running_ = false;
    const u32 n = mem(kSamples);
    const bool two = mem(kChannels) == 2;
    const bool fft = mem(kDspFft) == 1;
    const bool forceOver = opt_.fault == Fault::OverRange;
    CFft transform;
    auto channel = [&](const std::vector<float>& volts, bool isA) {
        const double fs = fullScale(isA);
        bool over = forceOver || (!isA && block_.overRange);
        // The counts, and as the DSP's floats; past the block's end the input
        // reads 0 V.
        const size_t have = std::min<size_t>(volts.size(), n);
        const i32 zero = forceOver ? 32767 : 0;
        std::vector<u32>& words = words_;
        std::vector<float>& x = samples_;
        words.resize(n);
        x.resize(n);
        if (forceOver) {
            for (size_t i = 0; i < have; ++i) {
                const i32 c = volts[i] < 0 ? -32768 : 32767;
                words[i] = u32(c);
                x[i] = float(c);
            }
        } else {
            over = convert(volts.data(), have, fs, words.data(), x.data()) || over;
        }
        std::fill(words.begin() + ptrdiff_t(have), words.end(), u32(zero));
        std::fill(x.begin() + ptrdiff_t(have), x.end(), float(zero));
        putWords(mem(isA ? kTimeAddrA : kTimeAddrB), words);
        put(isA ? kOverloadA : kOverloadB, over ? 1 : 0);
        if (fft) {
            if (mem(isA ? kWindowFlagA : kWindowFlagB) == 1) {
                const u32 w = mem(isA ? kWindowAddrA : kWindowAddrB);
                if (u64(w) + n <= backedWords_) {
                    applyWindow(x.data(), memory_.data() + w, n);
                } else {
                    for (u32 i = 0; i < n; ++i) x[i] *= bitsFloat(mem(w + i));
                }
            }
            transform.Transform(x.data(), i32(n));
            if (!isA && mem(kDisplacementFlag) == 0xFFFFFFFF) integrateSpectrum(x, double(mem(kRate)));
            const float unscale = float(n) / 2.0f;
            scaledFloatWords(x.data(), unscale, n, words.data());
            putWords(mem(isA ? kSpecAddrA : kSpecAddrB), words);
        } else {
            double sumSq = 0;
            for (const float c : x) sumSq += double(c) * double(c);
            put(isA ? kSingleA : kSingleB, floatBits(float(std::sqrt(sumSq / double(n)))));
        }
    };
    channel(block_.b, false);
    if (two) channel(block_.a, true);
    else put(kOverloadA, 0);

    // Frame boundaries found from the pulses: equal frames filling 90 % of
    // the block (one boundary, the end of the cycle, in half-automatic mode).
    const u32 pulses = mem(kPulseWord);
    if (pulses == 1) {
        put(kBoundaryWords, u32(i32(0.9 * n) - 1));
    } else if (pulses > 1 && pulses <= 12) {
        const u32 d = u32(0.9 * n / pulses);
        for (u32 k = 0; k < pulses; ++k) put(kBoundaryWords + k, (k + 1) * d - 1);
    }
    put(kTimeReady, 1);
    if (fft) put(kSpectraReady, 1);
    put(kDataReady, 1);
}

std::shared_ptr<SimPc430> installPc430Simulator() {
    auto board = std::make_shared<SimPc430>(Pc430Options::fromSettings());
    plat::registerDriver(SimPc430::kDeviceName, board);
    return board;
}

} // namespace sim
