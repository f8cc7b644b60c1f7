// The lock-in area-scan tick (timer 0x82): each point waits for the start
// gate, the beam's settle time and four of the amplifier's time constants,
// then one magnitude-and-phase value is read and stored. A tick works for a
// bounded slice of time and returns to the message loop; a settling longer
// than the slice and a closed gate are waited for in the loop.
#include <algorithm>
#include <cstdint>

#include "acquisition/adcboard.h"
#include "acquisition/lockin.h"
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

// The slice: short enough that the window answers (a menu, a click) within
// 50 ms while a scan runs, with the point measured last in it. The amplifier
// and the beam go on settling while the message loop runs, so a slice's end
// costs the scan at most the timer period.
constexpr int kSliceMs = 30;
constexpr int kEmptyPassUs = 500;
// The live picture is refreshed by the ticks as often as by the timer of
// its own.
constexpr int kLiveRefreshMs = int(kLiveVideoPeriodMs);

// The next tick while a point settles past its slice or the start gate is
// closed: the gate is looked at every thousandth of the point's settle time
// (`settleUs`), at least every timer period. A closing that short moves the
// amplifier's output by less than 0.4 % of a step, far below the 2 % that
// four time constants leave of one.
int waitingTickMs(i64 settleUs, int period) { return int(std::clamp<i64>(settleUs / 1'000'000, period, INT32_MAX)); }

} // namespace

void CTavApp::LockInScanTick() {
    if (m_bRunning && m_pMainFrame && m_pAdcBoard && m_pLockIn && m_pAcqDoc) {
        m_pMainFrame->killTimer(ID_TIMER_LOCKIN_SCAN);
        const i64 sliceEnd = plat::Clock::counter() + plat::Clock::fromMs(kSliceMs);
        LockInStep step = LockInStep::Again;
        do {
            RunGuarded([&] { step = LockInPass(sliceEnd); });
            // Ended or stopped: no timer, no refresh.
            if (step == LockInStep::Ended || !m_bRunning) return;
        } while (step == LockInStep::Again && plat::Clock::counter() < sliceEnd);
        const i64 settleUs = i64(m_nSettleTime) + m_nLockInSettle;
        m_pMainFrame->setTimer(ID_TIMER_LOCKIN_SCAN,
                               step == LockInStep::Later ? waitingTickMs(settleUs, m_nTimerPeriod) : m_nTimerPeriod);
    }
    const i64 now = plat::Clock::now();
    if (now - m_nLiveRefreshStamp < plat::Clock::fromMs(kLiveRefreshMs)) return;
    m_nLiveRefreshStamp = now;
    RefreshLiveVideo();
}

bool CTavApp::ArmLockInPoint(i64 sliceEnd) {
    m_bArmPending = m_nMoveStamp + plat::Clock::fromUs(m_nSettleTime) > sliceEnd;
    if (m_bArmPending) return false;
    WaitMicrosecondsSince(m_nSettleTime, u32(m_nMoveStamp));
    PollVibrometerStatus();
    m_nArmedLevel = m_nVibLevel;
    m_bArmedOverRange = m_bOverRange;
    return true;
}

CTavApp::LockInStep CTavApp::LockInPass(i64 sliceEnd) {
    if (m_bArmPending && !ArmLockInPoint(sliceEnd)) return LockInStep::Later;
    CVibStatusWnd& pane = m_pMainFrame->StatusPane();
    if (!m_pAdcBoard->StartCondition()) {
        // The settle time counts again from the gate's opening; the gate is
        // asked again at the next tick.
        pane.SetWaitingForGate(true);
        m_nMoveStamp = plat::Clock::counter();
        return LockInStep::Later;
    }
    pane.SetWaitingForGate(false);
    const ScanMemo point = RememberPoint();
    // Beam and amplifier settle times in 64 bits: four time constants of the
    // longest settings reach hours, past any 32-bit count of microseconds or
    // counter ticks.
    const i64 settled = m_nMoveStamp + plat::Clock::fromUs(i64(m_nSettleTime) + m_nLockInSettle);
    if (plat::Clock::counter() < settled) {
        if (settled > sliceEnd) return LockInStep::Later;
        WaitMicroseconds(kEmptyPassUs);
        return LockInStep::Again;
    }
    const bool fast = m_pLockIn->m_bFastTransfer != 0;
    const bool repeatDue = m_bAutoRemeasure && point.repeat == 0;
    bool more = true, skip = false;
    SetRecord(point.index, SPS_MEASURED, 1, LevelField(point.level));
    m_nPendingPoint = point.index;
    // With fast transfer the values come from the board's samples: the
    // vibrometer decides nothing.
    const int level = fast ? 1 : point.level;
    if (!fast && point.overRange) {
        SetRecord(point.index, SPS_MEASURED_OVERRANGE, 0, LevelField(point.level));
        m_nPendingPoint = -1;
        skip = true;
        if (repeatDue)
            RepeatScanPoint();
        else
            more = MoveToNextScanPoint();
    } else if (level == 0) {
        if (repeatDue) {
            RepeatScanPoint();
            skip = true;
        } else {
            SetRecord(point.index, SPS_MEASURED_LOW_LEVEL, 1, 0);
        }
    }
    if (skip) {
        // The amplifier's state is shown for a point left out as well.
        m_nBoardStatus = m_pLockIn->GetStatus();
        pane.SetBoardStatus(m_nBoardStatus & 0x1B);
    } else {
        // Measured first, then that measurement is judged: in fast transfer
        // the validity belongs to the samples just taken.
        const CPolarComplex value = m_pLockIn->Measure();
        m_nBoardStatus = fast ? (m_pLockIn->LastMeasureInvalid() ? 8 : 0) : m_pLockIn->GetStatus();
        pane.SetBoardStatus(m_nBoardStatus & 0x1B);
        if (m_nBoardStatus != 0) {
            m_bOverRange = true;
            skip = true;
            m_nPendingPoint = -1;
            SetRecord(point.index, SPS_MEASURED_OVERRANGE, 0, m_pAcqDoc->m_Grid.Record(point.index).level);
            if (repeatDue)
                RepeatScanPoint();
            else
                more = MoveToNextScanPoint();
        } else {
            m_pAcqDoc->StorePolarValue(point.index, value);
            m_nPendingPoint = -1;
            more = MoveToNextScanPoint();
        }
    }
    DrawPointMarker(point);
    if (!more) {
        FinishLockInScan();
        return LockInStep::Ended;
    }
    if (m_nPendingPoint < 0) KeepFileCurrent(point);
    if (fast) {
        // Nothing to read for the next point: its own settling covers the beam's.
        m_nArmedLevel = 1;
        m_bArmedOverRange = false;
    } else {
        // The level for the next point once the beam has settled there,
        // in this slice or at a later tick.
        ArmLockInPoint(sliceEnd);
    }
    return LockInStep::Again;
}

void CTavApp::FinishLockInScan() {
    m_bScanStopped = false;
    m_bScanFinished = true;
    SetMeasureState(1);
    bool written = true;
    try {
        m_pAcqDoc->WriteLockInScanResults();
    } catch (const plat::ErrorId&) {
        written = false;
    }
    m_bRunning = false;
    m_bContinuous = false;
    m_LiveVideo.HoldAngleSwitches(false);
    BlockIdle(false);
    if (!written) {
        plat::messageBoxId(IDS_SCAN_FILE_WRITE_FAILED, plat::mb::Ok | plat::mb::IconStop);
        return;
    }
    plat::beep(1000, 600);
    plat::messageBoxId(IDS_SCAN_FINISHED, plat::mb::Ok | plat::mb::IconInformation);
}
