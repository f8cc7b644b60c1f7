#pragma once
// The Fast Scan page of the acquisition sheet: the centre frequency of the
// one band fast scan measures and its width in percent of the centre.
#include <string>

#include "app/acqpage.h"
#include "common/textctrl.h"

class CAcqPageRms : public CAcqPage {
public:
    static constexpr int IDD = 163;
    enum : int { IDC_FREQUENCY = 2214, IDC_BAND = 2215, IDC_BAND_TEXT = 2219 };
    static constexpr int kPercents[6] = {75, 50, 33, 20, 15, 10};

    CAcqPageRms();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    void UpdatePageEnable() override;
    void SaveState() override;
    bool RestoreState(bool restore) override;

    static int IndexOfPercent(int percent);
    static int PercentOfIndex(int index);

    float m_fSavedFrequency = 0;
    int m_nSavedBand = 0;
    int m_nBandPercent = 75;
    float m_fCutoff = 0;         // Hz, written by the sheet
    float m_fFrequency = 0;      // Hz
    int m_nBand = -1;
    std::string m_strBand;
    CNumEdit m_FrequencyEdit;

private:
    void Refresh();
};
