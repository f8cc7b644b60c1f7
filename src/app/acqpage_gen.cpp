/*
 * Edits the settings of a signal generator and fits limits and visible controls to the selected
 * waveform. The waveform index drives both: doDataExchange picks the frequency limit by it, and
 * ShowControlsForWaveform picks the controls to show, on activation and after a new selection.
 */
#include "app/acqpage_gen.h"

#include "acquisition/fungen.h"

CAcqPageGenerator::CAcqPageGenerator() : CAcqPage(IDD) {
    onSelChange(IDC_WAVEFORM, [this] { OnSelchangeWaveform(); });
}

void CAcqPageGenerator::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_AMPLITUDE, m_dAmplitude);
    plat::ddv::minMaxDouble(dx, m_dAmplitude, 0.05, 10.0);
    plat::ddx::text(dx, IDC_SWEEP_TIME, m_dSweepTime);
    plat::ddv::minMaxDouble(dx, m_dSweepTime, 0.001, 500.0);
    plat::ddx::radio(dx, IDC_LINEAR, m_nSweepType);
    // The waveform has to be transferred before the frequency check below, which depends on it:
    // 200000 Hz passes for a sine but is refused for a triangle.
    plat::ddx::cbIndex(dx, IDC_WAVEFORM, m_nWaveform);
    plat::ddx::text(dx, IDC_FREQUENCY, m_dFrequency);
    // The generator's own limits: 15 MHz for sine and square, 100 kHz for
    // triangle and ramp; the other waveforms do not use the frequency.
    if (m_nWaveform == CFunGen::WAVE_SINE || m_nWaveform == CFunGen::WAVE_SQUARE)
        plat::ddv::minMaxDouble(dx, m_dFrequency, 0.0001, 15000000.0);
    else if (m_nWaveform == CFunGen::WAVE_TRIANGLE || m_nWaveform == CFunGen::WAVE_RAMP)
        plat::ddv::minMaxDouble(dx, m_dFrequency, 0.0001, 100000.0);
    plat::ddx::text(dx, IDC_START, m_dStartFrequency);
    plat::ddv::minMaxDouble(dx, m_dStartFrequency, 0.01, 15000000.0);
    plat::ddx::text(dx, IDC_STOP, m_dStopFrequency);
    plat::ddv::minMaxDouble(dx, m_dStopFrequency, 0.01, 15000000.0);
}

bool CAcqPageGenerator::onInitDialog() {
    CAcqPage::onInitDialog();
    m_Edits[0].SubclassDlgItem(IDC_AMPLITUDE, this, numedit::Digit | numedit::Minus | numedit::Point);
    const int ids[4] = {IDC_SWEEP_TIME, IDC_FREQUENCY, IDC_START, IDC_STOP};
    // Slot 0 belongs to the amplitude, so these four fields take slots 1 to 4 of m_Edits.
    for (int i = 0; i < 4; ++i) m_Edits[i + 1].SubclassDlgItem(u32(ids[i]), this, numedit::Digit | numedit::Point);
    return true;
}

bool CAcqPageGenerator::onSetActive() {
    ShowControlsForWaveform();
    return CAcqPage::onSetActive();
}

void CAcqPageGenerator::OnSelchangeWaveform() {
    TakeValues();
    // The controls switch even when the entered frequency does not fit the
    // new waveform (its message has been shown).
    if (const auto* combo = itemAs<plat::ComboBox>(IDC_WAVEFORM)) m_nWaveform = combo->getCurSel();
    ShowControlsForWaveform();
    LoadControls();
}

void CAcqPageGenerator::ShowControlsForWaveform() {
    // With no selection (-1) the controls stay as they are.
    if (m_nWaveform < 0 || m_nWaveform > 7) return;
    // This relies on the periodic waveforms having the lowest indices, up to WAVE_RAMP. A waveform
    // that is neither periodic nor the sweep hides both groups, leaving the amplitude untouched.
    const bool frequency = m_nWaveform <= CFunGen::WAVE_RAMP;
    const bool sweep = m_nWaveform == CFunGen::WAVE_SWEEP;
    for (int id : {IDC_FREQUENCY_UNIT, IDC_FREQUENCY, IDC_FREQUENCY_LABEL}) showItem(id, frequency);
    for (int id : {IDC_START_LABEL, IDC_STOP_LABEL, IDC_START, IDC_STOP, IDC_STOP_UNIT, IDC_SWEEP_TIME_LABEL,
                   IDC_SWEEP_TIME, IDC_SWEEP_TIME_UNIT, IDC_SWEEP_GROUP, IDC_LOGARITHMIC, IDC_LINEAR})
        showItem(id, sweep);
}
