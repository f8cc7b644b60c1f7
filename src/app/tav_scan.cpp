// The measurement engine's entry points: the main frame hands its
// measurement timers (0x80 single point, 0x81 area scan, 0x82 lock-in area
// scan) to the ticks below, and the commands start and stop measurements.
// Single-point measurement and the area scans are built on these.
#include "acquisition/adcboard.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tav.h"

void CTavApp::SinglePointTick() {}
void CTavApp::AreaScanTick() {}
void CTavApp::LockInScanTick() {}

void CTavApp::OnSingleShot() { m_bContinuous = false; }
void CTavApp::OnStartMeasurement() { m_bContinuous = true; }

void CTavApp::OnStopMeasurement() {
    if (m_pMainFrame) {
        m_pMainFrame->killTimer(ID_TIMER_SINGLE_POINT);
        m_pMainFrame->killTimer(ID_TIMER_AREA_SCAN);
        m_pMainFrame->killTimer(ID_TIMER_LOCKIN_SCAN);
    }
    m_bRunning = false;
    TraceEvent("Stop");
}
