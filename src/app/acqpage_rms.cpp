/*
 * Edits a band as centre frequency and relative width, and shows the width in Hz. The percentage
 * is the lasting value, used for saving and restoring, while m_nBand is just its position in the
 * combo. Refresh runs a full exchange in both directions to renew the text.
 */
#include "app/acqpage_rms.h"

#include "common/adc.h"
#include "platform/base/text.h"

CAcqPageRms::CAcqPageRms() : CAcqPage(IDD) {
    onSelChange(IDC_BAND, [this] { Refresh(); });
    onNotify(IDC_BAND, plat::notify::SetFocus, [this](plat::Control&) {
        Refresh();
        return plat::LResult(0);
    });
}

int CAcqPageRms::IndexOfPercent(int percent) {
    for (int i = 0; i < 6; ++i)
        if (kPercents[i] == percent) return i;
    return 0;
}

// No selection (-1) falls back to 75 percent, the same width as index 0.
int CAcqPageRms::PercentOfIndex(int index) { return index >= 1 && index <= 5 ? kPercents[index] : 75; }

void CAcqPageRms::doDataExchange(plat::DataExchange& dx) {
    // The percentage becomes an index before the combo is loaded, and the index becomes a
    // percentage after it is read; the text then uses the current one. 33 percent of 1000 Hz shows
    // "330 Hz".
    if (!dx.saveAndValidate()) m_nBand = IndexOfPercent(m_nBandPercent);
    plat::ddx::text(dx, IDC_FREQUENCY, m_fFrequency);
    plat::ddv::minMaxFloat(dx, m_fFrequency, CFastScanBand::kMinCentre, CFastScanBand::kMaxCentre);
    plat::ddx::cbIndex(dx, IDC_BAND, m_nBand);
    if (dx.saveAndValidate()) m_nBandPercent = PercentOfIndex(m_nBand);
    m_strBand = plat::formatC("%.0f Hz", double(m_nBandPercent) * double(m_fFrequency) / 100.0);
    if (isCreated()) setItemText(IDC_BAND_TEXT, m_strBand);
}

bool CAcqPageRms::onInitDialog() {
    CAcqPage::onInitDialog();
    m_FrequencyEdit.SubclassDlgItem(IDC_FREQUENCY, this, numedit::Digit | numedit::Point);
    return true;
}

void CAcqPageRms::UpdatePageEnable() { m_bPageEnabled = ProfileFastScan() != 0; }

void CAcqPageRms::SaveState() {
    CAcqPage::SaveState();
    m_fSavedFrequency = m_fFrequency;
    m_nSavedBand = m_nBandPercent;
}

bool CAcqPageRms::RestoreState(bool restore) {
    CAcqPage::RestoreState(restore);
    if (!restore) return m_fFrequency != m_fSavedFrequency || m_nBandPercent != m_nSavedBand;
    m_fFrequency = m_fSavedFrequency;
    m_nBandPercent = m_nSavedBand;
    return false;
}

void CAcqPageRms::Refresh() {
    TakeValues();
    LoadControls();
}
