// The generator settings: lines from the acquisition settings, validation,
// the band chunk 10009 writes for multi-sines, and the chunk itself.
#include "acquisition/fungen.h"

#include <gtest/gtest.h>

#include "acquisition/support/instrument_bench.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/adc.h"
#include "common/bin_strm.h"
#include "common/kestapp.h"
#include "platform/base/error.h"
#include "platform/devices/gpib.h"
#include "simulator/sim_hp33120a.h"
#include "support/test_files.h"

namespace {

// Copies the bytes instead of casting the pointer, because the offsets used here, such as 24 + 12
// + 16 = 52, are not multiples of 8. The offset is not checked, so eight bytes must remain after
// it.
double doubleAt(const std::vector<u8>& bytes, size_t offset) {
    double v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Closes the stream before returning, so a caller can read the file back at once. A null settings
// pointer is passed on as it is and makes the generator write its own members.
void save(const CFunGen& g, const std::string& path, bool withAvailable, const CAdc* settings) {
    CBinOStream out(path);
    g.Save(CBinOStream(out), withAvailable, settings);
    out.Close();
}

// The static live-settings pointer refers to this fixture's own adc, so TearDown has to clear it
// before the object goes. The values give 1000 Hz / 25 lines = 40 Hz per line.
class FunGenTest : public ::testing::Test {
protected:
    void SetUp() override {
        adc.m_nFftLines = 25;
        adc.m_nSamples = 64;
        adc.m_dBandwidth = 1000.0;
        adc.m_dActualStart = 40.0;
        adc.m_dActualStop = 1000.0;
        CFunGen::SetLiveSettings(&adc);
    }
    void TearDown() override { CFunGen::SetLiveSettings(nullptr); }
    CAdc adc;
};

TEST_F(FunGenTest, LinesFromTheLiveSettings) {
    CFunGen g;
    g.ComputeSweepLines();
    EXPECT_EQ(g.m_nStartLine, 1);
    EXPECT_EQ(g.m_nStopLine, 25);
    EXPECT_DOUBLE_EQ(g.m_dLineSpacing, 40.0);
    EXPECT_EQ(g.m_nWaveformPoints, 256);

    // With fast scan on, both lines come out as the divider, 6, and the point count rises to 1024
    // although m_nSamples is still 64.
    adc.m_fastScan.m_bOn = 1;
    adc.m_fastScan.m_nLines = 100;
    adc.m_fastScan.m_nDivider = 6;
    g.ComputeSweepLines();
    EXPECT_EQ(g.m_nStartLine, 6);
    EXPECT_EQ(g.m_nStopLine, 6);
    EXPECT_EQ(g.m_nWaveformPoints, 4 * 256);

    // No live settings: nothing changes.
    CFunGen::SetLiveSettings(nullptr);
    // 77 is a value neither computation above gives, so any rewrite of the line would show.
    g.m_nStartLine = 77;
    g.ComputeSweepLines();
    EXPECT_EQ(g.m_nStartLine, 77);
}

// A record whose frequencies lie outside its spectrum (an infinite stop, a
// NaN) still gives lines of the spectrum.
TEST_F(FunGenTest, LinesOfFrequenciesOutsideTheSpectrumAreItsEnds) {
    const struct {
        double start, stop;
        i32 startLine, stopLine;
    } cases[] = {
        {40.0, INFINITY, 1, 25},
        {-1e300, 1e300, 0, 25},
        {NAN, NAN, 0, 0},
    };
    for (const auto& c : cases) {
        adc.m_dActualStart = c.start;
        adc.m_dActualStop = c.stop;
        CFunGen g;
        g.ComputeSweepLines();
        EXPECT_EQ(g.m_nStartLine, c.startLine) << c.start;
        EXPECT_EQ(g.m_nStopLine, c.stopLine) << c.stop;
    }
}

TEST_F(FunGenTest, Validation) {
    // The first four fields are set before Validate and the last four are what it must leave.
    struct Case {
        i32 waveform, on, available, sweep;
        i32 waveform2, on2, available2, sweep2;
    };
    // Waveforms 9 and -1 fall back to 0 while 7 is kept. A flag or sweep mode of 2 becomes 0, not
    // 1, and a bad field leaves its valid neighbours alone, as the first and last rows show.
    const Case cases[] = {
        {9, 1, 1, 1, 0, 1, 1, 1}, {-1, 2, 2, 2, 0, 0, 0, 0}, {7, 0, 0, 0, 7, 0, 0, 0}, {0, 1, 1, 2, 0, 1, 1, 0}};
    for (const Case& c : cases) {
        CFunGen g;
        g.m_nWaveform = c.waveform;
        g.m_bOutputOn = c.on;
        g.m_bAvailable = c.available;
        g.m_nSweepMode = c.sweep;
        g.Validate();
        EXPECT_EQ(g.m_nWaveform, c.waveform2);
        EXPECT_EQ(g.m_bOutputOn, c.on2);
        EXPECT_EQ(g.m_bAvailable, c.available2);
        EXPECT_EQ(g.m_nSweepMode, c.sweep2);
        EXPECT_EQ(g.IsAvailable(), c.available2 != 0);
    }
}

TEST_F(FunGenTest, MultiSinesRecordTheBandTheyCover) {
    // The stop lies above the 1000 Hz bandwidth, yet 2000 is what gets recorded: the chunk takes
    // the frequencies themselves, not values limited to lines.
    adc.m_dActualStart = 500.0;
    adc.m_dActualStop = 2000.0;
    const std::string path = tempPath("fungen_band.chunk");
    CFunGen g;
    // These differ from both bands below, so the bytes tell whether the members or the measured
    // band were written.
    g.m_dStartFrequency = 10.0;
    g.m_dStopFrequency = 20.0;
    struct Case {
        i32 waveform;
        bool fast;
        double start, stop;
    };
    // Waveforms 5 and 6 record the band. In fast scan that is the centre with half the percentage
    // to each side: 20 % of 1000 Hz is 200 Hz, hence 900 to 1100. Waveforms 7 and 0 keep 10 and 20
    // even with fast scan on.
    const Case cases[] = {{5, false, 500, 2000}, {6, false, 500, 2000}, {5, true, 900, 1100}, {7, true, 10, 20},
                          {0, false, 10, 20}};
    adc.m_fastScan.m_fCentre = 1000.0f;
    adc.m_fastScan.m_nPercent = 20;
    for (const Case& c : cases) {
        g.m_nWaveform = c.waveform;
        adc.m_fastScan.m_bOn = c.fast;
        save(g, path, true, &adc);
        const std::vector<u8> bytes = readFile(path);
        // Header 24, available, on, waveform, amplitude, frequency, start, stop.
        EXPECT_NEAR(doubleAt(bytes, 24 + 12 + 16), c.start, 1e-9) << c.waveform;
        EXPECT_NEAR(doubleAt(bytes, 24 + 12 + 24), c.stop, 1e-9) << c.waveform;
    }
}

TEST_F(FunGenTest, ACopyRecordsTheBandOfItsOwnSettingsNotTheLiveBoards) {
    // A band-reduced copy: its record covers 200 .. 400 Hz of 50 lines over
    // 1 kHz while the live board measures 40 .. 1000 Hz of 25 lines.
    CAdc reduced;
    reduced.m_nFftLines = 50;
    reduced.m_nSamples = 128;
    reduced.m_dBandwidth = 1000.0;
    reduced.m_dActualStart = 200.0;
    reduced.m_dActualStop = 400.0;
    CFunGen g;
    g.m_nWaveform = CFunGen::WAVE_PSEUDO_RANDOM;
    const std::string path = tempPath("fungen_copy.chunk");
    save(g, path, true, &reduced);
    const std::vector<u8> bytes = readFile(path);
    EXPECT_DOUBLE_EQ(doubleAt(bytes, 24 + 12 + 16), 200.0);
    EXPECT_DOUBLE_EQ(doubleAt(bytes, 24 + 12 + 24), 400.0);

    CFunGen back;
    back.Load(CBinIStream(path), true, &reduced);
    EXPECT_EQ(back.m_nStartLine, 10);
    EXPECT_EQ(back.m_nStopLine, 20);
    EXPECT_DOUBLE_EQ(back.m_dLineSpacing, 20.0);
    EXPECT_EQ(back.m_nWaveformPoints, 512);

    // Without settings the members are written and the lines stay.
    g.m_dStartFrequency = 11.0;
    // The live settings are still registered here, so 11.0 in the file shows that null does not
    // fall back on them, even for a multi-sine waveform.
    save(g, path, true, nullptr);
    EXPECT_DOUBLE_EQ(doubleAt(readFile(path), 24 + 12 + 16), 11.0);
    CFunGen plain;
    plain.m_nStartLine = 3;
    plain.Load(CBinIStream(path), true, nullptr);
    EXPECT_EQ(plain.m_nStartLine, 3);
    EXPECT_DOUBLE_EQ(plain.m_dStartFrequency, 11.0);
}

TEST_F(FunGenTest, ChunkRoundTripsWithAndWithoutTheAvailableField) {
    CFunGen g;
    g.m_bAvailable = 1;
    g.m_bOutputOn = 1;
    // A sweep keeps its own start and stop in the chunk; with 5 or 6 the 5000 Hz checked below
    // would be replaced by the band.
    g.m_nWaveform = 7;
    g.m_dAmplitude = 2.5;
    g.m_dFrequency = 333.0;
    g.m_dStartFrequency = 50.0;
    g.m_dStopFrequency = 5000.0;
    g.m_dSweepTime = 3.0;
    g.m_nSweepMode = 1;
    g.ComputeSweepLines();
    const std::string a = tempPath("fungen_a.chunk"), b = tempPath("fungen_b.chunk");
    for (bool withAvailable : {true, false}) {
        save(g, a, withAvailable, &adc);
        const std::vector<u8> bytes = readFile(a);
        // 84 bytes with the available field and 80 without it.
        EXPECT_EQ(bytes.size(), 24u + (withAvailable ? 4u : 0u) + 8u + 48u + 4u);
        CFunGen back;
        // Set by hand because a chunk without the field cannot supply it.
        back.m_bAvailable = 1;
        back.Load(CBinIStream(a), withAvailable, &adc);
        EXPECT_EQ(back.m_nWaveform, 7);
        EXPECT_EQ(back.m_nSweepMode, 1);
        EXPECT_DOUBLE_EQ(back.m_dStopFrequency, 5000.0);
        EXPECT_DOUBLE_EQ(back.m_dLineSpacing, 40.0);
        save(back, b, withAvailable, &adc);
        // Comparing the second save byte for byte also covers the fields that have no check of
        // their own.
        EXPECT_EQ(readFile(b), bytes);
    }

    // Out-of-range codes come back as their defaults; a damaged chunk changes nothing.
    g.m_nWaveform = 9;
    g.m_nSweepMode = 2;
    save(g, a, true, &adc);
    CFunGen back;
    back.Load(CBinIStream(a), true, &adc);
    EXPECT_EQ(back.m_nWaveform, 0);
    EXPECT_EQ(back.m_nSweepMode, 0);
    std::vector<u8> damaged = readFile(a);
    // Byte 40 lies inside the amplitude, which takes bytes 36 to 43. A loader that stored values
    // before finding the damage would therefore change the 4.0 set below.
    damaged[40] ^= 0x10;
    writeFile(a, damaged);
    CFunGen kept;
    kept.m_dAmplitude = 4.0;
    try {
        kept.Load(CBinIStream(a), true, &adc);
        ADD_FAILURE() << "damaged chunk read";
    } catch (const plat::ErrorId& e) {
        EXPECT_EQ(e.id(), 5027);
    }
    EXPECT_DOUBLE_EQ(kept.m_dAmplitude, 4.0);
}

TEST_F(FunGenTest, APlainGeneratorSucceedsWithoutTouchingADevice) {
    auto generator = std::make_shared<sim::SimHp33120a>();
    plat::GpibBus::instance().attach(10, generator);
    // The generator is present and active, so an empty command log means that the base class sends
    // nothing, not that nothing could be reached.
    CKestApp::SetRegInt("Peripheral Hardware", "Generator_Active", 1, false);
    CFunGen g;
    EXPECT_TRUE(g.IsAvailable());
    g.m_bOutputOn = 1;
    EXPECT_TRUE(g.Connect());
    EXPECT_TRUE(g.Apply());
    EXPECT_TRUE(g.SwitchOff());
    EXPECT_TRUE(generator->commands().empty());
    CKestApp::SetRegInt("Peripheral Hardware", "Generator_Active", 0, false);
    // A new object is needed here, built after the setting was changed to 0.
    EXPECT_FALSE(CFunGen().IsAvailable());
    plat::GpibBus::instance().detachAll();
}

} // namespace
