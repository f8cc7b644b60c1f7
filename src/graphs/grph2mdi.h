#pragma once
// CGraphMDIVib2: the child frame of the analyzer windows (live analyzer and
// single-point files). It owns the window's signal selection (domain,
// channel, signal, display mode) with its dynamic menus and cascade buttons,
// composes the window title from it, and stands between the graph view and
// the document: it builds the view's curves from the analyzer document, and
// gives the default scales and the dB reference.
#include <string>
#include <vector>

#include "common/fpoint.h"
#include "common/tav_sign.h"
#include "graphs/graphmdi.h"
#include "graphs/lineview.h"
#include "platform/ui/frame.h"
#include "platform/ui/menu.h"

class CAdc;
class CAnalyzerDoc;
class CPolarComplexArray;
class CFloatArray;

constexpr int IDR_GRAPH_TOOLBAR = 135;
constexpr int IDR_FRAME_TOOLBAR = 222;
constexpr int IDS_ANALYZER = 7004;

class CGraphMDIVib2 : public CGraphMDI {
public:
    CGraphMDIVib2();
    ~CGraphMDIVib2() override;

    virtual void ShowFrameBar(bool show);
    virtual bool BuildCurves(CLineView* primary, CLineView* secondary, bool peak);
    virtual float GetDbReference();
    virtual CSignalSelection* GetSignalSelection() { return &m_Signal; }

    void ApplyAxisStyle(std::vector<CAxisRange>& x, std::vector<std::vector<CAxisRange>>& y, bool round) override;
    std::string GetTitleText() override;
    void UpdateTitle() override;
    // Every title the window is given shows as GetTitleText.
    std::string composeText(const std::string&) override { return GetTitleText(); }
    void UpdateSignalSelection() override;
    bool routeCommand(u32 id, plat::CmdUI* ui) override;

    CAnalyzerDoc* GetAnalyzerDoc() const;
    CAdc* GetSettings() const;

    // ---- curve building
    bool BuildTimeCurves(CLineView* set);
    bool BuildSpectrumCurves(CLineView* primary, CLineView* secondary, bool peak);
    bool BuildThirdOctaveCurves(CLineView* set, bool peak);
    float GetVoltageScale() const;
    void FillTimeCurve(const CAdc& a, CFPointArray& curve, const CFloatArray& data, float scale);
    void FillSpectrumCurves(const CAdc& a, CFPointArray* primary, CFPointArray* secondary,
                            const CPolarComplexArray& values, float scale);
    void FillMagnitudeCurve(const CAdc& a, CFPointArray& curve, const CPolarComplexArray& values, float scale);
    void FillRealCurve(const CAdc& a, CFPointArray& curve, const CPolarComplexArray& values, float scale);
    void FillImaginaryCurve(const CAdc& a, CFPointArray& curve, const CPolarComplexArray& values, float scale);
    void FillNyquistCurve(const CAdc& a, CFPointArray& curve, const CPolarComplexArray& values, float scale);
    void FillPhaseCurve(const CAdc& a, CFPointArray& curve, const CPolarComplexArray& values);
    void FillAutoPowerCurve(const CAdc& a, CFPointArray& curve, const CFloatArray& power, float scale);
    void FillValueCurve(const CAdc& a, CFPointArray& curve, const CFloatArray& values);
    void FillThirdOctaveCurve(const CAdc& a, CFPointArray& curve, const CFloatArray& power, float windowFactor);
    void FillPeakThirdOctaveCurve(const CAdc& a, CFPointArray& curve, const CFloatArray& bands, float windowFactor);

    // ---- axis style and dB reference
    float CalcAutoDbReference();
    static float ProfileIntToFloat(int bits);
    static int FloatToProfileInt(float value);

    // Minimum tracking size: wider while the graph toolbar shows.
    plat::Size minTrackSize() const override;

    // The menu of the analyzer and single-point windows (its Analyzer menu),
    // and the five popups of the signal selection it shares with the band
    // window, each holding the 16 placeholders the selection replaces.
    static const std::vector<plat::MenuDef>& AnalyzerMenu();
    static std::vector<plat::MenuDef> SignalPopups();
    // The zoom commands, Auto Scale Y and a separator after each group.
    static std::vector<plat::MenuDef> ZoomItems();
    // The signal popups, then Toolbar and Cursor Readout.
    static std::vector<plat::MenuDef> SignalAndBarItems();
    // The windows' own keys: Ctrl+A for Auto Scale Y.
    static const std::vector<plat::Accelerator>& GraphAccelerators();

    plat::ToolBar m_wndFrameBar;
    CSignalSelection m_Signal;
    bool m_bFirstActivation = true;

protected:
    bool onCreate() override;
    void onMdiActivate(bool active) override;
    plat::LResult windowProc(u32 message, plat::WParam wParam, plat::LParam lParam) override;

    // The frame toolbar (average, single frames, boundaries), hidden until
    // the view shows it for a multi-frame acquisition.
    bool CreateFrameBar();
    void OnCascade(u32 firstId, u32 buttonCommand);
    void SendSelectionToView();
    // The number of curves a builder fills: 1 for peak hold, else the set's.
    static int CurvesToFill(const CLineView* set, bool peak);
    // The analysed band of the settings.
    static void AnalysedBand(const CAdc& a, double* start, double* stop);
};
