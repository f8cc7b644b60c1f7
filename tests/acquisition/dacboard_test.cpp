/*
 * Checks the D/A board class at its boundary with the device driver: which board the settings
 * select, what bytes a write sends, and how failures surface. Most tests register a recording
 * driver under the board's device name, write the settings, construct a board and then compare the
 * captured records. The last one runs the board against the simulated device and its rig. Settings
 * must be in place before construction, because the constructor chooses the board and, for the CIO
 * type, opens the device and writes to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acquisition/dacboard.h"
#include "common/kestapp.h"
#include "platform/base/error.h"
#include "platform/devices/driver.h"
#include "platform/devices/lebytes.h"
#include "platform/system/settings.h"
#include "platform/ui/modal.h"
#include "simulator/sim_dac.h"

namespace {

// Records every I/O control call as it arrives.
class RecordingDriver : public plat::DeviceDriver {
public:
    struct Call {
        u32 code;
        std::vector<u8> record;
    };
    // Keeps its own copy of the input, which belongs to the caller. The call is recorded before
    // the failure check, so failed writes are captured too.
    bool ioControl(u32 code, std::span<const u8> in, std::span<u8>, u32& returned, u32& error) override {
        returned = 0;
        calls.push_back({code, std::vector<u8>(in.begin(), in.end())});
        if (failWith) {
            error = failWith;
            return false;
        }
        return true;
    }
    bool open(u32& error) override {
        ++opens;
        return true;
    }
    std::vector<Call> calls;
    // While nonzero, every control call fails with this error code; opening the device is not
    // affected.
    u32 failWith = 0;
    int opens = 0;
};

class DacBoardTest : public ::testing::Test {
protected:
    // Only the driver is prepared here. No board is built, so that each test can write its
    // settings first.
    void SetUp() override {
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        driver = std::make_shared<RecordingDriver>();
        plat::registerDriver(CDacBoard::kDeviceName, driver);
    }
    // The boards in the tests are local and already destroyed by now, so the driver can be removed
    // and the settings cleared for the next test.
    void TearDown() override {
        plat::unregisterDriver(CDacBoard::kDeviceName);
        plat::machineSettings().deleteSection("Computer Hardware");
        plat::ModalScript::setFailureHandler(nullptr);
    }
    static void configure(int active, const char* board) {
        CKestApp::SetRegInt("Computer Hardware", "DAC_Active", active, false);
        CKestApp::SetRegString("Computer Hardware", "DAC_Board", board, false);
    }
    std::shared_ptr<RecordingDriver> driver;
};

} // namespace

// An inactive setting wins over a valid board name. An unknown name shows message 6061 and then
// behaves like no board. Only the CIO type touches the driver.
TEST_F(DacBoardTest, ConfigurationChoosesTheBoard) {
    struct Case {
        int active;
        const char* board;
        int type;
        bool message;
    };
    const Case cases[] = {
        {0, "DA_CIO_DAC02", CDacBoard::kTypeNone, false},
        {1, "DA_NONE", CDacBoard::kTypeNone, false},
        {1, "DA_SOMETHING", CDacBoard::kTypeNone, true},
        {1, "PC430_P2_1", CDacBoard::kTypePc430, false},
        {1, "DA_CIO_DAC02", CDacBoard::kTypeCioDac02, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        configure(c.active, c.board);
        driver->calls.clear();
        driver->opens = 0;
        plat::ModalScript script;
        if (c.message) script.answerMessage(plat::id::Ok, 6061);
        {
            CDacBoard dac;
            EXPECT_EQ(dac.m_nType, c.type);
            dac.Close();
        }
        EXPECT_TRUE(script.ok());
        if (c.type == CDacBoard::kTypeCioDac02) {
            // Opened, mid-scale at construction and again at Close.
            EXPECT_EQ(driver->opens, 1);
            ASSERT_EQ(driver->calls.size(), 2u);
            // The value follows the 4-byte port. 0x80008000 is 0x8000, or mid-scale, for both
            // axes.
            for (const auto& call : driver->calls) EXPECT_EQ(plat::getLe32(call.record.data() + 4), 0x80008000u);
        } else {
            EXPECT_EQ(driver->opens, 0);
            EXPECT_TRUE(driver->calls.empty());
        }
    }
}

// Without a board, writes do nothing and still return 1, the success value, so callers need no
// special case.
TEST_F(DacBoardTest, NoConfigurationMeansNoBoard) {
    CDacBoard dac;
    EXPECT_EQ(dac.m_nType, CDacBoard::kTypeNone);
    EXPECT_EQ(dac.Output(100, 100), 1);
    EXPECT_EQ(dac.WritePort(3, 7, 'b'), 1);
    EXPECT_TRUE(driver->calls.empty());
}

TEST_F(DacBoardTest, MissingDeviceThrows5013) {
    configure(1, "DA_CIO_DAC02");
    plat::unregisterDriver(CDacBoard::kDeviceName);
    // Caught by hand instead of with a throw macro, so that the id inside the exception can be
    // checked as well.
    try {
        CDacBoard dac;
        FAIL() << "no error";
    } catch (const plat::ErrorId& e) {
        EXPECT_EQ(e.id(), 5013);
    }
}

// Each axis is clamped to -32768..32767 and raised by 32768; x fills the low 16 bits and y the
// high ones. For (1, -1) that is 0x8001 and 0x7FFF, packed as 0x7FFF8001. For (-40000, 40000) the
// clamped axes become 0x0000 and 0xFFFF.
TEST_F(DacBoardTest, PacksBothAxesInOffsetBinary) {
    configure(1, "DA_CIO_DAC02");
    CDacBoard dac;
    struct Case {
        int x, y;
        u32 value;
    };
    const Case cases[] = {
        {0, 0, 0x80008000u},
        {-40000, 40000, 0xFFFF0000u},
        {-32768, 32767, 0xFFFF0000u},
        {32767, -32768, 0x0000FFFFu},
        {1, -1, 0x7FFF8001u},
    };
    for (const Case& c : cases) {
        // Drops the mid-scale write made by the constructor, and later the previous case's write,
        // so that exactly one call remains.
        driver->calls.clear();
        EXPECT_EQ(dac.Output(c.x, c.y), 1);
        ASSERT_EQ(driver->calls.size(), 1u);
        const auto& call = driver->calls[0];
        EXPECT_EQ(call.code, 0x9C50A048u);
        ASSERT_EQ(call.record.size(), 8u);
        EXPECT_EQ(plat::getLe32(call.record.data()), 0u) << "port";
        EXPECT_EQ(plat::getLe32(call.record.data() + 4), c.value) << c.x << "," << c.y;
    }
}

// The record is the port as four little-endian bytes followed by the low 1, 2 or 4 bytes of the
// value. From 0x12345678, 'b' sends 78 and 'w' sends 78 56. The letter 'x' gives the same result
// as 'w'. The control code has to match the length, as the simulated device refuses a mismatch.
TEST_F(DacBoardTest, SizeLettersChooseCodeAndRecordLength) {
    configure(1, "DA_CIO_DAC02");
    CDacBoard dac;
    struct Case {
        char letter;
        u32 code;
        std::vector<u8> record;
    };
    const Case cases[] = {
        {'b', 0x9C50A040u, {4, 0, 0, 0, 0x78}},
        {'w', 0x9C50A044u, {4, 0, 0, 0, 0x78, 0x56}},
        {'x', 0x9C50A044u, {4, 0, 0, 0, 0x78, 0x56}},
        {'d', 0x9C50A048u, {4, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases) {
        driver->calls.clear();
        EXPECT_EQ(dac.WritePort(4, 0x12345678, c.letter), 1);
        ASSERT_EQ(driver->calls.size(), 1u);
        EXPECT_EQ(driver->calls[0].code, c.code) << c.letter;
        EXPECT_EQ(driver->calls[0].record, c.record) << c.letter;
    }
}

TEST_F(DacBoardTest, FailedWriteIsReportedWithTheErrorCodeAndTheBoardStaysUsable) {
    configure(1, "DA_CIO_DAC02");
    CDacBoard dac;
    // Set only after construction, because the constructor writes to the device too.
    driver->failWith = 31;
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        EXPECT_EQ(dac.Output(5, 5), 0);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, "Failed to access D/A board.\nError code 31");
    }
    driver->failWith = 0;
    EXPECT_EQ(dac.Output(5, 5), 1);
}

TEST_F(DacBoardTest, SimulatedBoardAimsTheRigsBeam) {
    configure(1, "DA_CIO_DAC02");
    sim::Rig rig;
    auto board = std::make_shared<sim::SimDac>(sim::DacOptions(), &rig);
    // Registered under the name the board opens, so the simulated device answers in place of the
    // recording driver.
    plat::registerDriver(sim::SimDac::kDeviceName, board);
    CDacBoard dac;
    EXPECT_TRUE(board->isOpen());
    EXPECT_EQ(dac.Output(1234, -4321), 1);
    EXPECT_EQ(rig.beamX(), 1234);
    EXPECT_EQ(rig.beamY(), -4321);
    // Records of the wrong length are refused like a real driver would.
    plat::DeviceHandle h = plat::openDevice(sim::SimDac::kDeviceName);
    // Four bytes of port and two of value, sent with the code for a 4-byte value, which needs
    // eight bytes in all.
    const u8 shortRecord[6] = {0, 0, 0, 0, 1, 2};
    EXPECT_FALSE(plat::deviceIoControl(h, 0x9C50A048u, shortRecord, 6, nullptr, 0, nullptr));
    EXPECT_EQ(plat::lastDeviceError(), u32(plat::kDevInvalidParameter));
    plat::closeDevice(h);
    // A board that stops answering reports every write.
    board->setFault(sim::Fault::Timeout);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    EXPECT_EQ(dac.Output(0, 0), 0);
    EXPECT_NE(script.asked().at(0).text.find("Error code 21"), std::string::npos);
    // Cleared before closing, because closing writes mid-scale once more. That write brings the
    // rig's beam back to 0, which the last check relies on.
    board->setFault(sim::Fault::None);
    dac.Close();
    EXPECT_FALSE(board->isOpen());
    EXPECT_EQ(rig.beamX(), 0);
}
