// The vibrometer graph view's live half: curve refreshes on the measurement's
// messages, peak hold, and which curves (average, frames) are shown.
#include <algorithm>

#include "app/anadoc.h"
#include "graphs/grph2mdi.h"
#include "graphs/gview2.h"

// OnSetSignalSelection and OnPeakHold also call this directly, outside any message. A domain other
// than Time goes to the spectrum handler, which checks the domain again itself.
plat::LResult CGraphViewVib2::OnRefreshCurves(plat::WParam, plat::LParam) {
    return m_nDomain == CODE_TIME ? OnUpdateTimeCurves(0, 0) : OnUpdateSpectrumCurves(0, 0);
}

plat::LResult CGraphViewVib2::OnUpdateTimeCurves(plat::WParam, plat::LParam) {
    if (!HasData() || m_nDomain != CODE_TIME || GetPaneCount() == 0 || m_DataSets[0].empty()) return 0;
    // During a drag the curves keep their points and only a flag records the missed refresh; new
    // curves would change the picture under the mouse.
    if (m_bDragging || m_bBoundaryDrag) {
        m_bDeferredUpdate = 1;
        return 0;
    }
    CGraphMDIVib2* frame = GetFrame();
    CLineView* set = m_DataSets[0][0];
    if (!frame || !set || !frame->BuildCurves(set, nullptr, false)) return 0;
    // The limits must follow the new points, because AutoScaleY reads them instead of scanning the
    // samples.
    if (!set->m_Curves.empty()) set->m_Curves[0].ComputeMinMax();
    if (!m_Cursors.empty()) UpdateCursorReadout();
    if (isCreated() && !m_PaneRects.empty()) {
        invalidateRect(m_PaneRects[0], false);
        updateNow();
    }
    return 0;
}

plat::LResult CGraphViewVib2::OnUpdateSpectrumCurves(plat::WParam, plat::LParam) {
    if (m_nDomain != CODE_FFT && m_nDomain != CODE_THIRD_OCTAVE && m_nDomain != CODE_FFT_THIRD_OCTAVE) return 0;
    if (m_bDragging || m_bBoundaryDrag) {
        m_bDeferredUpdate = 1;
        return 0;
    }
    if (!HasData() || !FetchCurvesAfresh()) {
        // FetchCurvesAfresh empties the curves before it asks for new ones, so after a failed
        // fetch the panes must be repainted to drop what they still show.
        for (const plat::Rect& r : m_PaneRects)
            if (isCreated()) invalidateRect(r, false);
        return 0;
    }
    for (int p = 0; p < GetPaneCount(); ++p) {
        for (CLineView* set : m_DataSets[std::size_t(p)]) {
            if (!set) continue;
            for (CFPointArray& c : set->m_Curves) {
                // The conversion works in place and must come before ComputeMinMax, or the limits
                // would stay in linear units. In the combined dB and phase display only pane 0 is
                // converted, since pane 1 holds phase. Peak-hold curves are converted too, as they
                // sit in the same lists.
                if (m_nDisplay == CODE_MAGNITUDE_DB || (m_nDisplay == CODE_MAG_DB_PHASE && p == 0)) ConvertToDb(c);
                else if (m_nDisplay == CODE_MAGNITUDE_DBA) ConvertToDbA(c);
                c.ComputeMinMax();
            }
        }
        if (isCreated()) invalidateRect(m_PaneRects[std::size_t(p)], false);
    }
    if (isCreated()) updateNow();
    if (!m_Cursors.empty()) UpdateCursorReadout();
    return 0;
}

bool CGraphViewVib2::FetchCurvesAfresh() {
    // A curve that a builder does not serve would keep its points, already
    // in dB, and be converted once more: every curve starts empty.
    for (auto& list : m_DataSets)
        for (CLineView* set : list)
            if (set)
                for (CFPointArray& c : set->m_Curves) c.RemoveAll();
    return FetchCurves();
}

plat::LResult CGraphViewVib2::OnResetCurves(plat::WParam, plat::LParam) {
    // The order counts: the scale lists are reset before the axes are attached to them, and the
    // tick labels come last because they depend on the attached scales.
    SizeCurveArrays();
    ResetFrameVisibility();
    ResetScales();
    AttachScaleLists();
    BuildAllTickLabels();
    if (isCreated()) invalidate(true);
    return 0;
}

void CGraphViewVib2::OnPeakHold() {
    CAnalyzerDoc* doc = GetAnalyzerDoc();
    if (m_nDomain == CODE_TIME || !doc || (!doc->m_bLive && !doc->m_bPeakHoldValid)) return;
    // Flipped first, so that BeginPeakHold and the branches below see the new state.
    m_bPeakHold = !m_bPeakHold;
    if (doc->m_bLive) doc->BeginPeakHold(m_bPeakHold != 0);
    if (!m_bPeakHold) {
        for (auto& list : m_DataSets) {
            if (list.size() < 2) continue;
            if (list[1])
                for (CFPointArray& c : list[1]->m_Curves) c.RemoveAll();
            // Only the pointer leaves the list. The data set is an element of m_Types and lives
            // on, which is why its points are removed above.
            list.resize(1);
        }
        if (isCreated()) {
            invalidate(false);
            updateNow();
        }
    } else {
        const std::array<int, 2> twins = TwinsFor(m_nDomain, m_nDisplay);
        // One curve more than there are frames: 3 frames give curves 0 to 3.
        const std::size_t curves = std::size_t(GetFrameCount() + 1);
        for (std::size_t p = 0; p < m_DataSets.size(); ++p) {
            auto& list = m_DataSets[p];
            list.resize(2, nullptr);
            // The fallback for a pane after the second and for one whose twin index is negative.
            list[1] = &m_Types[15];
            if (p < 2 && twins[p] >= 0) list[1] = &m_Types[std::size_t(twins[p])];
            list.back()->m_Curves.resize(curves);
        }
        // A stored document is refreshed here at once, since no running measurement will send a
        // refresh message.
        if (doc->m_bPeakHoldValid && !doc->m_bLive) OnRefreshCurves();
    }
    UpdateCursorReadout();
    ForcedIdlePass();
}

void CGraphViewVib2::OnUpdatePeakHold(plat::CmdUI& ui) {
    const CAnalyzerDoc* doc = GetAnalyzerDoc();
    const bool data = doc && (doc->m_bLive || doc->m_bPeakHoldValid);
    ui.enable(m_nDomain != CODE_TIME && data && !IsMultiFrame());
    ui.setCheck(m_bPeakHold && !IsMultiFrame() ? 1 : 0);
}

void CGraphViewVib2::ToggleCurve(int curve) {
    if (curve < 0 || curve >= kMaxCurves) return;
    // Flags added here start as hidden, so the first toggle of such a curve shows it.
    if (m_CurveVisible.size() < std::size_t(kMaxCurves)) m_CurveVisible.resize(kMaxCurves, 0);
    m_CurveVisible[std::size_t(curve)] = !m_CurveVisible[std::size_t(curve)];
    if (isCreated()) {
        invalidate(false);
        updateNow();
    }
    UpdateCursorReadout();
}

void CGraphViewVib2::OnUpdateFrameCommand(int curve, plat::CmdUI& ui) {
    const bool visible = std::size_t(curve) < m_CurveVisible.size() && m_CurveVisible[std::size_t(curve)];
    // Curve n needs at least n frames, curve 0 needs none. The count is taken as 1 or more, so
    // curve 1 stays enabled without frames, while 4 frames enable curves 1 to 4.
    const bool enabled = m_nDomain != CODE_TIME && (curve == 0 || std::max(GetFrameCount(), 1) >= curve);
    ui.enable(enabled);
    ui.setCheck(enabled && visible ? 1 : 0);
}

void CGraphViewVib2::OnUpdateAdjustBoundaries(plat::CmdUI& ui) {
    // Only the live board can move its frames: a stored document's settings
    // are no board.
    const CAdc* a = GetSettings();
    const bool enabled = m_nDomain == CODE_TIME && a && !a->m_bBoundariesAuto && IsLiveDocument();
    ui.enable(enabled);
    ui.setCheck(enabled && m_bAdjustBoundaries ? 1 : 0);
}
