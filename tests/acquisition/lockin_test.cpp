// The lock-in amplifier against the simulated amplifier: verified settings,
// both measurement paths, status, the time-constant table and chunk 10007
// with its three layouts.
#include "acquisition/lockin.h"

#include <gtest/gtest.h>

#include "acquisition/support/instrument_bench.h"

#include <cmath>
#include <filesystem>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "acquisition/adcboard.h"
#include "acquisition/adcstac.h"
#include "common/bin_strm.h"
#include "common/kestapp.h"
#include "platform/base/error.h"
#include "platform/devices/driver.h"
#include "platform/devices/gpib.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/ui/modal.h"
#include "simulator/board_files.h"
#include "simulator/sim_instruments.h"
#include "simulator/sim_lockin.h"
#include "simulator/sim_pc430.h"
#include "simulator/station.h"
#include "support/test_files.h"

namespace {

// A board that delivers given X/Y samples (or none) for a fast transfer.
class CaptureBoard : public CAdcBoard {
public:
    // The type decides whether the lock-in takes samples from a board at all; a later test sets
    // other types and expects no read.
    CaptureBoard() { m_nBoardType = BOARD_PC430; }
    void SetupCapture(i32 samples, i32 rate) override {
        setupSamples = samples;
        setupRate = rate;
    }
    // Channel A carries X and channel B carries Y. With deliver off both arrays are emptied, so an
    // earlier reading cannot be taken for a new one, and the call is still counted in reads.
    void ReadRawTimeData(i32 count) override {
        ++reads;
        m_timeA.SetSize(deliver ? count : 0);
        m_timeB.SetSize(deliver ? count : 0);
        for (i32 i = 0; deliver && i < count; ++i) {
            m_timeA[i] = x(i);
            m_timeB[i] = y(i);
        }
    }
    i32 GetOverloadStatus() override { return overload; }

    // The default is a steady X = 1 and Y = 0, a reading of magnitude 1 and phase 0. Tests replace
    // the two functions to shape the signal by sample index.
    std::function<float(int)> x = [](int) { return 1.0f; };
    std::function<float(int)> y = [](int) { return 0.0f; };
    bool deliver = true;
    i32 overload = 0;
    int setupSamples = 0, setupRate = 0, reads = 0;
};

// Joins the shared bus set-up to the lock-in's settings. The address 6 given to SetUpBus has to be
// the one attach uses, or the amplifier under test would find nobody at its address.
class LockInTest : public SimulatedBusTest {
protected:
    void SetUp() override {
        SetUpBus("LockIn_Active", "Lock In Amplifier", 6);
    }
    void TearDown() override {
        TearDownBus();
    }
    // The bus and the test share the device, so its commands, values and options can be read or
    // changed while the lock-in talks to it. Attach before calling Init, which already addresses
    // the amplifier.
    std::shared_ptr<sim::SimLockIn> attach(sim::SimLockIn::Options o = {}) {
        auto s = std::make_shared<sim::SimLockIn>(o);
        plat::GpibBus::instance().attach(6, s);
        return s;
    }
};

TEST_F(LockInTest, InitSetsUpTheAmplifierWithVerifiedSettings) {
    auto s = attach();
    CLockInAmplifier lockIn;
    const i64 start = plat::Clock::now();
    lockIn.Init(nullptr);
    EXPECT_EQ(lockIn.IsPresent(), 1);
    EXPECT_EQ(s->commands().front(), "GP6 0");
    EXPECT_EQ(s->value("AUTOMATIC"), 1);
    EXPECT_EQ(s->value("DD"), 44);
    EXPECT_EQ(s->value("FET"), 1);
    // Three verified settings of three 40 ms waits each.
    EXPECT_GE(plat::Clock::now() - start, plat::Clock::fromMs(360));
}

TEST_F(LockInTest, ApplySendsClampedSettingsInTheirUnits) {
    auto s = attach();
    CLockInAmplifier lockIn;
    lockIn.Init(nullptr);
    // f, a and ref are what the caller sets, of, oa and ie what the amplifier must receive, and
    // the last two what the fields hold afterwards.
    struct Case {
        double f, a;
        int ref;
        int of, oa, ie;
        double fKept, aKept;
    };
    // Frequency goes out in thousandths of a hertz and amplitude in thousandths of a volt. 300000
    // Hz is limited to 250000 and sent as 250000000; 7 V is limited to 5 and sent as 5000; 0 Hz is
    // raised to 0.001 and sent as 1. Reference modes 1 and 2 are sent as 2 and 1, and the unknown
    // mode 5 as 0.
    const Case cases[] = {
        {1000.0, 0.1, 1, 1000000, 100, 2, 1000.0, 0.1},
        {300000.0, 7.0, 2, 250000000, 5000, 1, 250000.0, 5.0},
        {0.0, -1.0, 5, 1, 0, 0, 0.001, 0.0},
    };
    for (const Case& c : cases) {
        lockIn.m_dFrequency = c.f;
        lockIn.m_dAmplitude = c.a;
        lockIn.m_nReferenceMode = c.ref;
        lockIn.m_nSensitivity = 20;
        lockIn.m_nTimeConstant = 9;
        lockIn.Apply();
        EXPECT_EQ(s->value("OF"), c.of);
        EXPECT_EQ(s->value("OA"), c.oa);
        EXPECT_EQ(s->value("IE"), c.ie);
        EXPECT_EQ(s->value("SEN"), 20);
        EXPECT_EQ(s->value("TC"), 9);
        EXPECT_DOUBLE_EQ(lockIn.m_dFrequency, c.fKept);
        EXPECT_DOUBLE_EQ(lockIn.m_dAmplitude, c.aKept);
    }
}

TEST_F(LockInTest, SetAndVerifyTriesTwiceThenFails) {
    sim::SimLockIn::Options o;
    o.mismatch = true;
    auto s = attach(o);
    CLockInAmplifier lockIn;
    EXPECT_EQ(errorOf([&] { lockIn.Init(nullptr); }, kNothingThrown), 0);
    EXPECT_EQ(lockIn.IsPresent(), 0);
    // The first setting is sent twice, and as it still reads back wrong, Init gives up before the
    // next one: "DD 44" never goes out and the amplifier counts as absent.
    EXPECT_EQ(std::count(s->commands().begin(), s->commands().end(), "AUTOMATIC 1"), 2);
    EXPECT_EQ(std::count(s->commands().begin(), s->commands().end(), "DD 44"), 0);
}

TEST_F(LockInTest, MissingAmplifierGivesItsMessageAndMinusOne) {
    sim::SimLockIn::Options o;
    o.switchedOff = true;
    attach(o);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    CLockInAmplifier lockIn;
    EXPECT_EQ(errorOf([&] { lockIn.Init(nullptr); }), -1);
    ASSERT_EQ(script.asked().size(), 1u);
    // rfind with start position 0 can only match at the beginning, so this tests the start of the
    // message and leaves the rest open.
    EXPECT_EQ(script.asked()[0].text.rfind("Failed to initialize IEEE board.\n\nDevice: Lock-in Amplifier \nAddress: 6", 0),
              0u);
    EXPECT_EQ(lockIn.IsPresent(), 0);
    // Not present: nothing measured, no reference.
    EXPECT_EQ(lockIn.Measure().GetMagnitude(), 0.0f);
    EXPECT_EQ(lockIn.GetReferenceFrequency(), 0.0);
}

// The amplifier demodulates the simulated vibrometer signal; once settled
// its reading is the plate's transfer function at the oscillator frequency,
// within the ripple its time constant leaves (1 / (2 x 2 pi f x 100 ms), 0.3 %
// at the first mode).
TEST_F(LockInTest, MeasuresThePlatesTransferFunctionAtItsModes) {
    auto s = attach();
    sim::Rig& rig = sim::rig();
    rig.setBeamCounts(-6000, 4000);
    const sim::PlatePoint p = rig.aimedPoint();
    ASSERT_TRUE(rig.isOnPlate(p));
    CLockInAmplifier lockIn;
    lockIn.Init(nullptr);
    // Undoes the scaling of the reading: the square root of 2 turns RMS into peak, the velocity
    // range turns volts into velocity, and 10 removes the output's division by ten.
    lockIn.m_dCalibration = std::sqrt(2.0) * rig.velocityRange() * 0.001 * 10.0;
    for (size_t mode : {size_t(0), size_t(2), size_t(5)}) {
        // The oscillator is set in steps of 0.001 Hz, so the mode's frequency is rounded the same
        // way. Otherwise the expected value would belong to a slightly different frequency, which
        // matters on a steep resonance.
        const double f = std::round(rig.modes()[mode].frequency * 1000.0) / 1000.0;
        lockIn.m_dFrequency = f;
        lockIn.m_dAmplitude = 0.5;
        lockIn.Apply();
        // GetSettleTime is in microseconds, hence the division by 1000. Three settle times are
        // twelve time constants, 1200 ms for a constant of 100 ms, so almost nothing of the
        // previous reading is left.
        plat::Clock::advance(plat::Clock::fromMs(i64(3 * lockIn.GetSettleTime() / 1000)));
        const std::complex<double> v = rig.transferFunction(p, f) * rig.config().shakerGain * 0.5;
        const CPolarComplex m = lockIn.Measure();
        EXPECT_NEAR(m.GetMagnitude(), std::abs(v), std::abs(v) * 0.01) << mode;
        const double degrees = std::arg(v) * 180.0 / M_PI;
        // The remainder brings the difference into -180 to 180 degrees: 359.9 against 0.1 differs
        // by 359.8, which becomes -0.2 and passes.
        EXPECT_NEAR(std::remainder(m.GetPhase().GetDegrees() - degrees, 360.0), 0.0, 0.6) << mode;
        EXPECT_NEAR(lockIn.GetReferenceFrequency(), f, 1e-3);
    }
    // At resonance the velocity is in phase with the force (about 0 degrees).
    const double f0 = rig.modes()[0].frequency;
    lockIn.m_dFrequency = f0;
    lockIn.Apply();
    plat::Clock::advance(plat::Clock::fromMs(1200));
    const double ph = std::remainder(lockIn.Measure().GetPhase().GetDegrees(), 360.0);
    // Both 0 and 180 degrees are accepted, because the sign of the mode shape at the aimed point
    // can turn the response round.
    EXPECT_TRUE(std::fabs(ph) < 5.0 || std::fabs(std::fabs(ph) - 180.0) < 5.0) << ph;
    EXPECT_EQ(lockIn.GetStatus(), 0);
    // The option changes on the attached device itself, so the next status query sees the overload
    // without a new Init.
    s->options().overload = true;
    EXPECT_EQ(lockIn.GetStatus(), 8);
}

// After a change of frequency the reading moves from the old value to the new
// one with the amplifier's time constant: e^-1 of the way left after one
// time constant, within 2 % after the settle time of four.
TEST_F(LockInTest, ReadingSettlesWithTheTimeConstant) {
    attach();
    sim::Rig& rig = sim::rig();
    rig.setBeamCounts(-6000, 4000);
    const sim::PlatePoint p = rig.aimedPoint();
    CLockInAmplifier lockIn;
    lockIn.Init(nullptr);
    lockIn.m_dCalibration = 1.0;
    lockIn.m_nTimeConstant = 14;   // 1 s
    // Distances are taken between complex values, since magnitude and phase do not each settle
    // exponentially when taken alone.
    auto complexOf = [](const CPolarComplex& c) {
        return std::polar(double(c.GetMagnitude()), c.GetPhase().GetDegrees() * M_PI / 180.0);
    };
    // In MP. units: RMS volts of the vibrometer output over 10.
    auto expected = [&](double f) {
        return rig.transferFunction(p, f) * 0.5 / (rig.velocityRange() * 0.001) / std::sqrt(2.0) / 10.0;
    };
    const double f1 = rig.modes()[0].frequency, f2 = rig.modes()[2].frequency;
    lockIn.m_dAmplitude = 0.5;
    lockIn.m_dFrequency = f1;
    lockIn.Apply();
    // Twelve seconds are twelve time constants, so the reading before the change is fully settled
    // and can serve as the starting point.
    plat::Clock::advance(plat::Clock::fromMs(12000));
    const std::complex<double> before = complexOf(lockIn.Measure());
    EXPECT_LT(std::abs(before - expected(f1)), 0.01 * std::abs(expected(f1)));

    lockIn.m_dFrequency = f2;
    const i64 changed = plat::Clock::now() + plat::Clock::fromMs(40);   // the first setting goes out after 40 ms
    lockIn.Apply();
    const std::complex<double> after = expected(f2);
    for (double tcs : {1.0, 4.0}) {
        SCOPED_TRACE(tcs);
        const i64 at = changed + plat::Clock::fromMs(i64(tcs * 1000));
        ASSERT_GT(at, plat::Clock::now());
        // Apply has already used up some virtual time, so only the rest up to the target moment is
        // added. The assertion above makes sure that moment has not passed yet.
        plat::Clock::advance(at - plat::Clock::now());
        const std::complex<double> m = complexOf(lockIn.Measure());
        // The share of the way still left should be about 0.368 after one time constant and 0.018
        // after four.
        EXPECT_NEAR(std::abs(m - after) / std::abs(before - after), std::exp(-tcs), 0.02);
    }
}

TEST_F(LockInTest, MagnitudeAndPhaseReplies) {
    struct Case {
        const char* reply;
        float magnitude;
        u16 units;
    };
    // A full turn is 65536 units, so 90 degrees are 16384, 180 are 32768, and -45 wraps round to
    // 65536 - 8192 = 57344. A reply without a phase gives phase 0, and one without a number gives
    // 0 for both.
    const Case cases[] = {
        {"0.0123,-45.0", 0.0123f, 57344}, {"0.0123", 0.0123f, 0}, {"1.5,90", 1.5f, 16384},
        {"2.0,180.0", 2.0f, 32768},        {"junk", 0.0f, 0},      {"", 0.0f, 0},
    };
    for (const Case& c : cases) {
        const CPolarComplex v = CLockInAmplifier::ParseMagnitudePhase(c.reply, ',', 1.0);
        EXPECT_FLOAT_EQ(v.GetMagnitude(), c.magnitude) << c.reply;
        EXPECT_EQ(v.GetPhase().GetUnits(), c.units) << c.reply;
    }
    // The last argument is a factor on the magnitude: 0.5 * 4 = 2.
    EXPECT_FLOAT_EQ(CLockInAmplifier::ParseMagnitudePhase("0.5,0", ',', 4.0).GetMagnitude(), 2.0f);
}

TEST_F(LockInTest, FastTransferStatisticsAndRate) {
    int invalid = -1;
    const float ones[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const float zeros[16] = {};
    CPolarComplex v = CLockInAmplifier::FromSamples(ones, zeros, 16, false, 1.0, invalid);
    EXPECT_FLOAT_EQ(v.GetMagnitude(), 1.0f);
    EXPECT_EQ(v.GetPhase().GetUnits(), 0);
    EXPECT_EQ(invalid, 0);
    float alternating[16];
    for (int i = 0; i < 16; ++i) alternating[i] = i % 2 ? -1.0f : 1.0f;
    // The samples average to 0 but swing by 1 to either side, so the set is marked invalid. In the
    // next call steady samples are marked invalid too, just because the overload argument is true.
    CLockInAmplifier::FromSamples(alternating, zeros, 16, false, 1.0, invalid);
    EXPECT_EQ(invalid, 1);
    CLockInAmplifier::FromSamples(ones, zeros, 16, true, 1.0, invalid);
    EXPECT_EQ(invalid, 1);
    // All-zero samples are valid, but their phase comes out as -90 degrees, 65536 - 16384 = 49152,
    // and not as 0.
    v = CLockInAmplifier::FromSamples(zeros, zeros, 16, false, 1.0, invalid);
    EXPECT_EQ(v.GetPhase().GetUnits(), 49152);   // -90 degrees
    EXPECT_EQ(invalid, 0);

    // The 15 gaps between 16 samples span one time constant, given in microseconds: 15 / 0.1 s =
    // 150. For 10 µs that would be 1500000, which is cut to 1024000, and for 2000 s it would be
    // 0.0075, which is raised to 1.
    EXPECT_EQ(CLockInAmplifier::CaptureRate(16, 100000), 150);
    EXPECT_EQ(CLockInAmplifier::CaptureRate(16, 10), 1024000);
    EXPECT_EQ(CLockInAmplifier::CaptureRate(16, 2e9), 1);
}

TEST_F(LockInTest, FastTransferMeasuresThroughTheBoard) {
    attach();
    CaptureBoard board;
    CLockInAmplifier lockIn;
    lockIn.Init(&board);
    lockIn.m_bFastTransfer = 1;
    lockIn.m_nTimeConstant = 11;
    // Apply also prepares the board's capture. Index 11 is 100 ms, which leads to the 16 samples
    // at a rate of 150 checked below.
    lockIn.Apply();
    EXPECT_EQ(board.setupSamples, 16);
    EXPECT_EQ(board.setupRate, 150);

    board.x = [](int) { return 0.0f; };
    board.y = [](int) { return 0.5f; };
    CPolarComplex v = lockIn.Measure();
    EXPECT_FLOAT_EQ(v.GetMagnitude(), 0.5f);
    EXPECT_EQ(v.GetPhase().GetUnits(), 16384);
    EXPECT_EQ(lockIn.GetStatus(), 0);

    // A board that delivers no samples never gives a valid value; the status
    // measures once more before it reports.
    board.deliver = false;
    lockIn.Measure();
    // Read after Measure, so the difference checked below is only the one extra attempt made by
    // GetStatus.
    const int reads = board.reads;
    EXPECT_EQ(lockIn.GetStatus(), 8);
    EXPECT_EQ(board.reads, reads + 1);
}

TEST_F(LockInTest, FastTransferOnABoardWithoutCaptureIsNeverValid) {
    // Time arrays left from an acquisition look like a steady X = 1.
    attach();
    for (const i32 type : {CAdc::BOARD_XR470, CAdc::BOARD_NONE}) {
        CaptureBoard board;
        board.m_nBoardType = type;
        board.m_timeA.SetSize(1024);
        board.m_timeB.SetSize(1024);
        // Only channel A needs filling to resemble X = 1; a lock-in that used these arrays without
        // looking at the board type would report a perfectly steady signal.
        for (i32 i = 0; i < 1024; ++i) board.m_timeA[i] = 1.0f;
        CLockInAmplifier lockIn;
        lockIn.Init(&board);
        lockIn.m_bFastTransfer = 1;
        lockIn.Measure();
        EXPECT_EQ(lockIn.GetStatus(), 8) << type;
        EXPECT_EQ(board.reads, 0) << type;
    }
}

// The fast transfer end to end: the PC430's capture of the simulated
// amplifier's X and Y outputs gives what the amplifier itself would answer.
TEST_F(LockInTest, FastTransferOnThePc430ReadsTheAmplifiersOutputs) {
    const std::string dir = plat::tempDirectory() + "lockin-pc430/";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(sim::writeBoardFiles(dir));
    // Instruments and board simulator have to be installed before InitBoard, and the program
    // directory must already hold the files written above.
    sim::installInstruments();
    sim::installPc430Simulator();
    CAdcPc430 board(CAdc::BOARD_NONE);
    board.m_nBoardType = CAdc::BOARD_PC430;
    board.m_strProgramDir = dir;
    board.InitBoard();

    sim::Rig& rig = sim::rig();
    rig.setBeamCounts(-6000, 4000);
    CLockInAmplifier lockIn;
    lockIn.Init(&board);
    lockIn.m_dCalibration = std::sqrt(2.0) * rig.velocityRange() * 0.001 * 10.0;
    lockIn.m_bFastTransfer = 1;
    const double f = std::round(rig.modes()[0].frequency * 1000.0) / 1000.0;
    lockIn.m_dFrequency = f;
    lockIn.m_dAmplitude = 0.5;
    lockIn.Apply();
    // As the lock-in scan does: the settle time before the reading.
    plat::Clock::advance(plat::Clock::fromMs(i64(lockIn.GetSettleTime() / 1000)));

    const std::complex<double> v = rig.transferFunction(rig.aimedPoint(), f) * rig.config().shakerGain * 0.5;
    // The same calibration as in the direct measurement applies, so both paths are held to the
    // same magnitude limit of 1 %.
    const CPolarComplex m = lockIn.Measure();
    EXPECT_NEAR(m.GetMagnitude(), std::abs(v), std::abs(v) * 0.01);
    EXPECT_NEAR(std::remainder(m.GetPhase().GetDegrees() - std::arg(v) * 180.0 / M_PI, 360.0), 0.0, 0.5);
    EXPECT_EQ(lockIn.GetStatus(), 0);

    // These were installed by this test and not by the fixture, so they are removed here. The
    // error code passed to remove_all keeps a failing clean-up from throwing.
    sim::uninstallInstruments();
    plat::unregisterDriver(sim::SimPc430::kDeviceName);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(LockInTest, TimeConstantTable) {
    CLockInAmplifier lockIn;
    // The indexes 30 and -1 lie outside the table and fall back to 100 ms, the entry of index 11.
    // Times are in microseconds, so index 24 with 2e9 is 2000 s.
    const std::tuple<int, double, const char*> cases[] = {
        {0, 10, "10 µs"}, {7, 5000, "5 ms"}, {11, 100000, "100 ms"}, {24, 2e9, "2 ks"}, {30, 100000, "100 ms"},
        {-1, 100000, "100 ms"}};
    for (auto [index, us, label] : cases) {
        lockIn.m_nTimeConstant = index;
        EXPECT_DOUBLE_EQ(lockIn.GetTimeConstant(), us) << index;
        EXPECT_EQ(lockIn.GetTimeConstantText(), label) << index;
        EXPECT_DOUBLE_EQ(lockIn.GetSettleTime(), 4 * us) << index;
    }
}

TEST_F(LockInTest, ChunkRoundTripsAndReadsItsOlderLayouts) {
    CLockInAmplifier lockIn;
    lockIn.m_dFrequency = 1234.5;
    lockIn.m_dAmplitude = 0.25;
    lockIn.m_nSensitivity = 22;
    lockIn.m_nTimeConstant = 5;
    lockIn.m_nReferenceMode = 2;
    lockIn.m_bFastTransfer = 1;
    const std::string a = tempPath("lockin_a.chunk"), b = tempPath("lockin_b.chunk");
    // Save works on a copy of the stream that writes to the same file, so the original can be
    // closed afterwards and the file is complete before it is read back.
    const auto save = [](const CLockInAmplifier& l, const std::string& path) {
        CBinOStream out(path);
        l.Save(CBinOStream(out));
        out.Close();
    };
    save(lockIn, a);
    const std::vector<u8> bytes = readFile(a);
    // After the 24 header bytes come two doubles with 16 bytes and five 32-bit integers with 20,
    // together 36.
    ASSERT_EQ(bytes.size(), 24u + 36u);
    CLockInAmplifier back;
    back.Load(CBinIStream(a));
    save(back, b);
    // Comparing the files byte by byte covers each stored field without naming it.
    EXPECT_EQ(readFile(b), bytes);

    // Records without header, by format word: 0 has no fast-transfer flag,
    // 1 has it, later ones also the reserved word.
    for (int version : {0, 1, 1280}) {
        const std::string old = tempPath("lockin_old.rec");
        {
            CBinOStream out(old);
            // The format word is followed by a record whose length depends on it: 30 bytes in all
            // for format 0, 34 for 1 and 38 for 1280.
            out.WriteI16(i16(version), false);
            out.WriteDouble(1234.5, false);
            out.WriteDouble(0.25, false);
            out.WriteI32(22, false);
            out.WriteI32(5, false);
            out.WriteI32(2, false);
            if (version >= 1) out.WriteI32(1, false);
            if (version >= 1280) out.WriteI32(0, false);
            out.WriteI32(0x7777, false);   // the next record
            out.Close();
        }
        CLockInAmplifier read;
        // For the formats that store the flag it starts at the opposite value, so a 1 afterwards
        // can only come from the file.
        read.m_bFastTransfer = version == 0 ? 1 : 0;   // format 0 keeps the previous flag
        CBinIStream in(old);
        read.Load(CBinIStream(in));
        // Load got a copy of the stream, yet reading goes on behind the record, so the copy shares
        // the position. A field too many or too few would miss the value 0x7777.
        EXPECT_EQ(in.ReadI32(false), 0x7777) << version;
        save(read, b);
        // Saving again gives the current layout, so each older record has to end up with the same
        // bytes as the original object.
        EXPECT_EQ(readFile(b), bytes) << version;
    }
}

} // namespace
