#pragma once
// The Ranges page: axis minimum and maximum, logarithmic X axis, rounding.
#include "common/textctrl.h"
#include "platform/ui/propsheet.h"

class CRangePage : public plat::PropertyPage {
public:
    CRangePage();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool UpdateData(bool save);
    void EnableLogScaling(bool allowed);

    float m_fXMax = 0, m_fYMax = 0, m_fY2Max = 0;
    float m_fXMin = 0, m_fYMin = 0, m_fY2Min = 0;
    int m_nSecondAxis = 0;   // 0 none, 1 "Left"/"Right", 2 "Top"/"Bottom"
    int m_bRoundValues = 0;
    int m_bLogX = 0;
    CNumEdit m_Edits[6];
    bool m_bLogAllowed = true;
};
