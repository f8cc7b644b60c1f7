// The PC430 board code against the simulated PC430 on a noise-free rig.
#include <gtest/gtest.h>

#include "acquisition/support/board_bench.h"

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "acquisition/adcstac.h"
#include "common/fft.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/devices/lebytes.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/board_files.h"
#include "simulator/excitation.h"
#include "simulator/rig.h"
#include "simulator/sim_pc430.h"

using plat::Clock;

namespace {

constexpr double kPi = std::numbers::pi;


// Dividing the two numbers leaves their phase difference already wrapped to -180 to 180 degrees,
// where subtracting two arg() results could jump by a full turn: 179 against -179 degrees gives
// -2, not 358. b must not be zero.
double phaseDiffDeg(std::complex<double> a, std::complex<double> b) {
    double d = std::arg(a / b) * 180.0 / kPi;
    return d;
}


// Ties the shared bench to this board and its simulation. A test normally sets up the simulated
// board first, then calls boot(), then changes settings and configures; board_ owns the board
// under test.
class Pc430 : public SimulatedBoardTest<CAdcPc430, sim::SimPc430, sim::Pc430Options> {
protected:
    // A board without hardware turned into a PC430 that boots from dir_.
    CAdcPc430& boot() {
        // BOARD_NONE keeps the constructor from starting the board, so the type and the program
        // folder can be set before InitBoard() uses them. A second boot() destroys the previous
        // board here, and references to it dangle from then on.
        board_ = std::make_unique<CAdcPc430>(CAdc::BOARD_NONE);
        board_->m_nBoardType = CAdc::BOARD_PC430;
        board_->m_strProgramDir = dir_;
        // If this throws, board_ still holds the half-started board, so a test can inspect what
        // the failed start left behind.
        board_->InitBoard();
        return *board_;
    }
};

} // namespace

// --- start-up ---------------------------------------------------------------------

TEST_F(Pc430, BootsFromTheFilesTheBuildPutNextToTheProgram) {
    // Built directly and not through boot(), because the point is the folder the constructor
    // chooses by itself and the complete start it makes from there.
    CAdcPc430 b(CAdc::BOARD_PC430);
    EXPECT_EQ(b.m_strProgramDir, plat::programDirectory());
    EXPECT_TRUE(b.m_bDeviceOpen);
    EXPECT_EQ(b.IsBoardPresent(), 1);
    EXPECT_EQ(sim_->word(CAdcPc430::kWordIdentity), CAdcPc430::kProgramIdentity);
    EXPECT_EQ(sim_->commandCount(7), 1);
    EXPECT_EQ(sim_->word(CAdcPc430::kWordStartup), 2u);
    EXPECT_EQ(sim_->commandCount(1), 1) << "the start-up configures the board";
    EXPECT_EQ(sim_->word(CAdcPc430::kWordError), 0u);
    // The ports rest at what start-up wrote to them: 0x00 is the end of the reset pulse on the
    // control port, 4 the start value of the auxiliary port.
    EXPECT_EQ(sim_->controlPort(), 0x00);
    EXPECT_EQ(sim_->auxiliaryPort(), 4);
}

// The program folder as a setting may hold it, without its trailing '/':
// the board's program is still the file in that folder.
TEST_F(Pc430, BootsFromAProgramFolderNamedWithoutItsSlash) {
    board_ = std::make_unique<CAdcPc430>(CAdc::BOARD_NONE);
    board_->m_nBoardType = CAdc::BOARD_PC430;
    // dir_ ends in '/', which is why other tests append file names to it directly. Cutting the
    // last character gives the spelling without the slash, so the board code has to supply the
    // separator.
    board_->m_strProgramDir = dir_.substr(0, dir_.size() - 1);
    board_->InitBoard();
    EXPECT_EQ(sim_->word(CAdcPc430::kWordIdentity), CAdcPc430::kProgramIdentity);
    EXPECT_EQ(sim_->word(CAdcPc430::kWordError), 0u);
}

// Each logged write carries the port above the value: 0x20004 is the value 4 on the auxiliary
// port, 0x00040 the value 0x40 on the control port. Comparing the log therefore checks ports,
// values and order at once.
TEST_F(Pc430, StartUpWritesAndExitWritesInOrder) {
    {
        CAdcPc430& b = boot();
        (void)b;
        // Takes a copy of the first four writes while the board is alive, since the log goes on
        // growing when the board is destroyed.
        const std::vector<u32> start(sim_->portWrites().begin(), sim_->portWrites().begin() + 4);
        // run bits, auxiliary start value, then the reset pulse 0xC0, 0x00.
        EXPECT_EQ(start, (std::vector<u32>{0x00040, 0x20004, 0x000C0, 0x00000}));
        // Destroying the board makes the exit writes. The reference b is dead after this line, and
        // the block ends its scope right behind it.
        board_.reset();
    }
    const auto& w = sim_->portWrites();
    // Has to stop the test on failure: with fewer than two entries the index w.size() - 2 would
    // wrap around to a huge unsigned value.
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[w.size() - 2], 0x20000u) << "auxiliary port 0 first";
    EXPECT_EQ(w.back(), 0x00040u) << "then the run bits on the control port";
    EXPECT_FALSE(sim_->isOpen());
}

TEST_F(Pc430, MissingDeviceAndUnsupportedTypeAreRefused) {
    // The driver is still registered at this point, so 5004 can only come from the board type and
    // not from a missing device.
    EXPECT_EQ(errorOf([] { CAdcPc430 b(3); }), 5004);
    plat::unregisterDriver(sim::SimPc430::kDeviceName);
    EXPECT_EQ(errorOf([&] { boot(); }), 5008);
    CAdcPc430 none(CAdc::BOARD_NONE);
    EXPECT_EQ(none.IsBoardPresent(), 0);
    // A board without hardware counts as ready, so a loop that polls until data is ready ends at
    // once instead of spinning forever.
    EXPECT_EQ(none.IsDataReady(), 1);
    EXPECT_EQ(none.ReadDigitalInputs(), 0);
}

// The limits grow with the memory up to a cap: 0x80000 bytes give 1600 lines, twice that 3200,
// four times 6400, and 0x800000 still 6400. Without the last case a missing cap would go
// unnoticed.
TEST_F(Pc430, MemoryProbeSetsSizeAndLimits) {
    struct Case {
        u32 memory;
        i32 lines;
        i32 buffer;
    };
    for (const Case c : {Case{0x80000, 1600, 0x1800}, Case{0x100000, 3200, 0x3000}, Case{0x200000, 6400, 0x6000},
                         Case{0x800000, 6400, 0x6000}}) {
        sim::Pc430Options o;
        o.memorySize = c.memory;
        // The memory size is found during start-up, so the board of the new size has to be in
        // place before boot().
        install(o);
        CAdcPc430& b = boot();
        EXPECT_EQ(b.GetMemorySize(), i32(c.memory)) << std::hex << c.memory;
        // The DSP counts its memory in 32-bit words, the host in bytes: 0x80000 bytes are 0x20000
        // words.
        EXPECT_EQ(sim_->word(CAdcPc430::kWordMemory), c.memory / 4);
        EXPECT_EQ(b.GetMaxLines(), c.lines);
        EXPECT_EQ(b.GetSampleBufferSize(), c.buffer);
    }
}

// A damaged DSP program is refused, never loaded in part.
TEST_F(Pc430, DamagedDspProgramIsNotValid) {
    const std::vector<u8> good = sim::dspProgramImage();
    // Patches a copy, so that each case differs from the good image in a single 32-bit field and
    // the cases cannot add up.
    auto patch32 = [&](size_t offset, u32 v) {
        std::vector<u8> b = good;
        plat::putLe32(&b[offset], v);
        return b;
    };
    // Section headers start at 48; the first (.text) has its size at +16 and
    // its address at +8.
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    };
    std::vector<u8> wrongMagic = good;
    wrongMagic[0] = 0x92;
    std::vector<u8> truncated(good.begin(), good.end() - 8);
    std::vector<u8> headerOnly(good.begin(), good.begin() + 30);
    // The last two cases keep a valid magic and the full file length. Only the field at offset 64
    // (size) or 56 (address) of the first section header is changed, so the refusal has to come
    // from checking the section against the file and the board memory.
    const std::vector<Case> cases = {
        {"magic", wrongMagic},
        {"raw data cut short", truncated},
        {"file header cut short", headerOnly},
        {"section larger than the file", patch32(48 + 16, 0x40000000)},
        {"section beyond the board memory", patch32(48 + 8, 0x1FFFF0)},
    };
    for (const Case& c : cases) {
        writeFile(dir_ + "dspc30_1.out", c.bytes);
        install(sim::Pc430Options());
        EXPECT_EQ(errorOf([&] { boot(); }), 5009) << c.what;
        // A refused program must not leave the device open. A null board_ is counted as closed
        // too, which keeps the check from dereferencing it.
        EXPECT_EQ(board_ ? board_->m_hDevice : plat::kInvalidDevice, plat::kInvalidDevice) << c.what;
    }
}

TEST_F(Pc430, MissingDspProgramShowsFileErrorThenFails) {
    std::filesystem::remove(dir_ + "dspc30_1.out");
    plat::ModalScript script;
    // The answer must be prepared before boot(), because the message is shown from inside the
    // start-up, ahead of the 5008 that ends it.
    script.answerMessage(plat::id::Ok);
    EXPECT_EQ(errorOf([&] { boot(); }), 5008);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "Error in DSP file " + dir_ + "dspc30_1.out:  2");
}

TEST_F(Pc430, SkippedSectionsTakeNoRawData) {
    // The stub program has an uninitialised section and a section of size 0
    // between and behind the loaded ones; the identity still arrives.
    CAdcPc430& b = boot();
    EXPECT_EQ(b.ReadDspWord(0x700), 0u) << ".bss is not written";
    EXPECT_NE(b.ReadDspWord(0x800), 0u) << ".text is loaded";
}

TEST_F(Pc430, OptionalHeaderIsSkippedByItsStatedSize) {
    // A longer optional header (32 bytes) must not shift the section headers.
    std::vector<u8> bytes = sim::dspProgramImage();
    // The inserted bytes push the section headers from 48 to 52 and the optional header from 28 to
    // 32 bytes, which the size field at offset 16 then states. A loader that assumed 28 would take
    // the 0xEE filler for the start of the first section header.
    bytes.insert(bytes.begin() + 48, 4, u8(0xEE));
    plat::putLe16(&bytes[16], 32);
    writeFile(dir_ + "dspc30_1.out", bytes);
    install(sim::Pc430Options());
    CAdcPc430& b = boot();
    EXPECT_EQ(b.ReadDspWord(0x4C0), 0x208u);
    EXPECT_NE(b.ReadDspWord(0x800), 0u) << ".text is loaded";
}

TEST_F(Pc430, ResetNeverAnsweredTimesOut) {
    CAdcPc430& b = boot();
    // Switched off only after boot(), because start-up sends a reset pulse of its own and would
    // fail first.
    sim_->setResetAnswered(false);
    const i64 t0 = Clock::now();
    EXPECT_EQ(errorOf([&] { b.StartAcquisition(); }), 5040);
    // Ticks divided by ticks per second give seconds: the wait for the reset answer gives up after
    // about 2 s.
    EXPECT_NEAR(double(Clock::now() - t0) / Clock::kFrequency, 2.0, 0.1);
}

TEST_F(Pc430, BusyBoardTimesOutAndInsideTheErrorCheckEndsTheProgram) {
    CAdcPc430& b = boot();
    sim_->setBusyStuck(true);
    // SendCommand() does not wait for a busy board: it returns 0 straight away, and the caller has
    // to check the result. Only WaitWhileBusy() waits, for about 5 s, and then throws 5040.
    EXPECT_EQ(b.SendCommand(0x16), 0) << "refused while busy";
    const i64 t0 = Clock::now();
    EXPECT_EQ(errorOf([&] { b.WaitWhileBusy(); }), 5040);
    EXPECT_NEAR(double(Clock::now() - t0) / Clock::kFrequency, 5.0, 0.3);

    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 5041);
    // Inside Configure() the same time-out does not reach the caller as an exception. It ends in
    // message 5041 with the stop icon, and then the program is asked to quit with code 0.
    b.Configure();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(script.asked().at(0).flags & plat::mb::IconMask, plat::mb::IconStop);
    EXPECT_TRUE(plat::quitRequested());
    EXPECT_EQ(plat::quitCode(), 0);
}

TEST_F(Pc430, HangingBoardFaultGivesTimeOutThenEndsTheProgram) {
    sim::Pc430Options o;
    o.fault = sim::Fault::Timeout;
    install(o);
    CAdcPc430& b = boot();
    // The fault lets start-up pass and shows only once an acquisition has been started, after
    // which the board stays busy.
    b.ArmStart(1.0);
    EXPECT_EQ(errorOf([&] { b.WaitWhileBusy(); }), 5040);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 5041);
    b.Configure();
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(plat::quitRequested());
}

TEST_F(Pc430, DspErrorAfterConfigurationIsShown) {
    CAdcPc430& b = boot();
    struct Case {
        u32 code;
        const char* text;
    };
    for (const Case c : {Case{1, "Unknown DSP command !"}, Case{3, "Could not allocate buffer !"},
                         Case{4, "Error in vNCirBuf: illegal post trigger address !"}, Case{9, "Undefined error !"}}) {
        // A new script for each case, so that asked() holds only the message of this Configure()
        // call.
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        // Applies to the next command only, so it has to be set directly before Configure(). Code
        // 9 stands for the codes without a text of their own, which share "Undefined error !".
        sim_->setNextCommandError(c.code);
        b.Configure();
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, std::string("Failed to initialize A/D-Board:\n") + c.text);
        EXPECT_EQ(script.asked()[0].flags & plat::mb::IconMask, plat::mb::IconExclamation);
        EXPECT_EQ(b.IsDataReady(), 0) << "an error word keeps the board from being ready";
    }
}

TEST_F(Pc430, FailedDriverCallIsReportedWithItsCode) {
    CAdcPc430& b = boot();
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    sim_->failCalls(1, 31);
    // A failed read yields 0, which a healthy word may hold as well; only the message tells the
    // two apart.
    EXPECT_EQ(b.ReadDspWord(0x4C0), 0u);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "Failed to access A/D board.\nError code 31");
}

// --- FIR coefficient files ----------------------------------------------------------

TEST_F(Pc430, FirFilesAreChecked) {
    CAdcPc430& b = boot();
    // Builds a coefficient file: 26 bytes of text, 4 bytes that are ignored, a 16-bit count, then
    // 4 bytes per coefficient. With 501 coefficients that is 26 + 4 + 2 + 2004 = 2036 bytes. The
    // extra bytes are appended without being counted, so the length no longer fits the count.
    auto fir = [](u16 count, size_t extra, bool badText, bool oddBytes) {
        plat::LeWriter w;
        const char* text = badText ? "KESTRIN FIR-Coefficients; " : "KESTRIN FIR-Coefficients: ";
        // Writes exactly the 26 characters, without the terminating zero of the literal; one byte
        // more would shift the count behind it.
        for (int i = 0; i < 26; ++i) w.u8v(u8(text[i]));
        w.u32v(oddBytes ? 0xDEADBEEF : 0);
        w.u16v(count);
        for (u16 i = 0; i < count; ++i) w.u32v(0x3C000000);
        for (size_t i = 0; i < extra; ++i) w.u8v(0);
        return w.bytes();
    };
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        int error;
    };
    const std::vector<Case> cases = {
        {"501 coefficients, 2036 bytes", fir(501, 0, false, false), 0},
        {"bytes 26-29 are not checked", fir(101, 0, false, true), 0},
        {"502 coefficients", fir(502, 0, false, false), 5039},
        {"no coefficient", fir(0, 0, false, false), 5039},
        {"even count", fir(100, 0, false, false), 5039},
        {"one byte too many", fir(101, 1, false, false), 5039},
        {"header text differs", fir(101, 0, true, false), 5039},
        {"cut short", std::vector<u8>(20, 'K'), 5039},
    };
    // The oversampling selects the file: 2 reads tavfir2.bin and 4 reads tavfir4.bin, while 1
    // needs none.
    b.m_nOversampling = 2;
    for (const Case& c : cases) {
        writeFile(dir_ + "tavfir2.bin", c.bytes);
        EXPECT_EQ(errorOf([&] { b.LoadFirCoefficients(); }), c.error) << c.what;
        if (c.error == 0) {
            EXPECT_EQ(sim_->word(CAdcPc430::kWordFirLength), u32(b.m_nFirLength)) << c.what;
        }
    }
    // A refused file must leave the filter in use alone. The two good cases run first, the second
    // with 101 coefficients, and the six refusals after it may not change the length.
    EXPECT_EQ(b.m_nFirLength, 101);
    EXPECT_EQ(sim_->word(CAdcPc430::kWordFir), 0x3C000000u);

    // Oversampling 1 opens no file.
    std::filesystem::remove(dir_ + "tavfir2.bin");
    std::filesystem::remove(dir_ + "tavfir4.bin");
    // Without oversampling there is nothing to filter before decimation, so a single coefficient
    // is used and the missing files do not matter.
    b.m_nOversampling = 1;
    b.LoadFirCoefficients();
    EXPECT_EQ(b.m_nFirLength, 1);
    EXPECT_EQ(sim_->word(CAdcPc430::kWordFirLength), 1u);
    b.m_nOversampling = 4;
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    EXPECT_EQ(errorOf([&] { b.LoadFirCoefficients(); }), 5008);
    EXPECT_EQ(script.asked().at(0).text, "Error in FIR file " + dir_ + "tavfir4.bin:  2");
}

// --- configuration ---------------------------------------------------------------------

TEST_F(Pc430, ParameterBlockOfTheDocumentedCases) {
    CAdcPc430& b = boot();
    b.m_dBandwidth = 2000;
    b.m_nFftLines = 400;
    b.m_calib.m_nChannels = 1;
    b.m_nTriggerSource = 0;
    configure(b);
    // 400 lines need 400 x 64 / 25 = 1024 samples, and a bandwidth of 2000 Hz needs 2.56 x 2000 =
    // 5120 samples per second. Both follow from the factor 2.56 between the analysed band and the
    // sample rate.
    EXPECT_EQ(sim_->word(0x6C4), 1024u);
    EXPECT_EQ(sim_->word(0x6C5), 5120u);
    EXPECT_EQ(sim_->word(0x6C3), 4u);
    // m_nChannels is 1 for two channels and 0 for one, whereas the DSP word holds the count
    // itself: 2 here, 1 in the last case below.
    EXPECT_EQ(sim_->word(0x6D4), 2u);
    EXPECT_EQ(sim_->word(0x6C9), 1u);
    EXPECT_EQ(sim_->word(0x6CA), 0u);

    b.m_nTriggerSource = 1;
    b.m_nTriggerSlope = 0;
    b.m_nTriggerLevel = 50;
    b.m_dRangeA = 1.0;
    b.m_dRangeB = 10.0;
    configure(b);
    EXPECT_EQ(sim_->word(0x6CB), 0x2030u);
    EXPECT_EQ(sim_->word(0x6CD), 12288u);

    b.m_nTriggerSource = 3;
    b.m_nTriggerSlope = 1;
    b.m_dRangeB = 0.1;
    b.m_calib.m_nChannels = 0;
    configure(b);
    EXPECT_EQ(sim_->word(0x6CB), 0x3007u);
    EXPECT_EQ(sim_->word(0x6D4), 1u);
}

TEST_F(Pc430, EveryBandwidthAndLineCountIsAcceptedByTheDsp) {
    CAdcPc430& b = boot();
    for (bool fft : {true, false}) {
        for (double bw : {200., 500., 1000., 2000., 5000., 10000., 20000., 50000., 100000., 200000.}) {
            for (i32 lines : {25, 50, 100, 200, 400, 800, 1600, 3200, 6400, 12800, 25600}) {
                b.m_bFrequencyDomain = fft ? 1 : 0;
                b.m_nOversampling = fft ? 4 : 1;
                b.m_dBandwidth = bw;
                b.m_dRequestedStop = bw;
                b.m_nFftLines = lines;
                b.m_calib.m_nChannels = 1;
                configure(b);
                // Too many lines are cut to the limit and not refused: 12800 becomes 6400 with
                // spectra from the DSP but stays 12800 in the time domain, where the limit is
                // 25600.
                const i32 expectLines = std::min(lines, fft ? 6400 : 25600);
                ASSERT_EQ(b.m_nFftLines, expectLines) << bw << " Hz " << lines;
                EXPECT_EQ(b.m_dBandwidth, bw);
                EXPECT_EQ(sim_->word(CAdcPc430::kWordError), 0u) << bw << " Hz " << lines << " fft " << fft;
                EXPECT_EQ(sim_->word(0x6C4), u32(expectLines * 64 / 25));
                EXPECT_EQ(sim_->word(0x6C5), u32(2.56 * bw));
                // At 200000 Hz the sample rate is 512000 per second, and fourfold oversampling
                // would run the converters at 2048000. Halving the factor gives 1024000, the same
                // converter rate as 100000 Hz reaches with a factor of 4.
                EXPECT_EQ(sim_->word(0x6C3), u32(fft ? (bw > 100000 ? 2 : 4) : 1));
            }
        }
    }
}

// --- acquisitions against the rig's truth ------------------------------------------------

class Pc430Spectra : public Pc430, public ::testing::WithParamInterface<AcqCase> {};

TEST_P(Pc430Spectra, SpectraMatchTheRigAtTheFirstMode) {
    const AcqCase& c = GetParam();
    CAdcPc430& b = boot();
    applyAcqCase(b, c);
    configure(b);
    // Has to follow configure(), since validation may change the line count and the bandwidth from
    // which the line is worked out.
    const i32 k = lineNearMode(b);
    // The excitation sits exactly on an analysis line, so the record holds whole periods and a
    // rectangle window shows no leakage.
    const double f = k * b.m_dBandwidth / b.m_nFftLines;
    drive(f);
    ASSERT_TRUE(acquire(b));
    ASSERT_TRUE(b.m_bTimeDataValid);

    const i32 n = b.GetFftSize();
    const sim::PlatePoint p = rig_->aimedPoint();
    const std::complex<double> h = rig_->channelTransfer(p, f);   // B volts per A volt
    // The amplitude expected on channel A: drive amplitude times shaker gain times force
    // sensitivity. It also scales the expected value of B, because the transfer function is in B
    // volts per A volt.
    const double forceVolts = 0.2 * rig_->config().shakerGain * rig_->config().forceSensitivity;
    const std::complex<double> lb = lineOf(b.m_fftBufferB[0], n, k);
    // Magnitude within 1 %, phase within 1 degree.
    EXPECT_NEAR(std::abs(lb), std::abs(h) * forceVolts, 0.01 * std::abs(h) * forceVolts);
    // Phase is checked only with both channels. The phase of one spectrum depends on when the
    // record began, and dividing B by A cancels that.
    if (c.channels == 1) {
        const std::complex<double> la = lineOf(b.m_fftBufferA[0], n, k);
        EXPECT_NEAR(std::abs(la), forceVolts, 0.01 * forceVolts);
        EXPECT_NEAR(std::abs(lb / la), std::abs(h), 0.01 * std::abs(h));
        EXPECT_NEAR(phaseDiffDeg(lb / la, h), 0.0, 1.0);
    }
    if (c.trigger == 1 && c.channels == 1) {
        // Triggered on the rising zero crossing of A after the pretrigger.
        const i32 at = n * c.pretrigger / 100;
        EXPECT_LE(b.m_timeA[at - 1], 0.0f);
        EXPECT_GE(b.m_timeA[at], 0.0f);
    }
}

// The fields are name, channels (1 means two), trigger source, pretrigger in percent, window,
// bandwidth in Hz and line count. The case fine_lines has 500 / 3200 = 0.15625 Hz per line and so
// takes records of 6.4 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pc430Spectra,
    ::testing::Values(AcqCase{"one_channel", 0, 0, 0, CFftWindow::kRectangle, 1000, 400},
                      AcqCase{"two_channels", 1, 0, 0, CFftWindow::kRectangle, 1000, 400},
                      AcqCase{"two_channels_hanning", 1, 0, 0, CFftWindow::kHanning, 2000, 800},
                      AcqCase{"trigger_A_pretrigger", 1, 1, 25, CFftWindow::kRectangle, 1000, 400},
                      AcqCase{"trigger_B", 1, 2, 0, CFftWindow::kRectangle, 1000, 200},
                      AcqCase{"trigger_external", 0, 3, 10, CFftWindow::kHanning, 5000, 1600},
                      AcqCase{"fine_lines", 1, 0, 0, CFftWindow::kRectangle, 500, 3200}),
    [](const auto& info) { return std::string(info.param.name); });

// H1, H2 and both spectra over the whole band against the plate's transfer
// function, with the force reaching past half the sample rate (1280 Hz) to
// modes whose aliases would land on analysed lines: (1,3) at 1732 Hz on
// 828 Hz, (2,3) at 1977 Hz on 583 Hz, (5,1) at 2222 Hz on 338 Hz. The
// converters run at 4 x the rate; the FIR the host loaded keeps those modes
// out of the band.
TEST_F(Pc430, TransferFunctionOverTheBandWithModesAboveHalfTheSampleRate) {
    CAdcPc430& b = boot();
    b.m_calib.m_nChannels = 1;
    b.m_dBandwidth = 1000;
    b.m_dRequestedStart = 0;
    b.m_dRequestedStop = 1000;
    b.m_nFftLines = 400;
    b.m_dRangeA = 1.0;
    b.m_dRangeB = 5.0;
    b.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    b.m_nAverages = 4;
    configure(b);
    ASSERT_EQ(sim_->word(0x6C3), 4u);
    ASSERT_EQ(sim_->word(0x6E3), 191u);
    const double rate = 2560;
    // Counts the modes that fold into the band: a mode at f above 1280 Hz appears at 2560 - f,
    // which lies below 1000 Hz for f above 1560 Hz. If the rig had too few of them, a good match
    // below would say nothing about the filter.
    int aliased = 0;
    for (const sim::Mode& mode : rig_->modes())
        if (mode.frequency > rate / 2 && mode.frequency < 2300 && rate - mode.frequency < 1000) ++aliased;
    ASSERT_GE(aliased, 3);

    rig_->setExcitation(periodicRandom(b, 2300, 1.0));
    rig_->setBeamCounts(-3000, 2000);
    // The excitation of RMS 1 is spread evenly over the 2300 / 2.5 = 920 lines up to 2300 Hz. Each
    // line carries 1/920 of the power and so has the peak amplitude sqrt(2 / 920), about 0.0466,
    // before gain and sensitivity.
    const double forceLine = 1.0 * std::sqrt(2.0 / 920) * rig_->config().shakerGain * rig_->config().forceSensitivity;
    expectTransferOverTheBand(*rig_, b, measureTransfer(b, 4), forceLine, 2 * rate);
}

// The same through a FIR of one coefficient: the converters' samples are
// decimated unfiltered and the modes above half the sample rate fold into
// the band, which the comparison must see.
TEST_F(Pc430, WithoutItsFilterTheBoardAliases) {
    CAdcPc430& b = boot();
    b.m_calib.m_nChannels = 1;
    // The band and line count the lines below are counted in, whatever the
    // settings the board was booted with.
    b.m_dBandwidth = 1000;
    b.m_dRequestedStart = 0;
    b.m_dRequestedStop = 1000;
    b.m_nFftLines = 400;
    b.m_dRangeA = 1.0;
    b.m_dRangeB = 5.0;
    b.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    b.m_nAverages = 2;
    configure(b);
    // Must come after configure(), which leaves the length of the loaded filter in this word (191
    // for these settings).
    sim_->setWord(0x6E3, 1);
    rig_->setExcitation(periodicRandom(b, 2300, 1.0));
    rig_->setBeamCounts(-3000, 2000);
    const TransferMeasurement m = measureTransfer(b, 2);
    const double forceLine = 1.0 * std::sqrt(2.0 / 920) * 0.1;
    // Line 331 (827.5 Hz) also carries line 693 (1732.5 Hz), and with it the
    // resonance of mode (1,3).
    const i32 j = 331 - m.first;
    ASSERT_TRUE(j >= 0 && size_t(j) < m.h1.size()) << "first line " << m.first << ", " << m.h1.size() << " lines";
    const std::complex<double> h = rig_->channelTransfer(rig_->aimedPoint(), 827.5, 2 * 2560.0);
    // These are lower bounds: the test passes only if the spectrum of A is off by more than 5 %
    // and H1 by more than 20 %. That proves that the comparison in the test above can see aliasing
    // at all.
    EXPECT_GT(std::fabs(m.magnitudeA[size_t(j)] / forceLine - 1.0), 0.05);
    EXPECT_GT(std::abs(m.h1[size_t(j)] - h) / std::abs(h), 0.2);
}

// With channel B in displacement (word 0x4C3) the DSP's spectra of B are
// those of the displacement, a quarter period behind the velocity, while the
// time block stays velocity for the host to integrate.
TEST_F(Pc430, DisplacementUnitGivesDisplacementSpectra) {
    CAdcPc430& b = boot();
    b.m_calib.m_nChannels = 1;
    b.m_dRangeA = 0.1;
    b.m_dRangeB = 1.0;
    b.m_nFftLines = 400;
    b.ValidateSettings();
    // Set between validation and Configure(), which passes the choice on to the DSP: all bits set
    // for displacement, 0 for velocity.
    b.m_calib.m_unitB.m_nQuantity = CUnit::Displacement;
    b.Configure();
    ASSERT_EQ(sim_->word(0x4C3), 0xFFFFFFFFu);
    // The spacing of 2.5 Hz presumes 1000 Hz over 400 lines, so changing either setting means
    // changing this frequency.
    const double f = 100 * 2.5;   // line 100
    drive(f);
    ASSERT_TRUE(acquire(b));
    const i32 n = b.GetFftSize();
    const std::complex<double> ratio = lineOf(b.m_fftBufferB[0], n, 100) / lineOf(b.m_fftBufferA[0], n, 100);
    // Displacement is velocity divided by j x 2 pi f. At 250 Hz that is a factor of about 1/1571
    // and a lag of 90 degrees.
    const std::complex<double> expected = rig_->channelTransfer(rig_->aimedPoint(), f, 2 * 2560.0) /
                                          std::complex<double>(0.0, 2 * kPi * f);
    EXPECT_NEAR(std::abs(ratio), std::abs(expected), 0.01 * std::abs(expected));
    EXPECT_NEAR(phaseDiffDeg(ratio, expected), 0.0, 1.0);

    // The host integrated the time block: its spectrum agrees within the
    // rectangle rule's error at this line.
    CFloatArray integrated(n);
    for (i32 i = 0; i < n; ++i) integrated[i] = b.m_timeB[i];
    CFft fft;
    fft.Transform(integrated);
    const double fromTime = std::abs(lineOf(integrated, n, 100)), fromDsp = std::abs(lineOf(b.m_fftBufferB[0], n, 100));
    // At 250 Hz and 2560 samples per second half a sample step is a phase of 0.307 rad, and
    // summing rectangles overstates the amplitude by 0.307 / sin(0.307), about 1.6 %. The limit of
    // 3 % leaves room for that.
    EXPECT_NEAR(fromTime, fromDsp, 0.03 * fromDsp);

    // Back in velocity the word is cleared and the spectrum is velocity again.
    b.m_calib.m_unitB.m_nQuantity = CUnit::Velocity;
    b.Configure();
    EXPECT_EQ(sim_->word(0x4C3), 0u);
    ASSERT_TRUE(acquire(b));
    const std::complex<double> velocity = lineOf(b.m_fftBufferB[0], n, 100) / lineOf(b.m_fftBufferA[0], n, 100);
    // The expected displacement times 2 pi f is the velocity again, so both units are held against
    // the same rig value.
    EXPECT_NEAR(std::abs(velocity), std::abs(expected) * 2 * kPi * f, 0.01 * std::abs(expected) * 2 * kPi * f);
}

TEST_F(Pc430, TimeDomainDeliversTimeSignalsAndLevels) {
    CAdcPc430& b = boot();
    b.m_bFrequencyDomain = 0;
    b.m_nOversampling = 1;
    b.m_calib.m_nChannels = 1;
    b.m_dRangeA = 0.1;
    b.m_dBandwidth = 1000;
    b.m_nFftLines = 400;
    configure(b);
    drive(250.0, 0.8);
    ASSERT_TRUE(acquire(b));
    const i32 n = b.m_nSamples;
    ASSERT_EQ(n, 1024);
    double sum = 0;
    for (i32 i = 0; i < n; ++i) sum += double(b.m_timeA[i]) * b.m_timeA[i];
    // The plain mean of squares is exact only because the record holds a whole number of periods;
    // with a broken period the level would depend on the starting phase.
    const double rms = std::sqrt(sum / n);
    // 250 Hz at 2560 samples/s: 100 periods in 1024 samples.
    EXPECT_NEAR(rms, 0.08 / std::sqrt(2.0), 0.0005);
    // The single value is in converter counts, with 32768 for the full range of 0.1 V: 0.0566 V
    // RMS is about 18536 counts.
    EXPECT_NEAR(b.m_fSingleA * 0.1 / 32768.0, rms, 0.0005) << "single value in counts";
    EXPECT_GT(b.m_fSingleB, 0.0f);
}

TEST_F(Pc430, MultiFrameTransformsEachFrameOnThePc) {
    CAdcPc430& b = boot();
    b.m_calib.m_nChannels = 1;
    b.m_dRangeA = 0.1;
    b.m_dBandwidth = 1000;
    b.m_nFftLines = 400;
    b.m_nFrames = 2;
    // The sample count covers all frames together: 2 x 1024. Each frame alone must still have the
    // length that 400 lines need.
    b.m_nSamples = 2048;
    configure(b);
    ASSERT_EQ(sim_->word(0x6C9), 0u) << "the DSP delivers time data only";
    const i32 k = lineNearMode(b);
    const double f = k * b.m_dBandwidth / b.m_nFftLines;
    drive(f);
    ASSERT_TRUE(acquire(b));
    const i32 n = b.GetFftSize();
    const std::complex<double> h = rig_->channelTransfer(rig_->aimedPoint(), f);
    // Each frame is judged by its own ratio of B to A, so it does not matter that the second one
    // starts at a different phase of the excitation.
    for (i32 frame = 0; frame < 2; ++frame) {
        const std::complex<double> r = lineOf(b.m_fftBufferB[frame], n, k) / lineOf(b.m_fftBufferA[frame], n, k);
        EXPECT_NEAR(std::abs(r), std::abs(h), 0.02 * std::abs(h)) << frame;
        EXPECT_NEAR(phaseDiffDeg(r, h), 0.0, 1.5) << frame;
    }
}

TEST_F(Pc430, AutomaticFrameBoundariesComeFromTheDsp) {
    CAdcPc430& b = boot();
    b.m_calib.m_nChannels = 1;
    b.m_nFftLines = 400;
    b.m_nFrames = 3;
    b.m_nSamples = 3072;
    b.m_bBoundariesAuto = 1;
    b.m_bBoundariesFullyAuto = 1;
    configure(b);
    EXPECT_EQ(sim_->word(0x6E4), 3u);
    drive(300.0);
    ASSERT_TRUE(acquire(b));
    ASSERT_EQ(b.m_frameBoundaries.GetSize(), 3);
    // The frame length is truncated before it is multiplied: 0.9 x 3072 / 3 = 921.6 becomes 921,
    // so the boundaries are 920 and 3 x 921 - 1 = 2762. Rounding at the end instead would move the
    // last one.
    EXPECT_EQ(b.m_frameBoundaries[0], i32(0.9 * 3072 / 3) - 1);
    EXPECT_EQ(b.m_frameBoundaries[2], 3 * i32(0.9 * 3072 / 3) - 1);
}

TEST_F(Pc430, GainsMapToTheFullScaleTable) {
    CAdcPc430& b = boot();
    b.m_calib.m_nChannels = 1;
    b.m_dBandwidth = 1000;
    b.m_nFftLines = 400;
    const i32 k = 100;   // 250 Hz
    drive(250.0, 0.8);
    // Channel A carries 0.08 V: measured alike in every range that holds it,
    // over-range in the 0.05 V ... range below it.
    for (double range : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0}) {
        b.m_dRangeA = range;
        b.m_dRangeB = 10.0;
        configure(b);
        // Starts at -1, which has bit 0 set, so the check below also fails if acquire() does not
        // fill in the value. Bit 0 reports channel A, bit 1 channel B.
        i32 overload = -1;
        ASSERT_TRUE(acquire(b, &overload));
        EXPECT_EQ(overload & 1, 0) << range;
        const double a = std::abs(lineOf(b.m_fftBufferA[0], b.GetFftSize(), k));
        // One percent of the signal plus one converter step: in the 10 V range a step is about 0.3
        // mV, which matters against 80 mV.
        EXPECT_NEAR(a, 0.08, 0.08 * 0.01 + range / 32768.0) << range;
    }
    drive(250.0, 1.6);   // 0.16 V on A
    b.m_dRangeA = 0.1;
    configure(b);
    i32 overload = 0;
    ASSERT_TRUE(acquire(b, &overload));
    EXPECT_EQ(overload & 1, 1);
    // An over-range point still completes and delivers data, but its spectra are marked as not
    // valid.
    EXPECT_EQ(b.m_bSpectraValid, 0);

    // 0.8 V on B at the first mode: over-range in 0.5 V, not in 1 V.
    drive(rig_->modes()[0].frequency, 0.2);
    // The widest range on A keeps that channel out of over-range, so the whole overload value can
    // be compared: 2 for B alone, 0 for none.
    b.m_dRangeA = 10.0;
    for (double range : {0.5, 1.0}) {
        b.m_dRangeB = range;
        configure(b);
        ASSERT_TRUE(acquire(b, &overload));
        EXPECT_EQ(overload, range < 0.8 ? 2 : 0) << range;
    }
}

TEST_F(Pc430, FastScanMeasuresItsBandWithoutTrigger) {
    CAdcPc430& b = boot();
    b.m_calib.m_nChannels = 1;
    b.m_dRangeA = 0.1;
    b.m_dRangeB = 1.0;
    // Trigger, pretrigger and trigger failure are set on purpose: fast scan has to override all of
    // them, which the zero words below show.
    b.m_nTriggerSource = 1;
    b.m_nPretrigger = 20;
    b.m_nTriggerFailure = 2;
    float cutoff = 0;
    b.m_fastScan.Validate(float(rig_->modes()[1].frequency), 75, &cutoff);
    b.m_fastScan.m_bOn = 1;
    b.m_nTimeoutTicks = -1;
    configure(b);
    EXPECT_EQ(sim_->word(0x6CB) & 0xF000, 0u);
    EXPECT_EQ(sim_->word(0x6CD), 0u);
    EXPECT_EQ(sim_->word(0x6C6), 0u);
    EXPECT_EQ(sim_->word(0x6CA), 0u);
    EXPECT_EQ(b.m_nTimeoutTicks, -1) << "no time-out limit in fast scan";
    EXPECT_EQ(sim_->word(0x6C8), 1u) << "the band's window on B";
    EXPECT_EQ(sim_->word(0x6C7), 1u) << "and on A";
    const i32 n = b.GetFftSize();
    ASSERT_EQ(sim_->word(0x6C4), u32(n));
    // The scanned frequency lies on line m_nDivider of the short transform, so f is that line
    // times the sample rate over the transform length, both taken from what the board was really
    // given.
    const i32 k = b.m_fastScan.m_nDivider;
    const double f = k * double(sim_->word(0x6C5)) / n;
    drive(f);
    ASSERT_TRUE(acquire(b));
    const std::complex<double> h = rig_->channelTransfer(rig_->aimedPoint(), f);
    const std::complex<double> r = lineOf(b.m_fftBufferB[0], n, k) / lineOf(b.m_fftBufferA[0], n, k);
    EXPECT_NEAR(std::abs(r), std::abs(h), 0.01 * std::abs(h));
    EXPECT_NEAR(phaseDiffDeg(r, h), 0.0, 1.0);
}

TEST_F(Pc430, TriggerThatNeverComesTimesOut) {
    sim::Pc430Options o;
    o.fault = sim::Fault::NoTrigger;
    install(o);
    CAdcPc430& b = boot();
    b.m_nTriggerSource = 3;
    b.m_nTriggerFailure = 1;
    b.m_nWaitingTime = 1;
    configure(b);
    // Taken after booting and configuring, so that only the resets of this acquisition are
    // counted.
    const int resets = sim_->resetCount();
    const i64 t0 = Clock::now();
    b.ArmStart(1.0);
    EXPECT_EQ(b.IsWaitingForTrigger(), 1);
    int waited = 0;
    while (!b.IsDataReady() && !b.IsTriggerTimeout()) {
        WaitMicroseconds(500);
        // Keeps a broken time-out from hanging the test: 10000 passes of 500 microseconds are 5 s
        // of waiting, far beyond the 1 s expected.
        ASSERT_LT(++waited, 10000);
    }
    EXPECT_NEAR(double(Clock::now() - t0) / Clock::kFrequency, 1.0, 0.01);
    EXPECT_EQ(sim_->resetCount(), resets + 2) << "start and time-out each reset the DSP";
}

TEST_F(Pc430, TriggerTimeOutLimitIncludesThePretriggerTime) {
    // 1000 Hz and 400 lines: 2560 samples/s, so 50 % pretrigger is 0.078125 s.
    struct Case {
        i32 failure, waiting, pretrigger;
        double seconds;
    };
    const Case cases[] = {{1, 1, 50, 1.078125}, {1, 2, 0, 2.0}, {2, 1, 50, 1.5625}};
    CAdcPc430& b = boot();
    for (const Case& c : cases) {
        // Every setting is written anew for each case, because configure() may have corrected the
        // values of the case before.
        b.m_dBandwidth = 1000;
        b.m_nFftLines = 400;
        b.m_nTriggerSource = 3;
        b.m_nTriggerFailure = i16(c.failure);
        b.m_nWaitingTime = i16(c.waiting);
        b.m_nPretrigger = i16(c.pretrigger);
        b.m_nCounterFrequency = Clock::kFrequency;
        configure(b);
        // An exact comparison works because the limits are exact binary fractions, such as
        // 1.078125 = 69/64 and 1.5625 = 25/16, so no rounding enters before the cut to whole
        // ticks.
        EXPECT_EQ(b.m_nTimeoutTicks, i64(c.seconds * double(Clock::kFrequency))) << c.failure << " " << c.pretrigger;
    }
}

TEST_F(Pc430, ClosedStartGateKeepsTheBoardArmed) {
    CAdcPc430& b = boot();
    configure(b);
    sim_->setStartGate(false);
    // A result of 1 means armed but not yet started; the caller repeats TryStart() until it
    // returns 0.
    EXPECT_EQ(b.ArmStart(1.0), 1);
    EXPECT_EQ(b.TryStart(), 1);
    EXPECT_FALSE(sim_->running());
    sim_->setStartGate(true);
    EXPECT_EQ(b.TryStart(), 0);
    EXPECT_TRUE(sim_->running());
}

TEST_F(Pc430, BeamPositionAndDigitalOutputs) {
    CAdcPc430& b = boot();
    b.OutputBeamPosition(32767, -32768);
    // One word carries both axes, each divided by 16 to 12 bits, with Y in the upper half: 32767
    // becomes 0x07FF and -32768 becomes 0xF800. The lowest four bits are lost, so the beam lands
    // on 2047 x 16 = 32752.
    EXPECT_EQ(sim_->word(0x6DD), 0xF80007FFu);
    EXPECT_EQ(rig_->beamX(), 2047 * 16);
    EXPECT_EQ(rig_->beamY(), -2048 * 16);
    // 40000 is beyond the range and is limited to 32767 before packing. Without that it would
    // spill over or turn into a wrong position; Y = 16 is the smallest step, 1.
    b.OutputBeamPosition(40000, 16);
    EXPECT_EQ(sim_->word(0x6DD), 0x000107FFu);
    b.WriteDigitalOutputs(0x5A);
    EXPECT_EQ(sim_->digitalOutputs(), 0x5Au);
}

TEST_F(Pc430, LockInCaptureReadsRawSamples) {
    CAdcPc430& b = boot();
    drive(100.0, 20.0);   // 2 V on A
    b.SetupCapture(256, 5120);
    b.ReadRawTimeData(256);
    double peak = 0;
    for (i32 i = 0; i < 256; ++i) peak = std::max(peak, std::fabs(double(b.m_timeA[i])));
    // 5 V full scale: counts = V / 5 x 32768; the capture gives counts / 16384.
    EXPECT_NEAR(peak, 2.0 / 5.0 * 2.0, 0.02);

    sim_->setResetAnswered(true);
    b.m_nCounterFrequency = Clock::kFrequency;
    sim_->setWord(0x6C1, 0);
    sim_->setNextCommandError(0);
    // A capture that never completes is bounded.
    b.SetupCapture(0, 5120);
    EXPECT_EQ(errorOf([&] { b.ReadRawTimeData(16); }), 5040);
}

TEST_F(Pc430, AFailingDriverIsReportedOncePerOperation) {
    auto failing = std::make_shared<FailingDriver>(sim_);
    // Registering under the same name replaces the simulated board by the wrapper around it. This
    // must happen before boot(), which opens the device by that name.
    plat::registerDriver(sim::SimPc430::kDeviceName, failing);
    CAdcPc430& b = boot();
    configure(b);
    // Polls a failing board 20 times within one operation and returns the messages shown; just the
    // first failure may reach the user.
    const std::vector<std::string> first = pollFailingBoard(b, *failing, 20);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "Failed to access A/D board.\nError code 31");
    // The next point is an operation of its own: shown again, once.
    EXPECT_EQ(pollFailingBoard(b, *failing, 20), first);
}

// --- settings from files -------------------------------------------------------------

// Lines and bandwidths this board cannot use are corrected by its validation
// when the settings are read, as for any other setting; a record without such
// a validation refuses them (5027).
TEST_F(Pc430, SettingsWithUnusableLinesOrBandwidthAreCorrectedOnReading) {
    for (const SettingsDamage& c : badLinesAndBandwidths()) {
        CAdcPc430 b(CAdc::BOARD_NONE);
        // An error number of 0 means that nothing was thrown: the board's own validation has
        // repaired the values, which the next line checks.
        ASSERT_EQ(errorOf([&] { loadDamagedSettings(b, c); }), 0) << c.what;
        expectCorrectedSettings(b, c);
        // The plain record has no limits to correct against, so it refuses damage marked as
        // unusable and reads the other cases without an error.
        CAdcBoard plain;
        EXPECT_EQ(errorOf([&] { loadDamagedSettings(plain, c); }), c.unusable ? 5027 : 0) << c.what;
    }
}
