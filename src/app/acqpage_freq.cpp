/*
 * Keeps the bandwidth, the used band and the filter cut-off of one page consistent with each
 * other. A choice in the combo becomes an index into the board's table, and from the table come
 * the bandwidth in kHz, the used band and, in antialias mode, the cut-off. The handlers share one
 * pattern: read the controls into the members, change a member, write the members back. Sample
 * frequency, resolution and engine speed are derived texts; they also depend on line, sample,
 * frame and domain values reached through pointers that may be null.
 */
#include "app/acqpage_freq.h"

#include <algorithm>
#include <cmath>

#include "acquisition/vibromet.h"
#include "app/tav.h"
#include "common/utils.h"
#include "platform/base/text.h"

namespace {

constexpr int kPc430Bandwidths[] = {200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};
constexpr int kXr470Bandwidths[] = {500, 1000, 2000, 5000, 10000, 20000};

// Both argument and result are in Hz, while the page holds its cut-off in kHz, so
// OnFilterAntialias divides by 1000. A bandwidth added to either table needs its own case here,
// otherwise it gets the 2800 Hz of the 1 kHz entry.
float antialiasOfBandwidth(int hz) {
    switch (hz) {
    case 200: return 400.0f;
    case 500: return 1200.0f;
    case 1000: return 2800.0f;
    case 2000: return 5600.0f;
    case 5000: return 14000.0f;
    case 10000: return 28000.0f;
    case 20000: return 56000.0f;
    case 50000: return 102400.0f;
    case 100000:
    case 200000: return 250000.0f;
    default: return 2800.0f;
    }
}

std::string trimmedNumber(const char* format, double value) {
    std::string s = plat::formatC(format, value);
    TrimNumberString(s);
    return s;
}

} // namespace

CAcqPageFreq::CAcqPageFreq() : CAcqPage(IDD) {
    onSelChange(IDC_BANDWIDTH, [this] { OnSelchangeBandwidth(); });
    onClicked(IDC_FILTER_ANTIALIAS, [this] { OnFilterAntialias(); });
    onClicked(IDC_FILTER_OFF, [this] { OnFilterOff(); });
    onClicked(IDC_FILTER_USER, [this] { OnFilterUser(); });
    onKillFocus(IDC_CUTOFF, [this] { OnKillfocusCutoff(); });
}

std::span<const int> CAcqPageFreq::Bandwidths(bool xr470) {
    return xr470 ? std::span<const int>(kXr470Bandwidths) : std::span<const int>(kPc430Bandwidths);
}

int CAcqPageFreq::BandwidthIndex(double hz, bool xr470) {
    const long rounded = std::lround(hz);
    const auto list = Bandwidths(xr470);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == rounded) return int(i);
    // Positions 1 and 2 are where 1000 stands in the two tables; they must move along when a table
    // gains an entry before it.
    return xr470 ? 1 : 2;
}

float CAcqPageFreq::AntialiasFrequency(int index, bool xr470) {
    const auto list = Bandwidths(xr470);
    // An index of -1, which m_nBandwidth has before anything is chosen, is caught here and gives
    // 2800 Hz.
    return index >= 0 && std::size_t(index) < list.size() ? antialiasOfBandwidth(list[std::size_t(index)]) : 2800.0f;
}

float CAcqPageFreq::ComputeAntialiasFrequency() const { return AntialiasFrequency(m_nBandwidth, IsXr470()); }

float CAcqPageFreq::SnapCutoff(float kHz) {
    // The quotient of the two floats, rounded without a float step in
    // between: 1.0 kHz lies just below 2.5 steps and gives 0.8.
    int n = int(double(kHz) / double(0.4f) + 0.5);
    // The lower bound turns an entry of 0 into one step, 0.4 kHz; the upper one turns 250 kHz, 625
    // steps, into 256 steps, 102.4 kHz.
    n = std::clamp(n, 1, 256);
    return float(n) * 0.4f;
}

void CAcqPageFreq::doDataExchange(plat::DataExchange& dx) {
    // The texts are built from the members as they stand before the transfer. A bandwidth of 20
    // kHz gives 51.2 kHz sample frequency and, with 800 lines, a resolution of 25 Hz; without
    // lines a dash avoids the division by zero.
    const std::string fs = trimmedNumber("%f", double(m_fBandwidth) * 2.56);
    m_strSampleFrequency = plat::formatC(plat::loadString(IDS_SAMPLE_FREQUENCY).c_str(), fs.c_str());
    const int lines = m_pLines && *m_pLines > 0 ? *m_pLines : 0;
    const std::string res = lines > 0 ? trimmedNumber("%f", double(m_fBandwidth) * 1000.0 / lines) : "-";
    m_strResolution = plat::formatC(plat::loadString(IDS_RESOLUTION).c_str(), res.c_str());
    UpdateRpmText();
    plat::ddx::cbIndex(dx, IDC_BANDWIDTH, m_nBandwidth);
    plat::ddx::text(dx, IDC_CUTOFF, m_fCutoff);
    plat::ddv::minMaxFloat(dx, m_fCutoff, 0.4f, 250.0f);
    plat::ddx::radio(dx, IDC_FILTER_ANTIALIAS, m_nFilterMode);
    plat::ddx::text(dx, IDC_USED_START, m_fUsedStart);
    plat::ddx::text(dx, IDC_SAMPLE_FREQUENCY, m_strSampleFrequency);
    plat::ddx::text(dx, IDC_RPM, m_strRpm);
    plat::ddx::text(dx, IDC_RESOLUTION, m_strResolution);
    plat::ddv::minMaxFloat(dx, m_fUsedStart, 0.0f, m_fBandwidth);
    plat::ddx::text(dx, IDC_USED_STOP, m_fUsedStop);
    // The lower limit is the used start transferred above, so start has to be exchanged before
    // stop.
    plat::ddv::minMaxFloat(dx, m_fUsedStop, m_fUsedStart, m_fBandwidth);
}

bool CAcqPageFreq::onInitDialog() {
    CAcqPage::onInitDialog();
    const int ids[3] = {IDC_USED_START, IDC_USED_STOP, IDC_CUTOFF};
    for (int i = 0; i < 3; ++i) m_Edits[i].SubclassDlgItem(u32(ids[i]), this, numedit::Digit | numedit::Point);
    return true;
}

bool CAcqPageFreq::onSetActive() {
    enableItem(IDC_CUTOFF, m_nFilterMode == 2);
    UpdateRpmText();
    ShowRpmOrResolution();
    FillBandwidthCombo();
    ShowFilterControls();
    return CAcqPage::onSetActive();
}

void CAcqPageFreq::UpdatePageEnable() { m_bPageEnabled = ProfileFastScan() == 0; }

void CAcqPageFreq::FillBandwidthCombo() {
    auto* combo = itemAs<plat::ComboBox>(IDC_BANDWIDTH);
    if (!combo) return;
    combo->resetContent();
    // Entries go in table order, because the combo position is used directly as the index into
    // Bandwidths.
    for (int hz : Bandwidths(IsXr470())) combo->addString(trimmedNumber("%f", hz / 1000.0));
    combo->setCurSel(m_nBandwidth);
}

void CAcqPageFreq::OnSelchangeBandwidth() {
    if (const auto* combo = itemAs<plat::ComboBox>(IDC_BANDWIDTH)) m_nBandwidth = combo->getCurSel();
    const auto list = Bandwidths(IsXr470());
    if (m_nBandwidth >= 0 && std::size_t(m_nBandwidth) < list.size())
        m_fBandwidth = float(list[std::size_t(m_nBandwidth)]) / 1000.0f;
    // A new bandwidth is used whole.
    m_fUsedStart = 0.0f;
    m_fUsedStop = m_fBandwidth;
    UpdateRpmText();
    // The new band must be in the controls before OnFilterAntialias runs, since that handler first
    // reads the controls back into the members.
    LoadControls();
    if (m_nFilterMode == 0) OnFilterAntialias();
}

void CAcqPageFreq::OnFilterAntialias() {
    enableItem(IDC_CUTOFF, false);
    TakeValues();
    m_fCutoff = ComputeAntialiasFrequency() / 1000.0f;
    LoadControls();
}

void CAcqPageFreq::OnFilterOff() {
    enableItem(IDC_CUTOFF, false);
    TakeValues();
    m_fCutoff = 250.0f;
    LoadControls();
}

void CAcqPageFreq::OnFilterUser() {
    enableItem(IDC_CUTOFF, true);
    TakeValues();
    // Coming from Off the cut-off is still 250 kHz, so it is lowered to the highest value
    // SnapCutoff can give.
    if (m_fCutoff > 102.4f) m_fCutoff = 102.4f;
    LoadControls();
}

void CAcqPageFreq::OnKillfocusCutoff() {
    TakeValues();
    m_fCutoff = SnapCutoff(m_fCutoff);
    LoadControls();
}

void CAcqPageFreq::UpdateRpmText() {
    // The record holds at least 256 samples; a smaller count (none yet)
    // would divide by nothing.
    const int samples = std::max(m_pSamples ? *m_pSamples : 0, 256);
    if (Frames() >= 1)
        m_strRpm = plat::formatC("%u", unsigned(double(m_fBandwidth) * 120000.0 * 2.56 / samples));
    else
        m_strRpm = "-";
}

void CAcqPageFreq::ShowRpmOrResolution() {
    const bool rpm = Frames() >= 1 && (!m_pDomain || *m_pDomain == 0);
    showItem(IDC_RPM_LABEL, rpm);
    showItem(IDC_RPM, rpm);
    showItem(IDC_RESOLUTION, !rpm);
}

void CAcqPageFreq::ShowFilterControls() {
    const CVibController* vib = m_pApp ? m_pApp->m_pVibController : nullptr;
    // This method hides controls and shows none again; without an app or controller they are
    // hidden too.
    if (vib && vib->CanSetFilter()) return;
    for (int id : {IDC_FILTER_GROUP, IDC_FILTER_OFF, IDC_FILTER_USER, IDC_FILTER_ANTIALIAS, IDC_CUTOFF_LABEL,
                   IDC_CUTOFF, IDC_CUTOFF_UNIT})
        showItem(id, false);
}
