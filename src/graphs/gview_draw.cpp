// Layout and painting of the graph view: rectangles of title, axes and
// panes; the background outside the panes; the inside of each pane (plot
// background, grid, curves in eight styles, markers, cursors) drawn through
// an off-screen picture on the screen and directly on a printer.
#include <algorithm>
#include <cmath>

#include "graphs/gview.h"
#include "platform/gdi/bitmap.h"
#include "resources/dialogs.h"

namespace {

// These are the m_nStyle numbers of a data set, so their order is fixed: DrawCurve tests the range
// from first to last, and IsLineStyle and the readout use the same numbers as literals.
enum Style { kSolid, kDotted, kMarkers, kSolidMarkers, kDottedMarkers, kHistogram, kThinBars, kThickBars };

bool HasMarkers(int style) { return style == kMarkers || style == kSolidMarkers || style == kDottedMarkers; }

plat::MonoBitmap MarkerBitmap(int shape) {
    const res::BitmapDef* def = res::findBitmap(shape);
    return def ? plat::MonoBitmap::fromRows(def->rows) : plat::MonoBitmap();
}

void Line(plat::Dc* dc, plat::Point a, plat::Point b) {
    dc->moveTo(a);
    dc->lineTo(b);
}

} // namespace

// ---------------------------------------------------------------- layout

void CGraphView::CalcLayout(plat::Dc* dc, plat::Rect R) {
    // Works from the outside in: the text heights of the X axis fix the bottom of the plot, the
    // widest Y labels its left edge and the title its top. Only then can the panes divide what is
    // left, and the Y captions are centred on the finished panes.
    R.deflate(5, 5);
    plat::Size T;
    if (!dc->isPrinting() && m_bShowTitle && !m_strTitle.empty()) T = m_pMeasurer->Extent(dc, m_lfTitle, m_strTitle);

    // X axis, from the bottom up.
    const plat::Size xCaption = m_XAxis.GetCaptionExtent(dc);
    const plat::Size xLabel = m_XAxis.GetLabelExtent(dc);
    m_XAxis.m_rectCaption.bottom = R.bottom;
    m_XAxis.m_rectCaption.top = R.bottom - xCaption.cy;
    m_XAxis.m_rectLabel.bottom = m_XAxis.m_rectCaption.top - 2;
    m_XAxis.m_rectLabel.top = m_XAxis.m_rectLabel.bottom - xLabel.cy;
    m_XAxis.m_rectAxis.bottom = m_XAxis.m_rectLabel.top - 1;
    m_XAxis.m_rectAxis.top = m_XAxis.m_rectAxis.bottom - (m_nTickLength + 1);

    // Y axes share one set of columns from the left.
    const int panes = std::min(GetPaneCount(), int(m_YAxes.size()));
    std::vector<plat::Size> captions(static_cast<std::size_t>(panes));
    int C = 0, L = 0;
    for (int i = 0; i < panes; ++i) {
        captions[std::size_t(i)] = m_YAxes[std::size_t(i)].GetCaptionExtent(dc);
        // Y captions are drawn turned by 90 degrees, so their text height is the width of the
        // column, and their length cx runs along the pane. Taking the largest of all axes lines up
        // the left edges of the panes.
        C = std::max(C, captions[std::size_t(i)].cy);
        L = std::max(L, m_YAxes[std::size_t(i)].GetLabelExtent(dc).cx);
    }
    for (int i = 0; i < panes; ++i) {
        CGraphAxis& y = m_YAxes[std::size_t(i)];
        y.m_rectCaption.left = R.left;
        y.m_rectCaption.right = R.left + C;
        y.m_rectLabel.left = y.m_rectCaption.right + 2;
        y.m_rectLabel.right = y.m_rectLabel.left + L;
        y.m_rectAxis.left = y.m_rectLabel.right + 1;
        y.m_rectAxis.right = y.m_rectAxis.left + m_nTickLength + 1;
    }

    m_rectTitle.top = R.top;
    m_rectTitle.bottom = R.top + int(std::trunc(T.cy * 1.1));

    const int plotLeft = panes > 0 ? m_YAxes[0].m_rectAxis.right : R.left;
    const plat::Rect P(plotLeft, m_rectTitle.bottom + 2, R.right, m_XAxis.m_rectAxis.top);

    const int n = GetPaneCount();
    // The height left after the gaps is divided as a float and each pane's top is rounded on its
    // own, so rounding errors do not add up. If kPaneGap were 4, two panes in a height of 204
    // would get h = 100 and span 0 to 100 and 104 to 204.
    const float h = float(P.height() - (n - 1) * kPaneGap) / float(n);
    for (int i = 0; i < n; ++i) {
        plat::Rect& pane = m_PaneRects[std::size_t(i)];
        pane.left = P.left;
        pane.right = P.right;
        pane.top = P.top + int(std::trunc((kPaneGap + h) * float(i) + 0.5f));
        pane.bottom = pane.top + int(std::trunc(h + 0.5f));
    }

    m_XAxis.m_rectCaption.left = P.left + P.width() / 2 - xCaption.cx / 2 - 1;
    m_XAxis.m_rectCaption.right = m_XAxis.m_rectCaption.left + xCaption.cx + 2;
    m_XAxis.m_rectLabel.left = m_XAxis.m_rectAxis.left = P.left;
    m_XAxis.m_rectLabel.right = m_XAxis.m_rectAxis.right = P.right;
    // The usable pixels lie inside the one-pixel frame that OnEraseBkgnd draws. The right side of
    // a rectangle is exclusive, so for P from 50 to 450 the frame is at 50 and 449 and the axis
    // runs from 51 to 448.
    m_XAxis.m_nPixelMin = P.left + 1;
    m_XAxis.m_nPixelMax = P.right - 2;

    m_rectTitle.left = P.left + P.width() / 2 - T.cx / 2 - 1;
    m_rectTitle.right = m_rectTitle.left + T.cx + 2;

    for (int i = 0; i < panes; ++i) {
        CGraphAxis& y = m_YAxes[std::size_t(i)];
        const plat::Rect& pane = m_PaneRects[std::size_t(i)];
        const int w = captions[std::size_t(i)].cx;
        y.m_rectCaption.top = pane.top + pane.height() / 2 - w / 2 - 1;
        y.m_rectCaption.bottom = y.m_rectCaption.top + w + 2;
        y.m_rectLabel.top = y.m_rectAxis.top = pane.top;
        y.m_rectLabel.bottom = y.m_rectAxis.bottom = pane.bottom;
        // Window y grows downwards, so the maximum of the axis gets the smaller pixel number.
        y.m_nPixelMax = pane.top + 1;
        y.m_nPixelMin = pane.bottom - 2;
    }

    // Consecutive panes of one quantity share one caption, centred on the run.
    int j = 0;
    for (int i = 1; i < panes; ++i) {
        CGraphAxis& first = m_YAxes[std::size_t(j)];
        CGraphAxis& cur = m_YAxes[std::size_t(i)];
        // Captions at 100 to 142 and 300 to 342 with a text length of 40 merge to top 100 + 121 -
        // 20 - 1 = 200 and bottom 242. The second rectangle is emptied, and j stays on the first
        // axis for the next pane to compare with.
        if (cur.FormatCaption() == first.FormatCaption()) {
            const int top = std::min(first.m_rectCaption.top, cur.m_rectCaption.top);
            const int bottom = std::max(first.m_rectCaption.bottom, cur.m_rectCaption.bottom);
            const int w = captions[std::size_t(j)].cx;
            first.m_rectCaption.top = top + (bottom - top) / 2 - w / 2 - 1;
            first.m_rectCaption.bottom = first.m_rectCaption.top + w + 2;
            cur.m_rectCaption = plat::Rect();
        } else {
            j = i;
        }
    }
}

// ---------------------------------------------------------------- outside the panes

bool CGraphView::OnEraseBkgnd(plat::Dc* dc) {
    RecalcLayout(dc);
    const plat::Rect client = clientRect();
    const int level = dc->save();
    // The panes are cut out so that erasing does not flash through them; OnDraw covers their
    // inside with a finished picture. The clip must be restored before the frames are drawn, as
    // these lie on the outermost pixels of the excluded rectangles.
    for (const plat::Rect& pane : m_PaneRects) dc->excludeClipRect(pane);
    dc->fillRect(client, m_crBackground);
    dc->restore(level);
    for (const plat::Rect& pane : m_PaneRects) {
        if (pane.isEmpty()) continue;
        dc->moveTo({pane.left, pane.top});
        dc->lineTo({pane.left, pane.bottom - 1});
        dc->lineTo({pane.right - 1, pane.bottom - 1});
        dc->lineTo({pane.right - 1, pane.top});
        dc->lineTo({pane.left, pane.top});
    }
    DrawTitle(dc);
    DrawAxisCaptions(dc);
    DrawAxisTicks(dc);
    return true;
}

void CGraphView::DrawTitle(plat::Dc* dc) {
    if (!m_bShowTitle || m_strTitle.empty()) return;
    const plat::LogFont oldFont = dc->selectFont(m_lfTitle);
    const plat::ColorRef oldColour = dc->setTextColor(m_crTitle);
    const plat::BkMode oldMode = dc->setBkMode(plat::BkMode::Transparent);
    const u32 oldAlign = dc->setTextAlign(plat::ta::Left | plat::ta::Top);
    dc->textOut(m_rectTitle.topLeft(), m_strTitle);
    dc->setTextAlign(oldAlign);
    dc->setBkMode(oldMode);
    dc->setTextColor(oldColour);
    dc->selectFont(oldFont);
}

void CGraphView::DrawAxisCaptions(plat::Dc* dc) {
    m_XAxis.DrawCaption(dc, 0, &m_crCaption);
    // The angle is in tenths of a degree, so 900 turns the text upright along the axis.
    for (CGraphAxis& y : m_YAxes) y.DrawCaption(dc, 900, &m_crCaption);
}

void CGraphView::DrawAxisTicks(plat::Dc* dc) {
    const plat::Rect client = clientRect();
    m_XAxis.DrawTicks(dc, &m_crTick, &client);
    for (CGraphAxis& y : m_YAxes) y.DrawTicks(dc, &m_crTick, &client);
}

void CGraphView::BuildAllTickLabels() {
    m_XAxis.BuildTickLabels();
    // Stops at the smaller count, as CalcLayout does, so an axis without a pane gets no labels.
    for (int i = 0; i < std::min(GetPaneCount(), int(m_YAxes.size())); ++i) m_YAxes[std::size_t(i)].BuildTickLabels();
}

bool CGraphView::PixelToPoint(plat::Point point, FPOINT* value, int pane) {
    if (pane < 0 || pane >= int(m_YAxes.size())) return false;
    value->x = m_XAxis.PixelToValue(point.x);
    value->y = m_YAxes[std::size_t(pane)].PixelToValue(point.y);
    return true;
}

// ---------------------------------------------------------------- the panes

void CGraphView::CreateDibHeader(std::unique_ptr<GraphDibHeader>& header, int bitsPerPixel) {
    header = std::make_unique<GraphDibHeader>();
    // The display is always deeper than 8 bits here.
    if (bitsPerPixel <= 0) bitsPerPixel = 32;
    plat::BitmapInfoHeader& h = header->bmiHeader;
    h = plat::BitmapInfoHeader{};
    h.biBitCount = bitsPerPixel <= 8 ? 8 : 32;
    h.biClrUsed = 256;
    std::fill(std::begin(header->bmiColors), std::end(header->bmiColors), u16(0));
    if (bitsPerPixel == 4 || bitsPerPixel == 8) {
        // Entries 0 to 9 and 246 to 255 map to 0 to 19, matching the first ten and last ten
        // palette colours that Windows reserves; 246 - 236 = 10 continues the count. The entries
        // between them stay 0.
        for (int i = 0; i < 10; ++i) header->bmiColors[i] = u16(i);
        for (int i = 246; i < 256; ++i) header->bmiColors[i] = u16(i - 236);
    }
}

void CGraphView::OnDraw(plat::Dc* dc) {
    const plat::BkMode oldMode = dc->setBkMode(plat::BkMode::Transparent);
    for (int i = 0; i < GetPaneCount(); ++i) {
        plat::Rect r = m_PaneRects[std::size_t(i)];
        r.deflate(1, 1);
        // A window too small for its panes: nothing to allocate or draw.
        if (r.isEmpty()) continue;
        if (dc->isPrinting()) {
            // Curves can run past the pane, so on a printer the clip holds them inside; on the
            // screen the edges of the picture do that. DrawPlotArea is called on the screen path
            // only.
            const int level = dc->save();
            dc->intersectClipRect(r);
            DrawPane(dc, i);
            dc->restore(level);
            continue;
        }
        plat::Bitmap picture(r.width(), r.height());
        plat::Dc mem(picture);
        // The shifted origin lets the drawing methods use window coordinates in the off-screen
        // picture, where the top left of r lands on pixel (0, 0). Background, grid and curves then
        // reach the screen in one blit, without flicker.
        mem.setViewportOrg({-r.left, -r.top});
        DrawPlotArea(&mem, i);
        DrawPane(&mem, i);
        dc->bitBlt(r.topLeft(), r.size(), mem, r.topLeft());
    }
    dc->setBkMode(oldMode);
}

void CGraphView::DrawPlotArea(plat::Dc* dc, int pane) {
    plat::Rect r = m_PaneRects[std::size_t(pane)];
    r.deflate(1, 1);
    dc->fillRect(r, m_crPlotBackground);
    DrawGrid(dc, pane);
}

void CGraphView::DrawGrid(plat::Dc* dc, int pane) {
    DrawPaneBackground(dc, pane);
    // m_nGridStyle is cast to a pen style below, so values outside 0 to 4 draw no grid.
    if (!m_bShowGrid || m_nGridStyle < 0 || m_nGridStyle > 4 || pane >= int(m_YAxes.size())) return;
    const plat::Rect q = m_PaneRects[std::size_t(pane)];
    const plat::Pen oldPen = dc->selectPen(plat::Pen{plat::PenStyle(m_nGridStyle), 1, m_crGrid});
    const plat::BkMode oldMode = dc->setBkMode(plat::BkMode::Transparent);
    const CAxisRange& xr = m_XAxis.Current();
    for (int i = 0; i < xr.m_nTickCount; ++i) {
        const int x = m_XAxis.ValueToPixel(xr.MajorTick(i));
        // Ticks at the two ends of the axis, right beside the frame, get no line: in a pane from
        // 50 to 450 lines appear at 52 to 447 only.
        if (q.left + 1 < x && x < q.right - 2) Line(dc, {x, q.top + 1}, {x, q.bottom - 1});
    }
    const CGraphAxis& yAxis = m_YAxes[std::size_t(pane)];
    const CAxisRange& yr = yAxis.Current();
    for (int i = 0; i < yr.m_nTickCount; ++i) {
        const int y = yAxis.ValueToPixel(yr.MajorTick(i));
        if (q.top + 1 < y && y < q.bottom - 2) Line(dc, {q.left + 1, y}, {q.right - 1, y});
    }
    dc->setBkMode(oldMode);
    dc->selectPen(oldPen);
}

void CGraphView::DrawPane(plat::Dc* dc, int pane) {
    PreDrawCurves(dc, pane);
    if (HasData()) {
        for (const CLineView* set : m_DataSets[std::size_t(pane)]) {
            if (!set) continue;
            const int curves = int(set->m_Curves.size());
            // A data set with a single curve shows it whatever its flag says. An empty curve
            // passes -1 as its last index, which DrawCurve rejects.
            for (int k = 0; k < curves; ++k) {
                // A visibility flag the derived view did not size counts as hidden.
                const bool visible = curves == 1 || (k < int(m_CurveVisible.size()) && m_CurveVisible[std::size_t(k)]);
                if (visible) DrawCurve(dc, set, k, pane, 0, set->m_Curves[std::size_t(k)].GetSize() - 1);
            }
        }
    }
    DrawPaneOverlay(dc, pane);
}

void CGraphView::CurveToPoints(const CFPointArray* curve, int pane, std::vector<plat::Point>& points, int first,
                               int last) {
    if (first < 0 && last < 0) {
        first = 0;
        last = curve->GetSize() - 1;
    }
    const CGraphAxis& y = m_YAxes[std::size_t(pane)];
    points.resize(std::size_t(std::max(0, last - first + 1)));
    for (int j = 0; j <= last - first; ++j) {
        const FPOINT& p = (*curve)[first + j];
        points[std::size_t(j)] = {m_XAxis.ValueToPixelByTicks(p.x), y.ValueToPixelByTicks(p.y)};
    }
}

void CGraphView::CurveToStepPoints(const CFPointArray* curve, int pane, std::vector<plat::Point>& points, int first,
                                   int last) {
    if (first < 0 && last < 0) {
        first = 0;
        last = curve->GetSize() - 1;
    }
    const CGraphAxis& y = m_YAxes[std::size_t(pane)];
    const int n = std::max(0, last - first + 1);
    // One point more than there are samples: each sample gives its left edge and height, and the
    // last one adds its right edge.
    points.assign(std::size_t(n + 1), plat::Point());
    if (n == 0) return;
    const int spacing = curve->GetXSpacing();
    if (spacing == CFPointArray::SPACING_NONE) return;   // (0, 0) points draw nothing visible
    const float step = curve->GetXStep();
    // A sample covers half a step to either side: with step 1, x = 10 reaches from 9.5 to 10.5. On
    // logarithmic spacing the step is the natural logarithm of the ratio of two neighbours, so
    // half a step is the factor exp(step / 2). The right edge of one sample is thus the left edge
    // of the next.
    auto left = [&](float x) {
        return spacing == CFPointArray::SPACING_LINEAR ? x - step / 2 : x / float(std::exp(step / 2.0));
    };
    auto right = [&](float x) {
        return spacing == CFPointArray::SPACING_LINEAR ? x + step / 2 : x * float(std::exp(step / 2.0));
    };
    for (int j = 0; j < n; ++j) {
        const FPOINT& p = (*curve)[first + j];
        points[std::size_t(j)] = {m_XAxis.ValueToPixelByTicks(left(p.x)), y.ValueToPixelByTicks(p.y)};
    }
    const FPOINT& lastPoint = (*curve)[last];
    points[std::size_t(n)] = {m_XAxis.ValueToPixelByTicks(right(lastPoint.x)), y.ValueToPixelByTicks(lastPoint.y)};
}

void CGraphView::DrawCurve(plat::Dc* dc, const CLineView* set, int k, int pane, int first, int last) {
    if (last < first || !set || k < 0 || k >= int(set->m_Curves.size()) || pane >= int(m_YAxes.size())) return;
    const int style = set->m_nStyle;
    if (style < kSolid || style > kThickBars) return;
    const CFPointArray& curve = set->m_Curves[std::size_t(k)];
    if (curve.IsEmpty()) return;
    last = std::min(last, curve.GetSize() - 1);
    first = std::max(first, 0);
    const int level = dc->save();
    const plat::Rect c = dc->clipBox();

    int m = 2;
    plat::MonoBitmap marker;
    if (HasMarkers(style)) {
        marker = MarkerBitmap(set->m_nShape);
        // A marker is centred on its sample, so one just outside the clip box can still reach into
        // it. The margin grows by half the marker's width: 7 pixels give 2 + 4 = 6.
        m = 2 + (marker.width() + 1) / 2;
    }
    // UpdateCursorReadout picks colours by the same rule, so that a number matches its curve;
    // change both together.
    const plat::ColorRef colour = set->m_Curves.size() == 1 ? set->m_crColor : DefaultCurveColor(k);
    if (style == kDotted || style == kDottedMarkers)
        dc->selectPen(plat::Pen{plat::PenStyle::Dot, 1, colour});
    else if (style != kMarkers)
        dc->selectPen(plat::Pen{plat::PenStyle::Solid, 1, colour});

    // Only the samples inside the clip box (and two beyond each side).
    if (curve.GetXSpacing() != CFPointArray::SPACING_NONE) {
        const float x0 = m_XAxis.PixelToValue(c.left - m);
        const float x1 = m_XAxis.PixelToValue(c.right + m);
        first = std::max(first, curve.FindIndex(x0, true) - 2);
        last = std::min(last, curve.FindIndex(x1, true) + 2);
    }
    if (last >= first) {
        // True for more than 4 samples per 3 pixels: a width of 604 with margins needs last -
        // first to be at least 806. DrawThinned moves on one pixel column at a time, which suits
        // only evenly spaced samples that lie closer than a pixel, hence the tests for a linear
        // axis and linear spacing.
        const bool thin = !m_XAxis.Current().IsLog() && curve.GetXSpacing() == CFPointArray::SPACING_LINEAR &&
                          4 * (c.width() + 2 * m) < 3 * (last - first);
        if (style != kMarkers) {
            if (thin)
                DrawThinned(dc, curve, pane, style, first, last, c, colour);
            else
                DrawFull(dc, curve, pane, style, first, last, c, colour);
        }
        if (HasMarkers(style) && !marker.isNull()) DrawMarkers(dc, curve, pane, set->m_nShape, first, last, colour);
    }
    dc->restore(level);
}

void CGraphView::DrawThinned(plat::Dc* dc, const CFPointArray& curve, int pane, int style, int first, int last,
                             const plat::Rect& c, plat::ColorRef) {
    const CGraphAxis& yAxis = m_YAxes[std::size_t(pane)];
    const bool bars = style == kThinBars || style == kThickBars;
    int x = m_XAxis.ValueToPixelByTicks(curve[first].x);
    // lo and hi collect the range of the samples in pixel column x, so a peak one sample wide
    // still shows.
    float lo = curve[first].y, hi = lo;
    int prevA = yAxis.ValueToPixelByTicks(lo), prevB = prevA;
    // The extra pass with i = last + 1 reads no sample; it draws the last column, which would
    // otherwise be lost.
    for (int i = first + 1; i <= last + 1; ++i) {
        if (i <= last) {
            const FPOINT& p = curve[i];
            if (m_XAxis.ValueToPixelByTicks(p.x) <= x) {
                lo = std::min(lo, p.y);
                hi = std::max(hi, p.y);
                continue;
            }
        }
        if (bars) {
            Line(dc, {x, yAxis.ValueToPixelByTicks(hi)}, {x, c.bottom + 1});
        } else {
            // Strokes of neighbouring columns always touch.
            int a = yAxis.ValueToPixelByTicks(lo);
            // Row a is the bottom of the stroke and b its top, so a >= b. A column wholly above
            // the previous one has its bottom pulled down to the row above prevB; one wholly below
            // has its top raised to the row under prevA. After a stroke from 80 up to 60, one from
            // 50 up to 40 is drawn from 59 to 40.
            int b = yAxis.ValueToPixelByTicks(hi);
            if (a < prevB)
                a = prevB - 1;
            else if (b > prevA)
                b = prevA + 1;
            prevA = a;
            prevB = b;
            // A line leaves out its end point, so going to b - 1 includes row b.
            Line(dc, {x, a}, {x, b - 1});
        }
        x = x + 1;
        if (i <= last) lo = hi = curve[i].y;
    }
}

void CGraphView::DrawFull(plat::Dc* dc, const CFPointArray& curve, int pane, int style, int first, int last,
                          const plat::Rect& c, plat::ColorRef colour) {
    std::vector<plat::Point> pts;
    switch (style) {
    case kSolid:
    case kDotted:
    case kSolidMarkers:
    case kDottedMarkers:
        CurveToPoints(&curve, pane, pts, first, last);
        dc->polyline(pts);
        // A curve of one sample has no segment for the polyline to draw, and this pixel keeps it
        // visible.
        dc->setPixel(pts.front(), colour);
        break;
    case kHistogram: {
        CurveToStepPoints(&curve, pane, pts, first, last);
        const int n = int(pts.size()) - 1;
        // The outline runs from right to left: from the right edge of the last sample to its left
        // edge, then up or down to the height of the sample before. The index n - 1 needs at least
        // one sample, which DrawCurve ensures by testing last >= first.
        plat::Point at{pts[std::size_t(n)].x, pts[std::size_t(n - 1)].y};
        dc->moveTo(at);
        for (int j = n - 1; j >= 1; --j) {
            at.x = pts[std::size_t(j)].x;
            dc->lineTo(at);
            at.y = pts[std::size_t(j - 1)].y;
            dc->lineTo(at);
        }
        at.x = pts[0].x;
        dc->lineTo(at);
        break;
    }
    case kThinBars:
        CurveToPoints(&curve, pane, pts, first, last);
        for (const plat::Point& p : pts) Line(dc, {p.x, c.bottom}, p);
        break;
    case kThickBars: {
        CurveToStepPoints(&curve, pane, pts, first, last);
        const plat::Brush brush = plat::Brush::solid(colour);
        // The extra point closes the last bar. Each bar ends where the next one begins, so they
        // leave no gaps, and they are filled from the sample's height down to the clip box.
        for (int j = int(pts.size()) - 2; j >= 0; --j)
            dc->fillRect(plat::Rect(pts[std::size_t(j)].x, pts[std::size_t(j)].y, pts[std::size_t(j + 1)].x, c.bottom),
                         brush);
        break;
    }
    default:
        break;
    }
}

void CGraphView::DrawMarkers(plat::Dc* dc, const CFPointArray& curve, int pane, int shape, int first, int last,
                             plat::ColorRef colour) {
    plat::MonoBitmap marker = MarkerBitmap(shape);
    plat::Dc mem(marker);
    const CGraphAxis& yAxis = m_YAxes[std::size_t(pane)];
    const plat::Size size{marker.width(), marker.height()};
    for (int i = first; i <= last; ++i) {
        const plat::Point at{m_XAxis.ValueToPixelByTicks(curve[i].x) - (size.cx >> 1),
                             yAxis.ValueToPixelByTicks(curve[i].y) - (size.cy >> 1)};
        // Two passes colour the monochrome marker. By the GDI rule its 0 bits take the text colour
        // and its 1 bits the background colour. With black text on white, AND blackens the pixels
        // under the 0 bits; OR with the curve colour on black then fills them and leaves the
        // others alone. Without the first pass the colour would mix with what lies below.
        dc->bitBlt(at, size, mem, {0, 0}, plat::BlitOp::SrcAnd);
        const plat::ColorRef oldText = dc->setTextColor(colour);
        const plat::ColorRef oldBk = dc->setBkColor(0);
        dc->bitBlt(at, size, mem, {0, 0}, plat::BlitOp::SrcPaint);
        dc->setBkColor(oldBk);
        dc->setTextColor(oldText);
    }
}
