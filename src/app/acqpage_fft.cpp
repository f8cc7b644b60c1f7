/*
 * Keeps the FFT settings consistent while the user switches between spectra and time data. The
 * resolution is stored as a number of lines in both cases; for time data the list shows samples
 * instead, 64 for every 25 lines. Handlers take the controls into the members, read the lines
 * list, refill it and then load the controls again. With frames in use, the record length sets the
 * lowest number of lines offered.
 */
#include "app/acqpage_fft.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "acquisition/adcboard.h"
#include "app/tav.h"
#include "platform/base/text.h"
#include "platform/ui/modal.h"

namespace {
// Suggestions only: the list stops at the longest record possible, and the field also takes typed
// numbers.
constexpr int kSampleCounts[] = {256,  384,  512,  768,   1024,  1536,  2048,  3072,
                                 4096, 6144, 8192, 12288, 16384, 20480, 24576};
} // namespace

CAcqPageFft::CAcqPageFft() : CAcqPage(IDD) {
    onSelChange(IDC_LINES, [this] { OnSelchangeLines(); });
    onClicked(IDC_FREQUENCY_DOMAIN, [this] { OnFrequencyDomain(); });
    onClicked(IDC_TIME_DOMAIN, [this] { OnTimeDomain(); });
    onSelChange(IDC_OVERSAMPLING, [this] { OnSelchangeOversampling(); });
    onSelChange(IDC_SAMPLE_COUNT, [this] { OnSelchangeSampleCount(); });
    onEditChange(IDC_SAMPLE_COUNT, [this] { OnEditchangeSampleCount(); });
}

int CAcqPageFft::MaxLines() const {
    return m_pApp && m_pApp->m_pAdcBoard ? m_pApp->m_pAdcBoard->GetMaxLines() : 6400;
}

int CAcqPageFft::GetMaxRecordSamples() const {
    // Multiplying before dividing keeps the integer result exact: 6400 lines and one frame give
    // 6400*64/25 = 16384 samples. The board's sample buffer may lower this further.
    const int n = MaxLines() * Frames() * 64 / 25;
    const int buffer = m_pApp && m_pApp->m_pAdcBoard ? m_pApp->m_pAdcBoard->GetSampleBufferSize() : n;
    return std::min(n, buffer);
}

int CAcqPageFft::ClampedSamples() const {
    // The minimum is applied last and so wins over the upper limit, for example when no frames
    // make that limit 0.
    return std::max(std::min(m_nSamples, GetMaxRecordSamples()), kMinRecordSamples);
}

void CAcqPageFft::doDataExchange(plat::DataExchange& dx) {
    UpdateUsedLinesText();
    UpdateRpmText();
    plat::ddx::text(dx, IDC_RPM, m_strRpm);
    plat::ddx::radio(dx, IDC_FREQUENCY_DOMAIN, m_nDomain);
    // The oversampling list is only filled for time data on the PC430 board;
    // an empty list (just switched to time data) has nothing to say yet.
    const auto* os = itemAs<plat::ComboBox>(IDC_OVERSAMPLING);
    if (TimeDomainOversampling() && !(dx.saveAndValidate() && os && os->getCount() == 0))
        plat::ddx::cbIndex(dx, IDC_OVERSAMPLING, m_nOversampling);
    plat::ddx::text(dx, IDC_USED, m_strUsed);
    // m_nSamples is not exchanged here, since the list's own handlers keep it up to date. It is
    // checked when saving and when frames are in use.
    if (Frames() >= 1 && dx.saveAndValidate() && !SampleCountFits()) {
        // The failure belongs to the record length's field: it keeps the
        // focus, and leaving it checks it again.
        dx.prepareEdit(IDC_SAMPLE_COUNT);
        if (dx.tellsFailure()) TellSampleCountRange();
        dx.fail();
    }
}

bool CAcqPageFft::onInitDialog() {
    CAcqPage::onInitDialog();
    m_SampleEdit.SubclassDlgItem(IDC_SAMPLE_COUNT, this, numedit::Digit);
    return true;
}

bool CAcqPageFft::onSetActive() {
    ShowControls();
    SetupLinesForFrames();
    UpdateUsedLinesText();
    if (auto* a = itemAs<plat::ComboBox>(IDC_WINDOW_A)) m_windowA.FillComboBox(*a);
    if (auto* b = itemAs<plat::ComboBox>(IDC_WINDOW_B)) m_windowB.FillComboBox(*b);
    UpdateRpmText();
    // The list was just filled with sample counts, and ReadLinesCombo must know that to convert
    // them back to lines.
    if (m_nDomain == 1) m_bComboShowsLines = false;
    return CAcqPage::onSetActive();
}

bool CAcqPageFft::onKillActive() {
    // The windows are given the record length in samples: 400 lines make 1024.
    const i32 n = m_nLines * 64 / 25;
    if (auto* a = itemAs<plat::ComboBox>(IDC_WINDOW_A)) m_windowA.OnComboSelChange(*a, n);
    if (auto* b = itemAs<plat::ComboBox>(IDC_WINDOW_B)) m_windowB.OnComboSelChange(*b, n);
    return CAcqPage::onKillActive();
}

void CAcqPageFft::UpdatePageEnable() { m_bPageEnabled = ProfileFastScan() == 0; }

// Builds the list by doubling and also lowers m_nLines to the largest value allowed. From 25 with
// count 7 it ends at 1600, and a maximum of 6400 adds two entries, 3200 and 6400.
std::vector<std::string> CAcqPageFft::LinesEntries(int first, int count) {
    int max = MaxLines();
    if (max > 1600) ++count;
    if (max > 3200) ++count;
    if (TimeDomainOversampling()) {
        // Without oversampling, time data may be four times as long. A maximum of 3200 lines
        // becomes 12800, and the ten entries from 64 end at 32768 samples, which is 12800*64/25.
        if (m_nOversampling == 0) {
            count += 2;
            max *= 4;
        } else if (m_nOversampling == 1) {
            count += 1;
            max *= 2;
        }
    }
    if (m_nDomain == 1) first = 64;
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) entries.push_back(plat::formatC("%d", first << i));
    if (m_nLines > max) m_nLines = max;
    return entries;
}

void CAcqPageFft::FillLinesCombo(int first, int count) {
    // Called before the test for the control, because m_nLines must be limited even while the page
    // has no window.
    const std::vector<std::string> entries = LinesEntries(first, count);
    auto* combo = itemAs<plat::ComboBox>(IDC_LINES);
    if (!combo) return;
    combo->resetContent();
    for (const std::string& e : entries) combo->addString(e);
    const int shown = m_nDomain == 1 ? m_nLines * 64 / 25 : m_nLines;
    combo->setCurSel(combo->findStringExact(-1, plat::formatC("%d", shown)));
}

void CAcqPageFft::ReadLinesCombo() {
    const auto* combo = itemAs<plat::ComboBox>(IDC_LINES);
    if (!combo || combo->getCount() == 0) return;
    // The first entry is used when none is selected, as after a refill that did not find the
    // current value.
    const int sel = std::max(combo->getCurSel(), 0);
    const int number = std::atoi(combo->getLBText(sel).c_str());
    // The flag tells what the list holds now, whereas m_nDomain may already have changed. 1024
    // samples read back as 400 lines.
    m_nLines = m_bComboShowsLines ? number : number * 25 / 64;
}

std::pair<int, int> CAcqPageFft::MinimumLinesForFrames() const {
    const int frames = std::max(Frames(), 1);
    const int s = ClampedSamples();
    int lines = 25, count = 7;
    // Doubles until one frame's samples fit, using up one list entry each time. For 4096 samples
    // in 2 frames, 2048 are needed: 25 lines grow to 800 in five steps, and count drops from 7 to
    // 2.
    while (lines * 64 / 25 < s / frames && lines < MaxLines()) {
        lines *= 2;
        --count;
    }
    return {std::min(lines, MaxLines()), count};
}

void CAcqPageFft::SetupLinesForFrames() {
    if (Frames() == 0) {
        FillLinesCombo(25, 7);
        return;
    }
    const auto [minimum, count] = MinimumLinesForFrames();
    // Raised before the list is filled, since a smaller value would not be among the entries to
    // select.
    if (m_nLines < minimum) m_nLines = minimum;
    FillLinesCombo(minimum, count);
}

void CAcqPageFft::ShowControls() {
    if (!isCreated()) return;
    const bool frameRecord = Frames() != 0 && m_nDomain == 0;
    for (int id : {IDC_SAVE_GROUP, IDC_FREQUENCY_DOMAIN, IDC_TIME_DOMAIN}) showItem(id, !frameRecord);
    for (int id : {IDC_RPM_LABEL, IDC_RPM, IDC_SAMPLE_COUNT_LABEL, IDC_SAMPLE_COUNT, IDC_PER_FRAME})
        showItem(id, frameRecord);
    if (frameRecord) FillSampleCountCombo();
    const bool time = m_nDomain == 1;
    showItem(IDC_SAMPLES_LABEL, time);
    showItem(IDC_OVERSAMPLING_LABEL, time && !IsXr470());
    showItem(IDC_OVERSAMPLING, time && !IsXr470());
    if (time && !IsXr470()) FillOversamplingCombo();
    for (int id : {IDC_LINES_LABEL, IDC_USED_LABEL, IDC_USED, IDC_WINDOW_B_LABEL, IDC_WINDOW_A_LABEL, IDC_WINDOW_B,
                   IDC_WINDOW_A})
        showItem(id, !time);
}

void CAcqPageFft::FillSampleCountCombo() {
    const int max = GetMaxRecordSamples();
    // Brought into range before the test for the control, so the member is right without a window
    // too.
    m_nSamples = ClampedSamples();
    auto* combo = itemAs<plat::ComboBox>(IDC_SAMPLE_COUNT);
    if (!combo) return;
    Silence quiet(*this);
    combo->resetContent();
    for (int n : kSampleCounts)
        if (n <= max) combo->addString(plat::formatC("%d", n));
    // Set as text and not as a selection, because a typed length such as 1000 is not in the list.
    combo->setWindowText(plat::formatC("%d", m_nSamples));
}

void CAcqPageFft::FillOversamplingCombo() {
    // The XR470 board filters time data itself: it offers no oversampling.
    auto* combo = itemAs<plat::ComboBox>(IDC_OVERSAMPLING);
    if (!combo || IsXr470()) return;
    combo->resetContent();
    combo->addString(plat::loadString(IDS_OVERSAMPLING_OFF));
    combo->addString(plat::loadString(IDS_OVERSAMPLING_OFF + 1));
    // 200 kHz data cannot be sampled four times faster.
    if (m_pBandwidthIndex && *m_pBandwidthIndex == 9) {
        // The third entry is not offered at this bandwidth, so a selection of it moves to the
        // second.
        if (m_nOversampling == 2) m_nOversampling = 1;
    } else {
        combo->addString(plat::loadString(IDS_OVERSAMPLING_OFF + 2));
    }
    LoadControls();
}

void CAcqPageFft::UpdateUsedLinesText() {
    const float bw = m_pBandwidth ? *m_pBandwidth : 0.0f;
    if (bw <= 0.0f) {
        m_strUsed = "0";
        return;
    }
    const float start = m_pUsedStart ? *m_pUsedStart : 0.0f;
    const float stop = m_pUsedStop ? *m_pUsedStop : bw;
    const int stopLine = int(std::ceil(stop / bw * float(m_nLines)));
    const int startLine = int(start / bw * float(m_nLines));
    int used = stopLine - startLine + 1;
    if (startLine == 0) --used;
    m_strUsed = plat::formatC("%u", unsigned(std::max(used, 0)));
}

void CAcqPageFft::UpdateRpmText() {
    if (Frames() == 0) {
        m_strRpm = "-";
        return;
    }
    const float bw = m_pBandwidth ? *m_pBandwidth : 0.0f;
    // The clamped length keeps the divisor from becoming 0 while the field is empty. A bandwidth
    // of 10 with 4096 samples gives 750.
    m_strRpm = plat::formatC("%u", unsigned(double(bw) * 120000.0 * 2.56 / ClampedSamples()));
}

bool CAcqPageFft::SampleCountFits() const {
    return m_nSamples >= kMinRecordSamples && m_nSamples <= GetMaxRecordSamples();
}

void CAcqPageFft::TellSampleCountRange() const {
    plat::messageBox(
        plat::formatC(plat::loadString(IDS_ENTER_NUMBER_BETWEEN).c_str(), kMinRecordSamples, GetMaxRecordSamples()),
        plat::mb::Ok);
}

bool CAcqPageFft::ValidateSampleCount() {
    if (SampleCountFits()) return true;
    TellSampleCountRange();
    gotoItem(IDC_SAMPLE_COUNT);
    return false;
}

void CAcqPageFft::OnSelchangeLines() {
    TakeValues();
    ReadLinesCombo();
    UpdateUsedLinesText();
    LoadControls();
}

void CAcqPageFft::OnFrequencyDomain() {
    TakeValues();
    ShowControls();
    // Still reads the list with the old flag, because its entries are the sample counts from
    // before the switch. The flag changes next, and only then is the list refilled.
    ReadLinesCombo();
    m_bComboShowsLines = true;
    FillLinesCombo(25, 7);
    UpdateUsedLinesText();
    LoadControls();
}

void CAcqPageFft::OnTimeDomain() {
    TakeValues();
    ShowControls();
    ReadLinesCombo();
    // Changes after the old entries were read as lines and before sample counts replace them.
    m_bComboShowsLines = false;
    FillLinesCombo(25, 7);
    FillOversamplingCombo();
    UpdateUsedLinesText();
    LoadControls();
}

void CAcqPageFft::OnSelchangeOversampling() {
    TakeValues();
    // Refilling empties the list, so the selection is read first. The refill may then lower
    // m_nLines, as more oversampling shortens the longest record.
    ReadLinesCombo();
    FillLinesCombo(25, 7);
    UpdateUsedLinesText();
    LoadControls();
}

void CAcqPageFft::OnSelchangeSampleCount() {
    const auto* combo = itemAs<plat::ComboBox>(IDC_SAMPLE_COUNT);
    const int sel = combo ? combo->getCurSel() : -1;
    // The number comes from the selected entry, because the edit text may still be the old one
    // during this event. No selection gives 0, which fails the range check on saving.
    m_nSamples = sel < 0 ? 0 : std::atoi(combo->getLBText(sel).c_str());
    UpdateRpmText();
    SetupLinesForFrames();
    LoadControls();
}

void CAcqPageFft::OnEditchangeSampleCount() {
    // A half-typed number is kept as it stands, and anything that is not a number gives 0. The
    // range is checked on saving, so typing is not interrupted.
    m_nSamples = std::atoi(itemText(IDC_SAMPLE_COUNT).c_str());
    UpdateRpmText();
    SetupLinesForFrames();
    LoadControls();
}
