// Painting the area picture: the cache of still and frame pictures, the
// dispatch by view mode, the see-through of the video picture, the point
// markers and grid lines of the video modes, the video area and the
// coordinate symbol of the mesh.
#include <algorithm>

#include "areaview/tavview_picture.h"
#include "common/palette.h"

namespace {

// A palette for contexts when no palette set is given (never in the program).
const plat::Palette& FallbackPalette() {
    // The palette is built once, on the first call, and kept until the program ends, so callers
    // may hold the reference. Entry i is the grey of level i.
    static const plat::Palette palette = [] {
        plat::Palette p;
        std::vector<plat::PaletteEntry> e(256);
        for (int i = 0; i < 256; ++i) e[size_t(i)] = {u8(i), u8(i), u8(i), 0};
        p.create(e.data(), 256);
        return p;
    }();
    return palette;
}

const plat::Palette& PaletteOf(const CColorPalettes* set) {
    // A missing set and a set without palettes are treated alike, so callers get a usable palette
    // in either case.
    return set && set->GetPaletteCount() > 0 ? set->GetCurrentPalette() : FallbackPalette();
}

} // namespace

const plat::Palette& CTavViewPicture::DrawingPalette() const { return PaletteOf(m_pPalettes); }

CCachedPicture& CTavViewPicture::CurrentPicture() {
    if (!m_bAnimating) return m_Still;
    // A frame number outside the range is reset to 0 in the member itself, so later users see the
    // corrected number too: with 5 frames, 5 becomes 0. While animating, at least one frame
    // picture must exist.
    if (m_nCurrentFrame < 0 || m_nCurrentFrame >= m_nFrames) m_nCurrentFrame = 0;
    return m_FramePictures[size_t(m_nCurrentFrame)];
}

bool CTavViewPicture::PrepareCache(CCachedPicture& picture, plat::Dc& target) {
    // The cached bitmap is reused until something clears the valid flag. Code that changes what
    // the picture shows must therefore clear it, or the old picture keeps being copied to the
    // screen.
    if (picture.valid) return true;
    const plat::Rect& r = m_ImageRect;
    // With an empty image rectangle or a failed bitmap the picture stays invalid and PaintImage
    // copies nothing; the next paint tries again.
    if (r.isEmpty() || !picture.bitmap.create(r.width(), r.height())) return false;
    // The image is attached to the same pixels that the memory context draws on, which lets the
    // renderers mix direct pixel writes with context drawing. This has to follow each creation of
    // the bitmap.
    picture.image.AttachSection(picture.bitmap);
    plat::Dc memory(picture.bitmap, PaletteOf(m_pPalettes));
    // Drawing through the context can keep using client coordinates: with the image's left edge at
    // 120, x = 150 lands in column 30. Direct writes into the image bypass this shift, so those
    // renderers subtract the corner of m_ImageRect themselves.
    memory.setViewportOrg({-r.left, -r.top});
    const bool animating = m_bAnimating;
    const size_t f = size_t(std::max(0, m_nCurrentFrame));
    RenderImage(memory, picture.image, animating ? m_FrameHeights[f] : m_Heights, animating ? m_FrameIndices[f] : m_Indices);
    picture.valid = true;
    ++m_nRenderCount;
    return true;
}

void CTavViewPicture::PaintImage(plat::Dc& target) {
    const plat::Palette* old = target.selectPalette(&PaletteOf(m_pPalettes));
    // Alignment is drawn straight onto the target on every paint and never cached. The still image
    // passed along is not written to, as the alignment branch draws through the context only.
    if (!m_bAnimating && m_nViewMode == MODE_ALIGN) {
        RenderImage(target, m_Still.image, m_Heights, m_Indices);
    } else {
        CCachedPicture& picture = CurrentPicture();
        if (PrepareCache(picture, target)) {
            plat::Dc memory(picture.bitmap, PaletteOf(m_pPalettes));
            target.bitBlt(m_ImageRect.topLeft(), m_ImageRect.size(), memory, {0, 0});
        }
    }
    target.selectPalette(old);
}

void CTavViewPicture::RenderImage(plat::Dc& dc, CDIB& image, const CShortArray& heights, const CShortArray& indices) {
    // The surroundings and the video go first because the mode's own drawing lies on top of them.
    DrawFrameArea(dc);
    switch (m_nViewMode) {
    case MODE_MESH: RenderMesh(dc, image, heights, indices); break;
    case MODE_COLORMAP:
        // Transparency 4 leaves the map out altogether, so just the video area shows; 1 to 3 draw
        // the map and mix video pixels into it below.
        if (m_nTransparency != 4) RenderColorMap(dc, image, indices);
        break;
    case MODE_ISOLINES:
        if (m_nTransparency != 4) RenderIsolines(dc, image, indices);
        break;
    case MODE_STATUS:
    case MODE_SCANNING:
        if (m_bGridStatus) RenderPointMarkers(dc, image);
        break;
    case MODE_ALIGN: RenderAlignmentMarks(dc); break;
    case MODE_DEFINE_GRID:
        if (m_bGridStatus) RenderGridLines(dc);
        break;
    case MODE_SHAPE:
        if (m_bGridStatus) RenderPointMarkers(dc, image);
        RenderShapeTool(dc);
        break;
    default: break;
    }
    const bool seeThrough = (m_nViewMode == MODE_COLORMAP || m_nViewMode == MODE_ISOLINES) && m_nTransparency >= 1 &&
                            m_nTransparency <= 3;
    if (seeThrough && m_bVideoBitmapExists && !image.IsEmpty()) {
        const plat::Rect r = plat::intersect(m_ImageRect, m_VideoRect);
        // Only the overlap is copied, and its corner is expressed once relative to the image and
        // once relative to the video. With the image starting at x = 100 and the video at 130, the
        // copy goes from video column 0 to image column 30.
        if (!r.isEmpty())
            m_VideoImage.CopyRectPattern(image, r.topLeft() - m_ImageRect.topLeft(), r.size(),
                                         r.topLeft() - m_VideoRect.topLeft(), m_nTransparency);
    }
}

// The tests are in order of priority, and the first set bit decides: status 0x5 gives 5, not 252.
// The result is a palette index, or -1 for a point that gets no marker.
int CTavViewPicture::StateColor(u16 status) {
    if (status & 0x4) return 5;
    if (status & 0x40) return 251;
    if (status & 0x20) return 249;
    if (status & 0x80) return 9;
    if (status & 0x10) return 250;
    if (status & 0x1) return 252;
    return -1;
}

bool CTavViewPicture::HasMarkedPoint() const {
    if (!m_pPoints) return false;
    for (int i = 0; i < m_pPoints->GetCount(); ++i)
        if (StateColor(m_pPoints->GetStatus(i)) >= 0) return true;
    return false;
}

// s1 is the reach to the right and down, s2 to the left and up, so a marker is s1 + s2 + 1 pixels
// wide. A spacing of 6 gives 2 and 1, hence 4 pixels; 10 gives 3 and 3, hence 7; above 12 the size
// stays at 9. For spacings of 2 or more the marker is narrower than the spacing, so neighbours do
// not touch.
void CTavViewPicture::MarkerSize(int d, int* s1, int* s2) {
    if (d < 9) {
        *s1 = d / 3;
        *s2 = (d - 1) / 3;
    } else if (d <= 12) {
        *s1 = *s2 = (d - 7) / 3 + 2;
    } else {
        *s1 = *s2 = 4;
    }
}

void CTavViewPicture::RenderPointMarkers(plat::Dc& dc, CDIB& image) {
    // A paint in the middle of a grid rebuild finds positions of the old size.
    if (!m_bGridBuilt || !m_pPoints || m_nx < kMinGridSide || m_ny < kMinGridSide) return;
    if (m_PointX.GetSize() < m_nx || m_PointY.GetSize() < m_ny) return;
    // The lines must be drawn before the markers, which are written directly into the image and
    // cover the crossings.
    RenderGridLines(dc);
    // The mean spacing is taken in both directions and the smaller one decides, so markers fit
    // along the tighter axis: 11 columns over 100 pixels and 5 rows over 32 give min(10, 8) = 8.
    const int d = std::min((m_PointX[m_nx - 1] - m_PointX[0]) / (m_nx - 1), (m_PointY[m_ny - 1] - m_PointY[0]) / (m_ny - 1));
    int s1 = 0, s2 = 0;
    MarkerSize(d, &s1, &s2);
    for (int r = 0; r < m_ny; ++r) {
        for (int c = 0; c < m_nx; ++c) {
            const int colour = StateColor(m_pPoints->GetStatus(r * m_nx + c));
            if (colour < 0) continue;
            const int x = m_PointX[c] - m_ImageRect.left, y = m_PointY[r] - m_ImageRect.top;
            image.FillRect(x - s2, y - s2, x + s1 + 1, y + s1 + 1, u8(colour));
        }
    }
}

void CTavViewPicture::RenderGridLines(plat::Dc& dc) {
    if (m_nx < kMinGridSide || m_ny < kMinGridSide || m_PointX.GetSize() < m_nx || m_PointY.GetSize() < m_ny) return;
    const plat::Pen old = dc.selectPen({plat::PenStyle::Solid, 1, plat::rgb(0, 0, 0)});
    for (int r = 0; r < m_ny; ++r) {
        dc.moveTo({m_PointX[0], m_PointY[r]});
        dc.lineTo({m_PointX[m_nx - 1], m_PointY[r]});
    }
    for (int c = 0; c < m_nx; ++c) {
        dc.moveTo({m_PointX[c], m_PointY[0]});
        dc.lineTo({m_PointX[c], m_PointY[m_ny - 1]});
    }
    dc.selectPen(old);   // our contexts draw at once: nothing to flush
}

void CTavViewPicture::RenderVideoArea(plat::Dc& dc) {
    const plat::Palette* old = dc.selectPalette(&PaletteOf(m_pPalettes));
    // An active overlay needs its key colour here, so it takes precedence over the stored bitmap.
    // With neither overlay nor bitmap the area is left as it was.
    if (IsOverlayActive()) {
        dc.fillRect(m_VideoRect, plat::rgb(255, 0, 255));   // the overlay's key colour
    } else if (m_bVideoBitmapExists) {
        plat::Dc memory(m_VideoBitmap, PaletteOf(m_pPalettes));
        dc.bitBlt(m_VideoRect.topLeft(), m_VideoRect.size(), memory, {0, 0});
    }
    dc.selectPalette(old);
}

void CTavViewPicture::FillBackground(plat::Dc& dc, const plat::Rect& r) {
    // Bands shrink to nothing where the video touches the edge of the client area, so empty
    // rectangles are expected and skipped.
    if (!r.isEmpty()) dc.fillRect(r, m_BkColor);
}

void CTavViewPicture::DrawFrameArea(plat::Dc& dc) {
    plat::Rect client = GetClientArea();
    // The gauge occupies the left side and is kept out of the background fill.
    client.left += m_GaugeRect.width();
    if (m_nViewMode == MODE_MESH) {
        FillBackground(dc, client);
        DrawCoordinateSymbol(dc);
        return;
    }
    // Modes beyond MODE_SCANNING get neither background nor video from here.
    if (m_nViewMode > MODE_SCANNING) return;
    // Left and right bands at full height, then top and bottom between them.
    const plat::Rect& v = m_VideoRect;
    FillBackground(dc, plat::Rect(client.left, client.top, v.left, client.bottom));
    FillBackground(dc, plat::Rect(v.right, client.top, client.right, client.bottom));
    FillBackground(dc, plat::Rect(v.left, client.top, v.right, v.top));
    FillBackground(dc, plat::Rect(v.left, v.bottom, v.right, client.bottom));
    RenderVideoArea(dc);
}

void CTavViewPicture::DrawCoordinateSymbol(plat::Dc& dc) {
    if (!m_bShowCoordinate) return;
    const plat::Rect area = GetArea();
    // The axis length grows slowly with the drawing area: 500 by 300 gives 800 / 100 + 12 = 20.
    const int L = (area.width() + area.height()) / 100 + 12;
    const plat::TextMetrics tm = dc.textMetrics();
    // The rectangle is kept in a member because the rotation and tilt setters invalidate it to
    // have the symbol redrawn.
    m_SymbolRect = plat::Rect(area.left, area.top, area.left + tm.aveCharWidth + 3 * L, area.top + 3 * L + tm.height);
    const int level = dc.save();
    const double t = m_dTilt / 100;
    const float c = m_Rotation.Cos(), s = m_Rotation.Sin();
    // Screen y grows downwards, so the Z axis has a negative end. Tilt shortens only the vertical
    // part of X and Y. With L = 20, rotation 0 and tilt 50 the ends are X (20, 0), Y (0, 10) and Z
    // (0, -15).
    const plat::Point ends[3] = {{int(c * L), int(s * t * L)}, {-int(s * L), int(c * t * L)}, {0, -(3 * L / 4)}};
    const plat::Point origin{area.left + L + 2, area.top + L};
    dc.selectPen({plat::PenStyle::Solid, 1, plat::rgb(0, 0, 0)});
    dc.selectFont(plat::makeLogFont("MS Sans Serif", m_bPrinting ? -33 : -8, 400));
    dc.setTextColor(plat::rgb(0, 0, 0));
    dc.setBkTransparent(true);
    dc.setTextAlign(plat::ta::Left | plat::ta::Top);
    static const char* const kLetters[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        const plat::Point end = origin + ends[axis];
        dc.moveTo(origin);
        dc.lineTo(end);
        dc.textOut(axis == 2 ? plat::Point{end.x + 4, end.y - 3} : end, kLetters[axis]);
    }
    // This undoes the pen, font and text settings made since the save, so the drawing that follows
    // in the same context is not affected.
    dc.restore(level);
}
