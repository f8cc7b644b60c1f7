#pragma once
// CTavView: the view of an area-scan document. In acquisition mode it shows
// the video image with the scan grid and a marker per scan point; in
// presentation mode the area results as colour map, isolines or 3-D mesh
// (animated or still) with a colour gauge, a title and a coordinate symbol.
// The picture itself (data, geometry, renderers, caches) is the
// CTavViewPicture base; this class adds the window: settings, view modes,
// layout of title and gauge, painting and printing.
//
// The view never picks its own signal: its values come from its child
// frame (CTavMDIChildWnd::FillViewValues), its grid, grid rectangle and video
// picture from the document.
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "app/resource.h"
#include "app/viewkind.h"
#include "areaview/colgauba.h"
#include "areaview/tavview_picture.h"
#include "graphs/baseview.h"
#include "platform/ui/frame.h"
#include "platform/ui/logfont.h"

constexpr u32 ID_ANIMATION_STOP = 0x8087;

class CTavDoc;
class CTavMDIChildWnd;

class CTavView : public CBaseView, public CTavViewPicture {
public:
    // Printing lays the view out on this many logical units.
    static constexpr int kPrintWidth = 2000, kPrintHeight = 1503;

    explicit CTavView(const CColorPalettes* palettes);
    ~CTavView() override;

    // Whether the application is in acquisition mode; asked at every use.
    // The application installs the query; without one it is presentation.
    static void SetAcquisitionModeQuery(std::function<bool()> query);
    static bool InAcquisitionMode();

    CTavDoc* GetDocument() const;
    CTavMDIChildWnd* GetAreaFrame() const;
    // A document and frame given directly (before the framework connects them).
    void Connect(CTavDoc* doc, CTavMDIChildWnd* frame) { m_pDoc = doc; m_pFrame = frame; }

    void LoadSettings();
    void SaveSettings();
    // The mesh size in percent, as the profile and the 3D Mesh page hold it,
    // rounded to the nearest (half away from zero, on either side of zero):
    // a size of 0.29 is a hair below 29 % in binary.
    static int MeshSizePercent(double size) { return int(std::lround(size * 100)); }
    // The sizes the 3D Mesh page accepts; a profile's value is kept within them.
    static constexpr int kMinMeshPercent = 1, kMaxMeshPercent = 200;
    plat::LResult OnSetViewMode(plat::WParam mode, plat::LParam);
    plat::LResult OnSetDisplayMode(plat::WParam domain, plat::LParam quantity);
    void BuildGrid();
    void ComputeValues();

    void LayoutTitle();
    void LayoutGauge();
    void LayoutVideoRect(int cx, int cy);
    void DrawTitle(plat::Dc& dc);
    bool OnEraseBkgnd(plat::Dc& dc);
    plat::Rect GetCellRect(plat::Point cell) const;
    // Animation steps and the free phase.
    void NextFrame();
    void StepForward();
    void StepBackward();
    void SetPhase(CAngle phase);
    // Unit and range of the colour gauge, redrawn.
    void UpdateGauge();
    // Keeps the live video overlay on the video rectangle (screen coordinates).
    void PositionVideoOverlay() override;

    // ---- presentation properties, filter and exports (tavview_props.cpp,
    // tavview_export.cpp)
    void OpenPresentationProperties(int pageFlag);
    void FillPropertySheet();
    void GetFromPropertySheet();
    plat::LResult OnApplyProperties(plat::WParam, plat::LParam);
    void OnPaletteChanged();
    void SetMeshRotation(CAngle rotation);
    void SetMeshTilt(double tilt);
    void FilterData();
    void OnFilterData();
    void ExportAscii(const std::string& path) override;
    void SaveGraphics(const std::string& path, int format, int bitsPerPixel, bool toClipboard) override;
    // The picture of the client area as the export draws it (false: no bitmap).
    bool RenderExportPicture(plat::DibSection& bitmap);
    void SaveAnimationFrames(const std::string& path, int format, int bitsPerPixel);
    void SaveAnimationPicture(const std::string& path, int format, int bitsPerPixel);
    void PushViewState();
    void PopViewState();
    void OnGauge();
    void OnSaveGraphics();
    void OnSaveAnimation();
    bool CanSaveAnimation() const;
    class CAreaPropSheet* m_pSheet = nullptr;
    struct ViewState { int frame, quantity; CAngle phase; bool animating, gauge; };
    std::unique_ptr<ViewState> m_pSavedState;

    CColorGaugeBar& GetGauge() { return m_Gauge; }
    bool IsSelected(const void*) const { return false; }
    const std::string& GetProfileSection() const { return m_strSection; }

    // ---- members beyond the picture's
    plat::ColorRef m_TitleColor = plat::rgb(0, 0, 0);
    plat::LogFont m_TitleFont;
    bool m_bGaugeShown = true;
    bool m_bPointSelected = false;
    bool m_bBlink = false;
    plat::Point m_SelectedPoint{-1, -1};
    int m_nPageMask = 15;
    int m_nFirstPage = 1;
    int m_nBlinkPeriod = 500;
    int m_nTilesPerRow = 3;
    bool m_bUndoAvailable = false;
    std::vector<plat::Point> m_PolygonVertices;
    std::vector<std::array<float, 2>> m_AlignmentMarks;   // relative image points
    plat::Point m_MinClientSize{126, 20};

    // ---- point tools (tavview_tools.cpp): the grid rectangle and the
    // selection of scan points in modes 5 and 6
    plat::Point CellFromPoint(plat::Point p) const;
    plat::Rect CellRangeFromRect(const plat::Rect& r) const;
    plat::Rect GetShapeRect() const;
    plat::Rect GetShapeUpdateRect() const;
    bool IsInEllipse(plat::Point p) const;
    void ApplyShapeTool();
    void OnShapeTool(u32 tool);
    void OnDefineGrid();
    void OnSelectAll();
    void OnDeselectAll();
    void OnEditUndo();
    plat::LResult OnReloadGrid(plat::WParam, plat::LParam);
    void TakeUndoCopy();
    // ---- mouse and keys (tavview_mouse.cpp)
    void SelectPoint(plat::Point cell);
    bool GetSelectedCell(plat::Point* cell) const;
    void RefreshSelectedPoint(plat::Point offset);
    std::array<float, 2> PointToRelative(plat::Point p) const;
    plat::Point RelativeToPoint(const std::array<float, 2>& rel) const;
    // The grid rectangle from the drag rectangle, into the document.
    void GridRectFromDrag();
    void ConfineCursor(const plat::Rect& clientRect);
    // The arrow-key commands: nudge (modes 5, 6) or move the selection.
    void OnKeyCommand(u32 command);
    static const std::vector<plat::Accelerator>& KeyboardAccelerators();
    // The view mode of the live window for the application's measure state.
    static int LiveViewMode();
    // ---- markers and display toggles (tavview_markers.cpp)
    void DrawPointMarker(const plat::Point* cell, int index);
    void OnSmooth();
    void OnInterpolate();
    void OnGridStatus();
    void OnInvalidatePoint();
    void RecalcLayout(bool relayoutVideo);
    // Where the view lands on the page: inside the margins, below the header,
    // at least one device unit each way.
    static plat::Rect PrintArea(const plat::Rect& page, const plat::Rect& margins, int headerHeight);

    static bool IsPolygonTool(u32 tool);
    static bool IsSinglePointTool(u32 tool);
    // The mesh drag: rotation (degrees, 0..90) and tilt for the pointer at p.
    static void MeshDragAngles(plat::Point start, CAngle startRotation, double startTilt, plat::Point p,
                               double* degrees, double* tilt);
    // The square constraint of the square tools: p moved so that the rectangle
    // spanned with the anchor is a square that opens towards the pointer.
    static plat::Point SquarePoint(plat::Point anchor, plat::Point p);

    u32 m_nActiveTool = 0;
    plat::Point m_Anchor;
    plat::Rect m_ShapeRect;
    plat::Point m_LastSingleCell{-1, -1};
    CGridRect m_UndoGrid;
    CScanPoints m_UndoPoints;
    bool m_bTracking = false;
    bool m_bGridDragged = false;   // the grid drag has moved the document's rectangle
    CGridRect m_DragStartGrid;     // the grid rectangle when the grid drag began
    plat::Rect m_DragRect;
    plat::Point m_MeshStart;
    CAngle m_StartRotation;
    double m_dStartTilt = 0.0;

    // ---- framework
    void onDraw(plat::Dc& dc) override;
    void onPrint(plat::Dc& dc, plat::PrintInfo& info) override;
    bool onPreparePrinting(plat::PrintInfo& info) override;
    void onBeginPrinting(plat::Dc& dc, plat::PrintInfo& info) override;
    void onEndPrinting(plat::Dc& dc, plat::PrintInfo& info) override;
    void onEndPrintPreview(plat::Dc& dc, plat::PrintInfo& info) override;
    void onUpdate(plat::View* sender, plat::LParam hint, void* hintObject) override;
    void onInitialUpdate() override;
    int viewKind() const override { return kAreaView; }
    std::string GetDataDescription() override;

protected:
    void onLButtonDown(u32 flags, plat::Point p) override;
    void onLButtonUp(u32 flags, plat::Point p) override;
    void onMouseMove(u32 flags, plat::Point p) override;
    void onLButtonDblClk(u32 flags, plat::Point p) override;
    void onTimer(u32 id) override;
    void onCaptureChanged() override;
    void onKeyDown(u32 key, u32 repeat, u32 flags) override;
    void RenderAlignmentMarks(plat::Dc& dc) override;
    void RenderShapeTool(plat::Dc& dc) override;
    bool onCreate() override;
    void onSize(plat::SizeType type, int cx, int cy) override;
    bool onEraseBackground(plat::Dc&) override { return true; }   // painted with the picture

    plat::Rect GetClientArea() const override { return clientRect(); }
    void InvalidateImage(const plat::Rect& rect, bool erase) override;
    CGridRect GetDocumentGridRect() const override;
    const CDIB* GetDocumentVideo() const override;
    bool IsOverlayActive() const override;

private:
    void InstallPointTools();
    void InstallKeysAndToggles();
    void InstallDisplayToggles();
    void TrackGridRect(plat::Point p);
    // Ends a grid drag without a release: the document gets its rectangle back.
    void AbortGridDrag();
    void TrackShape(plat::Point p);
    void SteerBeam(plat::Point p);
    void ApplyMeshDrag(plat::Point p);
    void SetDocumentGridRect(const CGridRect& r);
    void RepaintPointArea(const plat::Rect& before);
    void PolygonBand(plat::Dc& dc);
    void ReleaseDrag();
    void RegisterPresentationCommands();
    CColorGaugeBar m_Gauge;
    CTavDoc* m_pDoc = nullptr;
    CTavMDIChildWnd* m_pFrame = nullptr;
    std::string m_strSection = "Area View";
};
