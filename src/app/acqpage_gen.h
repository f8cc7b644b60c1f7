#pragma once
// The Generator page of the acquisition sheet: the excitation waveform, its
// amplitude, the frequency of the periodic waveforms and the sweep; only the
// controls the selected waveform uses are shown.
#include "app/acqpage.h"
#include "common/textctrl.h"

class CAcqPageGenerator : public CAcqPage {
public:
    static constexpr int IDD = 213;
    enum : int {
        IDC_WAVEFORM = 2089, IDC_SWEEP_GROUP = 2083, IDC_LINEAR = 2076, IDC_LOGARITHMIC = 2077,
        IDC_AMPLITUDE = 2073, IDC_FREQUENCY_LABEL = 1036, IDC_FREQUENCY = 2072, IDC_FREQUENCY_UNIT = 2088,
        IDC_SWEEP_TIME_LABEL = 2084, IDC_SWEEP_TIME = 2079, IDC_SWEEP_TIME_UNIT = 2087,
        IDC_START_LABEL = 2085, IDC_START = 2092, IDC_STOP_LABEL = 2082, IDC_STOP = 2075, IDC_STOP_UNIT = 2086,
    };

    CAcqPageGenerator();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;

    void OnSelchangeWaveform();
    void ShowControlsForWaveform();

    double m_dAmplitude = 1.0;        // Vpp
    double m_dStopFrequency = 2000.0;
    double m_dFrequency = 1000.0;
    double m_dSweepTime = 0;
    int m_nSweepType = -1;            // 0 linear, 1 logarithmic
    int m_nWaveform = -1;
    double m_dStartFrequency = 0;
    CNumEdit m_Edits[5];
};
