/*
 * Answers the host's device calls as the board would, one register byte at a time. ioControl
 * checks a request and hands its bytes to the port's handler; bytes for the command register then
 * go to the library loader, the handshake or the command parser, as state_ says. A start command
 * computes the whole block into stream_ at once, and visibleWords releases it by the clock, so
 * that status, flags and data reads agree on how much has arrived. Commands are taken only after
 * the boot states have been passed in order.
 */
#include "simulator/sim_xr470.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/devices/lebytes.h"
#include "platform/system/clock.h"
#include "platform/system/settings.h"

namespace sim {

namespace {

// The board's register map, as the host program knows it.
using namespace xr470;

// Parameter bytes the host sends after the echo of each command.
size_t parameterBytes(u16 code) {
    // These counts must cover what finishCommand reads: the 14 bytes for sampling are its seven
    // words. A code with 0 is carried out as soon as it is echoed.
    switch (code) {
    case kCmdLines: case kCmdMode: case kCmdGain: return 2;
    case kCmdWriteLevel: case kCmdFilter: return 4;
    case kCmdTrigger: return 6;
    case kCmdSampling: return 14;
    case kCmdPortSetup: case kCmdInputs: return 1;
    case kCmdOutputs: return 2;
    default: return 0;
    }
}

} // namespace

Xr470Options Xr470Options::fromSettings() {
    Xr470Options o;
    o.fault = deviceFault("XR470");
    o.startGate = plat::machineSettings().getInt("Simulator\\XR470", "StartGate", 1) != 0;
    return o;
}

SimXr470::SimXr470(const Xr470Options& options, Rig* rig) : opt_(options), rig_(rig) {
    // With a chunk of 0 the comparison in status() could not be true, and an empty FIFO would look
    // as if it held a chunk.
    if (opt_.chunkBytes < 4) opt_.chunkBytes = 4;
}

double SimXr470::now() const { return double(plat::Clock::now()) / double(plat::Clock::kFrequency); }

bool SimXr470::ioControl(u32 code, std::span<const u8> in, std::span<u8> out, u32& returned, u32& error) {
    returned = 0;
    if (failCount_ > 0) {
        --failCount_;
        error = failError_;
        return false;
    }
    plat::LeReader r(in);
    const u32 port = r.u32v(), count = r.u32v();
    if (!r.ok() || port > 2) { error = plat::kDevInvalidParameter; return false; }
    switch (code) {
    case kReadBytes:
    case kReadWords: {
        const size_t bytes = size_t(count) * (code == kReadWords ? 2 : 1);
        if (in.size() != 8 || count == 0 || out.size() < bytes) { error = plat::kDevInvalidParameter; return false; }
        // Every byte is a register read of its own. On port 1 the waiting replies go first: three
        // bytes read with two waiting give those two and then the flags.
        for (size_t i = 0; i < bytes; ++i)
            out[i] = port == 0 ? status() : port == 1 ? readCommandRegister() : readData();
        returned = u32(bytes);
        return true;
    }
    case kWriteBytes:
    case kWriteWords: {
        const size_t bytes = size_t(count) * (code == kWriteWords ? 2 : 1);
        if (count == 0 || in.size() != 8 + bytes) { error = plat::kDevInvalidParameter; return false; }
        for (size_t i = 0; i < bytes; ++i) {
            const u8 b = r.u8v();
            if (port == 0) writeControl(b);
            else if (port == 1) writeCommandRegister(b);
            else writeData(b);
        }
        return true;
    }
    default:
        error = plat::kDevInvalidFunction;
        return false;
    }
}

u8 SimXr470::status() {
    u8 s = kStatusCommandFree;
    if (state_ == State::Loader) s |= kStatusLoader;
    if (!reply_.empty()) s |= kStatusReply;
    if (fifoBytes() < opt_.chunkBytes) s |= 0x03;
    return s;
}

u8 SimXr470::flags() {
    if (!running_ || silent_) return 0;
    u8 f = 0;
    if (now() < block_.triggerTime) f |= 0x04;
    // This counts the words that have arrived, not those still unread, so the flag stays set while
    // the host empties the FIFO.
    if (visibleWords() == stream_.size() && !stream_.empty()) f |= 0x08;
    return f;
}

u8 SimXr470::readCommandRegister() {
    if (reply_.empty()) return flags();
    const u8 b = reply_.front();
    reply_.pop_front();
    return b;
}

void SimXr470::writeControl(u8 value) {
    control_ = value;
    if (value == 0) {
        // Power-on state: everything stops, the loader waits for control 8.
        state_ = State::PowerOn;
        reply_.clear();
        running_ = streaming_ = false;
        stream_.clear();
        consumedBytes_ = 0;
        inCommand_ = false;
        pending_.clear();
    } else if (value == 8 && state_ == State::PowerOn) {
        state_ = State::Loader;
        bootBytes_ = 0;
    } else if (value == 9 && state_ == State::BootCode && bootBytes_ > 1) {
        // The first boot byte counts whatever the control value, the others only under 0x0A, so a
        // count above 1 shows that boot code followed.
        state_ = State::Library;
        libField_ = 0;
        libWord_.clear();
        libTypes_.clear();
    }
}

void SimXr470::writeData(u8 byte) {
    if (state_ == State::Loader) {
        state_ = State::BootCode;
        bootBytes_ = 1;
    } else if (state_ == State::BootCode && control_ == 0x0A) {
        ++bootBytes_;
    }
}

u8 SimXr470::readData() {
    if (fifoBytes() == 0 || consumedBytes_ >= 2 * stream_.size()) return 0;
    // Low byte first: a header count of 512 (0x0200) is read as 0x00, then 0x02.
    const size_t i = consumedBytes_++;
    const u16 w = u16(stream_[i / 2]);
    return i % 2 == 0 ? u8(w) : u8(w >> 8);
}

void SimXr470::writeCommandRegister(u8 byte) {
    switch (state_) {
    case State::Library: libraryByte(byte); break;
    case State::Handshake:
        pending_.push_back(byte);
        if (pending_.size() == 2) {
            // Bytes are judged in fixed pairs. A wrong pair is dropped and the state stays, so one
            // stray byte before 0x54 0x53 splits them over two pairs and the firmware does not
            // start.
            if (pending_[0] == 0x54 && pending_[1] == 0x53) state_ = State::Running;
            pending_.clear();
        }
        break;
    case State::Running: commandByte(byte); break;
    default: break;
    }
}

void SimXr470::libraryByte(u8 byte) {
    if (libField_ == 3) {
        if (--libDataLeft_ == 0) libField_ = 0;
        return;
    }
    libWord_.push_back(byte);
    if (libWord_.size() < 2) return;
    const u16 w = plat::getLe16(libWord_.data());
    libWord_.clear();
    if (libField_ == 0) {
        libType_ = i16(w);
        libTypes_.push_back(libType_);
        if (libType_ == 0) {
            // The program is in: the firmware starts and says so.
            state_ = State::Handshake;
            pending_.clear();
            if (swapOk_) { reply_.push_back(0x4F); reply_.push_back(0x4B); }
            else { reply_.push_back(0x4B); reply_.push_back(0x4F); }
            queueWord(opt_.chunkBytes);
            return;
        }
        libField_ = 1;
    } else if (libField_ == 1) {
        libField_ = 2;
    } else {
        // Types above 0 have three bytes per unit, negative ones two: a count of 4 skips 12 or 8
        // bytes. A count of 0 goes straight back to the type field, since the countdown above
        // would wrap below zero.
        libDataLeft_ = u32(w) * (libType_ > 0 ? 3u : 2u);
        libField_ = libDataLeft_ ? 3 : 0;
    }
}

void SimXr470::commandByte(u8 byte) {
    if (silent_) return;
    if (!inCommand_) {
        // Only the first byte of a command word can abort; 0x88 as a high byte or a parameter is
        // ordinary data. streaming_ is left alone, so a start after an abort needs no new
        // stream-on command.
        if (pending_.empty() && byte == kAbortByte) {
            ++aborts_;
            running_ = false;
            stream_.clear();
            consumedBytes_ = 0;
            reply_.clear();
            reply_.push_back(kAbortByte);
            return;
        }
        pending_.push_back(byte);
        if (pending_.size() < 2) return;
        command_ = plat::getLe16(pending_.data());
        pending_.clear();
        commands_.push_back(command_);
        queueWord(corruptEcho_ ? u16(command_ + 1) : command_);
        corruptEcho_ = false;
        // Queued before the parameter arrives, so the host reads the gain in force until now.
        if (command_ == kCmdGain) queueWord(gain_);
        if (command_ == kCmdReadLevel) {
            for (int i = 0; i < 4; ++i) reply_.push_back(u8(level_ >> (8 * i)));
        }
        paramBytes_ = parameterBytes(command_);
        inCommand_ = true;
        if (paramBytes_ == 0) finishCommand();
        return;
    }
    pending_.push_back(byte);
    if (pending_.size() == paramBytes_) finishCommand();
}

void SimXr470::finishCommand() {
    // The next command word collects in pending_ too, so it must be empty by then; the move alone
    // does not guarantee that.
    const std::vector<u8> p = std::move(pending_);
    pending_.clear();
    inCommand_ = false;
    auto word = [&](size_t i) { return plat::getLe16(&p[2 * i]); };
    switch (command_) {
    case kCmdWriteLevel: level_ = plat::getLe32(p.data()); break;
    case kCmdGain: gain_ = word(0); break;
    case kCmdTrigger: for (size_t i = 0; i < 3; ++i) trigger_[i] = word(i); break;
    case kCmdSampling: for (size_t i = 0; i < 7; ++i) sampling_[i] = word(i); break;
    case kCmdStreamOn: streaming_ = true; break;
    case kCmdStreamOff: streaming_ = false; break;
    case kCmdStart:
        if (streaming_) startBlock();
        break;
    case kCmdOutputs: outputs_ = p[1]; break;
    case kCmdInputs: reply_.push_back(p[0] == 0 ? u8(opt_.startGate ? 1 : 0) : u8(0)); break;
    default: break;
    }
    // The port set-up itself has already been echoed, and that echo can still be read; later
    // command bytes are ignored.
    if (opt_.fault == Fault::Timeout && command_ == kCmdPortSetup) silent_ = true;
}

double SimXr470::fullScale(bool channelA) const {
    const u32 g = channelA ? (gain_ >> 4) & 3 : gain_ & 3;
    const u32 code = channelA ? (level_ >> 8) & 0xF : level_ & 0xF;
    // Gain codes step by decades, level codes by 1.5 dB: gain 1 with level 4 (6 dB) gives 10 / 10
    // / 1.995, about 0.50 V.
    return 10.0 / std::pow(10.0, double(g)) / std::pow(10.0, code * 1.5 / 20.0);
}

// The board samples at the rate its clock words give (the rate word only
// repeats it); words it has no clock for give none, and then nothing is
// sampled.
double SimXr470::clockRate() const {
    // Each decimation step halves the rate: the words 3, 1, 0 give 25600 Hz, and 4, 2, 7 give 1280
    // Hz.
    const u16 group = sampling_[0], decimation = sampling_[1], divider = sampling_[2];
    if (decimation > 2) return 0.0;
    if (group == 3 && divider == 0) return 51200.0 / double(1 << decimation);
    if (group == 4 && divider == 7) return 5120.0 / double(1 << decimation);
    return 0.0;
}

void SimXr470::startBlock() {
    const int n = sampling_[3];
    const double rate = clockRate();
    const bool two = sampling_[4] == 3;
    stream_.clear();
    consumedBytes_ = 0;
    if (n <= 0 || !(rate > 0)) return;
    TriggerSpec spec;
    const u16 mode = trigger_[0];
    if (mode != 0) {
        spec.enabled = true;
        spec.external = (mode & 0x80) != 0;
        spec.onA = !spec.external && (mode & 0x3) != 0;
        // Slope 0 of the settings (rising) is sent as 0x81, 2 or 8.
        spec.falling = spec.external ? (mode & 1) == 0 : (mode == 1 || mode == 4);
        // The level is a signed fraction of full scale, 16384 being half of it. For an external
        // trigger onA is false, so channel B's scale applies.
        spec.level = double(i16(trigger_[1])) / 32768.0 * fullScale(spec.onA);
        const i16 p = i16(trigger_[2]);
        // A negative position asks for samples before the trigger: -100 gives pre = 100. The
        // external position is offset by 16, so there -84 gives the same 100.
        spec.pre = -(long long)(spec.external ? p - 16 : p);
    }
    // The firmware's decimation filter at twice the output rate: the board's
    // anti-alias filter.
    static const FrontEnd kFrontEnd{2, xr470DecimationFilter()};
    block_ = captureBlock(rig(), now(), rate, n, spec, opt_.fault == Fault::NoTrigger, kFrontEnd);
    running_ = true;
    ++blocks_;
    const bool over = opt_.fault == Fault::OverRange;
    auto counts = [&](float v, double fs) { return i16(over ? (v < 0 ? -32768 : 32767) : converterCounts(v, fs)); };
    stream_.push_back(i16(0x5A5A));
    stream_.push_back(i16(u16(n)));
    if (!block_.triggered) {
        // An untriggered block keeps its full length, with zeros for samples: 2 + 2 x 512 = 1026
        // words for two channels of 512.
        stream_.resize(2 + size_t(two ? 2 : 1) * size_t(n), 0);
        return;
    }
    if (two) {
        const double fs = fullScale(true);
        for (float v : block_.a) stream_.push_back(counts(v, fs));
    }
    const double fs = fullScale(false);
    for (float v : block_.b) stream_.push_back(counts(v, fs));
}

// Nothing new shows before the trigger; from then on the share counts from beginTime, so
// pre-trigger samples appear at once. For 1026 words from 0 to 1 s, triggered at 0.25 s, that is
// 256 words at the trigger and 513 at 0.5 s. The result covers at least the words already read
// from, because fifoBytes subtracts consumedBytes_ unsigned and would wrap.
size_t SimXr470::visibleWords() {
    if (!running_ || stream_.empty() || silent_) return (consumedBytes_ + 1) / 2;
    const double t = now();
    if (!(t >= block_.triggerTime)) return (consumedBytes_ + 1) / 2;
    const double span = block_.doneTime - block_.beginTime;
    double frac = span > 0 ? (t - block_.beginTime) / span : 1.0;
    frac = std::clamp(frac, 0.0, 1.0);
    size_t v = size_t(std::floor(frac * double(stream_.size())));
    if (t >= block_.doneTime) v = stream_.size();
    return std::max(v, (consumedBytes_ + 1) / 2);
}

std::shared_ptr<SimXr470> installXr470Simulator() {
    // The board gets no rig of its own and looks up the shared one at each use.
    auto board = std::make_shared<SimXr470>(Xr470Options::fromSettings());
    plat::registerDriver(SimXr470::kDeviceName, board);
    return board;
}

} // namespace sim
