#pragma once
// CAnimaDlg: how Save Animation saves the frames: all together in one
// picture (method 0, always the initial choice) or one file per frame (1).
#include "platform/ui/dialog.h"

class CAnimaDlg : public plat::Dialog {
public:
    static constexpr int IDD = 211;
    static constexpr int IDC_ALL_FRAMES = 2058, IDC_EACH_FRAME = 2057;

    explicit CAnimaDlg(plat::Window* parent = nullptr) : Dialog(IDD, parent) {}
    void doDataExchange(plat::DataExchange& dx) override { plat::ddx::radio(dx, IDC_ALL_FRAMES, m_nMethod); }

    int m_nMethod = 0;
};
