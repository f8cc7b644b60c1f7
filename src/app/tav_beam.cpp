// Beam, focus and status operations: how the bars and timers of the main
// frame reach the scanner and the vibrometer controller.
#include "acquisition/vibromet.h"
#include "app/mainfrm.h"
#include "app/tav.h"
#include "app/tavdoc.h"

void CTavApp::StepBeam(int direction, int n) {
    m_LiveVideo.StepBeam(direction, n);
    UpdateBeamDisplay();
}

void CTavApp::MoveBeamToImagePoint(float x, float y) {
    TraceEvent("MoveBeamToImagePoint");
    const float point[2] = {x, y};
    m_LiveVideo.MoveBeamToImagePoint(point);
    UpdateBeamDisplay();
}

void CTavApp::UpdateBeamDisplay() {
    float angles[2];
    m_LiveVideo.GetBeamAngles(angles);
    if (m_pMainFrame) m_pMainFrame->SetBeamAngles(angles);
}

void CTavApp::FocusCommand(int code) {
    if (m_pVibController) m_pVibController->FocusMotor(code);
}

void CTavApp::SetGridSize(short nx, short ny) {
    if (!m_bAcquisitionMode || !m_pAcqDoc) return;
    m_pAcqDoc->SetGridSize(nx, ny);
}

void CTavApp::PollVibrometerStatus() {
    int level = 1, overRange = 0;
    if (m_pVibController) m_pVibController->GetStatus(level, overRange);
    m_nVibLevel = level;
    m_bOverRange = overRange != 0;
    if (!m_pMainFrame) return;
    m_pMainFrame->SetSignalLevel(m_nVibLevel);
    // The pane repaints only on a change.
    m_pMainFrame->StatusPane().SetVibOverrange(m_bOverRange);
}
