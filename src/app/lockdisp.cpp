#include "app/lockdisp.h"

#include "acquisition/lockin.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/modal.h"

CLockInStatusBar::CLockInStatusBar(CLockInAmplifier* lockIn, plat::FrameWindow& parent)
    : plat::DialogBar(IDD), m_pLockIn(lockIn) {
    if (!create(parent, plat::DockSide::Right, IDD)) return;
    // The user may drag it to the other side, or float it.
    enableDocking(plat::dock::Left | plat::dock::Right);
    // Shown through the bar layer, so that the frame makes room and the bar paints.
    showBar(true);
    m_bRefreshing = setTimer(kRefreshTimer, kRefreshPeriodMs);
    updateData(false);
}

CLockInStatusBar::~CLockInStatusBar() = default;

void CLockInStatusBar::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_FREQUENCY, m_strFrequency);
    plat::ddx::text(dx, IDC_MAGNITUDE, m_strMagnitude);
    plat::ddx::text(dx, IDC_PHASE, m_strPhase);
}

CLockInStatusBar::Texts CLockInStatusBar::Format(const CPolarComplex& value, double frequency) {
    Texts t;
    t.frequency = plat::formatC("%5.3f", frequency);
    FormatEngNumber(t.magnitude, double(value.GetMagnitude()));
    // The phase is a binary angle: a signed 16-bit number of 180/32768 degrees.
    const i16 angle = i16(u16(value.GetPhase().GetUnits()));
    t.phase = plat::formatC("%4.2f", double(angle) * 180.0 / 32768.0);
    return t;
}

void CLockInStatusBar::OnTimer(u32 id) {
    if (id != kRefreshTimer) return;
    killTimer(kRefreshTimer);
    m_bRefreshing = false;
    try {
        if (!m_pLockIn) return;
        const CPolarComplex v = m_pLockIn->Measure();
        const double f = m_pLockIn->GetReferenceFrequency();
        const Texts t = Format(v, f);
        m_strFrequency = t.frequency;
        m_strMagnitude = t.magnitude;
        m_strPhase = t.phase;
        updateData(false);
        m_bRefreshing = setTimer(kRefreshTimer, kRefreshPeriodMs);
    } catch (const plat::ErrorId&) {
        plat::messageBoxId(IDS_LOCKIN_COMMUNICATION, plat::mb::Ok | plat::mb::IconExclamation);
        // Hidden, not toggled: a bar the user had hidden must not come back.
        showBar(false);
        if (plat::FrameWindow* f = frame()) plat::recalcBarLayout(*f);
    }
}
