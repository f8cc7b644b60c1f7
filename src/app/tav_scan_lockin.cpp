// The lock-in area-scan tick (timer 0x82): each point waits for the start
// gate, the beam's settle time and four of the amplifier's time constants,
// then one magnitude-and-phase value is read and stored.
#include <algorithm>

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

constexpr int kLockInSliceMs = 500;
constexpr int kEmptyPassUs = 500;


} // namespace

void CTavApp::LockInScanTick() {
    if (m_bRunning && m_pMainFrame && m_pAdcBoard && m_pLockIn && m_pAcqDoc) {
        m_pMainFrame->killTimer(ID_TIMER_LOCKIN_SCAN);
        const i64 start = plat::Clock::counter();
        const i64 budget = plat::Clock::fromMs(kLockInSliceMs);
        bool goOn = true;
        do {
            RunGuarded([&] { goOn = LockInPass(); });
            if (!goOn || !m_bRunning) return;   // ended or stopped: no timer, no refresh
        } while (plat::Clock::counter() - start < budget);
        m_pMainFrame->setTimer(ID_TIMER_LOCKIN_SCAN, m_nTimerPeriod);
    }
    RefreshLiveVideo();
}

bool CTavApp::LockInPass() {
    CVibStatusWnd& pane = m_pMainFrame->StatusPane();
    if (!m_pAdcBoard->StartCondition()) {
        // The settle time counts again from the gate's opening.
        pane.SetWaitingForGate(true);
        m_nMoveStamp = plat::Clock::counter();
        return true;
    }
    pane.SetWaitingForGate(false);
    const ScanMemo point = RememberPoint();
    // Beam and amplifier settle times in 64 bits: four time constants of the
    // longest settings reach hours, past any 32-bit count of microseconds or
    // counter ticks.
    const i64 settle = plat::Clock::fromUs(i64(m_nSettleTime) + m_nLockInSettle);
    if (plat::Clock::counter() - m_nMoveStamp < settle) {
        WaitMicroseconds(kEmptyPassUs);
        return true;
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
        return false;
    }
    WaitMicrosecondsSince(m_nSettleTime, u32(m_nMoveStamp));
    if (fast) {
        m_nArmedLevel = 1;
        m_bArmedOverRange = false;
    } else {
        PollVibrometerStatus();
        m_nArmedLevel = m_nVibLevel;
        m_bArmedOverRange = m_bOverRange;
    }
    if (m_nPendingPoint < 0) KeepFileCurrent(point);
    return true;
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
