// Start-up of the program on the simulated station: its order, the board
// factory, the single instance, devices that fail, and the hooks it installs.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/acq_msg_ids.h"
#include "acquisition/adcboard.h"
#include "acquisition/dacboard.h"
#include "acquisition/fungen.h"
#include "acquisition/hpfungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "app/appservices.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "common/adc.h"
#include "common/tav_sign.h"
#include "platform/ui/frame.h"
#include "platform/ui/menu.h"
#include "platform/system/instancelock.h"
#include "platform/ui/modal.h"
#include "simulator/rig.h"
#include "simulator/sim_instruments.h"
#include "simulator/sim_video.h"
#include "platform/devices/video.h"
#include "simulator/station.h"
#include "app/support/tavapp_bench.h"
#include "support/test_files.h"

namespace {

using StartupTest = TavAppTest;

TEST_F(StartupTest, RunsItsStepsInOrderAndOpensTheNamedFileBeforeTheBeamIsCentred) {
    const std::string file = TestDocumentFile("named.tst");
    // No answers are queued, since this start-up should not bring up a message box.
    plat::ModalScript script;
    ASSERT_TRUE(Start({file}));
    EXPECT_TRUE(script.ok());
    // Each text is the beginning of a trace entry. The space in "Open " keeps it apart from
    // "Opened named.tst", so the start of opening and its completion are checked as two steps.
    const std::vector<std::string> order = {"Station", "Palettes", "Hooks", "DocTemplates", "MainFrame",
                                            "CreateVibController", "CreateAdcBoard", "CreateLockIn", "AngleTable",
                                            "CreateDacBoard", "InitVideo", "DdeInit", "Open ", "Opened named.tst",
                                            "MoveBeamToImagePoint", "VibApply", "Seeded"};
    // Starts below the first valid index, so the first step may stand at 0. Other entries may lie
    // between the steps, as only their relative order counts.
    int last = -1;
    for (const std::string& step : order) {
        const int at = TraceIndex(step);
        ASSERT_GE(at, 0) << step;
        EXPECT_GT(at, last) << step << " out of order";
        last = at;
    }
    // The program is in presentation mode with every device, the beam at the
    // image centre and on the simulated scanner.
    EXPECT_FALSE(app->m_bAcquisitionMode);
    EXPECT_EQ(app->MeasureState, 0);
    ASSERT_NE(app->m_pVibController, nullptr);
    ASSERT_NE(app->m_pLockIn, nullptr);
    ASSERT_NE(app->m_pDacBoard, nullptr);
    EXPECT_EQ(app->m_pAdcBoard->m_nBoardType, CAdc::BOARD_PC430);
    EXPECT_TRUE(app->m_pAdcBoard->IsBoardPresent());
    const float centre[2] = {0.5f, 0.5f};
    double tx = 0, ty = 0;
    // The expected position is worked out the way the beam is driven: image point to tangents,
    // then tangents to scanner counts with the largest deflection of each axis.
    app->m_LiveVideo.ImagePointToTangents(centre, tx, ty);
    EXPECT_EQ(app->m_LiveVideo.m_nBeamX, CVideoImage::CountFromTangent(tx, app->m_LiveVideo.m_fMaxDeflectionX));
    EXPECT_EQ(app->m_LiveVideo.m_nBeamY, CVideoImage::CountFromTangent(ty, app->m_LiveVideo.m_fMaxDeflectionY));
}

TEST_F(StartupTest, WithoutAFileNamedNothingIsOpened) {
    ASSERT_TRUE(Start());
    // Without the trailing space the text covers both "Open " and "Opened".
    EXPECT_EQ(TraceIndex("Open"), -1);
    EXPECT_TRUE(app->m_pMainFrame->mdiChildren().empty());
}

TEST_F(StartupTest, AFileThatCannotBeOpenedEndsTheStartUp) {
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);   // the area-scan file's own complaint
    EXPECT_FALSE(Start({tempPath("missing.arz")}));
    // The file is opened before the beam is centred, so a failed opening must leave no trace of
    // the centring.
    EXPECT_EQ(TraceIndex("MoveBeamToImagePoint"), -1);
}

TEST_F(StartupTest, ASecondInstanceIsRefusedBeforeAnyWindow) {
    // The test holds the program's own lock and so plays the first instance. It has to keep it
    // until Start has returned.
    plat::InstanceLock other;
    ASSERT_TRUE(other.acquire(plat::InstanceLock::kTavInstance));
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_ALREADY_RUNNING);
    EXPECT_FALSE(Start());
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].flags, plat::mb::Ok);
    // Neither window nor devices may exist, because a second instance reaching for the hardware
    // would disturb the first.
    EXPECT_EQ(app->mainWindow(), nullptr);
    EXPECT_EQ(app->m_pVibController, nullptr);
}

// Failing to create the lock also ends the start-up, but with a message of its own, so the user is
// not told that the program is already running.
TEST_F(StartupTest, ALockFileThatCannotBeMadeIsNoSecondInstance) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // The text is copied because setenv may overwrite what getenv pointed to. Afterwards the old
    // pointer serves only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    // A runtime "folder" that is a file: no lock file can be made in it.
    const std::string notAFolder = tempPath("not-a-folder");
    writeFile(notAFolder, {1});
    setenv("XDG_RUNTIME_DIR", notAFolder.c_str(), 1);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_NO_MUTEX);
    const bool started = Start();
    // Restored before anything is checked, so later tests find the environment as it was. A
    // variable that was not set is removed, since an empty one is not the same.
    if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(started);
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(app->mainWindow(), nullptr);
}

TEST_F(StartupTest, TheLockIsHeldWhileTheProgramRuns) {
    ASSERT_TRUE(Start());
    plat::InstanceLock second;
    EXPECT_FALSE(second.acquire(plat::InstanceLock::kTavInstance));
    Stop();
    // The same object that was refused a moment ago now gets the lock, so Stop must have released
    // it.
    EXPECT_TRUE(second.acquire(plat::InstanceLock::kTavInstance));
}

struct BoardCase {
    // The board's name as it stands in the machine-wide settings.
    const char* board;
    int active;
    int type;
    // Whether the start-up has to complain about the name before going on.
    bool unknownMessage;
};

// googletest prints the parameter through this function. Without it a failure would show the raw
// bytes of the struct.
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.board << " active " << c.active; }

class BoardFactoryTest : public TavAppTest, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(BoardFactoryTest, MakesTheConfiguredBoard) {
    const BoardCase& c = GetParam();
    // Both settings have to be written before Start, because the board is made during the
    // start-up.
    SetMachine("Computer Hardware", "ADC_Board", c.board);
    SetMachine("Computer Hardware", "ADC_Active", c.active);
    plat::ModalScript script;
    if (c.unknownMessage) script.answerMessage(plat::id::Ok, IDS_UNKNOWN_BOARD);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(app->m_pAdcBoard->m_nBoardType, c.type);
    // The board object exists in every case, and BOARD_NONE is the one that reports no hardware.
    EXPECT_EQ(app->m_pAdcBoard->IsBoardPresent() != 0, c.type != CAdc::BOARD_NONE);
    // Channel B, the vibrometer's, is calibrated in m/s per volt.
    EXPECT_DOUBLE_EQ(app->m_pAdcBoard->m_calib.m_dFactorB, app->VibRange() * 0.001);
    // The generator takes its live settings from the very board object that was made, so replacing
    // the board would mean updating this pointer too.
    EXPECT_EQ(CFunGen::GetLiveSettings(), app->m_pAdcBoard);
}

// The active flag comes before the name: "xyz" brings up the message when active is 1, but passes
// silently as BOARD_NONE when it is 0.
INSTANTIATE_TEST_SUITE_P(Boards, BoardFactoryTest,
                         ::testing::Values(BoardCase{"AD_None", 1, CAdc::BOARD_NONE, false},
                                           BoardCase{"AD_PC430_P2_1", 0, CAdc::BOARD_NONE, false},
                                           BoardCase{"AD_PC430_P2_1", 1, CAdc::BOARD_PC430, false},
                                           BoardCase{"AD_XR470", 1, CAdc::BOARD_XR470, false},
                                           BoardCase{"xyz", 1, CAdc::BOARD_NONE, true},
                                           BoardCase{"xyz", 0, CAdc::BOARD_NONE, false}));

using FailingDeviceTest = TavAppTest;

TEST_F(FailingDeviceTest, ABoardThatFailsShowsItsMessageAndTheProgramRunsOnTheBoardWithoutHardware) {
    SetMachine("Simulator\\PC430", "Fault", "missing");
    plat::ModalScript script;
    // Any text is accepted here, and the count below makes sure that it is the only box.
    script.answerMessage(plat::id::Ok);
    ASSERT_TRUE(Start());
    EXPECT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(app->m_pAdcBoard->m_nBoardType, CAdc::BOARD_NONE);
    // "Seeded" is the last step of the start-up, so reaching it shows that the rest ran without
    // the board.
    EXPECT_GE(TraceIndex("Seeded"), 0);
    // Acquisition cannot be entered without a board.
    plat::CmdUI ui(ID_VIEW_ACQUISITION);
    // Asks for the command's state through the normal routing, without entering acquisition.
    app->routeCommand(ID_VIEW_ACQUISITION, &ui);
    EXPECT_FALSE(ui.enabled());
}

struct SilentVibrometerCase {
    int startAnyway;   // the answer to "start the application anyway?"
    // What Start has to return for that answer.
    bool started;
};

void PrintTo(const SilentVibrometerCase& c, std::ostream* os) { *os << (c.started ? "Yes" : "No"); }

class SilentVibrometerTest : public TavAppTest, public ::testing::WithParamInterface<SilentVibrometerCase> {};

// Four boxes come in a fixed order: the bus's report, the offer to try again, the notice of giving
// up and the final question. Just the last answer differs between the cases.
TEST_P(SilentVibrometerTest, OnlyNoToStartingAnywayEndsTheStartUp) {
    SetMachine("Simulator\\VibController", "Fault", "off");
    plat::ModalScript script;
    // The bus reports the silent instrument; no second attempt.
    script.answerMessage(plat::id::Cancel)
        .answerMessage(plat::id::Cancel, msgid::kVibrometerInitFailed)
        .answerMessage(plat::id::Ok, msgid::kVibrometerGiveUp)
        .answerMessage(GetParam().startAnyway, msgid::kVibrometerStartAnyway);
    EXPECT_EQ(Start(), GetParam().started);
    EXPECT_TRUE(script.ok());
    // The bus's OK box, then OK and Cancel, and the Yes/No question: plain boxes.
    ASSERT_EQ(script.asked().size(), 4u);
    EXPECT_EQ(script.asked()[0].flags, plat::mb::Ok);
    EXPECT_EQ(script.asked()[1].flags, plat::mb::OkCancel);
    EXPECT_EQ(script.asked()[3].flags, plat::mb::YesNo);
    // The A/D board is made right after the vibrometer step, so its trace entry tells whether the
    // start-up went on.
    EXPECT_EQ(TraceIndex("CreateAdcBoard") >= 0, GetParam().started);
    EXPECT_EQ(TraceIndex("Seeded") >= 0, GetParam().started);
}

INSTANTIATE_TEST_SUITE_P(Answers, SilentVibrometerTest,
                         ::testing::Values(SilentVibrometerCase{plat::id::Yes, true},
                                           SilentVibrometerCase{plat::id::No, false}));

// Every other device that fails ends the start-up after its message: the
// program would otherwise run on without it, keep none of the settings the
// user confirms (they are saved only with every device there) and scan the
// one spot the beam rests on without the D/A board.
struct EndingDeviceCase {
    // Used as the test's name by the generator below, so it may hold no spaces or punctuation.
    const char* name;
    const char* section;   // the simulated device's machine-wide section
    const char* fault;
    // The messages shown, in order: the answer and the string id (0: any).
    std::vector<std::pair<int, int>> messages;
    const char* notReached;   // the first start-up step that must not run
};

void PrintTo(const EndingDeviceCase& c, std::ostream* os) { *os << c.name; }

class EndingDeviceTest : public TavAppTest, public ::testing::WithParamInterface<EndingDeviceCase> {};

TEST_P(EndingDeviceTest, ShowsItsMessageAndEndsTheStartUp) {
    const EndingDeviceCase& c = GetParam();
    SetMachine(c.section, "Fault", c.fault);
    plat::ModalScript script;
    // An id of 0 selects the overload that accepts any text, as for the messages that come from
    // the bus or a board.
    for (const auto& [answer, id] : c.messages) id ? script.answerMessage(answer, id) : script.answerMessage(answer);
    EXPECT_FALSE(Start());
    EXPECT_TRUE(script.ok());
    // The exact number of boxes, so that no further question such as starting anyway slips in.
    EXPECT_EQ(script.asked().size(), c.messages.size());
    // The step that follows the failing device must be missing from the trace, which shows that
    // the start-up ended there and not somewhere later.
    EXPECT_EQ(TraceIndex(c.notReached), -1) << c.notReached;
    EXPECT_EQ(TraceIndex("Seeded"), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, EndingDeviceTest,
    ::testing::Values(
        // No range read back: "Could not get range information", and no board is made.
        EndingDeviceCase{"VibrometerWithoutRanges", "Simulator\\VibController", "mismatch",
                         {{plat::id::Ok, msgid::kVibrometerNoRanges}}, "CreateAdcBoard"},
        // The bus reports the silent instrument, then the start-up its own text.
        EndingDeviceCase{"LockInOff", "Simulator\\LockIn", "off",
                         {{plat::id::Cancel, 0}, {plat::id::Ok, IDS_LOCKIN_INIT_FAILED}}, "AngleTable"},
        EndingDeviceCase{"DacBoardMissing", "Simulator\\DAC", "missing", {{plat::id::Ok, 0}}, "InitVideo"}),
    [](const ::testing::TestParamInfo<EndingDeviceCase>& info) { return std::string(info.param.name); });

// The range is in millivolts: 25 gives 1.414214 * 0.025 * 10 = 0.353553, and 1000 gives 1.414214 *
// 1 * 10 = 14.142136.
TEST(LockInFullScaleTest, IsRootTwoTimesTheRangeInVoltsTimesTen) {
    EXPECT_NEAR(CTavApp::LockInFullScale(25), 0.353553, 1e-6);
    EXPECT_NEAR(CTavApp::LockInFullScale(1000), 14.142136, 1e-6);
}

// The amplifier measures the vibrometer's output, so its calibration has to match the range that
// the controller holds after the start-up.
TEST_F(StartupTest, TheLockInIsCalibratedForTheVibrometerRange) {
    ASSERT_TRUE(Start());
    EXPECT_DOUBLE_EQ(app->m_pLockIn->m_dCalibration, CTavApp::LockInFullScale(app->m_pVibController->m_nRange));
}

struct MainDirCase {
    // A null pointer means that the setting is not written at all.
    const char* text;
    bool x;
};

// Streaming a null char pointer is undefined, so the missing text gets a word of its own.
void PrintTo(const MainDirCase& c, std::ostream* os) { *os << (c.text ? c.text : "none"); }

class MainDirTest : public TavAppTest, public ::testing::WithParamInterface<MainDirCase> {};

// The comparison is exact: a lower-case x, another letter and a missing setting all mean Y.
TEST_P(MainDirTest, OnlyAnUpperCaseXMeansX) {
    if (GetParam().text) SetMachine("Software Settings", "Scanner_MainDir", GetParam().text);
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->m_bMainDirX, GetParam().x);
}

INSTANTIATE_TEST_SUITE_P(Texts, MainDirTest,
                         ::testing::Values(MainDirCase{"X", true}, MainDirCase{"x", false}, MainDirCase{"Y", false},
                                           MainDirCase{nullptr, false}));

TEST(CommandLineTest, TheFirstNameIsTheFileAndEmbeddingTurnsTheSplashOff) {
    const CTavCommandLine plain = CTavCommandLine::Parse({});
    EXPECT_TRUE(plain.showSplash);
    EXPECT_TRUE(plain.fileToOpen.empty());
    // The second name is ignored, not opened as well.
    const CTavCommandLine named = CTavCommandLine::Parse({"/data/a.arz", "b.arz"});
    EXPECT_EQ(named.fileToOpen, "/data/a.arz");
    // The switch is recognised with a dash here and with a slash in the next check.
    EXPECT_FALSE(CTavCommandLine::Parse({"-Embedding"}).showSplash);
    EXPECT_FALSE(CTavCommandLine::Parse({"/Automation"}).showSplash);
}

// --- the hooks at work -----------------------------------------------------------

using HooksTest = TavAppTest;

TEST_F(HooksTest, TheBeamMovesAndItsAnglesReachTheBeamDisplay) {
    ASSERT_TRUE(Start());
    app->StepBeam(4, 1);   // the centre of the scanner range
    EXPECT_EQ(app->m_LiveVideo.m_nBeamX, 0);
    EXPECT_EQ(app->m_LiveVideo.m_nBeamY, 0);
    EXPECT_FLOAT_EQ(app->m_pMainFrame->BeamAngles()[0], 0.0f);
    EXPECT_FLOAT_EQ(app->m_pMainFrame->BeamAngles()[1], 0.0f);
    app->StepBeam(5, 10);
    // The bitwise OR is zero only if both axes are, so a move on either axis is enough.
    EXPECT_NE(sim::rig().beamX() | sim::rig().beamY(), 0);
    float angles[2];
    app->m_LiveVideo.GetBeamAngles(angles);
    EXPECT_FLOAT_EQ(app->m_pMainFrame->BeamAngles()[0], angles[0]);
    EXPECT_FLOAT_EQ(app->m_pMainFrame->BeamAngles()[1], angles[1]);
    // The sum of squares is nonzero as soon as one angle is. Without this check, two displays
    // stuck at zero would pass as equal.
    EXPECT_NE(angles[0] * angles[0] + angles[1] * angles[1], 0.0f);
}

// The filter settings stay the same for both calls of Apply. Only the mode flag changes, and it
// overrides them: the instrument's code goes from 7 to 0.
TEST_F(HooksTest, LockInModeOpensTheVibrometersFilter) {
    ASSERT_TRUE(Start());
    auto vib = sim::simVibController();
    ASSERT_NE(vib, nullptr);
    app->m_pVibController->m_nFilterMode = CVibController::FILTER_ANTIALIAS;
    app->m_pVibController->m_fFilterFrequency = 2800.0f;
    app->m_pVibController->Apply();
    EXPECT_EQ(vib->filterCode(), 7);
    app->m_bLockInMode = true;
    // Setting the flag sends nothing by itself. The instrument follows at the next Apply.
    app->m_pVibController->Apply();
    EXPECT_EQ(vib->filterCode(), 0);
}

TEST_F(HooksTest, AMultiSineUploadShowsItsProgress) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app->CreateGenerator());
    ASSERT_TRUE(app->m_pFunGen->IsAvailable());
    // A fixed seed makes the random waveform the same in every run.
    CHPFunGen::SetRandomSeed(7);
    app->m_pFunGen->m_nWaveform = CFunGen::WAVE_PSEUDO_RANDOM;
    app->m_pFunGen->m_bOutputOn = 1;
    // The lines have to be computed before Apply, which builds and uploads the waveform from them.
    app->m_pFunGen->ComputeSweepLines();
    app->m_pFunGen->Apply();
    // The trailing space keeps this search from finding "ProgressClosed" instead.
    const int opened = TraceIndex("Progress ");
    const int closed = TraceIndex("ProgressClosed ");
    ASSERT_GE(opened, 0);
    ASSERT_GT(closed, opened);
    EXPECT_NE(app->Trace()[std::size_t(closed)], "ProgressClosed 0");
}

// The documents go through a global service pointer, which must be the running application and
// hand out its own device objects, not copies.
TEST_F(HooksTest, TheDocumentsReachTheLiveDevicesThroughTheApplication) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(GetAppServices(), app.get());
    EXPECT_EQ(GetAppServices()->GetLiveAdc(), app->m_pAdcBoard);
    EXPECT_EQ(GetAppServices()->GetLiveVibController(), app->m_pVibController);
    Stop();
    // Both globals have to be cleared with the application, otherwise they would point to objects
    // that no longer exist.
    EXPECT_EQ(GetAppServices(), nullptr);
    EXPECT_EQ(CFunGen::GetLiveSettings(), nullptr);
}

TEST_F(HooksTest, RealisingAPaletteRepaintsTheMainWindow) {
    ASSERT_TRUE(Start({"-Embedding"}));
    // Empties the update region first, so that what is found in it later can only come from
    // realising the palette.
    app->m_pMainFrame->validate();
    ASSERT_TRUE(app->m_pMainFrame->updateRect().isEmpty());
    app->Palettes().Realize();
    EXPECT_FALSE(app->m_pMainFrame->updateRect().isEmpty());
}

TEST_F(HooksTest, ExitSwitchesTheGeneratorOffAndClosesTheVideo) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app->CreateGenerator());
    auto gen = sim::simGenerator();
    ASSERT_NE(gen, nullptr);
    // The cast reaches the simulator's own interface and gives null if another video library is
    // installed.
    auto* video = dynamic_cast<sim::SimVideo*>(&plat::videoLibrary());
    ASSERT_NE(video, nullptr);
    // A sine playing, the video board open.
    app->m_pFunGen->m_nWaveform = CFunGen::WAVE_SINE;
    app->m_pFunGen->m_dAmplitude = 1.0;
    app->m_pFunGen->m_bOutputOn = 1;
    ASSERT_TRUE(app->m_pFunGen->Apply());
    // The sine has to be playing before the exit, otherwise the flat waveform at the end would
    // prove nothing.
    ASSERT_EQ(gen->function(), sim::SimHp33120a::Function::Sine);
    // The board is opened only if the start-up has not left it open already.
    ASSERT_TRUE(video->isOpen() || video->openBoard());
    // The window is destroyed and exitInstance called by hand, so that the application object is
    // still there to be examined afterwards.
    app->m_pMainFrame->destroy();
    app->exitInstance();
    EXPECT_EQ(app->m_pFunGen, nullptr);
    EXPECT_GE(TraceIndex("ExitInstance"), 0);
    // The generator plays a flat waveform: nothing reaches the shaker.
    EXPECT_EQ(gen->function(), sim::SimHp33120a::Function::User);
    const std::vector<short>& played = gen->playedPoints();
    // An empty list would let the loop below pass without checking a single point.
    ASSERT_FALSE(played.empty());
    for (short p : played) EXPECT_EQ(p, 0);
    EXPECT_FALSE(video->isOpen());
}

} // namespace

namespace {

TEST_F(HooksTest, TheSignalMenusAreTheActiveWindowsMenuElseTheMainFrames) {
    ASSERT_TRUE(Start({"-Embedding"}));
    // A window whose menu holds the signal popups, as the area windows' do.
    auto* child = new plat::MdiChild;
    ASSERT_TRUE(child->createChild(app->m_pMainFrame, "area"));
    child->setMenu(plat::Menu::fromDefinition(
        {plat::MenuDef{"&Display", 0, {plat::MenuDef{"&Domain", 0, {plat::MenuDef{"x", CSignalSelection::kDomainBase}}}}}}));
    // The window has to be active before the selection is initialised, because its menu is then
    // the one that gets filled.
    child->activate();
    CAdc settings;
    CSignalSelection selection;
    selection.Init(&settings, 0, true, true, false, true);
    // Menus are reached by position: the first popup is Display, and the first popup inside it is
    // Domain.
    plat::Menu* domain = child->menu()->subMenu(0)->subMenu(0);
    ASSERT_NE(domain, nullptr);
    // The selection filled the window's domain popup with its domains.
    EXPECT_EQ(domain->itemId(0), CSignalSelection::kDomainBase);
    // The popup was defined with the single item "x" under the same id, so the id alone proves
    // nothing. A second item shows that the selection really filled it.
    EXPECT_GE(domain->itemCount(), 2);
    // The window was made with new and is ended through destroy, while the main frame it belongs
    // to still exists.
    child->destroy();
}

} // namespace
