#pragma once
// CGraphViewVib2: the view of the analyzer windows. It shows the signals of
// one measurement point (the live point, a stored single point or the
// selected point of an area-scan file) as a time signal, a spectrum in one of
// its display modes, third-octave bands, both together, or a Nyquist plot.
//
// It owns a fixed table of 27 display types (data sets with their drawing
// attributes); the domain and display mode the frame's signal menus give
// decide which types its one or two panes show. The view never reads
// measurement data itself: its frame (CGraphMDIVib2) fills the data sets,
// and answers the dB reference, the default scales and the title.
#include <array>
#include <string>
#include <vector>

#include "app/resource.h"
#include "common/adc.h"
#include "graphs/graph_ids.h"
#include "graphs/gview.h"

class CAdc;
class CAdcBoard;
class CAnalyzerDoc;
class CGraphMDIVib2;


// Commands of the view.
constexpr u32 ID_FILE_SAVE_GRAPHICS = 0x8012;
constexpr u32 ID_PEAK_HOLD = 0x80E2;
constexpr u32 ID_ADJUST_BOUNDARIES = 0x8131;
constexpr u32 ID_AVERAGE_SPECTRUM = 0x8132;
constexpr u32 ID_SPECTRUM_FRAME_1 = 0x8133;   // .. 0x813E for frame 12

// The A-weighting correction in dB at f Hz: the IEC 61672 values at the
// nominal third-octave frequencies 10 Hz .. 20 kHz, linear in f between them.
double AWeighting(float f);

// lParam of UM_SET_VIEW_MODE: MAKELONG(signal, display mode).
inline plat::LParam MakeSelectionParam(u32 signal, u32 display) {
    return plat::LParam((u32(display) << 16) | (u32(signal) & 0xFFFF));
}

class CGraphViewVib2 : public CGraphView {
public:
    static constexpr int kTypeCount = 27;
    static constexpr int kMaxCurves = 13;   // the average and 12 frames

    // One row of the display-type table.
    struct DisplayType {
        const char* name;
        const char* xUnit;
        const char* yUnit;
        plat::ColorRef colour;
        int style;
        int shape;
        int peakSearch;
        const char* key;   // prefix of the "Line View" keys
        int twin;          // its peak-hold twin, -1 for none
    };
    static const DisplayType& TypeInfo(int type);
    // The order the types are created, saved and loaded in.
    static const std::array<int, kTypeCount>& TypeOrder();
    // The types of pane 0 and pane 1 for a domain and display mode
    // (-1 where the table names none), and the pane count.
    static int PaneCountFor(u32 domain, u32 display);
    static std::array<int, 2> TypesFor(u32 domain, u32 display);
    // The peak-hold twins of the panes (-1 where no row applies).
    static std::array<int, 2> TwinsFor(u32 domain, u32 display);

    CGraphViewVib2();
    ~CGraphViewVib2() override;

    // ---- the frame and the document
    CGraphMDIVib2* GetFrame() const;
    CAnalyzerDoc* GetAnalyzerDoc() const;
    CAdc* GetSettings() const;   // the document's settings in use, or null
    bool IsLiveDocument() const;
    bool IsMultiFrame() const;
    int GetFrameCount() const;

    // ---- structure (display types and panes)
    void AssignDisplayTypes();
    void SizeCurveArrays();
    void ResetFrameVisibility();
    virtual bool FetchCurves();
    // FetchCurves into emptied curves (what the spectrum update converts).
    bool FetchCurvesAfresh();
    bool HasData() override;
    void SaveSettings() override;
    void LoadSettings() override;
    void RecalcLayout(plat::Dc* dc) override;
    std::string GetDataDescription() override;
    void DrawPaneOverlay(plat::Dc* dc, int pane) override;
    void onInitialUpdate() override;
    void onEndPrinting(plat::Dc& dc, plat::PrintInfo& info) override;
    void OnSaveGraphics();
    // The name Save Graphics proposes.
    std::string DefaultGraphicsName() const;
    // The square plot rectangle of a Nyquist plot for `client` with pane 0 `pane`.
    static plat::Rect SquareLayoutRect(plat::Rect client, plat::Rect pane);

    // ---- signal selection, axes, dB
    plat::LResult OnSetSignalSelection(plat::WParam domain, plat::LParam signalAndDisplay);
    void SelectScaleGroup();
    void AttachScaleLists();
    void SetupAxes();
    void ConvertToDb(CFPointArray& curve);
    void ConvertToDbA(CFPointArray& curve);
    // The dB of y against reference R with factor k (10 power, 20 amplitude);
    // a quotient not above 0 is held at the floor of every logarithm.
    static float ToDb(float y, float reference, int k);
    static bool IsPowerSignal(u32 signal);
    void GetDefaultRanges(std::vector<CAxisRange>& x, std::vector<std::vector<CAxisRange>>& y) override;
    void ClearScaleLists() override;
    void ApplyAxisStyle(std::vector<CAxisRange>& x, std::vector<std::vector<CAxisRange>>& y) override;
    void InitPropSheet(int dataSet) override;
    void ApplyPropSheet() override;
    void AutoScaleY() override;

    // ---- live updates, peak hold, frames
    plat::LResult OnRefreshCurves(plat::WParam = 0, plat::LParam = 0);
    plat::LResult OnUpdateTimeCurves(plat::WParam = 0, plat::LParam = 0);
    plat::LResult OnUpdateSpectrumCurves(plat::WParam = 0, plat::LParam = 0);
    plat::LResult OnResetCurves(plat::WParam = 0, plat::LParam = 0);
    void OnPeakHold();
    void OnUpdatePeakHold(plat::CmdUI& ui);
    void ToggleCurve(int curve);
    void OnToggleAdjustBoundaries() { m_bAdjustBoundaries = !m_bAdjustBoundaries; }
    void OnUpdateAdjustBoundaries(plat::CmdUI& ui);
    void OnUpdateFrameCommand(int curve, plat::CmdUI& ui);

    // ---- frame boundaries
    double SamplePeriod() const;
    double SampleRate() const;   // 1 / SamplePeriod
    double BoundaryTime(int i) const;
    double NominalFrameLength() const;
    double MinimumFrameLength() const;
    void DragLimits(int i, bool all, double* lower, double* upper) const;
    int HitTestBoundary(plat::Point p) const;
    bool CanDragBoundaries() const;
    // What the release of a boundary drag at time t gives the board.
    static i32 SingleBoundarySample(double t, double fs) { return i32(t * fs); }
    static CFrameBoundaryArray AllBoundarySamples(double t, int dragged, int frames, double fs);
    void DrawFrameBoundaries(plat::Dc* dc);

    // ---- third-octave cursors
    float SnapCursorX(int x) override;
    float NextSampleX() override;
    float PrevSampleX() override;

    // ---- members (the view's own, in order)
    int m_bPeakHold = 0;
    int m_bAdjustBoundaries = 1;
    int m_bBoundaryDrag = 0;
    int m_bAllBoundaries = 0;
    int m_nDragBoundary = -1;
    u32 m_nDomain = 0;
    u32 m_nDisplay = 0;
    u32 m_nSignal = 0;
    int m_nChannel = -1;
    std::array<CLineView, kTypeCount> m_Types;
    float m_fDragTime = -1.0f;
    int m_nNyquistHalf = 0;   // half-size of the square zoom feedback

protected:
    void onLButtonDown(u32 flags, plat::Point p) override;
    void onLButtonUp(u32 flags, plat::Point p) override;
    void onMouseMove(u32 flags, plat::Point p) override;
    void onCaptureChanged() override;
    bool onCreate() override;
    void onDestroy() override;

    // Registers (or unregisters) the view for the live updates of its domain.
    void RegisterLive(u32 domain, bool on);
    void ForcedIdlePass();
    bool ThirdOctaveCursor() const;
    void DrawBoundary(plat::Dc* dc, int i);
    plat::Rect BoundaryLabelRect(int i);
    void EndBoundaryDrag(bool apply);
    void InvertNyquistSquare(plat::Dc& dc, int oldHalf, int newHalf);
    plat::Point NyquistCentre() const;

    bool m_bNyquistDrag = false;
    bool m_bRegistered = false;
    u32 m_nRegisteredDomain = 0;
};
