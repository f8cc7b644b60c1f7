/*
 * Checks how a CAdc record and its fast-scan band are laid out in binary files and read back. Most
 * tests write through produce, which returns the file's bytes, inspect or alter those bytes, and
 * feed them to consume, which turns a thrown error into its id. The chunks share a 24-byte header:
 * the id at 4, the checksum at 12, the length of the checked part at 16 and the length including
 * the tail at 20. Damaged input is expected to give 5027 and leave the record as it was, while
 * correctable values load in corrected form. The later tests cover point data blocks at computed
 * positions and the conversion of previous-generation data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/adc.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<u8>;

// Puts the value together from single bytes, lowest first, so the result does not depend on the
// machine's byte order. Each byte is widened to u32 before shifting, as a shift by 24 in a signed
// int could run into the sign bit. The caller must make sure that four bytes exist at the
// position.
u32 get32(const Bytes& b, size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

// Writes with `write` into a fresh file and returns its bytes.
Bytes produce(const std::string& name, const std::function<void(CBinOStream&)>& write) {
    // The name selects a file in the temporary folder, and a later call with the same name
    // replaces its content. The stream lives in an inner block so that it is closed before the
    // file is read back.
    const std::string path = tempPath(name);
    {
        CBinOStream out(path);
        write(out);
    }
    return readFile(path);
}

// Reads `bytes` through `read`; returns the error id, 0 on success.
int consume(const std::string& name, const Bytes& bytes, const std::function<void(CBinIStream&)>& read) {
    // The file is written anew and opened outside the try block, so the returned id can come only
    // from the reading step. Exceptions of other types pass through and fail the test.
    const std::string path = tempPath(name);
    writeFile(path, bytes);
    CBinIStream in(path);
    try {
        read(in);
    } catch (const plat::ErrorId& e) {
        return e.id();
    }
    return 0;
}

float mag(const CPolarComplexArray& a, i32 i) { return a[i].GetMagnitude(); }
// Phases are compared in their 16-bit units, where a full turn is 65536 steps, so 0x4000 is 90
// degrees.
u16 phase(const CPolarComplexArray& a, i32 i) { return a[i].GetPhase().GetUnits(); }
void setElement(CPolarComplexArray& a, i32 i, float m, u16 p) {
    a[i] = CPolarComplex::FromPolar(m, CAngle(p));
}

// A record that differs from the defaults in every field of chunk 10005.
CAdc unusualRecord() {
    // Besides the field values, the record needs the sizes that follow from them. Validation
    // therefore comes last: 800 lines lead to 2048 samples, and the stored line count is settled
    // there too. The negative 16-bit values are there to exercise sign extension in the checksum.
    CAdc adc;
    adc.m_dBandwidth = 5000.0;
    adc.m_dRequestedStart = 125.0;
    adc.m_dRequestedStop = 3000.5;
    adc.m_nFftLines = 800;
    adc.m_dRangeB = 0.5;
    adc.m_dRangeA = 2.0;
    adc.m_nAverageMode = 2;
    adc.m_nAverages = 17;
    adc.m_nTriggerFailure = 2;
    adc.m_nWaitingTime = -3;
    adc.m_nPretrigger = -40;
    adc.m_nTriggerSource = 3;
    adc.m_nTriggerLevel = -12;
    adc.m_nTriggerSlope = 1;
    adc.m_nOversampling = 2;
    adc.m_bFrequencyDomain = 0;
    adc.m_calib.m_nChannels = 0;
    adc.m_calib.m_dFactorA = 0.25;
    adc.m_calib.m_dFactorB = 0.005;
    adc.m_calib.m_unitA.m_nQuantity = 3;
    adc.m_calib.m_unitA.m_nPrefix = 5;
    adc.m_windowB.SetType(5, 512);
    adc.m_windowA.SetType(4, 512);
    adc.ValidateSettings();
    return adc;
}

// The record is saved as it stands, without validating it first, which lets the tests below write
// settings that a valid record would not hold.
Bytes settingsBytes(const CAdc& adc, const char* name) {
    return produce(name, [&](CBinOStream& out) { adc.Save(out); });
}

int loadSettings(CAdc& adc, const Bytes& bytes) {
    return consume("settings.bin", bytes, [&](CBinIStream& in) { adc.Load(in); });
}

} // namespace

// ---------------------------------------------------------------------------
// Block layout

TEST(AdcLayout, BlocksFollowChannelsAveragingAndFrames) {
    // With 400 lines a spectrum takes 400 x 6 = 2400 bytes and a power array 400 x 4 = 1600. The
    // first row adds 2400 + 2400 + 1600 + 1600 + 2400 = 10400 for a frame, and two frames need
    // three slots, hence 31200. An absent block has flag 0 and takes no room, so the next offset
    // repeats it. Without frames there is one slot, and both sizes agree.
    const struct {
        const char* what;
        u32 channels;
        i32 averaging, lines, frames;
        bool fastScan;
        i32 frameBlock, pointSize;
        i32 offsets[5];
        u32 flags[5];
    } cases[] = {
        {"two channels, magnitude, 2 frames", 1, 1, 400, 2, false, 10400, 31200,
         {0, 2400, 4800, 6400, 8000}, {1, 1, 1, 1, 1}},
        {"B only, averaging off, no frames", 0, 0, 400, 0, false, 2400, 2400,
         {0, 2400, 2400, 2400, 2400}, {1, 0, 0, 0, 0}},
        {"B only, averaging on", 0, 2, 400, 0, false, 4000, 4000,
         {0, 2400, 2400, 4000, 4000}, {1, 0, 1, 0, 0}},
        {"two channels, averaging off", 1, 0, 400, 0, false, 4800, 4800,
         {0, 2400, 4800, 4800, 4800}, {1, 1, 0, 0, 0}},
        {"fast scan: the band's averaging (off) counts", 1, 1, 400, 0, true, 4800, 4800,
         {0, 2400, 4800, 4800, 4800}, {1, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CAdc adc;
        adc.m_calib.m_nChannels = c.channels;
        adc.m_nAverageMode = c.averaging;
        adc.m_nFrames = c.frames;
        adc.m_nStoredLines = c.lines;
        // With the fast scan on, the averaging mode set above is passed over in favour of the
        // band's own, so that row expects the layout without power and cross blocks.
        adc.m_fastScan.m_bOn = c.fastScan ? 1 : 0;
        adc.ComputeBlockLayout();
        EXPECT_EQ(adc.m_nFrameBlockSize, c.frameBlock) << c.what;
        EXPECT_EQ(adc.m_nSpectrumSize, c.pointSize) << c.what;
        const Bytes header = produce("layout.bin", [&](CBinOStream& out) { adc.WriteSpectrumLayout(out); });
        // The header is two sizes followed by five pairs of flag and offset: 8 + 5 x 8 = 48 bytes.
        // This is why the loop below steps by 8, with flags from 8 and offsets from 12.
        ASSERT_EQ(header.size(), 48u) << c.what;
        EXPECT_EQ(get32(header, 0), u32(c.frameBlock)) << c.what;
        EXPECT_EQ(get32(header, 4), u32(c.pointSize)) << c.what;
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(get32(header, 8 + 8 * k), c.flags[k]) << c.what << " block " << k;
            EXPECT_EQ(get32(header, 12 + 8 * k), u32(c.offsets[k])) << c.what << " block " << k;
        }
        // This variant counts a single slot, so the point size shrinks to the frame block: 10400
        // instead of 31200 in the first row.
        adc.ComputeBlockLayoutOneFrame();
        EXPECT_EQ(adc.m_nSpectrumSize, c.frameBlock) << c.what;
    }
}

TEST(AdcLayout, TimeBlockAndHeadersReadBack) {
    CAdc adc;
    adc.m_nSamples = 1024;
    adc.ComputeBlockLayout();
    // Each channel holds 1024 samples of 4 bytes, so channel A starts at 4096 and both together
    // take 8192.
    EXPECT_EQ(adc.m_nTimeBlockSize, 8192);
    EXPECT_EQ(adc.m_nTimeOffsetA, 4096);
    const Bytes header = produce("time.bin", [&](CBinOStream& out) {
        // The headers carry no ids of their own here, so they must be read back in the order in
        // which they are written: time first, 20 bytes, then the spectra.
        adc.WriteTimeLayout(out);
        adc.WriteSpectrumLayout(out);
    });
    EXPECT_EQ(header.size(), 20u + 48u);
    EXPECT_EQ(get32(header, 12), 1u);   // channel A present
    CAdc back;
    EXPECT_EQ(consume("time.bin", header, [&](CBinIStream& in) {
                  back.ReadTimeLayout(in);
                  back.ReadSpectrumLayout(in);
              }),
              0);
    EXPECT_EQ(back.m_nTimeBlockSize, 8192);
    EXPECT_EQ(back.m_nTimeOffsetA, 4096);
    EXPECT_EQ(back.m_nSpectrumSize, adc.m_nSpectrumSize);
    EXPECT_EQ(back.m_nCrossOffset, adc.m_nCrossOffset);
}

// ---------------------------------------------------------------------------
// Settings chunk 10005

TEST(AdcSettingsChunk, RoundTripsByteForByteWithItsOwnChecksum) {
    const CAdc adc = unusualRecord();
    const Bytes bytes = settingsBytes(adc, "s1.bin");
    // A fatal check, because the byte offsets used below reach past the header and the 86 bytes of
    // fields.
    ASSERT_GT(bytes.size(), 24u + 86u);
    EXPECT_EQ(get32(bytes, 0), 1296u);
    EXPECT_EQ(get32(bytes, 4), 10005u);
    EXPECT_EQ(get32(bytes, 8), 1296u);
    EXPECT_EQ(get32(bytes, 16), bytes.size() - 24);   // the nested records lie in the checked part
    EXPECT_EQ(get32(bytes, 20), get32(bytes, 16));    // no tail

    // The checksum covers the record's own fields only: 3 doubles, u32, 2
    // doubles, 4 u32, 2 i16, u32, i16, 4 u32 = 86 bytes, then the nested chunks.
    u32 sum = 0;
    size_t at = 24;
    // A double is summed as two separate 32-bit words, and the sum wraps modulo 2^32. Both helpers
    // advance the position, so the calls have to follow the order of the fields in the file.
    const auto add32 = [&] { sum += get32(bytes, at); at += 4; };
    // A 16-bit field enters the sum sign-extended: the waiting time of -3 is stored as FD FF and
    // added as 0xFFFFFFFD. Adding it as 0xFFFD would give a different checksum.
    const auto add16 = [&] { sum += u32(i32(i16(u16(bytes[at] | bytes[at + 1] << 8)))); at += 2; };
    for (int i = 0; i < 6; ++i) add32();   // bandwidth, start, stop (low and high words)
    add32();                                // lines
    for (int i = 0; i < 4; ++i) add32();   // ranges
    for (int i = 0; i < 4; ++i) add32();   // averaging, reserved, averages, failure
    add16();
    add16();
    add32();
    add16();
    for (int i = 0; i < 4; ++i) add32();   // slope, oversampling, domain, its negation
    EXPECT_EQ(at, 24u + 86u);
    EXPECT_EQ(sum, get32(bytes, 12));
    EXPECT_EQ(get32(bytes, at + 4), 10006u);   // calibration nested first
    // The last of the 86 bytes' fields begins at 82. The record has the frequency-domain flag at
    // 0, so its stored negation is 1.
    EXPECT_EQ(get32(bytes, 24 + 82), 1u);      // the negated frequency-domain flag

    CAdc back;
    ASSERT_EQ(loadSettings(back, bytes), 0);
    EXPECT_EQ(back.m_nFftLines, 800);
    // The sample count is not among the fields of this chunk. Loading works it out from the lines:
    // 800 x 2.56 = 2048.
    EXPECT_EQ(back.m_nSamples, 2048);
    EXPECT_EQ(back.m_nWaitingTime, -3);
    EXPECT_EQ(back.m_nTriggerLevel, -12);
    EXPECT_EQ(back.m_calib.m_dFactorA, 0.25);
    EXPECT_EQ(back.m_windowB.GetType(), 5);
    EXPECT_EQ(back.m_windowA.GetType(), 4);
    EXPECT_EQ(back.m_nStoredLines, adc.m_nStoredLines);
    // Loading must also size the data arrays, since code that fills the spectra afterwards relies
    // on their length matching the stored lines.
    EXPECT_EQ(back.m_spectraB[0].GetSize(), adc.m_nStoredLines);
    // Saving the loaded record again and comparing the bytes also covers the fields that have no
    // check of their own above.
    EXPECT_EQ(settingsBytes(back, "s2.bin"), bytes);
}

TEST(AdcSettingsChunk, AlteredSummedFieldIsDetected) {
    Bytes bytes = settingsBytes(unusualRecord(), "s3.bin");
    // The field's place follows from those before it: three doubles, the lines, two doubles and
    // two words make 24 + 4 + 16 + 8 = 52 bytes after the header. Flipping the lowest bit turns 17
    // into 16, a valid count, so the checksum is what gives the change away.
    bytes[24 + 52] ^= 1;   // the averages
    CAdc adc;
    EXPECT_EQ(loadSettings(adc, bytes), 5027);
}

namespace {

// The body of a headerless settings record of the old forms: a 16-bit
// version word, then the fields, the nested calibration and the windows
// either by name (forms 0 and 1) or as headerless window records (1280).
Bytes oldSettings(i16 version) {
    return produce("old.bin", [&](CBinOStream& out) {
        const auto name = [&](const char* text) {
            // A name takes a fixed 32 bytes. The buffer starts zeroed and at most 31 characters
            // are copied, so the text always ends in a zero and the padding is defined.
            char buf[32] = {};
            std::strncpy(buf, text, sizeof buf - 1);
            out.WriteBytes(buf, sizeof buf);
        };
        const auto calib = [&] {
            // The calibration has its own version word and is written the same way in the three
            // forms. Its factors are A then B, and the third of the four closing words comes back
            // as the quantity of unit B, 1.
            out.WriteI16(1280);   // headerless calibration
            out.WriteU32(0);
            out.WriteDouble(2.0);
            out.WriteDouble(0.001);
            out.WriteU32(3);
            out.WriteU32(4);
            out.WriteU32(1);
            out.WriteU32(5);
        };
        out.WriteI16(version);
        out.WriteDouble(2000.0);
        out.WriteDouble(0.0);
        out.WriteDouble(2000.0);
        out.WriteU32(400);
        // The forms differ in order as well as in length. Forms 0 and 1 put the window names
        // before the ranges and the calibration ahead of the averaging, while 1280 keeps the plain
        // fields together and puts the nested records at the end.
        if (version == 0 || version == 1) {
            name("Hanning");
            name("Kaiser");   // no such window here
            out.WriteDouble(1.0);
            out.WriteDouble(3.0);
            calib();
            out.WriteU32(1);      // averaging
            out.WriteU32(8);      // averages
            out.WriteU32(1);      // failure
            out.WriteI16(5);
            out.WriteI16(-10);
            out.WriteU32(2);      // source
            out.WriteI16(20);
            out.WriteU32(1);      // slope
            // Form 0 ends with the slope. Form 1 goes on with the oversampling, the
            // frequency-domain flag and the negation of that flag.
            if (version == 1) {
                out.WriteU32(2);  // oversampling
                out.WriteU32(0);  // frequency domain
                out.WriteU32(1);
            }
        } else {
            out.WriteDouble(1.0);
            out.WriteDouble(3.0);
            out.WriteU32(1);
            out.WriteU32(0);
            out.WriteU32(8);
            out.WriteU32(1);
            out.WriteI16(5);
            out.WriteI16(-10);
            out.WriteU32(2);
            out.WriteI16(20);
            out.WriteU32(1);
            out.WriteU32(2);
            out.WriteU32(0);
            out.WriteU32(1);
            calib();
            // The first record is for window B and the second for window A. Each takes 2 + 4 + 28
            // + 4 + 4 = 42 bytes.
            for (u32 type : {5u, 2u}) {
                out.WriteI16(1280);
                out.WriteU32(type);
                out.WriteZeros(28);
                out.WriteU32(0);
                out.WriteFloat(0.75f);
            }
        }
        // The marker gives the reader something to run into: if it takes one field too many or too
        // few, its final position no longer lies exactly four bytes before the end.
        out.WriteU32(0xDEADBEEF);   // whatever follows the record
    });
}

} // namespace

TEST(AdcSettingsChunk, HeaderlessOldFormsAreRead) {
    for (const i16 version : {i16(0), i16(1), i16(1280)}) {
        CAdc adc;
        // These two values differ from those in the file (2 and 0). Form 0 does not store the
        // fields, so finding 7 and 1 afterwards shows that loading left them alone.
        adc.m_nOversampling = 7;
        adc.m_bFrequencyDomain = 1;
        const Bytes bytes = oldSettings(version);
        i32 after = 0;
        ASSERT_EQ(consume("old.bin", bytes, [&](CBinIStream& in) {
                      adc.Load(in);
                      // The position is taken inside the callback because the stream exists only
                      // while consume runs.
                      after = in.GetPosition();
                  }),
                  0)
            << version;
        EXPECT_EQ(u32(after), bytes.size() - 4) << version;
        EXPECT_EQ(adc.m_dBandwidth, 2000.0) << version;
        EXPECT_EQ(adc.m_nFftLines, 400) << version;
        EXPECT_EQ(adc.m_nSamples, 1024) << version;
        EXPECT_EQ(adc.m_dRangeA, 3.0) << version;
        EXPECT_EQ(adc.m_nAverages, 8) << version;
        EXPECT_EQ(adc.m_nPretrigger, -10) << version;
        EXPECT_EQ(adc.m_nTriggerSource, 2) << version;
        EXPECT_EQ(adc.m_nTriggerLevel, 20) << version;
        EXPECT_EQ(adc.m_calib.m_dFactorA, 2.0) << version;
        EXPECT_EQ(adc.m_calib.m_unitB.m_nQuantity, 1) << version;
        // Both ways of storing the window lead to type 5: the name Hanning in forms 0 and 1, the
        // number itself in form 1280.
        EXPECT_EQ(adc.m_windowB.GetType(), version == 1280 ? 5 : 5) << version;
        // An unknown window name is taken as Rectangle.
        EXPECT_EQ(adc.m_windowA.GetType(), version == 1280 ? 2 : 0) << version;
        EXPECT_EQ(adc.m_nOversampling, version == 0 ? 7 : 2) << version;
        EXPECT_EQ(adc.m_bFrequencyDomain, version == 0 ? 1 : 0) << version;
    }
}

TEST(AdcSettingsChunk, DamagedValuesAreRejectedAndTheRecordKept) {
    // The rows cover values that are not numbers, values out of range and results that overflow.
    // 9.55e307 is itself a finite double, so a test of the bandwidth alone would let it through;
    // the failure lies in what is calculated from it.
    const struct { const char* what; void (*damage)(CAdc&); } cases[] = {
        {"bandwidth 0", [](CAdc& a) { a.m_dBandwidth = 0; }},
        {"negative bandwidth", [](CAdc& a) { a.m_dBandwidth = -1000; }},
        {"bandwidth NaN", [](CAdc& a) { a.m_dBandwidth = NAN; }},
        {"bandwidth infinite", [](CAdc& a) { a.m_dBandwidth = INFINITY; }},
        {"stop frequency overflows", [](CAdc& a) { a.m_dBandwidth = 9.55e307; }},
        {"line frequencies beyond single precision", [](CAdc& a) { a.m_dBandwidth = 1e36, a.m_nFftLines = 400; }},
        {"lines 0", [](CAdc& a) { a.m_nFftLines = 0; }},
        {"lines 10^8", [](CAdc& a) { a.m_nFftLines = 100000000; }},
        {"lines negative", [](CAdc& a) { a.m_nFftLines = -400; }},
    };
    for (const auto& c : cases) {
        CAdc damaged;
        c.damage(damaged);
        // The damaged record is written by the normal Save, so its checksum matches its content.
        // The rejection must therefore come from the check of the values.
        const Bytes bytes = settingsBytes(damaged, "bad.bin");
        // The target holds values of its own before loading. Finding 5000, 800 and 17 afterwards
        // shows that a failed load does not leave a half-changed record.
        CAdc adc = unusualRecord();
        EXPECT_EQ(loadSettings(adc, bytes), 5027) << c.what;
        EXPECT_EQ(adc.m_dBandwidth, 5000.0) << c.what;
        EXPECT_EQ(adc.m_nFftLines, 800) << c.what;
        EXPECT_EQ(adc.m_nAverages, 17) << c.what;
    }

    // A stop beyond the bandwidth and a start above the stop load and are
    // kept inside the spectrum.
    CAdc wide;
    wide.m_dRequestedStop = 9000;
    wide.m_dRequestedStart = 8000;
    CAdc back;
    ASSERT_EQ(loadSettings(back, settingsBytes(wide, "wide.bin")), 0);
    // The requested stop of 9000 is brought back to 1000. The start of 8000 then lies above it and
    // is pulled in too, which leaves two lines rather than an empty or negative range.
    EXPECT_EQ(back.m_dActualStop, 1000.0);
    EXPECT_EQ(back.m_nStoredLines, 2);
}

// ---------------------------------------------------------------------------
// Frames chunk 10008

TEST(AdcFramesChunk, RoundTripsBoundariesInTheTail) {
    CAdc adc;
    adc.m_nFrames = 3;
    adc.m_nSamples = 1024;
    adc.m_bBoundariesAuto = 1;
    adc.m_nPulsesPerCycle = 8;
    adc.m_frameBoundaries.SetSize(3);
    // A boundary is the index of a frame's last sample, so with 1024 samples the final one is
    // 1023.
    adc.m_frameBoundaries[0] = 299;
    adc.m_frameBoundaries[1] = 599;
    adc.m_frameBoundaries[2] = 1023;
    const Bytes bytes = produce("frames.bin", [&](CBinOStream& out) { adc.SaveFrames(out); });
    // The header is 24 bytes, the five fields 20, and the tail 24, with a first and a last sample
    // for each of the three frames.
    ASSERT_EQ(bytes.size(), 24u + 20u + 24u);
    EXPECT_EQ(get32(bytes, 4), 10008u);
    EXPECT_EQ(get32(bytes, 16), 20u);
    EXPECT_EQ(get32(bytes, 20), 44u);
    // The sum covers the five fields, 3 + 1024 + 1 + 0 + 8 = 1036. The tail is not included, so
    // damage to a boundary has to be found by range checks instead.
    EXPECT_EQ(get32(bytes, 12), 3u + 1024 + 1 + 0 + 8);
    // Each frame starts one sample after the end of the one before: 299 is followed by 300, and
    // 599 by 600.
    const u32 tail[] = {0, 299, 300, 599, 600, 1023};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(get32(bytes, 44 + 4 * i), tail[i]);

    CAdc back;
    ASSERT_EQ(consume("frames.bin", bytes, [&](CBinIStream& in) { back.LoadFrames(in); }), 0);
    EXPECT_EQ(back.m_nFrames, 3);
    EXPECT_EQ(back.m_nSamples, 1024);
    EXPECT_EQ(back.m_frameBoundaries, adc.m_frameBoundaries);
    // Three frames give four spectra, as there is always one slot more than the frame count.
    EXPECT_EQ(back.m_spectraB.GetSize(), 4);
    EXPECT_TRUE(back.IsMultiFrame());
    EXPECT_EQ(produce("frames2.bin", [&](CBinOStream& out) { back.SaveFrames(out); }), bytes);

    CAdc single;
    const Bytes none = produce("frames0.bin", [&](CBinOStream& out) { single.SaveFrames(out); });
    EXPECT_EQ(single.m_frameBoundaries.GetSize(), 0);
    // Without frames there is no tail: 24 + 20 = 44 bytes, and the two lengths in the header are
    // equal.
    EXPECT_EQ(none.size(), 44u);
    EXPECT_EQ(get32(none, 20), get32(none, 16));
}

TEST(AdcFramesChunk, DamagedFramesAndBoundariesAreRejected) {
    // Builds the chunk field by field instead of through a CAdc, so that frame count, sample count
    // and boundaries can contradict each other. The tail goes out after the end of the checked
    // part, and the cut removes bytes from the end of the finished file.
    const auto framesChunk = [](u32 frames, u32 samples, std::vector<u32> boundaries, size_t cut = 0) {
        Bytes b = produce("f.bin", [&](CBinOStream& out) {
            out.WriteChunkBegin(1296, 10008, 1296);
            for (u32 v : {frames, samples, 0u, 0u, 4u}) out.WriteU32(v);
            out.WriteChunkEnd();
            u32 first = 0;
            for (u32 b : boundaries) {
                out.WriteU32(first, false);
                out.WriteU32(b, false);
                // Unsigned arithmetic keeps this defined for huge boundaries: 0xFFFFFFF0 is
                // followed by 0xFFFFFFF1.
                first = b + 1;
            }
            out.WriteChunkTail();
        });
        // The cut is limited to the length, because a larger one would wrap the unsigned
        // difference into an enormous size.
        b.resize(b.size() - std::min(cut, b.size()));
        return b;
    };
    // Three frames need 24 bytes of tail, but two boundaries supply 16. With 1024 samples the last
    // index is 1023, so a boundary of 1024 is already outside. 0xFFFFFFF0 would turn into -16 as a
    // signed number and must not slip below the limit that way.
    const struct { const char* what; Bytes bytes; } cases[] = {
        {"tail shorter than the frames", framesChunk(3, 4096, {100, 200})},
        {"truncated tail", framesChunk(2, 4096, {100, 200}, 2)},
        {"boundary at the sample count", framesChunk(2, 1024, {500, 1024})},
        {"boundary far beyond the samples", framesChunk(3, 1024, {500, 0xFFFFFFF0u, 900})},
        {"no samples", framesChunk(0, 0, {})},
        {"too many samples", framesChunk(1, 0x7FFFFFFF, {100})},
    };
    for (const auto& c : cases) {
        CAdc adc;
        // Neither preset occurs together with the other in the rows, so finding both unchanged
        // shows that a refused chunk is not applied in part.
        adc.m_nFrames = 2;
        adc.m_nSamples = 2048;
        EXPECT_EQ(consume("f.bin", c.bytes, [&](CBinIStream& in) { adc.LoadFrames(in); }), 5027) << c.what;
        EXPECT_EQ(adc.m_nFrames, 2) << c.what;
        EXPECT_EQ(adc.m_nSamples, 2048) << c.what;
    }
    CAdc adc;
    // Twelve frames is the largest count that loads as given, and 4095 is the last sample of 4096.
    // Both limits are met exactly here; 13 frames are corrected in the table below.
    EXPECT_EQ(consume("f.bin", framesChunk(12, 4096, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 4095}),
                      [&](CBinIStream& in) { adc.LoadFrames(in); }),
              0);
    EXPECT_EQ(adc.m_frameBoundaries[11], 4095);

    // Values the record corrects are read as corrected, so the file still opens.
    const struct { const char* what; Bytes bytes; i32 frames; std::vector<i32> boundaries; } corrected[] = {
        {"13 frames read as one", framesChunk(13, 4096, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), 0, {}},
        {"a million frames read as one", framesChunk(1000000, 4096, {}), 0, {}},
        {"boundaries not increasing", framesChunk(3, 1024, {500, 500, 900}), 3, {500, 500, 900}},
        {"boundaries decreasing", framesChunk(2, 1024, {700, 300}), 2, {700, 300}},
    };
    for (const auto& c : corrected) {
        CAdc back;
        // Starting from 5 makes sure that a result of 0 frames was really set by loading.
        back.m_nFrames = 5;
        ASSERT_EQ(consume("f.bin", c.bytes, [&](CBinIStream& in) { back.LoadFrames(in); }), 0) << c.what;
        EXPECT_EQ(back.m_nFrames, c.frames) << c.what;
        ASSERT_EQ(back.m_frameBoundaries.GetSize(), i32(c.boundaries.size())) << c.what;
        // The boundaries come back exactly as stored, even when they repeat or decrease: order is
        // not a reason to refuse the file or to change them.
        for (size_t i = 0; i < c.boundaries.size(); ++i)
            EXPECT_EQ(back.m_frameBoundaries[i32(i)], c.boundaries[i]) << c.what;
        EXPECT_EQ(back.m_spectraB.GetSize(), c.frames + 1) << c.what;
    }
}

TEST(AdcFramesChunk, AutomaticMultiFrameRecordReopens) {
    // The automatic modes leave the boundaries at zero; settings and frames
    // written together must read back as they were.
    for (const auto& [automatic, fully] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
        // Three combinations of the two flags are tried, each with at least one of them set.
        CAdc adc;
        adc.m_nFrames = 4;
        adc.m_bBoundariesAuto = automatic;
        adc.m_bBoundariesFullyAuto = fully;
        // Validation comes before the allocation because the arrays are sized from the line and
        // frame counts that it may correct.
        adc.ValidateSettings();
        adc.AllocateDataArrays();
        const Bytes bytes = produce("auto.bin", [&](CBinOStream& out) {
            adc.Save(out);
            adc.SaveFrames(out);
        });
        CAdc back;
        ASSERT_EQ(consume("auto.bin", bytes,
                          [&](CBinIStream& in) {
                              // The chunks are read in the order written. The settings load first
                              // and size the arrays, and the frames chunk then resizes them for
                              // four frames, giving five slots.
                              back.Load(in);
                              back.LoadFrames(in);
                          }),
                  0)
            << automatic << fully;
        EXPECT_EQ(back.m_nFrames, 4);
        EXPECT_EQ(back.m_nSamples, adc.m_nSamples);
        EXPECT_EQ(back.m_bBoundariesAuto, automatic);
        EXPECT_EQ(back.m_bBoundariesFullyAuto, fully);
        EXPECT_EQ(back.m_frameBoundaries, adc.m_frameBoundaries);
        EXPECT_EQ(back.m_spectraB.GetSize(), 5);
        EXPECT_EQ(produce("auto2.bin", [&](CBinOStream& out) {
                      back.Save(out);
                      back.SaveFrames(out);
                  }),
                  bytes);
    }
}

// ---------------------------------------------------------------------------
// Fast-scan band chunk 10018

TEST(FastScanChunk, RoundTripsByteForByte) {
    // The arguments are the centre frequency and the percentage. From 5000 and 10 the band derives
    // a divider of 19 and 50 lines, the values checked after loading.
    CAdc adc;
    adc.m_fastScan.Validate(5000.0f, 10, nullptr);
    adc.m_fastScan.m_bOn = 1;
    const Bytes bytes = produce("fs.bin", [&](CBinOStream& out) { adc.m_fastScan.Save(out); });
    // The band uses 1312 in the first and third header words, where the settings and frames chunks
    // use 1296.
    EXPECT_EQ(get32(bytes, 0), 1312u);
    EXPECT_EQ(get32(bytes, 4), 10018u);
    EXPECT_EQ(get32(bytes, 8), 1312u);
    EXPECT_EQ(get32(bytes, 16), bytes.size() - 24);
    // Seven fields, then the nested window record (id 10005).
    EXPECT_EQ(get32(bytes, 24 + 28 + 4), 10005u);
    // The sum takes the seven words before the nested window record and the three words after it,
    // which are the last 12 bytes of the file. The nested record is skipped, as in the settings
    // chunk.
    u32 sum = 0;
    for (int i = 0; i < 7; ++i) sum += get32(bytes, 24 + 4 * i);
    for (int i = 0; i < 3; ++i) sum += get32(bytes, bytes.size() - 12 + 4 * i);
    EXPECT_EQ(sum, get32(bytes, 12));

    CAdc back;
    ASSERT_EQ(consume("fs.bin", bytes, [&](CBinIStream& in) { back.LoadFastScanBand(in); }), 0);
    EXPECT_EQ(back.m_fastScan.m_bOn, 1);
    EXPECT_EQ(back.m_fastScan.m_nDivider, 19);
    EXPECT_EQ(back.m_fastScan.m_nLines, 50);
    EXPECT_EQ(back.m_fastScan.m_window.GetType(), 2);
    // With the band on, the sample count comes from its 50 lines and not from the main record: 50
    // x 2.56 = 128.
    EXPECT_EQ(back.GetEffectiveSamples(), 128);
    EXPECT_EQ(produce("fs2.bin", [&](CBinOStream& out) { back.m_fastScan.Save(out); }), bytes);
}

TEST(FastScanChunk, BandOutsideItsRulesIsDerivedAgainOnLoading) {
    // Each damage is read as the band's validation corrects it from the
    // stored centre and percentage.
    const struct { const char* what; void (*damage)(CFastScanBand&); float centre; i32 percent; } cases[] = {
        {"divider 0", [](CFastScanBand& b) { b.m_nDivider = 0; }, 2000.0f, 20},
        {"lines 10^8", [](CFastScanBand& b) { b.m_nLines = 100000000; }, 2000.0f, 20},
        {"lines 0", [](CFastScanBand& b) { b.m_nLines = 0; }, 2000.0f, 20},
        {"centre 0", [](CFastScanBand& b) { b.m_fCentre = 0; }, 10.0f, 20},
        {"centre 50 kHz", [](CFastScanBand& b) { b.m_fCentre = 50000.0f; }, 40000.0f, 20},
        {"centre NaN", [](CFastScanBand& b) { b.m_fCentre = NAN; }, 10.0f, 20},
        {"percentage 40", [](CFastScanBand& b) { b.m_nPercent = 40; }, 2000.0f, 75},
        {"sample rate 0", [](CFastScanBand& b) { b.m_fSampleRate = 0; }, 2000.0f, 20},
        {"averaging mode 7", [](CFastScanBand& b) { b.m_nAverageMode = 7; }, 2000.0f, 20},
    };
    for (const auto& c : cases) {
        CFastScanBand band;
        // Each row begins with a valid band and then spoils one field. Saving does not repair it,
        // so the file carries the bad value under a matching checksum.
        band.Validate(2000.0f, 20, nullptr);
        band.m_bOn = 1;
        c.damage(band);
        const Bytes bytes = produce("fsbad.bin", [&](CBinOStream& out) { band.Save(out); });
        CAdc adc;
        ASSERT_EQ(consume("fsbad.bin", bytes, [&](CBinIStream& in) { adc.LoadFastScanBand(in); }), 0) << c.what;
        // The expected band is derived by the same Validate from the centre and percentage in the
        // row. A centre of 0 becomes 10, 50000 becomes 40000 and a percentage of 40 becomes 75,
        // while rows that spoil a derived field keep 2000 and 20.
        CFastScanBand expected;
        expected.Validate(c.centre, c.percent, nullptr);
        // The on flag must survive the correction, although the expected band was never switched
        // on.
        EXPECT_EQ(adc.m_fastScan.m_bOn, 1) << c.what;
        EXPECT_EQ(adc.m_fastScan.m_fCentre, expected.m_fCentre) << c.what;
        EXPECT_EQ(adc.m_fastScan.m_nPercent, expected.m_nPercent) << c.what;
        EXPECT_EQ(adc.m_fastScan.m_nLines, expected.m_nLines) << c.what;
        EXPECT_EQ(adc.m_fastScan.m_nDivider, expected.m_nDivider) << c.what;
        EXPECT_EQ(adc.m_fastScan.m_fSampleRate, expected.m_fSampleRate) << c.what;
        EXPECT_EQ(adc.m_fastScan.m_nAverageMode, 0) << c.what;
        EXPECT_TRUE(adc.m_fastScan.IsUsable()) << c.what;
    }
    // A damaged chunk is still refused and changes nothing.
    CFastScanBand band;
    band.Validate(2000.0f, 20, nullptr);
    Bytes bytes = produce("fsbad.bin", [&](CBinOStream& out) { band.Save(out); });
    // Here a bit is changed after saving, so the stored checksum no longer fits. Unlike the rows
    // above, this is refused outright, and the centre stays at the 1000 of a new record instead of
    // the file's 2000.
    bytes[24 + 4] ^= 0x40;   // the centre, a summed field
    CAdc adc;
    EXPECT_EQ(consume("fsbad.bin", bytes, [&](CBinIStream& in) { adc.LoadFastScanBand(in); }), 5027);
    EXPECT_EQ(adc.m_fastScan.m_fCentre, 1000.0f);
}

// ---------------------------------------------------------------------------
// Point data blocks

namespace {

// Two channels, complex averaging, 2 frames, 25 lines, and element values
// that tell point, frame, block and line apart.
CAdc pointRecord() {
    // The three calls at the end build on each other: validation settles the stored lines,
    // allocation sizes the arrays by them, and the layout turns them into block sizes and offsets.
    CAdc adc;
    adc.m_dBandwidth = 1000;
    adc.m_nFftLines = 25;
    adc.m_dRequestedStop = 1000;
    adc.m_nSamples = 64;
    adc.m_nAverageMode = 2;
    adc.m_nFrames = 2;
    adc.ValidateSettings();
    adc.AllocateDataArrays();
    adc.ComputeBlockLayout();
    return adc;
}

void fill(CAdc& adc, int point) {
    for (i32 f = 0; f < adc.GetFrameSlots(); ++f)
        for (i32 i = 0; i < adc.m_nStoredLines; ++i) {
            const float base = float(point * 10000 + f * 1000 + i);
            setElement(adc.m_spectraB[f], i, base + 0.1f, u16(point * 100 + i));
            setElement(adc.m_spectraA[f], i, base + 0.2f, u16(point * 100 + i + 1));
            setElement(adc.m_crossSpectra[f], i, base + 0.3f, u16(point * 100 + i + 2));
            adc.m_powerB[f][i] = base + 0.4f;
            adc.m_powerA[f][i] = base + 0.5f;
        }
    // Channel A holds the negated values of channel B, so swapped channels are noticed. Sample 63
    // of point 5 is 5063 in B.
    for (i32 i = 0; i < adc.GetEffectiveSamples(); ++i) {
        adc.m_timeB[i] = float(point * 1000 + i);
        adc.m_timeA[i] = -float(point * 1000 + i);
    }
}

} // namespace

TEST(AdcPointBlocks, PointsLieAtBasePlusMeasurementIndexTimesBlockSize) {
    CAdc adc = pointRecord();
    ASSERT_EQ(adc.m_nStoredLines, 25);
    // Three slots of 25 lines, each line with three 6-byte elements and two 4-byte powers: 3 x 25
    // x 26 = 1950 bytes for a point.
    EXPECT_EQ(adc.m_nSpectrumSize, 3 * 25 * (6 + 6 + 4 + 4 + 6));
    // A base other than zero shows that it is added to the position of each point.
    const i32 base = 0x100;
    const std::string path = tempPath("points.bin");
    {
        CBinOStream out(path);
        for (int p = 0; p < 6; ++p) {
            fill(adc, p);
            adc.WritePointSpectra(out, base, p);
        }
    }
    EXPECT_EQ(readFile(path).size(), size_t(base + 6 * adc.m_nSpectrumSize));
    {
        // Update mode keeps the content already in the file. The time blocks go behind the six
        // spectrum blocks, and opening the file afresh would lose those.
        CBinOStream out(path, CBinOStream::Mode::Update);
        for (int p = 0; p < 6; ++p) {
            fill(adc, p);
            adc.WritePointTime(out, base + 6 * adc.m_nSpectrumSize, p);
        }
    }
    CBinIStream in(path);
    CAdc back = pointRecord();
    // Point 5 is read without reading the ones before it, so its position has to come from the
    // calculation and not from where the stream happens to stand.
    back.ReadPointSpectra(in, base, 5);
    back.ReadPointTime(in, base + 6 * adc.m_nSpectrumSize, 5);
    fill(adc, 5);
    for (i32 f = 0; f < 3; ++f)
        for (i32 i = 0; i < 25; ++i) {
            EXPECT_EQ(mag(back.m_spectraB[f], i), mag(adc.m_spectraB[f], i));
            EXPECT_EQ(phase(back.m_spectraA[f], i), phase(adc.m_spectraA[f], i));
            EXPECT_EQ(mag(back.m_crossSpectra[f], i), mag(adc.m_crossSpectra[f], i));
            EXPECT_EQ(back.m_powerA[f][i], adc.m_powerA[f][i]);
            EXPECT_EQ(back.m_powerB[f][i], adc.m_powerB[f][i]);
        }
    EXPECT_EQ(back.m_timeB[63], 5063.0f);
    EXPECT_EQ(back.m_timeA[1], -5001.0f);

    // An index or size that takes the position beyond 32 bits is a damaged file.
    back.m_nSpectrumSize = 0x40000000;
    EXPECT_THROW(back.ReadPointSpectra(in, base, 5), plat::ErrorId);
}

// A point's block on disk, byte by byte: every value as the little-endian
// magnitude then phase (a power as its float), an array shorter than the
// stored lines padded with zeros, so that the block keeps its size.
TEST(AdcPointBlocks, BlockBytesAreTheValuesInFileOrderAndZerosForAShortArray) {
    CAdc adc = pointRecord();
    fill(adc, 2);
    setElement(adc.m_spectraB[1], 4, 1.5f, 0x1234);
    adc.m_powerA[1][7] = -2.25f;
    // The allocated layout still counts 25 lines, so writing must fill up the missing 22 elements
    // or each block behind this one would shift.
    adc.m_crossSpectra[0].SetSize(3);   // shorter than the 25 stored lines
    const Bytes b = produce("block.bin", [&](CBinOStream& out) { adc.WritePointSpectra(out, 0, 0); });
    ASSERT_EQ(b.size(), size_t(adc.m_nSpectrumSize));

    const size_t frame1 = size_t(adc.m_nFrameBlockSize);
    const size_t specB = frame1 + size_t(adc.m_nSpectrumOffsetB) + 4 * 6;
    EXPECT_EQ(get32(b, specB), 0x3FC00000u);   // 1.5f
    EXPECT_EQ(b[specB + 4], 0x34);
    EXPECT_EQ(b[specB + 5], 0x12);
    EXPECT_EQ(get32(b, frame1 + size_t(adc.m_nPowerOffsetA) + 7 * 4), 0xC0100000u);   // -2.25f
    const size_t cross = size_t(adc.m_nCrossOffset);
    u32 magnitude = 0;
    const float kept = mag(adc.m_crossSpectra[0], 2);
    // The float's bits are copied into an integer so that the comparison with the file is exact,
    // without any rounding or conversion.
    std::memcpy(&magnitude, &kept, 4);
    EXPECT_EQ(get32(b, cross + 2 * 6), magnitude);
    // Elements 0 to 2 fill the first 18 bytes of the cross block, so bytes 18 to 149 must be zero.
    for (size_t i = 3 * 6; i < 25 * 6; ++i) ASSERT_EQ(b[cross + i], 0) << "byte " << i << " of the short array";
}

TEST(AdcPointBlocks, WithoutAveragingPowerAndCrossAreDerived) {
    CAdc adc = pointRecord();
    // The record itself still has averaging mode 2. The band overrides it, so the file holds the
    // two spectra and nothing else.
    adc.m_fastScan.m_bOn = 1;   // the band's averaging (off) decides
    adc.m_fastScan.m_nAverageMode = 0;
    adc.ComputeBlockLayout();
    // Two 6-byte elements for each of 25 lines make 300 bytes a frame, and the three slots give
    // the 900 bytes checked below.
    EXPECT_EQ(adc.m_nFrameBlockSize, 25 * 12);
    fill(adc, 1);
    const std::string path = tempPath("derived.bin");
    {
        CBinOStream out(path);
        adc.WritePointSpectra(out, 0, 0);
    }
    EXPECT_EQ(readFile(path).size(), size_t(3 * 25 * 12));
    CBinIStream in(path);
    CAdc back = pointRecord();
    // The reading record must have the same band settings and a recomputed layout, because the
    // file itself says nothing here about which blocks are present.
    back.m_fastScan.m_bOn = 1;
    back.m_fastScan.m_nAverageMode = 0;
    back.ComputeBlockLayout();
    back.ReadPointSpectra(in, 0, 0);
    for (i32 f = 0; f < 3; ++f)
        for (i32 i = 0; i < 25; ++i) {
            const float b = mag(adc.m_spectraB[f], i), a = mag(adc.m_spectraA[f], i);
            EXPECT_FLOAT_EQ(back.m_powerB[f][i], b * b);
            EXPECT_FLOAT_EQ(back.m_powerA[f][i], a * a);
            EXPECT_FLOAT_EQ(mag(back.m_crossSpectra[f], i), b * a);
            // The subtraction is done in int and can be negative, so the cast brings it back into
            // the 16-bit circle. Here B's phase is one unit below A's, and -1 becomes 65535, as
            // the angle itself wraps.
            EXPECT_EQ(phase(back.m_crossSpectra[f], i), u16(phase(adc.m_spectraB[f], i) - phase(adc.m_spectraA[f], i)));
        }
}

// ---------------------------------------------------------------------------
// Previous-generation files

TEST(AdcPrevious, SettingsBlockCodesAreMapped) {
    const auto block = [](i16 channels, i16 source, i16 window, i16 failure, i16 prefix, i16 quantity) {
        return produce("prev.bin", [&](CBinOStream& out) {
            // The block starts as zeros and receives its fields at fixed offsets. The last one, at
            // 0x5A, ends exactly at byte 92.
            Bytes b(92, 0);
            // Stores the low byte first. Going through u16 before the shift keeps the sign of a
            // negative value out of the high byte.
            const auto put16 = [&](size_t at, i16 v) { b[at] = u8(v); b[at + 1] = u8(u16(v) >> 8); };
            put16(0x0C, channels);
            put16(0x10, source);
            put16(0x14, window);
            put16(0x18, failure);
            put16(0x3E, 9);
            put16(0x42, 64);
            const float sens = 2.5f;
            std::memcpy(&b[0x54], &sens, 4);
            put16(0x58, prefix);
            put16(0x5A, quantity);
            out.WriteBytes(b.data(), b.size());
        });
    };
    // The prefix code sets both the stored prefix and the scale of the factor: 0 gives 3 and 2.5 x
    // 1000, and each further code divides by 1000, down to 2.5e-9 for 4. The unknown code 9 is
    // treated like code 1, with prefix 4 and a factor of 2.5. An unknown window code leads to type
    // 0.
    const struct {
        i16 channels, source, window, failure, prefix, quantity;
        u32 channelsAfter;
        i32 sourceAfter, windowAfter, failureAfter, prefixAfter, quantityAfter;
        double factorA;
    } cases[] = {
        {1795, 1797, 5171, 5153, 0, 86, 0, 1, 5, 1, 3, 2, 2500.0},
        {1796, 1798, 5172, 5154, 1, 87, 1, 2, 6, 0, 4, 0, 2.5},
        {0, 1799, 5173, 0, 2, 0, 1, 3, 2, 2, 5, 1, 0.0025},
        {0, 1800, 5180, 0, 3, 0, 1, 0, 4, 2, 6, 1, 2.5e-6},
        {0, 0, 1, 0, 4, 0, 1, 2, 0, 2, 7, 1, 2.5e-9},
        {0, 0, 1, 0, 9, 0, 1, 2, 0, 2, 4, 1, 2.5},
    };
    for (const auto& c : cases) {
        CAdc adc;
        // Rows with a source or failure code of 0 expect the 2 set here to remain. The averaging
        // mode and the pretrigger are set to non-zero values because the conversion has to reset
        // both to 0.
        adc.m_nTriggerSource = 2;
        adc.m_nTriggerFailure = 2;
        adc.m_nAverageMode = 1;
        adc.m_nPretrigger = 30;
        ASSERT_EQ(consume("prev.bin", block(c.channels, c.source, c.window, c.failure, c.prefix, c.quantity),
                          [&](CBinIStream& in) { adc.ReadPrevSettings(&in); }),
                  0);
        EXPECT_EQ(adc.m_calib.m_nChannels, c.channelsAfter) << c.channels;
        EXPECT_EQ(adc.m_nTriggerSource, c.sourceAfter) << c.source;
        EXPECT_EQ(adc.m_windowB.GetType(), c.windowAfter) << c.window;
        EXPECT_EQ(adc.m_windowA.GetType(), c.windowAfter) << c.window;
        EXPECT_EQ(adc.m_nTriggerFailure, c.failureAfter) << c.failure;
        EXPECT_EQ(adc.m_calib.m_unitA.m_nPrefix, c.prefixAfter) << c.prefix;
        EXPECT_EQ(adc.m_calib.m_unitA.m_nQuantity, c.quantityAfter) << c.quantity;
        EXPECT_DOUBLE_EQ(adc.m_calib.m_dFactorA, c.factorA) << c.prefix;
        EXPECT_EQ(adc.m_nWaitingTime, 9);
        EXPECT_EQ(adc.m_nAverages, 64);
        EXPECT_EQ(adc.m_nAverageMode, 0);
        EXPECT_EQ(adc.m_nPretrigger, 0);
    }
}

TEST(AdcPrevious, RangeBlockAndSpectraAreConverted) {
    const i32 lines = 25;
    // For 25 lines a run takes 128 bytes: 100 bytes of floats and 28 of padding. The reader must
    // skip the padding to find the next run.
    const u32 run = lines * 128 / 25;   // 128 bytes between the runs
    const Bytes file = produce("prevspec.bin", [&](CBinOStream& out) {
        out.WriteZeros(16 + 4);   // 16 bytes before the point, 4 bytes of its own
        // Writes one run whose value at line i is scale x i + offset. The B real part is thus the
        // line number, which gives the different angles checked below, and the other runs are
        // constant.
        const auto floats = [&](float scale, float offset) {
            for (i32 i = 0; i < lines; ++i) out.WriteFloat(scale * float(i) + offset, false);
            out.WriteZeros(run - 4 * lines);
        };
        floats(1.0f, 0.0f);    // B real
        floats(0.0f, 2.0f);    // B imaginary
        floats(0.0f, -3.0f);   // A real
        floats(0.0f, 0.0f);    // A imaginary
    });
    // Lines, factors and arrays are set by hand, since the spectra carry none of them. The factors
    // differ, 0.5 for B and 4 for A, so mixing up the channels changes the magnitudes.
    CAdc adc;
    adc.m_nFftLines = lines;
    adc.m_nStoredLines = lines;
    adc.m_calib.m_dFactorB = 0.5;
    adc.m_calib.m_dFactorA = 4.0;
    adc.AllocateDataArrays();

    const Bytes ranges = produce("ranges.bin", [](CBinOStream& out) {
        out.WriteI16(1834);
        out.WriteFloat(0.2f);
        out.WriteFloat(0.1f);
    });
    // The ranges must be read before the spectra are converted, as they enter the magnitudes: the
    // 2.0 found here for A is one of the factors in the expected value for channel A.
    ASSERT_EQ(consume("ranges.bin", ranges, [&](CBinIStream& in) { adc.ReadPrevRanges(&in); }), 0);
    EXPECT_EQ(adc.m_nAverageMode, 2);
    EXPECT_FLOAT_EQ(float(adc.m_dRangeA), 2.0f);
    EXPECT_FLOAT_EQ(float(adc.m_dRangeB), 1.0f);

    ASSERT_EQ(consume("prevspec.bin", file, [&](CBinIStream& in) { adc.ConvertPrevSpectra(in, 16); }), 0);
    // Line 0: (0, 2) -> magnitude 2 x 0.5 x 1 / 1024, phase +90 degrees.
    EXPECT_FLOAT_EQ(mag(adc.m_spectraB[0], 0), 2.0f * 0.5f / 1024);
    EXPECT_EQ(phase(adc.m_spectraB[0], 0), 0x4000);
    // Line 2: (2, 2) -> 45 degrees.
    EXPECT_FLOAT_EQ(mag(adc.m_spectraB[0], 2), std::sqrt(8.0f) * 0.5f / 1024);
    EXPECT_EQ(phase(adc.m_spectraB[0], 2), 0x2000);
    // Channel A: (-3, 0) -> 3 x 4 x 2 / 1024 at 180 degrees.
    EXPECT_FLOAT_EQ(mag(adc.m_spectraA[0], 7), 3.0f * 4.0f * 2.0f / 1024);
    EXPECT_EQ(phase(adc.m_spectraA[0], 7), 0x8000);

    // A point beyond the end of the file, or a line count no old file had.
    EXPECT_EQ(consume("prevspec.bin", file, [&](CBinIStream& in) { adc.ConvertPrevSpectra(in, 17); }), 5027);
    EXPECT_EQ(consume("prevspec.bin", file, [&](CBinIStream& in) { adc.ConvertPrevSpectra(in, -4); }), 5027);
    // The line count is changed last, because the two calls before it are meant to fail for their
    // position and not for this.
    adc.m_nFftLines = 12800;
    EXPECT_EQ(consume("prevspec.bin", file, [&](CBinIStream& in) { adc.ConvertPrevSpectra(in, 16); }), 5027);
}
