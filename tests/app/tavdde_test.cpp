// The DDE link against the simulated geometry partner: the whole 3-D
// exchange with the partner program running as its own process, a partner
// that times out, records of the wrong size, an unterminated status text,
// registrations of other servers, and the link's own records.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "acquisition/video.h"
#include "app/support/doc_fixture.h"
#include "app/tavdde.h"
#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"
#include "simulator/geopartner.h"
#include "support/test_files.h"

extern char** environ;

namespace {

// A small grey test pattern as the live video.
class CPatternVideo : public CVideoImage {
public:
    void GetFrameSize(int& w, int& h) override { w = 64, h = 48; }
    void GrabGreyFrame(u8* buffer, int w, int h) override {
        for (int i = 0; i < w * h; ++i) buffer[i] = u8(i * 7);
    }
};

class CFakeCamera : public CDdeCamera {
public:
    Values GetValues() const override { return values; }
    bool GetAutoExposure() const override { return values.autoExposure; }
    void SetAutofocus(bool on, bool, bool) override { calls.push_back(std::string("autofocus ") + (on ? "1" : "0")); }
    void SetAutoExposure(bool on, bool, bool) override { calls.push_back(std::string("auto ") + (on ? "1" : "0")); }
    void SetExposure(int v, bool, bool) override { calls.push_back("exposure " + std::to_string(v)); }
    void SetGain(int v, bool, bool) override { calls.push_back("gain " + std::to_string(v)); }
    void SetIris(double v, bool, bool) override { calls.push_back("iris " + plat::formatC("%.1f", v)); }
    void StoreExposure(int v) override { calls.push_back("store exposure " + std::to_string(v)); }
    void StoreGainIris(int g, double f) override { calls.push_back("store " + std::to_string(g) + plat::formatC(" %.1f", f)); }
    Values values;
    std::vector<std::string> calls;
};

// The main window the notifications are posted to.
class CTestMainWnd : public plat::Window {
public:
    using plat::Window::addHandler;
};

std::string partnerPath() { return plat::programDirectory() + "../../src/simulator/tav_geopartner"; }

class DdeLink : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ModalScript::setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        // "GeoData.bin" goes to the remembered folder, where the file
        // dialogs start, not to the one the program runs in.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = tempPath("work-" + name);
        running = tempPath("running-" + name);
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(running);
        plat::setRememberedFolder([f = folder + "/"] { return f; });
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(running);
        mainWnd.create(nullptr, plat::Rect(0, 0, 100, 100), 0);
        for (u32 m = UM_DDE_GEOMETRY_READY; m <= UM_DDE_ERROR; ++m)
            mainWnd.addHandler(m, [this, m](plat::WParam, plat::LParam) {
                posted.push_back(m);
                link.OnNotification(m);
                return plat::LResult(0);
            });
        link.SetMainWindow(&mainWnd);
        link.SetLiveVideo(&video);
        link.SetCamera(&camera);
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        plat::Clock::setVirtual(false);
        std::filesystem::current_path(oldDir);
        plat::setRememberedFolder(nullptr);
    }
    // Starts the partner program and waits until its service is registered.
    void startPartner(std::vector<std::string> args) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<std::string> all = {partnerPath()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0) << argv[0];
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        char ready[6] = {};
        ASSERT_EQ(::read(out[0], ready, 6), 6);
        ::close(out[0]);
        EXPECT_EQ(std::string(ready, 5), "ready");
        plat::dde::poll(50);   // its registration notice
    }
    // Answers the progress dialog: the loop runs until the link stops waiting.
    void answerProgress(plat::ModalScript& script, bool cancel = false) {
        script.answerDialog(CDdeProgressDlg::IDD, [this, cancel](plat::Window&) {
            if (cancel) return plat::id::Cancel;
            plat::pumpUntil([this] { return !link.m_bWaiting; }, plat::Clock::fromMs(20000));
            return plat::id::Cancel;
        });
    }

    std::string folder;
    std::string running;
    std::filesystem::path oldDir;
    CTestMainWnd mainWnd;
    CTavDdeLink link;
    CPatternVideo video;
    CFakeCamera camera;
    std::vector<u32> posted;
    pid_t pid = -1;
};

TEST_F(DdeLink, WholeGeometryExchangeWithThePartnerProgram) {
    link.Init();
    ASSERT_EQ(link.m_bInitialized, 1);
    startPartner({"--geometry-steps", "5"});
    // The partner registered after the link: the link is connected already.
    EXPECT_NE(link.m_Conv, 0u);

    plat::ModalScript script;
    answerProgress(script);
    link.StartGeometryMeasurement();
    EXPECT_TRUE(script.ok());
    // Steps from the partner's record: geometry steps + 2.
    EXPECT_EQ(link.m_nSteps, 7);
    EXPECT_EQ(link.m_nStepCount, 5);
    EXPECT_EQ(link.m_bAborted, 0);
    EXPECT_EQ(link.m_bWaiting, 0);
    EXPECT_EQ(posted, std::vector<u32>{UM_DDE_GEOMETRY_READY});
    EXPECT_EQ(link.m_strProgressText, plat::loadString(6216));
    // The partner's 3-D data, unchanged, in the remembered folder.
    CGeoPartner::Settings s;
    EXPECT_EQ(readFile(folder + "/GeoData.bin"), CGeoPartner(s).GeometryData());
    EXPECT_FALSE(std::filesystem::exists(running + "/GeoData.bin"));

    // Calibration: the partner's announcement arrives as a posted message.
    posted.clear();
    link.StartSystemCalibration();
    plat::pumpEvents();
    EXPECT_EQ(posted, std::vector<u32>{UM_DDE_CALIBRATION_READY});
}

// A remembered folder stored without its trailing '/': the geometry file
// goes into it, not beside it under a joined name.
TEST_F(DdeLink, GeometryDataGoesIntoARememberedFolderNamedWithoutItsSlash) {
    plat::setRememberedFolder([f = folder] { return f; });
    link.Init();
    startPartner({"--geometry-bytes", "512"});
    plat::ModalScript script;
    answerProgress(script);
    link.StartGeometryMeasurement();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(readFile(folder + "/GeoData.bin").size(), 512u);
    EXPECT_FALSE(std::filesystem::exists(folder + "GeoData.bin"));
}

TEST_F(DdeLink, GeometryDataShorterThanItsHeaderIsRefused) {
    link.Init();
    startPartner({"--geometry-bytes", "511"});
    plat::ModalScript script;
    answerProgress(script);
    script.answerMessage(plat::id::Ok);
    link.StartGeometryMeasurement();
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[1].text.rfind("Error requesting DDE service:", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder + "/GeoData.bin"));
    // The failed fetch ended the wait; no stop command follows.
    EXPECT_EQ(link.m_bWaiting, 0);
    EXPECT_EQ(link.m_bAborted, 0);
}

TEST_F(DdeLink, GeometryDataOfJustItsHeaderIsWritten) {
    link.Init();
    startPartner({"--geometry-bytes", "512"});
    plat::ModalScript script;
    answerProgress(script);
    link.StartGeometryMeasurement();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(readFile(folder + "/GeoData.bin").size(), 512u);
}

// A disk that cannot take the partner's data: the geometry file's message,
// and the wait ends as after a file written.
TEST_F(DdeLink, GeometryDataTheDiskCannotTakeIsReported) {
    link.Init();
    startPartner({});
    plat::ModalScript script;
    answerProgress(script);
    script.answerMessage(plat::id::Ok);   // shown by its text, with the file's name
    WithFileSizeLimit(100, [&] { link.StartGeometryMeasurement(); });
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[1].text, plat::formatMessageId(6048, {"GeoData.bin"}));
    EXPECT_EQ(link.m_bWaiting, 0);
}

TEST_F(DdeLink, ImageAcquisitionAndCameraSettingsFromThePartner) {
    link.Init();
    startPartner({"--image-steps", "3"});
    plat::ModalScript script;
    answerProgress(script);
    link.StartImageAcquisition();
    EXPECT_EQ(link.m_nSteps, 3);
    EXPECT_EQ(link.m_nStepCount, 3);
    EXPECT_EQ(posted, std::vector<u32>{UM_DDE_IMAGE_READY});
    // The partner answers a camera update with ACQ_SETCAM: autofocus on,
    // exposure mode manual as the bar's: gain and iris are set.
    posted.clear();
    link.UpdateCamera();
    plat::pumpEvents();
    EXPECT_EQ(posted, std::vector<u32>{UM_DDE_SET_CAMERA});
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"autofocus 1", "gain 6", "iris 5.6"}));
    // The bar in automatic mode: the partner's manual values are stored and
    // the mode sent.
    camera.calls.clear();
    camera.values.autoExposure = true;
    link.ReceiveCameraSettings();
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"autofocus 1", "store 6 5.6", "auto 0"}));
    EXPECT_TRUE(script.ok());
}

// Values a setting can take but outside the ranges the info record
// announces reach the camera bar as the range's limits.
TEST_F(DdeLink, PartnerCameraValuesAreKeptInsideTheRanges) {
    link.Init();
    const struct {
        bool automatic;
        double exposure, gain, iris;
        std::vector<std::string> calls;
    } cases[] = {
        {false, 0.0, -100.0, 0.5, {"autofocus 1", "gain -3", "iris 1.4"}},
        {false, 0.0, 2e9, 1e300, {"autofocus 1", "gain 18", "iris 22.0"}},
        {true, 50.0, 0.0, 5.6, {"autofocus 1", "exposure 7"}},
        {true, -2e9, 0.0, 5.6, {"autofocus 1", "exposure -7"}},
    };
    for (const auto& c : cases) {
        CGeoPartner::Settings s;
        s.autoExposure = c.automatic;
        s.exposure = c.exposure;
        s.gain = c.gain;
        s.iris = c.iris;
        CGeoPartner partner(s);
        ASSERT_TRUE(partner.Start());
        plat::dde::poll(20);
        camera.calls.clear();
        camera.values.autoExposure = c.automatic;
        plat::ModalScript script;
        link.ReceiveCameraSettings();
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(camera.calls, c.calls) << c.exposure << " " << c.gain << " " << c.iris;
    }
}

TEST_F(DdeLink, CancelSendsTheStopCommand) {
    link.Init();
    CGeoPartner::Settings s;
    CGeoPartner partner(s);   // in this process: its commands can be read
    ASSERT_TRUE(partner.Start());
    plat::dde::poll(20);
    plat::ModalScript script;
    // The partner's announcement is still queued when the user cancels.
    answerProgress(script, true);
    link.StartGeometryMeasurement();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(partner.Commands(), (std::vector<std::string>{"ACQ_START3D", "ACQ_STOP3D"}));
    // The stop command went through: aborted is clear again.
    EXPECT_EQ(link.m_bAborted, 0);
}

TEST_F(DdeLink, PartnerThatTimesOutIsReported) {
    link.Init();
    startPartner({"--info-delay-ms", "3000"});
    plat::Clock::setVirtual(true, 0);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    link.ReportPartnerError();
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 1u);
    // A time-out is not among the names this operation knows.
    EXPECT_EQ(script.asked()[0].text, "Error requesting DDE service:  ");
    EXPECT_GE(plat::Clock::now(), plat::Clock::fromMs(10000));
}

// A partner that does not answer the info request of a geometry measurement
// ends the run with one message that names the time-out: no start command,
// no progress dialog.
TEST_F(DdeLink, APartnerThatDoesNotAnswerEndsTheRunWithOneMessage) {
    link.Init();
    startPartner({"--info-delay-ms", "30000"});
    plat::Clock::setVirtual(true, 0);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    link.StartGeometryMeasurement();
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "Error requesting DDE service:  DMLERR_DATAACKTIMEOUT");
    EXPECT_EQ(link.m_bAborted, 1);
    EXPECT_EQ(link.m_bWaiting, 0);
}

TEST_F(DdeLink, RecordOfTheWrongSizeIsIgnored) {
    link.Init();
    startPartner({"--info-size", "1257", "--geometry-steps", "9"});
    plat::ModalScript script;
    answerProgress(script);
    link.StartGeometryMeasurement();
    // Steps unchanged (0: the dialog's 16).
    EXPECT_EQ(link.m_nSteps, 0);
    // Camera settings need the exact record: refused with 6030.
    script.answerMessage(plat::id::Ok);
    link.ReceiveCameraSettings();
    EXPECT_TRUE(camera.calls.empty());
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(script.asked().back().text.rfind("Error requesting DDE service:", 0), 0u);
}

// Camera values that no setting can take (not a number, beyond an int) make
// the record a bad one: refused with its message, the camera untouched.
TEST_F(DdeLink, CameraRecordWithValuesOutOfRangeIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double gain, exposure, iris;
    } cases[] = {{"gain not a number", nan, 2.0, 5.6},   {"gain beyond an int", -3e9, 2.0, 5.6},
                 {"exposure huge", 6.0, 1e300, 5.6},      {"exposure infinite", 6.0, -inf, 5.6},
                 {"iris not a number", 6.0, 2.0, nan}};
    for (const auto& c : cases) {
        CGeoPartner::Settings s;
        s.gain = c.gain;
        s.exposure = c.exposure;
        s.iris = c.iris;
        CTavDdeLink fresh;   // a link and a partner of each case's own
        fresh.SetCamera(&camera);
        fresh.Init();
        CGeoPartner partner(s);
        ASSERT_TRUE(partner.Start()) << c.name;
        plat::dde::poll(20);
        camera.calls.clear();
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        fresh.ReceiveCameraSettings();
        EXPECT_TRUE(script.ok()) << c.name;
        EXPECT_TRUE(camera.calls.empty()) << c.name;
        ASSERT_EQ(script.asked().size(), 1u) << c.name;
        EXPECT_EQ(script.asked()[0].text, "Error requesting DDE service:  DMLERR_INVALIDPARAMETER") << c.name;
    }
}

TEST_F(DdeLink, PartnerStatusTextIsCutAtItsField) {
    link.Init();
    startPartner({"--unterminated", "--status", "7"});
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    link.ReportPartnerError();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "Error requesting DDE service:  " + std::string(256, 'E'));
}

TEST_F(DdeLink, OnlyThePartnersServiceIsConnectedAndTheOldConversationEnded) {
    link.Init();
    plat::dde::Instance other;
    other.initialize([](const plat::dde::Transaction& t) {
        return plat::dde::Answer{t.type == plat::dde::Xtyp::Connect ? 1u : 0u, std::nullopt};
    });
    ASSERT_TRUE(other.registerService("OTHER_SERVICE"));
    plat::dde::poll(20);
    EXPECT_EQ(link.m_Conv, 0u);   // an unrelated server takes nothing over

    CGeoPartner::Settings s;
    CGeoPartner first(s);
    ASSERT_TRUE(first.Start());
    plat::dde::poll(20);
    const plat::dde::Conv c1 = link.m_Conv;
    EXPECT_NE(c1, 0u);
    CGeoPartner second(s);
    ASSERT_TRUE(second.Start());
    plat::dde::poll(20);
    EXPECT_NE(link.m_Conv, 0u);
    EXPECT_NE(link.m_Conv, c1);
    // The new partner gets the commands.
    link.StartSystemCalibration();
    EXPECT_EQ(second.Commands(), std::vector<std::string>{"ACQ_STARTCAL"});
    EXPECT_TRUE(first.Commands().empty());
}

TEST_F(DdeLink, ExecuteStringsBecomeNotifications) {
    link.Init();
    plat::dde::Instance peer;
    peer.initialize([](const plat::dde::Transaction&) { return plat::dde::Answer{}; });
    const plat::dde::Conv c = peer.connect("TAV_SERVICE", "TAV_TOPIC");
    ASSERT_NE(c, 0u);
    const std::pair<const char*, u32> cases[] = {
        {"ACQ_READY3D", UM_DDE_GEOMETRY_READY}, {"ACQ_READYIMG", UM_DDE_IMAGE_READY},
        {"ACQ_READYCAL", UM_DDE_CALIBRATION_READY}, {"ACQ_READYCAM", UM_DDE_CAMERA_READY},
        {"ACQ_UNKNOWN", 0}};
    for (const auto& [command, message] : cases) {
        posted.clear();
        const std::string s = command;
        EXPECT_TRUE(peer.execute(c, plat::dde::Data(s.begin(), s.end() + 1), 1000)) << s;
        // Only the post is checked here: the handlers stay out of it.
        mainWnd.addHandler(message ? message : UM_DDE_GEOMETRY_READY, [this, message = message](plat::WParam, plat::LParam) {
            posted.push_back(message);
            return plat::LResult(0);
        });
        plat::pumpEvents();
        EXPECT_EQ(posted, message ? std::vector<u32>{message} : std::vector<u32>{}) << s;
    }
    // Another topic is not processed.
    const plat::dde::Conv wrong = peer.connect("TAV_SERVICE", "OTHER");
    ASSERT_NE(wrong, 0u);
    EXPECT_FALSE(peer.execute(wrong, plat::dde::Data{'A', 0}, 1000));
    // The info record and a snapshot of the live video.
    const auto info = peer.request(c, "I_ACQ_TAVINFO", plat::dde::kCfText, 1000);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size(), 1258u);
    const auto snap = peer.request(c, "I_ACQ_SNAP", plat::dde::kCfText, 1000);
    ASSERT_TRUE(snap);
    ASSERT_EQ(snap->size(), 512u + 64 * 48);
    EXPECT_EQ((*snap)[512 + 3], u8(21));
}

TEST_F(DdeLink, InfoRecordLayout) {
    link.Init();
    camera.values.zoom = 12;
    camera.values.gain = 6;
    camera.values.autofocus = true;
    const std::vector<u8> r = link.MakeInfoRecord();
    ASSERT_EQ(r.size(), 1258u);
    const auto u16at = [&](size_t at) { return unsigned(r[at] | (r[at + 1] << 8)); };
    const auto u32at = [&](size_t at) { return u16at(at) | (u16at(at + 2) << 16); };
    const auto dat = [&](size_t at) {
        double v;
        std::memcpy(&v, &r[at], 8);
        return v;
    };
    EXPECT_EQ(u16at(0), 0x4949u);
    EXPECT_EQ(u16at(2), 100u);
    EXPECT_EQ(u16at(4), 0x200u);
    EXPECT_EQ(r[6], 'K');
    EXPECT_EQ(u16at(8), 20100u);
    EXPECT_EQ(u16at(10), 746u);
    EXPECT_EQ(u16at(12), 5u);
    const unsigned items[6][4] = {{0x200, 1, 148, 2}, {0x2a0, 2, 258, 3}, {0x3ae, 3, 4, 4},
                                  {0x3be, 4, 4, 5},   {0x3ce, 5, 256, 6}, {0x4da, 6, 4, 0}};
    for (const auto& it : items) {
        EXPECT_EQ(u32at(it[0]), it[1]);
        EXPECT_EQ(u32at(it[0] + 4), it[2]);
        EXPECT_EQ(u32at(it[0] + 8), it[3]);
    }
    const double limits[6][3] = {{12, 0, 1023}, {0, 0, 1791}, {0, 0.0001, 1.0 / 60}, {0, 1.4, 22}, {6, -3, 18}, {0, -7, 7}};
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(dat(0x20c + size_t(i) * 24 + size_t(k) * 8), limits[i][k]) << i << k;
    EXPECT_EQ(u16at(0x29c), 1u);
    EXPECT_EQ(u16at(0x29e), 0u);
    EXPECT_EQ(u32at(0x3ba), plat::dde::processId());
    EXPECT_EQ(u16at(0x3ca), 1u);
    EXPECT_EQ(u16at(0x4e6), 0u);
    const unsigned date = u32at(22);
    EXPECT_GE(date >> 16, 2024u);
    EXPECT_LE((date >> 8) & 0xff, 12u);
}

TEST(DdeLinkNames, EachOperationKnowsItsOwnErrorNames) {
    using Op = CTavDdeLink::Op;
    EXPECT_EQ(CTavDdeLink::ErrorName(Op::Init, plat::dde::ErrSysError), "DMLERR_SYS_ERROR");
    EXPECT_EQ(CTavDdeLink::ErrorName(Op::Execute, plat::dde::ErrSysError), "");
    EXPECT_EQ(CTavDdeLink::ErrorName(Op::Execute, plat::dde::ErrExecAckTimeout), "DMLERR_EXECACKTIMEOUT");
    EXPECT_EQ(CTavDdeLink::ErrorName(Op::Receive, plat::dde::ErrDataAckTimeout), "");
    EXPECT_EQ(CTavDdeLink::ErrorName(Op::Callback, plat::dde::ErrNoConvEstablished), "DMLERR_NO_CONV_ESTABLISHED");
    // Record checks: exactly 1258 bytes, the link id and a status.
    std::vector<u8> r(1258, 0);
    r[2] = 100;
    EXPECT_TRUE(CTavDdeLink::IsInfoRecord(r));
    EXPECT_FALSE(CTavDdeLink::QualifiesWithStatus(r));
    r[0x2ac] = 1;
    EXPECT_TRUE(CTavDdeLink::QualifiesWithStatus(r));
    r[2] = 101;
    EXPECT_FALSE(CTavDdeLink::QualifiesWithStatus(r));
    EXPECT_FALSE(CTavDdeLink::IsInfoRecord(std::vector<u8>(1257)));
    EXPECT_FALSE(CTavDdeLink::IsInfoRecord(std::vector<u8>(1259)));
}

} // namespace
