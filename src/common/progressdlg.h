#pragma once
// The modeless progress window of long operations: a progress bar above a
// text, visible from its construction until its destruction (also when the
// operation is left by an error). The user cannot close it.
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/progress.h"

class CProgressDlg : public plat::Dialog {
public:
    static constexpr int IDD = 193;
    static constexpr int IDC_PROGRESS = 1188, IDC_TEXT = 2091;

    // The caption and the text by string id; a leading line feed puts the
    // text on the second line.
    CProgressDlg(const int& captionId, const int& textId);
    ~CProgressDlg() override;

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    void onCancel() override {}

    plat::ProgressCtrl m_Progress;
    std::string m_strText;
};
