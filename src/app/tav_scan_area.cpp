// The area-scan tick (timer 0x81): one call polls the board for a bounded
// slice of time (30 ms), finishes the points that became ready, moves the beam on,
// re-arms the board and returns to the message loop. A normal scan averages
// each point and repeats bad points once; a fast scan takes one band value
// per point.
#include <algorithm>

#include "acquisition/adcboard.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/system/clock.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/modal.h"

namespace {

// The slices of the normal and the fast scan. Short enough that the window
// answers (a menu, a click) within 50 ms while a scan runs; the board goes on
// recording while the message loop runs, so a slice's end costs the scan at
// most the timer period.
constexpr int kSliceMs = 30;
constexpr int kFastSliceMs = 30;
constexpr int kEmptyPassUs = 500;
// The longest wait for the beam's settling past the end of a slice; a longer
// settling (a far jump: half a second) ends the slice, and a later tick arms
// the board.
constexpr int kHoldPastSliceMs = 10;
constexpr int kFastSettleUs = 3500;

// The slice budget in counter ticks (ms x frequency / 1000, rounded), on the
// low 32 bits of the frequency.
u32 sliceTicks(int ms) { return u32((i64(ms) * i64(u32(plat::Clock::kFrequency)) + 500) / 1000); }

// Elapsed ticks as an unsigned 32-bit difference: right across a wrap.
u32 ticksSince(u32 start) { return u32(plat::Clock::counter()) - start; }

} // namespace

void CTavApp::AreaScanTick() {
    if (m_pMainFrame) m_pMainFrame->killTimer(ID_TIMER_AREA_SCAN);
    if (!m_pMainFrame || !m_pAdcBoard || !m_pAcqDoc) return;
    RunGuarded([this] {
        CVibStatusWnd& pane = m_pMainFrame->StatusPane();
        if (m_pAdcBoard->TryStart()) {
            pane.SetWaitingForGate(true);
            return;
        }
        pane.SetWaitingForGate(false);
        if (m_pAdcBoard->m_fastScan.m_bOn)
            PollFastScan();
        else
            PollAreaScan();
    });
    if (m_bRunning) m_pMainFrame->setTimer(ID_TIMER_AREA_SCAN, NextTickMs());
}

int CTavApp::NextTickMs() const {
    if (!m_bArmPending) return m_nTimerPeriod;
    // While the beam settles: the tick when it has settled.
    const i64 left = m_nMoveStamp + plat::Clock::fromUs(m_nSettleTime) - plat::Clock::counter();
    return std::max<int>(m_nTimerPeriod, int((left * 1000 + plat::Clock::kFrequency - 1) / plat::Clock::kFrequency));
}

bool CTavApp::ArmSettledPoint(u32 sliceStart) {
    const u32 sliceLeft = sliceTicks(kSliceMs) - std::min(sliceTicks(kSliceMs), ticksSince(sliceStart));
    const u32 settled = ticksSince(u32(m_nMoveStamp));
    const u32 settle = u32(plat::Clock::fromUs(m_nSettleTime));
    m_bArmPending = settled < settle && settle - settled > sliceLeft + sliceTicks(kHoldPastSliceMs);
    if (m_bArmPending) return true;
    WaitMicrosecondsSince(m_nSettleTime, u32(m_nMoveStamp));
    return PrepareCurrentPoint(true);
}

void CTavApp::PollAreaScan() {
    if (!m_bRunning) return;
    const u32 start = u32(plat::Clock::counter());
    const u32 budget = sliceTicks(kSliceMs);
    do {
        if (m_bArmPending && (!ArmSettledPoint(start) || m_bArmPending)) return;
        const ScanMemo point = RememberPoint();
        const bool goOn = m_pAdcBoard->IsDataReady() ? AreaDataReady(point, start) : AreaNotReady(point, start);
        // A stop inside the pass (a failed arming, a board time-out) ends it.
        if (!goOn || !m_bRunning) return;
    } while (ticksSince(start) < budget);
}

bool CTavApp::AreaDataReady(const ScanMemo& point, u32 sliceStart) {
    CAdcBoard& board = *m_pAdcBoard;
    CVibStatusWnd& pane = m_pMainFrame->StatusPane();
    pane.SetWaitingForTrigger(false);
    const bool last = board.IsLastAverage() != 0;
    const bool repeatDue = m_bAutoRemeasure && point.repeat == 0;
    bool skip = false, more = true;
    const u16 averages = u16(board.m_nAverageMode != CAdc::AVERAGE_OFF ? board.m_nAverages : 1);
    SetRecord(point.index, SPS_MEASURED, averages, LevelField(point.level));
    m_nPendingPoint = point.index;
    if (point.overRange) {
        SetRecord(point.index, SPS_MEASURED_OVERRANGE, 0, LevelField(point.level));
        m_nPendingPoint = -1;
        skip = true;
        board.m_bSpectraValid = 0;
        if (repeatDue)
            RepeatScanPoint();
        else
            more = MoveToNextScanPoint();
    } else if (point.level == 0) {
        if (repeatDue) {
            // The record keeps "measured" while nothing is stored: the point
            // stays pending until its repetition has been decided.
            RepeatScanPoint();
            skip = true;
        } else {
            SetRecord(point.index, SPS_MEASURED_LOW_LEVEL, averages, 0);
            if (last) more = MoveToNextScanPoint();
        }
    } else if (last) {
        // The beam moves on now; its settle time runs while this point's
        // data are read and processed.
        more = MoveToNextScanPoint();
    }
    // Before the last average the beam is still on the point, which a stop
    // resets as the current one.
    if (!skip && !last) m_nPendingPoint = -1;
    if (!board.WaitTimeData()) {
        ReportAndStop(IDS_MEASUREMENT_ERROR);
        return false;
    }
    if (m_nTimeViews > 0 || !board.m_bFrequencyDomain || board.IsMultiFrame()) {
        board.ReadTimeData();
        if (m_nTimeViews > 0) SendCurves(UM_UPDATE_TIME_CURVES);
    }
    m_nBoardStatus = board.GetOverloadStatus();
    pane.SetBoardStatus(m_nBoardStatus & 0x1B);
    if (!skip && m_nBoardStatus != 0) {
        m_bOverRange = true;
        skip = true;
        m_nPendingPoint = -1;
        SetRecord(point.index, (m_nBoardStatus & 0x10) ? SPS_MEASURED_FRAMES_INVALID : SPS_MEASURED_OVERRANGE, 0,
                  m_pAcqDoc->m_Grid.Record(point.index).level);
        if (repeatDue) {
            // Back to the point, even when it was the last one.
            m_ptScanCursor = point.cursor;
            m_nPointIndex = point.index;
            RepeatScanPoint();
            more = true;
        } else if (m_nPointIndex == point.index) {
            more = MoveToNextScanPoint();
        }
    }
    DrawPointMarker(point);
    if (!skip) {
        if (!board.WaitSpectra()) {
            ReportAndStop(IDS_MEASUREMENT_ERROR);
            return false;
        }
        board.ReadSpectra();
    }
    if (!last && !skip) {
        if (!PrepareCurrentPoint(true)) return false;
    } else if (more) {
        if (!ArmSettledPoint(sliceStart)) return false;
    }
    if (!skip) {
        board.AverageSpectra();
        if (last) {
            board.ProcessSpectra(1);
            if (m_nSpectrumViews > 0) {
                m_pAcqDoc->UpdatePeakHold();
                SendCurves(UM_UPDATE_SPECTRUM_CURVES);
            }
            m_pAcqDoc->StorePointResult(point.index);
            m_nPendingPoint = -1;
            // Weighted with this point's own level, not the next point's.
            m_pAcqDoc->AccumulateAreaAverages(point.level);
        }
    } else {
        if (m_nSpectrumViews > 0 && !board.m_bSpectraValid) SendCurves(UM_UPDATE_SPECTRUM_CURVES);
        board.ResetAverages();
    }
    if (!more) {
        FinishScan(true, false);
        return false;
    }
    if ((skip || last) && m_nPendingPoint < 0) KeepFileCurrent(point);
    return true;
}

bool CTavApp::AreaNotReady(const ScanMemo& point, u32 sliceStart) {
    CAdcBoard& board = *m_pAdcBoard;
    if (!board.IsTriggerTimeout()) {
        m_pMainFrame->StatusPane().SetWaitingForTrigger(board.IsWaitingForTrigger() != 0);
        WaitMicroseconds(kEmptyPassUs);
        return true;
    }
    SetRecord(point.index, SPS_TRIGGER_TIMEOUT, 0, m_pAcqDoc->m_Grid.Record(point.index).level);
    m_nPendingPoint = -1;
    DrawPointMarker(point);
    board.m_bTimeDataValid = 0;
    board.m_bSpectraValid = 0;
    if (m_nTimeViews > 0) SendCurves(UM_UPDATE_TIME_CURVES);
    if (m_nSpectrumViews > 0) SendCurves(UM_UPDATE_SPECTRUM_CURVES);
    bool more = true;
    if (m_bAutoRemeasure && point.repeat == 0)
        RepeatScanPoint();
    else
        more = MoveToNextScanPoint();
    // The averages of the failed point must not count for the next one.
    board.ResetAverages();
    if (!more) {
        FinishScan(false, true);
        return false;
    }
    KeepFileCurrent(point);
    return ArmSettledPoint(sliceStart);
}

void CTavApp::PollFastScan() {
    if (!m_bRunning) return;
    m_pAdcBoard->m_bSpectraValid = 0;
    m_pAdcBoard->m_bTimeDataValid = 0;
    const u32 start = u32(plat::Clock::counter());
    const u32 budget = sliceTicks(kFastSliceMs);
    do {
        if (m_bArmPending && (!ArmSettledPoint(start) || m_bArmPending)) return;
        if (m_pAdcBoard->IsDataReady()) {
            if (!FastDataReady(RememberPoint()) || !m_bRunning) return;
        } else {
            WaitMicroseconds(kEmptyPassUs);
        }
    } while (ticksSince(start) < budget);
}

bool CTavApp::FastDataReady(const ScanMemo& point) {
    CAdcBoard& board = *m_pAdcBoard;
    CVibStatusWnd& pane = m_pMainFrame->StatusPane();
    pane.SetWaitingForTrigger(false);
    SetRecord(point.index, SPS_MEASURED, 1, 0x100);
    m_nPendingPoint = point.index;
    const bool more = MoveToNextScanPoint();
    if (!board.WaitTimeData()) {
        ReportAndStop(IDS_MEASUREMENT_ERROR);
        return false;
    }
    m_nBoardStatus = board.GetOverloadStatus();
    pane.SetBoardStatus(m_nBoardStatus & 0x1B);
    if (m_nBoardStatus != 0) {
        m_bOverRange = true;
        SetRecord(point.index, SPS_MEASURED_OVERRANGE, 0, 0x100);
    }
    DrawPointMarker(point);
    if (!board.WaitSpectra()) {
        ReportAndStop(IDS_MEASUREMENT_ERROR);
        return false;
    }
    board.ReadSpectra();
    if (more) {
        WaitMicrosecondsSince(kFastSettleUs, u32(m_nMoveStamp));
        if (!PrepareCurrentPoint(false)) return false;
    }
    board.ProcessSpectra(1);
    board.m_bSpectraValid = 0;
    m_pAcqDoc->StorePointResult(point.index);
    m_nPendingPoint = -1;
    if (!more) {
        FinishScan(false, false);
        return false;
    }
    KeepFileCurrent(point);
    return true;
}

void CTavApp::FinishScan(bool finalRead, bool afterTimeout) {
    m_bScanStopped = false;
    m_bScanFinished = true;
    if (finalRead) {
        m_pAdcBoard->ReadTimeData();
        SendCurves(UM_UPDATE_TIME_CURVES);
        SendCurves(UM_UPDATE_SPECTRUM_CURVES);
    }
    SetMeasureState(1);
    bool written = true;
    try {
        m_pAcqDoc->WriteScanResults();
    } catch (const plat::ErrorId&) {
        written = false;
    }
    m_bRunning = false;
    m_bContinuous = false;
    m_LiveVideo.HoldAngleSwitches(false);
    BlockIdle(false);
    if (afterTimeout) m_pMainFrame->StatusPane().SetWaitingForTrigger(false);
    if (!written) {
        // Not "finished": the results did not reach the file.
        plat::messageBoxId(IDS_SCAN_FILE_WRITE_FAILED, plat::mb::Ok | plat::mb::IconStop);
        return;
    }
    plat::beep(1000, 600);
    plat::messageBoxId(IDS_SCAN_FINISHED, plat::mb::Ok);
}
