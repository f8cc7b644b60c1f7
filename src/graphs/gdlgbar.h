#pragma once
// CGraphDlgBar: the cursor readout of a graph window, a bar docked at the
// frame's right edge. It shows the cursor position (or both cursors and
// their difference in Measure mode) and, per data set, a colour swatch, the
// name and the value at the cursor. With several curves per data set (the
// average and the frames) a "Frame:" combo chooses the curve shown.
#include <string>
#include <vector>

#include "graphs/readout.h"
#include "platform/ui/bar.h"
#include "platform/ui/control.h"
#include "common/kestapp.h"

constexpr int IDD_GRAPH_READOUT = 154;
constexpr int IDC_FRAME_LABEL = 0x86E;
constexpr int IDC_FRAME_COMBO = 0x87F;
constexpr int IDS_AVERAGE = 4611;

class CGraphDlgBar : public plat::Window, public plat::ControlBar, public CGraphReadout {
public:
    // The bar's width: 73 dialog units of the 8-point dialog font.
    static constexpr int kWidth = 110;

    CGraphDlgBar();
    ~CGraphDlgBar() override;

    bool Create(plat::FrameWindow& frame, int id = IDD_GRAPH_READOUT);
    virtual void OnInitBar() {}

    void SetReadoutLayout(const LOGFONT& font, const std::vector<int>& visibility, int cursorMode, int dataSetCount,
                          int curveCount) override;
    void SetReadoutData(const CReadoutData& data) override;
    void OnSelChangeFrame();

    plat::Window& barWindow() override { return *this; }
    plat::Size calcFixedLayout(bool horizontal) override;

    // One row of the panel as painting lays it out (tests read the layout).
    struct Row {
        enum Kind { Text, Separator } kind;
        int y;
        std::string left, right;
        int dataSet = -1;   // the swatch's data set, -1 for none
    };
    std::vector<Row> LayoutRows(const plat::Rect& client, int lineHeight) const;

    // ---- members
    plat::ComboBox m_wndFrame;
    bool m_bHasFont = false;
    LOGFONT m_lfReadout;
    std::vector<int> m_Visible;
    CReadoutData m_Data;
    int m_nCurveCount = 0;
    int m_nCurrentCurve = 0;
    std::vector<int> m_ComboMap;
    int m_nCursorMode = 0;
    bool m_bComboShown = false;

protected:
    void onPaint(plat::Dc& dc) override;
    plat::LResult windowProc(u32 message, plat::WParam wParam, plat::LParam lParam) override;
    void onDestroy() override;

private:
    void ShowCombo(bool show);
};
