#pragma once
// The General page (channels, averaging and its rate, automatic remeasure,
// fast scan) and the Frames page (multi-frame acquisition) of the
// acquisition sheet. The General page is the one that writes the shared
// profile section and tells the sheet to rebuild its page set.
#include "app/acqpage.h"
#include "common/textctrl.h"

class CAcqPageGeneral : public CAcqPage {
public:
    static constexpr int IDD = 162;
    enum : int {
        IDC_CHANNEL_B = 1795, IDC_CHANNEL_AB = 1796,
        IDC_AVERAGE_OFF = 1832, IDC_AVERAGE_MAGNITUDE = 1833, IDC_AVERAGE_COMPLEX = 1834,
        IDC_RATE = 1010, IDC_RATE_SPIN = 1079, IDC_REMEASURE = 1088, IDC_FAST_SCAN = 2180,
    };

    CAcqPageGeneral();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;
    bool onKillActive() override;
    void SaveState() override;
    bool RestoreState(bool restore) override;
    void ExchangeProfile(bool save) override;

    void OnAverageOff();
    void OnAverageOn();
    void OnFastScan();

    int m_nChannelSelect = -1;   // 0 channel B only, 1 channels B and A
    int m_nAveraging = -1;       // 0 off, 1 magnitude, 2 complex
    int m_nAverageCount = 0;     // 2..256
    int m_bRemeasure = -1;
    int m_bFastScan = 0;
    CNumEdit m_RateEdit;

private:
    void UpdateEnables();
    int m_saved[5] = {};
};

class CAcqPageFrame : public CAcqPage {
public:
    static constexpr int IDD = 219;
    enum : int {
        IDC_FRAMES = 2133, IDC_FRAMES_SPIN = 2163, IDC_AUTO_BOUNDARIES = 2134, IDC_USE_PULSES = 2135,
        IDC_PULSES = 2136, IDC_PULSES_LABEL = 2146,
    };

    CAcqPageFrame();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;
    void UpdatePageEnable() override;

    void OnChangeFrames();
    void OnAutomaticBoundaries();
    void UpdateControls(bool enable);

    // The FFT or Time page's domain (0 frequency, 1 time); set by the sheet.
    const int* m_pDomain = nullptr;
    int m_nFrames = 0;             // 0..12, 0 = no frames
    int m_bAutoBoundaries = 0;
    int m_bUsePulses = 0;
    int m_nPulses = 4;             // pulses per engine cycle
    CNumEdit m_FramesEdit;
};
