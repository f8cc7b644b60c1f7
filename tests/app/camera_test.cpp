// The camera control bar: its VISCA packets byte for byte on a pseudo-
// terminal, the limits and tables, the port set-up, and the bar on the
// simulated station's camera.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/camera.h"
#include "app/mainfrm.h"
#include "app/support/tavapp_bench.h"
#include "common/kestapp.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "simulator/geopartner.h"
#include "simulator/sim_camera.h"
#include "support/pty.h"

#include <unistd.h>

namespace {

// Expected packets are built as byte strings and compared with what the bar writes to a
// pseudo-terminal, while the member values and the stored settings are checked beside them. The
// set-up tests construct the bar from prepared settings and script the messages its constructor
// may bring up. The station tests operate the real controls and read the simulated camera's state
// after it has serviced its line. Settings live in files that outlast a test, so the fixtures with
// a bar of their own clear them first and write the type and port before the bar is made.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s += char(v);
    return s;
}

// The value goes out as low half-bytes, one per byte. Zoom 500 is 0x1F4, so direct(0x47, 1, 0x0F,
// 4) gives 81 01 04 47 00 01 0F 04 FF, where 81 addresses the first camera and FF ends the packet.
std::string direct(int category, int q, int r, int s) { return bytes({0x81, 0x01, 0x04, category, 0x00, q, r, s, 0xFF}); }

// A variable that is not set is skipped, and the error code takes up the case of a file that does
// not exist, so clearing twice does no harm.
void clearSettings() {
    std::error_code ignored;
    for (const char* file : {"TAV_MACHINE_SETTINGS", "TAV_USER_SETTINGS"})
        if (const char* path = std::getenv(file)) std::filesystem::remove(path, ignored);
}

// The bar on a port whose far end is the test.
class CameraPacketTest : public PtyTest {
protected:
    void SetUp() override {
        plat::ensureGuiApplication();
        clearSettings();
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        guard = std::make_unique<plat::ModalScript>();
        SetUpPty("COM2");
        // The type and port are written after the clearing, which would remove them, and before
        // Open, because the bar reads them in its constructor. The type is in lower case here and
        // capitalised in CameraSetupTest; both lead to the port being tried.
        CKestApp::SetRegString("Camera", "Type", "software", false);
        CKestApp::SetRegString("Camera", "Port", "COM2", false);
    }
    void TearDown() override {
        // The bar holds the port, so it goes before the pseudo-terminal is taken down.
        bar.reset();
        guard.reset();
        plat::ModalScript::setFailureHandler(nullptr);
        PtyTest::TearDown();
    }
    void Open() {
        bar = std::make_unique<CCameraBar>();
        ASSERT_TRUE(bar->IsPortOpen());
        received();   // nothing is sent before the controls are set up
    }
    // Plays a camera that answers the focus-mode inquiry with `answer`, from
    // the port's pump (as the simulated camera does); what it took from the
    // line is kept in `heard`.
    void AnswerInquiries(const std::string& answer) {
        // SetAutofocus waits for the reply inside the call, so the test cannot write it
        // afterwards; the pump does so while the bar is waiting. The answer is captured by value
        // because the pump outlives this call.
        pump = plat::addSerialPump([this, answer] {
            char buf[256];
            ssize_t n;
            while ((n = ::read(master, buf, sizeof buf)) > 0) {
                heard.append(buf, std::size_t(n));
                // The search runs over everything heard since the last answer, so an inquiry split
                // across two reads is still found. After the five inquiry bytes the mark stands at
                // 5 and the same inquiry is not answered again.
                if (heard.find(inquiry, answered) != std::string::npos) {
                    answered = heard.size();
                    (void)!::write(master, answer.data(), answer.size());
                }
            }
        });
    }
    void StopAnswering() {
        plat::removeSerialPump(pump);
        // With the pump gone, this picks up bytes written after its last read, such as the focus
        // packet that follows the toggle.
        heard += received();
        // The next round clears what was heard, so the search mark has to return to the start too.
        answered = 0;
    }
    std::unique_ptr<plat::ModalScript> guard;
    std::unique_ptr<CCameraBar> bar;
    const std::string inquiry = bytes({0x81, 0x09, 0x04, 0x38, 0xFF});
    std::string heard;
    std::size_t answered = 0;
    int pump = -1;
};

// The name chooses the setter and is also the settings key. The stored value is the one after
// clamping, which can differ from the value passed in.
struct PacketCase {
    const char* what;
    int value;
    std::string packet;
    int stored;
};

class CameraIntPacketTest : public CameraPacketTest, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(CameraIntPacketTest, SendsTheDirectPacketAndStoresTheClampedValue) {
    Open();
    const PacketCase& c = GetParam();
    const std::string what = c.what;
    int stored = 0;
    if (what == "Gain") {
        // The last argument forces sending. Without it a case such as zoom -5, which clamps to the
        // 0 a fresh bar already holds, would send nothing.
        bar->SetGain(c.value, false, true);
        stored = bar->m_nGain;
    } else if (what == "Exposure") {
        bar->SetExposure(c.value, false, true);
        stored = bar->m_nExposure;
    } else if (what == "Zoom") {
        bar->SetZoom(c.value, false, true);
        stored = bar->m_nZoom;
    } else {
        bar->SetFocus(c.value, false, true);
        stored = bar->m_nFocus;
    }
    EXPECT_EQ(received(), c.packet);
    EXPECT_EQ(stored, c.stored);
    // The default 12345 is outside every range tested, so a missing entry cannot pass for a stored
    // value.
    EXPECT_EQ(CKestApp::GetRegInt("Camera", c.what, 12345, true), c.stored);
}

// Gain is sent as a table index: -2 and 0 both go out as index 1 but are stored as given. Exposure
// is sent negated in twelve bits: 3 becomes 0xFFD, and 9 is clamped to 7 and becomes 0xFF9. Zoom
// ends at 1023 (0x3FF) and focus at 1791 (0x6FF).
INSTANTIATE_TEST_SUITE_P(
    Limits, CameraIntPacketTest,
    ::testing::Values(PacketCase{"Gain", -3, direct(0x4C, 0, 0, 0), -3}, PacketCase{"Gain", -2, direct(0x4C, 0, 0, 1), -2},
                      PacketCase{"Gain", 0, direct(0x4C, 0, 0, 1), 0}, PacketCase{"Gain", 18, direct(0x4C, 0, 0, 7), 18},
                      PacketCase{"Gain", 30, direct(0x4C, 0, 0, 7), 18},
                      PacketCase{"Exposure", -3, direct(0x4E, 0, 0, 3), -3},
                      PacketCase{"Exposure", 3, direct(0x4E, 0x0F, 0x0F, 0x0D), 3},
                      PacketCase{"Exposure", 0, direct(0x4E, 0, 0, 0), 0},
                      PacketCase{"Exposure", 9, direct(0x4E, 0x0F, 0x0F, 0x09), 7},
                      PacketCase{"Zoom", 1024, direct(0x47, 3, 0x0F, 0x0F), 1023},
                      PacketCase{"Zoom", 500, direct(0x47, 1, 0x0F, 4), 500},
                      PacketCase{"Zoom", -5, direct(0x47, 0, 0, 0), 0},
                      PacketCase{"Focus", 1792, direct(0x48, 6, 0x0F, 0x0F), 1791},
                      PacketCase{"Focus", 2000, direct(0x48, 6, 0x0F, 0x0F), 1791}));

TEST_F(CameraPacketTest, IrisAndShutterGoOutAsTableIndicesAndKeepTheValue) {
    Open();
    bar->SetIris(10.5f, false, true);
    EXPECT_EQ(received(), direct(0x4B, 0, 0, 4));
    // The member keeps the 10.5 it was given rather than the table's f-number, while the settings
    // hold the index.
    EXPECT_FLOAT_EQ(bar->m_fIris, 10.5f);
    EXPECT_EQ(CKestApp::GetRegInt("Camera", "Iris", -1, true), 4);
    bar->SetIris(10.2f, false, true);
    // Index 5 stands for 9.6, and 10.2 already lies on its side of the midpoint to index 4.
    EXPECT_EQ(received(), direct(0x4B, 0, 0, 5));
    bar->SetShutter(1.0f / 8000, false, true);
    // Index 26 is 0x1A, sent as the half-bytes 1 and A.
    EXPECT_EQ(received(), direct(0x4A, 0, 1, 0x0A));
    EXPECT_EQ(CKestApp::GetRegInt("Camera", "Shutter", -1, true), 26);
    bar->SetShutter(1.0f / 30, false, true);
    EXPECT_EQ(received(), direct(0x4A, 0, 0, 0));
    // An exposure longer than the table's first entry is limited to that entry, in the member as
    // well as in the packet.
    EXPECT_FLOAT_EQ(bar->m_fShutter, 1.0f / 60);
}

TEST_F(CameraPacketTest, IrisAndShutterValuesThatAreNotNumbersAreIgnored) {
    Open();
    bar->SetIris(10.5f, false, true);
    bar->SetShutter(1.0f / 8000, false, true);
    // This empties the line after the two good values, so the empty result at the end covers all
    // the calls with bad ones.
    received();
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        // Sending is forced, so the value must be rejected before the force argument counts.
        bar->SetIris(bad, false, true);
        bar->SetShutter(bad, false, true);
        EXPECT_FLOAT_EQ(bar->m_fIris, 10.5f);
        EXPECT_FLOAT_EQ(bar->m_fShutter, 1.0f / 8000);
        EXPECT_EQ(CKestApp::GetRegInt("Camera", "Iris", -1, true), 4);
        EXPECT_EQ(CKestApp::GetRegInt("Camera", "Shutter", -1, true), 26);
    }
    EXPECT_EQ(received(), "");
}

TEST_F(CameraPacketTest, AnUnchangedValueIsSentOnlyWhenForced) {
    Open();
    bar->SetZoom(100, false, false);
    EXPECT_EQ(received(), direct(0x47, 0, 6, 4));
    bar->SetZoom(100, false, false);
    EXPECT_EQ(received(), "");
    bar->SetZoom(100, false, true);
    EXPECT_EQ(received(), direct(0x47, 0, 6, 4));
}

TEST_F(CameraPacketTest, AutofocusAsksTheModeAndTogglesOnlyWhenItDiffers) {
    Open();
    // The member is set to the opposite of what is asked for, because an unchanged value would not
    // be sent without force.
    bar->m_bAutofocus = 1;
    // The camera says "auto"; switching off needs the toggle, then the focus again.
    AnswerInquiries(bytes({0x90, 0x50, 0x02, 0xFF}));
    EXPECT_TRUE(bar->SetAutofocus(false, false, false));
    StopAnswering();
    // Switching to manual focus sends the stored focus position again, which is 0 in a fresh bar.
    const std::string focusAgain = direct(0x48, 0, 0, 0);
    // The order matters: the inquiry, the toggle since the reply 02 means automatic, then the
    // position. There is no direct on or off packet here, so toggling without asking could switch
    // the wrong way.
    EXPECT_EQ(heard, inquiry + bytes({0x81, 0x01, 0x04, 0x38, 0x10, 0xFF}) + focusAgain);
    EXPECT_EQ(bar->m_bAutofocus, 0);
    EXPECT_EQ(CKestApp::GetRegInt("Camera", "Autofocus", -1, true), 0);
    // Manual already: switching off again with force asks and sends no toggle.
    heard.clear();
    AnswerInquiries(bytes({0x90, 0x50, 0x03, 0xFF}));
    // The bar already has autofocus off, so it takes force to make it ask; the reply 03 means
    // manual and the toggle is left out.
    EXPECT_TRUE(bar->SetAutofocus(false, false, true));
    StopAnswering();
    EXPECT_EQ(heard, inquiry + focusAgain);
    // Switching on with a camera in manual focus toggles it.
    heard.clear();
    AnswerInquiries(bytes({0x90, 0x50, 0x03, 0xFF}));
    EXPECT_TRUE(bar->SetAutofocus(true, false, false));
    StopAnswering();
    // Switching on sends no focus position, as the camera now finds its own.
    EXPECT_EQ(heard, inquiry + bytes({0x81, 0x01, 0x04, 0x38, 0x10, 0xFF}));
    EXPECT_EQ(bar->m_bAutofocus, 1);
}

TEST_F(CameraPacketTest, ACameraThatDoesNotAnswerGivesTheReadMessage) {
    Open();
    bar->m_bAutofocus = 0;
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 0);   // "Error reading data from serial port 2..."
    EXPECT_FALSE(bar->SetAutofocus(true, false, false));
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_NE(script.asked()[0].text.find("Error reading data from serial port 2"), std::string::npos);
    EXPECT_EQ(bar->m_bAutofocus, 0);
    // The default of -1 comes back, so the failed change reached neither the member nor the
    // settings.
    EXPECT_EQ(CKestApp::GetRegInt("Camera", "Autofocus", -1, true), -1);
}

TEST_F(CameraPacketTest, AutomaticExposureSendsTheModeSequences) {
    Open();
    bar->m_nExposure = -3;
    bar->m_bAutoExposure = 0;
    EXPECT_TRUE(bar->SetAutoExposure(true, false, false));
    // Compensation is switched on, its value follows (-3 is sent as 3), and the exposure mode
    // comes last.
    EXPECT_EQ(received(), bytes({0x81, 0x01, 0x04, 0x3E, 0x02, 0xFF}) + direct(0x4E, 0, 0, 3) +
                              bytes({0x81, 0x01, 0x04, 0x39, 0x00, 0xFF}));
    bar->m_fShutter = 1.0f / 100;
    bar->m_fIris = 8.0f;
    bar->m_nGain = 6;
    EXPECT_TRUE(bar->SetAutoExposure(false, false, false));
    // Going manual switches compensation off and changes the mode before the values go out:
    // shutter 1/100 as index 3, iris 8.0 as index 6 and gain 6 as index 3, all from the members
    // set above.
    EXPECT_EQ(received(), bytes({0x81, 0x01, 0x04, 0x3E, 0x03, 0xFF}) + bytes({0x81, 0x01, 0x04, 0x39, 0x03, 0xFF}) +
                              direct(0x4A, 0, 0, 3) + direct(0x4B, 0, 0, 6) + direct(0x4C, 0, 0, 3));
    EXPECT_EQ(CKestApp::GetRegInt("Camera", "AutoGain", -1, true), 0);
}

TEST_F(CameraPacketTest, AFailedWriteStoresNothing) {
    Open();
    // With the far end closed the write fails. The value must be stored after a successful send,
    // or the bar would show a zoom the camera does not have.
    closeMaster();
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 0);
    bar->SetZoom(300, false, false);
    EXPECT_EQ(bar->m_nZoom, 0);
    EXPECT_EQ(CKestApp::GetRegInt("Camera", "Zoom", -1, true), -1);
    EXPECT_EQ(script.asked().size(), 1u);
}

TEST(CameraTables, LookUpByMidpoints) {
    EXPECT_EQ(CCameraBar::IrisToIndex(10.5f), 4);
    EXPECT_EQ(CCameraBar::IrisToIndex(10.2f), 5);
    // An opening wider than the first entry's number allows, here 30.0 against 22.0, gives index 0
    // instead of an error.
    EXPECT_EQ(CCameraBar::IrisToIndex(30.0f), 0);
    EXPECT_EQ(CCameraBar::IrisToIndex(1.4f), 16);
    EXPECT_EQ(CCameraBar::ShutterToIndex(1.0f / 8000), 26);
    EXPECT_EQ(CCameraBar::ShutterToIndex(1.0f / 30), 0);
    EXPECT_EQ(CCameraBar::ShutterToIndex(1.0f / 60), 0);
    // Each entry must lead back to its own index, which would fail if two entries were equal or
    // the table were out of order.
    for (int i = 0; i < CCameraBar::kIrisCount; ++i) EXPECT_EQ(CCameraBar::IrisToIndex(CCameraBar::IndexToIris(i)), i);
    for (int i = 0; i < CCameraBar::kShutterCount; ++i)
        EXPECT_EQ(CCameraBar::ShutterToIndex(CCameraBar::IndexToShutter(i)), i);
}

// --- port set-up ---------------------------------------------------------------------

class CameraSetupTest : public ::testing::Test {
protected:
    // No bar is made here: its constructor reads the port and may ask questions, so each test
    // first prepares the settings and, where needed, the script.
    void SetUp() override {
        plat::ensureGuiApplication();
        clearSettings();
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        guard = std::make_unique<plat::ModalScript>();
        CKestApp::SetRegString("Camera", "Type", "Software", false);
    }
    void TearDown() override {
        guard.reset();
        plat::ModalScript::setFailureHandler(nullptr);
    }
    std::unique_ptr<plat::ModalScript> guard;
};

TEST_F(CameraSetupTest, PortNoneReadsTheValuesButSendsNothing) {
    CKestApp::SetRegString("Camera", "Port", "None", false);
    CKestApp::SetRegInt("Camera", "Zoom", 321, true);
    CKestApp::SetRegInt("Camera", "Iris", 5, true);
    CCameraBar bar;
    EXPECT_FALSE(bar.IsPortOpen());
    EXPECT_EQ(bar.m_nZoom, 321);
    // The stored 5 is an index into the iris table, not an f-number.
    EXPECT_FLOAT_EQ(bar.m_fIris, 9.6f);
    bar.SetZoom(10, false, true);
    // Without a port even a forced change is dropped, so the bar keeps showing the value it read.
    EXPECT_EQ(bar.m_nZoom, 321);
}

TEST_F(CameraSetupTest, AStoredIndexOutsideItsTableFallsBackToTheFirstEntry) {
    CKestApp::SetRegString("Camera", "Port", "None", false);
    CKestApp::SetRegInt("Camera", "Iris", 40, true);
    CKestApp::SetRegInt("Camera", "Shutter", -2, true);
    CCameraBar bar;
    // Neither 40 nor -2 may be used to index a table; both give entry 0.
    EXPECT_FLOAT_EQ(bar.m_fIris, 22.0f);
    EXPECT_FLOAT_EQ(bar.m_fShutter, 1.0f / 60);
}

TEST_F(CameraSetupTest, AHardwareCameraLeavesTheBarInactive) {
    CKestApp::SetRegString("Camera", "Type", "Hardware", false);
    CKestApp::SetRegInt("Camera", "Zoom", 321, true);
    CCameraBar bar;
    EXPECT_FALSE(bar.IsPortOpen());
    // The stored zoom of 321 is not even read, unlike with the port set to None, where the values
    // are still loaded.
    EXPECT_EQ(bar.m_nZoom, 0);
}

TEST_F(CameraSetupTest, AnUnknownPortAsksToRetryOnceThenGivesUp) {
    CKestApp::SetRegString("Camera", "Port", "COM7", false);
    plat::ModalScript script;
    // The script must be complete before the bar is made, since all four messages come from the
    // constructor: unknown port and the offer to retry, then unknown port again and the notice
    // that the camera is disabled.
    script.answerMessage(plat::id::Ok, CCameraBar::IDS_UNKNOWN_PORT)
        .answerMessage(plat::id::Retry, CCameraBar::IDS_PORT_FAILED_RETRY)
        .answerMessage(plat::id::Ok, CCameraBar::IDS_UNKNOWN_PORT)
        .answerMessage(plat::id::Ok, CCameraBar::IDS_PORT_FAILED_DISABLED);
    CCameraBar bar;
    EXPECT_TRUE(script.ok());
    EXPECT_FALSE(bar.IsPortOpen());
    EXPECT_EQ(bar.m_nFailures, 2);
}

TEST_F(CameraSetupTest, CancelAfterTheFirstFailureGivesUpAtOnce) {
    CKestApp::SetRegString("Camera", "Port", "LPT1", false);
    plat::ModalScript script;
    // After Cancel there is neither a second attempt nor the closing notice.
    script.answerMessage(plat::id::Ok, CCameraBar::IDS_UNKNOWN_PORT)
        .answerMessage(plat::id::Cancel, CCameraBar::IDS_PORT_FAILED_RETRY);
    CCameraBar bar;
    EXPECT_TRUE(script.ok());
    EXPECT_FALSE(bar.IsPortOpen());
}

// --- on the simulated station's camera --------------------------------------------------

class CameraStationTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        ASSERT_TRUE(Start({"-Embedding"}));
        // The bar belongs to the main frame and is borrowed here. It and the camera can be fetched
        // only once the application has started.
        bar = dynamic_cast<CCameraBar*>(app->m_pMainFrame->CameraControlBar());
        ASSERT_NE(bar, nullptr);
        camera = sim::simCamera();
        ASSERT_NE(camera, nullptr);
        // The user's changes are announced to the geometry partner.
        ASSERT_TRUE(partner.Start());
        plat::dde::poll(20);
    }
    CGeoPartner partner{CGeoPartner::Settings{}};
    CCameraBar* bar = nullptr;
    std::shared_ptr<sim::SimCamera> camera;
};

TEST_F(CameraStationTest, TheBarSetsUpTheCameraFromTheProfile) {
    EXPECT_TRUE(bar->IsPortOpen());
    EXPECT_TRUE(app->m_pMainFrame->CanShowCameraControl());
    // The simulated camera takes in the waiting packets when serviced; its state lags behind the
    // bar until then.
    camera->service();
    // A fresh profile: manual focus, automatic exposure.
    EXPECT_FALSE(camera->state().autofocus);
    EXPECT_EQ(camera->state().exposureMode, 0x00);
    EXPECT_TRUE(camera->state().exposureCompensation);
    EXPECT_EQ(bar->text(), "Camera Control");
    EXPECT_TRUE(bar->itemAs<plat::Slider>(CCameraBar::IDC_FOCUS)->isEnabled());
    // Automatic exposure leaves the iris to the camera, so its list is disabled while the
    // compensation offset stays available.
    EXPECT_FALSE(bar->itemAs<plat::ComboBox>(CCameraBar::IDC_IRIS)->isEnabled());
    EXPECT_TRUE(bar->itemAs<plat::ComboBox>(CCameraBar::IDC_OFFSET)->isEnabled());
}

TEST_F(CameraStationTest, TheUsersChoicesReachTheCamera) {
    bar->itemAs<plat::Slider>(CCameraBar::IDC_ZOOM)->userMove(700);
    camera->service();
    EXPECT_EQ(camera->state().zoom, 700);
    EXPECT_EQ(CKestApp::GetRegInt("Camera", "Zoom", -1, true), 700);
    // This has to come first, as gain and iris take effect in manual exposure.
    bar->itemAs<plat::Button>(CCameraBar::IDC_AUTOMATIC)->click();   // automatic off
    bar->itemAs<plat::ComboBox>(CCameraBar::IDC_GAIN)->chooseIndex(4);
    bar->itemAs<plat::ComboBox>(CCameraBar::IDC_IRIS)->chooseIndex(8);
    camera->service();
    EXPECT_EQ(camera->state().exposureMode, 0x03);
    EXPECT_EQ(camera->state().gain, 4);
    EXPECT_EQ(camera->state().iris, 8);
    // Entry 4 of the gain list stands for the value 9, and the member holds the value while the
    // camera gets the index.
    EXPECT_EQ(bar->m_nGain, 9);
    EXPECT_FLOAT_EQ(bar->m_fIris, 5.6f);
    bar->itemAs<plat::Button>(CCameraBar::IDC_AUTOFOCUS)->click();   // autofocus on
    camera->service();
    EXPECT_TRUE(camera->state().autofocus);
    EXPECT_FALSE(bar->itemAs<plat::Slider>(CCameraBar::IDC_FOCUS)->isEnabled());
    // Every change but the slider's told the partner.
    EXPECT_EQ(partner.Commands(), std::vector<std::string>(4, "ACQ_UPDATECAM"));
}

// The sliders send on page steps (from the stored position) and when the
// thumb is let go; line steps and the thumb on its way send nothing.
TEST_F(CameraStationTest, TheZoomSliderSendsOnPageStepsAndOnTheReleaseOnly) {
    auto* zoom = bar->itemAs<plat::Slider>(CCameraBar::IDC_ZOOM);
    ASSERT_NE(zoom, nullptr);
    // The camera acknowledges each packet and reports its completion.
    const auto answered = [&] {
        camera->service();
        // Two replies per packet mean that half the number of replies is the number of packets
        // taken in.
        return camera->packetsAnswered() / 2;
    };
    const int start = bar->m_nZoom;
    int before = answered();
    zoom->userKey(plat::key::Right);
    EXPECT_EQ(answered(), before);
    EXPECT_EQ(bar->m_nZoom, start);
    zoom->userKey(plat::key::PageUp);   // a page towards the top of the range
    EXPECT_EQ(answered(), before + 1);
    // The line step before it left the stored position alone, so the page counts from the start
    // value and the result is exactly one page higher.
    EXPECT_EQ(bar->m_nZoom, start + CCameraBar::kZoomPage);
    EXPECT_EQ(camera->state().zoom, start + CCameraBar::kZoomPage);
    zoom->userKey(plat::key::PageDown);
    EXPECT_EQ(bar->m_nZoom, start);
    // The page down sent a packet too, so the count is taken afresh before the thumb is moved.
    before = answered();
    zoom->userMove(700);
    EXPECT_EQ(answered(), before + 1);
    EXPECT_EQ(camera->state().zoom, 700);
    EXPECT_EQ(CKestApp::GetRegInt("Camera", "Zoom", -1, true), 700);
}

TEST_F(CameraStationTest, ASwitchedOffCameraGivesTheReadMessage) {
    // The camera goes off after the start, so the bar's set-up has succeeded and its port is open;
    // what fails is the focus-mode inquiry.
    camera->options().switchedOff = true;
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 0);
    bar->itemAs<plat::Button>(CCameraBar::IDC_AUTOFOCUS)->click();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_NE(script.asked()[0].text.find("make sure the camera is turned on"), std::string::npos);
    EXPECT_EQ(bar->m_bAutofocus, 0);
}

} // namespace
