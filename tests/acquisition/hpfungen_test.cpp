// The HP 33120A generator against the simulated generator: connecting, the
// functions and the sweep, multi-sine synthesis, upload and the stored
// waveforms, the error queue and the bounds on what the device can make the
// program repeat.
#include "acquisition/hpfungen.h"

#include <gtest/gtest.h>

#include "acquisition/support/instrument_bench.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

#include "common/adc.h"
#include "common/kestapp.h"
#include "platform/base/error.h"
#include "platform/devices/gpib.h"
#include "platform/system/clock.h"
#include "platform/ui/modal.h"
#include "simulator/sim_hp33120a.h"
#include "simulator/station.h"

namespace {

// Kept apart from the window because the window belongs to the code under test and may be
// destroyed before the test looks at the results.
struct ProgressRecord {
    std::string title, text;
    int total = 0, steps = 0;
    std::vector<int> positions;
    bool closed = false;
};

struct RecordingProgress : CFunGenProgress {
    explicit RecordingProgress(ProgressRecord& r) : r(r) {}
    void Create(const std::string& t, const std::string& x) override { r.title = t, r.text = x; }
    // Only the upper end is kept, as the total against which the last position is compared.
    void SetRange(int, int high) override { r.total = high; }
    void SetPos(int p) override { r.positions.push_back(p); }
    void StepIt() override { ++r.steps; }
    void Close() override { r.closed = true; }
    ProgressRecord& r;
};

// Commands other than the error queries that follow every command.
std::vector<std::string> sent(const sim::SimHp33120a& g) {
    std::vector<std::string> out;
    for (const std::string& c : g.commands())
        if (c != "SYST:ERR?") out.push_back(c);
    return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Everything set here through CFunGen and CHPFunGen is static and outlives the test. The progress
// factory captures this and the live settings point at adc, so TearDown must reset both before the
// fixture is destroyed.
class HPFunGenTest : public SimulatedBusTest {
protected:
    void SetUp() override {
        SetUpBus("Generator_Active", "Generator", 10);
        // 400 lines over 400 Hz (1 Hz apart), band 5 .. 400 Hz, 1024 samples.
        adc.m_nFftLines = 400;
        adc.m_nSamples = 1024;
        adc.m_dBandwidth = 400.0;
        adc.m_dActualStart = 5.0;
        adc.m_dActualStop = 400.0;
        CFunGen::SetLiveSettings(&adc);
        CHPFunGen::SetProgressFactory([this] {
            // Each new window starts from an empty record, so after several uploads the record
            // describes the latest one. The pointer stays null until a window is opened, which
            // lets a test prove that none was.
            record = ProgressRecord();
            progress = &record;
            return std::unique_ptr<CFunGenProgress>(std::make_unique<RecordingProgress>(record));
        });
        // A fixed seed makes whatever is drawn at random the same from run to run.
        CHPFunGen::SetRandomSeed(7);
    }
    void TearDown() override {
        CHPFunGen::SetProgressFactory(nullptr);
        CHPFunGen::SetRandomSeed(0);
        CFunGen::SetLiveSettings(nullptr);
        TearDownBus();
    }
    std::shared_ptr<sim::SimHp33120a> attach(sim::SimHp33120a::Options o = {}) {
        auto s = std::make_shared<sim::SimHp33120a>(o);
        plat::GpibBus::instance().attach(10, s);
        return s;
    }
    // Uses EXPECT_TRUE because the fatal ASSERT macros can only be used in functions returning
    // void. A failed connection is reported, and the test goes on with the object.
    std::unique_ptr<CHPFunGen> connected() {
        auto g = std::make_unique<CHPFunGen>();
        EXPECT_TRUE(g->Connect());
        return g;
    }

    CAdc adc;
    ProgressRecord record;
    ProgressRecord* progress = nullptr;   // set when a progress window was opened
};

TEST_F(HPFunGenTest, ConnectRetriesOnRequestAndCancelGivesMinusOne) {
    plat::ModalScript script;
    // Nothing is attached to the bus yet. Each attempt shows the board's message and then asks
    // question 5030: Retry runs the attempt again and Cancel ends it with -1, which makes four
    // boxes in this order.
    script.answerMessage(plat::id::Ok)                // 6011
        .answerMessage(plat::id::Retry, 5030)
        .answerMessage(plat::id::Ok)                  // 6011 again
        .answerMessage(plat::id::Cancel, 5030);
    CHPFunGen g;
    EXPECT_EQ(errorOf([&] { g.Connect(); }), -1);
    EXPECT_FALSE(g.IsAvailable());
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(script.asked()[0].text.rfind("Failed to initialize IEEE board.\n\nDevice: HP33120A \nAddress: 10", 0), 0u);
    // Unavailable: every operation answers FALSE without the bus.
    auto s = attach();
    g.m_bOutputOn = 1;
    EXPECT_FALSE(g.Apply());
    EXPECT_FALSE(g.SwitchOff());
    EXPECT_FALSE(g.CheckError());
    EXPECT_TRUE(s->commands().empty());
}

TEST_F(HPFunGenTest, FunctionsAndSweepDriveTheStation) {
    auto s = attach();
    auto g = connected();
    g->m_bOutputOn = 1;
    g->m_nWaveform = CFunGen::WAVE_SINE;
    g->m_dFrequency = 250.0;
    g->m_dAmplitude = 2.0;
    EXPECT_TRUE(g->Apply());
    EXPECT_EQ(sent(*s).back(), "APPL:SIN 250.000000,2.000000,0.0");
    // 2 Vpp sine at 250 Hz: +1 V a quarter period in.
    const auto e = sim::rig().excitation();
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->voltage(1.0 / 1000.0), 1.0, 1e-9);
    // The period is 4 ms, so 3 ms is three quarters of it, where the sine is at its trough.
    EXPECT_NEAR(e->voltage(3.0 / 1000.0), -1.0, 1e-9);

    // These four differ only in the command word; frequency, amplitude and zero offset stay as set
    // for the sine.
    const std::pair<i32, const char*> functions[] = {{1, "APPL:SQU"}, {2, "APPL:TRI"}, {3, "APPL:RAMP"}, {4, "APPL:NOIS"}};
    for (auto [w, head] : functions) {
        g->m_nWaveform = w;
        EXPECT_TRUE(g->Apply());
        EXPECT_EQ(sent(*s).back(), std::string(head) + " 250.000000,2.000000,0.0");
    }

    s->clearLog();
    g->m_nWaveform = CFunGen::WAVE_SWEEP;
    g->m_dStartFrequency = 100.0;
    g->m_dStopFrequency = 2000.0;
    g->m_dSweepTime = 10.0;
    g->m_nSweepMode = CFunGen::SWEEP_LOG;
    EXPECT_TRUE(g->Apply());
    // The sweep begins as a sine at the start frequency, 100 Hz, not at the 250 Hz still held in
    // m_dFrequency. Its limits, time and spacing are sent before the sweep is switched on.
    EXPECT_EQ(sent(*s), (std::vector<std::string>{"APPL:SIN 100.000000,2.000000,0.0", "FREQ:STAR 100.000000",
                                                  "FREQ:STOP 2000.000000", "SWE:TIME 10.000000", "SWE:SPAC LOG",
                                                  "SWE:STAT ON"}));
    EXPECT_TRUE(s->sweepOn());

    // Output off: the four commands whatever the waveform, and the shaker is silent.
    s->clearLog();
    // The waveform is still the sweep. Silence comes from playing eight zero points as a user
    // waveform, so no waveform command appears in the log and the voltage is 0 at an arbitrary
    // time.
    g->m_bOutputOn = 0;
    EXPECT_TRUE(g->Apply());
    EXPECT_EQ(sent(*s), (std::vector<std::string>{"FORM:BORD SWAP", "DATA:DAC VOLATILE, 0,0,0,0,0,0,0,0",
                                                  "FUNC:USER VOLATILE", "FUNC:SHAP USER"}));
    EXPECT_EQ(sim::rig().excitation()->voltage(0.123), 0.0);
}

TEST_F(HPFunGenTest, WaveformNames) {
    // A name is the start line and the stop line as four decimal digits each. A chirp counts its
    // digits from A and a pseudo-random waveform from K: 5 is 0005, so AAAF or KKKP, and 400 is
    // 0400, so AEAA or KOKK.
    EXPECT_EQ(CHPFunGen::MakeWaveformName(5, 400, CFunGen::WAVE_PERIODIC_CHIRP), "AAAFAEAA");
    EXPECT_EQ(CHPFunGen::MakeWaveformName(5, 400, CFunGen::WAVE_PSEUDO_RANDOM), "KKKPKOKK");
    EXPECT_EQ(CHPFunGen::MakeWaveformName(1234, 6400, CFunGen::WAVE_PERIODIC_CHIRP), "BCDEGEAA");
    struct Case {
        const char* name;
        int start, stop, type;
    };
    const Case cases[] = {{"AAAFAEAA", 5, 400, 5}, {"KKKPKOKK", 5, 400, 6}, {"AAAF", 0, 0, 8},
                          {"AAAFKOKK", 0, 0, 8},    {"AEAAAAAF", 0, 0, 8},   {"SINC", 0, 0, 8},
                          {"AAAAAAAA", 0, 0, 5}};
    for (const Case& c : cases) {
        // Starting at -1, which no case expects, shows that all three outputs are written even for
        // a name that does not fit.
        int start = -1, stop = -1, type = -1;
        CHPFunGen::ParseWaveformName(c.name, start, stop, type);
        EXPECT_EQ(start, c.start) << c.name;
        EXPECT_EQ(stop, c.stop) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // Spans 24, 99, 24, 399: the first narrowest goes; a foreign name before all.
    EXPECT_EQ(CHPFunGen::ChooseWaveformToDelete("\"AAABAACF\",\"AAABABAA\",\"KKLKKKNO\",\"AAABAEAA\""), "AAABAACF");
    EXPECT_EQ(CHPFunGen::ChooseWaveformToDelete("\"AAABAACF\",\"MYWAVE\",\"AAABAEAA\""), "MYWAVE");
    // A name without its closing quote does not count. An empty result means that there is nothing
    // to delete, and a caller has to check for it before building a delete command.
    EXPECT_EQ(CHPFunGen::ChooseWaveformToDelete("\"AAABAAAF"), "");
    EXPECT_EQ(CHPFunGen::ChooseWaveformToDelete(""), "");
}

TEST_F(HPFunGenTest, UploadBlockFormat) {
    // The results fit scaling by 2047, adding 0.5 and cutting towards zero: 0.5 gives 1023.5 + 0.5
    // = 1024, while -1 gives -2046.5 and so -2046. The two ends are therefore not symmetrical.
    EXPECT_EQ(CHPFunGen::QuantizePoint(1.0f), 2047);
    EXPECT_EQ(CHPFunGen::QuantizePoint(-1.0f), -2046);
    EXPECT_EQ(CHPFunGen::QuantizePoint(0.0f), 0);
    EXPECT_EQ(CHPFunGen::QuantizePoint(0.5f), 1024);

    const std::vector<u8> block = CHPFunGen::BuildUploadBlock({2047, -2046, 0, 1, -1, 256, 0, 0});
    // After the # comes the number of digits in the length, then the length in bytes: 8 points
    // take 16 bytes, a two-digit length, hence #216.
    const std::string head = "DATA:DAC VOLATILE, #216";
    ASSERT_EQ(block.size(), head.size() + 16);
    EXPECT_EQ(std::string(block.begin(), block.begin() + std::ptrdiff_t(head.size())), head);
    const std::vector<u8> data(block.begin() + std::ptrdiff_t(head.size()), block.end());
    // Each point goes low byte first: 2047 is 0x07FF and becomes FF 07, and -2046 is 0xF802 and
    // becomes 02 F8. Swapping the bytes would turn small values into large ones.
    EXPECT_EQ(data, (std::vector<u8>{0xFF, 0x07, 0x02, 0xF8, 0, 0, 1, 0, 0xFF, 0xFF, 0, 1, 0, 0, 0, 0}));

    // 16000 points take 32000 bytes, a five-digit length, so the header grows to 26 characters.
    const std::vector<u8> big = CHPFunGen::BuildUploadBlock(std::vector<i16>(16000, 0));
    EXPECT_EQ(std::string(big.begin(), big.begin() + 26), "DATA:DAC VOLATILE, #532000");
    EXPECT_EQ(big.size(), 26u + 32000u);
}

TEST_F(HPFunGenTest, MultiSineUploadExcitesTheStationAtItsLines) {
    auto s = attach();
    auto g = connected();
    g->m_bOutputOn = 1;
    g->m_nWaveform = CFunGen::WAVE_PERIODIC_CHIRP;
    g->m_dAmplitude = 1.0;
    EXPECT_TRUE(g->Apply());
    // Lines are 1 Hz apart, so the line numbers equal the band limits in hertz. The 1024 samples
    // give 4 * 1024 = 4096 points.
    EXPECT_EQ(g->m_nStartLine, 5);
    EXPECT_EQ(g->m_nStopLine, 400);
    EXPECT_EQ(g->m_nWaveformPoints, 4096);
    EXPECT_EQ(g->GetStoredWaveformName(), "AAAFAEAA");
    EXPECT_TRUE(g->m_bOutputOn);

    // The normalised buffer peaks at 1 and went over the bus as its block.
    const int N = 4096;
    float peak = 0.0f;
    for (int i = 0; i < N; ++i) peak = std::max(peak, std::fabs(g->GetWaveform()[i]));
    EXPECT_FLOAT_EQ(peak, 1.0f);
    // Quantising the object's own buffer again gives the expected points, so the comparison holds
    // for any seed.
    std::vector<i16> points(N);
    for (int i = 0; i < N; ++i) points[size_t(i)] = CHPFunGen::QuantizePoint(g->GetWaveform()[i]);
    const std::vector<u8> block = CHPFunGen::BuildUploadBlock(points);
    // The header is 25 characters here, 19 for the command and 6 for #48192, where 8192 is two
    // bytes for each of 4096 points. The simulator keeps only the data after it.
    EXPECT_EQ(s->lastBlock(), std::vector<u8>(block.begin() + 25, block.end()));
    const std::vector<std::string> log = sent(*s);
    EXPECT_TRUE(contains(log, "DATA:DAC VOLATILE, #48192"));
    EXPECT_TRUE(contains(log, "DATA:COPY AAAFAEAA, VOLATILE"));
    EXPECT_TRUE(contains(log, "FUNC:USER AAAFAEAA"));
    // The frequency is the line spacing, 1 Hz: one pass through the buffer is one period, which
    // puts buffer harmonic k on line k.
    EXPECT_EQ(log.back(), "APPL:USER 1.000000,1.000000");
    EXPECT_EQ(s->storedNames(), (std::vector<std::string>{"AAAFAEAA"}));
    EXPECT_EQ(s->playedPoints(), points);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->title, "Function generator");
    EXPECT_EQ(progress->text, "\nCreate waveform");
    EXPECT_EQ(progress->total, 396 + 79);
    EXPECT_EQ(progress->steps, 396);
    EXPECT_EQ(progress->positions.back(), 475);
    EXPECT_TRUE(progress->closed);

    // One period lasts 1 s (1 Hz lines): the shaker voltage holds lines 5..400 only.
    const auto e = sim::rig().excitation();
    ASSERT_TRUE(e);
    std::vector<double> v(N);
    // Samples one whole period starting at 7 s. The half step puts each sample in the middle of a
    // point, where rounding of the time cannot select the neighbouring one.
    for (int i = 0; i < N; ++i) v[size_t(i)] = e->voltage(7.0 + (i + 0.5) / N);
    std::vector<double> line(601);
    // A plain Fourier sum over exactly one second, so index k is k Hz and nothing leaks between
    // lines. Going on to 600 checks 200 lines above the band; element 0 stays unused.
    for (int k = 1; k <= 600; ++k) {
        std::complex<double> sum = 0;
        for (int i = 0; i < N; ++i) sum += v[size_t(i)] * std::polar(1.0, -2 * M_PI * k * i / N);
        line[size_t(k)] = std::abs(sum) * 2 / N;
    }
    const double largest = *std::max_element(line.begin(), line.end());
    for (int k = 1; k <= 600; ++k) {
        // Inside the band a line only has to be clearly present, so the limit is loose. Outside it
        // nearly nothing may remain, at most a thousandth of the largest line.
        if (k >= 5 && k <= 400) EXPECT_GT(line[size_t(k)], 0.3 * largest) << k;
        else EXPECT_LT(line[size_t(k)], 1e-3 * largest) << k;
    }
}

TEST_F(HPFunGenTest, AStoredBandIsOnlySelectedAgain) {
    auto s = attach();
    auto g = connected();
    g->m_bOutputOn = 1;
    g->m_nWaveform = CFunGen::WAVE_PSEUDO_RANDOM;
    g->m_dAmplitude = 12.0;
    EXPECT_TRUE(g->Apply());
    EXPECT_EQ(g->GetStoredWaveformName(), "KKKPKOKK");
    // Clearing the log and the pointer leaves only what the second Apply does. Since the name with
    // its band is already stored, it must open no window, send no points and make no copy.
    s->clearLog();
    progress = nullptr;
    EXPECT_TRUE(g->Apply());
    const std::vector<std::string> log = sent(*s);
    EXPECT_EQ(progress, nullptr);
    EXPECT_FALSE(contains(log, "DATA:DAC VOLATILE, #48192"));
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& c) { return c.rfind("DATA:COPY", 0) == 0; }),
              0);
    // The stored waveform is selected by name just before the final APPL:USER.
    EXPECT_EQ(log.end()[-2], "FUNC:USER KKKPKOKK");
    // 12 Vpp is more than the arbitrary waveform may have.
    EXPECT_EQ(log.back(), "APPL:USER 1.000000,9.999999");
}

TEST_F(HPFunGenTest, FullMemoryLosesItsNarrowestWaveform) {
    const struct {
        std::vector<std::string> stored;
        std::string deleted;
    } cases[] = {
        {{"AAABAACF", "AAABABAA", "KKLKKKNO", "AAABAEAA"}, "AAABAACF"},
        {{"AAABAACF", "MYWAVE", "AAABABAA", "AAABAEAA"}, "MYWAVE"},
    };
    for (const auto& c : cases) {
        auto s = attach();
        // Eight dummy points are enough, because the choice depends on the names alone.
        for (const std::string& n : c.stored) ASSERT_TRUE(s->storeWaveform(n, std::vector<short>(8, 1)));
        auto g = connected();
        g->m_bOutputOn = 1;
        g->m_nWaveform = CFunGen::WAVE_PERIODIC_CHIRP;
        EXPECT_TRUE(g->Apply());
        EXPECT_TRUE(contains(sent(*s), "DATA:DEL " + c.deleted));
        std::vector<std::string> expected = c.stored;
        // The survivors keep their order and the new waveform is added at the end.
        expected.erase(std::find(expected.begin(), expected.end(), c.deleted));
        expected.push_back("AAAFAEAA");
        EXPECT_EQ(s->storedNames(), expected);
        // Making room adds 100 units to the 475 of an upload into free memory.
        EXPECT_EQ(progress->total, 475 + 100);
    }
}

TEST_F(HPFunGenTest, FullMemoryWithoutAStoredNameDeletesNothingAndReports) {
    // No free slot and a catalogue without a name: nothing can be deleted,
    // and the failed copy is shown, not passed over.
    sim::SimHp33120a::Options o;
    // Without any slot even the first copy fails, and the catalogue offers no name to delete in
    // its place.
    o.slots = 0;
    auto s = attach(o);
    auto g = connected();
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok).answerMessage(plat::id::Ok);
    g->m_bOutputOn = 1;
    g->m_nWaveform = CFunGen::WAVE_PERIODIC_CHIRP;
    EXPECT_FALSE(g->Apply());
    for (const std::string& c : sent(*s)) EXPECT_NE(c.rfind("DATA:DEL", 0), 0u) << c;
    // The copy that found no room, then the selection of what was not stored.
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[0].text.rfind("Function generator error: +781", 0), 0u) << script.asked()[0].text;
    EXPECT_EQ(script.asked()[1].text.rfind("Function generator error: +785", 0), 0u) << script.asked()[1].text;
    EXPECT_TRUE(script.ok());
}

TEST_F(HPFunGenTest, AnAdjustedAmplitudeIsShownAndKept) {
    sim::SimHp33120a::Options o;
    o.maxAmplitude = 3.127;
    auto s = attach(o);
    auto g = connected();
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    g->m_bOutputOn = 1;
    g->m_dAmplitude = 5.0;
    EXPECT_TRUE(g->Apply());
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "Function generator settings:\n\nAmplitude set to: 3.12 V");
    // The limit of 3.127 is cut to two decimals, not rounded: 3.13 would be above what the device
    // allows. The member takes the value shown in the message, and Apply still succeeds.
    EXPECT_DOUBLE_EQ(g->m_dAmplitude, 3.12);
    EXPECT_TRUE(script.ok());
}

TEST_F(HPFunGenTest, QueuedErrorsAreShownOnceEachAndMakeTheCommandFail) {
    auto s = attach();
    auto g = connected();
    s->queueError("-113,\"Undefined header\"");
    s->queueError("-222,\"Data out of range\"");
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok).answerMessage(plat::id::Ok);
    // One call empties the queue, showing the errors in the order they were raised, and returns
    // FALSE if there was any. The second call finds nothing left and succeeds.
    EXPECT_FALSE(g->CheckError());
    EXPECT_EQ(script.asked()[0].text, "Function generator error: -113,\"Undefined header\"");
    EXPECT_EQ(script.asked()[1].text, "Function generator error: -222,\"Data out of range\"");
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(g->CheckError());
}

TEST_F(HPFunGenTest, AnInstrumentThatNeverSaysNoErrorEndsTheErrorQuery) {
    auto s = attach();
    auto g = connected();
    // Switched on only after connecting, because a garbled instrument is refused at Connect, as
    // the second half shows.
    s->options().garbled = true;
    plat::ModalScript script;
    // One answer for each error the query may show. Without that bound a device that never reports
    // an empty queue would keep the loop and its boxes going for ever.
    for (int i = 0; i < CHPFunGen::kMaxQueuedErrors; ++i) script.answerMessage(plat::id::Ok);
    EXPECT_FALSE(g->CheckError());
    EXPECT_TRUE(script.ok());

    // At connect it does not count as the generator.
    plat::ModalScript again;
    for (int i = 0; i < CHPFunGen::kMaxQueuedErrors; ++i) again.answerMessage(plat::id::Ok);
    // Once the error boxes have reached their limit, Connect treats the attempt as failed and asks
    // 5030, where Cancel gives -1.
    again.answerMessage(plat::id::Cancel, 5030);
    CHPFunGen other;
    EXPECT_EQ(errorOf([&] { other.Connect(); }), -1);
    EXPECT_FALSE(other.IsAvailable());
    EXPECT_TRUE(again.ok());
}

TEST_F(HPFunGenTest, SelectingAWaveformThatKeepsBeingAdjustedGivesUp) {
    sim::SimHp33120a::Options o;
    o.maxAmplitude = 0.001;   // every amplitude is adjusted again
    auto s = attach(o);
    auto g = connected();
    plat::ModalScript script;
    for (int i = 0; i < CHPFunGen::kMaxSelectAttempts; ++i) script.answerMessage(plat::id::Ok);
    g->m_bOutputOn = 1;
    g->m_nWaveform = CFunGen::WAVE_PERIODIC_CHIRP;
    // Every attempt sends one APPL:USER and shows one adjustment box. After kMaxSelectAttempts of
    // them Apply returns FALSE and clears m_bOutputOn, so the settings do not claim an output that
    // was never set up.
    EXPECT_FALSE(g->Apply());
    EXPECT_FALSE(g->m_bOutputOn);
    const std::vector<std::string> log = sent(*s);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& c) { return c.rfind("APPL:USER", 0) == 0; }),
              CHPFunGen::kMaxSelectAttempts);
    EXPECT_TRUE(script.ok());
}

TEST_F(HPFunGenTest, PointsAreLimitedTo16000) {
    // Four points per sample would be 4 * 8192 = 32768, which is cut to 16000. Lines are 1 Hz
    // apart, so even the highest, 3200, still gets five points per cycle.
    adc.m_nFftLines = 3200;
    adc.m_nSamples = 8192;
    adc.m_dBandwidth = 3200.0;
    adc.m_dActualStart = 3000.0;
    adc.m_dActualStop = 3200.0;
    auto s = attach();
    auto g = connected();
    g->m_bOutputOn = 1;
    g->m_nWaveform = CFunGen::WAVE_PERIODIC_CHIRP;
    EXPECT_TRUE(g->Apply());
    EXPECT_EQ(g->m_nWaveformPoints, 16000);
    EXPECT_TRUE(contains(sent(*s), "DATA:DAC VOLATILE, #532000"));
    EXPECT_EQ(s->volatilePoints().size(), 16000u);
}

} // namespace
