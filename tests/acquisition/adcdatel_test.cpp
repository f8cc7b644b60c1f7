// The XR470 board code against the simulated XR470 on a noise-free rig.
#include <gtest/gtest.h>

#include "acquisition/support/board_bench.h"

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "acquisition/adcdatel.h"
#include "common/fft.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/devices/lebytes.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/ui/modal.h"
#include "simulator/board_files.h"
#include "simulator/excitation.h"
#include "simulator/rig.h"
#include "simulator/sim_xr470.h"
#include "support/errors.h"

using plat::Clock;

namespace {

constexpr double kPi = std::numbers::pi;

// std::arg jumps at 180 degrees, so callers pass the quotient of measured and expected value: 179
// against -179 degrees then shows as 2 apart, not 358.
double phaseDeg(std::complex<double> z) { return std::arg(z) * 180.0 / kPi; }

// Truncates, so a file written in an earlier round of a loop leaves no tail behind; binary mode
// keeps the line ends as given.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// Fixture for the XR470 board running against its simulator. A test boots the board, changes its
// settings, calls configure, sets the excitation with drive, and then acquires. Tests that need
// other simulator options install them before booting.
class Xr470 : public SimulatedBoardTest<CAdcXr470, sim::SimXr470, sim::Xr470Options> {
protected:
    // Built as BOARD_NONE the board opens nothing in its constructor, which leaves time to point
    // it at the test's folder before Open reads the boot files. board_ is assigned first, so after
    // a boot that throws a test can still inspect the half-opened board.
    CAdcXr470& boot() {
        board_ = std::make_unique<CAdcXr470>(CAdc::BOARD_NONE);
        board_->m_nBoardType = CAdc::BOARD_XR470;
        board_->m_strProgramDir = dir_;
        board_->Open();
        board_->LoadRippleTable();
        return *board_;
    }
    // B volts per A volt as the board sees the plate: modes up to half the
    // converters' rate, twice the sample rate (the rig leaves the others out).
    std::complex<double> truth(const CAdcXr470& b, double f) const {
        // 2.56 x bandwidth is the sample rate, so at 1000 Hz modes up to 2560 Hz are counted.
        return rig_->channelTransfer(rig_->aimedPoint(), f, 2.56 * b.m_dBandwidth);
    }
};

} // namespace

// --- boot ---------------------------------------------------------------------------------

// The program folder as a setting may hold it, without its trailing '/':
// the board's files are still those in that folder.
TEST_F(Xr470, BootsFromAProgramFolderNamedWithoutItsSlash) {
    board_ = std::make_unique<CAdcXr470>(CAdc::BOARD_NONE);
    board_->m_nBoardType = CAdc::BOARD_XR470;
    // dir_ ends in a slash, which the other tests rely on when they append file names; here the
    // last character is cut off.
    board_->m_strProgramDir = dir_.substr(0, dir_.size() - 1);
    board_->Open();
    board_->LoadRippleTable();
    EXPECT_TRUE(board_->m_bDeviceOpen);
    EXPECT_EQ(sim_->bootBytes(), 433u);
    // An entry that no file has filled is 1.0, so any other value in the middle of the table shows
    // that the file was found.
    EXPECT_NE(board_->m_correctionTable[1600], 1.0f) << "the correction file is read";
}

TEST_F(Xr470, BootsFromTheFilesTheBuildPutNextToTheProgram) {
    // Given the real board type, the constructor goes through the whole boot by itself, with the
    // program's own folder; boot() is left out on purpose.
    CAdcXr470 b(CAdc::BOARD_XR470);
    EXPECT_EQ(b.m_strProgramDir, plat::programDirectory());
    EXPECT_TRUE(b.m_bDeviceOpen);
    EXPECT_EQ(sim_->state(), sim::SimXr470::State::Running);
    EXPECT_EQ(sim_->bootBytes(), 433u) << "the first byte and 432 more";
    EXPECT_EQ(sim_->libraryTypes(), (std::vector<i16>{1, -1, 2, 0}));
    EXPECT_EQ(b.m_nChunkWords, 64);
    EXPECT_EQ(sim_->commandLog().back(), 0x7000);
    EXPECT_EQ(b.m_bCommandAccepted, 1);
    EXPECT_NE(b.m_correctionTable[1600], 1.0f) << "the correction file is read";
}

TEST_F(Xr470, DamagedBootFilesAreReported) {
    const std::vector<u8> image = sim::xrBootImage();
    std::vector<u8> bigCount = image;
    // The count is the image's first two bytes, low byte first. 433 is one more than the 432 bytes
    // that follow the first.
    plat::putLe16(bigCount.data(), 433);
    std::vector<u8> lib = sim::xrLibraryImage();
    std::vector<u8> libCut(lib.begin(), lib.begin() + 100);
    std::vector<u8> libHuge = lib;
    // The word count of a record is four bytes long at offset 6. At 3 bytes a word, 4096 words
    // fill the limit of 12288 bytes.
    plat::putLe32(&libHuge[6], 5000);   // 15000 bytes of 3-byte words
    std::vector<u8> libNoEnd(lib.begin(), lib.end() - 10);
    struct Case {
        const char* what;
        const char* file;
        std::vector<u8> bytes;
        int error;
        const char* message;   // 6015's cause, or nullptr
    };
    const std::vector<Case> cases = {
        {"boot image one byte short", "BOOT.BIN", std::vector<u8>(image.begin(), image.end() - 1), 5001, nullptr},
        {"boot image one byte long", "BOOT.BIN", [&] { auto v = image; v.push_back(0); return v; }(), 5001, nullptr},
        {"boot count beyond the image", "BOOT.BIN", bigCount, 5001, nullptr},
        {"library cut inside a record", "XR470LIB.BIN", libCut, 5008, "14"},
        {"library record beyond 12288 bytes", "XR470LIB.BIN", libHuge, 5008, "6"},
        {"library without its end record", "XR470LIB.BIN", libNoEnd, 5008, "14"},
    };
    for (const Case& c : cases) {
        // All files are written afresh and a new simulator is installed for each case, so the
        // damage and the state of the case before do not carry over.
        ASSERT_TRUE(sim::writeBoardFiles(dir_));
        writeFile(dir_ + c.file, c.bytes);
        install(sim::Xr470Options());
        plat::ModalScript script;
        // A bad library opens a message box before the error is thrown, and the script has to
        // answer it. A bad boot image throws 5001 with no box, so no answer is prepared.
        if (c.message) script.answerMessage(plat::id::Ok);
        EXPECT_EQ(errorOf([&] { boot(); }), c.error) << c.what;
        EXPECT_TRUE(script.ok()) << c.what;
        if (c.message) {
            ASSERT_EQ(script.asked().size(), 1u) << c.what;
            EXPECT_EQ(script.asked()[0].text, "Error in DSP file " + dir_ + c.file + ":  " + c.message);
        } else {
            EXPECT_EQ(sim_->control(), 0) << c.what << ": a failed stage leaves the control byte at 0";
        }
        EXPECT_NE(sim_->state(), sim::SimXr470::State::Running) << c.what;
        // A failed boot has to give the device handle back, whichever stage it failed in.
        EXPECT_EQ(board_->m_hDevice, plat::kInvalidDevice) << c.what;
    }
}

TEST_F(Xr470, MissingBootFileAndSwappedHandshake) {
    std::filesystem::remove(dir_ + "BOOT.BIN");
    {
        // The script lives in this block alone, so the handshake failure below is met without a
        // prepared answer.
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        EXPECT_EQ(errorOf([&] { boot(); }), 5008);
        EXPECT_EQ(script.asked().at(0).text, "Error in DSP file " + dir_ + "BOOT.BIN:  2");
    }
    // Puts the boot file back, so that the swapped handshake is the one cause left for the second
    // failure.
    ASSERT_TRUE(sim::writeBoardFiles(dir_));
    install(sim::Xr470Options());
    sim_->swapHandshake(true);
    EXPECT_EQ(errorOf([&] { boot(); }), 5001);
    EXPECT_EQ(sim_->control(), 0);
}

TEST_F(Xr470, UnsupportedTypeAndBoardWithoutDevice) {
    // Board type 1 is refused in the constructor, before any device is touched, hence 5004 and not
    // the 5008 of a device that cannot be opened.
    EXPECT_EQ(errorOf([] { CAdcXr470 b(1); }), 5004);
    plat::unregisterDriver(sim::SimXr470::kDeviceName);
    EXPECT_EQ(errorOf([&] { boot(); }), 5008);
    // Without a device the board reports its data as ready and fetched, so a caller's waiting loop
    // ends at once.
    CAdcXr470 none(CAdc::BOARD_NONE);
    EXPECT_EQ(none.IsBoardPresent(), 0);
    EXPECT_EQ(none.IsDataReady(), 1);
    EXPECT_EQ(none.FetchTimeData(), 1);
    EXPECT_EQ(none.ReadDigitalInputs(), 0);
    // Nothing was read, so there are no time data, in one frame or several.
    for (const i32 frames : {0, 4}) {
        none.m_nFrames = frames;
        // The flag is cleared first because it must stay 0: unlike the base class, which marks
        // time data as valid after reading, this board does so after a real read.
        none.m_bTimeDataValid = 0;
        none.ReadTimeData();
        EXPECT_EQ(none.m_bTimeDataValid, 0) << frames << " frames";
    }
}

TEST_F(Xr470, WrongEchoAndSilentBoardAreReported) {
    CAdcXr470& b = boot();
    // The board repeats each command word and the program compares. One wrong echo is an error at
    // once, while a missing echo is given five seconds.
    sim_->corruptNextEcho();
    EXPECT_EQ(errorOf([&] { b.WriteDigitalOutputs(3); }), 5008);
    sim_->setSilent(true);
    const i64 t0 = Clock::now();
    EXPECT_EQ(errorOf([&] { b.ReadDigitalInputs(); }), 5040);
    EXPECT_NEAR(double(Clock::now() - t0) / Clock::kFrequency, 5.0, 0.1);
}

TEST_F(Xr470, BoardThatStopsInsideAnAcquisitionTimesOut) {
    CAdcXr470& b = boot();
    configure(b);
    b.ArmStart(1.0);
    int polls = 0;
    // Data ready means the first chunk has arrived, so silence from here on strikes inside the
    // block and not before it. 100000 polls of 50 us bound the loop at 5 s.
    while (!b.IsDataReady()) {
        WaitMicroseconds(50);
        ASSERT_LT(++polls, 100000);
    }
    sim_->setSilent(true);
    // The block read gives up after the block's duration and 5 s, in the
    // board's counter frequency (cut to a hundredth to keep the test short).
    b.m_nCounterFrequency = Clock::kFrequency / 100;
    // The limit is the block's duration, samples over sample rate, plus 5 s, counted in ticks.
    // Since the frequency is cut to a hundredth and the clock is not, the 5 s pass in 50 ms.
    const i64 blockLimit = i64(double(b.m_nSampleCount) / double(b.m_fSampleRate) * double(b.m_nCounterFrequency)) +
                           5 * b.m_nCounterFrequency;
    const i64 t0 = Clock::now();
    EXPECT_EQ(errorOf([&] { b.FetchTimeData(); }), 5040);
    EXPECT_LE(Clock::now() - t0, blockLimit + Clock::kFrequency / 1000);
}

TEST_F(Xr470, AbortWithoutAcquisitionSendsNothingAndDigitalIo) {
    CAdcXr470& b = boot();
    // Commands are counted as well as aborts, because an idle board must not be sent anything at
    // all, not even a harmless word.
    const size_t commands = sim_->commandLog().size();
    b.Abort();
    EXPECT_EQ(sim_->aborts(), 0);
    EXPECT_EQ(sim_->commandLog().size(), commands);
    // The port has eight lines, so 0x1A5 loses its ninth bit and leaves 0xA5.
    b.WriteDigitalOutputs(0x1A5);
    EXPECT_EQ(sim_->digitalOutputs(), 0xA5u);
    EXPECT_EQ(b.ReadDigitalInputs(), 1) << "port 0 bit 0: the start gate";
    sim_->setStartGate(false);
    EXPECT_EQ(b.ReadDigitalInputs(), 0);
}

// --- configuration --------------------------------------------------------------------------

TEST_F(Xr470, CommandWordsOfTheDocumentedCases) {
    CAdcXr470& b = boot();
    b.m_dBandwidth = 2000;
    b.m_nFftLines = 400;
    b.m_calib.m_nChannels = 1;
    b.m_dRangeA = 1.0;
    b.m_dRangeB = 10.0;
    configure(b);
    // The last four words follow from the settings: 400 x 64 / 25 = 1024 points, 3 for two
    // channels (2 for one), 0, and 2.56 x 2000 = 5120 samples a second. The first three choose the
    // clock.
    EXPECT_EQ(sim_->samplingWords(), (std::vector<u16>{4, 0, 7, 1024, 3, 0, 5120}));
    EXPECT_EQ((sim_->gainWord() >> 4) & 3, 1);
    EXPECT_EQ(sim_->gainWord() & 3, 0);
    EXPECT_EQ(sim_->levelRegister() & 0xF0F, 0u);
    EXPECT_TRUE(sim_->streaming());

    // Range B alone changes among the gains, so the moved low bits of the gain word and level
    // register are those of channel B.
    b.m_dRangeB = 0.25;
    b.m_nTriggerSource = 2;
    b.m_nTriggerSlope = 0;
    b.m_nTriggerLevel = 50;
    b.m_nPretrigger = 10;
    configure(b);
    EXPECT_EQ(sim_->gainWord() & 3, 1);
    EXPECT_EQ(sim_->levelRegister() & 0xF, 8u);
    EXPECT_NEAR(b.m_fScaleB, 0.25119, 1e-5);
    // The level is a share of full scale, 50 % of 32768 = 16384. The pretrigger is a negative
    // sample count, 10 % of 1024 = 102.4, cut to 102.
    EXPECT_EQ(sim_->triggerWords(), (std::vector<u16>{8, 16384, u16(-102)}));

    b.m_nTriggerSource = 3;
    b.m_nTriggerSlope = 1;
    b.m_nPretrigger = 0;
    configure(b);
    // m_nTriggerLevel still holds 50, but the external source sends 0 for it.
    EXPECT_EQ(sim_->triggerWords(), (std::vector<u16>{0x80, 0, 16}));
}

TEST_F(Xr470, EveryBandwidthAndLineCountIsSent) {
    CAdcXr470& b = boot();
    struct Rate {
        double bw;
        u16 group, decimation, divider;
    };
    for (const Rate r : {Rate{500, 4, 2, 7}, Rate{1000, 4, 1, 7}, Rate{2000, 4, 0, 7}, Rate{5000, 3, 2, 0},
                         Rate{10000, 3, 1, 0}, Rate{20000, 3, 0, 0}}) {
        for (i32 lines : {25, 50, 100, 200, 400, 800, 1600, 3200}) {
            b.m_dBandwidth = r.bw;
            // The requested stop moves with the bandwidth, so that the band asked for always ends
            // where the analysed one does.
            b.m_dRequestedStop = r.bw;
            b.m_nFftLines = lines;
            b.m_calib.m_nChannels = 0;
            configure(b);
            ASSERT_EQ(b.m_nFftLines, lines);
            // The point count runs from 64 for 25 lines to 8192 for 3200. The highest rate, 2.56 x
            // 20000 = 51200, still fits the 16-bit word.
            const u16 n = u16(lines * 64 / 25);
            EXPECT_EQ(sim_->samplingWords(), (std::vector<u16>{r.group, r.decimation, r.divider, n, 2, 0,
                                                                u16(2.56 * r.bw)}))
                << r.bw << " Hz, " << lines << " lines";
            // The correction factors follow the line spacing: the last one is
            // always the table's entry at the bandwidth.
            EXPECT_EQ(b.m_lineCorrection[lines], b.m_correctionTable[3200]);
            EXPECT_EQ(b.m_lineCorrection[1], b.m_correctionTable[3200 / lines]);
        }
    }
}

// --- acquisitions against the rig's truth ---------------------------------------------------

class Xr470Spectra : public Xr470, public ::testing::WithParamInterface<AcqCase> {};

// Excites the plate with a tone lying exactly on an analysis line near its first mode, then
// compares that line with the rig's known transfer function. The tone is on the line's centre, so
// the rectangle window loses nothing to its neighbours.
TEST_P(Xr470Spectra, SpectraMatchTheRigAtTheFirstMode) {
    const AcqCase& c = GetParam();
    CAdcXr470& b = boot();
    applyAcqCase(b, c);
    configure(b);
    // The line is chosen after configure, which may still correct bandwidth and line count. At
    // 1000 Hz and 400 lines the lines are 2.5 Hz apart.
    const i32 k = lineNearMode(b);
    const double f = k * b.m_dBandwidth / b.m_nFftLines;
    drive(f);
    ASSERT_TRUE(acquire(b));
    ASSERT_TRUE(b.m_bTimeDataValid);
    EXPECT_EQ(sim_->aborts(), 1) << "every block ends with an abort";

    const i32 n = b.GetFftSize();
    const std::complex<double> h = truth(b, f);
    const double forceVolts = 0.02;
    for (i32 frame = 0; frame < std::max(c.frames, 1); ++frame) {
        const std::complex<double> lb = lineOf(b.m_fftBufferB[frame], n, k);
        // Absolute amplitudes are compared for a single frame. With several frames the quotient B
        // over A is checked, in which a scale common to both channels cancels.
        if (c.frames == 0) {
            EXPECT_NEAR(std::abs(lb), std::abs(h) * forceVolts, 0.01 * std::abs(h) * forceVolts);
        }
        if (c.channels == 1) {
            const std::complex<double> la = lineOf(b.m_fftBufferA[frame], n, k);
            if (c.frames == 0) {
                EXPECT_NEAR(std::abs(la), forceVolts, 0.01 * forceVolts);
            }
            EXPECT_NEAR(std::abs(lb / la), std::abs(h), 0.01 * std::abs(h)) << frame;
            EXPECT_NEAR(phaseDeg((lb / la) / h), 0.0, 1.0) << frame;
        }
    }
    if (c.trigger == 1 && c.channels == 1) {
        // The trigger point lies the pretrigger share into the record: 25 % of 1024 puts it at
        // sample 256. A rising zero crossing there means the sample before is not positive and
        // this one not negative.
        const i32 at = n * c.pretrigger / 100;
        EXPECT_LE(b.m_timeA[at - 1], 0.0f);
        EXPECT_GE(b.m_timeA[at], 0.0f);
    }
}

// The names become parts of the gtest test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Xr470Spectra,
    ::testing::Values(AcqCase{"one_channel", 0, 0, 0, CFftWindow::kRectangle, 1000, 400, 0},
                      AcqCase{"two_channels", 1, 0, 0, CFftWindow::kRectangle, 1000, 400, 0},
                      AcqCase{"two_channels_hanning", 1, 0, 0, CFftWindow::kHanning, 2000, 800, 0},
                      AcqCase{"trigger_A_pretrigger", 1, 1, 25, CFftWindow::kRectangle, 1000, 400, 0},
                      AcqCase{"trigger_B", 1, 2, 0, CFftWindow::kRectangle, 1000, 200, 0},
                      AcqCase{"trigger_external", 0, 3, 10, CFftWindow::kHanning, 5000, 1600, 0},
                      AcqCase{"wide_band", 1, 0, 0, CFftWindow::kRectangle, 20000, 3200, 0},
                      AcqCase{"multi_frame", 1, 0, 0, CFftWindow::kHanning, 1000, 400, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// H1, H2 and both spectra over the whole band against the plate's transfer
// function, with the force reaching past half the sample rate (1280 Hz) to
// modes whose aliases would land on analysed lines (1732, 1977 and 2222 Hz
// on 828, 583 and 338 Hz). The board's decimation filter keeps them out; its
// droop of 0.8 % at the top of the band is undone by the correction file.
TEST_F(Xr470, TransferFunctionOverTheBandWithModesAboveHalfTheSampleRate) {
    CAdcXr470& b = boot();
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
    // An alias lands at the sample rate minus the mode's frequency, for example 2560 - 1732 = 828
    // Hz. Force up to 2300 Hz is needed to excite all three of these modes.
    rig_->setExcitation(periodicRandom(b, 2300, 1.0));
    rig_->setBeamCounts(-3000, 2000);
    // 2300 Hz at 2.5 Hz spacing makes 920 lines sharing an rms of 1. Each has the amplitude sqrt(2
    // / 920), about 0.047, before the shaker gain and force sensitivity turn it into volts.
    const double forceLine = 1.0 * std::sqrt(2.0 / 920) * rig_->config().shakerGain * rig_->config().forceSensitivity;
    expectTransferOverTheBand(*rig_, b, measureTransfer(b, 4), forceLine, 2560.0);

    // Without the correction factors the force spectrum droops towards the
    // top of the band.
    for (i32 i = 0; i < b.m_correctionTable.GetSize(); ++i) b.m_correctionTable[i] = 1.0f;
    // The factors per line are taken from the table during configuration, so changing the table
    // has no effect until this call.
    configure(b);
    const TransferMeasurement plain = measureTransfer(b, 1);
    EXPECT_NEAR(plain.magnitudeA[400 - size_t(plain.first)] / forceLine, 0.992, 0.002);
}

TEST_F(Xr470, TimeDomainGivesTimeSignalsAndLevels) {
    CAdcXr470& b = boot();
    b.m_bFrequencyDomain = 0;
    b.m_calib.m_nChannels = 1;
    b.m_dRangeA = 0.1;
    b.m_nFftLines = 400;
    configure(b);
    drive(250.0, 0.8);
    ASSERT_TRUE(acquire(b));
    double sum = 0;
    for (i32 i = 0; i < 1024; ++i) sum += double(b.m_timeA[i]) * b.m_timeA[i];
    const double rms = std::sqrt(sum / 1024);
    EXPECT_NEAR(rms, 0.08 / std::sqrt(2.0), 0.0005);
    // The level comes in converter counts, scaled here by the 0.1 V range over 32768. An rms of
    // 0.08 / sqrt(2) = 0.0566 V is about 18500 counts.
    EXPECT_NEAR(b.m_fSingleA * 0.1 / 32768.0, rms, 0.0005);
}

TEST_F(Xr470, GainsMapToTheFullScaleTable) {
    CAdcXr470& b = boot();
    b.m_calib.m_nChannels = 1;
    b.m_dBandwidth = 1000;
    b.m_nFftLines = 400;
    drive(250.0, 0.8);   // line 100, 0.08 V on A
    for (double range : {0.1, 0.25, 0.5, 1.0, 2.5, 5.0, 10.0}) {
        b.m_dRangeA = range;
        b.m_dRangeB = 10.0;
        configure(b);
        // Starting at -1 makes the check fail if acquire leaves the value alone, because bit 0 of
        // -1 is set.
        i32 overload = -1;
        ASSERT_TRUE(acquire(b, &overload));
        EXPECT_EQ(overload & 1, 0) << range;
        // The tolerance is 1 % of 0.08 V plus one converter count, and the count matters in the
        // wide ranges: at 10 V it is 0.0003 V.
        EXPECT_NEAR(std::abs(lineOf(b.m_fftBufferA[0], 1024, 100)), 0.08, 0.0008 + range / 32768.0) << range;
    }
    // Twice the drive gives 0.16 V on A, beyond the 0.1 V range, so bit 0 has to report it.
    drive(250.0, 1.6);
    b.m_dRangeA = 0.1;
    configure(b);
    i32 overload = 0;
    ASSERT_TRUE(acquire(b, &overload));
    EXPECT_EQ(overload & 1, 1);

    // 0.8 V on B at the first mode: over-range in 0.5 V, not in 1 V.
    drive(rig_->modes()[0].frequency, 0.2);
    // The widest range keeps A clear of overload, so the whole status word can be compared: bit 1
    // for B, or nothing.
    b.m_dRangeA = 10.0;
    for (double range : {0.5, 1.0}) {
        b.m_dRangeB = range;
        configure(b);
        ASSERT_TRUE(acquire(b, &overload));
        EXPECT_EQ(overload, range < 0.8 ? 2 : 0) << range;
    }
}

TEST_F(Xr470, StreamFillsAtTheSampleRate) {
    CAdcXr470& b = boot();
    b.m_dBandwidth = 500;
    b.m_nFftLines = 3200;   // 8192 samples at 1280 Hz: 6.4 s
    b.m_calib.m_nChannels = 0;
    b.m_nTriggerSource = 3;
    b.m_nTriggerFailure = 1;
    b.m_nWaitingTime = 1;
    configure(b);
    drive(100.0);
    const i64 t0 = Clock::now();
    b.ArmStart(1.0);
    while (!b.IsDataReady()) {
        ASSERT_EQ(b.IsTriggerTimeout(), 0);
        WaitMicroseconds(500);
    }
    EXPECT_LT(double(Clock::now() - t0) / Clock::kFrequency, 0.2) << "data ready with the first chunk";
    // The block lasts longer than the five seconds after which waiting for a dead board gives up,
    // and must still be delivered. Its 6.4 s also exceed the trigger waiting time of 1 s, which
    // ends with the trigger.
    EXPECT_EQ(b.WaitTimeData(), 1);
    EXPECT_NEAR(double(Clock::now() - t0) / Clock::kFrequency, 6.4, 0.1) << "the block arrives at the sample rate";
}

TEST_F(Xr470, TriggerThatNeverComesTimesOut) {
    sim::Xr470Options o;
    o.fault = sim::Fault::NoTrigger;
    // The fault belongs to the simulator's options, so the simulator has to be replaced before the
    // board boots on it.
    install(o);
    CAdcXr470& b = boot();
    b.m_nTriggerSource = 1;
    b.m_nTriggerFailure = 1;
    b.m_nWaitingTime = 1;
    configure(b);
    const i64 t0 = Clock::now();
    b.ArmStart(1.0);
    EXPECT_EQ(b.IsWaitingForTrigger(), 1);
    int polls = 0;
    // IsTriggerTimeout does more than answer: when the waiting time is over it aborts the block,
    // and the single abort counted below comes from it. The poll limit ends the loop after 5 s if
    // no timeout is reported.
    while (!b.IsDataReady() && !b.IsTriggerTimeout()) {
        WaitMicroseconds(500);
        ASSERT_LT(++polls, 10000);
    }
    EXPECT_NEAR(double(Clock::now() - t0) / Clock::kFrequency, 1.0, 0.01);
    EXPECT_EQ(sim_->aborts(), 1);
    EXPECT_FALSE(sim_->running());
}

TEST_F(Xr470, ClosedStartGateKeepsTheBoardArmed) {
    CAdcXr470& b = boot();
    configure(b);
    sim_->setStartGate(false);
    // With the gate closed the board stays armed and no block reaches the hardware. A later
    // TryStart starts it without arming again.
    EXPECT_EQ(b.ArmStart(1.0), 1);
    EXPECT_EQ(sim_->blocksStarted(), 0);
    sim_->setStartGate(true);
    EXPECT_EQ(b.TryStart(), 0);
    EXPECT_EQ(sim_->blocksStarted(), 1);
}

TEST_F(Xr470, CorrectionFile) {
    CAdcXr470& b = boot();
    b.m_nFftLines = 25;
    configure(b);
    for (i32 k = 0; k <= 25; ++k) EXPECT_EQ(b.m_lineCorrection[k], b.m_correctionTable[k * 128]) << k;

    // A factor out of range, or one that is not a number, refuses the file.
    for (const char* bad : {"1.02", "nan", "-inf"}) {
        std::string text;
        // The bad value stands at entry 2000 behind good ones of 0.99, so entry 0 reading 1.0
        // below shows that the values already read are discarded too.
        for (int i = 0; i < 3201; ++i) text += i == 2000 ? std::string(bad) + "\n" : "0.99\n";
        writeText(dir_ + "XR470RIP.TXT", text);
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        b.LoadRippleTable();
        EXPECT_EQ(script.asked().at(0).text, "Cannot open correction file " + dir_ + "XR470RIP.TXT.") << bad;
        EXPECT_EQ(b.m_correctionTable[0], 1.0f) << bad;
        EXPECT_EQ(b.m_correctionTable[2000], 1.0f) << bad;
        EXPECT_EQ(b.m_correctionTable[3200], 1.0f) << bad;
    }
    std::string text;
    // A file that ends early is accepted without a message: its 100 factors count and the rest
    // stay at 1.0. Spaces separate the values as well as line ends do.
    for (int i = 0; i < 100; ++i) text += "0.98 ";
    writeText(dir_ + "XR470RIP.TXT", text);
    {
        plat::ModalScript script;
        b.LoadRippleTable();
        EXPECT_TRUE(script.asked().empty());
        EXPECT_EQ(b.m_correctionTable[99], 0.98f);
        EXPECT_EQ(b.m_correctionTable[100], 1.0f);
    }
}

TEST_F(Xr470, CorrectionFactorsInFastScanFollowItsBand) {
    // The factors are as many as the fast-scan band has lines, however many
    // FFT lines the record has.
    CAdcXr470& b = boot();
    b.m_nFftLines = 3200;
    b.ValidateSettings();
    b.m_fastScan.m_bOn = 1;
    b.m_fastScan.m_nLines = 25;
    b.Configure();
    ASSERT_EQ(b.m_lineCorrection.GetSize(), 26);
    for (i32 k = 0; k <= 25; ++k) EXPECT_EQ(b.m_lineCorrection[k], b.m_correctionTable[k * 128]) << k;
}

TEST_F(Xr470, FastScanSamplesAtTheBandsRateOrRefuses) {
    CAdcXr470& b = boot();
    b.m_calib.m_nChannels = 1;
    b.m_dRangeA = 0.1;
    b.m_dRangeB = 1.0;
    // 80 Hz, 75 %: the band samples at 2560 Hz, a rate this board has.
    float cutoff = 0;
    b.m_fastScan.Validate(80.0f, 75, &cutoff);
    ASSERT_EQ(b.m_fastScan.m_fSampleRate, 2560.0f);
    b.m_fastScan.m_bOn = 1;
    configure(b);
    const i32 n = b.m_fastScan.m_nLines * 64 / 25;
    // 2560 Hz is also the rate of the 1000 Hz bandwidth, so the same clock words 4, 1, 7 are sent.
    EXPECT_EQ(sim_->samplingWords(), (std::vector<u16>{4, 1, 7, u16(n), 3, 0, 2560}));
    const i32 k = b.m_fastScan.m_nDivider;   // the line of the centre
    const double f = k * 2560.0 / n;
    EXPECT_DOUBLE_EQ(f, 80.0);
    drive(f);
    ASSERT_TRUE(acquire(b));
    const std::complex<double> h = rig_->channelTransfer(rig_->aimedPoint(), f);
    const std::complex<double> r = lineOf(b.m_fftBufferB[0], n, k) / lineOf(b.m_fftBufferA[0], n, k);
    EXPECT_NEAR(std::abs(r), std::abs(h), 0.01 * std::abs(h));

    // 1 kHz, 75 %: 32000 Hz, which no clock of this board gives. Nothing is
    // sampled at a wrong rate: starting refuses, the board starts no block.
    b.m_fastScan.Validate(1000.0f, 75, &cutoff);
    // The rates on offer are 2.56 times the bandwidths: 1280, 2560, 5120, 12800, 25600 and 51200
    // Hz. 32000 is not among them.
    ASSERT_EQ(b.m_fastScan.m_fSampleRate, 32000.0f);
    // Configuring with this band does not throw; the refusal waits until a start is asked for, so
    // settings can still be changed.
    configure(b);
    EXPECT_EQ(sim_->samplingWords()[6], 2560) << "the last sampling command stays the board's";
    const int blocks = sim_->blocksStarted();
    EXPECT_EQ(errorOf([&] { b.ArmStart(1.0); }), CAdcXr470::kIdsRateNotAvailable);
    EXPECT_EQ(sim_->blocksStarted(), blocks);
    EXPECT_FALSE(sim_->running());

    // Back to the normal mode the bandwidth's rate is sent again.
    b.m_fastScan.m_bOn = 0;
    b.m_dBandwidth = 2000;
    b.m_dRequestedStop = 2000;
    configure(b);
    EXPECT_EQ(sim_->samplingWords()[6], 5120);
    // A start that succeeds here shows that the refusal ended with the new configuration and did
    // not stick to the board.
    EXPECT_EQ(b.ArmStart(1.0), 0);
}

TEST_F(Xr470, ValidationOfThisBoard) {
    // The limits are those of the board class, so they hold without a device too. 6400 lines,
    // which the base class allows, are cut to 3200 here.
    CAdcXr470 b(CAdc::BOARD_NONE);
    b.m_dBandwidth = 200;
    b.m_dRangeB = 0.2;
    b.m_nFftLines = 6400;
    EXPECT_EQ(b.ValidateSettings(), 0);
    EXPECT_EQ(b.m_dBandwidth, 1000.0);
    EXPECT_EQ(b.m_dRangeB, 10.0);
    EXPECT_EQ(b.m_nFftLines, 3200);
    EXPECT_EQ(b.m_nOversampling, 64);
}

TEST_F(Xr470, SettingsWithUnusableLinesOrBandwidthAreCorrectedOnReading) {
    for (const SettingsDamage& c : badLinesAndBandwidths()) {
        CAdcXr470 b(CAdc::BOARD_NONE);
        // Damaged values in the stream are no reading error: loading has to finish without
        // throwing, with usable values in their place.
        ASSERT_EQ(errorOf([&] { loadDamagedSettings(b, c); }), 0) << c.what;
        expectCorrectedSettings(b, c);
    }
}

// With channel B in displacement the spectra are those of the integrated
// signal, as the time signal is.
TEST_F(Xr470, DisplacementSpectraComeFromTheIntegratedSignal) {
    CAdcXr470& b = boot();
    b.m_calib.m_nChannels = 0;
    b.m_dRangeB = 1.0;
    b.m_nFftLines = 400;
    b.ValidateSettings();
    b.m_calib.m_unitB.m_nQuantity = CUnit::Displacement;
    b.Configure();
    const double f = 100 * 2.5;   // line 100
    drive(f);
    ASSERT_TRUE(acquire(b));
    // The transform works in place, so the time signal is copied first and stays intact.
    // Transforming it again must give the board's own spectrum.
    CFloatArray expect(1024);
    for (i32 i = 0; i < 1024; ++i) expect[i] = b.m_timeB[i];
    CFft fft;
    fft.Transform(expect);
    for (i32 i = 0; i < 1024; ++i) ASSERT_NEAR(b.m_fftBufferB[0][i], expect[i], 1e-6f) << i;
    // Displacement amplitude = velocity amplitude / (2 pi f), within the
    // rectangle rule's error at this line.
    const double v = std::abs(truth(b, f)) * 0.02;
    // Multiplying by 2 pi f, about 1571 at 250 Hz, turns the displacement amplitude back into
    // velocity for the comparison.
    EXPECT_NEAR(std::abs(lineOf(b.m_fftBufferB[0], 1024, 100)) * 2 * kPi * f, v, 0.03 * v);
}

TEST_F(Xr470, AFailingDriverIsReportedOncePerOperation) {
    auto failing = std::make_shared<FailingDriver>(sim_);
    // Takes the simulator's place under the same device name, and so has to be registered before
    // boot opens the device.
    plat::registerDriver(sim::SimXr470::kDeviceName, failing);
    CAdcXr470& b = boot();
    configure(b);
    // Twenty failing polls belong to one operation and may produce one message, not twenty.
    const std::vector<std::string> first = pollFailingBoard(b, *failing, 20);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "Failed to access A/D board.\nError code 31");
    // The next point is an operation of its own: shown again, once.
    EXPECT_EQ(pollFailingBoard(b, *failing, 20), first);
}
