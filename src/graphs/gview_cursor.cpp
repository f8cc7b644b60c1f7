// Reading cursors: snapping to samples, stepping with the arrow keys, the
// inverted cursor lines and the readout data for the dialog bar.
#include <algorithm>
#include <climits>
#include <cmath>

#include "graphs/gview.h"

namespace {

// The styles drawn as a connected line: solid and dotted, with or without markers, numbered as in
// the Style list of gview_draw.cpp. Marker-only, histogram and bar styles follow the other snap
// option.
bool IsLineStyle(int style) { return style == 0 || style == 1 || style == 3 || style == 4; }

} // namespace

bool CGraphView::IsSnapToSample(int pane) const {
    const CLineView* set = ReferenceDataSet(pane);
    if (!set) return false;
    return IsLineStyle(set->m_nStyle) ? m_bSnapLines != 0 : m_bSnapMarkers != 0;
}

// Works in two stages. First the largest sample within m_nSnapRadius pixels of m wins, whatever
// IsSnapToSample says. Only if that window holds no sample does the option decide between the free
// value, kept within the curve, and the nearest sample. Without a usable curve the pixel is simply
// converted.
float CGraphView::SnapCursorX(int m) {
    const int pane = m_nActivePane;
    const CFPointArray* ref = ReferenceCurve(pane);
    if (!HasData() || !ref || ref->IsEmpty()) return m_XAxis.PixelToValue(m);
    const CLineView* set = ReferenceDataSet(pane);
    const plat::Rect& rect = m_PaneRects[std::size_t(pane)];
    const int left = std::max(m - m_nSnapRadius, rect.left + 1);
    const int right = std::min(m + m_nSnapRadius, rect.right - 2);
    const int n = ref->GetSize();
    auto px = [&](int i) { return m_XAxis.ValueToPixelByTicks((*ref)[i].x); };

    // A curve without uniform spacing has no index arithmetic: scan it all.
    const bool spaced = ref->GetXSpacing() != CFPointArray::SPACING_NONE;
    // The search starts one pixel outside the window and is then narrowed by pixel position, so
    // rounding to an index does not drop a sample at the edge.
    int i0 = spaced ? ref->FindIndex(m_XAxis.PixelToValue(left - 1), true) : 0;
    while (i0 < n && px(i0) < left) ++i0;
    int i1 = spaced ? ref->FindIndex(m_XAxis.PixelToValue(right + 1), true) : n - 1;
    while (i1 >= 0 && px(i1) > right) --i1;
    int best = -1;
    float bestValue = 0.0f;
    for (int i = i0; i <= i1; ++i) {
        const float y = (*ref)[i].y;
        // With m_bPeakSearch off the size counts and not the sign: of -3 and 2 the cursor takes
        // -3, with it on 2. On a dB curve the flag matters, as |-80| would beat |-20|. Of equal
        // values the leftmost stays, since only a larger one replaces it.
        const float value = set->m_bPeakSearch ? y : std::fabs(y);
        if (best < 0 || value > bestValue) {
            best = i;
            bestValue = value;
        }
    }
    if (best >= 0) return (*ref)[best].x;

    const float v = m_XAxis.PixelToValue(m);
    if (!IsSnapToSample(pane)) return std::clamp(v, ref->GetXMin(), ref->GetXMax());
    int k = ref->FindIndex(v, true);
    if (k < 0) {   // no spacing: the nearest sample by distance
        k = 0;
        for (int i = 1; i < n; ++i)
            if (std::fabs((*ref)[i].x - v) < std::fabs((*ref)[k].x - v)) k = i;
    }
    // The nearest sample can lie outside the visible part and is then moved one sample inwards.
    // CalcLayout gives the panes the same left and right edges, so pane 0 can stand for them all.
    const plat::Rect& pane0 = m_PaneRects[0];
    const int p = m_XAxis.ValueToPixel((*ref)[k].x);
    if (p >= pane0.right - 1)
        --k;
    else if (p < pane0.left + 1)
        ++k;
    k = std::clamp(k, 0, n - 1);
    return (*ref)[k].x;
}

namespace {

// The sample beside cursor c in `direction` (-1 left, +1 right): the rounded
// index of c moved by a step / 2.1 against the direction, then one sample on,
// so a cursor on a sample (within 1/42 of a step) goes to its neighbour.
float SampleBeside(const CFPointArray* ref, float c, int direction) {
    if (!ref || ref->IsEmpty()) return c;
    // With samples at 9, 10 and 11 and direction +1, a cursor at 10 is looked up at 9.52, rounds
    // to 10 and goes to 11; one at 10.3 is looked up at 9.82 and also goes to 11. On logarithmic
    // spacing the step is a natural logarithm, so the same shift becomes a factor.
    const float s = ref->GetXStep();
    int i;
    if (ref->GetXSpacing() == CFPointArray::SPACING_LINEAR)
        i = ref->FindIndex(c - float(direction) * s / 2.1f, true) + direction;
    else if (ref->GetXSpacing() == CFPointArray::SPACING_LOG)
        i = ref->FindIndex(c * float(std::exp(-direction * s / 2.1)), true) + direction;
    else
        return c;
    return (*ref)[std::clamp(i, 0, ref->GetSize() - 1)].x;
}

} // namespace

float CGraphView::PrevSampleX() {
    // An active pane that does not exist falls back to pane 0. With no cursor the search starts at
    // x = 0.
    if (m_nActivePane < 0 || m_nActivePane >= GetPaneCount()) m_nActivePane = 0;
    return SampleBeside(ReferenceCurve(m_nActivePane), m_Cursors.empty() ? 0.0f : m_Cursors[0], -1);
}

float CGraphView::NextSampleX() {
    if (m_nActivePane < 0 || m_nActivePane >= GetPaneCount()) m_nActivePane = 0;
    return SampleBeside(ReferenceCurve(m_nActivePane), m_Cursors.empty() ? 0.0f : m_Cursors[0], +1);
}

namespace {

enum class Step { Left, Right };

} // namespace

static void StepCursor(CGraphView& view, Step step) {
    if (view.m_Cursors.empty() || view.m_nCursorMode != CGraphView::kPosition) return;
    if (view.m_nActivePane < 0 || view.m_nActivePane >= view.GetPaneCount()) view.m_nActivePane = 0;
    const CFPointArray* ref = view.ReferenceCurve(view.m_nActivePane);
    // Without uniform spacing there is no neighbouring sample to step to.
    if (!view.HasData() || !ref || ref->GetSize() < 2 || ref->GetXSpacing() == CFPointArray::SPACING_NONE) return;
    float x = step == Step::Left ? view.PrevSampleX() : view.NextSampleX();
    const CAxisRange& r = view.m_XAxis.Current();
    // A neighbour beyond the visible range leaves the cursor where it is, but a cursor out of view
    // on the other side comes in at that edge. Stepping left with 100 to 200 visible, 250 becomes
    // 200 and 90 is refused.
    if (step == Step::Left) {
        if (x < r.m_fMin) return;
        if (x > r.m_fMax) x = r.m_fMax;
    } else {
        if (x > r.m_fMax) return;
        if (x < r.m_fMin) x = r.m_fMin;
    }
    // DrawCursors inverts pixels, so the first call removes the line at the old position and the
    // second draws the new one. Changing m_Cursors before the first call would leave the old line
    // on the screen.
    view.DrawCursorsInAllPanes();
    view.m_Cursors[0] = x;
    view.DrawCursorsInAllPanes();
    view.UpdateCursorReadout();
}

void CGraphView::OnCursorLeft() { StepCursor(*this, Step::Left); }
void CGraphView::OnCursorRight() { StepCursor(*this, Step::Right); }

int CGraphView::HitTestCursor(const plat::Point* p) const {
    if (!HitTestPane(p->x, p->y, nullptr)) return -1;
    for (int i = 0; i < int(m_Cursors.size()); ++i)
        if (std::abs(m_XAxis.ValueToPixel(m_Cursors[std::size_t(i)]) - p->x) <= kCursorHitRange) return i;
    return -1;
}

void CGraphView::DrawCursors(plat::Dc* dc, int pane) {
    if (m_Cursors.empty() || m_nCursorMode == kBandSelect || pane < 0 || pane >= int(m_PaneRects.size())) return;
    const plat::Rect& r = m_PaneRects[std::size_t(pane)];
    const plat::Rop2 oldRop = dc->setRop2(plat::Rop2::Not);
    const plat::Pen oldPen = dc->selectPen(plat::Pen{plat::PenStyle::Solid, 1, 0});
    int previous = INT_MIN;
    for (float x : m_Cursors) {
        const int p = m_XAxis.ValueToPixelByTicks(x);
        // Two cursors on one pixel are drawn once, or they would cancel out.
        if (p != previous) {
            dc->moveTo({p, r.top + 1});
            dc->lineTo({p, r.bottom - 1});
        }
        previous = p;
    }
    dc->selectPen(oldPen);
    dc->setRop2(oldRop);
}

void CGraphView::DrawCursorsInAllPanes() {
    if (!isCreated()) return;
    plat::Dc dc = windowDc();
    for (int i = 0; i < GetPaneCount(); ++i) DrawCursors(&dc, i);
}

void CGraphView::EraseCursors() {
    if (m_Cursors.empty()) return;
    DrawCursorsInAllPanes();
    // Emptied only after the redraw, which needs the positions to invert the lines away.
    m_Cursors.clear();
}

void CGraphView::UpdateCursorReadout() {
    if (!m_pReadoutBar) return;
    if (!HasData() || m_Cursors.empty()) {
        m_pReadoutBar->SetReadoutLayout(m_lfReadout, m_CurveVisible, 0, 0, 0);
        return;
    }
    // Sized by the most curves of any data set, so a later set with more
    // curves than pane 0's first still fits the panel's storage.
    int curves = 0;
    for (const auto& pane : m_DataSets)
        for (const CLineView* set : pane)
            if (set) curves = std::max(curves, int(set->m_Curves.size()));
    m_pReadoutBar->SetReadoutLayout(m_lfReadout, m_CurveVisible, m_nCursorMode, GetDataSetCount(), curves);

    CReadoutData data;
    const bool pair = (m_nCursorMode == kMeasure || m_nCursorMode == kBandSelect) && m_Cursors.size() >= 2;
    // Sorting makes x1 the left cursor, whichever was placed first.
    data.x1 = pair ? std::min(m_Cursors[0], m_Cursors[1]) : m_Cursors[0];
    data.x2 = pair ? std::max(m_Cursors[0], m_Cursors[1]) : 0.0f;
    for (int p = 0; p < GetPaneCount(); ++p) {
        for (const CLineView* set : m_DataSets[std::size_t(p)]) {
            CReadoutDataSet out;
            if (set) {
                // Styles 5 to 7 draw samples as steps or bars, so a position between two samples
                // has no sloping line to interpolate on.
                const bool interpolate = set->m_nStyle != 5 && set->m_nStyle != 6 && set->m_nStyle != 7;
                const std::size_t n = set->m_Curves.size();
                out.value1.assign(n, 0.0f);
                out.value2.assign(n, 0.0f);
                out.colours.assign(n, 0);
                double most = 0.0;
                for (std::size_t c = 0; c < n; ++c) {
                    const CFPointArray& curve = set->m_Curves[c];
                    out.colours[c] = n == 1 ? set->m_crColor : DefaultCurveColor(int(c));
                    if (curve.IsEmpty()) continue;
                    out.value1[c] = curve.GetYAt(data.x1, interpolate);
                    most = std::max(most, double(std::fabs(out.value1[c])));
                    if (m_nCursorMode == kMeasure) {
                        out.value2[c] = curve.GetYAt(data.x2, interpolate);
                        most = std::max(most, double(std::fabs(out.value2[c])));
                    }
                }
                out.name = set->m_strName;
                if (p < int(m_YAxes.size())) out.format = m_YAxes[std::size_t(p)].m_ReadoutFormat;
                // The largest value read picks the format, so the numbers of one data set share
                // it.
                out.format.SetValue(most);
            }
            // A null data set still adds an empty entry, which keeps the entries in step with the
            // panes' lists.
            data.sets.push_back(std::move(out));
        }
    }
    data.xCaption = m_XAxis.GetCaption();
    data.xFormat = m_XAxis.m_ReadoutFormat;
    const CAxisRange& xr = m_XAxis.Current();
    // The format follows the larger end of the visible range, not the cursor, so it stays put
    // while the cursor moves: -5 to 2 gives 5.
    data.xFormat.SetValue(std::max(std::fabs(xr.m_fMin), std::fabs(xr.m_fMax)));
    m_pReadoutBar->SetReadoutData(data);
}
