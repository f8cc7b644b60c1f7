// The presentation renderers of the area picture: the 3-D mesh, the flat and
// smooth colour maps and the isolines. They write palette indices (colour
// index + the first ramp index) straight into the picture's bits; only the
// black-line mesh goes through the device context.
#include <algorithm>
#include <vector>

#include "areaview/tavview_picture.h"
#include "common/palette.h"

namespace {

// Without a palette set the ramp is taken as 160 colours starting at index 80, that is 80 to 239;
// the two functions must stay in step.
int FirstRampIndex(const CColorPalettes* set) { return set ? set->GetColorStart() : 80; }
int RampCount(const CColorPalettes* set) { return set ? set->GetColorCount() : 160; }

// One mesh cell's figure: corner numbers (0 = A, 1 = B, 2 = C, 3 = D) in
// drawing order; several two-point lines when fewer than three corners have
// data.
struct MeshFigure {
    int corners[4];
    // Only the first n corner numbers count; the rest is padding.
    int n;
};

// The figures of a cell by the corners with data, in the order tested.
int MeshFigures(const bool has[4], MeshFigure out[4]) {
    // The corners run round the cell, so the four numbers in order form a quadrilateral without
    // crossing edges. The first match wins, which is why the full cell is tested before the
    // triangles.
    if (has[0] && has[1] && has[2] && has[3]) { out[0] = {{0, 1, 2, 3}, 4}; return 1; }
    if (has[0] && has[1] && has[2]) { out[0] = {{0, 1, 2, 0}, 3}; return 1; }
    if (has[1] && has[2] && has[3]) { out[0] = {{1, 2, 3, 0}, 3}; return 1; }
    if (has[2] && has[3] && has[0]) { out[0] = {{0, 2, 3, 0}, 3}; return 1; }
    if (has[3] && has[0] && has[1]) { out[0] = {{0, 1, 3, 0}, 3}; return 1; }
    // At most two corners have data from here on, so at most one of the pairs below matches. Two
    // diagonal corners, such as A and C, give no figure at all.
    int count = 0;
    if (has[0] && has[1]) out[count++] = {{0, 1, 0, 0}, 2};
    if (has[1] && has[2]) out[count++] = {{1, 2, 0, 0}, 2};
    if (has[2] && has[3]) out[count++] = {{2, 3, 0, 0}, 2};
    if (has[3] && has[0]) out[count++] = {{0, 3, 0, 0}, 2};
    return count;
}

} // namespace

void CTavViewPicture::RenderMesh(plat::Dc& dc, CDIB& image, const CShortArray& heights, const CShortArray& indices) {
    const int n = m_nx * m_ny;
    if (!m_bValuesAvailable || n == 0 || heights.GetSize() < n || indices.GetSize() < n || m_VertexX.GetSize() < n)
        return;
    // Plain black lines without coloured facets go through the device context; the other
    // combinations are written into the image cell by cell.
    if (m_nMeshGrid == 0 && m_nMeshFill != 2) {
        DrawMeshLines(dc, image, heights);
        return;
    }
    const int base = FirstRampIndex(m_pPalettes);
    // Cells are drawn in ascending row and column order, and later ones cover earlier ones where
    // they overlap. The order therefore decides which parts of the surface hide others.
    for (int r = 0; r + 1 < m_ny; ++r) {
        for (int c = 0; c + 1 < m_nx; ++c) {
            // The corners go round the cell: this point, its right neighbour, the one diagonally
            // below, and the one below. MeshFigures relies on this order.
            const int idx[4] = {r * m_nx + c, r * m_nx + c + 1, (r + 1) * m_nx + c + 1, (r + 1) * m_nx + c};
            bool has[4];
            for (int k = 0; k < 4; ++k) has[k] = HasData(idx[k]);
            MeshFigure figures[4];
            const int count = MeshFigures(has, figures);
            for (int f = 0; f < count; ++f) {
                plat::Point points[4];
                u8 colours[4];
                for (int k = 0; k < figures[f].n; ++k) {
                    const int i = idx[figures[f].corners[k]];
                    // A height lifts the point, so it is subtracted from y, and the image's corner
                    // is taken off because the pixels are addressed from there. A vertex at y =
                    // 200 with height 30 and the image top at 20 ends up in row 150.
                    points[k] = {m_VertexX[i] - m_ImageRect.left, m_VertexY[i] - heights[i] - m_ImageRect.top};
                    colours[k] = u8((indices[i] + base) % 256);
                }
                DrawMeshCell(image, points, colours, figures[f].n);
            }
        }
    }
}

void CTavViewPicture::DrawMeshCell(CDIB& image, const plat::Point* points, const u8* colours, int n) {
    // Fill 1 paints the facet in one uniform colour, which hides the mesh behind it; fill 2 shades
    // it from the corner colours; other values leave it open.
    if (m_nMeshFill == 1) {
        const u8 white[4] = {255, 255, 255, 255};
        image.FillShadedFacet(points, white, n);
    } else if (m_nMeshFill == 2) {
        image.FillShadedFacet(points, colours, n);
    }
    // Grid 0 outlines with palette index 0. A coloured outline is left out on shaded facets, as it
    // would use the same corner colours as the facet itself.
    if (m_nMeshGrid == 0)
        image.DrawOutline(points, 0, n);
    else if (m_nMeshFill != 2)
        image.DrawShadedOutline(points, colours, n);
}

void CTavViewPicture::DrawMeshLines(plat::Dc& dc, CDIB&, const CShortArray& heights) {
    if (!m_bValuesAvailable) return;
    // The white brush makes nearer cells cover those drawn before them, while the null brush
    // leaves the mesh transparent. The previous brush is put back at the end.
    const plat::Brush old =
        dc.selectBrush(m_nMeshFill == 1 ? plat::Brush::solid(plat::rgb(255, 255, 255)) : plat::Brush::null());
    for (int r = 0; r + 1 < m_ny; ++r) {
        for (int c = 0; c + 1 < m_nx; ++c) {
            const int idx[4] = {r * m_nx + c, r * m_nx + c + 1, (r + 1) * m_nx + c + 1, (r + 1) * m_nx + c};
            bool has[4];
            for (int k = 0; k < 4; ++k) has[k] = HasData(idx[k]);
            MeshFigure figures[4];
            const int count = MeshFigures(has, figures);
            for (int f = 0; f < count; ++f) {
                plat::Point points[4];
                for (int k = 0; k < figures[f].n; ++k) {
                    const int i = idx[figures[f].corners[k]];
                    // Client coordinates are kept here, unlike in RenderMesh, because the
                    // context's viewport origin already accounts for the image's corner.
                    points[k] = {m_VertexX[i], m_VertexY[i] - heights[i]};
                }
                // A figure of two points has no area, so it is drawn as a line instead of a
                // polygon.
                if (figures[f].n > 2)
                    dc.polygon(points, figures[f].n);
                else
                    dc.polyline(points, 2);
            }
        }
    }
    dc.selectBrush(old);
}

void CTavViewPicture::RenderColorMap(plat::Dc& dc, CDIB& image, const CShortArray& indices) {
    if (!m_bValuesAvailable || indices.GetSize() < m_nx * m_ny) return;
    if (m_bSmooth)
        RenderSmoothMap(dc, image, indices, FirstRampIndex(m_pPalettes));
    else
        RenderFlatMap(dc, image, indices);
}

void CTavViewPicture::RenderFlatMap(plat::Dc&, CDIB& image, const CShortArray& indices) {
    const int base = FirstRampIndex(m_pPalettes);
    const int ox = m_ImageRect.left, oy = m_ImageRect.top;
    for (int r = 0; r < m_ny; ++r)
        for (int c = 0; c < m_nx; ++c) {
            const int i = r * m_nx + c;
            // A cell without data is not painted, so what DrawFrameArea put there stays visible.
            if (!HasData(i)) continue;
            // Neighbouring cells share their edge values, so they meet without gaps. The edge
            // arrays need one entry more than there are columns or rows.
            image.FillRect(m_EdgeX[c] - ox, m_EdgeY[r] - oy, m_EdgeX[c + 1] - ox, m_EdgeY[r + 1] - oy,
                           u8((indices[i] + base) % 256));
        }
}

// The base is a parameter because RenderIsolines passes 0 to get plain colour numbers, whereas the
// colour map passes the first ramp index.
void CTavViewPicture::RenderSmoothMap(plat::Dc&, CDIB& image, const CShortArray& indices, int base) {
    const int nx = m_nx, ny = m_ny;
    if (nx < kMinGridSide || ny < kMinGridSide || indices.GetSize() < nx * ny) return;
    const int ox = m_ImageRect.left, oy = m_ImageRect.top;
    std::vector<int> xc(static_cast<size_t>(nx)), yc(static_cast<size_t>(ny));
    std::vector<int> xe(static_cast<size_t>(nx + 1)), ye(static_cast<size_t>(ny + 1));
    for (int c = 0; c < nx; ++c) xc[size_t(c)] = m_PointX[c] - ox;
    for (int r = 0; r < ny; ++r) yc[size_t(r)] = m_PointY[r] - oy;
    for (int c = 0; c <= nx; ++c) xe[size_t(c)] = m_EdgeX[c] - ox;
    for (int r = 0; r <= ny; ++r) ye[size_t(r)] = m_EdgeY[r] - oy;
    const auto colour = [&](int r, int c) { return (indices[r * nx + c] + base) % 256; };
    const auto has = [&](int r, int c) { return HasData(r * nx + c); };
    const auto X = [&](int c) { return xc[size_t(c)]; };
    const auto Y = [&](int r) { return yc[size_t(r)]; };
    const auto XE = [&](int c) { return xe[size_t(c)]; };
    const auto YE = [&](int r) { return ye[size_t(r)]; };

    // Between the points.
    for (int r = 0; r + 1 < ny; ++r) {
        for (int c = 0; c + 1 < nx; ++c) {
            const int c00 = colour(r, c), c01 = colour(r, c + 1), c10 = colour(r + 1, c), c11 = colour(r + 1, c + 1);
            const bool h00 = has(r, c), h01 = has(r, c + 1), h10 = has(r + 1, c), h11 = has(r + 1, c + 1);
            // A cell with data at all four corners is one gradient from point to point.
            if (h00 && h01 && h10 && h11) {
                image.GradientFill(X(c), Y(r), X(c + 1), Y(r + 1), u8(c00), u8(c01), u8(c10), u8(c11));
                continue;
            }
            const int top = (c00 + c01) / 2, left = (c00 + c10) / 2, right = (c01 + c11) / 2;
            const int bottom = (c10 + c11) / 2, centre = (c00 + c01 + c10 + c11) / 4;
            // Otherwise the cell is split at the edges between the points, and each quarter is
            // drawn only if its own corner has data. Corner colours 100, 120, 140 and 160 give top
            // 110, left 120, right 140, bottom 150 and centre 130; quarters side by side share
            // these values, so no step shows between them.
            const int xm = XE(c + 1), ym = YE(r + 1);
            if (h00) image.GradientFill(X(c), Y(r), xm, ym, u8(c00), u8(top), u8(left), u8(centre));
            if (h01) image.GradientFill(xm, Y(r), X(c + 1), ym, u8(top), u8(c01), u8(centre), u8(right));
            if (h10) image.GradientFill(X(c), ym, xm, Y(r + 1), u8(left), u8(centre), u8(c10), u8(bottom));
            if (h11) image.GradientFill(xm, ym, X(c + 1), Y(r + 1), u8(centre), u8(right), u8(bottom), u8(c11));
        }
    }
    // Top and bottom half-cells.
    const int rows[2] = {0, ny - 1};
    // These strips reach from the outermost points to the outer edge of the map. No point lies
    // beyond them, so the colour changes only along the strip, and each half depends on its
    // nearest point: 100 and 120 meet at 110 in the middle.
    for (int k = 0; k < 2; ++k) {
        const int row = rows[k];
        const int st = k == 0 ? YE(0) : Y(ny - 1), sb = k == 0 ? Y(0) : YE(ny);
        for (int c = 0; c + 1 < nx; ++c) {
            const int a = colour(row, c), b = colour(row, c + 1), m = (a + b) / 2;
            if (has(row, c)) image.GradientFill(X(c), st, XE(c + 1), sb, u8(a), u8(m), u8(a), u8(m));
            if (has(row, c + 1)) image.GradientFill(XE(c + 1), st, X(c + 1), sb, u8(m), u8(b), u8(m), u8(b));
        }
    }
    // Left and right half-cells.
    const int columns[2] = {0, nx - 1};
    // The same is done for the side strips, where the colour changes only downwards.
    for (int k = 0; k < 2; ++k) {
        const int column = columns[k];
        const int sl = k == 0 ? XE(0) : X(nx - 1), sr = k == 0 ? X(0) : XE(nx);
        for (int r = 0; r + 1 < ny; ++r) {
            const int a = colour(r, column), b = colour(r + 1, column), m = (a + b) / 2;
            if (has(r, column)) image.GradientFill(sl, Y(r), sr, YE(r + 1), u8(a), u8(a), u8(m), u8(m));
            if (has(r + 1, column)) image.GradientFill(sl, YE(r + 1), sr, Y(r + 1), u8(m), u8(m), u8(b), u8(b));
        }
    }
    // Corner squares.
    if (has(0, 0)) image.FillRect(XE(0), YE(0), X(0), Y(0), u8(colour(0, 0)));
    if (has(0, nx - 1)) image.FillRect(X(nx - 1), YE(0), XE(nx), Y(0), u8(colour(0, nx - 1)));
    if (has(ny - 1, 0)) image.FillRect(XE(0), Y(ny - 1), X(0), YE(ny), u8(colour(ny - 1, 0)));
    if (has(ny - 1, nx - 1)) image.FillRect(X(nx - 1), Y(ny - 1), XE(nx), YE(ny), u8(colour(ny - 1, nx - 1)));
}

// The isolines come from a smooth map drawn into a scratch image, reduced to a few levels; the
// borders between levels are then marked in the real image, each in its level's colour.
void CTavViewPicture::RenderIsolines(plat::Dc& dc, CDIB& image, const CShortArray& indices) {
    if (!m_bValuesAvailable || indices.GetSize() < m_nx * m_ny || image.IsEmpty()) return;
    const int N = RampCount(m_pPalettes);
    // Profile values are limited on reading; this keeps the level table sane
    // whoever set the count.
    const int K = std::clamp(m_nIsolines, 1, 254);
    CDIB levels;
    // The height may be negative, as it is for bitmaps stored from the top down, so its absolute
    // value is used to give the scratch image the same size.
    if (!levels.Create(image.GetWidth(), std::abs(image.GetHeight()))) return;
    // Areas without data are not painted by the smooth map and keep this value, the highest colour
    // number.
    levels.FillRect(0, 0, levels.GetWidth(), levels.GetHeight(), u8(N - 1));
    // Base 0 is essential: the scaling below works on colour numbers counted from 0, not on
    // palette indices.
    RenderSmoothMap(dc, levels, indices, 0);
    // K lines separate K + 1 levels, and the limit of 254 on K keeps the level count within a
    // byte.
    levels.ScaleIndices(N, K + 1);
    std::vector<u8> table(size_t(K + 1), 0);
    // Each line takes the ramp colour at its share of the range. With 160 colours from index 80
    // and K = 4, levels 1 to 4 get 112, 144, 176 and 208; entry 0 keeps its 0, as no line lies
    // below the lowest level.
    for (int L = 1; L <= K; ++L) table[size_t(L)] = u8(N * L / (K + 1) + FirstRampIndex(m_pPalettes));
    const int ox = m_ImageRect.left, oy = m_ImageRect.top;
    // Edges are marked only within cells that have data, so the border of the filled-in area is
    // not traced through empty cells.
    for (int r = 0; r < m_ny; ++r)
        for (int c = 0; c < m_nx; ++c)
            if (HasData(r * m_nx + c))
                image.MarkEdges(m_EdgeX[c] - ox, m_EdgeY[r] - oy, m_EdgeX[c + 1] - ox, m_EdgeY[r + 1] - oy, levels,
                                table.data());
}
