#pragma once
// The Trigger page (source, slope, level, pretrigger, what happens without
// a trigger), the Vibrometer page (velocity range and tracking filter) and
// the Lock-in Amplifier page (oscillator, reference, sensitivity, time
// constant, fast analog transfer) of the acquisition sheet.
#include "app/acqpage.h"
#include "common/textctrl.h"

class CAcqPageTrigger : public CAcqPage {
public:
    static constexpr int IDD = 133;
    enum : int {
        IDC_FAILURE = 1820, IDC_RISING = 1805, IDC_FALLING = 1806,
        IDC_SOURCE_OFF = 1800, IDC_SOURCE_A = 1797, IDC_SOURCE_B = 1798, IDC_SOURCE_EXTERNAL = 1799,
        IDC_LEVEL = 1012, IDC_PRETRIGGER = 1011, IDC_WAITING = 1014,
        IDC_LEVEL_SPIN = 1046, IDC_PRETRIGGER_SPIN = 1049, IDC_WAITING_SPIN = 1050,
    };

    CAcqPageTrigger();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;
    void UpdatePageEnable() override;

    void OnSelchangeFailure();
    void UpdateControls(bool slope, bool level, bool other);

    // Pretrigger limits of the live board, in percent.
    int PretriggerMin() const { return IsXr470() ? -83 : -400; }
    int PretriggerMax() const { return IsXr470() ? 183 : 99; }

    int m_nChannelSelect = 1;   // copy of "ChannelSelect"
    int m_nFailure = -1;        // 0 Waiting, 1 Timeout, 2 Timeout (auto)
    int m_nSlope = -1;          // 0 rising, 1 falling
    int m_nSource = -1;         // 0 off, 1 channel A, 2 channel B, 3 external
    int m_nLevel = 0;           // %
    int m_nPretrigger = 0;      // % of the sample length
    int m_nWaitingTime = 0;     // s
    CNumEdit m_Edits[3];

private:
    void UpdateForSource();
};

class CAcqPageVib : public CAcqPage {
public:
    static constexpr int IDD = 179;
    enum : int { IDC_RANGE_FIRST = 100, IDC_TRACKING_OFF = 106, IDC_TRACKING_FAST = 107, IDC_TRACKING_SLOW = 108 };
    // mm/s/V of the range radios 100..105.
    static constexpr int kRanges[6] = {1000, 125, 25, 10, 5, 1};

    CAcqPageVib() : CAcqPage(IDD) {}

    void doDataExchange(plat::DataExchange& dx) override;
    bool onSetActive() override;

    int m_nRange = -1;      // index into kRanges
    int m_nTracking = -1;   // 0 off, 1 slow, 2 fast
};

class CAcqPageLockIn : public CAcqPage {
public:
    static constexpr int IDD = 175;
    enum : int {
        IDC_TIME_CONSTANT = 1030, IDC_SENSITIVITY = 1029, IDC_AMPLITUDE = 1032, IDC_FREQUENCY = 1028,
        IDC_REF_INTERNAL = 1092, IDC_REF_EXTERNAL = 1093, IDC_REF_LOGIC = 1094, IDC_FAST_TRANSFER = 2012,
    };
    // Fast transfer samples the amplifier's outputs: only the short time
    // constants up to this index (640 µs) follow them.
    static constexpr int kFastTransferMax = 6;

    CAcqPageLockIn();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onSetActive() override;
    bool onKillActive() override;

    void OnFastTransfer();
    void FillTimeConstantCombo();
    void GetTimeConstantSel();
    // The entries the time-constant combo offers.
    static int TimeConstantEntries(bool fastTransfer);

    int m_nSensitivity = -1;     // 0 "1 V" .. 26 "2 nV"
    double m_dAmplitude = 0;     // V rms
    double m_dFrequency = 0;     // Hz
    int m_nReference = -1;       // 0 internal, 1 external, 2 external logic
    int m_bFastTransfer = 0;
    int m_nTimeConstant = 11;    // the amplifier's index

private:
    void EnableOscillator(bool enable);
};
