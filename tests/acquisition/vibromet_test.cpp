// The vibrometer controller against the simulated controller on the bus:
// range discovery, verified settings, the start-up dialogue, status, filter
// codes, the chunk and the previous-generation record.
#include "acquisition/vibromet.h"

#include <gtest/gtest.h>

#include "acquisition/support/instrument_bench.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/bin_strm.h"
#include "common/kestapp.h"
#include "platform/base/error.h"
#include "platform/devices/gpib.h"
#include "platform/system/clock.h"
#include "platform/ui/modal.h"
#include "simulator/sim_instruments.h"
#include "simulator/sim_vibrometer.h"
#include "simulator/station.h"
#include "support/test_files.h"

namespace {

// Puts the controller into the settings at address 5, the address attach() also uses on the bus.
// Tests that run without a controller set Controller_Active back to 0 before they create a
// CVibController.
class VibControllerTest : public SimulatedBusTest {
protected:
    void SetUp() override {
        SetUpBus("Controller_Active", "VibController", 5);
        // The query is static and would outlive a test; one that returns true forces the filter
        // command to AF0.
        CVibController::SetLockInModeQuery(nullptr);
    }
    void TearDown() override {
        TearDownBus();
    }
    // The options are set before the instrument goes on the bus, so the first dialogue already
    // sees them. The returned pointer lets a test read the recorded commands or change the options
    // later.
    std::shared_ptr<sim::SimVibController> attach(sim::SimVibController::Options o = {}) {
        auto s = std::make_shared<sim::SimVibController>(o);
        plat::GpibBus::instance().attach(5, s);
        return s;
    }
};

// The simulated controller is attached although the settings switch it off. The empty command list
// at the end therefore shows that nothing was sent, not that nobody was listening.
TEST_F(VibControllerTest, WithoutControllerEveryRangeCountsAndNothingGoesOnTheBus) {
    CKestApp::SetRegInt("Peripheral Hardware", "Controller_Active", 0, false);
    auto s = attach();
    CVibController vib;
    vib.DiscoverRanges();
    EXPECT_EQ(vib.GetAcceptedRanges(), (std::vector<i32>{1, 5, 10, 25, 125, 1000}));
    // Neither start value is a possible expectation here, so GetStatus has to write both results.
    int level = -1, over = -1;
    vib.GetStatus(level, over);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(over, 0);
    EXPECT_EQ(vib.CanSetFilter(), 1);
    EXPECT_TRUE(vib.Apply());
    EXPECT_TRUE(s->commands().empty());
}

TEST_F(VibControllerTest, DiscoveryFindsExactlyTheRangesTheControllerAccepts) {
    struct Case {
        std::vector<int> codes;
        std::vector<i32> expected;
    };
    // The left list holds the codes the simulated controller accepts, the right one the ranges
    // that must result, in ascending order: code 5 stands for range 1, 1 for 5, 6 for 10, 7 for
    // 25, 8 for 125 and 9 for 1000.
    const Case cases[] = {
        {{5, 1, 6, 7, 8, 9}, {1, 5, 10, 25, 125, 1000}},
        {{7, 8}, {25, 125}},
        {{5, 9}, {1, 1000}},
    };
    for (const Case& c : cases) {
        sim::SimVibController::Options o;
        o.rangeCodes = c.codes;
        auto s = attach(o);
        CVibController vib;
        vib.DiscoverRanges();
        EXPECT_EQ(vib.GetAcceptedRanges(), c.expected);
        // Runs over the whole table, so refused ranges are checked as well as accepted ones.
        for (int r : CVibController::kRanges) {
            const bool accepted = std::find(c.expected.begin(), c.expected.end(), r) != c.expected.end();
            EXPECT_EQ(vib.IsRangeAvailable(r), accepted ? 1 : 0) << r;
        }
    }
}

// Only 25 and 125 are accepted here. A request for 10 becomes 25, the first accepted range, and
// the member itself is changed, not just the command sent. A request for 125 stays as it is.
TEST_F(VibControllerTest, AnUnavailableRangeBecomesTheFirstAcceptedOneOnApplyAndLoad) {
    sim::SimVibController::Options o;
    o.rangeCodes = {7, 8};
    auto s = attach(o);
    CVibController vib;
    vib.DiscoverRanges();
    vib.m_nRange = 10;
    EXPECT_TRUE(vib.Apply());
    EXPECT_EQ(vib.m_nRange, 25);
    EXPECT_EQ(s->rangeCode(), 7);
    EXPECT_DOUBLE_EQ(sim::rig().velocityRange(), 25.0);

    vib.m_nRange = 125;
    EXPECT_TRUE(vib.Apply());
    EXPECT_DOUBLE_EQ(sim::rig().velocityRange(), 125.0);

    CVibController record;   // a document's copy: no controller behind it
    record.m_nRange = 10;
    const std::string path = tempPath("vib_range.chunk");
    {
        CBinOStream out(path);
        record.Save(CBinOStream(out));
        out.Close();
    }
    // The file holds 10, which this controller lacks, so loading makes the same replacement as
    // Apply and yields 25.
    vib.Load(CBinIStream(path));
    EXPECT_EQ(vib.m_nRange, 25);
}

// With wrong read-backs no range is ever confirmed, so discovery ends with an empty list. It has
// to show message 5031 and then throw the same id.
TEST_F(VibControllerTest, NoAcceptedRangeShowsAndThrows5031) {
    sim::SimVibController::Options o;
    o.mismatch = true;
    attach(o);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 5031);
    CVibController vib;
    EXPECT_EQ(errorOf([&] { vib.DiscoverRanges(); }), 5031);
    EXPECT_TRUE(script.ok());
}

// Apply sends its settings one after the other and checks each reply. When one fails, message 5018
// appears, Apply returns false and the later steps are left out, which shows in the absence of a
// TRACK command.
TEST_F(VibControllerTest, AMismatchingReadBackShowsItsMessageAndStopsApply) {
    auto s = attach();
    CVibController vib;
    vib.DiscoverRanges();
    // Switched on only after discovery, which would otherwise throw 5031 itself.
    s->options().mismatch = true;
    // Drops the discovery traffic, so the loop below looks at the commands of Apply alone.
    s->clearCommands();
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 5018);
    EXPECT_FALSE(vib.Apply());
    EXPECT_TRUE(script.ok());
    for (const std::string& c : s->commands()) EXPECT_EQ(c.rfind("TRACK", 0), std::string::npos) << c;

    // Once the controller confirms again, Apply goes through all three steps.
    s->options().mismatch = false;
    // Tracking 1 is sent as code 4, the value checked below.
    vib.m_nTracking = 1;
    EXPECT_TRUE(vib.Apply());
    EXPECT_EQ(s->trackingCode(), 4);
}

// The scripted answers are used in the order in which the boxes must appear, and script.ok()
// checks that the dialogue matched. The first block retries and then ends the start-up; the second
// gives up at once but carries on without a controller.
TEST_F(VibControllerTest, SwitchedOffControllerRunsTheStartUpDialogue) {
    sim::SimVibController::Options o;
    o.switchedOff = true;
    auto s = attach(o);
    {
        // OK tries once more; then the user gives up and ends the start-up.
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok)                 // 6011 of the first open
            .answerMessage(plat::id::Ok, 5023)
            .answerMessage(plat::id::Ok)                   // 6011 of the second open
            .answerMessage(plat::id::Ok, 5014)
            .answerMessage(plat::id::No, 6201);
        CVibController vib;
        // The expected id is itself 0, so kNothingThrown is passed to tell it apart from a call
        // that throws nothing.
        EXPECT_EQ(errorOf([&] { vib.DiscoverRanges(); }, kNothingThrown), 0);
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(vib.IsConnected(), 0);
    }
    {
        // Cancel, then start anyway: no controller, every range counts.
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok)
            .answerMessage(plat::id::Cancel, 5023)
            .answerMessage(plat::id::Ok, 5014)
            .answerMessage(plat::id::Yes, 6201);
        CVibController vib;
        vib.DiscoverRanges();
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(vib.GetAcceptedRanges().size(), 6u);
        // Both start values are the opposite of what is expected, so an untouched result would be
        // noticed.
        int level = 0, over = 1;
        vib.GetStatus(level, over);
        EXPECT_EQ(level, 1);
        EXPECT_EQ(over, 0);
    }
}

// An older controller has no status word and no filter command of the newer kind. Discovery
// notices this when its probe gets no answer; afterwards Apply ends with FILT0 and GetStatus has
// to obtain the overrange and the level by separate queries.
TEST_F(VibControllerTest, OlderControllerUsesFilt0AndTheOverrangeAndLevelQueries) {
    sim::SimVibController::Options o;
    o.olderController = true;
    o.overRange = true;
    auto s = attach(o);
    CVibController vib;
    // Time is taken from the simulated clock. The limit of 400 ms leaves room for one timeout of
    // 300 ms, while a second one would bring the total to 600 ms.
    const i64 start = plat::Clock::now();
    vib.DiscoverRanges();
    // The filter probe times out once (300 ms) and is not repeated.
    EXPECT_LT(plat::Clock::now() - start, plat::Clock::fromMs(400));
    EXPECT_EQ(vib.HasStatusAndFilter(), 0);
    EXPECT_EQ(vib.CanSetFilter(), 0);
    s->clearCommands();
    EXPECT_TRUE(vib.Apply());
    EXPECT_EQ(s->commands().back(), "FILT0");

    // Puts the beam on the plate, where the simulated signal gives level 40.
    sim::rig().setBeamCounts(0, 0);
    int level = -1, over = -1;
    vib.GetStatus(level, over);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(level, 40);
}

// Overrange and level must be decoded independently of each other: with the beam off the plate the
// level is 0 while overrange is still reported, and back on the plate the level is 40.
TEST_F(VibControllerTest, StatusWordCarriesOverrangeInBit0x40) {
    sim::SimVibController::Options o;
    o.overRange = true;
    auto s = attach(o);
    CVibController vib;
    vib.DiscoverRanges();
    EXPECT_EQ(vib.HasStatusAndFilter(), 1);
    // The beam off the plate: no signal.
    sim::rig().setBeamCounts(32767, 32767);
    int level = -1, over = -1;
    vib.GetStatus(level, over);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(level, 0);
    sim::rig().setBeamCounts(0, 0);
    vib.GetStatus(level, over);
    EXPECT_EQ(level, 40);
}

// Validate changes mode and frequency in place, and FormatFilterCommand then builds the code from
// the result. The controller is switched off, since only the conversion is tested.
TEST_F(VibControllerTest, FilterValidationAndCodes) {
    CKestApp::SetRegInt("Peripheral Hardware", "Controller_Active", 0, false);
    struct Case {
        i32 mode;
        float frequency;
        i32 mode2;
        float frequency2;
        const char* command;
    };
    // The codes count steps of 400, and the frequency is moved to the nearest step: 101000 / 400 =
    // 252.5 gives 253 and thus 101200, while 102500 / 400 = 256.25 gives 256 and thus 102400. A
    // value below one step is raised to it, so 100 becomes 400 with code 1. 150000 becomes 250000,
    // which is sent as code 0, and so does 3000 in mode 1. The unknown mode 7 turns into 2.
    const Case cases[] = {
        {2, 101000.0f, 2, 101200.0f, "AF253\n"}, {2, 102500.0f, 2, 102400.0f, "AF256\n"},
        {0, 150000.0f, 0, 250000.0f, "AF0\n"},   {7, 150000.0f, 2, 250000.0f, "AF0\n"},
        {0, 2800.0f, 0, 2800.0f, "AF7\n"},        {0, 100.0f, 0, 400.0f, "AF1\n"},
        {1, 3000.0f, 1, 250000.0f, "AF0\n"},      {2, 3000.0f, 2, 3200.0f, "AF8\n"},
    };
    for (const Case& c : cases) {
        CVibController vib;
        vib.m_nFilterMode = c.mode;
        vib.m_fFilterFrequency = c.frequency;
        vib.Validate();
        EXPECT_EQ(vib.m_nFilterMode, c.mode2) << c.frequency;
        EXPECT_FLOAT_EQ(vib.m_fFilterFrequency, c.frequency2) << c.frequency;
        EXPECT_EQ(vib.FormatFilterCommand(), c.command) << c.frequency;
    }
    // Codes straight from the frequency.
    CVibController vib;
    // These two lie on either side of a rounding limit: 2999 / 400 is just under 7.5 and gives 7,
    // 3000 / 400 is exactly 7.5 and gives 8. Validate is not called, so the formatting must round
    // by itself.
    for (auto [f, code] : {std::pair{2999.0f, "AF7\n"}, std::pair{3000.0f, "AF8\n"}}) {
        vib.m_fFilterFrequency = f;
        EXPECT_EQ(vib.FormatFilterCommand(), code);
    }
    // The frequency is still 3000, which gave AF8 above; in lock-in mode the code is 0 regardless.
    CVibController::SetLockInModeQuery([] { return true; });
    EXPECT_EQ(vib.FormatFilterCommand(), "AF0\n");
    CVibController::SetLockInModeQuery(nullptr);
}

TEST_F(VibControllerTest, EveryRangeReachesTheSimulatedControllerAsTheSameRange) {
    // Controller and simulator take the codes from one table: each range the
    // controller sets is the range the simulated one scales channel B with.
    auto s = attach();
    CVibController vib;
    vib.DiscoverRanges();
    // All ranges must be accepted first, because Apply would replace a missing one and the
    // comparisons below would then fail for a different reason.
    ASSERT_EQ(vib.GetAcceptedRanges().size(), std::size(CVibController::kRanges));
    for (int r : CVibController::kRanges) {
        vib.m_nRange = i16(r);
        ASSERT_TRUE(vib.Apply()) << r;
        EXPECT_EQ(s->rangeCode(), CVibController::RangeCode(r)) << r;
        EXPECT_DOUBLE_EQ(sim::rig().velocityRange(), double(r)) << r;
    }
}

// Covers the fixed command texts, including the fallbacks: the unknown range 7 and the unknown
// tracking value 9 both give code 0.
TEST_F(VibControllerTest, CommandTextsAndReadBackRule) {
    CKestApp::SetRegInt("Peripheral Hardware", "Controller_Active", 0, false);
    CVibController vib;
    const std::pair<int, const char*> ranges[] = {{1, "VELO5\n"},   {5, "VELO1\n"},   {10, "VELO6\n"}, {25, "VELO7\n"},
                                                  {125, "VELO8\n"}, {1000, "VELO9\n"}, {7, "VELO0\n"}};
    for (auto [r, text] : ranges) {
        vib.m_nRange = i16(r);
        EXPECT_EQ(vib.FormatRangeCommand(), text);
    }
    const std::pair<int, const char*> tracking[] = {{0, "TRACK1\n"}, {1, "TRACK4\n"}, {2, "TRACK3\n"}, {9, "TRACK0\n"}};
    for (auto [t, text] : tracking) {
        vib.m_nTracking = t;
        EXPECT_EQ(vib.FormatTrackingCommand(), text);
    }
    // A reply matches when it repeats the command's digits and line end exactly. An added carriage
    // return is a mismatch, and so is a reply that holds only the first digits, such as 25 for
    // 253.
    EXPECT_TRUE(CVibController::ReadBackMatches("VELO7\n", "7\n"));
    EXPECT_FALSE(CVibController::ReadBackMatches("VELO7\n", "7\r\n"));
    EXPECT_TRUE(CVibController::ReadBackMatches("AF253\n", "253\n"));
    EXPECT_FALSE(CVibController::ReadBackMatches("AF253\n", "25\n"));
}

TEST_F(VibControllerTest, FocusMotorCommands) {
    auto s = attach();
    CVibController vib;
    vib.DiscoverRanges();
    s->clearCommands();
    // Seven calls must leave exactly five commands, so values without a motor command send nothing
    // to the bus.
    for (int c = -1; c <= 5; ++c) vib.FocusMotor(c);
    EXPECT_EQ(s->commands(), (std::vector<std::string>{"R", "r", "N", "l", "L"}));
}

TEST_F(VibControllerTest, ChunkRoundTripsByteForByteAndChecksItsSum) {
    // Without a controller every range counts, so Load keeps the 125 and does not replace it.
    CKestApp::SetRegInt("Peripheral Hardware", "Controller_Active", 0, false);
    CVibController vib;
    vib.m_nRange = 125;
    vib.m_nTracking = 2;
    vib.m_nFilterMode = 2;
    vib.m_fFilterFrequency = 10000.0f;
    const std::string a = tempPath("vib_a.chunk"), b = tempPath("vib_b.chunk");
    {
        CBinOStream out(a);
        vib.Save(CBinOStream(out));
        out.Close();
    }
    const std::vector<u8> bytes = readFile(a);
    // A header of 24 bytes is followed by a body of 14.
    ASSERT_EQ(bytes.size(), 24u + 14u);
    CVibController back;
    back.Load(CBinIStream(a));
    EXPECT_EQ(back.m_nRange, 125);
    EXPECT_EQ(back.m_nTracking, 2);
    EXPECT_EQ(back.m_nFilterMode, 2);
    EXPECT_FLOAT_EQ(back.m_fFilterFrequency, 10000.0f);
    {
        CBinOStream out(b);
        back.Save(CBinOStream(out));
        out.Close();
    }
    // Saving the loaded copy again must give the same file, which also covers bytes that no member
    // comparison looks at.
    EXPECT_EQ(readFile(b), bytes);

    // A damaged body fails the checksum and changes nothing.
    std::vector<u8> damaged = bytes;
    // Offset 24 is the first byte behind the header, so a single bit of the body is flipped and
    // the stored sum no longer fits.
    damaged[24] ^= 0x01;
    writeFile(a, damaged);
    CVibController kept;
    // Differs from the 125 in the file, so a partial load would show.
    kept.m_nRange = 5;
    EXPECT_EQ(errorOf([&] { kept.Load(CBinIStream(a)); }), 5027);
    EXPECT_EQ(kept.m_nRange, 5);
}

// The meaning of an old range code can depend on the version of the file: 103 is range 10 from
// version 513 on, but in version 512 the import setting decides between 5 for "Normal" and 10 for
// "10mm". Code 99, outside the listed codes, becomes 1000.
TEST_F(VibControllerTest, PreviousGenerationRecordAndRangeCodes) {
    CKestApp::SetRegInt("Peripheral Hardware", "Controller_Active", 0, false);
    CKestApp::SetRegString("Import", "TAV310_VibRange10", "Normal", false);
    struct Case {
        int code, version, range;
    };
    const Case cases[] = {{101, 513, 125}, {102, 513, 25}, {103, 512, 5}, {103, 513, 10},
                          {104, 513, 5},   {105, 513, 1},  {99, 513, 1000}};
    for (const Case& c : cases) EXPECT_EQ(CVibController::ConvertOldRangeCode(c.code, c.version), c.range) << c.code;
    CKestApp::SetRegString("Import", "TAV310_VibRange10", "10mm", false);
    EXPECT_EQ(CVibController::ConvertOldRangeCode(103, 512), 10);

    const std::string path = tempPath("vib_old.rec");
    {
        // Only two bytes are filled in: range code 101 at offset 0, which becomes range 125, and
        // 108 at offset 8, which becomes tracking 2.
        char record[32] = {};
        record[0] = char(101);   // 101 little-endian
        record[8] = char(108);
        std::ofstream(path, std::ios::binary).write(record, sizeof record);
    }
    CVibController vib;
    CBinIStream in(path);
    vib.ReadOldRecord(in, 600);
    EXPECT_EQ(vib.m_nRange, 125);
    EXPECT_EQ(vib.m_nTracking, 2);
    // The reader must consume all 32 bytes, because the rest of an old file follows directly.
    EXPECT_EQ(in.GetPosition(), 32);
}

// Two ways of leaving an instrument out are compared. "Present" set to 0 creates no lock-in object
// at all, whereas the fault "off" creates a generator that reports itself as not present.
TEST_F(VibControllerTest, InstrumentsAreInstalledFromTheMachineConfiguration) {
    CKestApp::SetRegString("Simulator\\VibController", "Ranges", "25, 125", false);
    CKestApp::SetRegString("Simulator\\Generator", "Fault", "off", false);
    CKestApp::SetRegInt("Simulator\\LockIn", "Present", 0, false);
    sim::installInstruments();
    ASSERT_TRUE(sim::simVibController());
    // The global accessor and the bus must refer to the same object, otherwise a test would
    // inspect an instrument that is not being driven.
    EXPECT_EQ(plat::GpibBus::instance().instrumentAt(5), sim::simVibController());
    EXPECT_FALSE(sim::simLockIn());
    EXPECT_FALSE(plat::GpibBus::instance().instrumentAt(6));
    ASSERT_TRUE(sim::simGenerator());
    EXPECT_FALSE(sim::simGenerator()->isPresent());
    CVibController vib;
    vib.DiscoverRanges();
    // The text "25, 125" from the settings has to arrive as the two ranges that discovery finds
    // over the bus.
    EXPECT_EQ(vib.GetAcceptedRanges(), (std::vector<i32>{25, 125}));
    // Afterwards both addresses must be free again, so that nothing stays behind for the next
    // test.
    sim::uninstallInstruments();
    EXPECT_FALSE(plat::GpibBus::instance().instrumentAt(5));
    EXPECT_FALSE(plat::GpibBus::instance().instrumentAt(10));
}

} // namespace
