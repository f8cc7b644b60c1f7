/*
 * Shows a modeless window from two string ids for as long as the object exists.
 */
#include "common/progressdlg.h"

#include "platform/base/text.h"

CProgressDlg::CProgressDlg(const int& captionId, const int& textId) : plat::Dialog(IDD, nullptr) {
    // The text is loaded before creation because doDataExchange transfers this member, not the
    // string id.
    m_strText = plat::loadString(textId);
    subclassItem(IDC_PROGRESS, m_Progress);
    createModeless(nullptr, true);
    setText(plat::loadString(captionId));
}

CProgressDlg::~CProgressDlg() {
    // Nothing is destroyed when no window exists.
    if (isCreated()) destroy();
}

void CProgressDlg::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_TEXT, m_strText);
    plat::ddx::control(dx, IDC_PROGRESS, m_Progress);
}

bool CProgressDlg::onInitDialog() {
    plat::Dialog::onInitDialog();
    centerWindow();
    if (plat::Control* text = item(IDC_TEXT)) text->updateNow();
    return true;
}
