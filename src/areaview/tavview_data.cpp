// The data pipeline of the area picture: grid, colour range, colour indices,
// mesh heights, the animation's phase table and the switch between the still
// picture and the animation frames.
#include <algorithm>
#include <cmath>

#include "areaview/tavview_picture.h"
#include "common/palette.h"
#include "common/utils.h"

void CCachedPicture::Delete() {
    valid = false;
    image.Create(16, 16);   // lets go of the section's bits before they go
    bitmap.release();
}

// Members are initialised in the order the class declares them, so m_nFrames must be declared
// before the per-frame vectors, which take their size from the clamped count and not from the
// argument.
CTavViewPicture::CTavViewPicture(const CColorPalettes* palettes, int frames)
    : m_pPalettes(palettes),
      m_nFrames(ClampFrameCount(frames)),
      m_FrameHeights(size_t(m_nFrames)),
      m_FrameIndices(size_t(m_nFrames)),
      m_FramePictures(size_t(m_nFrames)),
      m_PhaseTable(size_t(m_nFrames)) {
    // Kept as the highest index, not the count, because ComputeColorIndices uses it as the upper
    // end of its scale.
    if (m_pPalettes) m_nColorsMinusOne = m_pPalettes->GetColorCount() - 1;
    BuildPhaseTable();
}

CTavViewPicture::~CTavViewPicture() = default;

int CTavViewPicture::ClampFrameCount(int frames) {
    // Every frame caches a picture of the image rectangle, so the count is
    // bounded above as well as below.
    return std::clamp(frames, kMinFrames, kMaxFrames);
}

bool CTavViewPicture::HasData(int i) const {
    // The index is tested before the status is read, so a caller may pass a position outside the
    // grid and gets false.
    return m_pPoints && i >= 0 && i < m_pPoints->GetCount() && (m_pPoints->GetStatus(i) & 0x8) != 0;
}

// Returns whether the grid can be drawn. An unusable one still counts as built but leaves m_nx and
// m_ny at 0, so loops over the grid do nothing and ComputePositions takes its branch without a
// grid. In acquisition the view only points at the document's points, which must then outlive that
// use.
bool CTavViewPicture::TakeGrid(CScanPoints& documentPoints, bool acquisition) {
    if (acquisition) {
        m_pPoints = &documentPoints;
    } else {
        m_OwnPoints = documentPoints;
        // The data flags are changed on the view's own points, so the document's are not touched
        // by the interpolation setting.
        m_OwnPoints.SetDataFlagOfInvalid(m_bInterpolate);
        m_pPoints = &m_OwnPoints;
    }
    // These arrays were sized for the previous grid. They stay empty until ComputePositions and
    // RenderImages size them for the new one.
    for (CShortArray* a : {&m_VertexX, &m_VertexY, &m_EdgeX, &m_EdgeY, &m_PointX, &m_PointY, &m_Heights, &m_Indices})
        a->SetSize(0);
    for (int f = 0; f < m_nFrames; ++f) {
        m_FrameHeights[size_t(f)].SetSize(0);
        m_FrameIndices[size_t(f)].SetSize(0);
    }
    const int nx = documentPoints.GetNx(), ny = documentPoints.GetNy();
    // A grid from a file below 2 x 2 would divide by zero in every position
    // computation; one beyond the selection bar's limit is not a scan grid.
    const bool usable = nx >= kMinGridSide && ny >= kMinGridSide && nx <= kMaxGridSide && ny <= kMaxGridSide &&
                        documentPoints.GetCount() == nx * ny;
    // The side limits are tested before the product nx * ny is formed, so the count is compared
    // only for sides within the limits.
    m_nx = usable ? nx : 0;
    m_ny = usable ? ny : 0;
    m_bGridBuilt = true;
    return usable;
}

void CTavViewPicture::BuildPhaseTable() {
    const float degrees = float(360.0 / m_nFrames);
    // Angles are 16-bit units with 65536 to the full turn. The added 65536.5 rounds to the nearest
    // unit once the cast truncates, and the modulo takes the extra turn off again. For 16 frames,
    // 22.5 degrees give 4096 units.
    const u16 step = u16(i64(degrees * 65536 / 360 + 65536.5) % 65536);
    u16 phase = 0;
    for (int i = 0; i < m_nFrames; ++i) {
        m_PhaseTable[size_t(i)] = CAngle(phase);
        phase = u16(phase + step);
    }
}

void CTavViewPicture::ComputeColorRange() {
    float top = float(RoundToNiceNumber(m_fMaxMagnitude, true));
    // A range of zero width would make the scale factors in ComputeColorIndices and
    // ComputeMeshHeights divide by zero.
    if (top == 0.0f) top = 1.0f;
    // The domain is tested before the quantity, in the same order as in DisplayedValue. The two
    // must agree, or values would be scaled against a range meant for another quantity.
    if (m_nDomain == CODE_RMS || m_nDomain == CODE_THIRD_OCTAVE) {
        m_fAutoMin = 0.0f;
        m_fAutoMax = top;
    } else if (m_nQuantity == CODE_PHASE) {
        m_fAutoMin = -180.0f;
        m_fAutoMax = 180.0f;
    } else if (m_nQuantity == CODE_MAGNITUDE) {
        m_fAutoMin = 0.0f;
        m_fAutoMax = top;
    } else {
        m_fAutoMin = -top;
        m_fAutoMax = top;
    }
    // With the automatic range off, m_fMin and m_fMax keep their values, while the automatic
    // limits are still brought up to date.
    if (m_bAutoRange) {
        m_fMin = m_fAutoMin;
        m_fMax = m_fAutoMax;
    }
}

float CTavViewPicture::DisplayedValue(int i) const {
    // There is no bounds check here; ComputeColorIndices and ComputeMeshHeights compare the
    // array's size with the grid before they call this.
    const CPolarComplex& v = m_Values[i];
    const float m = v.GetMagnitude();
    const CAngle p = v.GetPhase();
    if (m_nDomain == CODE_RMS || m_nDomain == CODE_THIRD_OCTAVE) return m;
    switch (m_nQuantity) {
    case CODE_MAGNITUDE: return m;
    // The cast to i16 folds the upper half of the turn onto negative angles: 49152 units become
    // -16384, which gives -90 degrees. The factor is 360 / 65536.
    case CODE_PHASE: return float(i16(p.GetUnits()) * 0.0054931640625);
    case CODE_REAL: return m * p.Cos();
    case CODE_IMAGINARY: return m * p.Sin();
    case CODE_INST_VALUE: return m * (p + m_Phase).Cos();
    default: return 0.0f;   // an unknown quantity shows the bottom of the range
    }
}

namespace {

// x limited to 0..C and truncated; a value that is not a number (a zero-width
// range, a NaN from a file) gives the bottom of the range.
i16 ColorIndexOf(float x, int C) {
    // NaN fails both comparisons below and would reach the integer conversion, whose result is
    // then undefined.
    if (std::isnan(x)) return 0;
    if (x > float(C)) return i16(C);
    if (x < 0.0f) return 0;
    return i16(x);
}

i16 HeightOf(float x) {
    if (std::isnan(x)) return 0;
    // Limiting before the cast keeps the value within what an i16 can hold.
    if (x > float(CTavViewPicture::kMaxHeight)) return CTavViewPicture::kMaxHeight;
    if (x < -float(CTavViewPicture::kMaxHeight)) return -CTavViewPicture::kMaxHeight;
    return i16(x);
}

} // namespace

void CTavViewPicture::ComputeColorIndices() {
    const int n = m_nx * m_ny;
    if (m_Values.GetSize() < n) return;
    const int C = m_nColorsMinusOne;
    // The line value * k + b takes m_fMin to index 0 and m_fMax to C. With C = 255 and a range of
    // -10 to 10, k is 12.75 and b is 127.5, so the value 0 gets index 127.
    const float k = C / (m_fMax - m_fMin);
    const float b = (C - (m_fMax + m_fMin) * k) / 2;
    if (!m_bAnimating) {
        m_Indices.SetSize(n);
        for (int i = 0; i < n; ++i) m_Indices[i] = ColorIndexOf(DisplayedValue(i) * k + b, C);
        return;
    }
    for (int f = 0; f < m_nFrames; ++f) m_FrameIndices[size_t(f)].SetSize(n);
    for (int i = 0; i < n; ++i) {
        // Magnitude times scale is the same for every frame, so only the cosine is left for the
        // inner loop. The result matches DisplayedValue for the instantaneous value at the frame's
        // phase, whatever quantity is set.
        const float mk = m_Values[i].GetMagnitude() * k;
        const CAngle p = m_Values[i].GetPhase();
        for (int f = 0; f < m_nFrames; ++f)
            m_FrameIndices[size_t(f)][i] = ColorIndexOf((p + m_PhaseTable[size_t(f)]).Cos() * mk + b, C);
    }
}

void CTavViewPicture::ComputeMeshHeights() {
    const int n = m_nx * m_ny;
    if (m_Values.GetSize() < n) return;
    // Maps m_fMin to -m_nMeshHeight and m_fMax to +m_nMeshHeight. With a mesh height of 100 and a
    // range of 0 to 10, k is 20 and b is -100, so the value 5 lies at height 0. ComputePositions
    // must have set m_nMeshHeight and the vertices before.
    const float k = float(m_nMeshHeight * 2.0 / (m_fMax - m_fMin));
    const float b = float(-((m_fMax + m_fMin) * k) / 2.0);
    if (!m_bAnimating) {
        m_Heights.SetSize(n);
        for (int i = 0; i < n; ++i) m_Heights[i] = HeightOf(DisplayedValue(i) * k + b);
        return;
    }
    for (int f = 0; f < m_nFrames; ++f) m_FrameHeights[size_t(f)].SetSize(n);
    // The frames share one picture size: tall enough for every phase.
    int top = m_MeshRect.bottom, bottom = m_MeshRect.top;
    for (int i = 0; i < n; ++i) {
        if (!HasData(i)) continue;
        const float A = m_Values[i].GetMagnitude() * k;
        // The swing is limited like the heights themselves, so an extreme magnitude cannot push
        // the extents beyond the int range.
        const float A1 = std::min(A, float(kMaxHeight));
        const int y = i < m_VertexY.GetSize() ? m_VertexY[i] : 0;
        if (y + A1 > bottom) bottom = int(y + A1);
        if (y - A1 < top) top = int(y - A1);
        const CAngle p = m_Values[i].GetPhase();
        for (int f = 0; f < m_nFrames; ++f)
            m_FrameHeights[size_t(f)][i] = HeightOf((p + m_PhaseTable[size_t(f)]).Cos() * A + b);
    }
    // A zero-width or non-finite range has no offset to speak of.
    const int offset = std::isfinite(b) ? int(b) : 0;
    // A height is the swing plus b, and pixel rows grow downwards, so both extremes move by -b.
    // For y = 200, a swing of 40 and b = -20, the extents 160 and 240 become 180 and 260, then 179
    // and 261 with the margin.
    top -= offset;
    bottom -= offset;
    bottom += 1;
    top -= 1;
    const plat::Rect client = GetClientArea();
    m_ImageRect.bottom = std::min(bottom, client.bottom);
    m_ImageRect.top = std::max(top, client.top + m_TitleRect.height());
}

void CTavViewPicture::ClearValueBuffers() {
    m_Heights.SetSize(0);
    m_Indices.SetSize(0);
}

void CTavViewPicture::RenderImages() {
    // Recomputes the numbers the mode draws from, then drops the cached pictures made from the old
    // ones. Nothing is painted here. In an animated mesh this also changes the top and bottom of
    // m_ImageRect, so the positions must be computed first.
    switch (m_nViewMode) {
    case MODE_MESH:
        if (m_bValuesAvailable) {
            ComputeColorIndices();
            ComputeMeshHeights();
        }
        break;
    case MODE_COLORMAP:
    case MODE_ISOLINES:
        if (m_bValuesAvailable) ComputeColorIndices();
        break;
    case MODE_STATUS:
    case MODE_SCANNING:
        if (m_bGridBuilt) ClearValueBuffers();
        break;
    default: break;
    }
    if (!m_bAnimating) {
        m_Still.Delete();
    } else {
        for (CCachedPicture& p : m_FramePictures) p.Delete();
    }
}

void CTavViewPicture::StartAnimation() {
    if (m_bAnimating) return;
    // The quantity is set before the range is computed from it, and m_bAnimating before
    // RenderImages, which otherwise would fill the still buffers. The quantity is not set back
    // when the animation stops.
    m_nQuantity = CODE_INST_VALUE;
    ComputeColorRange();
    m_Still.Delete();
    m_bAnimating = true;
    InvalidateImage(m_ImageRect, false);
    RenderImages();
    // Invalidated a second time because RenderImages may have given m_ImageRect a new height; the
    // first call covered the old area.
    InvalidateImage(m_ImageRect, false);
}

void CTavViewPicture::FreeAnimationFrames() {
    if (!m_bAnimating) return;
    InvalidateImage(m_ImageRect, false);
    // Cleared before RenderImages so that it fills the still buffers and drops the still picture.
    m_bAnimating = false;
    for (CCachedPicture& p : m_FramePictures) p.Delete();
    RenderImages();
}

void CTavViewPicture::StopAnimation() {
    FreeAnimationFrames();
    if (m_bShowCoordinate) InvalidateImage(m_SymbolRect, true);
}
