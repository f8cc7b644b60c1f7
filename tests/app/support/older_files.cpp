/*
 * Builds two area-file layouts in memory and writes each out in one go. Data is appended area by
 * area, while offsets are patched into the fixed header once the position of an area is known. The
 * older layout gets its device and settings records by saving live objects to a scratch file and
 * stripping the present header; the previous generation's blocks are laid out field by field. The
 * small value functions supply the numbers stored in the files, so a test can compute what a
 * reader must return.
 */
#include "app/support/older_files.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "acquisition/video.h"
#include "common/adc.h"
#include "common/bin_strm.h"

namespace {

// A little-endian byte image that grows as it is written.
class Bytes {
public:
    size_t size() const { return b_.size(); }
    void u16v(u16 v) { raw(&v, 2); }
    void i16v(i16 v) { raw(&v, 2); }
    void u32v(u32 v) { raw(&v, 4); }
    void i32v(i32 v) { raw(&v, 4); }
    void f32v(float v) { raw(&v, 4); }
    void zeros(size_t n) { b_.insert(b_.end(), n, 0); }
    void bytes(const std::vector<u8>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
    void text(const char* s) { raw(s, std::strlen(s)); }
    // Takes 6 bytes, a float and a 16-bit phase with no padding between them.
    void polar(float magnitude, u16 phase) {
        f32v(magnitude);
        u16v(phase);
    }
    // Overwrites in place, or first grows the image with zeros: writing at 12 into a 10-byte image
    // makes it 16 bytes long.
    void put32(size_t at, u32 v) {
        if (b_.size() < at + 4) b_.resize(at + 4, 0);
        std::memcpy(&b_[at], &v, 4);
    }
    void put16(size_t at, u16 v) {
        if (b_.size() < at + 2) b_.resize(at + 2, 0);
        std::memcpy(&b_[at], &v, 2);
    }
    // `n` is an absolute size, not an amount to add; an image already that long stays as it is.
    void padTo(size_t n) {
        if (b_.size() < n) b_.resize(n, 0);
    }
    const std::vector<u8>& data() const { return b_; }

private:
    // Appends the host's own byte order, so the image is little-endian because the host is.
    void raw(const void* p, size_t n) {
        const u8* c = static_cast<const u8*>(p);
        b_.insert(b_.end(), c, c + n);
    }
    std::vector<u8> b_;
};

std::vector<u8> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A record as the program writes it today, turned into its older form: the
// version word 1280 (16 or 32 bits wide, as its reader takes it) followed by
// the checked fields, without header and checksum.
template <class Save>
std::vector<u8> olderRecord(const std::string& scratch, size_t versionBytes, Save save) {
    {
        // The stream is closed and gone before the scratch file is read back, so that the record
        // is complete on disk.
        CBinOStream out(scratch);
        save(out);
        out.Close();
    }
    const std::vector<u8> headed = readAll(scratch);
    std::remove(scratch.c_str());
    u32 length = 0;
    // The present header is 24 bytes long with the field length at offset 16. A length of 100 and
    // a 2-byte version word give an older record of 102 bytes.
    std::memcpy(&length, &headed[16], 4);
    // Starts as zeros, so with 4 version bytes the upper half of the word stays 0.
    std::vector<u8> older(versionBytes, 0);
    const u16 v = 1280;
    std::memcpy(older.data(), &v, 2);
    older.insert(older.end(), headed.begin() + 24, headed.begin() + 24 + length);
    return older;
}

// Expects an empty image, since the text has to start at offset 0 and the sum lands at 0x40.
// Characters are added as signed bytes: "AB" gives 65 + 66 = 131, while a byte of 0x80 or more
// would count as negative.
void header(Bytes& b, const char* text) {
    b.text(text);
    b.padTo(0x40);
    u32 sum = 0;
    for (const char* c = text; *c; ++c) sum += u32(i32(i8(*c)));
    b.put32(0x40, sum);
}

} // namespace

// ------------------------------------------------------------ older area files

void ConfigureOlderSettings(CAdc& adc, const OlderAreaFile& f) {
    adc.m_calib.m_nChannels = f.twoChannels ? 1 : 0;
    adc.m_nFrames = 0;
    adc.m_nAverageMode = f.averageMode;
    adc.m_bFrequencyDomain = f.spectra ? 1 : 0;
    adc.m_fastScan.m_bOn = 0;
    adc.m_nFftLines = 200;
    adc.m_dBandwidth = 1000.0;
    adc.m_dRequestedStart = 0.0;
    adc.m_dRequestedStop = 40.0;
    adc.m_nSamples = 512;
    adc.ValidateSettings();
    adc.AllocateDataArrays();
    adc.ComputeBlockLayoutOneFrame();
}

float OlderSpectrumValue(i32 p, i32 line) { return 1.0f + float(p) + 0.5f * float(line); }

std::vector<u8> WriteOlderAreaFile(const std::string& path, const OlderAreaFile& f) {
    const std::string scratch = path + ".record";
    CAdc adc;
    ConfigureOlderSettings(adc, f);
    const i32 n = f.nx * f.ny;
    const i32 lines = adc.m_nStoredLines;
    const bool two = f.twoChannels;
    // Averaging mode 0 writes no power runs and no cross run in the spectra blocks.
    const bool power = f.averageMode != 0;
    const auto status = [&](i32 i) { return f.status ? f.status(i) : u16(0x11); };

    Bytes b;
    header(b, "TAV 320 Files");
    // Leaves room for the format word and the 12 offsets, which end at 0x78. An entry whose area
    // is not written stays 0.
    b.padTo(0x100);
    u32 dir[12] = {};
    CVibController vib;
    dir[1] = u32(b.size());
    b.bytes(olderRecord(scratch, 2, [&](CBinOStream& out) { vib.Save(out); }));
    // A lock-in file fills directory index 3 in place of 2, and the averages, RMS and spectra
    // areas below are skipped.
    if (f.lockIn) {
        CLockInAmplifier lockIn;
        dir[3] = u32(b.size());
        b.bytes(olderRecord(scratch, 2, [&](CBinOStream& out) { lockIn.Save(out); }));
    } else {
        dir[2] = u32(b.size());
        b.bytes(olderRecord(scratch, 2, [&](CBinOStream& out) { adc.Save(out); }));
    }
    CVideoImage video;
    dir[4] = u32(b.size());
    b.bytes(olderRecord(scratch, 4, [&](CBinOStream& out) { video.WriteChunk(out); }));

    // The grid: nx, ny and one status word per point.
    dir[6] = u32(b.size());
    b.u32v(u32(f.nx));
    b.u32v(u32(f.ny));
    for (i32 i = 0; i < n; ++i) b.u16v(status(i));

    // With a count of 0 the area is just that 4-byte word. Otherwise B holds the squares 1, 4, 9
    // and so on, and A four times as much.
    if (f.averages && !f.lockIn) {
        dir[7] = u32(b.size());
        b.u32v(f.averageCount);
        if (f.averageCount != 0) {
            for (i32 l = 0; l < lines; ++l) b.f32v(float((l + 1) * (l + 1)));
            if (two)
                for (i32 l = 0; l < lines; ++l) b.f32v(float(4 * (l + 1) * (l + 1)));
        }
    }
    if (f.frameRms && !f.lockIn) {
        dir[8] = u32(b.size());
        // All points of B come before all points of A; the phase 0x4000 marks the A values.
        for (i32 i = 0; i < n; ++i) b.polar(10.0f + float(i), 0);
        if (two)
            for (i32 i = 0; i < n; ++i) b.polar(20.0f + float(i), 0x4000);
    }
    if (f.spectra && !f.lockIn) {
        // One block per selected point, in measurement order.
        dir[9] = u32(b.size());
        for (i32 i = 0; i < n; ++i) {
            // A point without bit 0 leaves no gap, so the place of a block depends on how many
            // earlier points have the bit set, not on the grid index. With two channels and power,
            // a block takes 26 bytes per line, or 208 for 8 lines.
            if (!(status(i) & 0x1)) continue;
            for (i32 l = 0; l < lines; ++l) b.polar(OlderSpectrumValue(i, l), u16(100 * l));
            if (two)
                for (i32 l = 0; l < lines; ++l) b.polar(0.5f * OlderSpectrumValue(i, l), 0);
            if (power)
                for (i32 l = 0; l < lines; ++l) b.f32v(OlderSpectrumValue(i, l) * OlderSpectrumValue(i, l));
            if (two && power) {
                for (i32 l = 0; l < lines; ++l) b.f32v(0.25f * OlderSpectrumValue(i, l) * OlderSpectrumValue(i, l));
                // The cross run is the product of both magnitudes, v * 0.5 v, with the phase of B,
                // as A's phase is 0.
                for (i32 l = 0; l < lines; ++l) b.polar(0.5f * OlderSpectrumValue(i, l) * OlderSpectrumValue(i, l), u16(100 * l));
            }
        }
    }
    if (f.bandsPastEnd) {
        // Takes precedence over `bands`: the offset equals the file size and no band bytes follow.
        dir[11] = u32(b.size());
    } else if (f.bands) {
        // The first-generation band array: count and points, a header per
        // record, then each record's complex values.
        dir[11] = u32(b.size());
        const u32 count = u32(f.bandCentres.size());
        b.u32v(count);
        b.i32v(n);
        // Each header is nine 4-byte fields, 36 bytes. A centre of 20 gives the band edges 15 and
        // 25.
        for (float c : f.bandCentres) {
            b.u32v(1);
            b.u32v(two ? 1 : 0);
            b.u32v(0);
            b.u32v(0);
            b.u32v(0);
            b.f32v(c - 5.0f);
            b.f32v(c + 5.0f);
            b.f32v(c);
            b.i32v(n);
        }
        for (size_t r = 0; r < f.bandCentres.size(); ++r) {
            // The values are the same for each band and point, so they cannot reveal a mix-up of
            // bands or points, only of the two runs.
            for (i32 i = 0; i < n; ++i) b.polar(99.0f, 0);
            if (two)
                for (i32 i = 0; i < n; ++i) b.polar(98.0f, 0);
        }
    }
    b.put32(0x44, 0x500);
    // Written last, when the offsets are known. Index 9, the spectra, sits at 0x48 + 36 = 0x6C.
    for (i32 i = 0; i < 12; ++i) b.put32(0x48 + 4 * size_t(i), dir[i]);
    writeAll(path, b.data());
    return b.data();
}

// ------------------------------------------------------ previous generation

std::pair<float, float> PrevBandValue(i32 p, i32 k) { return {1.0f + float(p) + 10.0f * float(k), 0.5f * float(p)}; }

float PrevAverageValue(i32 line, bool channelA) { return (channelA ? 2.0f : 1.0f) + 0.01f * float(line); }

std::pair<float, float> PrevSpectrumValue(i32 p, i32 line) { return {float(p + 1), 0.01f * float(line)}; }

std::vector<u8> WritePrevAreaFile(const std::string& path, const PrevAreaFile& f) {
    const i32 n = f.nx * f.ny;
    const bool two = f.channels == 2;
    // 2048 samples give 1024 / 1024 * 800 = 800 lines, rounded to nearest. The spacing l2 is then
    // 800 * 32 / 25 = 1024.
    const i32 lines = i32(f.samples * 0.5 / 1024 * 800 + 0.5);
    const i32 l2 = lines * 32 / 25;
    const bool overall = f.version > 0x100;
    const i32 nb = i32(f.bands.size());
    // A given storedBandCount changes just the count word in the file. The band table and values
    // still follow `bands`, so a test can make the two disagree.
    const i32 stored = f.storedBandCount >= 0 ? f.storedBandCount : nb + (overall ? 1 : 0);
    // The band table has a fixed length per version: 8 entries up to 0x100, 9 below 0x200, 13
    // below 0x210 and 33 from there on.
    const i32 entries = f.version <= 0x100 ? 8 : f.version < 0x200 ? 9 : f.version < 0x210 ? 13 : 33;
    const auto status = [&](i32 i) { return f.status ? f.status(i) : u8(0x11); };

    Bytes b;
    header(b, "*** QRT data file");
    b.padTo(64 + 292);
    // Replaces the upper half of the character sum that header() put at 64. For this short text
    // that half is 0, so the sum keeps its value in the lower word.
    b.put16(64 + 0x02, u16(f.version));
    const i16 date[6] = {f.day, f.month, f.year, f.hour, f.minute, f.second};
    for (int i = 0; i < 6; ++i) b.put16(64 + 0x04 + 2 * size_t(i), u16(date[i]));

    // Without these blocks the slots at 0x110 and 0x118 stay 0 and the data begins right after the
    // fixed header, at 356.
    if (f.settingsBlocks) {
        b.put32(64 + 0x110, u32(b.size()));
        b.i16v(1833);   // magnitude averaging
        b.f32v(1.0f);   // range A / 10
        b.f32v(0.5f);   // range B / 10
        b.put32(64 + 0x118, u32(b.size()));
        Bytes vib;
        vib.i16v(f.rangeCode);
        vib.zeros(6);
        vib.i16v(107);
        vib.zeros(22);
        b.bytes(vib.data());
        // The 92-byte settings block right before the data.
        Bytes settings;
        settings.padTo(92);
        settings.put16(0x0C, two ? 1796 : 1795);
        settings.put16(0x14, 5171);   // Hanning
        settings.put16(0x42, 8);
        const float sensitivity = 1.0f;
        u32 bits = std::bit_cast<u32>(sensitivity);
        settings.put32(0x54, bits);
        // No header slot records where this block starts. Its place follows from ending at the
        // data offset, so nothing may be appended between here and dataOffset.
        b.bytes(settings.data());
    }
    const u32 dataOffset = u32(b.size());
    b.put32(64 + 0x120, dataOffset);

    // The channel count takes the low two bits: 2048 samples and 2 channels give 8194. Samples
    // must stay below 16384 to fit the word.
    b.u16v(u16((f.samples << 2) | f.channels));
    b.u16v(0);
    b.u16v(0);
    b.i16v(f.rangeCode);
    b.zeros(34);
    b.f32v(f.sampleRate);
    b.u16v(u16(stored));
    if (f.version >= 0x200) b.u16v(0);
    for (i32 e = 0; e < entries; ++e) {
        // Unused entries are written as zeros to keep the table at its full length, 33 * 6 = 198
        // bytes for version 0x210.
        const auto band = e < nb ? f.bands[size_t(e)] : std::pair<i16, i16>{0, 0};
        b.i16v(0);
        b.i16v(band.first);
        b.i16v(band.second);
    }
    b.u32v(0);   // no image
    b.i16v(i16(f.nx));
    b.i16v(i16(f.ny));
    b.u16v(0);
    b.u16v(0);
    const i16 window[7] = {10, 20, 300, 400, 0, f.imageWidth, f.imageHeight};
    for (i16 w : window) b.i16v(w);
    for (i32 i = 0; i < n; ++i) b.bytes({status(i)});

    const size_t p = b.size();
    const i32 blocks = nb + (overall ? 1 : 0);
    size_t valuesAt = p;
    if (overall) {
        // The averages start after one word, and A's run starts 8 * l2 bytes after B's. With 800
        // lines that is 8192 bytes, of which the first 3200 are filled and the rest stays zero.
        b.u32v(0);
        b.padTo(p + 4 + size_t(lines) * 4);
        for (i32 l = 0; l < lines; ++l) b.put32(p + 4 + 4 * size_t(l), std::bit_cast<u32>(PrevAverageValue(l, false)));
        if (two)
            for (i32 l = 0; l < lines; ++l)
                b.put32(p + 4 + 8 * size_t(l2) + 4 * size_t(l), std::bit_cast<u32>(PrevAverageValue(l, true)));
        // Counted from p, not from behind the leading word: two channels take 16 * 1024 = 16384
        // bytes in total.
        valuesAt = p + (two ? 16 : 8) * size_t(l2);
        b.padTo(valuesAt);
    }
    // Ordered by band, then by point, with the overall band last; the whole of channel A follows
    // channel B. Point 1 in band 2 is (22, 0.5) for B and (11, -0.5) for A.
    for (i32 k = 0; k < blocks; ++k)
        for (i32 i = 0; i < n; ++i) {
            b.f32v(PrevBandValue(i, k).first);
            b.f32v(PrevBandValue(i, k).second);
        }
    if (two)
        for (i32 k = 0; k < blocks; ++k)
            for (i32 i = 0; i < n; ++i) {
                b.f32v(PrevBandValue(i, k).first / 2);
                b.f32v(-PrevBandValue(i, k).second);
            }

    if (f.fullSpectra) {
        // Each point's record: a word, re and im of B, then of A, each run
        // L x 128 / 25 bytes apart; then the table of offsets.
        const size_t run = size_t(lines) * 128 / 25;
        std::vector<u32> table(size_t(n), 0);
        for (i32 i = 0; i < n; ++i) {
            // The table entry stays 0, which marks a point without a spectrum, and no space is
            // used for it.
            if (f.withoutSpectrum && f.withoutSpectrum(i)) continue;
            const size_t at = b.size();
            table[size_t(i)] = u32(at);
            // The record is reserved whole before it is filled: 800 lines make a run of 4096
            // bytes, so two channels take 4 + 4 * 4096 = 16388.
            b.padTo(at + 4 + run * (two ? 4 : 2));
            for (i32 l = 0; l < lines; ++l) {
                const auto v = PrevSpectrumValue(i, l);
                b.put32(at + 4 + 4 * size_t(l), std::bit_cast<u32>(v.first));
                b.put32(at + 4 + run + 4 * size_t(l), std::bit_cast<u32>(v.second));
                if (two) {
                    b.put32(at + 4 + 2 * run + 4 * size_t(l), std::bit_cast<u32>(v.second));
                    b.put32(at + 4 + 3 * run + 4 * size_t(l), std::bit_cast<u32>(v.first));
                }
            }
        }
        for (u32 t : table) b.u32v(t);
        // Taken after the table is appended, so the slot holds the offset of the table's end. The
        // table starts 4 * n bytes earlier, 24 for six points.
        b.put32(64 + 0x11C, u32(b.size()));
    }
    writeAll(path, b.data());
    return b.data();
}
