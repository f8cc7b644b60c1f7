// The application's commands: the message map, the acquisition settings and
// colour palette commands, the windows on the acquisition document, the
// generator switch, the partner commands, the preferences and the bar states
// around print preview.
#include "acquisition/adcboard.h"
#include "acquisition/fungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tav.h"
#include "app/tavdde.h"
#include "app/tavdoc.h"
#include "app/wiring.h"
#include "common/window.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"

// Ties the application's commands to their handlers and to the rules that enable or check them,
// and carries out those for settings, windows, the generator, preferences, shell opens and bar
// states. The update rules read the mode flags, MeasureState and the device pointers afresh at
// each call, so a mode change need not notify the menus. Handlers that reconfigure the board first
// stop a running measurement in state 1, then start it again in its former kind, continuous or
// single. A plat::ErrorId thrown while settings are applied ends in a message here instead of
// leaving the handler.
void CTavApp::RegisterCommands() {
    onCommand(ID_ACQUISITION_SETTINGS, [this] { OnAcquisitionSettings(); });
    // State 1 does not block the sheet, because OnAcquisitionSettings stops and restarts such a
    // measurement; it has no such path for state 2.
    onUpdateUi(ID_ACQUISITION_SETTINGS, [this](plat::CmdUI& ui) { ui.enable(MeasureState != 2); });
    onCommand(ID_SETUP_COLOR_PALETTE, [this] { OnSetupColorPalette(); });

    onCommand(ID_VIEW_ACQUISITION, [this] { OnViewAcquisition(); });
    onUpdateUi(ID_VIEW_ACQUISITION, [this](plat::CmdUI& ui) {
        ui.enable(!m_bRunning && m_pAdcBoard && m_pAdcBoard->IsBoardPresent());
        // The three view commands share two flags, so exactly one radio mark shows: acquisition
        // without lock-in here, both set for lock-in, and acquisition clear for presentation,
        // whatever m_bLockInMode then holds.
        ui.setRadio(m_bAcquisitionMode && !m_bLockInMode);
    });
    onCommand(ID_VIEW_LOCKIN_ACQUISITION, [this] { OnViewLockInAcquisition(); });
    onUpdateUi(ID_VIEW_LOCKIN_ACQUISITION, [this](plat::CmdUI& ui) {
        ui.enable(!m_bRunning && m_pVibController && m_pLockIn && m_pLockIn->IsActive());
        ui.setRadio(m_bAcquisitionMode && m_bLockInMode);
    });
    onCommand(ID_VIEW_PRESENTATION, [this] { OnViewPresentation(); });
    onUpdateUi(ID_VIEW_PRESENTATION, [this](plat::CmdUI& ui) {
        ui.enable(!m_bRunning);
        ui.setRadio(!m_bAcquisitionMode);
    });
    onCommand(ID_SETUP_SCANNING_AREA, [this] { OnSetupScanningArea(); });
    onUpdateUi(ID_SETUP_SCANNING_AREA, [this](plat::CmdUI& ui) {
        ui.enable(m_bAcquisitionMode && !m_bRunning);
        ui.setCheck(MeasureState == 4);
    });
    onCommand(ID_SETUP_ALIGN_COORDINATES, [this] { OnSetupAlignCoordinates(); });
    onUpdateUi(ID_SETUP_ALIGN_COORDINATES, [this](plat::CmdUI& ui) {
        ui.enable(m_bAcquisitionMode && !m_bRunning);
        ui.setCheck(MeasureState == 3);
    });
    RegisterScanCommands();

    onCommand(ID_VIEW_NEW_ANALYZER, [this] { OnViewNewAnalyzer(); });
    // The analyzer opens on the acquisition document: nothing to show without one.
    onUpdateUi(ID_VIEW_NEW_ANALYZER, [this](plat::CmdUI& ui) { ui.enable(!m_bLockInMode && m_pAcqDoc); });
    onCommand(ID_VIEW_LOCKIN_STATUS, [this] { OnViewLockInStatus(); });
    // The bar and the generator belong to the acquisition modes.
    onUpdateUi(ID_VIEW_LOCKIN_STATUS, [this](plat::CmdUI& ui) {
        ui.enable(m_bAcquisitionMode && m_bLockInMode && m_pLockInBar);
        ui.setCheck(m_pLockInBar && m_pLockInBar->isBarVisible());
    });
    onCommand(plat::cmd::FileOpen, [this] {
        // The mode is tested here as well as in the update rule, so a command that arrives without
        // the menu being asked still opens nothing during acquisition.
        if (!m_bAcquisitionMode) OnFileOpen();
    });
    onUpdateUi(plat::cmd::FileOpen, [this](plat::CmdUI& ui) { ui.enable(!m_bAcquisitionMode); });
    // The partner program's work, started through the DDE link.
    onCommand(ID_GEO_CALIBRATE_SYSTEM, [] { TheDdeLink().StartSystemCalibration(); });
    onCommand(ID_GEO_GEOMETRY_DATA, [] { TheDdeLink().StartGeometryMeasurement(); });
    onCommand(ID_GEO_CALIBRATE_CAMERA, [] { TheDdeLink().StartCameraCalibration(); });
    onCommand(ID_GEO_IMAGE_DATA, [] { TheDdeLink().StartImageAcquisition(); });
    for (u32 id : {ID_GEO_CALIBRATE_SYSTEM, ID_GEO_GEOMETRY_DATA, ID_GEO_CALIBRATE_CAMERA, ID_GEO_IMAGE_DATA})
        onUpdateUi(id, [this](plat::CmdUI& ui) { ui.enable(m_bAcquisitionMode && !m_bRunning); });
    onCommand(ID_VIEW_GRID_STATUS, [this] { OnViewGridStatus(); });
    onUpdateUi(ID_VIEW_GRID_STATUS, [this](plat::CmdUI& ui) {
        // The view that will carry out the command also decides its menu state. Without a document
        // or a view, ui is left untouched.
        plat::View* view = m_pAcqDoc && !m_pAcqDoc->views().empty() ? m_pAcqDoc->views().front() : nullptr;
        if (view) view->routeCommand(ID_VIEW_GRID_STATUS, &ui);
    });
    onCommand(ID_GENERATOR_ON, [this] { OnGeneratorOn(); });
    onUpdateUi(ID_GENERATOR_ON, [this](plat::CmdUI& ui) {
        const bool usable = m_pFunGen && m_pFunGen->IsAvailable();
        const bool acquiring = m_bAcquisitionMode && !m_bLockInMode;
        ui.enable(acquiring && usable && MeasureState != 2);
        // The check needs more than the output flag: with m_bOutputOn set, switching to lock-in
        // mode clears the mark although the flag itself stays set.
        ui.setCheck(m_pFunGen && m_pFunGen->m_bOutputOn && acquiring && usable);
    });
    onCommand(ID_SETUP_PREFERENCES, [this] { OnSetupPreferences(); });
}

void CTavApp::OnAcquisitionSettings() {
    bool restart = false, continuous = false;
    if (MeasureState == 1 && m_bRunning) {
        restart = true;
        // Copied before the stop, so the restart does not depend on what stopping does to
        // m_bContinuous.
        continuous = m_bContinuous;
        OnStopMeasurement();
    }
    int page = m_nAcqSheetPage;
    bool failed = false;
    try {
        if (wiring::RunAcquisitionSheet(page)) {
            // The lock-in calibration derives from the vibrometer range, so accepted settings
            // recompute it: a range of 100 gives sqrt(2) x 100 x 0.001 x 10, about 1.414.
            UpdateLockInFullScale();
            SaveLastSettings();
            if (m_bAcquisitionMode && m_pAcqDoc) m_pAcqDoc->AllocPeakHold();
            // A cancelled sheet skips this block and leaves both flags as they were.
            m_bScanFinished = m_bScanStopped = false;
        }
    } catch (const plat::ErrorId&) {
        failed = true;
        plat::messageBoxId(IDS_SETTINGS_NOT_EFFECTUATED, plat::mb::Ok);
    }
    // Runs after the message and before any restart. An error thrown by the sheet has skipped the
    // save above, and the repair does not save either.
    if (failed) FinishHalfAppliedSettings();
    // The page is kept after OK, cancel and a reported failure alike.
    m_nAcqSheetPage = page;
    // A measurement does not restart on settings that could not be effectuated.
    if (restart && !failed) continuous ? OnStartMeasurement() : OnSingleShot();
}

void CTavApp::FinishHalfAppliedSettings() {
    // A sheet that stopped half-way may have left new line or frame counts
    // without the buffers for them: validate and configure, so that every
    // buffer fits the record again.
    try {
        // Validation comes first so that Configure works on checked values. If either throws, the
        // error is shown and the steps below still run.
        m_pAdcBoard->ValidateSettings();
        m_pAdcBoard->Configure();
    } catch (const plat::ErrorId& e) {
        ShowDeviceError(e.id());
    }
    // The failed sheet bypassed the allocation in OnAcquisitionSettings, so it is made up for
    // here.
    if (m_bAcquisitionMode && m_pAcqDoc) m_pAcqDoc->AllocPeakHold();
    TraceEvent("SettingsCompleted");
}

void CTavApp::OnSetupColorPalette() {
    m_Palettes.ChoosePalette();
    // Every display this program runs on has more than 8 bits per pixel:
    // the views rebuild their cached pictures in the new colours.
    if (plat::Window* main = mainWindow()) main->sendToDescendants(UM_REBUILD_GRID, 0, 0);
}

void CTavApp::OnViewNewAnalyzer() {
    plat::DocTemplate* t = FindDocTemplate("Analyzer");
    // A missing template, a missing document and a failed creation all end as a null frame, which
    // the one test below covers. The frame is a further window on the existing acquisition
    // document, not a new document.
    plat::FrameWindow* frame = t && m_pAcqDoc ? t->createNewFrame(m_pAcqDoc) : nullptr;
    if (!frame) {
        TraceEvent("Warning: failed to create new frame.");
        return;
    }
    t->initialUpdateFrame(frame, m_pAcqDoc, true);
}

void CTavApp::OnViewLockInStatus() {
    if (!m_pLockInBar || !m_pMainFrame) return;
    m_pLockInBar->showBar(!m_pLockInBar->isBarVisible());
    // Showing or hiding the bar changes the room left for the other windows, so the frame has to
    // lay them out again.
    m_pMainFrame->recalcLayout();
}

void CTavApp::OnViewGridStatus() {
    if (!m_pAcqDoc || m_pAcqDoc->views().empty()) return;
    // Goes to the same first view that the update rule asks, so menu state and action agree.
    m_pAcqDoc->views().front()->send(plat::msg::Command, ID_VIEW_GRID_STATUS, 0);
}

void CTavApp::OnGeneratorOn() {
    if (!m_pFunGen) return;
    // The flag flips first and the device follows at Apply below. The window question in between
    // comes up just when switching on with fast scan off.
    m_pFunGen->m_bOutputOn = !m_pFunGen->m_bOutputOn;
    if (m_pFunGen->m_bOutputOn && !m_pAdcBoard->m_fastScan.m_bOn) {
        int nameId = 0;
        // nameId stays 0 for the other waveforms, which suppresses the question. A signal that
        // repeats exactly within the record shows no leakage under a rectangle window, while a
        // tapering window would spread its lines.
        if (m_pFunGen->m_nWaveform == CFunGen::WAVE_PERIODIC_CHIRP) nameId = IDS_PERIODIC_CHIRP;
        if (m_pFunGen->m_nWaveform == CFunGen::WAVE_PSEUDO_RANDOM) nameId = IDS_PSEUDO_RANDOM;
        // Both channels must already be rectangular to skip the question; one other window is
        // enough to ask.
        const bool rectangles = m_pAdcBoard->m_windowA.GetType() == CFftWindow::kRectangle &&
                                m_pAdcBoard->m_windowB.GetType() == CFftWindow::kRectangle;
        if (nameId != 0 && !rectangles) {
            const std::string text = plat::formatMessageId(IDS_USE_RECTANGLE_WINDOW, {plat::loadString(nameId)});
            if (plat::messageBox(text, plat::mb::YesNo | plat::mb::IconExclamation) == plat::id::Yes) {
                // Both values are read before OnStopMeasurement, as they describe the measurement
                // to resume.
                const bool restart = MeasureState == 1 && m_bRunning;
                const bool continuous = m_bContinuous;
                if (restart) OnStopMeasurement();
                m_pAdcBoard->m_windowA.SetType(CFftWindow::kRectangle, 512);
                m_pAdcBoard->m_windowB.SetType(CFftWindow::kRectangle, 512);
                try {
                    m_pAdcBoard->Configure();
                } catch (const plat::ErrorId& e) {
                    ShowDeviceError(e.id());
                }
                SaveLastSettings();
                if (restart) continuous ? OnStartMeasurement() : OnSingleShot();
            }
        }
    }
    // Reached when switching off and after a "No" as well. Saving ahead of Apply records the
    // switch position even if the device then reports an error.
    SaveLastSettings();
    try {
        m_pFunGen->Apply();
    } catch (const plat::ErrorId& e) {
        ShowDeviceError(e.id());
    }
}

void CTavApp::OnSetupPreferences() {
    int page = m_nPrefSheetPage;
    const bool ok = wiring::RunPreferencesSheet(page);
    // Windows hear of the change after OK alone, while the page below is remembered after a cancel
    // too.
    if (ok && mainWindow()) mainWindow()->sendToDescendants(UM_PREFERENCES_CHANGED, 0, 0, true);
    m_nPrefSheetPage = page;
}

bool CTavApp::OnDDECommand(const std::string& command) {
    TraceEvent("DdeCommand " + command);
    // Refuses with a beep under the same condition that disables File Open, so a file opened from
    // the desktop cannot disturb acquisition.
    if (m_bAcquisitionMode) {
        plat::beep(400, 50);
        return false;
    }
    // An "open" request from the desktop opens the file as File > Open would.
    const std::string path = plat::dde::pathOfShellOpen(command);
    // An empty path means the command was not an open request; false tells the caller it was not
    // taken.
    if (path.empty() || !m_pMainFrame) return false;
    return openDocumentFile(path) != nullptr;
}

// Pairs with RestoreBarStates, which handles the same three bars in the same order; a bar added to
// one must be added to the other. Without a main frame both do nothing.
void CTavApp::SaveBarStates() {
    if (!m_pMainFrame) return;
    m_pMainFrame->SaveBeamBarState();
    m_pMainFrame->SavePointBarState();
    m_pMainFrame->SaveToolBarState();
}

void CTavApp::RestoreBarStates() {
    if (!m_pMainFrame) return;
    m_pMainFrame->RestoreBeamBarState();
    m_pMainFrame->RestorePointBarState();
    m_pMainFrame->RestoreToolBarState();
}
