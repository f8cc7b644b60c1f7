// Mouse modes, zoom drags with their inverted feedback, the three zoom
// operations with their refusal rules, Zoom Out over the scale histories and
// the re-seeding of the histories from the default ranges.
#include <algorithm>
#include <cstdlib>

#include "graphs/graph_ids.h"
#include "graphs/gview.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/application.h"

namespace {

// A zoom drag must cover this many pixels (more than): X or Y alone, both for X & Y.
constexpr int kMinDragXOrY = 4;
constexpr int kMinDragXY = 8;

} // namespace

// ---------------------------------------------------------------- histories

std::vector<CAxisRange>& CGraphView::XHistory() {
    if (m_nScaleGroup < 0) m_nScaleGroup = 0;
    const std::size_t g = std::size_t(m_nScaleGroup);
    if (g >= m_XScales.size()) {
        // Resizing can move the inner lists, and the axes hold pointers to them, so AttachScales
        // has to renew those pointers. For the same reason a reference returned from here is good
        // only until m_XScales grows again.
        m_XScales.resize(g + 1);
        AttachScales();
    }
    return m_XScales[g];
}

// Holds one list for each Y kind, not for each pane; AttachScales decides which pane uses which
// list.
std::vector<std::vector<CAxisRange>>& CGraphView::YHistories() {
    if (m_nScaleGroup < 0) m_nScaleGroup = 0;
    const std::size_t g = std::size_t(m_nScaleGroup);
    if (g >= m_YScales.size()) {
        m_YScales.resize(g + 1);
        AttachScales();
    }
    return m_YScales[g];
}

// Points the axes at the histories of the current scale group. Panes of equal kind share a list:
// kinds {0, 1, 0} need two lists, and panes 0 and 2 both use list 0, so a zoom in one shows in the
// other. A missing or negative kind counts as 0.
void CGraphView::AttachScales(const std::vector<int>& kinds) {
    // An empty argument keeps the kinds given earlier, which is what the calls after a resize rely
    // on.
    if (!kinds.empty()) m_PaneYKinds = kinds;
    const std::size_t g = std::size_t(std::max(0, m_nScaleGroup));
    if (m_XScales.size() <= g) m_XScales.resize(g + 1);
    if (m_YScales.size() <= g) m_YScales.resize(g + 1);
    m_XAxis.m_pScales = &m_XScales[g];
    auto& lists = m_YScales[g];
    std::size_t needed = 1;
    for (int i = 0; i < int(m_YAxes.size()); ++i) {
        const int kind = i < int(m_PaneYKinds.size()) ? std::max(0, m_PaneYKinds[std::size_t(i)]) : 0;
        needed = std::max(needed, std::size_t(kind) + 1);
    }
    // Must be finished before the addresses are taken below, since growth moves the lists. It
    // never shrinks, so existing histories survive.
    if (lists.size() < needed) lists.resize(needed);
    for (int i = 0; i < int(m_YAxes.size()); ++i) {
        const int kind = i < int(m_PaneYKinds.size()) ? std::max(0, m_PaneYKinds[std::size_t(i)]) : 0;
        m_YAxes[std::size_t(i)].m_pScales = &lists[std::size_t(kind)];
    }
}

// Takes the highest count among the sets, not the sum, so one densely sampled set is enough to
// permit a zoom.
int CGraphView::CountSamplesInRange(float x0, float x1) const {
    int most = 0;
    for (const auto& pane : m_DataSets)
        for (const CLineView* set : pane)
            if (set && set->ReferenceCurve() && !set->ReferenceCurve()->IsEmpty())
                most = std::max(most, int(set->ReferenceCurve()->CountInRange(x0, x1)));
    return most;
}

bool CGraphView::SamplesRuleFails(const CAxisRange& candidate) const {
    // Without a reference curve there is nothing to count, so no rule.
    const CFPointArray* ref = ReferenceCurve(0);
    if (!ref || ref->IsEmpty() || ref->GetXSpacing() == CFPointArray::SPACING_NONE) return false;
    // Three samples refuse the zoom, four allow it. The limits are those of the candidate after
    // SetRange, not the ones the mouse gave.
    return CountSamplesInRange(candidate.m_fMin, candidate.m_fMax) < 4;
}

void CGraphView::Refuse() { plat::beep(400, 50); }

void CGraphView::RequestIdleUpdate() {
    if (plat::Application* app = plat::Application::instance()) app->updateCommandUi();
}

bool CGraphView::ZoomX(float xMin, float xMax) {
    // Written as a negated "less than" so that equal limits and NaN are refused too.
    if (!(xMin < xMax)) {
        Refuse();
        return false;
    }
    std::vector<CAxisRange>& X = XHistory();
    CAxisRange candidate = m_XAxis.Current();
    candidate.SetRange(xMin, xMax, m_bRoundValues, true, 0);
    // A range equal to the current one is refused as well, since it would add a level that shows
    // no change.
    if (SamplesRuleFails(candidate) || (!X.empty() && !(candidate != X.back()))) {
        Refuse();
        return false;
    }
    X.push_back(candidate);
    // Each zoom adds one level to X and to every filled Y list, the unchanged ones repeating their
    // last range. The histories thus stay equally deep, and ZoomOut can take one level off all of
    // them together.
    for (auto& list : YHistories())
        if (!list.empty()) list.push_back(list.back());
    BuildAllTickLabels();
    invalidate(true);
    return true;
}

bool CGraphView::ZoomY(float yMin, float yMax, int pane) {
    // HasScale is tested last and guards the use of m_pScales and back() below.
    if (!(yMin < yMax) || pane < 0 || pane >= int(m_YAxes.size()) || !m_YAxes[std::size_t(pane)].HasScale()) {
        Refuse();
        return false;
    }
    // Refers to the list itself, not to an entry, so the push_back calls below do not invalidate
    // it.
    std::vector<CAxisRange>& Y = *m_YAxes[std::size_t(pane)].m_pScales;
    CAxisRange candidate = Y.back();
    candidate.SetRange(yMin, yMax, m_bRoundValues, true, 0);
    if (!(candidate != Y.back())) {
        Refuse();
        return false;
    }
    std::vector<CAxisRange>& X = XHistory();
    if (!X.empty()) X.push_back(X.back());
    for (auto& list : YHistories())
        if (!list.empty()) list.push_back(list.back());
    // Y is one of the lists just extended, so this replaces the repeated entry at its end.
    // Assigning before the push would overwrite the previous level, and ZoomOut could not return
    // to it.
    Y.back() = candidate;
    BuildAllTickLabels();
    invalidate(true);
    return true;
}

bool CGraphView::ZoomXY(float xMin, float xMax, float yMin, float yMax, int pane) {
    // A reversed X pair is refused like a reversed Y pair (it would otherwise
    // become the 0..1 range of SetRange and be appended as a zoom level).
    if (!(yMin < yMax) || !(xMin < xMax) || pane < 0 || pane >= int(m_YAxes.size()) ||
        !m_YAxes[std::size_t(pane)].HasScale()) {
        Refuse();
        return false;
    }
    std::vector<CAxisRange>& Y = *m_YAxes[std::size_t(pane)].m_pScales;
    CAxisRange xc = m_XAxis.Current();
    xc.SetRange(xMin, xMax, m_bRoundValues, true, 0);
    CAxisRange yc = Y.back();
    yc.SetRange(yMin, yMax, m_bRoundValues, true, 0);
    // Too few samples in the X range do not refuse the drag; the Y part is still applied on its
    // own.
    if (SamplesRuleFails(xc)) return ZoomY(yMin, yMax, pane);
    std::vector<CAxisRange>& X = XHistory();
    // One changed axis is enough to go on. If neither changed, the call fails without the beep
    // that ZoomX and ZoomY give.
    if (!X.empty() && !(xc != X.back()) && !(yc != Y.back())) return false;
    X.push_back(xc);
    for (auto& list : YHistories())
        if (!list.empty()) list.push_back(list.back());
    Y.back() = yc;
    BuildAllTickLabels();
    invalidate(true);
    return true;
}

void CGraphView::ZoomOut() {
    std::vector<CAxisRange>& X = XHistory();
    // The first entry is the unzoomed range and is never removed.
    if (X.size() <= 1) return;
    auto& lists = YHistories();
    if (IsShiftDown()) {
        X.resize(1);
        for (auto& list : lists)
            if (!list.empty()) list.resize(1);
    } else {
        // Goes back until something visible changes. With X at A, B, B and Y at P, P, P, the first
        // pass removes the repeated B and goes on, the second returns to A and stops.
        while (X.size() > 1) {
            const std::size_t n = X.size();
            bool differs = X[n - 1] != X[n - 2];
            for (const CGraphAxis& axis : m_YAxes) {
                const std::vector<CAxisRange>* list = axis.m_pScales;
                // Compared before the entries are popped. Only lists attached to an axis count; a
                // change in a list that no pane shows does not end the loop.
                if (list && list->size() >= 2 && (*list)[list->size() - 1] != (*list)[list->size() - 2]) differs = true;
            }
            X.pop_back();
            for (auto& list : lists)
                if (list.size() > 1) list.pop_back();
            if (differs) break;
        }
    }
    BuildAllTickLabels();
    invalidate(true);
    RequestIdleUpdate();
}

// Compares each group's default ranges with the first entry of its histories. Where they still
// agree, the zoom levels stay; where X or a Y kind has a new default, the group is rebuilt with
// one level, or with two if a zoom on the unchanged side is worth keeping.
void CGraphView::ResetScales() {
    std::vector<CAxisRange> D, T;
    std::vector<std::vector<CAxisRange>> DY, TY;
    GetDefaultRanges(D, DY);
    ApplyAxisStyle(D, DY);
    GetDefaultRanges(T, TY);
    if (T.size() != D.size()) T = D;
    if (TY.size() != DY.size()) TY = DY;
    if (m_XScales.size() < D.size()) m_XScales.resize(D.size());
    if (m_YScales.size() < D.size()) m_YScales.resize(D.size());
    for (std::size_t g = 0; g < D.size(); ++g) {
        std::vector<CAxisRange>& X = m_XScales[g];
        // Seeding an empty history also makes the front() and back() calls below valid.
        if (X.empty()) X.push_back(D[g]);
        const int t = X.back().m_nType;
        // Carries the axis type in use over to the default, if permitted. Otherwise an axis
        // switched to logarithmic would differ from its linear default by type alone and lose its
        // zoom levels.
        if ((t & D[g].m_nAllowedTypes) != 0 && t != D[g].m_nType)
            D[g].SetRange(D[g].m_fMin, D[g].m_fMax, D[g].m_bRound, D[g].m_bAutoTicks, t);
        const bool xChanged = X.front() != D[g];
        T[g] = xChanged ? D[g] : X.back();

        std::vector<CAxisRange> dy = g < DY.size() ? DY[g] : std::vector<CAxisRange>();
        std::vector<CAxisRange> ty = dy;
        auto& Y = m_YScales[g];
        if (Y.size() < dy.size()) Y.resize(dy.size());
        bool yChanged = false;
        for (std::size_t k = 0; k < dy.size(); ++k) {
            if (Y[k].empty()) Y[k].push_back(dy[k]);
            // One changed kind resets all Y kinds of the group, so that their lists remain equally
            // deep.
            if (Y[k].front() != dy[k]) yChanged = true;
        }
        for (std::size_t k = 0; k < dy.size(); ++k) ty[k] = yChanged ? dy[k] : Y[k].back();
        if (xChanged || yChanged) {
            // Example: X is zoomed from 0..10 to 2..4 and only the Y default changes. X becomes
            // 0..10, 2..4 and each Y list gets its new default twice, so the X zoom survives and
            // Zoom Out still works. If both defaults changed, one level is left.
            const bool keep = (T[g] != D[g]) || (!dy.empty() && ty[0] != dy[0]);
            X.assign(1, D[g]);
            if (keep) X.push_back(T[g]);
            for (std::size_t k = 0; k < dy.size(); ++k) {
                Y[k].assign(1, dy[k]);
                if (keep) Y[k].push_back(ty[k]);
            }
        }
    }
    // The resizes above may have moved the lists, so the axes are attached again at the end.
    AttachScales();
}

// ---------------------------------------------------------------- mode commands

void CGraphView::OnPosition() {
    // Choosing the mode that is already active clears the cursors.
    if (m_nMouseMode == kPosition) {
        EraseCursors();
        UpdateCursorReadout();
    } else {
        // Cursors are dropped only when the other cursor mode placed them; coming back from a zoom
        // mode leaves them where they were.
        if (m_nCursorMode != kPosition) {
            EraseCursors();
            UpdateCursorReadout();
        }
        // m_nCursorMode remembers the last cursor mode while the zoom commands change m_nMouseMode
        // alone.
        m_nCursorMode = m_nMouseMode = kPosition;
        RequestIdleUpdate();
    }
    m_nSnapRadius = 2;
}

// Follows the same steps as OnPosition, for the mode with two cursors.
void CGraphView::OnMeasure() {
    if (m_nMouseMode == kMeasure) {
        EraseCursors();
        UpdateCursorReadout();
    } else {
        if (m_nCursorMode != kMeasure) {
            EraseCursors();
            UpdateCursorReadout();
        }
        m_nCursorMode = m_nMouseMode = kMeasure;
        RequestIdleUpdate();
    }
    m_nSnapRadius = 2;
}

void CGraphView::OnZoomInX() {
    if (m_nMouseMode != kZoomX) {
        // m_nCursorMode is left alone, so that onLButtonDown can return to it when a cursor is
        // grabbed.
        m_nMouseMode = kZoomX;
        RequestIdleUpdate();
    }
}

void CGraphView::OnZoomInY() {
    if (m_nMouseMode != kZoomY) {
        m_nMouseMode = kZoomY;
        RequestIdleUpdate();
    }
}

void CGraphView::OnZoomInXY() {
    if (m_nMouseMode != kZoomXY) {
        m_nMouseMode = kZoomXY;
        RequestIdleUpdate();
    }
}

void CGraphView::OnZoomOut() { ZoomOut(); }

// ---------------------------------------------------------------- mouse

bool CGraphView::HitTestPane(int x, int y, int* pane) const {
    for (int i = 0; i < int(m_PaneRects.size()); ++i) {
        plat::Rect r = m_PaneRects[std::size_t(i)];
        // The frame is not part of the pane; onLButtonDown confines the pointer to the same
        // interior.
        r.deflate(1, 1);
        if (r.contains({x, y})) {
            if (pane) *pane = i;
            return true;
        }
    }
    // A miss writes -1, which onLButtonDown stores as "no active pane".
    if (pane) *pane = -1;
    return false;
}

plat::Region CGraphView::FeedbackRegion(plat::Point to) const {
    // Sorting the two points allows a drag in any direction. The far edge gets one pixel more
    // because a rectangle excludes it: a drag from 10 to 15 covers pixels 10 to 15, and one
    // without movement is still a line.
    const int x0 = std::min(m_ptAnchor.x, to.x), x1 = std::max(m_ptAnchor.x, to.x);
    const int y0 = std::min(m_ptAnchor.y, to.y), y1 = std::max(m_ptAnchor.y, to.y);
    plat::Region region;
    if (m_nActivePane < 0 || m_nActivePane >= int(m_PaneRects.size())) return region;
    const plat::Rect& active = m_PaneRects[std::size_t(m_nActivePane)];
    switch (m_nMouseMode) {
    case kZoomX:
        // X is shared by all panes, so its band runs through each of them; a Y band stays in the
        // active pane.
        for (const plat::Rect& pane : m_PaneRects)
            if (!pane.isEmpty()) region |= plat::Region(plat::Rect(x0, pane.top + 1, x1 + 1, pane.bottom - 1));
        break;
    case kZoomY:
        region = plat::Region(plat::Rect(active.left + 1, y0, active.right - 1, y1 + 1));
        break;
    case kZoomXY:
        region = plat::Region(plat::Rect(x0, y0, x1 + 1, y1 + 1));
        break;
    default:
        break;
    }
    return region;
}

// Inverting a pixel twice restores it. If the band grows from 10..15 to 10..20, only 16..20 is
// touched, which avoids flicker. It works only if the band for "from" is on the screen.
void CGraphView::InvertZoomFeedback(plat::Dc& dc, plat::Point from, plat::Point to) {
    // Only what changes between the two positions is inverted.
    dc.invertRegion(plat::Region::combine(FeedbackRegion(from), FeedbackRegion(to), plat::Region::Op::Xor));
}

void CGraphView::onLButtonDown(u32 flags, plat::Point p) {
    // Pending painting is finished first; done later, it would wipe out part of the inverted band,
    // and removing the band would then leave marks.
    updateNow();
    m_rectFocus.setEmpty();
    int pane = -1;
    HitTestPane(p.x, p.y, &pane);
    m_nActivePane = pane;
    // With no active pane, onMouseMove and onLButtonUp return early as well.
    if (pane < 0) return;
    m_ptAnchor = m_ptCurrent = p;
    // A second press during a drag must not hide the pointer again, since the show counter would
    // need a second call to recover.
    if (m_bDragging) return;

    plat::Rect confine = m_PaneRects[std::size_t(pane)];
    confine.deflate(1, 1);
    clipCursor(plat::Rect(clientToScreen(confine.topLeft()), clientToScreen(confine.bottomRight())));
    m_bDragging = 1;
    m_bDeferredUpdate = 0;
    setCapture();
    showCursor(false);
    m_bPointerHidden = true;

    // A press on a cursor line grabs it even in a zoom mode and switches the mouse back to the
    // cursor mode.
    const int hit = HitTestCursor(&p);
    if (hit >= 0) {
        m_nMouseMode = m_nCursorMode;
        // onMouseMove moves only the first cursor, so the grabbed one is put there.
        if (hit == 1) std::swap(m_Cursors[0], m_Cursors[1]);
        RequestIdleUpdate();
        return;
    }
    switch (m_nMouseMode) {
    case kPosition:
    case kMeasure: {
        EraseCursors();
        const float x = SnapCursorX(p.x);
        // When measuring, both cursors start at the same x; the first then follows the mouse and
        // the second marks the start.
        m_Cursors.assign(m_nMouseMode == kMeasure ? 2 : 1, x);
        DrawCursorsInAllPanes();
        break;
    }
    case kZoomX:
    case kZoomY:
    case kZoomXY: {
        plat::Dc dc = windowDc();
        // Draws the first band. m_ptCurrent already equals p, so the first mouse move starts from
        // what is on the screen.
        dc.invertRegion(FeedbackRegion(p));
        break;
    }
    default:
        break;
    }
    UpdateCursorReadout();
}

void CGraphView::onMouseMove(u32 flags, plat::Point p) {
    if (m_nActivePane < 0) {
        setCursor(plat::Cursor::Arrow);
        return;
    }
    if (!m_bDragging) {
        setCursor(HitTestCursor(&p) >= 0 ? plat::Cursor::SizeWE : plat::Cursor::Arrow);
        return;
    }
    switch (m_nMouseMode) {
    case kPosition:
    case kMeasure: {
        const float x = SnapCursorX(p.x);
        // Snapping can give the same x for several pixels; nothing is redrawn then.
        if (!m_Cursors.empty() && x != m_Cursors[0]) {
            // The draw calls enclose the change, so the first one must still find the old position
            // in m_Cursors.
            DrawCursorsInAllPanes();
            m_Cursors[0] = x;
            DrawCursorsInAllPanes();
            UpdateCursorReadout();
        }
        break;
    }
    case kZoomX:
    case kZoomY:
    case kZoomXY: {
        plat::Dc dc = windowDc();
        InvertZoomFeedback(dc, m_ptCurrent, p);
        break;
    }
    default:
        break;
    }
    // Must name the point of the band now on the screen, because the next move and EndDrag both
    // undo the band from it.
    m_ptCurrent = p;
}

void CGraphView::onLButtonUp(u32 flags, plat::Point p) {
    if (m_nActivePane < 0) return;
    EndDrag(p, true);
}

void CGraphView::EndDrag(plat::Point p, bool applyZoom) {
    if (m_bDragging) {
        const int mode = m_nMouseMode;
        if (mode == kZoomX || mode == kZoomY || mode == kZoomXY) {
            // The band goes before the zoom, which only invalidates.
            {
                plat::Dc dc = windowDc();
                // Uses the last mouse-move position and not p, since that is the band actually
                // drawn.
                dc.invertRegion(FeedbackRegion(m_ptCurrent));
            }
            const int dx = std::abs(p.x - m_ptAnchor.x), dy = std::abs(p.y - m_ptAnchor.y);
            FPOINT a{}, b{};
            // If either point cannot be converted, the drag ends without a zoom and without a
            // beep.
            const bool converted = PixelToPoint(m_ptAnchor, &a, m_nActivePane) && PixelToPoint(p, &b, m_nActivePane);
            if (applyZoom && mode == kZoomX) {
                // Five pixels zoom, one to four beep, and a plain click with no movement stays
                // silent.
                if (dx > kMinDragXOrY) {
                    if (converted) ZoomX(std::min(a.x, b.x), std::max(a.x, b.x));
                } else if (dx > 0) {
                    Refuse();
                }
            } else if (applyZoom && mode == kZoomY) {
                if (dy > kMinDragXOrY) {
                    if (converted) ZoomY(std::min(a.y, b.y), std::max(a.y, b.y), m_nActivePane);
                } else if (dy > 0) {
                    Refuse();
                }
            } else if (applyZoom && mode == kZoomXY) {
                // Both directions must pass the limit: 9 by 9 zooms and 20 by 5 beeps, while 20 by
                // 0 does nothing.
                if (dx > kMinDragXY && dy > kMinDragXY) {
                    if (converted)
                        ZoomXY(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y),
                               m_nActivePane);
                } else if (dx > 0 && dy > 0) {
                    Refuse();
                }
            }
            RequestIdleUpdate();
        }
    }
    const bool wasDragging = m_bDragging != 0;
    // Cleared before the capture is released, because that release can call onCaptureChanged,
    // which would otherwise end the same drag a second time.
    m_bDragging = 0;
    // Sent only now that m_bDragging is 0, with the flag cleared first so that the message goes
    // out once.
    if (wasDragging && m_bDeferredUpdate) {
        m_bDeferredUpdate = 0;
        send(UM_SET_DISPLAY_MODE, 0, 0);
    }
    // When called from onCaptureChanged, the capture may already belong to another window and must
    // be left there.
    if (capture() == this) releaseCapture();
    clipCursor(plat::Rect());
    // Only a pointer this drag hid is shown again (the show counter stays balanced).
    if (m_bPointerHidden) {
        m_bPointerHidden = false;
        showCursor(true);
    }
    m_ptCurrent = m_ptReleased = p;
    // A focus rectangle is drawn by inversion, so drawing it again at the same place removes it.
    if (!m_rectFocus.isEmpty()) {
        plat::Dc dc = windowDc();
        dc.drawFocusRect(m_rectFocus);
        m_rectFocus.setEmpty();
    }
}

void CGraphView::onCaptureChanged() {
    // Another window took the mouse: end the drag as a button-up would,
    // without zooming, so the pointer is not left hidden and confined.
    if (m_bDragging) EndDrag(m_ptCurrent, false);
}

bool CGraphView::IsShiftDown() { return plat::input::isKeyDown(plat::key::Shift); }

// A double click inside a pane opens the Data page at that pane's first set, one on an axis label
// opens the ranges, and one elsewhere opens the General page. ShowProperties replaces a page this
// view does not have.
void CGraphView::onLButtonDblClk(u32, plat::Point p) {
    int pane = -1;
    if (HitTestPane(p.x, p.y, &pane)) {
        ShowProperties(kPageData, GetDataSetNumber(pane, 0));
        return;
    }
    int page = kPageGeneral;
    for (const CGraphAxis& axis : m_YAxes)
        if (axis.m_rectLabel.contains(p)) page = kPageRanges;
    if (m_XAxis.m_rectLabel.contains(p)) page = kPageRanges;
    ShowProperties(page, 0);
}
