// The simulated camera on its pseudo-terminal, driven as the camera control
// bar drives it: packets written through the layer's serial port and CRs232,
// replies checked byte for byte, the camera's state after each packet.
#include "simulator/sim_camera.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acquisition/rs232.h"
#include "platform/devices/serial.h"
#include "platform/system/clock.h"
#include "platform/system/settings.h"
#include "platform/ui/modal.h"
#include "simulator/station.h"

namespace {

using Bytes = std::vector<u8>;

// Two three-byte messages back to back, each closed by 0xFF: the acknowledgement (0x41) and then
// the completion (0x51). A command that is obeyed is expected to produce all six bytes, so callers
// read six at once.
const Bytes kDone = {0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF};
// A refused packet gets this single message in place of the pair above, with no acknowledgement
// before it.
const Bytes kSyntaxError = {0x90, 0x60, 0x02, 0xFF};

// Each test gets a fresh fixture, but the settings, the clock mode, the modal failure handler and
// the installed camera are global. SetUp and TearDown therefore have to mirror each other, or one
// test's fault would leak into the next.
class SimCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ADD_FAILURE records the message as a non-fatal failure, so the test runs on to TearDown.
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        plat::Clock::setVirtual(true);
        sim::registerDefaultConfiguration();
        auto& m = plat::machineSettings();
        // Read after the default configuration is registered, so TearDown puts back what was in
        // force at that point. An absent key is saved as its fallback, "none" or 1.
        savedFault_ = m.getString("Simulator\\Camera", "Fault", "none");
        savedPresent_ = m.getInt("Simulator\\Camera", "Present", 1);
    }
    void TearDown() override {
        // The port is closed first, while the camera at its other end still exists.
        port_.Close();
        sim::uninstallCameraSimulator();
        auto& m = plat::machineSettings();
        m.setString("Simulator\\Camera", "Fault", savedFault_);
        m.setInt("Simulator\\Camera", "Present", savedPresent_);
        plat::Clock::setVirtual(false);
        plat::ModalScript::setFailureHandler(nullptr);
    }
    // Installs the camera with `fault` and opens COM1 as the bar does.
    std::shared_ptr<sim::SimCamera> install(const char* fault = "none") {
        // The fault must be in the settings before the camera is installed; a value such as
        // "missing" even decides whether there is a camera at all.
        plat::machineSettings().setString("Simulator\\Camera", "Fault", fault);
        auto camera = sim::installCameraSimulator();
        // ASSERT_TRUE can't be used in a function that returns a value, so this only records the
        // failure. Each caller repeats the check with ASSERT_TRUE before it dereferences the
        // pointer.
        EXPECT_TRUE(camera);
        if (camera) {
            EXPECT_EQ(port_.Open("\\\\.\\COM1", 500), 1);
        }
        return camera;
    }
    // Writes a packet and reads a reply of `replyLength` bytes (the port
    // reads until it has them all or its time-outs pass).
    Bytes exchange(const Bytes& packet, size_t replyLength) {
        // `replyLength` has to match the whole reply. Asking for 3 bytes after a command would
        // leave the completion queued, and the next exchange would read it as its own answer.
        // Bytes that never arrive stay 0 and fail the comparison.
        EXPECT_EQ(port_.Write(packet.data(), int(packet.size())), 1);
        Bytes reply(replyLength, 0);
        EXPECT_EQ(port_.Read(reply.data(), int(replyLength)), 1);
        return reply;
    }

    CRs232 port_;
    std::string savedFault_;
    i32 savedPresent_ = 1;
};

} // namespace

TEST_F(SimCameraTest, BarPacketsAreAcknowledgedCompletedAndTakeEffect) {
    auto camera = install();
    ASSERT_TRUE(camera);
    struct Case {
        const char* what;
        Bytes packet;
        std::function<bool(const sim::CameraState&)> holds;
    };
    // Values travel as four half-bytes, high one first: 1023 is 0x3FF, sent as 00 03 0F 0F, and
    // shutter 26 is 0x1A, sent as 00 00 01 0A. The state keeps the raw number, so the exposure
    // offset is compared with 0x0FFD and not with the 3 in its label. All cases run on one camera,
    // so order matters: the second focus toggle undoes the first.
    const Case cases[] = {
        {"zoom 1023", {0x81, 0x01, 0x04, 0x47, 0x00, 0x03, 0x0F, 0x0F, 0xFF}, [](auto& s) { return s.zoom == 1023; }},
        {"focus 1791", {0x81, 0x01, 0x04, 0x48, 0x00, 0x06, 0x0F, 0x0F, 0xFF}, [](auto& s) { return s.focus == 1791; }},
        {"shutter index 26", {0x81, 0x01, 0x04, 0x4A, 0x00, 0x00, 0x01, 0x0A, 0xFF},
         [](auto& s) { return s.shutter == 26; }},
        {"iris index 4 (F11)", {0x81, 0x01, 0x04, 0x4B, 0x00, 0x00, 0x00, 0x04, 0xFF},
         [](auto& s) { return s.iris == 4; }},
        {"gain 18 dB", {0x81, 0x01, 0x04, 0x4C, 0x00, 0x00, 0x00, 0x07, 0xFF}, [](auto& s) { return s.gain == 7; }},
        {"exposure offset 3", {0x81, 0x01, 0x04, 0x4E, 0x00, 0x0F, 0x0F, 0x0D, 0xFF},
         [](auto& s) { return s.exposureOffset == 0x0FFD; }},
        {"manual exposure", {0x81, 0x01, 0x04, 0x39, 0x03, 0xFF}, [](auto& s) { return s.exposureMode == 0x03; }},
        {"compensation on", {0x81, 0x01, 0x04, 0x3E, 0x02, 0xFF}, [](auto& s) { return s.exposureCompensation; }},
        {"compensation off", {0x81, 0x01, 0x04, 0x3E, 0x03, 0xFF}, [](auto& s) { return !s.exposureCompensation; }},
        {"full auto", {0x81, 0x01, 0x04, 0x39, 0x00, 0xFF}, [](auto& s) { return s.exposureMode == 0x00; }},
        {"focus toggle", {0x81, 0x01, 0x04, 0x38, 0x10, 0xFF}, [](auto& s) { return !s.autofocus; }},
        {"focus toggle back", {0x81, 0x01, 0x04, 0x38, 0x10, 0xFF}, [](auto& s) { return s.autofocus; }},
        {"white balance outdoor", {0x81, 0x01, 0x04, 0x35, 0x02, 0xFF}, [](auto& s) { return s.whiteBalance == 0x02; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exchange(c.packet, kDone.size()), kDone);
        EXPECT_TRUE(c.holds(camera->state()));
    }
}

TEST_F(SimCameraTest, InquiriesAnswerTheState) {
    auto camera = install();
    ASSERT_TRUE(camera);
    // An inquiry has 0x09 where a command has 0x01, and carries no value. The reply is 0x90 0x50,
    // the value, then 0xFF: 4 bytes for a mode, 7 for a four-half-byte position.
    const Bytes focusMode = {0x81, 0x09, 0x04, 0x38, 0xFF};
    // Out of the box the camera focuses itself: the reply the bar looks for.
    EXPECT_EQ(exchange(focusMode, 4), (Bytes{0x90, 0x50, 0x02, 0xFF}));
    EXPECT_EQ(exchange({0x81, 0x01, 0x04, 0x38, 0x03, 0xFF}, 6), kDone);
    EXPECT_EQ(exchange(focusMode, 4), (Bytes{0x90, 0x50, 0x03, 0xFF}));

    EXPECT_EQ(exchange({0x81, 0x01, 0x04, 0x47, 0x00, 0x01, 0x02, 0x03, 0xFF}, 6), kDone);
    EXPECT_EQ(exchange({0x81, 0x09, 0x04, 0x47, 0xFF}, 7), (Bytes{0x90, 0x50, 0x00, 0x01, 0x02, 0x03, 0xFF}));
    EXPECT_EQ(exchange({0x81, 0x01, 0x04, 0x48, 0x00, 0x06, 0x0F, 0x0E, 0xFF}, 6), kDone);
    EXPECT_EQ(exchange({0x81, 0x09, 0x04, 0x48, 0xFF}, 7), (Bytes{0x90, 0x50, 0x00, 0x06, 0x0F, 0x0E, 0xFF}));
    EXPECT_EQ(exchange({0x81, 0x01, 0x04, 0x35, 0x05, 0xFF}, 6), kDone);
    EXPECT_EQ(exchange({0x81, 0x09, 0x04, 0x35, 0xFF}, 4), (Bytes{0x90, 0x50, 0x05, 0xFF}));
    // Nothing in this test sets the exposure mode, so 0x00 is the value the camera starts with.
    EXPECT_EQ(exchange({0x81, 0x09, 0x04, 0x39, 0xFF}, 4), (Bytes{0x90, 0x50, 0x00, 0xFF}));
}

TEST_F(SimCameraTest, BadPacketsGetASyntaxErrorAndChangeNothing) {
    auto camera = install();
    ASSERT_TRUE(camera);
    // A copy taken before any packet, so every later comparison is against the starting state, not
    // the state after the previous case.
    const sim::CameraState before = camera->state();
    const Bytes cases[] = {
        {0x81, 0x01, 0x04, 0x99, 0x00, 0xFF},                     // unknown item
        {0x81, 0x01, 0x04, 0x47, 0x10, 0x00, 0x00, 0x00, 0xFF},   // a value byte with its high half set
        {0x81, 0x01, 0x04, 0x39, 0x07, 0xFF},                     // no such exposure mode
        {0x81, 0x01, 0x04, 0x47, 0x00, 0x01, 0xFF},               // a position one byte short
        {0x81, 0x05, 0x04, 0x38, 0xFF},                           // no such category
        {0x81, 0x09, 0x04, 0x77, 0xFF},                           // unknown inquiry
        {0x81, 0x01, 0x04, 0x47, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},   // no end
    };
    for (const Bytes& packet : cases) {
        // The item byte labels the case, printed as a decimal number thanks to the cast. Three
        // cases share 0x47 and all show as 71.
        SCOPED_TRACE(int(packet[3]));
        EXPECT_EQ(exchange(packet, kSyntaxError.size()), kSyntaxError);
        EXPECT_TRUE(camera->state() == before);
    }
    // Bytes before a header are line noise; the next packet still counts.
    EXPECT_EQ(exchange({0x00, 0x12, 0x81, 0x01, 0x04, 0x4C, 0x00, 0x00, 0x00, 0x03, 0xFF}, 6), kDone);
    // This packet also follows the sixteen bytes without an end, so it shows that nothing of that
    // refused packet was left over to spoil the next one.
    EXPECT_EQ(camera->state().gain, 3);
}

TEST_F(SimCameraTest, PacketsForAnotherCameraAndTheSwitchedOffCameraGetNoAnswer) {
    struct Case {
        const char* fault;
        Bytes packet;
    };
    const Case cases[] = {{"none", {0x82, 0x01, 0x04, 0x47, 0x00, 0x01, 0x00, 0x00, 0xFF}},
                          {"off", {0x81, 0x01, 0x04, 0x47, 0x00, 0x01, 0x00, 0x00, 0xFF}}};
    // Silence can't be tested through `exchange`, which expects a full reply. A plain SerialPort
    // reports how many bytes were moved, so a read that succeeds with zero bytes can be told from
    // one that fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        auto camera = install(c.fault);
        ASSERT_TRUE(camera);
        u32 done = 0;
        plat::SerialPort port;
        // `install` has just opened COM1 through `port_`; it is released here so that `port` can
        // open the same name.
        port_.Close();
        ASSERT_TRUE(port.open("COM1"));
        port.setTimeouts({0, 0, 200, 0, 500});
        ASSERT_TRUE(port.write(c.packet.data(), u32(c.packet.size()), done));
        EXPECT_EQ(done, c.packet.size());
        u8 buf[8];
        ASSERT_TRUE(port.read(buf, sizeof buf, done));
        EXPECT_EQ(done, 0u);
        // All nine bytes did reach the camera, so the silence is its own doing and not a lost
        // write. Had the packet been obeyed, zoom would be 0x0100, or 256.
        EXPECT_EQ(camera->bytesReceived(), c.packet.size());
        EXPECT_EQ(camera->state().zoom, 0);
        EXPECT_EQ(camera->packetsAnswered(), 0);
    }
}

TEST_F(SimCameraTest, GarbledCameraAnswersWithAWrongHeader) {
    auto camera = install("garbled");
    ASSERT_TRUE(camera);
    // Only the first byte differs from the healthy reply, 0xA0 for 0x90. The length and the value
    // are intact, so a reader has to check the header to notice.
    EXPECT_EQ(exchange({0x81, 0x09, 0x04, 0x38, 0xFF}, 4), (Bytes{0xA0, 0x50, 0x02, 0xFF}));
}

// The bar writes its setters without reading their replies, then purges and
// asks for the focus mode: it reads that reply alone.
TEST_F(SimCameraTest, PurgeBeforeAnInquiryLeavesOnlyItsReply) {
    auto camera = install();
    ASSERT_TRUE(camera);
    const Bytes setters[] = {{0x81, 0x01, 0x04, 0x3E, 0x02, 0xFF},
                             {0x81, 0x01, 0x04, 0x4E, 0x00, 0x00, 0x00, 0x03, 0xFF},
                             {0x81, 0x01, 0x04, 0x39, 0x00, 0xFF}};
    for (const Bytes& p : setters) EXPECT_EQ(port_.Write(p.data(), int(p.size())), 1);
    // Lets the camera work through the three setters before the purge. Otherwise their replies,
    // six bytes each, could arrive after it and be read as the answer to the inquiry.
    camera->serviceFor(0, 0);
    EXPECT_TRUE(camera->state().exposureCompensation);
    EXPECT_EQ(camera->state().exposureOffset, 3);
    EXPECT_EQ(port_.Purge(plat::kSerialPurgeRxClear | plat::kSerialPurgeRxAbort), 1);
    EXPECT_EQ(exchange({0x81, 0x09, 0x04, 0x38, 0xFF}, 4), (Bytes{0x90, 0x50, 0x02, 0xFF}));
}

TEST_F(SimCameraTest, StationInstallsTheCameraOnTheConfiguredPort) {
    ASSERT_TRUE(sim::installStation());
    auto camera = sim::simCamera();
    ASSERT_TRUE(camera);
    // `camera` is a shared pointer, so its path can still be compared after the station is
    // uninstalled below.
    EXPECT_EQ(plat::serialPortPath("COM1"), camera->portPath());
    // The lookup must ignore both letter case and the device prefix, because the bar opens the
    // port by its prefixed name.
    EXPECT_EQ(plat::serialPortPath("\\\\.\\com1"), camera->portPath());
    sim::uninstallStation();
    EXPECT_FALSE(sim::simCamera());
    EXPECT_NE(plat::serialPortPath("COM1"), camera->portPath());

    // Unplugged or missing: no camera, and the port is not mapped to one.
    for (const char* fault : {"none", "missing"}) {
        // Each pass isolates one cause: "none" runs with Present 0, "missing" with Present 1.
        // Wrapping the literal in std::string compares the text rather than two pointers.
        plat::machineSettings().setInt("Simulator\\Camera", "Present", fault == std::string("none") ? 0 : 1);
        plat::machineSettings().setString("Simulator\\Camera", "Fault", fault);
        EXPECT_FALSE(sim::installCameraSimulator()) << fault;
        EXPECT_FALSE(sim::simCamera()) << fault;
    }
}
