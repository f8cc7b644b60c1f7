// The application's commands: their update rules, the generator switch, the
// acquisition settings around a running measurement, shell requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "acquisition/adcboard.h"
#include "acquisition/fungen.h"
#include "app/leaveacq.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/tavapp_bench.h"
#include "app/wiring.h"
#include "common/window.h"
#include "platform/base/error.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/command_ids.h"
#include "platform/base/text.h"
#include "platform/ui/modal.h"

namespace {

// Starts the program for each test and puts the acquisition sheet's hook back afterwards, because
// several tests replace it with a lambda of their own.
class CommandsTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        ASSERT_TRUE(Start({"-Embedding"}));
        // Set by hand, as no test here aligns the scanner.
        app->m_LiveVideo.m_bTransformValid = 1;
        savedSheet = wiring::RunAcquisitionSheet;
    }
    void TearDown() override {
        // The hook is global and may still hold a lambda that refers to locals of the finished
        // test, so it is replaced before the program is stopped.
        wiring::RunAcquisitionSheet = savedSheet;
        TavAppTest::TearDown();
    }
    // Routing a command together with a CmdUI asks for its state instead of carrying it out. Each
    // call uses a fresh object, so no mark from an earlier query remains.
    plat::CmdUI Update(u32 id) {
        plat::CmdUI ui(id);
        app->routeCommand(id, &ui);
        return ui;
    }
    std::function<bool(int&)> savedSheet;
};

// One row of the update rules: the state to bring the program into, the command, and whether it
// must then be enabled. The state is a word that the test below compares, so a misspelt one would
// silently mean plain acquisition.
struct UpdateCase {
    const char* state;
    u32 command;
    bool enabled;
};

// GoogleTest finds this by argument type and uses it to name the case in a failure, in place of
// the raw bytes of the struct.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.state << " 0x" << std::hex << c.command; }

class UpdateRulesTest : public CommandsTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateRulesTest, EnableTheCommandWhereItApplies) {
    const std::string state = GetParam().state;
    // Every state but presentation begins with acquisition; "acquisition" itself matches none of
    // the branches below.
    if (state != "presentation") app->OnViewAcquisition();
    if (state == "lock-in") {
        plat::ModalScript script;
        // Going from acquisition to lock-in acquisition asks whether to leave the current mode;
        // without this answer the question would be an unexpected message box.
        script.answerMessage(plat::id::Yes, IDS_LEAVE_ACQUISITION);
        app->OnViewLockInAcquisition();
    }
    // Both states are only flags set by hand. No measurement or scan runs, so the row tests the
    // update rule alone.
    if (state == "running") app->m_bRunning = true;
    if (state == "scanning") app->MeasureState = 2;
    EXPECT_EQ(Update(GetParam().command).enabled(), GetParam().enabled) << state << " " << GetParam().command;
}

// The rows mostly set a state in which a command applies against one in which it doesn't. The
// generator command, for example, is enabled in plain acquisition but not while scanning, in
// lock-in mode or in presentation.
INSTANTIATE_TEST_SUITE_P(
    Commands, UpdateRulesTest,
    ::testing::Values(UpdateCase{"presentation", plat::cmd::FileOpen, true},
                      UpdateCase{"acquisition", plat::cmd::FileOpen, false},
                      UpdateCase{"presentation", ID_VIEW_NEW_ANALYZER, false},
                      UpdateCase{"acquisition", ID_VIEW_NEW_ANALYZER, true},
                      UpdateCase{"lock-in", ID_VIEW_NEW_ANALYZER, false},
                      UpdateCase{"presentation", ID_GEO_GEOMETRY_DATA, false},
                      UpdateCase{"acquisition", ID_GEO_GEOMETRY_DATA, true},
                      UpdateCase{"running", ID_GEO_CALIBRATE_CAMERA, false},
                      UpdateCase{"acquisition", ID_ACQUISITION_SETTINGS, true},
                      UpdateCase{"scanning", ID_ACQUISITION_SETTINGS, false},
                      UpdateCase{"acquisition", ID_GENERATOR_ON, true},
                      UpdateCase{"scanning", ID_GENERATOR_ON, false},
                      UpdateCase{"lock-in", ID_GENERATOR_ON, false},
                      UpdateCase{"presentation", ID_GENERATOR_ON, false},
                      UpdateCase{"presentation", ID_VIEW_LOCKIN_STATUS, false},
                      UpdateCase{"acquisition", ID_VIEW_LOCKIN_STATUS, false},
                      UpdateCase{"lock-in", ID_VIEW_LOCKIN_STATUS, true},
                      UpdateCase{"presentation", ID_VIEW_ACQUISITION, true},
                      UpdateCase{"running", ID_VIEW_PRESENTATION, false},
                      UpdateCase{"presentation", ID_SETUP_SCANNING_AREA, false},
                      UpdateCase{"acquisition", ID_SETUP_SCANNING_AREA, true},
                      UpdateCase{"running", ID_SETUP_ALIGN_COORDINATES, false}));

TEST_F(CommandsTest, TheModeCommandsCarryTheirRadioMarks) {
    EXPECT_EQ(Update(ID_VIEW_PRESENTATION).check(), 1);
    EXPECT_EQ(Update(ID_VIEW_ACQUISITION).check(), 0);
    // The marks are read before and after the switch, so a mark that is fixed on either command
    // can't pass.
    app->OnViewAcquisition();
    EXPECT_EQ(Update(ID_VIEW_PRESENTATION).check(), 0);
    EXPECT_EQ(Update(ID_VIEW_ACQUISITION).check(), 1);
    EXPECT_TRUE(Update(ID_VIEW_ACQUISITION).radio());
    app->OnSetupScanningArea();
    EXPECT_EQ(Update(ID_SETUP_SCANNING_AREA).check(), 1);
}

TEST_F(CommandsTest, OpeningIsIgnoredInAcquisition) {
    app->OnViewAcquisition();
    plat::ModalScript script;   // no file dialog may come
    // The command is sent the way a menu would send it, and false means that it was not carried
    // out. The empty list of questions then shows that no dialog was opened on the way.
    EXPECT_FALSE(plat::executeCommand(*app, plat::cmd::FileOpen));
    EXPECT_TRUE(script.asked().empty());
}

TEST_F(CommandsTest, F6InPresentationLeavesTheGeneratorAsItIs) {
    ASSERT_NE(app->m_pFunGen, nullptr);
    // Compared with its earlier value, so the test doesn't depend on the state in which start-up
    // leaves the generator.
    const int before = app->m_pFunGen->m_bOutputOn;
    EXPECT_FALSE(plat::executeCommand(*app, ID_GENERATOR_ON));
    EXPECT_EQ(app->m_pFunGen->m_bOutputOn, before);
}

// A generator and window set-up, and whether switching on must bring up the question about
// rectangle windows.
struct GeneratorCase {
    int waveform;
    int window;
    bool fastScan;
    bool asks;
};

void PrintTo(const GeneratorCase& c, std::ostream* os) {
    *os << "waveform " << c.waveform << " window " << c.window << (c.fastScan ? " fast" : "");
}

class GeneratorOnTest : public CommandsTest, public ::testing::WithParamInterface<GeneratorCase> {};

TEST_P(GeneratorOnTest, AsksForRectangleWindowsOnlyForMultiSinesWithOtherWindows) {
    const GeneratorCase& c = GetParam();
    app->OnViewAcquisition();
    app->m_pFunGen->m_nWaveform = c.waveform;
    // OnGeneratorOn toggles, so the output must be off for the first call to switch it on.
    app->m_pFunGen->m_bOutputOn = 0;
    app->m_pAdcBoard->m_windowA.SetType(c.window, 512);
    app->m_pAdcBoard->m_windowB.SetType(c.window, 512);
    app->m_pAdcBoard->m_fastScan.m_bOn = c.fastScan;
    plat::ModalScript script;
    // Given only where a question is expected. In the other rows an unexpected box finds no
    // answer, and in these rows ok() also fails if the question never comes.
    if (c.asks) script.answerMessage(plat::id::Yes);   // the question of 6059, formatted
    app->OnGeneratorOn();
    EXPECT_TRUE(script.ok());
    if (c.asks) {
        EXPECT_NE(script.asked().at(0).text.find("'Rectangle' window"), std::string::npos);
    }
    EXPECT_EQ(app->m_pFunGen->m_bOutputOn, 1);
    if (c.asks) {
        // Yes changes the windows of both channels, not just the first.
        EXPECT_EQ(app->m_pAdcBoard->m_windowA.GetType(), CFftWindow::kRectangle);
        EXPECT_EQ(app->m_pAdcBoard->m_windowB.GetType(), CFftWindow::kRectangle);
    }
    // Switching off never asks.
    plat::ModalScript off;
    // The same command again switches off. It runs under a second script, whose list of questions
    // starts empty.
    app->OnGeneratorOn();
    EXPECT_EQ(app->m_pFunGen->m_bOutputOn, 0);
    EXPECT_TRUE(off.asked().empty());
}

// The last row repeats the first with fast scan on and expects no question; the third shows that
// windows which are already rectangular raise none, and the fourth that a sine doesn't either.
INSTANTIATE_TEST_SUITE_P(Waveforms, GeneratorOnTest,
                         ::testing::Values(GeneratorCase{CFunGen::WAVE_PERIODIC_CHIRP, CFftWindow::kHanning, false, true},
                                           GeneratorCase{CFunGen::WAVE_PSEUDO_RANDOM, CFftWindow::kFlatTop, false, true},
                                           GeneratorCase{CFunGen::WAVE_PSEUDO_RANDOM, CFftWindow::kRectangle, false, false},
                                           GeneratorCase{CFunGen::WAVE_SINE, CFftWindow::kHanning, false, false},
                                           GeneratorCase{CFunGen::WAVE_PERIODIC_CHIRP, CFftWindow::kHanning, true, false}));

TEST_F(CommandsTest, TheRectangleQuestionNamesTheWaveformAndNoKeepsTheWindows) {
    app->OnViewAcquisition();
    app->m_pFunGen->m_nWaveform = CFunGen::WAVE_PERIODIC_CHIRP;
    app->m_pAdcBoard->m_windowA.SetType(CFftWindow::kHanning, 512);
    plat::ModalScript script;
    script.answerMessage(plat::id::No);
    app->OnGeneratorOn();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_NE(script.asked()[0].text.find("Periodic chirp"), std::string::npos);
    // No refuses only the change of windows; the generator is switched on all the same.
    EXPECT_EQ(app->m_pAdcBoard->m_windowA.GetType(), CFftWindow::kHanning);
    EXPECT_EQ(app->m_pFunGen->m_bOutputOn, 1);
}

// Runs all four pairs of OK or Cancel with a continuous or single measurement, using a hook in
// place of the sheet that records whether the measurement still ran while it was open.
TEST_F(CommandsTest, SettingsStopARunningMeasurementAndRestartItOnOkAndCancel) {
    app->OnViewAcquisition();
    const struct {
        bool ok, continuous;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        // Starts as true, so a sheet that is never opened fails the check below.
        bool runningInSheet = true;
        wiring::RunAcquisitionSheet = [&](int& page) {
            runningInSheet = app->m_bRunning;
            // The sheet hands its last page back through the reference, and it must be remembered
            // after Cancel too.
            page = 3;
            return c.ok;
        };
        c.continuous ? app->OnStartMeasurement() : app->OnSingleShot();
        ASSERT_TRUE(app->m_bRunning);
        // Set in every round, so that the check below can tell OK, which clears it, from Cancel,
        // which keeps it.
        app->m_bScanFinished = true;
        // Earlier rounds have left their own "Stop" entries, so only entries added from here on
        // count.
        const size_t traced = app->Trace().size();
        app->OnAcquisitionSettings();
        const std::string what = std::string(c.ok ? "OK" : "Cancel") + (c.continuous ? ", continuous" : ", single");
        // Stopped while the sheet was open, running again afterwards in its own kind.
        EXPECT_FALSE(runningInSheet) << what;
        EXPECT_NE(std::find(app->Trace().begin() + i64(traced), app->Trace().end(), "Stop"), app->Trace().end()) << what;
        EXPECT_TRUE(app->m_bRunning) << what;
        EXPECT_EQ(app->m_bContinuous, c.continuous) << what;
        EXPECT_EQ(app->m_nAcqSheetPage, 3) << what;
        // Continue and Remeasure are no longer offered after new settings.
        EXPECT_EQ(app->m_bScanFinished, !c.ok) << what;
        // Leaves the program stopped, so the next round's start command begins from rest.
        app->OnStopMeasurement();
    }
}

TEST_F(CommandsTest, SettingsThatFailHalfWayAreCompletedAndNothingRestarts) {
    app->OnViewAcquisition();
    // Stands for a sheet that changes the line count and then fails, leaving the board's settings
    // and buffers out of step.
    wiring::RunAcquisitionSheet = [this](int&) -> bool {
        // A page applied a new line count, then the next one failed.
        app->m_pAdcBoard->m_nFftLines = 800;
        throw plat::ErrorId(6022);
    };
    // Marks a single measurement as running, so that a wrong restart would show in the flag
    // checked at the end.
    app->m_bRunning = true;
    app->m_bContinuous = false;
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_SETTINGS_NOT_EFFECTUATED);
    app->OnAcquisitionSettings();
    EXPECT_TRUE(script.ok());
    EXPECT_GE(TraceIndex("SettingsCompleted"), 0);
    EXPECT_FALSE(app->m_bRunning);
    // The buffers fit the record again.
    EXPECT_EQ(app->m_pAdcBoard->m_nStoredLines, app->m_pAdcBoard->m_spectraB.GetAt(0).GetSize());
}

TEST_F(CommandsTest, AShellRequestInAcquisitionBeepsAndIsRefused) {
    app->OnViewAcquisition();
    plat::clearBeepLog();
    // Earlier beeps are dropped, so the log holds just the one of the refusal.
    EXPECT_FALSE(app->OnDDECommand("[open(\"" + TestDocumentFile("a.tst") + "\")]"));
    ASSERT_EQ(plat::beepLog().size(), 1u);
    EXPECT_EQ(plat::beepLog()[0], (plat::Beep{400, 50}));
    plat::ModalScript script;
    script.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window& w) {
        // The cast to a reference throws if another dialog type comes, so the question is compared
        // only on the right one.
        EXPECT_EQ(dynamic_cast<CLeaveAcqDlg&>(w).m_strQuestion, plat::loadString(IDS_LEAVE_ACQUISITION));
        return plat::id::Ok;
    });
    app->OnViewPresentation();
    // The same kind of request is now accepted, which shows that the first was refused for the
    // mode and not for its form.
    EXPECT_TRUE(app->OnDDECommand("[open(\"" + TestDocumentFile("b.tst") + "\")]"));
    EXPECT_GE(TraceIndex("Opened b.tst"), 0);
}

TEST_F(CommandsTest, PreferencesRememberThePageAndBroadcastOnlyOnOk) {
    // A window inside the main frame counts what reaches it.
    class Probe : public plat::Window {
    public:
        using plat::Window::addHandler;
    };
    Probe probe;
    ASSERT_TRUE(probe.create(app->m_pMainFrame, plat::Rect(0, 0, 10, 10), 0));
    int changed = 0;
    probe.addHandler(UM_PREFERENCES_CHANGED, [&](plat::WParam, plat::LParam) {
        ++changed;
        return plat::LResult(0);
    });
    const auto saved = wiring::RunPreferencesSheet;
    // Cancel and OK return different pages, 2 and 1, so the second round also shows that the
    // remembered page is replaced.
    for (const bool ok : {false, true}) {
        changed = 0;
        wiring::RunPreferencesSheet = [ok](int& page) {
            page = ok ? 1 : 2;
            return ok;
        };
        app->OnSetupPreferences();
        EXPECT_EQ(app->m_nPrefSheetPage, ok ? 1 : 2) << ok;
        EXPECT_EQ(changed, ok ? 1 : 0) << ok;
    }
    // The fixture saves only the acquisition sheet's hook, so this one is put back here.
    wiring::RunPreferencesSheet = saved;
    probe.destroy();
}

TEST_F(CommandsTest, BarStatesAroundPrintPreviewComeBack) {
    CMainFrame& f = *app->m_pMainFrame;
    f.PresentationToolBar().showBar(false);
    app->SaveBarStates();
    // Turns the presentation bar and the point selection the other way round after saving, so that
    // only a real restore can pass the checks.
    f.PresentationToolBar().showBar(true);
    f.ShowPointSelection(true);
    app->RestoreBarStates();
    EXPECT_FALSE(f.PresentationToolBar().isBarVisible());
    EXPECT_FALSE(f.AcquisitionToolBar().isBarVisible());
    EXPECT_FALSE(f.PointSelBar().isBarVisible());
}

} // namespace

namespace {

TEST_F(CommandsTest, TemplatesAreFoundByTheirExactDocumentName) {
    for (const char* name : {"Area Scan", "Lock-in Area Scan", "Analyzer", "Frequency Band Selection", "Graph"})
        EXPECT_NE(app->FindDocTemplate(name), nullptr) << name;
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_FAILED_TO_CREATE_DOC);
    // Differs from "Area Scan" in case alone. The lookup then gives null and shows the message
    // answered above.
    EXPECT_EQ(app->FindDocTemplate("area scan"), nullptr);
    EXPECT_TRUE(script.ok());
}

TEST_F(CommandsTest, TheSevenTemplatesComeInTheirOrder) {
    std::vector<int> ids;
    for (const auto& t : app->docTemplates()) ids.push_back(t->resourceId());
    const std::vector<int> expected = {IDR_AREA_FILE, IDR_POINT_FILE, IDR_TAV310_FILE, IDR_AREA_SCAN,
                                       IDR_LOCKIN_AREA_SCAN, IDR_ANALYZER, IDR_FREQ_BANDS};
    // Stops the test before the first seven are copied from a shorter list. The list may be
    // longer, because the test application adds its own template at the end.
    ASSERT_GE(ids.size(), expected.size());
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 7), expected);
}

// Counts the grid rebuilds it is asked for.
class CRebuildCounter : public plat::Window {
public:
    // The handler captures this object, so the window must stay where it was built while messages
    // can reach it.
    CRebuildCounter() {
        addHandler(UM_REBUILD_GRID, [this](plat::WParam, plat::LParam) {
            ++rebuilds;
            return plat::LResult(0);
        });
    }
    int rebuilds = 0;
};

TEST_F(CommandsTest, ChoosingAPaletteRebuildsTheViewsPictures) {
    CRebuildCounter child;
    // A child of the main frame, so that it receives what the frame passes down.
    ASSERT_TRUE(child.create(app->m_pMainFrame, plat::Rect(0, 0, 10, 10)));
    plat::ModalScript script;
    // The dialog closes with Cancel, and one rebuild is expected even so.
    script.answerDialog(149, [](plat::Window&) { return plat::id::Cancel; });
    app->OnSetupColorPalette();
    EXPECT_EQ(child.rebuilds, 1);
    // The window is a local object while the main frame lives until TearDown, so it is taken out
    // of the frame first.
    child.destroy();
}

} // namespace
