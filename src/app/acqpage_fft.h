#pragma once
// The "FFT or Time" page of the acquisition sheet: spectra or time data,
// the number of lines (samples in time domain), the oversampling of time
// data on the PC430 board, the FFT windows of both channels, and for
// multi-frame records the total number of samples.
#include <string>
#include <vector>

#include "app/acqpage.h"
#include "common/textctrl.h"
#include "common/window.h"

class CAcqPageFft : public CAcqPage {
public:
    static constexpr int IDD = 174;
    enum : int {
        IDC_WINDOW_B = 1819, IDC_WINDOW_A = 1008, IDC_LINES = 1004, IDC_SAMPLE_COUNT = 2166,
        IDC_USED = 1017, IDC_OVERSAMPLING = 2010, IDC_FREQUENCY_DOMAIN = 2001, IDC_TIME_DOMAIN = 2002,
        IDC_RPM = 2141, IDC_RPM_LABEL = 2138, IDC_SAVE_GROUP = 2167, IDC_SAMPLE_COUNT_LABEL = 2165,
        IDC_LINES_LABEL = 2005, IDC_SAMPLES_LABEL = 2004, IDC_PER_FRAME = 2137, IDC_USED_LABEL = 2006,
        IDC_OVERSAMPLING_LABEL = 2009, IDC_WINDOW_B_LABEL = 2007, IDC_WINDOW_A_LABEL = 2008,
    };
    static constexpr int IDS_OVERSAMPLING_OFF = 4857;   // "Off", "2 times", "4 times"
    static constexpr int IDS_ENTER_NUMBER_BETWEEN = 6226;
    static constexpr int kMinRecordSamples = 256;

    CAcqPageFft();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;
    bool onKillActive() override;
    void UpdatePageEnable() override;

    // The longest multi-frame record the live board holds.
    int GetMaxRecordSamples() const;
    // The texts the lines combo offers for (first, count) in the page's
    // domain and oversampling; may lower the page's lines to the maximum.
    std::vector<std::string> LinesEntries(int first, int count);
    // The smallest line count whose frames cover the record, and the number
    // of steps from 25 lines it is short of (7 for 25 .. -1 for 6400).
    std::pair<int, int> MinimumLinesForFrames() const;
    // The record length within its range; false (told, the field given the
    // focus) when it is not.
    bool ValidateSampleCount();
    bool SampleCountFits() const;
    void TellSampleCountRange() const;

    void OnSelchangeLines();
    void OnFrequencyDomain();
    void OnTimeDomain();
    void OnSelchangeOversampling();
    void OnSelchangeSampleCount();
    void OnEditchangeSampleCount();

    std::string m_strUsed;
    int m_nOversampling = 2;     // 0 Off, 1 "2 times", 2 "4 times"
    int m_nDomain = 0;           // 0 frequency, 1 time
    std::string m_strRpm;
    int m_nLines = 0;            // FFT lines (per frame)
    int m_nSamples = 256;        // samples of a multi-frame record
    CFftWindow m_windowB;
    CFftWindow m_windowA;
    // Values of the Frequency and Frames pages (set by the sheet).
    const float* m_pBandwidth = nullptr;   // kHz
    const float* m_pUsedStart = nullptr;
    const float* m_pUsedStop = nullptr;
    const int* m_pBandwidthIndex = nullptr;
    const int* m_pFrames = nullptr;
    bool m_bComboShowsLines = true;
    CNumEdit m_SampleEdit;

private:
    int MaxLines() const;
    int Frames() const { return m_pFrames ? *m_pFrames : 0; }
    bool TimeDomainOversampling() const { return m_nDomain == 1 && !IsXr470(); }
    void FillLinesCombo(int first, int count);
    void ReadLinesCombo();
    void SetupLinesForFrames();
    void ShowControls();
    void FillSampleCountCombo();
    void FillOversamplingCombo();
    void UpdateUsedLinesText();
    void UpdateRpmText();
    int ClampedSamples() const;
};
