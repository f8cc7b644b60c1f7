#pragma once
// CTavViewPicture: the picture half of the area view. It holds what the view
// draws from (grid, values, colour range, colour indices, mesh heights, the
// laid-out rectangles and positions, the animation's phase table) and draws
// it: the mesh, the flat and smooth colour maps, the isolines, the point
// markers and grid lines of the video modes, into 8-bit palette-index
// pictures that are cached per still image and per animation frame.
//
// CTavView derives from it and supplies what needs the window and the
// document through the hooks at the end. Everything here works without a
// window, so pictures can be computed and compared index by index.
//
// Arithmetic follows the stated types exactly (float where the colour and
// height mapping say float, double for positions), truncation toward zero and
// +0.5 rounding, and the global angle table for every cosine and sine, so a
// picture is the same on every machine.
#include <memory>
#include <vector>

#include "common/angle.h"
#include "common/array.h"
#include "common/dib.h"
#include "common/point.h"
#include "platform/base/color.h"
#include "platform/base/geometry.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dibsection.h"

class CColorPalettes;

// The scan-grid rectangle in relative image coordinates 0..1.
struct CGridRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;
};

// One cached picture: an 8-bit palette-index section of its own size and
// the CDIB laid over its bits.
struct CCachedPicture {
    plat::DibSection bitmap;
    CDIB image;
    bool valid = false;
    void Delete();
};

class CTavViewPicture {
public:
    enum ViewMode {
        MODE_MESH = 0, MODE_COLORMAP = 1, MODE_ISOLINES = 2, MODE_STATUS = 3,
        MODE_ALIGN = 4, MODE_DEFINE_GRID = 5, MODE_SHAPE = 6, MODE_SCANNING = 7
    };
    // Display codes the picture tests (string-table ids of their texts).
    static constexpr int CODE_MAGNITUDE = 4400, CODE_PHASE = 4401, CODE_REAL = 4403, CODE_IMAGINARY = 4404;
    static constexpr int CODE_INST_VALUE = 4424, CODE_RMS = 4425, CODE_THIRD_OCTAVE = 4433;
    // Frame counts an animation may have: a profile value below is raised,
    // one above is cut (each frame caches a whole picture).
    static constexpr int kMinFrames = 8, kMaxFrames = 72, kDefaultFrames = 18;
    // Grid sides the picture draws; a grid outside shows nothing.
    static constexpr int kMinGridSide = 2, kMaxGridSide = 512;
    static constexpr int kMaxHeight = 5000;
    static constexpr double kAspect = 1.33;

    // `frames` is clamped to kMinFrames..kMaxFrames and fixed for life.
    CTavViewPicture(const CColorPalettes* palettes, int frames);
    virtual ~CTavViewPicture();
    CTavViewPicture(const CTavViewPicture&) = delete;
    CTavViewPicture& operator=(const CTavViewPicture&) = delete;

    static int ClampFrameCount(int frames);

    // ---- data and colour mapping
    // Takes the grid from the document's point list: a copy with the data
    // flag of invalid points set by Interpolate outside acquisition mode, the
    // list itself in acquisition mode. Empties the position and colour
    // buffers. False (and no grid) for a grid below 2 x 2 or above 512 a side.
    bool TakeGrid(CScanPoints& documentPoints, bool acquisition);
    void BuildPhaseTable();
    void ComputeColorRange();
    // The displayed value of point i for the still picture.
    float DisplayedValue(int i) const;
    void ComputeColorIndices();
    void ComputeMeshHeights();
    void ClearValueBuffers();
    void RenderImages();
    void StartAnimation();
    void FreeAnimationFrames();
    void StopAnimation();
    bool HasData(int i) const;

    // ---- layout and geometry
    // The 4:3 video rectangle in the client area less title and gauge (the
    // geometric part of the view's LayoutVideoRect); in mode 0 nothing moves.
    void FitVideoRect(int cx, int cy);
    // The video bitmap: the document's picture resampled to the video rectangle.
    void RebuildVideoBitmap();
    void ComputePositions();
    void ComputeCellEdges();
    void ComputePointPositions();
    plat::Rect DragRectFromGrid() const;
    double MeshScale() const;
    double MeshColumnStepX() const;
    double MeshRowStepX() const;
    double MeshColumnStepY() const;
    double MeshRowStepY() const;
    // The client area less title and gauge.
    plat::Rect GetArea() const;

    // ---- rendering
    // Renders what is not valid into its cached picture and copies the
    // picture to the target (mode 4 draws directly).
    void PaintImage(plat::Dc& target);
    void RenderImage(plat::Dc& dc, CDIB& image, const CShortArray& heights, const CShortArray& indices);
    void RenderPointMarkers(plat::Dc& dc, CDIB& image);
    void RenderGridLines(plat::Dc& dc);
    void RenderVideoArea(plat::Dc& dc);
    void DrawCoordinateSymbol(plat::Dc& dc);
    void DrawFrameArea(plat::Dc& dc);
    void RenderMesh(plat::Dc& dc, CDIB& image, const CShortArray& heights, const CShortArray& indices);
    void DrawMeshLines(plat::Dc& dc, CDIB& image, const CShortArray& heights);
    void DrawMeshCell(CDIB& image, const plat::Point* points, const u8* colours, int n);
    void RenderColorMap(plat::Dc& dc, CDIB& image, const CShortArray& indices);
    void RenderFlatMap(plat::Dc& dc, CDIB& image, const CShortArray& indices);
    void RenderSmoothMap(plat::Dc& dc, CDIB& image, const CShortArray& indices, int base);
    void RenderIsolines(plat::Dc& dc, CDIB& image, const CShortArray& indices);
    // Palette index of a point's scan state; -1 for no marker.
    static int StateColor(u16 status);
    // Whether any point of the grid has a marker of its state.
    bool HasMarkedPoint() const;
    // Marker half-sizes (right/down, left/up) for the point spacing d.
    static void MarkerSize(int d, int* s1, int* s2);
    // The picture of the current state: the still one or the current frame's.
    CCachedPicture& CurrentPicture();
    int GetRenderCount() const { return m_nRenderCount; }
    // The palette the pictures are drawn and exported with.
    const plat::Palette& DrawingPalette() const;

    // ---- members (plain names of the view's description)
    const CColorPalettes* m_pPalettes = nullptr;
    int m_nViewMode = MODE_COLORMAP;
    int m_nDomain = 0;
    int m_nQuantity = CODE_MAGNITUDE;
    bool m_bAnimating = false;
    CScanPoints* m_pPoints = nullptr;
    CScanPoints m_OwnPoints;
    CPolarComplexArray m_Values;
    float m_fMaxMagnitude = 0.0f;
    float m_fMax = 1.0f, m_fMin = 0.0f;
    float m_fAutoMax = 1.0f, m_fAutoMin = 0.0f;
    bool m_bValuesAvailable = false;
    bool m_bGridBuilt = false;
    plat::Rect m_MeshRect;
    plat::Rect m_ImageRect;
    plat::Rect m_VideoRect;
    bool m_bSmooth = true;
    bool m_bInterpolate = true;
    bool m_bFilter = true;
    int m_nTransparency = 0;
    CAngle m_Phase;
    CShortArray m_VertexX, m_VertexY;
    CShortArray m_EdgeX, m_EdgeY;
    CShortArray m_PointX, m_PointY;
    CShortArray m_Heights, m_Indices;
    CCachedPicture m_Still;
    plat::DibSection m_VideoBitmap;
    CDIB m_VideoImage;
    bool m_bVideoBitmapExists = false;
    double m_dAspect = kAspect;
    int m_nMeshFill = 2;
    int m_nMeshGrid = 0;
    int m_nMeshHeight = 0;
    int m_nColorsMinusOne = 159;
    int m_nx = 0, m_ny = 0;
    int m_nCurrentFrame = 0;
    CAngle m_Rotation{5461};
    double m_dTilt = 50.0;
    double m_dHeightFactor = 0.15;
    double m_dMeshSize = 1.0;
    int m_nFrames = kDefaultFrames;
    std::vector<CShortArray> m_FrameHeights, m_FrameIndices;
    std::vector<CCachedPicture> m_FramePictures;
    std::vector<CAngle> m_PhaseTable;
    bool m_bGridStatus = true;
    bool m_bAutoRange = true;
    plat::ColorRef m_BkColor = plat::rgb(192, 192, 192);
    int m_nIsolines = 30;
    plat::Rect m_TitleRect, m_GaugeRect, m_SymbolRect;
    CGridRect m_Grid;
    plat::Rect m_GridPixels;
    bool m_bPrinting = false;
    bool m_bShowCoordinate = true;

protected:
    // ---- hooks the view supplies
    virtual plat::Rect GetClientArea() const { return m_ClientForTests; }
    virtual void InvalidateImage(const plat::Rect& rect, bool erase) {}
    // The document's scan-grid rectangle (relative).
    virtual CGridRect GetDocumentGridRect() const { return m_Grid; }
    // The document's stored video picture, or null.
    virtual const CDIB* GetDocumentVideo() const { return nullptr; }
    virtual bool IsOverlayActive() const { return false; }
    virtual void PositionVideoOverlay() {}
    // Extra drawing of mode 4 (alignment marks) and mode 6 (rubber band),
    // done by the point tools.
    virtual void RenderAlignmentMarks(plat::Dc& dc) {}
    virtual void RenderShapeTool(plat::Dc& dc) {}

public:
    // The client rectangle when no window supplies one (tests, benchmarks).
    plat::Rect m_ClientForTests;

private:
    bool PrepareCache(CCachedPicture& picture, plat::Dc& target);
    void FillBackground(plat::Dc& dc, const plat::Rect& r);
    int m_nRenderCount = 0;
};
