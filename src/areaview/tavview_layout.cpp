// Where the area picture lies: the 4:3 video rectangle, the mesh projection,
// the colour-map cells, the point positions and the image rectangle that the
// cached picture covers.
#include <algorithm>
#include <cmath>

#include "areaview/tavview_picture.h"
#include "common/palette.h"

plat::Rect CTavViewPicture::GetArea() const {
    // What the title at the top and the gauge at the left leave of the client area. The mesh is
    // fitted into it, and the image rectangle is clipped to it.
    plat::Rect area = GetClientArea();
    area.top += m_TitleRect.bottom;
    area.left += m_GaugeRect.right;
    return area;
}

void CTavViewPicture::FitVideoRect(int cx, int cy) {
    cy -= m_TitleRect.height();
    cx -= m_GaugeRect.width();
    m_dAspect = kAspect;
    // The mesh is placed in GetArea by ComputePositions, so m_VideoRect is not updated in this
    // mode; only the aspect is needed there.
    if (m_nViewMode == MODE_MESH) return;
    // Without any height left the ratio falls back to the target aspect, which avoids a division
    // by zero.
    const double r = cy > 0 ? double(cx) / cy : kAspect;
    // The padding centres the largest rectangle of the right aspect. A remaining 1000 x 600 is too
    // wide and gets 100 at the left and right, leaving 800 x 600; 800 x 700 is too high and gets
    // 50 above and below.
    int padX = 0, padY = 0;
    if (r >= kAspect)
        padX = int((cx - cy * kAspect) / 2);
    else
        padY = int((cy - cx / kAspect) / 2);
    const int gauge = m_GaugeRect.width(), title = m_TitleRect.height();
    m_VideoRect = plat::Rect(gauge + padX, title + padY, gauge + cx - padX, title + cy - padY);
    if (IsOverlayActive())
        PositionVideoOverlay();
    else
        RebuildVideoBitmap();
}

void CTavViewPicture::RebuildVideoBitmap() {
    // The image must let go of the section's bits before the bitmap is released. The flag is
    // cleared before the early return, so a failed creation leaves no bitmap announced.
    m_VideoImage.Create(16, 16);
    m_VideoBitmap.release();
    m_bVideoBitmapExists = false;
    if (m_VideoRect.isEmpty() || !m_VideoBitmap.create(m_VideoRect.width(), m_VideoRect.height())) return;
    m_bVideoBitmapExists = true;
    m_VideoImage.AttachSection(m_VideoBitmap);
    if (const CDIB* video = GetDocumentVideo(); video && !video->IsEmpty()) m_VideoImage.ResampleFrom(*video);
}

plat::Rect CTavViewPicture::DragRectFromGrid() const {
    // The grid rectangle is relative to the video rectangle, and adding 0.5 rounds to the nearest
    // pixel. With a left edge of 100 and a width of 800, 0.25 lies at pixel 300.
    const plat::Rect& v = m_VideoRect;
    return plat::Rect(v.left + int(v.width() * m_Grid.left + 0.5), v.top + int(v.height() * m_Grid.top + 0.5),
                      v.left + int(v.width() * m_Grid.right + 0.5), v.top + int(v.height() * m_Grid.bottom + 0.5));
}

double CTavViewPicture::MeshScale() const {
    const double w = (m_Grid.right - m_Grid.left) * m_dAspect;
    const double h = m_Grid.bottom - m_Grid.top;
    // The grid's diagonal is scaled to the width of m_MeshRect times m_dMeshSize, because no
    // rotation makes the grid wider than its diagonal. A full 4:3 grid in a width of 600 at size 1
    // gets the scale 360, so its sides are 480 and 360. m_Grid and m_MeshRect must be set before.
    const double d = std::sqrt(w * w + h * h);
    return d == 0 ? 1.0 : m_MeshRect.width() / d * m_dMeshSize;
}

double CTavViewPicture::MeshColumnStepX() const {
    // The four step functions are a rotation split into its terms: a column moves by (cos, sin)
    // and a row by (-sin, cos), with the vertical parts shortened by the tilt in percent. Each
    // divides by the number of intervals, so the grid needs at least 2 points per axis.
    return m_Rotation.Cos() * (m_Grid.right - m_Grid.left) * MeshScale() * m_dAspect / (m_nx - 1);
}

double CTavViewPicture::MeshRowStepX() const {
    return -(MeshScale() * (m_Grid.bottom - m_Grid.top) * m_Rotation.Sin() / (m_ny - 1));
}

double CTavViewPicture::MeshColumnStepY() const {
    return m_Rotation.Sin() * (m_Grid.right - m_Grid.left) * MeshScale() * (m_dTilt / 100) * m_dAspect / (m_nx - 1);
}

double CTavViewPicture::MeshRowStepY() const {
    return m_Rotation.Cos() * (m_Grid.bottom - m_Grid.top) * MeshScale() * (m_dTilt / 100) / (m_ny - 1);
}

namespace {

// The relative grid rectangle widened by half a cell, mapped onto the video
// rectangle: the colour map's rectangle.
plat::Rect WidenedGridRect(const CGridRect& g, int nx, int ny, const plat::Rect& v) {
    const float w = g.right - g.left, h = g.bottom - g.top;
    // Half a cell is the width over twice the number of intervals. For a grid from 0.25 to 0.75
    // with 6 columns it is 0.05, so the edges go to 0.20 and 0.80 and every point lies in the
    // middle of its cell.
    const float x0 = g.left - w / (2 * nx - 2), x1 = g.right + w / (2 * nx - 2);
    const float y0 = g.top - h / (2 * ny - 2), y1 = g.bottom + h / (2 * ny - 2);
    return plat::Rect(v.left + int(v.width() * x0 + 0.5), v.top + int(v.height() * y0 + 0.5),
                      v.left + int(v.width() * x1 + 0.5), v.top + int(v.height() * y1 + 0.5));
}

} // namespace

void CTavViewPicture::ComputeCellEdges() {
    // One more edge than cells: cell c lies between edges c and c + 1, and neighbours share an
    // edge, so no gap opens between them.
    m_EdgeX.SetSize(m_nx + 1);
    m_EdgeY.SetSize(m_ny + 1);
    m_Grid = GetDocumentGridRect();
    m_GridPixels = DragRectFromGrid();
    m_MeshRect = WidenedGridRect(m_Grid, m_nx, m_ny, m_VideoRect);
    const double cw = double(m_MeshRect.width()) / m_nx, ch = double(m_MeshRect.height()) / m_ny;
    // Each edge is computed from the start and not from the edge before it, so truncation errors
    // do not add up.
    for (int i = 0; i <= m_nx; ++i) m_EdgeX[i] = i16(int(i * cw + m_MeshRect.left));
    for (int j = 0; j <= m_ny; ++j) m_EdgeY[j] = i16(int(j * ch + m_MeshRect.top));
}

void CTavViewPicture::ComputePointPositions() {
    m_PointX.SetSize(m_nx);
    m_PointY.SetSize(m_ny);
    m_Grid = GetDocumentGridRect();
    m_GridPixels = DragRectFromGrid();
    // Here m_MeshRect is the grid itself, whereas ComputeCellEdges sets it to the widened one.
    // Whichever function runs last decides what it holds.
    m_MeshRect = m_GridPixels;
    const double sx = double(m_MeshRect.width()) / (m_nx - 1), sy = double(m_MeshRect.height()) / (m_ny - 1);
    for (int c = 0; c < m_nx; ++c) m_PointX[c] = i16(int(c * sx + m_MeshRect.left));
    for (int r = 0; r < m_ny; ++r) m_PointY[r] = i16(int(r * sy + m_MeshRect.top));
    m_ImageRect = WidenedGridRect(m_Grid, m_nx, m_ny, m_VideoRect);
}

void CTavViewPicture::ComputePositions() {
    const plat::Rect area = GetArea();
    if (m_nx >= kMinGridSide && m_ny >= kMinGridSide) {
        switch (m_nViewMode) {
        case MODE_MESH: {
            const int n = m_nx * m_ny;
            m_VertexX.SetSize(n);
            m_VertexY.SetSize(n);
            m_VertexX.Zero();   // a point without data has no vertex of its own
            m_VertexY.Zero();
            // The mesh is sized by the shorter side of the area. A wide area gets a centred square
            // as high as the area, so the rotated diagonal also fits in height.
            if (area.height() > area.width()) {
                m_nMeshHeight = int(area.width() * m_dMeshSize * m_dHeightFactor);
                m_MeshRect = area;
            } else {
                m_nMeshHeight = int(area.height() * m_dMeshSize * m_dHeightFactor);
                m_MeshRect = area;
                m_MeshRect.left = area.left + (area.width() - area.height()) / 2;
                m_MeshRect.right = m_MeshRect.left + area.height();
            }
            m_ImageRect = m_MeshRect;
            m_Grid = GetDocumentGridRect();
            // MeshScale reads m_Grid and m_MeshRect, so the steps can be taken only after both are
            // set.
            const double cx = MeshColumnStepX(), rx = MeshRowStepX();
            const double cy = MeshColumnStepY(), ry = MeshRowStepY();
            // Starts at the point that centres the whole mesh. With an area 1000 wide from 0, 5
            // columns of 100 and 3 rows of -50, the span is 300 and the start 350.5; the last
            // point then lies at 650.
            double xr = area.left + (area.width() - (m_nx - 1) * cx - (m_ny - 1) * rx) / 2 + 0.5;
            double yr = area.top + (area.height() - (m_nx - 1) * cy - (m_ny - 1) * ry) / 2 + 0.5;
            // Left and right start swapped so that the first point with data sets both. Top and
            // bottom stay those of the mesh rectangle until an animated mesh computes its own.
            m_ImageRect.left = m_MeshRect.right;
            m_ImageRect.right = m_MeshRect.left;
            for (int r = 0; r < m_ny; ++r) {
                for (int c = 0; c < m_nx; ++c) {
                    const int i = r * m_nx + c;
                    if (!HasData(i)) continue;
                    const int x = int(c * cx + xr), y = int(c * cy + yr);
                    m_VertexX[i] = i16(x);
                    m_VertexY[i] = i16(y);
                    m_ImageRect.left = std::min(m_ImageRect.left, x);
                    m_ImageRect.right = std::max(m_ImageRect.right, x);
                }
                xr += rx;
                yr += ry;
            }
            break;
        }
        case MODE_COLORMAP:
        case MODE_ISOLINES: {
            ComputePointPositions();
            // Runs after the point positions on purpose, so that m_MeshRect ends as the widened
            // rectangle whose swapped sides start the search below.
            ComputeCellEdges();
            m_ImageRect = plat::Rect(m_MeshRect.right, m_MeshRect.bottom, m_MeshRect.left, m_MeshRect.top);
            for (int r = 0; r < m_ny; ++r) {
                for (int c = 0; c < m_nx; ++c) {
                    if (!HasData(r * m_nx + c)) continue;
                    // Only cells of points with data widen the rectangle, so the cached picture is
                    // no larger than what is coloured.
                    m_ImageRect.left = std::min<int>(m_ImageRect.left, m_EdgeX[c]);
                    m_ImageRect.right = std::max<int>(m_ImageRect.right, m_EdgeX[c + 1]);
                    m_ImageRect.top = std::min<int>(m_ImageRect.top, m_EdgeY[r]);
                    m_ImageRect.bottom = std::max<int>(m_ImageRect.bottom, m_EdgeY[r + 1]);
                }
            }
            break;
        }
        case MODE_STATUS:
        case MODE_DEFINE_GRID:
        case MODE_SHAPE:
        case MODE_SCANNING:
            // The reverse order of the colour map: here m_MeshRect must end as the unwidened grid.
            ComputeCellEdges();
            ComputePointPositions();
            break;
        case MODE_ALIGN:
            m_ImageRect = m_VideoRect;
            m_MeshRect = m_VideoRect;
            break;
        default: break;
        }
    } else if (m_nViewMode == MODE_ALIGN) {
        // Aligning needs only the video, so it also works without a usable grid.
        m_ImageRect = m_MeshRect = m_VideoRect;
    } else {
        // No usable grid: the picture covers nothing.
        m_ImageRect = plat::Rect();
    }
    // No point with data leaves the start values inverted: nothing to draw.
    if (m_ImageRect.right < m_ImageRect.left || m_ImageRect.bottom < m_ImageRect.top || m_ImageRect.isNull()) {
        m_ImageRect = plat::Rect();
    } else {
        // One pixel of margin on each side, then clipped so that the picture does not cover the
        // title or the gauge.
        m_ImageRect.inflate(1, 1);
        m_ImageRect = plat::intersect(m_ImageRect, area);
    }
    // Comes last because the mesh heights depend on the vertices and rectangles set above, and
    // because cached pictures of the old layout must go.
    RenderImages();
}
