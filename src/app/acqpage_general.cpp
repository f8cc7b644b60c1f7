/*
 * Holds two pages that decide which other settings apply. The general page writes its values to
 * the profile and then messages the sheet, in that order, because the frames page and others judge
 * by the profile's fast scan value whether they are enabled. It also keeps a copy of five values
 * so that changes can be detected or undone. The frames page opens its controls in stages: a frame
 * count above 0 allows automatic boundaries, and these in turn allow pulses.
 */
#include "app/acqpage_general.h"

#include <algorithm>
#include <cstdlib>

#include "common/kestapp.h"

// --- General -------------------------------------------------------------------

CAcqPageGeneral::CAcqPageGeneral() : CAcqPage(IDD) {
    onClicked(IDC_AVERAGE_OFF, [this] { OnAverageOff(); });
    onClicked(IDC_AVERAGE_MAGNITUDE, [this] { OnAverageOn(); });
    onClicked(IDC_AVERAGE_COMPLEX, [this] { OnAverageOn(); });
    onClicked(IDC_FAST_SCAN, [this] { OnFastScan(); });
}

void CAcqPageGeneral::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::radio(dx, IDC_CHANNEL_B, m_nChannelSelect);
    plat::ddx::radio(dx, IDC_AVERAGE_OFF, m_nAveraging);
    plat::ddx::check(dx, IDC_REMEASURE, m_bRemeasure);
    plat::ddx::check(dx, IDC_FAST_SCAN, m_bFastScan);
    plat::ddx::text(dx, IDC_RATE, m_nAverageCount);
    plat::ddv::minMaxInt(dx, m_nAverageCount, 2, 256);
    // Called at the end of an exchange in either direction, so the enabled controls follow the
    // values just transferred.
    UpdateEnables();
}

void CAcqPageGeneral::UpdateEnables() {
    if (!isCreated()) return;
    for (int id : {IDC_AVERAGE_OFF, IDC_AVERAGE_MAGNITUDE, IDC_AVERAGE_COMPLEX, IDC_REMEASURE})
        enableItem(id, !m_bFastScan);
    // The rate needs both conditions: fast scan off and an averaging mode other than 0.
    enableItem(IDC_RATE, !m_bFastScan && m_nAveraging != 0);
}

bool CAcqPageGeneral::onInitDialog() {
    CAcqPage::onInitDialog();
    m_RateEdit.SubclassDlgItem(IDC_RATE, this, numedit::Digit);
    return true;
}

bool CAcqPageGeneral::onSetActive() {
    if (auto* spin = itemAs<plat::SpinButton>(IDC_RATE_SPIN)) spin->setRange(2, 256);
    return CAcqPage::onSetActive();
}

bool CAcqPageGeneral::onKillActive() {
    // When the base class refuses to leave the page, nothing is written to the profile and the
    // sheet gets no message.
    if (!CAcqPage::onKillActive()) return false;
    ExchangeProfile(true);
    if (sheet()) sheet()->send(UM_ACQ_PAGE_APPLIED, 0, 0);
    return true;
}

// Changes the field at once without an exchange; m_nAveraging itself is updated by the next one.
// The spin button is only repainted.
void CAcqPageGeneral::OnAverageOff() {
    enableItem(IDC_RATE, false);
    if (auto* spin = item(IDC_RATE_SPIN)) spin->invalidate(false);
}

void CAcqPageGeneral::OnAverageOn() {
    enableItem(IDC_RATE, true);
    if (auto* spin = item(IDC_RATE_SPIN)) spin->invalidate(false);
}

void CAcqPageGeneral::OnFastScan() {
    // The page set follows the switch even when another field is invalid.
    updateData(true);
    ExchangeProfile(true);
    if (sheet()) sheet()->send(UM_ACQ_PAGES_CHANGED, 0, 0);
}

void CAcqPageGeneral::SaveState() {
    CAcqPage::SaveState();
    // The order of these five values must match the pointer list in RestoreState, which compares
    // and copies by position.
    const int now[5] = {m_nChannelSelect, m_nAveraging, m_nAverageCount, m_bRemeasure, m_bFastScan};
    std::copy(now, now + 5, m_saved);
}

// With false it changes none of the five values and tells whether one differs from the saved copy.
// With true it puts the copy back and returns false.
bool CAcqPageGeneral::RestoreState(bool restore) {
    CAcqPage::RestoreState(restore);
    int* values[5] = {&m_nChannelSelect, &m_nAveraging, &m_nAverageCount, &m_bRemeasure, &m_bFastScan};
    if (!restore) {
        for (int i = 0; i < 5; ++i)
            if (*values[i] != m_saved[i]) return true;
        return false;
    }
    for (int i = 0; i < 5; ++i) *values[i] = m_saved[i];
    // Leaving the page or switching fast scan may already have stored the edited values, so the
    // restored ones are written over them.
    ExchangeProfile(true);
    return false;
}

void CAcqPageGeneral::ExchangeProfile(bool save) {
    if (!save) return;
    // Values outside the known choices are stored as 0, for example the initial -1 of a page that
    // was never filled.
    CKestApp::SetRegInt(kAcqGeneralSection, "ChannelSelect", m_nChannelSelect == 1 ? 1 : 0, true);
    CKestApp::SetRegInt(kAcqGeneralSection, "AverageMode", m_nAveraging == 1 || m_nAveraging == 2 ? m_nAveraging : 0,
                        true);
    CKestApp::SetRegInt(kAcqGeneralSection, "AverageCount", m_nAverageCount, true);
    CKestApp::SetRegInt(kAcqGeneralSection, "Remeasure", m_bRemeasure, true);
    CKestApp::SetRegInt(kAcqGeneralSection, "FastScan", m_bFastScan, true);
}

// --- Frames --------------------------------------------------------------------

CAcqPageFrame::CAcqPageFrame() : CAcqPage(IDD) {
    onEditChange(IDC_FRAMES, [this] { OnChangeFrames(); });
    onClicked(IDC_AUTO_BOUNDARIES, [this] { OnAutomaticBoundaries(); });
}

void CAcqPageFrame::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_FRAMES, m_nFrames);
    plat::ddv::minMaxInt(dx, m_nFrames, 0, 12);
    plat::ddx::check(dx, IDC_AUTO_BOUNDARIES, m_bAutoBoundaries);
    plat::ddx::check(dx, IDC_USE_PULSES, m_bUsePulses);
    plat::ddx::text(dx, IDC_PULSES, m_nPulses);
    plat::ddv::minMaxInt(dx, m_nPulses, 1, 65536);
    // Pulses for individual frames need at least one pulse per frame.
    if (m_bAutoBoundaries && m_bUsePulses) plat::ddv::minMaxInt(dx, m_nPulses, m_nFrames, 65536);
}

bool CAcqPageFrame::onInitDialog() {
    CAcqPage::onInitDialog();
    m_FramesEdit.SubclassDlgItem(IDC_FRAMES, this, numedit::Digit);
    if (auto* spin = itemAs<plat::SpinButton>(IDC_FRAMES_SPIN)) {
        spin->setBuddy(item(IDC_FRAMES));
        spin->setRange(0, 12);
    }
    return true;
}

bool CAcqPageFrame::onSetActive() {
    // Frames can be edited unless the domain is time (1); a missing domain pointer counts as
    // frequency.
    UpdateControls(!m_pDomain || *m_pDomain != 1);
    return CAcqPage::onSetActive();
}

void CAcqPageFrame::UpdatePageEnable() { m_bPageEnabled = ProfileFastScan() == 0; }

void CAcqPageFrame::OnChangeFrames() {
    // An empty field reads as 0, meaning no frames, and closes the boundary and pulse controls.
    m_nFrames = std::atoi(itemText(IDC_FRAMES).c_str());
    UpdateControls(true);
    LoadControls();
}

void CAcqPageFrame::OnAutomaticBoundaries() {
    TakeValues();
    // Without automatic boundaries the pulse controls are disabled, so a check mark left there
    // could no longer be removed by the user.
    if (!m_bAutoBoundaries) m_bUsePulses = 0;
    UpdateControls(true);
    LoadControls();
}

void CAcqPageFrame::UpdateControls(bool enable) {
    bool automatic = false, pulses = false;
    if (m_nFrames > 0) {
        pulses = m_bAutoBoundaries != 0;
        automatic = true;
        // The XR470 board has no frame boundary detection.
        if (IsXr470()) automatic = pulses = false;
    }
    if (!isCreated()) return;
    enableItem(IDC_FRAMES, enable);
    if (auto* spin = item(IDC_FRAMES_SPIN)) spin->invalidate(false);
    enableItem(IDC_AUTO_BOUNDARIES, automatic && enable);
    for (int id : {IDC_USE_PULSES, IDC_PULSES, IDC_PULSES_LABEL}) enableItem(id, pulses && enable);
}
