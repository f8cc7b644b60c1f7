#pragma once
// The Ranges page of the acquisition sheet: the input range of both
// channels, the signal type of each channel, the calibration factor of
// channel A per volt with its SI prefix, and whether channel B (the
// vibrometer's velocity) is integrated to displacement.
#include <span>

#include "app/acqpage.h"
#include "common/textctrl.h"
#include "common/unit.h"

class CAcqPageCalib : public CAcqPage {
public:
    static constexpr int IDD = 164;
    enum : int {
        IDC_SIGNAL_B = 1840, IDC_SIGNAL_A = 1839, IDC_PREFIX = 1007, IDC_RANGE_A = 1006, IDC_RANGE_B = 1005,
        IDC_FACTOR = 9512, IDC_INTEGRATE_B = 2222,
    };

    CAcqPageCalib();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;
    bool onKillActive() override;

    // The input ranges (µV) of the board, index 0 first, and their texts.
    static std::span<const long> RangesMicrovolts(bool xr470);
    static std::span<const char* const> RangeTexts(bool xr470);
    // The index of `volts` (rounded to µV) in the list; 0 (10 V) when not there.
    static int RangeIndex(double volts, bool xr470);

    void OnSelchangePrefix();
    void OnSelchangeSignalTypeA();
    void OnSelchangeSignalTypeB();
    void UpdateIntegrateB();

    CTextComboBox m_PrefixCombo;
    int m_nRangeA = -1;
    int m_nRangeB = -1;
    float m_fShownFactor = 0;   // factor A in the selected prefixed unit per volt
    int m_bIntegrateB = 0;
    CUnit m_unitA;
    float m_fFactorA = 0;       // base units of unit A per volt
    CUnit m_unitB;
    CNumEdit m_FactorEdit;
    CKestFont m_fontPrefix;
};
