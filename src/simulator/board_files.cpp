#include "simulator/board_files.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <random>

#include "platform/base/text.h"
#include "platform/devices/lebytes.h"
#include "platform/system/binaryfile.h"
#include "simulator/antialias.h"

namespace sim {

const char* const kDspProgramFile = "dspc30_1.out";
const char* const kFir2File = "tavfir2.bin";
const char* const kFir4File = "tavfir4.bin";
const char* const kXrBootFile = "BOOT.BIN";
const char* const kXrLibraryFile = "XR470LIB.BIN";
const char* const kXrRippleFile = "XR470RIP.TXT";

namespace {

u32 floatBits(float f) {
    u32 u;
    static_assert(sizeof u == sizeof f);
    std::memcpy(&u, &f, sizeof u);
    return u;
}

struct Section {
    const char* name;
    u32 address;   // DSP word address
    u32 size;      // words
    u16 flags;
    std::vector<u32> data;   // empty for sections without raw data
};

// A deterministic pattern standing for code words.
std::vector<u32> codeWords(u32 count, u32 seed) {
    std::vector<u32> w(count);
    u32 x = seed;
    for (u32& v : w) {
        x = x * 1664525u + 1013904223u;
        v = x;
    }
    return w;
}

} // namespace

std::vector<u8> dspProgramImage() {
    const std::vector<Section> sections = {
        {".text", 0x000800, 64, 0x0020, codeWords(64, 0x0C30)},
        {".data", 0x0004C0, 1, 0x0040, {0x208}},
        {".bss", 0x000700, 32, 0x0080, {}},
        {".cinit", 0x000740, 0, 0x0040, {}},
    };
    plat::LeWriter w;
    // File header (20 bytes).
    w.u16v(0x0093).u16v(u16(sections.size())).u32v(0x5F3A0000u).u32v(0).u32v(0).u16v(28).u16v(0x0103);
    // Optional header (28 bytes): magic, version, sizes, entry, text and data start.
    w.u16v(0x0108).u16v(0x0001).u32v(64).u32v(1).u32v(32).u32v(0x000800).u32v(0x000800).u32v(0x0004C0);
    u32 rawPtr = 20 + 28 + 40 * u32(sections.size());
    for (const Section& s : sections) {
        u8 name[8] = {};
        for (int i = 0; i < 8 && s.name[i]; ++i) name[i] = u8(s.name[i]);
        w.raw(name);
        const bool hasRaw = !s.data.empty();
        w.u32v(s.address).u32v(s.address).u32v(s.size).u32v(hasRaw ? rawPtr : 0).u32v(0).u32v(0);
        w.u16v(0).u16v(0).u16v(s.flags).u8v(0).u8v(0);
        if (hasRaw) rawPtr += 4 * s.size;
    }
    for (const Section& s : sections)
        for (u32 v : s.data) w.u32v(v);
    return w.bytes();
}

std::vector<u8> firCoefficientFile(int oversampling) {
    // Windowed-sinc low-pass (Hamming window, unit DC gain) cutting at 0.9 of
    // the decimated Nyquist frequency: 0.45 / oversampling cycles per sample.
    const int os = oversampling == 2 ? 2 : 4;
    // Odd lengths that keep the coefficients (from DSP word 0x600 on) below
    // the mailbox at word 0x6C0.
    const int n = os == 2 ? 101 : 191;
    const std::vector<double> h = lowPassFir(n, 0.45 / os);
    plat::LeWriter w;
    const char* text = "KESTRIN FIR-Coefficients: ";
    for (int i = 0; i < 26; ++i) w.u8v(u8(text[i]));
    w.u32v(u32(os));   // not read by the board
    w.u16v(u16(n));
    for (double v : h) w.u32v(floatBits(float(v)));
    return w.bytes();
}

std::vector<u8> xrBootImage() {
    // 432 boot bytes behind the count and the first byte: 435 bytes in all.
    constexpr u16 kCount = 432;
    plat::LeWriter w;
    w.u16v(kCount).u8v(0xA5);
    u32 x = 0x470;
    for (int i = 0; i < kCount; ++i) {
        x = x * 1103515245u + 12345u;
        w.u8v(u8(x >> 16));
    }
    return w.bytes();
}

std::vector<u8> xrLibraryImage() {
    plat::LeWriter w;
    auto record = [&](i16 type, u32 address, u32 count, u32 seed) {
        w.u16v(u16(type)).u32v(address).u32v(count);
        const int wordBytes = type > 0 ? 3 : 2;
        u32 x = seed;
        for (u32 i = 0; i < count * u32(wordBytes); ++i) {
            x = x * 69069u + 1u;
            w.u8v(u8(x >> 24));
        }
    };
    record(1, 0x000100, 96, 11);      // program memory, 24-bit words
    record(-1, 0x004000, 48, 12);     // data memory, 16-bit words
    record(2, 0x000400, 16, 13);
    w.u16v(0).u32v(0).u32v(0);        // end
    return w.bytes();
}

std::string xrRippleText() {
    // The inverse of the simulated board's passband (its decimation filter at
    // twice the output rate): line k of 3200 lies at k / 3200 of the
    // bandwidth, the bandwidth at 1 / 2.56 of the output rate.
    const std::vector<double> fir = xr470DecimationFilter();
    std::string s;
    for (int k = 0; k <= 3200; ++k) {
        const double f = double(k) / 3200.0 / 2.56 / 2.0;
        s += plat::formatC("%.6f", 1.0 / firResponse(fir, f));
        s += (k % 8 == 7 || k == 3200) ? "\r\n" : " ";
    }
    return s;
}

bool writeBoardFiles(const std::string& directory) {
    std::string dir = directory;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::error_code made;
    if (!dir.empty()) std::filesystem::create_directories(dir, made);
    std::random_device rd;
    const std::string suffix = ".tmp" + std::to_string(rd()) + std::to_string(rd());
    auto put = [&](const char* name, const void* data, size_t size) {
        const std::string tmp = dir + name + suffix;
        {
            plat::BinaryFile f(tmp, plat::BinaryFile::Mode::CreateTruncate);
            if (!f.isOpen() || !f.write(data, size) || !f.close()) return false;
        }
        std::error_code ec;
        std::filesystem::rename(tmp, dir + name, ec);
        if (ec) std::filesystem::remove(tmp, ec);
        return !ec;
    };
    const std::vector<u8> dsp = dspProgramImage(), fir2 = firCoefficientFile(2), fir4 = firCoefficientFile(4);
    const std::vector<u8> boot = xrBootImage(), lib = xrLibraryImage();
    const std::string rip = xrRippleText();
    bool ok = put(kDspProgramFile, dsp.data(), dsp.size());
    ok = put(kFir2File, fir2.data(), fir2.size()) && ok;
    ok = put(kFir4File, fir4.data(), fir4.size()) && ok;
    ok = put(kXrBootFile, boot.data(), boot.size()) && ok;
    ok = put(kXrLibraryFile, lib.data(), lib.size()) && ok;
    ok = put(kXrRippleFile, rip.data(), rip.size()) && ok;
    return ok;
}

} // namespace sim
