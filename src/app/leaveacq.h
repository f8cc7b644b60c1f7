#pragma once
// CLeaveAcqDlg: asked when an acquisition mode is left. Besides Yes and No it
// offers to open the area-scan file just measured and, with it, its frequency
// band selection.
#include <string>

#include "platform/ui/dialog.h"

class CLeaveAcqDlg : public plat::Dialog {
public:
    static constexpr int IDD = 212;
    static constexpr int IDC_QUESTION = 2060;
    static constexpr int IDC_OPEN_LAST_SCAN = 2063;
    static constexpr int IDC_OPEN_BANDS = 2064;

    explicit CLeaveAcqDlg(plat::Window* parent = nullptr);

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    void OnCheckOpenLastScan();

    std::string m_strQuestion;
    int m_bOpenLastScan = 0;
    int m_bOpenBands = 0;
    int m_bLastScanAvailable = 0;
    int m_bBandsPossible = 1;

private:
    // The band check box follows the first one.
    void followFirstBox();
};
