/*
 * Holds the trigger, vibrometer and lock-in pages, which enable controls according to a selected
 * source, the hardware or the reference. On the trigger page, clicks and activation meet in
 * UpdateControls, which reads the controls, adjusts the members and enabled states and loads the
 * result. The vibrometer page asks the controller which ranges exist. The lock-in page handles its
 * time constant outside doDataExchange, because the combo's list changes with fast transfer; it
 * has to be fetched before the list is refilled or the page is left.
 */
#include "app/acqpage_trigger.h"

#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "app/tav.h"

// --- Trigger -------------------------------------------------------------------

CAcqPageTrigger::CAcqPageTrigger() : CAcqPage(IDD) {
    onClicked(IDC_SOURCE_OFF, [this] { UpdateControls(false, false, false); });
    onClicked(IDC_SOURCE_A, [this] { UpdateControls(true, true, true); });
    onClicked(IDC_SOURCE_B, [this] { UpdateControls(true, true, true); });
    // An external source has a slope but no level, hence the false in the middle; UpdateForSource
    // uses the same flags for source 3.
    onClicked(IDC_SOURCE_EXTERNAL, [this] { UpdateControls(true, false, true); });
    onSelChange(IDC_FAILURE, [this] { OnSelchangeFailure(); });
}

void CAcqPageTrigger::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::cbIndex(dx, IDC_FAILURE, m_nFailure);
    plat::ddx::radio(dx, IDC_RISING, m_nSlope);
    plat::ddx::radio(dx, IDC_SOURCE_OFF, m_nSource);
    plat::ddx::text(dx, IDC_LEVEL, m_nLevel);
    plat::ddv::minMaxInt(dx, m_nLevel, -99, 99);
    plat::ddx::text(dx, IDC_WAITING, m_nWaitingTime);
    plat::ddv::minMaxInt(dx, m_nWaitingTime, 1, 120);
    plat::ddx::text(dx, IDC_PRETRIGGER, m_nPretrigger);
    // The pretrigger limits are calls, not constants, and onSetActive gives the spin button the
    // same pair, so field and spin agree.
    plat::ddv::minMaxInt(dx, m_nPretrigger, PretriggerMin(), PretriggerMax());
}

bool CAcqPageTrigger::onInitDialog() {
    CAcqPage::onInitDialog();
    m_Edits[0].SubclassDlgItem(IDC_LEVEL, this, numedit::Digit | numedit::Minus);
    m_Edits[1].SubclassDlgItem(IDC_PRETRIGGER, this, numedit::Digit | numedit::Minus);
    m_Edits[2].SubclassDlgItem(IDC_WAITING, this, numedit::Digit);
    return true;
}

bool CAcqPageTrigger::onSetActive() {
    // Channel A can be chosen as source only when both channels are measured.
    enableItem(IDC_SOURCE_A, m_nChannelSelect == 1);
    UpdateForSource();
    const std::pair<int, std::pair<int, int>> spins[] = {{IDC_PRETRIGGER_SPIN, {PretriggerMin(), PretriggerMax()}},
                                                         {IDC_LEVEL_SPIN, {-99, 99}},
                                                         {IDC_WAITING_SPIN, {1, 120}}};
    for (const auto& [id, range] : spins)
        if (auto* spin = itemAs<plat::SpinButton>(id)) spin->setRange(range.first, range.second);
    return CAcqPage::onSetActive();
}

void CAcqPageTrigger::UpdateForSource() {
    switch (m_nSource) {
    case 1:
    case 2: UpdateControls(true, true, true); break;
    case 3: UpdateControls(true, false, true); break;
    default: UpdateControls(false, false, false); break;
    }
}

void CAcqPageTrigger::UpdatePageEnable() {
    m_bPageEnabled = ProfileFastScan() == 0;
    m_nChannelSelect = ProfileChannelSelect();
    // Without the reference channel there is nothing to trigger on at A.
    if (m_nChannelSelect == 0 && m_nSource == 1) m_nSource = 2;
    // UpdateControls begins by reading the controls, so a corrected source has to be loaded into
    // them or the old one would come back on activation.
    LoadControls();
}

void CAcqPageTrigger::OnSelchangeFailure() {
    TakeValues();
    // The waiting time matters for failure choice 1 alone; UpdateControls applies the same
    // condition.
    enableItem(IDC_WAITING, m_nFailure == 1);
    if (auto* spin = item(IDC_WAITING_SPIN)) spin->invalidate(false);
}

void CAcqPageTrigger::UpdateControls(bool slope, bool level, bool other) {
    // Reading first keeps what the user has typed, since LoadControls at the end overwrites the
    // fields from the members.
    TakeValues();
    // Without a trigger the slope returns to the first button, rising.
    if (!slope) m_nSlope = 0;
    if (isCreated()) {
        enableItem(IDC_RISING, slope);
        enableItem(IDC_FALLING, slope);
        enableItem(IDC_LEVEL, level);
        enableItem(IDC_PRETRIGGER, other);
        enableItem(IDC_FAILURE, other);
        enableItem(IDC_WAITING, other && m_nFailure == 1);
        for (int id : {IDC_LEVEL_SPIN, IDC_PRETRIGGER_SPIN, IDC_WAITING_SPIN})
            if (auto* spin = item(id)) spin->invalidate(false);
    }
    LoadControls();
}

// --- Vibrometer ----------------------------------------------------------------

void CAcqPageVib::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::radio(dx, IDC_RANGE_FIRST, m_nRange);
    plat::ddx::radio(dx, IDC_TRACKING_OFF, m_nTracking);
}

bool CAcqPageVib::onSetActive() {
    const CVibController* vib = m_pApp ? m_pApp->m_pVibController : nullptr;
    // The six range buttons need consecutive ids in the order of kRanges, as button i stands for
    // kRanges[i]. Without a controller all six are enabled.
    for (int i = 0; i < 6; ++i) enableItem(IDC_RANGE_FIRST + i, !vib || vib->IsRangeAvailable(kRanges[i]));
    return CAcqPage::onSetActive();
}

// --- Lock-in Amplifier -----------------------------------------------------------

CAcqPageLockIn::CAcqPageLockIn() : CAcqPage(IDD) {
    onClicked(IDC_REF_INTERNAL, [this] { EnableOscillator(true); });
    onClicked(IDC_REF_EXTERNAL, [this] { EnableOscillator(false); });
    onClicked(IDC_REF_LOGIC, [this] { EnableOscillator(false); });
    onClicked(IDC_FAST_TRANSFER, [this] { OnFastTransfer(); });
}

void CAcqPageLockIn::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::cbIndex(dx, IDC_SENSITIVITY, m_nSensitivity);
    plat::ddx::text(dx, IDC_AMPLITUDE, m_dAmplitude);
    plat::ddv::minMaxDouble(dx, m_dAmplitude, 0.0, 5.0);
    plat::ddx::text(dx, IDC_FREQUENCY, m_dFrequency);
    plat::ddv::minMaxDouble(dx, m_dFrequency, 0.0, 250000.0);
    plat::ddx::radio(dx, IDC_REF_INTERNAL, m_nReference);
    plat::ddx::check(dx, IDC_FAST_TRANSFER, m_bFastTransfer);
}

void CAcqPageLockIn::EnableOscillator(bool enable) {
    enableItem(IDC_FREQUENCY, enable);
    enableItem(IDC_AMPLITUDE, enable);
}

bool CAcqPageLockIn::onSetActive() {
    // Reference 0 is the internal one, the only case in which frequency and amplitude can be
    // edited.
    EnableOscillator(m_nReference == 0);
    FillTimeConstantCombo();
    return CAcqPage::onSetActive();
}

bool CAcqPageLockIn::onKillActive() {
    // The selection is fetched before the base class decides, so it is kept even if the page may
    // not be left.
    GetTimeConstantSel();
    return CAcqPage::onKillActive();
}

void CAcqPageLockIn::OnFastTransfer() {
    TakeValues();
    // The selection must be saved before the refill, which empties the combo and selects again
    // from m_nTimeConstant.
    GetTimeConstantSel();
    FillTimeConstantCombo();
    LoadControls();
}

int CAcqPageLockIn::TimeConstantEntries(bool fastTransfer) {
    // Without fast transfer every time constant the amplifier has, so that a
    // long one stays what it is when the page is left.
    return fastTransfer ? kFastTransferMax + 1 : CLockInAmplifier::kTimeConstantCount;
}

void CAcqPageLockIn::FillTimeConstantCombo() {
    // A constant too long for fast transfer is lowered before the list is built, as its entry will
    // not exist there. This happens even when there is no combo.
    if (m_bFastTransfer && m_nTimeConstant > kFastTransferMax) m_nTimeConstant = kFastTransferMax;
    auto* combo = itemAs<plat::ComboBox>(IDC_TIME_CONSTANT);
    if (!combo) return;
    combo->resetContent();
    for (int i = 0; i < TimeConstantEntries(m_bFastTransfer != 0); ++i)
        combo->addString(CLockInAmplifier::TimeConstantLabel(i));
    combo->setCurSel(m_nTimeConstant);
}

void CAcqPageLockIn::GetTimeConstantSel() {
    const auto* combo = itemAs<plat::ComboBox>(IDC_TIME_CONSTANT);
    if (!combo) return;
    const int sel = combo->getCurSel();
    // Without a selection the longest constant allowed with fast transfer is taken, never a
    // negative index.
    m_nTimeConstant = sel < 0 ? kFastTransferMax : sel;
}
