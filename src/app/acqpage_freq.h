#pragma once
// The Frequency page of the acquisition sheet: the analysis bandwidth from
// the board's list, the used band, and the vibrometer's analog low-pass
// filter; it shows the sample frequency and the resolution, or the lowest
// engine speed of a multi-frame record.
#include <span>
#include <string>

#include "app/acqpage.h"
#include "common/textctrl.h"

class CAcqPageFreq : public CAcqPage {
public:
    static constexpr int IDD = 177;
    enum : int {
        IDC_BANDWIDTH = 1003, IDC_USED_START = 1018, IDC_USED_STOP = 1016,
        IDC_FILTER_ANTIALIAS = 1024, IDC_FILTER_OFF = 109, IDC_FILTER_USER = 1026,
        IDC_FILTER_GROUP = 2149, IDC_CUTOFF_LABEL = 2150, IDC_CUTOFF = 1021, IDC_CUTOFF_UNIT = 2151,
        IDC_SAMPLE_FREQUENCY = 2003, IDC_RPM_LABEL = 2139, IDC_RPM = 2143, IDC_RESOLUTION = 2173,
    };
    static constexpr int IDS_SAMPLE_FREQUENCY = 4608;
    static constexpr int IDS_RESOLUTION = 4610;

    CAcqPageFreq();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;
    void UpdatePageEnable() override;

    // The bandwidths (Hz) the board offers, index 0 first.
    static std::span<const int> Bandwidths(bool xr470);
    // The index of `hz` (rounded to Hz) in the list; the 1 kHz entry when it is not there.
    static int BandwidthIndex(double hz, bool xr470);
    // The cut-off (Hz) that keeps the bandwidth free of aliases.
    float ComputeAntialiasFrequency() const;
    static float AntialiasFrequency(int index, bool xr470);
    // The user-defined cut-off snapped to a multiple of 0.4 kHz in 0.4..102.4.
    static float SnapCutoff(float kHz);

    void OnSelchangeBandwidth();
    void OnFilterAntialias();
    void OnFilterOff();
    void OnFilterUser();
    void OnKillfocusCutoff();
    void UpdateRpmText();

    int m_nBandwidth = -1;          // index into Bandwidths
    float m_fCutoff = 0.4f;         // kHz
    int m_nFilterMode = -1;         // 0 Antialias, 1 Off, 2 User defined
    float m_fUsedStart = 0;         // kHz
    float m_fUsedStop = 0;
    std::string m_strSampleFrequency, m_strRpm, m_strResolution;
    float m_fBandwidth = 0;         // kHz
    // Values of the FFT and Frames pages (set by the sheet).
    const int* m_pLines = nullptr;
    const int* m_pSamples = nullptr;
    const int* m_pFrames = nullptr;
    const int* m_pDomain = nullptr;
    CNumEdit m_Edits[3];

private:
    void FillBandwidthCombo();
    void ShowRpmOrResolution();
    void ShowFilterControls();
    int Frames() const { return m_pFrames ? *m_pFrames : 0; }
};
