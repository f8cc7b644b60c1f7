/*
 * Lets the user tick the band box only while the first box is ticked and m_bBandsPossible is set,
 * applying that rule at opening and again after each click on the first box.
 */
#include "app/leaveacq.h"

CLeaveAcqDlg::CLeaveAcqDlg(plat::Window* parent) : plat::Dialog(IDD, parent) {
    onClicked(IDC_OPEN_LAST_SCAN, [this] { OnCheckOpenLastScan(); });
}

void CLeaveAcqDlg::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_QUESTION, m_strQuestion);
    plat::ddx::check(dx, IDC_OPEN_LAST_SCAN, m_bOpenLastScan);
    plat::ddx::check(dx, IDC_OPEN_BANDS, m_bOpenBands);
}

void CLeaveAcqDlg::followFirstBox() {
    if (!m_bOpenLastScan || !m_bBandsPossible) {
        m_bOpenBands = 0;
        updateData(false);
        enableItem(IDC_OPEN_BANDS, false);
    } else {
        enableItem(IDC_OPEN_BANDS, true);
    }
}

bool CLeaveAcqDlg::onInitDialog() {
    plat::Dialog::onInitDialog();
    if (!m_bLastScanAvailable) {
        enableItem(IDC_OPEN_LAST_SCAN, false);
        enableItem(IDC_OPEN_BANDS, false);
    } else {
        enableItem(IDC_OPEN_LAST_SCAN, true);
        followFirstBox();
    }
    return true;
}

void CLeaveAcqDlg::OnCheckOpenLastScan() {
    // The click must reach m_bOpenLastScan first: followFirstBox decides by that member and may
    // write the members back over the boxes.
    updateData(true);
    followFirstBox();
}
