// The measurement engine's commands: single-point measurement at the beam
// (Single Shot, Start) with its timer tick, arming the board, the serpentine
// point order of an area scan, and Start Area Scan, Stop, Continue and
// Remeasure Invalid Points. The area-scan ticks are in tav_scan_area.cpp,
// the lock-in scan's in tav_scan_lockin.cpp.
#include <algorithm>
#include <ctime>

#include "acquisition/adcboard.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "app/wiring.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/ui/modal.h"

namespace {

// Null when there is no document or it has no views.
plat::View* firstView(CTavDoc* doc) { return doc && !doc->views().empty() ? doc->views().front() : nullptr; }

// The lock-in settle time in microseconds: four time constants, rounded up
// to the next 10 us (s + 5 truncated), in 64 bits for the long constants.
i64 lockInSettle(const CLockInAmplifier* lockIn) {
    // A settle time of 1000 gives 1005, and without an amplifier the result is 5.
    const double s = lockIn ? lockIn->GetSettleTime() : 0.0;
    return i64((s / 10.0 + 0.5) * 10.0);
}

} // namespace

void CTavApp::RegisterScanCommands() {
    // Shared by Single Shot and Start: both need plain acquisition, nothing running and fast scan
    // off. StartSinglePoint tests fast scan again itself.
    const auto pointEnabled = [this] {
        return m_bAcquisitionMode && !m_bRunning && !m_bLockInMode && m_pAdcBoard && !m_pAdcBoard->m_fastScan.m_bOn;
    };
    onCommand(ID_SINGLE_SHOT, [this] { OnSingleShot(); });
    onUpdateUi(ID_SINGLE_SHOT, [this, pointEnabled](plat::CmdUI& ui) {
        ui.enable(pointEnabled());
        // An area scan also runs with m_bContinuous false, so the measure state is needed to tell
        // it from a single shot.
        ui.setRadio(m_bRunning && !m_bContinuous && MeasureState == 1);
    });
    onCommand(ID_START_MEASUREMENT, [this] { OnStartMeasurement(); });
    onUpdateUi(ID_START_MEASUREMENT, [this, pointEnabled](plat::CmdUI& ui) {
        ui.enable(pointEnabled());
        ui.setRadio(m_bContinuous);
    });
    onCommand(ID_START_AREA_SCAN, [this] { OnStartAreaScan(); });
    onUpdateUi(ID_START_AREA_SCAN, [this](plat::CmdUI& ui) {
        ui.enable(m_bAcquisitionMode && !m_bRunning);
        ui.setRadio(MeasureState == 2);
    });
    onCommand(ID_STOP_MEASUREMENT, [this] { OnStopMeasurement(); });
    // A measurement runs only in an acquisition mode.
    onUpdateUi(ID_STOP_MEASUREMENT, [this](plat::CmdUI& ui) { ui.enable(m_bRunning); });
    onCommand(ID_CONTINUE_MEASUREMENT, [this] { OnContinueMeasurement(); });
    onUpdateUi(ID_CONTINUE_MEASUREMENT,
               [this](plat::CmdUI& ui) { ui.enable(m_bAcquisitionMode && !m_bRunning && m_bScanStopped); });
    onCommand(ID_REMEASURE_INVALID, [this] { OnRemeasureInvalidPoints(); });
    onUpdateUi(ID_REMEASURE_INVALID,
               [this](plat::CmdUI& ui) { ui.enable(m_bAcquisitionMode && !m_bRunning && m_bScanFinished); });
}

// ------------------------------------------------------------- shared helpers

CTavApp::ScanMemo CTavApp::RememberPoint() const {
    // Taken before the scan moves on, so that a point can still be finished after the cursor and
    // the armed values belong to the next one.
    return {m_nPointIndex, m_ptScanCursor, m_nRepeatCount, m_nArmedLevel, m_bArmedOverRange};
}

// The level goes into the high byte and the low byte stays 0: 3 becomes 0x0300, 300 is limited to
// 0xFF00, and a negative level gives 0.
u16 CTavApp::LevelField(int level) { return u16(std::clamp(level, 0, 255) << 8); }

void CTavApp::SetRecord(int index, u16 status, u16 count, u16 level) {
    // An index outside the grid is ignored, including the -1 that m_nPendingPoint uses for "none".
    if (!m_pAcqDoc || index < 0 || index >= m_pAcqDoc->m_Grid.GetCount()) return;
    ScanPointRecord& r = m_pAcqDoc->m_Grid.Record(index);
    r.status = status;
    r.count = count;
    r.level = level;
}

void CTavApp::DrawPointMarker(const ScanMemo& point) {
    // Draws at the remembered position, since the live cursor may already be on the next point.
    if (plat::View* view = firstView(m_pAcqDoc)) wiring::DrawPointMarker(*view, point.cursor, point.index);
}

void CTavApp::SendCurves(u32 message) {
    if (m_pMainFrame) m_pMainFrame->sendToDescendants(message, 0, 0);
}

void CTavApp::RefreshLiveVideo() {
    // Calls the timer's handler directly, so the picture is refreshed at once and not at the next
    // tick.
    if (m_pMainFrame && m_LiveVideo.GetBoardType() == CLiveVideo::kBoardWinTv) m_pMainFrame->OnTimer(ID_TIMER_LIVE_VIDEO);
}

void CTavApp::ReportAndStop(int id) {
    if (id == IDS_SCAN_FILE_WRITE_FAILED) {
        // Stopped first, so that nothing runs behind the message; the stop's
        // own write of the results gets one more try and no second message.
        StopMeasurement(false);
        plat::messageBoxId(id, plat::mb::Ok | plat::mb::IconStop);
        return;
    }
    // The message comes before the stop here, so the measurement still counts as running while the
    // box is open.
    plat::messageBoxId(id, plat::mb::Ok);
    OnStopMeasurement();
}

void CTavApp::RunGuarded(const std::function<void()>& work) {
    // No exception leaves this method, so timer ticks can throw freely. Only a failed file write
    // keeps its own message; other errors of any type become the general scan error, and each of
    // them stops the measurement.
    try {
        work();
    } catch (const plat::ErrorId& e) {
        ReportAndStop(e.id() == IDS_SCAN_FILE_WRITE_FAILED ? e.id() : IDS_SCAN_ERROR);
    } catch (...) {
        ReportAndStop(IDS_SCAN_ERROR);
    }
}

void CTavApp::KeepFileCurrent(const ScanMemo& point) {
    if (!m_pAcqDoc) return;
    // A row (a column with main direction Y) ends when the next point lies
    // on another one.
    const bool rowEnd = m_bMainDirX ? point.cursor.y != m_ptScanCursor.y : point.cursor.x != m_ptScanCursor.x;
    // Call this after the cursor has moved on, with the memo from before. With main direction X,
    // going from (4, 0) to (4, 1) ends a row. At the end of the scan NextScanPoint leaves the
    // cursor alone, so no row end is seen.
    m_pAcqDoc->SyncScanFile(rowEnd, plat::Clock::now());
}

// ----------------------------------------------------------- single point

bool CTavApp::PrepareCurrentPoint(bool pollVibrometer) {
    try {
        // The board must have finished its previous work before it is armed again. ArmStart
        // returns nonzero when it still has to wait for the gate.
        m_pAdcBoard->WaitWhileBusy();
        const bool waiting = m_pAdcBoard->ArmStart(m_LiveVideo.m_dAngleCorrection) != 0;
        if (m_pMainFrame) m_pMainFrame->StatusPane().SetWaitingForGate(waiting);
        if (pollVibrometer && m_pVibController) {
            int level = 1, overRange = 0;
            m_pVibController->GetStatus(level, overRange);
            m_nVibLevel = level;
            m_bOverRange = overRange != 0;
        }
        // Frozen for the measurement just armed, because later polls overwrite the live values
        // before its data is evaluated.
        m_nArmedLevel = m_nVibLevel;
        m_bArmedOverRange = m_bOverRange;
        return true;
    } catch (const plat::ErrorId& e) {
        // An error with a text of its own is shown first, and the general message below follows in
        // every case.
        if (plat::hasString(e.id())) plat::messageBoxId(e.id(), plat::mb::Ok);
    } catch (...) {
    }
    // By the time false is returned the measurement has been stopped, so callers only have to
    // leave.
    ReportAndStop(IDS_MEASUREMENT_ERROR);
    return false;
}

void CTavApp::OnSingleShot() { StartSinglePoint(false); }
void CTavApp::OnStartMeasurement() { StartSinglePoint(true); }

void CTavApp::StartSinglePoint(bool continuous) {
    // Single points are not measured in fast scan, whichever way the command arrives.
    if (!m_pAdcBoard || m_pAdcBoard->m_fastScan.m_bOn) return;
    if (MeasureState != 1) SetMeasureState(1);
    m_bContinuous = continuous;
    m_bRunning = true;
    // Averages from an earlier measurement must not flow into this one.
    m_pAdcBoard->ResetAverages();
    // The timer only once the board is armed: an arming error's message box
    // must not let a tick run underneath it.
    if (PrepareCurrentPoint(true) && m_pMainFrame) m_pMainFrame->setTimer(ID_TIMER_SINGLE_POINT, m_nTimerPeriod);
    onIdle(-1);
}

void CTavApp::SinglePointTick() {
    // Each tick moves the measurement one step: start it, wait for the data, read it, arm the next
    // one if needed, then average and display. The timer is stopped during the work and set again
    // only if more is to come.
    if (!m_bRunning || !m_pMainFrame || !m_pAdcBoard) {
        // A timer left over from a measurement that has ended.
        if (m_pMainFrame) m_pMainFrame->killTimer(ID_TIMER_SINGLE_POINT);
        return;
    }
    RunGuarded([this] {
        CAdcBoard& board = *m_pAdcBoard;
        CVibStatusWnd& pane = m_pMainFrame->StatusPane();
        if (board.TryStart()) {
            pane.SetWaitingForGate(true);   // the timer keeps trying
            return;
        }
        pane.SetWaitingForGate(false);
        // Stopped before anything below can wait or open a message box, so no second tick enters
        // meanwhile.
        m_pMainFrame->killTimer(ID_TIMER_SINGLE_POINT);
        if (!board.IsDataReady()) {
            // Only a single shot gives up on a missing trigger: it clears its averages, marks both
            // data sets invalid so the views drop the old curves, and stops. A continuous
            // measurement goes on waiting.
            if (!m_bContinuous && board.IsTriggerTimeout()) {
                board.ResetAverages();
                board.m_bTimeDataValid = 0;
                board.m_bSpectraValid = 0;
                SendCurves(UM_UPDATE_TIME_CURVES);
                SendCurves(UM_UPDATE_SPECTRUM_CURVES);
                OnStopMeasurement();
                return;
            }
            pane.SetWaitingForTrigger(board.IsWaitingForTrigger() != 0);
            m_pMainFrame->setTimer(ID_TIMER_SINGLE_POINT, m_nTimerPeriod);
            return;
        }
        if (m_pAcqDoc) m_pAcqDoc->m_Time = i64(std::time(nullptr));
        pane.SetWaitingForTrigger(false);
        // Read before the next measurement is armed below, while it still describes the data at
        // hand.
        const bool last = board.IsLastAverage() != 0;
        // An over-range seen at arming already spoils this measurement, so its spectra are neither
        // read nor averaged.
        bool overload = m_bArmedOverRange;
        if (overload) board.m_bSpectraValid = 0;
        if (!board.WaitTimeData()) {
            ReportAndStop(IDS_MEASUREMENT_ERROR);
            return;
        }
        // Time data is read even with an overload, so the time curves show the overloaded signal.
        board.ReadTimeData();
        if (m_nTimeViews > 0) SendCurves(UM_UPDATE_TIME_CURVES);
        m_nBoardStatus = board.GetOverloadStatus();
        // The pane gets only the bits in 0x1B, but the test below takes the whole status: 0x04
        // shows as 0 and still counts as an overload.
        pane.SetBoardStatus(m_nBoardStatus & 0x1B);
        if (!overload && m_nBoardStatus != 0) {
            m_bOverRange = true;
            overload = true;
            // The views must not show the previous spectra again.
            board.m_bSpectraValid = 0;
        }
        if (!overload) {
            if (!board.WaitSpectra()) {
                ReportAndStop(IDS_MEASUREMENT_ERROR);
                return;
            }
            board.ReadSpectra();
        }
        // The next measurement is armed once this one's spectra have been read and before they are
        // averaged, so the board measures during the processing. A single shot arms again only
        // while averages are missing and no overload has occurred.
        if (m_bContinuous || (!last && !overload))
            if (!PrepareCurrentPoint(true)) return;
        if (!overload) {
            board.AverageSpectra();
            // Spectra are processed, peak-held and shown only once the last average is in; until
            // then the display stays as it was.
            if (last) {
                board.ProcessSpectra(1);
                if (m_pAcqDoc) m_pAcqDoc->UpdatePeakHold();
                SendCurves(UM_UPDATE_SPECTRUM_CURVES);
                if (!m_bContinuous) {
                    OnStopMeasurement();
                    return;
                }
            }
        } else {
            // One overloaded measurement discards the whole average so far. A single shot then
            // ends without spectra, while a continuous one starts averaging again.
            board.ResetAverages();
            SendCurves(UM_UPDATE_SPECTRUM_CURVES);
            if (!m_bContinuous) {
                OnStopMeasurement();
                return;
            }
        }
        // Reached only in continuous mode or while a single shot still needs averages.
        m_pMainFrame->setTimer(ID_TIMER_SINGLE_POINT, m_nTimerPeriod);
    });
}

// ------------------------------------------------------------ point order

namespace {

// Due in this pass: selected; in a remeasure pass also not valid, or valid
// at a low signal level.
bool qualifies(u16 status, bool remeasure) {
    // An unselected point is never due. A selected, valid point at a good level is due in a normal
    // pass but not in a remeasure pass.
    if (!(status & SPS_SELECTED)) return false;
    return !remeasure || !(status & SPS_VALID) || (status & SPS_LOW_LEVEL);
}

} // namespace

bool CTavApp::NextScanPoint() {
    if (!m_pAcqDoc) return false;
    const CScanPoints& grid = m_pAcqDoc->m_Grid;
    const int nx = grid.GetNx(), ny = grid.GetNy();
    // The search works on copies; cursor and index change only when a point is found, so they keep
    // the last point when the scan ends.
    int x = m_ptScanCursor.x, y = m_ptScanCursor.y;
    // Forwards along the even rows (columns), backwards along the odd ones.
    for (;;) {
        if (m_bMainDirX) {
            if (y % 2 == 0) {
                // Past the end of a row the scan steps to the next row in the same column, which
                // keeps the beam's way short. On a 3 by 2 grid the order is (0,0), (1,0), (2,0),
                // (2,1), (1,1), (0,1).
                if (++x >= nx) ++y, x = nx - 1;
            } else if (--x < 0) {
                ++y, x = 0;
            }
            if (y >= ny) return false;
        } else {
            if (x % 2 == 0) {
                if (++y >= ny) ++x, y = ny - 1;
            } else if (--y < 0) {
                ++x, y = 0;
            }
            if (x >= nx) return false;
        }
        // The index runs row by row whichever main direction is set: on a grid 3 wide, (1, 1) is
        // point 4.
        const int index = y * nx + x;
        if (qualifies(grid.GetStatus(index), m_bRemeasureMode)) {
            m_ptScanCursor = plat::Point{x, y};
            m_nPointIndex = index;
            return true;
        }
    }
}

bool CTavApp::MoveToNextScanPoint() {
    if (!NextScanPoint()) return false;
    // A running scan keeps the angle-correction switches it started with; a
    // scan's first move (not yet running) reads them afresh.
    m_LiveVideo.HoldAngleSwitches(m_bRunning);
    const int index[2] = {m_ptScanCursor.x, m_ptScanCursor.y};
    const int size[2] = {m_pAcqDoc->m_Grid.GetNx(), m_pAcqDoc->m_Grid.GetNy()};
    // Stamp and settle time are stored so that arming can wait until the beam has come to rest.
    m_LiveVideo.MoveBeamToGridPoint(index, size, &m_nMoveStamp, &m_nSettleTime);
    UpdateBeamDisplay();
    m_nRepeatCount = 0;
    return true;
}

bool CTavApp::MoveToFirstScanPoint() {
    // One step before the origin, because NextScanPoint advances before it tests; the first point
    // tested is (0, 0).
    m_ptScanCursor = m_bMainDirX ? plat::Point{-1, 0} : plat::Point{0, -1};
    return MoveToNextScanPoint();
}

bool CTavApp::FindFirstScanPoint() {
    // Searches without moving the beam, so Continue can pass over measured points before it moves
    // anywhere.
    m_ptScanCursor = m_bMainDirX ? plat::Point{-1, 0} : plat::Point{0, -1};
    return NextScanPoint();
}

void CTavApp::RepeatScanPoint() {
    if (!m_pAcqDoc) return;
    const int index[2] = {m_ptScanCursor.x, m_ptScanCursor.y};
    const int size[2] = {m_pAcqDoc->m_Grid.GetNx(), m_pAcqDoc->m_Grid.GetNy()};
    // To the point, then one small step beside it. The beam may come from
    // far away (the next point, another row): the wait counts from the first
    // move and lasts until both moves have settled.
    i64 stamp = 0;
    int settle = 0;
    // Stamp and settle time go into locals, while those of the small step are read from
    // m_LiveVideo below.
    m_LiveVideo.MoveBeamToGridPoint(index, size, &stamp, &settle);
    m_LiveVideo.StepBeam(0, 1);
    const i64 moveEnd = stamp + plat::Clock::fromUs(settle);
    const i64 stepEnd = m_LiveVideo.m_nMoveTimeStamp + plat::Clock::fromUs(m_LiveVideo.m_nSettleTime);
    m_nMoveStamp = stamp;
    // If the move starts at 0 and takes 500 us, and the step starts at 100 us and takes 200 us,
    // they end at 500 and 300, so the wait is 500 us from the first move.
    m_nSettleTime = int((std::max(moveEnd, stepEnd) - stamp) / plat::Clock::fromUs(1));
    m_nRepeatCount += 1;
}

// ---------------------------------------------------------- area-scan commands

void CTavApp::StartScanTicks(bool newScan) {
    if (MeasureState != 2) SetMeasureState(2);
    m_bRunning = true;
    // No finished point is waiting for its data yet; a leftover index would be set back to
    // unmeasured by the next stop.
    m_nPendingPoint = -1;
    if (m_bLockInMode) {
        // Lock-in scans do not arm the board, so level and over-range for the first point are
        // taken here instead of in the arming.
        PollVibrometerStatus();
        m_nArmedLevel = m_nVibLevel;
        m_bArmedOverRange = m_bOverRange;
        m_nLockInSettle = lockInSettle(m_pLockIn);
        if (newScan) {
            RefreshLiveVideo();
            if (m_pMainFrame) m_pMainFrame->HideBeamControl();
            onIdle(-1);
        }
        // The first tick is called directly rather than left to a timer.
        LockInScanTick();
        return;
    }
    m_pAdcBoard->ResetAverages();
    // The first point is measured only once the beam has settled on it.
    if (!ArmSettledPoint(u32(plat::Clock::counter()))) return;
    if (newScan) {
        RefreshLiveVideo();
        if (m_pAdcBoard->m_fastScan.m_bOn && m_pMainFrame) m_pMainFrame->HideBeamControl();
        onIdle(-1);
    }
    AreaScanTick();
}

void CTavApp::OnStartAreaScan() {
    if (!m_pAcqDoc || !m_pAdcBoard) return;
    m_bRemeasureMode = false;
    CScanPoints& grid = m_pAcqDoc->m_Grid;
    // This already moves the beam to the first point. It fails only when no point is selected, and
    // then the whole grid is offered.
    if (!MoveToFirstScanPoint()) {
        if (plat::messageBoxId(IDS_SELECT_ALL_POINTS, plat::mb::YesNo) != plat::id::Yes) return;
        // Sets the whole status, so results marked on earlier points are dropped along with the
        // selection.
        for (int i = 0; i < grid.GetCount(); ++i) grid.SetStatus(i, SPS_SELECTED);
        MoveToFirstScanPoint();
        if (plat::View* view = firstView(m_pAcqDoc)) {
            view->invalidate(false);
            wiring::DrawPointMarker(*view, plat::Point{0, 0}, 0);
            view->updateNow();
        }
    }
    try {
        const bool created =
            m_bLockInMode ? m_pAcqDoc->CreateLockInScanFile(nullptr, true) : m_pAcqDoc->CreateAreaScanFile(nullptr, true);
        if (created) {
            StartScanTicks(true);
        } else {
            // Also in lock-in mode: Continue must not write into the file of
            // an earlier scan.
            m_bScanStopped = m_bScanFinished = false;
        }
    } catch (...) {
        plat::messageBoxId(IDS_SCAN_ERROR, plat::mb::Ok);
        OnStopMeasurement();
    }
    RefreshLiveVideo();
}

void CTavApp::OnContinueMeasurement() {
    if (!m_pAcqDoc || !m_pAdcBoard) return;
    const CScanPoints& grid = m_pAcqDoc->m_Grid;
    // The test in the loop is for equality: a point with any further status bit counts as measured
    // and is skipped, even if invalid. m_bRemeasureMode is not changed, so a stopped remeasure
    // pass goes on as one.
    bool found = FindFirstScanPoint();
    while (found && grid.GetStatus(m_nPointIndex) != SPS_SELECTED) found = NextScanPoint();
    if (!found) {
        plat::messageBoxId(IDS_NO_UNMEASURED_POINTS, plat::mb::Ok);
        return;
    }
    const int index[2] = {m_ptScanCursor.x, m_ptScanCursor.y};
    const int size[2] = {grid.GetNx(), grid.GetNy()};
    // The beam is moved here because MoveToNextScanPoint would first step past the point just
    // found.
    m_LiveVideo.MoveBeamToGridPoint(index, size, &m_nMoveStamp, &m_nSettleTime);
    UpdateBeamDisplay();
    m_nRepeatCount = 0;
    try {
        if (!m_bLockInMode) m_pAcqDoc->ApplyScaleFactor();
        StartScanTicks(false);
    } catch (...) {
        plat::messageBoxId(IDS_SCAN_ERROR, plat::mb::Ok);
        OnStopMeasurement();
    }
    onIdle(-1);
}

void CTavApp::OnRemeasureInvalidPoints() {
    if (!m_pAcqDoc || !m_pAdcBoard) return;
    m_bRemeasureMode = true;
    // Continue stays disabled until this pass is stopped in its turn.
    m_bScanStopped = false;
    // Due here are selected points that are not valid or have a low level; if there are none,
    // nothing is started.
    if (!MoveToFirstScanPoint()) {
        plat::messageBoxId(IDS_NO_INVALID_POINTS, plat::mb::Ok);
        return;
    }
    try {
        if (!m_bLockInMode) m_pAcqDoc->ApplyScaleFactor();
        StartScanTicks(false);
    } catch (...) {
        plat::messageBoxId(IDS_SCAN_ERROR, plat::mb::Ok);
        OnStopMeasurement();
    }
    onIdle(-1);
}

void CTavApp::OnStopMeasurement() { StopMeasurement(true); }

void CTavApp::StopMeasurement(bool reportFileError) {
    // Only an area scan has a file and points to put in order; a single-point measurement goes
    // straight on to stopping its timer and the board.
    if (MeasureState == 2) {
        if (m_pMainFrame) {
            if (m_bLockInMode) m_pMainFrame->killTimer(ID_TIMER_LOCKIN_SCAN);
            m_pMainFrame->killTimer(ID_TIMER_AREA_SCAN);
        }
        // Set before the state changes, since SetMeasureState(1) keeps both flags; they enable
        // Continue and Remeasure.
        m_bScanStopped = m_bScanFinished = true;
        m_bArmPending = false;
        SetMeasureState(1);
        if (m_pAcqDoc) {
            // The current point, and a finished point whose data never
            // reached the file, are measured again by Continue.
            CScanPoints& grid = m_pAcqDoc->m_Grid;
            // A point set back to SPS_SELECTED alone is exactly what Continue looks for. An index
            // of -1 is passed over.
            for (int p : {m_nPointIndex, m_nPendingPoint})
                if (p >= 0 && p < grid.GetCount()) grid.SetStatus(p, SPS_SELECTED);
            m_nPendingPoint = -1;
            try {
                // Results are written after the points have been set back, so the file gets the
                // corrected statuses.
                m_bLockInMode ? m_pAcqDoc->WriteLockInScanResults() : m_pAcqDoc->WriteScanResults();
            } catch (const plat::ErrorId& e) {
                if (reportFileError) plat::messageBoxId(e.id(), plat::mb::Ok | plat::mb::IconStop);
            }
        }
    }
    if (m_pMainFrame) m_pMainFrame->killTimer(ID_TIMER_SINGLE_POINT);
    if (m_pAdcBoard) {
        try {
            // An error here does not break off the stop: it is shown if it has a text, and the
            // flags below are still reset.
            m_pAdcBoard->StopAcquisition();
        } catch (const plat::ErrorId& e) {
            if (plat::hasString(e.id())) plat::messageBoxId(e.id(), plat::mb::Ok);
        }
    }
    m_bContinuous = false;
    BlockIdle(false);
    if (m_pMainFrame) {
        CVibStatusWnd& pane = m_pMainFrame->StatusPane();
        pane.SetBoardStatus(0);
        pane.SetWaitingForTrigger(false);
        pane.SetWaitingForGate(false);
    }
    // Cleared late, so the start commands stay disabled while a message box above is open.
    m_bRunning = false;
    // Releases the angle-correction switches, so a later move can read their current setting.
    m_LiveVideo.HoldAngleSwitches(false);
    TraceEvent("Stop");
}
