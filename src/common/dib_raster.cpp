// Raster primitives of CDIB: colour indices written straight into the 8-bit
// bits. Interpolating operations round by adding 0.5 once at the start and
// truncating each stored value, in the precision each operation states
// (single for fills, double for lines and resampling), so that pictures come
// out bit for bit the same on every machine.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/dib.h"

namespace {

// Wrapping 32-bit arithmetic for the turn test of quadrilaterals.
i32 Wrap(i64 v) { return i32(u32(u64(v))); }

} // namespace

// Every primitive works only on an 8-bit picture whose bits hold its whole
// pixel area; on anything else it does nothing.
#define TAV_DIB_REQUIRE_DRAWABLE(dib)                                                                              \
    do {                                                                                                           \
        if ((dib).IsEmpty() || (dib).GetHeader()->biBitCount != 8 || (dib).GetWidth() <= 0 ||                     \
            (dib).GetPixelAreaSize() < (dib).GetStride() * std::size_t(std::abs((dib).GetHeight())))              \
            return;                                                                                                \
    } while (0)

// Clamps a half-open rectangle in place and returns false when nothing is left, so callers may use
// the changed edges only after true. Swapped edges are not put in order: left 8 and right 3 count
// as empty. The height can be negative, hence the absolute value.
bool CDIB::ClipToPicture(int& left, int& top, int& right, int& bottom) const {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, GetWidth());
    bottom = std::min(bottom, std::abs(GetHeight()));
    return left < right && top < bottom;
}

void CDIB::FillRect(int left, int top, int right, int bottom, u8 index) {
    // The clip below guarantees right > left, so the width given to memset cannot wrap when it
    // becomes unsigned.
    TAV_DIB_REQUIRE_DRAWABLE(*this);
    if (!ClipToPicture(left, top, right, bottom)) return;
    for (int y = top; y < bottom; ++y) std::memset(RowFromTop(y) + left, index, std::size_t(right - left));
}

// Maps index p to biClrUsed - 1 - p, so with 16 colours index 3 becomes 12. The subtraction wraps
// modulo 256, so even an index above the table returns to itself when the same rectangle is
// inverted again.
void CDIB::InvertRect(int left, int top, int right, int bottom) {
    TAV_DIB_REQUIRE_DRAWABLE(*this);
    if (!ClipToPicture(left, top, right, bottom)) return;
    const u32 top255 = GetHeader()->biClrUsed - 1;   // 0xFFFFFFFF for biClrUsed 0: 255 - p modulo 256
    for (int y = top; y < bottom; ++y) {
        u8* row = RowFromTop(y);
        for (int x = left; x < right; ++x) row[x] = u8(top255 - row[x]);
    }
}

// Blends four corner indices: a top left, b top right, c bottom left, d bottom right. Clipping
// comes before the width and height are taken, so the blend spans the visible part of the
// rectangle and not the requested one.
void CDIB::GradientFill(int left, int top, int right, int bottom, u8 a, u8 b, u8 c, u8 d) {
    TAV_DIB_REQUIRE_DRAWABLE(*this);
    if (!ClipToPicture(left, top, right, bottom)) return;
    const float w = float(right - left);
    const float h = float(bottom - top);
    float L = float(c) + 0.5f;
    float R = float(d) + 0.5f;
    const float dL = float(int(a) - int(c)) / h;
    const float dR = float(int(b) - int(d)) / h;
    // Rows run upwards and step before drawing, so the top row lands on a and b while the bottom
    // row is already one step away from c and d. With c = 10, a = 20 and five rows, dL is 2 and
    // the left column reads 12, 14, 16, 18, 20 from the bottom up.
    for (int y = bottom - 1; y >= top; --y) {
        L += dL;
        R += dR;
        float v = L;
        const float dv = (R - L) / w;
        u8* row = RowFromTop(y);
        for (int x = left; x < right; ++x) {
            row[x] = u8(int(v));
            v += dv;
        }
    }
}

// Writes table[p] wherever one of the four direct neighbours in the source has a lower index than
// p, and leaves other pixels of this picture as they are. The table is indexed by source pixels,
// so it must cover every index that occurs there.
void CDIB::MarkEdges(int left, int top, int right, int bottom, const CDIB& source, const u8* table) {
    TAV_DIB_REQUIRE_DRAWABLE(*this);
    TAV_DIB_REQUIRE_DRAWABLE(source);
    // Heights are compared with their sign, so pictures of equal size but opposite row order are
    // refused too.
    if (!table || source.GetWidth() != GetWidth() || source.GetHeight() != GetHeight()) return;
    // The outermost rows and columns are left out because the test reads one pixel to each side.
    // An empty range simply skips the loops.
    left = std::max(left, 1);
    top = std::max(top, 1);
    right = std::min(right, GetWidth() - 1);
    bottom = std::min(bottom, std::abs(GetHeight()) - 1);
    for (int y = top; y < bottom; ++y) {
        const u8* above = source.RowFromTop(y - 1);
        const u8* row = source.RowFromTop(y);
        const u8* below = source.RowFromTop(y + 1);
        u8* out = RowFromTop(y);
        for (int x = left; x < right; ++x) {
            const u8 p = row[x];
            if (above[x] < p || below[x] < p || row[x - 1] < p || row[x + 1] < p) out[x] = table[p];
        }
    }
}

// Clips each pixel by itself, which lets the line code step through coordinates outside the
// picture.
void CDIB::SetPixel(int x, int y, u8 index) {
    TAV_DIB_REQUIRE_DRAWABLE(*this);
    if (x < 0 || y < 0 || x >= GetWidth() || y >= std::abs(GetHeight())) return;
    RowFromTop(y)[x] = index;
}

void CDIB::DrawShadedLine(int x0, int y0, int x1, int y1, u8 index0, u8 index1) {
    TAV_DIB_REQUIRE_DRAWABLE(*this);
    // Differences are taken in 64 bits because two int coordinates can lie further apart than an
    // int holds.
    const i64 dx = std::abs(i64(x1) - x0);
    const i64 dy = std::abs(i64(y1) - y0);
    // Steps along the longer axis so that the line has no gaps. Exact diagonals and single points
    // take the other branch, so the divisor here is never zero.
    if (dy > dx) {
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            std::swap(index0, index1);
        }
        // The ends were swapped together with their indices, so the loop can count upwards while
        // each end keeps its colour.
        double x = x0 + 0.5;
        const double sx = double(i64(x1) - x0) / double(i64(y1) - y0);
        double c = index0 + 0.5;
        const double sc = double(int(index1) - int(index0)) / double(i64(y1) - y0);
        for (i64 y = y0; y <= y1; ++y) {
            SetPixel(int(x), int(y), u8(int(c)));
            x += sx;
            c += sc;
        }
    } else {
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            std::swap(index0, index1);
        }
        // From (0, 0) with index 10 to (4, 2) with index 20, sy is 0.5 and sc is 2.5. The pixels
        // get y = 0, 1, 1, 2, 2 and indices 10, 13, 15, 18, 20, both ends included.
        double y = y0 + 0.5;
        double c = index0 + 0.5;
        // A single point has no direction: its one pixel gets index0.
        const double span = double(i64(x1) - x0);
        const double sy = span != 0 ? double(i64(y1) - y0) / span : 0.0;
        const double sc = span != 0 ? double(int(index1) - int(index0)) / span : 0.0;
        // The 64-bit counter lets the loop end even when x1 is the largest int.
        for (i64 x = x0; x <= x1; ++x) {
            SetPixel(int(x), int(y), u8(int(c)));
            y += sy;
            c += sc;
        }
    }
}

void CDIB::DrawLine(int x0, int y0, int x1, int y1, u8 index) { DrawShadedLine(x0, y0, x1, y1, index, index); }

void CDIB::DrawShadedOutline(const plat::Point* points, const u8* indices, int n) {
    if (!points || !indices || n < 2) return;
    // Two points are a single line; the closing loop would draw it a second time in the opposite
    // direction.
    if (n == 2) {
        DrawShadedLine(points[0].x, points[0].y, points[1].x, points[1].y, indices[0], indices[1]);
        return;
    }
    for (int i = 0; i < n; ++i) {
        // The modulo joins the last point back to the first and closes the outline.
        const int j = (i + 1) % n;
        DrawShadedLine(points[i].x, points[i].y, points[j].x, points[j].y, indices[i], indices[j]);
    }
}

void CDIB::DrawOutline(const plat::Point* points, u8 index, int n) {
    if (!points || n < 2) return;
    if (n == 2) {
        DrawLine(points[0].x, points[0].y, points[1].x, points[1].y, index);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        DrawLine(points[i].x, points[i].y, points[j].x, points[j].y, index);
    }
}

// Sorts a facet by shape: two points become a line, triangles and convex quadrilaterals go to
// FillConvex, and concave or self-crossing quadrilaterals are cut into two triangles that come
// back here with n = 3.
void CDIB::FillShadedFacet(const plat::Point* P, const u8* c, int n) {
    if (!P || !c || n < 2 || n > 4) return;
    if (n == 2) {
        DrawShadedOutline(P, c, 2);
        return;
    }
    // Counts the corners inside the picture. A facet with none is dropped whole, and each triangle
    // of a split quadrilateral is counted again on its own.
    int inside = 0;
    const int h = std::abs(GetHeight());
    for (int i = 0; i < n; ++i)
        if (P[i].x >= 0 && P[i].x < GetWidth() && P[i].y >= 0 && P[i].y < h) ++inside;
    if (inside == 0) return;

    if (n == 4) {
        int t[4];
        int pos = 0, neg = 0;
        for (int i = 0; i < 4; ++i) {
            // t[i] is the cross product of the edge leaving corner i with the edge arriving there,
            // so its sign tells which way the outline turns. The square (0,0), (4,0), (4,4), (0,4)
            // gives -16 at every corner: one sign throughout means convex. Straight corners give 0
            // and count for neither side.
            const plat::Point e = {Wrap(i64(P[(i + 1) % 4].x) - P[i].x), Wrap(i64(P[(i + 1) % 4].y) - P[i].y)};
            const int k = (i + 3) % 4;
            const plat::Point f = {Wrap(i64(P[(k + 1) % 4].x) - P[k].x), Wrap(i64(P[(k + 1) % 4].y) - P[k].y)};
            t[i] = Wrap(i64(Wrap(i64(e.x) * f.y)) - i64(Wrap(i64(e.y) * f.x)));
            if (t[i] > 0) ++pos;
            if (t[i] < 0) ++neg;
        }
        const auto tri = [&](int i0, int i1, int i2) {
            const plat::Point q[3] = {P[i0], P[i1], P[i2]};
            const u8 qc[3] = {c[i0], c[i1], c[i2]};
            FillShadedFacet(q, qc, 3);
        };
        if (pos > 0 && neg > 0) {
            // Four corners with both signs present and neither of them alone can only be two
            // against two.
            if (pos != 1 && neg != 1) {   // self-crossing: split on the diagonal 0-2
                tri(0, 1, 2);
                tri(0, 3, 2);
                return;
            }
            int k = 0;   // concave: the corner whose turn has the lone sign
            for (int i = 0; i < 4; ++i)
                if (pos == 1 ? t[i] > 0 : t[i] < 0) {
                    k = i;
                    break;
                }
            // The cut must run through the inward corner, or a triangle would cover area outside
            // the facet. Corners 0 and 2 lie on the diagonal 0-2, corners 1 and 3 on the diagonal
            // 1-3.
            if (k == 0 || k == 2) {
                tri(1, 0, 2);
                tri(0, 2, 3);
            } else {
                tri(0, 1, 3);
                tri(1, 3, 2);
            }
            return;
        }
    }
    if (inside == n) FillTriangle(P, c, n);
    else FillTriangleClipped(P, c, n);
}

void CDIB::FillTriangle(const plat::Point* points, const u8* indices, int n) { FillConvex(points, indices, n, false); }

void CDIB::FillTriangleClipped(const plat::Point* points, const u8* indices, int n) {
    FillConvex(points, indices, n, true);
}

// Scans a convex outline from its top vertex down along two sides, one walking to lower point
// numbers and the other to higher ones. Each segment ends at the nearer next vertex of the two.
// Which side is really on the left depends on the winding, so the row loop accepts either.
void CDIB::FillConvex(const plat::Point* P, const u8* C, int n, bool clipped) {
    TAV_DIB_REQUIRE_DRAWABLE(*this);
    if (!P || !C || n < 3 || n > 4) return;
    const int width = GetWidth();
    const int height = std::abs(GetHeight());
    // Both forms test every pixel: the direct form's vertices all lie inside,
    // so the test never drops a pixel there; it only keeps rounding at the
    // picture's edge from reaching outside the bits.
    (void)clipped;
    const auto put = [&](int x, int y, float value) {
        if (x >= 0 && x < width && y >= 0 && y < height) RowFromTop(y)[x] = u8(int(value));
    };

    int topIndex = 0;
    for (int i = 1; i < n; ++i)
        if (P[i].y < P[topIndex].y || (P[i].y == P[topIndex].y && P[i].x < P[topIndex].x)) topIndex = i;

    int prevL = topIndex, prevR = topIndex;
    float xL = float(P[topIndex].x) + 0.5f, xR = xL;
    float cL = float(C[topIndex]) + 0.5f, cR = cL;
    int ys = P[topIndex].y;
    float sxL = 0, sxR = 0, scL = 0, scR = 0, dc = 0;

    for (int segment = 0; segment < n; ++segment) {
        const int nl = (prevL - 1 + n) % n;
        const int nr = (prevR + 1) % n;
        int ye;
        float xLe, xRe, cLe, cRe;
        // The side on its current edge is interpolated to the row where the
        // other side reaches its next vertex.
        const auto along = [&](int from, int to, float x0, float c0, int yEnd, float& xOut, float& cOut) {
            // Continues from the current position with the slope of the whole edge. An edge going
            // 10 to the right over 20 rows, taken from row 5 to row 9, adds 10 * 4 / 20 = 2. A
            // flat edge has no slope and keeps its position.
            const int span = P[to].y - P[from].y;
            if (yEnd <= ys || span == 0) {
                xOut = x0;
                cOut = c0;
                return;
            }
            xOut = x0 + float(P[to].x - P[from].x) * float(yEnd - ys) / float(span);
            cOut = c0 + float(int(C[to]) - int(C[from])) * float(yEnd - ys) / float(span);
        };
        // On equal heights the right side advances first; the left vertex then follows in a
        // segment without height, unless both sides have met at the same vertex.
        if (P[nl].y < P[nr].y) {
            ye = P[nl].y;
            xLe = float(P[nl].x) + 0.5f;
            cLe = float(C[nl]) + 0.5f;
            along(prevR, nr, xR, cR, ye, xRe, cRe);
            prevL = nl;
        } else {
            ye = P[nr].y;
            xRe = float(P[nr].x) + 0.5f;
            cRe = float(C[nr]) + 0.5f;
            along(prevL, nl, xL, cL, ye, xLe, cLe);
            prevR = nr;
        }
        // A segment without height keeps the old steps. They do no harm, because the single row is
        // drawn before they are added and the positions are reset afterwards.
        if (ye > ys) {
            const float rows = float(ye - ys);
            sxL = (xLe - xL) / rows;
            sxR = (xRe - xR) / rows;
            scL = (cLe - cL) / rows;
            scR = (cRe - cR) / rows;
        }
        for (int y = ys; y <= ye; ++y) {
            const int a = int(xL), b = int(xR);
            // With a = 2, b = 6, cL = 10.5 and cR = 18.5, dc is 2 and the row reads 10, 12, 14,
            // 16, 18. The quotient is the change per pixel to the right even when a > b. For a ==
            // b one pixel is drawn and dc is not needed.
            if (a != b) dc = (cR - cL) / float(b - a);
            if (a < b) {
                float v = cL;
                for (int x = a; x <= b; ++x, v += dc) put(x, y, v);
            } else {
                float v = cR;
                for (int x = b; x <= a; ++x, v += dc) put(x, y, v);
            }
            xL += sxL;
            xR += sxR;
            cL += scL;
            cR += scR;
        }
        // Restarts from the computed segment end so that rounding from the row steps does not
        // carry into the next segment.
        ys = ye;
        xL = xLe;
        xR = xRe;
        cL = cLe;
        cR = cRe;
        // Both sides have arrived at the same vertex, so the outline is closed.
        if (nl == nr) break;
    }
}

// The divisor comes first in the parameters. Multiplying before dividing keeps the fraction: index
// 100 with denominator 4 and numerator 3 gives 75. Results above 255 wrap, so 200 doubled becomes
// 144.
void CDIB::ScaleIndices(int denominator, int numerator) {
    if (denominator == 0 || IsEmpty()) return;
    const std::size_t area = GetPixelAreaSize();
    for (std::size_t i = 0; i < area; ++i) m_pBits[i] = u8(i64(m_pBits[i]) * numerator / denominator);
}

// Copies a share of the pixels and leaves the rest of dest visible. Odd rows copy the even columns
// in every mode. Even rows add the odd columns in mode 2, which makes a chequerboard, all columns
// in mode 3, and nothing otherwise: half, three quarters or a quarter of the area. Rows and
// columns count from the rectangle's corner.
void CDIB::CopyRectPattern(CDIB& dest, plat::Point destPoint, plat::Size size, plat::Point sourcePoint,
                           int mode) const {
    TAV_DIB_REQUIRE_DRAWABLE(*this);
    TAV_DIB_REQUIRE_DRAWABLE(dest);
    const int w = size.cx, h = size.cy;
    if (w <= 0 || h <= 0) return;
    const auto inside = [&](const CDIB& d, plat::Point p) {
        return p.x >= 0 && p.y >= 0 && i64(p.x) + w <= d.GetWidth() && i64(p.y) + h <= std::abs(d.GetHeight());
    };
    // The rectangle is not clipped: unless it fits both pictures completely, nothing is copied.
    if (!inside(*this, sourcePoint) || !inside(dest, destPoint)) return;
    for (int k = 0; k < h; ++k) {
        const u8* s = RowFromTop(sourcePoint.y + k) + sourcePoint.x;
        u8* d = dest.RowFromTop(destPoint.y + k) + destPoint.x;
        if (k % 2 == 1) {
            for (int x = 0; x < w; x += 2) d[x] = s[x];
        } else if (mode == 2) {
            for (int x = 1; x < w; x += 2) d[x] = s[x];
        } else if (mode == 3) {
            std::memcpy(d, s, std::size_t(w));
        }
    }
}

// Takes the nearest source pixel at the centre of each target pixel: from 4 columns to 2, sx is 2
// and columns 1 and 3 are read. The target height must be positive.
void CDIB::ResampleFrom(const CDIB& source) {
    if (IsEmpty()) return;
    TAV_DIB_REQUIRE_DRAWABLE(*this);
    TAV_DIB_REQUIRE_DRAWABLE(source);
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = GetWidth(), dh = GetHeight();
    if (dw <= 0 || dh <= 0 || sh == 0) return;
    const double sx = double(sw) / dw;
    const double sy = double(sh) / dh;
    // A negative source height makes sy negative, so the walk starts at the far end and reverses
    // the rows: height -4 to 2 rows reads rows 3 and 1.
    double y = sh > 0 ? sy / 2 : sy / 2 - sh;
    const int sourceRows = std::abs(sh);
    const std::size_t sourceStride = source.GetStride();
    const std::size_t stride = GetStride();
    for (int r = 0; r < dh; ++r, y += sy) {
        const int sr = std::clamp(int(y), 0, sourceRows - 1);
        const u8* in = source.GetBits() + std::size_t(sr) * sourceStride;
        u8* out = m_pBits + std::size_t(r) * stride;
        double x = sx / 2;
        for (int i = 0; i < dw; ++i, x += sx) out[i] = in[std::clamp(int(x), 0, sw - 1)];
    }
}

void CDIB::ConvertToGrey() {
    if (IsEmpty() || m_headerBytes < kHeaderBlockSize) return;
    plat::RgbQuad* table = GetColorTable();
    u8 map[256];
    // The sum of three channels divided by 12 lies in 0 to 63, so pixels move to entries 16 to 79.
    // The colour (120, 60, 30) gives 17 + 16 = 33, whose new grey is 68. The map has to be
    // complete before the loop at the end overwrites those entries.
    for (int p = 0; p < 256; ++p) map[p] = u8((table[p].rgbRed + table[p].rgbGreen + table[p].rgbBlue) / 12 + 16);
    const std::size_t area = GetPixelAreaSize();
    for (std::size_t i = 0; i < area; ++i) m_pBits[i] = map[m_pBits[i]];
    for (int i = 0; i < 64; ++i) table[16 + i] = plat::RgbQuad{u8(4 * i), u8(4 * i), u8(4 * i), 0};
}
