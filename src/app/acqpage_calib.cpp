/*
 * Moves the channel settings between the page's members and its controls. On activation the lists
 * are filled from the units and the board's range tables before the base class loads the
 * selections, and on leaving the units are read back from the lists. Channel A's factor is kept in
 * base units and converted to the chosen prefix for display, while channel B's quantity is derived
 * from the Integrate B box.
 */
#include "app/acqpage_calib.h"

#include <cmath>

#include "common/kestapp.h"
#include "common/units_combo.h"

namespace {
// Ranges and texts are matched by position, and the page stores just the index, so a table and its
// texts must change together. The two boards differ at index 2 and index 5.
constexpr long kPc430RangesUv[] = {10000000, 5000000, 2000000, 1000000, 500000, 200000, 100000};
constexpr long kXr470RangesUv[] = {10000000, 5000000, 2500000, 1000000, 500000, 250000, 100000};
constexpr const char* kPc430Texts[] = {"10 V", "5 V", "2 V", "1 V", "500 mV", "200 mV", "100 mV"};
constexpr const char* kXr470Texts[] = {"10 V", "5 V", "2.5 V", "1 V", "500 mV", "250 mV", "100 mV"};
} // namespace

CAcqPageCalib::CAcqPageCalib() : CAcqPage(IDD) {
    subclassItem(IDC_PREFIX, m_PrefixCombo);
    m_fontPrefix.Create(-11, 400, "MS Sans Serif");
    onSelChange(IDC_PREFIX, [this] { OnSelchangePrefix(); });
    onSelChange(IDC_SIGNAL_A, [this] { OnSelchangeSignalTypeA(); });
    onSelChange(IDC_SIGNAL_B, [this] { OnSelchangeSignalTypeB(); });
    onClicked(IDC_INTEGRATE_B, [this] {
        // The box must be read into m_bIntegrateB before the unit is derived from it.
        TakeValues();
        UpdateIntegrateB();
        LoadControls();
    });
}

std::span<const long> CAcqPageCalib::RangesMicrovolts(bool xr470) {
    return xr470 ? std::span<const long>(kXr470RangesUv) : std::span<const long>(kPc430RangesUv);
}

std::span<const char* const> CAcqPageCalib::RangeTexts(bool xr470) {
    return xr470 ? std::span<const char* const>(kXr470Texts) : std::span<const char* const>(kPc430Texts);
}

int CAcqPageCalib::RangeIndex(double volts, bool xr470) {
    // Whole microvolts compare exactly where doubles might not. 0.25 V becomes 250000, which is
    // index 5 on the XR470 and is not in the other board's list.
    const long uv = std::lround(volts * 1e6);
    const auto list = RangesMicrovolts(xr470);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == uv) return int(i);
    return 0;
}

void CAcqPageCalib::doDataExchange(plat::DataExchange& dx) {
    // Loading divides before the text is shown, and saving multiplies after it is read. With a
    // prefix factor of 0.001, a stored 0.005 shows as 5, and a typed 5 is stored as 0.005.
    if (!dx.saveAndValidate()) m_fShownFactor = float(m_fFactorA / m_unitA.GetFactor());
    plat::ddx::cbIndex(dx, IDC_RANGE_A, m_nRangeA);
    plat::ddx::cbIndex(dx, IDC_RANGE_B, m_nRangeB);
    plat::ddx::text(dx, IDC_FACTOR, m_fShownFactor);
    plat::ddx::check(dx, IDC_INTEGRATE_B, m_bIntegrateB);
    if (dx.saveAndValidate()) m_fFactorA = float(m_unitA.GetFactor() * m_fShownFactor);
}

bool CAcqPageCalib::onInitDialog() {
    CAcqPage::onInitDialog();
    m_FactorEdit.SubclassDlgItem(IDC_FACTOR, this, numedit::Digit | numedit::Minus | numedit::Point);
    m_PrefixCombo.setFont(m_fontPrefix);
    m_PrefixCombo.invalidate();
    return true;
}

bool CAcqPageCalib::onSetActive() {
    if (auto* a = itemAs<plat::ComboBox>(IDC_SIGNAL_A)) FillQuantityCombo(m_unitA, *a);
    FillPrefixCombo(m_unitA, m_PrefixCombo);
    OnSelchangeSignalTypeA();
    const bool integrateAllowed = CKestApp::GetRegInt("Software Settings", "EnableIntegrateB", 0, false) != 0;
    showItem(IDC_INTEGRATE_B, integrateAllowed);
    // A hidden box could not be cleared by the user, so the setting is cleared before the unit of
    // channel B is derived from it.
    if (!integrateAllowed) m_bIntegrateB = 0;
    UpdateIntegrateB();
    OnSelchangeSignalTypeB();
    // Channel B's quantity follows from Integrate B alone.
    enableItem(IDC_SIGNAL_B, false);
    for (int id : {IDC_RANGE_A, IDC_RANGE_B}) {
        auto* combo = itemAs<plat::ComboBox>(id);
        if (!combo) continue;
        combo->resetContent();
        for (const char* text : RangeTexts(IsXr470())) combo->addString(text);
    }
    // Comes last, because it selects the ranges by index and the lists must have their entries by
    // then.
    return CAcqPage::onSetActive();
}

bool CAcqPageCalib::onKillActive() {
    if (const auto* a = itemAs<plat::ComboBox>(IDC_SIGNAL_A)) ReadQuantityCombo(m_unitA, *a);
    if (const auto* b = itemAs<plat::ComboBox>(IDC_SIGNAL_B)) ReadQuantityCombo(m_unitB, *b);
    ReadPrefixCombo(m_unitA, m_PrefixCombo);
    return CAcqPage::onKillActive();
}

void CAcqPageCalib::OnSelchangePrefix() {
    // The stored factor keeps its physical value; only its display changes.
    TakeValues();
    // The typed number has to be taken in under the old prefix first. Read after the change, a 5
    // meant as 0.005 would be stored with the new prefix's factor.
    ReadPrefixCombo(m_unitA, m_PrefixCombo);
    LoadControls();
}

void CAcqPageCalib::OnSelchangeSignalTypeA() {
    TakeValues();
    if (const auto* a = itemAs<plat::ComboBox>(IDC_SIGNAL_A)) ReadQuantityCombo(m_unitA, *a);
    const bool voltage = m_unitA.m_nQuantity == CUnit::Voltage;
    enableItem(IDC_FACTOR, !voltage);
    enableItem(IDC_PREFIX, !voltage);
    // A voltage needs no conversion, so the prefix and the factor return to neutral while their
    // controls are locked.
    if (voltage) {
        m_unitA.m_nPrefix = CUnit::None;
        m_fFactorA = 1.0f;
    }
    if (m_PrefixCombo.isCreated()) FillPrefixCombo(m_unitA, m_PrefixCombo);
    LoadControls();
}

void CAcqPageCalib::OnSelchangeSignalTypeB() {
    if (const auto* b = itemAs<plat::ComboBox>(IDC_SIGNAL_B)) ReadQuantityCombo(m_unitB, *b);
}

void CAcqPageCalib::UpdateIntegrateB() {
    m_unitB.m_nQuantity = m_bIntegrateB ? CUnit::Displacement : CUnit::Velocity;
    if (auto* b = itemAs<plat::ComboBox>(IDC_SIGNAL_B)) FillQuantityCombo(m_unitB, *b);
}
