#pragma once
// The XY graph view every graph window derives from: an optional title above
// one or more panes stacked vertically, one X axis under the lowest pane and
// a Y axis at the left of every pane. Each pane shows a list of data sets
// (owned by the derived view). Zooming appends records to the axes' scale
// histories, Zoom Out removes them; reading cursors are vertical lines drawn
// by inversion, with their values sent to the readout panel.
//
// Painting is split: the background handler paints everything outside the
// panes, OnDraw the inside of each pane through an off-screen picture. Drags
// and cursor lines are inverted on the window's backing store outside paint,
// and redrawn into every fresh pane picture.
#include <memory>
#include <string>
#include <vector>

#include "graphs/baseview.h"
#include "graphs/gaxis.h"
#include "graphs/lineview.h"
#include "graphs/range.h"
#include "graphs/readout.h"
#include "platform/gdi/dibsection.h"

class CGraphPropSheet;

// The off-screen bitmap header: 40 bytes and room for 256 four-byte colour
// entries (1064 bytes); used with palette colours, so the table holds 16-bit
// palette indices.
struct GraphDibHeader {
    plat::BitmapInfoHeader bmiHeader;
    u16 bmiColors[512];
    const u16* PaletteIndices() const { return bmiColors; }
};
static_assert(sizeof(GraphDibHeader) == 1064);

class CGraphView : public CBaseView {
public:
    enum MouseMode { kPosition = 1, kZoomX = 3, kZoomY = 4, kZoomXY = 5, kMeasure = 6, kBandSelect = 7 };
    enum PageBit { kPageData = 1, kPageGeneral = 2, kPageRanges = 4 };
    static constexpr int kDefaultColorCount = 13;
    static constexpr int kPaneGap = 4;
    static constexpr int kCursorHitRange = 3;
    static constexpr const char* kSection = "Graph View";

    CGraphView();
    ~CGraphView() override;

    // ---- structure and settings
    void SetYAxisCount(int n);
    // Sizes the Y axes, the pane rectangles and the data-set lists together.
    void SetPaneCount(int n);
    int GetPaneCount() const { return int(m_DataSets.size()); }
    void InitDefaultColors();
    plat::ColorRef DefaultCurveColor(int k) const;
    // Curve 0 of the first data set of `pane`, or null.
    const CFPointArray* ReferenceCurve(int pane) const;
    const CLineView* ReferenceDataSet(int pane) const;

    // ---- virtual interface of the derived views
    virtual void GetDefaultRanges(std::vector<CAxisRange>& x, std::vector<std::vector<CAxisRange>>& y) {}
    virtual void ClearScaleLists() {}
    virtual void ApplyAxisStyle(std::vector<CAxisRange>& x, std::vector<std::vector<CAxisRange>>& y) {}
    virtual void DrawPaneBackground(plat::Dc* dc, int pane) {}
    virtual void PreDrawCurves(plat::Dc* dc, int pane) {}
    virtual void DrawPaneOverlay(plat::Dc* dc, int pane) { DrawCursors(dc, pane); }
    virtual float SnapCursorX(int x);
    virtual float NextSampleX();
    virtual float PrevSampleX();
    virtual void RecalcLayout(plat::Dc* dc) { CalcLayout(dc, clientRect()); }
    virtual void ApplyPropSheet();
    virtual void InitPropSheet(int dataSet);
    virtual void AutoScaleY() {}
    virtual bool HasData() { return false; }
    virtual void SaveSettings();
    virtual void LoadSettings();

    // ---- layout and drawing
    static void CreateDibHeader(std::unique_ptr<GraphDibHeader>& header, int bitsPerPixel);
    void OnDraw(plat::Dc* dc);
    void CalcLayout(plat::Dc* dc, plat::Rect rect);
    void DrawPane(plat::Dc* dc, int pane);
    void DrawPlotArea(plat::Dc* dc, int pane);
    void DrawGrid(plat::Dc* dc, int pane);
    void DrawCurve(plat::Dc* dc, const CLineView* dataSet, int curve, int pane, int first, int last);
    void CurveToPoints(const CFPointArray* curve, int pane, std::vector<plat::Point>& points, int first, int last);
    void CurveToStepPoints(const CFPointArray* curve, int pane, std::vector<plat::Point>& points, int first, int last);
    void DrawTitle(plat::Dc* dc);
    void DrawAxisCaptions(plat::Dc* dc);
    void DrawAxisTicks(plat::Dc* dc);
    void BuildAllTickLabels();
    bool PixelToPoint(plat::Point point, FPOINT* value, int pane);
    // The background: everything outside the panes (true: erased).
    bool OnEraseBkgnd(plat::Dc* dc);

    // ---- mouse modes, zoom and scale histories
    bool HitTestPane(int x, int y, int* pane) const;
    bool ZoomX(float xMin, float xMax);
    bool ZoomY(float yMin, float yMax, int pane);
    bool ZoomXY(float xMin, float xMax, float yMin, float yMax, int pane);
    void ZoomOut();
    int CountSamplesInRange(float x0, float x1) const;
    void ResetScales();
    // The histories of the current group: X and the group's Y lists.
    std::vector<CAxisRange>& XHistory();
    std::vector<std::vector<CAxisRange>>& YHistories();
    // Points the X axis at the current group's X list and pane i's Y axis at
    // Y list `kinds[i]` of the group (0 for missing entries).
    void AttachScales(const std::vector<int>& kinds = {});
    void OnPosition();
    void OnMeasure();
    void OnZoomInX();
    void OnZoomInY();
    void OnZoomInXY();
    void OnZoomOut();
    void OnAutoScaleY() { AutoScaleY(); }

    // ---- cursors and readout
    bool IsSnapToSample(int pane) const;
    int HitTestCursor(const plat::Point* p) const;
    void DrawCursors(plat::Dc* dc, int pane);
    void EraseCursors();
    // Inverts the cursor lines of every pane on the window (draws or removes them).
    void DrawCursorsInAllPanes();
    void UpdateCursorReadout();
    void OnCursorLeft();
    void OnCursorRight();
    int GetDataSetCount() const;
    int GetDataSetNumber(int pane, int index) const;
    bool FindDataSet(int number, int* pane, int* index) const;

    // ---- properties, printing, copy and export
    void ShowProperties(int pageBit, int dataSet);
    void OnApplyProperties(int wParam);
    void OnEditCopy() { SaveGraphics(std::string(), 0, 0, true); }
    std::string GetDataDescription() override { return {}; }
    void ExportAscii(const std::string& path) override;
    void SaveGraphics(const std::string& path, int format, int bitsPerPixel, bool toClipboard) override;
    // The whole view drawn into an 8-bit picture of the 20 static colours
    // (what Copy and Save Graphics hand to the imaging layer).
    bool RenderPicture(plat::DibSection& dib);
    static const plat::Palette& StaticColorPalette();

    bool onPreparePrinting(plat::PrintInfo& info) override;
    void onBeginPrinting(plat::Dc& dc, plat::PrintInfo& info) override;
    void onPrint(plat::Dc& dc, plat::PrintInfo& info) override;
    void onEndPrinting(plat::Dc& dc, plat::PrintInfo& info) override;
    void onEndPrintPreview(plat::Dc& dc, plat::PrintInfo& info) override;
    // Printouts are laid out as a window of this size, whatever the view's size.
    static constexpr plat::Size kPrintClient{915, 670};

    // ---- members (in the order the view declares them)
    std::vector<std::vector<CAxisRange>> m_XScales;                 // per scale group
    std::vector<std::vector<std::vector<CAxisRange>>> m_YScales;    // per group, per Y kind
    int m_nScaleGroup = 0;
    std::unique_ptr<GraphDibHeader> m_pDibHeader;
    int m_bDragging = 0;
    int m_bDeferredUpdate = 0;
    int m_bShowGrid = 1;
    int m_bRoundValues = 1;
    int m_bSnapMarkers = 1;
    int m_bSnapLines = 0;
    plat::ColorRef m_crBackground;
    plat::ColorRef m_crGrid = 0xC0C0C0;
    plat::ColorRef m_crCaption = 0;
    plat::ColorRef m_crTick = 0;
    plat::ColorRef m_crPlotBackground = 0xFFFFFF;
    plat::ColorRef m_crTitle = 0;
    int m_nMouseMode = kPosition;
    int m_nCursorMode = kPosition;
    int m_nGridStyle = 2;
    int m_nPageMask = 7;
    int m_nTickLength = 3;
    int m_nSnapRadius = 2;
    int m_nActivePane = -1;
    LOGFONT m_lfCaption;
    LOGFONT m_lfLabel;
    LOGFONT m_lfTitle;
    LOGFONT m_lfReadout;
    CGraphPropSheet* m_pPropSheet = nullptr;
    plat::Point m_ptAnchor, m_ptReleased, m_ptCurrent;
    std::vector<float> m_Cursors;
    CGraphReadout* m_pReadoutBar = nullptr;
    CGraphAxis m_XAxis;
    std::vector<CGraphAxis> m_YAxes;
    std::vector<plat::Rect> m_PaneRects;
    plat::Rect m_rectFocus, m_rectTitle, m_rectPrint;
    std::string m_strSection = kSection;
    std::vector<std::vector<CLineView*>> m_DataSets;
    std::vector<plat::ColorRef> m_DefaultColors;
    std::vector<int> m_CurveVisible;

    // Where text extents come from (tests give fixed metrics).
    void SetTextMeasurer(const CTextMeasurer* measurer);
    const CTextMeasurer* m_pMeasurer = &CTextMeasurer::Default();

protected:
    void onLButtonDown(u32 flags, plat::Point p) override;
    void onLButtonUp(u32 flags, plat::Point p) override;
    void onLButtonDblClk(u32 flags, plat::Point p) override;
    void onMouseMove(u32 flags, plat::Point p) override;
    void onCaptureChanged() override;
    bool onCreate() override;
    bool onEraseBackground(plat::Dc& dc) override { return OnEraseBkgnd(&dc); }
    void onDraw(plat::Dc& dc) override { OnDraw(&dc); }

    // Invert the drag feedback (the strip or rectangle between anchor and `to`).
    void InvertZoomFeedback(plat::Dc& dc, plat::Point from, plat::Point to);
    // The pixels the drag feedback covers with the mouse at `to`.
    plat::Region FeedbackRegion(plat::Point to) const;
    void EndDrag(plat::Point p, bool applyZoom);
    void RequestIdleUpdate();
    void Refuse();
    // SHIFT as the keyboard has it now, whichever window has the keys.
    static bool IsShiftDown();

    std::vector<int> m_PaneYKinds;   // Y list of the group each pane's axis shows
    bool m_bPointerHidden = false;

private:
    void DrawThinned(plat::Dc* dc, const CFPointArray& curve, int pane, int style, int first, int last,
                     const plat::Rect& clip, plat::ColorRef colour);
    void DrawFull(plat::Dc* dc, const CFPointArray& curve, int pane, int style, int first, int last,
                  const plat::Rect& clip, plat::ColorRef colour);
    void DrawMarkers(plat::Dc* dc, const CFPointArray& curve, int pane, int shape, int first, int last,
                     plat::ColorRef colour);
    bool SamplesRuleFails(const CAxisRange& candidate) const;
};
