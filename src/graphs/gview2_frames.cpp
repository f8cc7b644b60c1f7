// The vibrometer graph view's mouse: frame boundaries dragged on the time
// signal of a multi-frame acquisition (the live board re-windows and
// re-transforms the frames), the square zoom of the Nyquist plot, and the
// cursor stepping over third-octave bands.
#include <algorithm>
#include <cmath>

#include "acquisition/adcboard.h"
#include "app/anadoc.h"
#include "app/tav.h"
#include "common/engnum.h"
#include "common/tav_sign.h"
#include "graphs/gview2.h"
#include "platform/base/text.h"

namespace {

// Pixels to either side of a boundary line that still grab it, which makes the zone 7 pixels wide.
constexpr int kBoundaryHitRange = 3;
constexpr plat::ColorRef kBoundaryColour = plat::rgb(128, 0, 0);
// The smallest half range a Nyquist zoom takes. A failed pixel conversion counts as 0 in
// onLButtonUp and is refused by the same test.
constexpr float kMinNyquistRange = 1e-35f;

} // namespace

// In Hz. Outside fast scan the rate follows from the bandwidth, so 1000 Hz gives 2560 Hz. The
// result is 0 without settings, which SamplePeriod turns into a period of 0 instead of dividing by
// it.
double CGraphViewVib2::SampleRate() const {
    const CAdc* a = GetSettings();
    if (!a) return 0.0;
    return a->m_fastScan.m_bOn ? double(a->m_fastScan.m_fSampleRate) : 2.56 * a->m_dBandwidth;
}

double CGraphViewVib2::SamplePeriod() const {
    const double fs = SampleRate();
    return fs > 0.0 ? 1.0 / fs : 0.0;
}

// A boundary is stored as the index of the last sample before it and lies half a period behind
// that sample. Index 1023 at 2560 Hz gives 1023.5 / 2560, about 0.3998 s. A negative i stands for
// the start of the first frame, half a period before sample 0, so frame lengths come out as whole
// samples. The result -1 means there is no such boundary.
double CGraphViewVib2::BoundaryTime(int i) const {
    const CAdc* a = GetSettings();
    if (m_nDomain != CODE_TIME || !IsMultiFrame() || !a) return -1.0;
    const double T = SamplePeriod();
    if (i < 0) return -T / 2;
    if (i >= a->m_frameBoundaries.GetSize()) return -1.0;
    return (a->m_frameBoundaries[i] + 0.5) * T;
}

// Both lengths are measured in the time scale of the time axis (the sample
// rate of the acquisition, the fast-scan rate in fast scan), so that the
// limits a drag keeps to are the frame lengths the board accepts.
double CGraphViewVib2::NominalFrameLength() const {
    const CAdc* a = GetSettings();
    const int frames = GetFrameCount();
    if (!a || frames <= 0) return 0.0;
    // 4096 effective samples in 4 frames at 2560 Hz give 0.4 s.
    return (a->GetEffectiveSamples() / frames) * SamplePeriod();
}

double CGraphViewVib2::MinimumFrameLength() const {
    const CAdc* a = GetSettings();
    const int frames = GetFrameCount();
    if (!a || frames <= 0) return 0.0;
    // The nominal length scaled by the slice fraction: 0.4 s with a fraction of 0.5 gives 0.2 s.
    return a->GetEffectiveSamples() * double(a->m_fFrameSliceFraction) / frames * SamplePeriod();
}

// The range of times the dragged boundary may take, with M as the shortest and L as the longest
// frame. When all boundaries move they stay evenly spaced, so boundary i ends i + 1 equal frames
// and its limits are that many times M and L.
void CGraphViewVib2::DragLimits(int i, bool all, double* lower, double* upper) const {
    const double L = NominalFrameLength(), M = MinimumFrameLength();
    if (all) {
        *lower = (i + 1) * M;
        *upper = (i + 1) * L;
        return;
    }
    const double prev = BoundaryTime(i - 1);
    const double next = i == GetFrameCount() - 1 ? prev + M + L : BoundaryTime(i + 1);
    *lower = std::max(prev + M, next - L);
    *upper = std::min(prev + L, next - M);
}

bool CGraphViewVib2::CanDragBoundaries() const {
    // The board operations exist only for the live board: a stored
    // document's settings are a plain record.
    const CTavApp* app = TavApp();
    const bool scanning = app && app->MeasureState == 2;
    return m_bAdjustBoundaries && !scanning && IsLiveDocument();
}

int CGraphViewVib2::HitTestBoundary(plat::Point p) const {
    if (m_nDomain != CODE_TIME || !IsMultiFrame() || !m_bAdjustBoundaries) return -1;
    int pane = -1;
    if (!HitTestPane(p.x, p.y, &pane)) return -1;
    // Where the zones of two lines overlap, the lower index wins.
    for (int i = 0; i < GetFrameCount(); ++i)
        if (std::abs(m_XAxis.ValueToPixel(float(BoundaryTime(i))) - p.x) <= kBoundaryHitRange) return i;
    return -1;
}

CFrameBoundaryArray CGraphViewVib2::AllBoundarySamples(double t, int dragged, int frames, double fs) {
    const int n = frames > 0 ? frames : 1;
    CFrameBoundaryArray b;
    b.SetSize(n);
    // Spreads the boundaries evenly from the dragged one, and takes off the half sample that
    // BoundaryTime adds. Dragging boundary 1 of 4 to 0.8 s at 2560 Hz gives 1023, 2047, 3071 and
    // 4095, four frames of 1024 samples.
    for (int j = 0; j < n; ++j) b[j] = i32((j + 1) * t / (dragged + 1) * fs - 0.5);
    return b;
}

void CGraphViewVib2::DrawBoundary(plat::Dc* dc, int i) {
    if (m_PaneRects.empty()) return;
    const plat::Rect pane = m_PaneRects[0];
    // Lines in motion are inverted instead of coloured, so drawing one again at the same
    // m_fDragTime removes it. The time must therefore not change between the two calls.
    const bool highlighted = m_bBoundaryDrag && (m_bAllBoundaries || i == m_nDragBoundary);
    const int saved = dc->save();
    dc->selectPen({plat::PenStyle::Dot, 0, kBoundaryColour});
    if (highlighted) {
        dc->setRop2(plat::Rop2::Not);
    } else {
        dc->setTextColor(kBoundaryColour);
        dc->setTextAlign(plat::ta::Right | plat::ta::Top);
        dc->setBkTransparent(true);
    }
    plat::Rect clip = pane;
    clip.deflate(1, 1);
    dc->intersectClipRect(clip);
    // In a drag of all boundaries each line keeps its share of the dragged time: with boundary 1
    // at 0.8 s, boundary 0 is drawn at 0.4 s. For the dragged line itself the factor is 1.
    const float t = highlighted ? m_fDragTime * float(i + 1) / float(m_nDragBoundary + 1) : float(BoundaryTime(i));
    const int x = m_XAxis.ValueToPixel(t);
    dc->moveTo({x, pane.top + 1});
    dc->lineTo({x, pane.bottom - 2});
    if (!highlighted) dc->textOut({x - 3, pane.top + 5}, plat::formatC("%u", unsigned(i + 1)));
    dc->restore(saved);
}

void CGraphViewVib2::DrawFrameBoundaries(plat::Dc* dc) {
    if (m_nDomain != CODE_TIME || !IsMultiFrame()) return;
    const int frames = GetFrameCount();
    if (m_bAllBoundaries && m_bBoundaryDrag) {
        for (int i = 0; i < frames; ++i) DrawBoundary(dc, i);
        return;
    }
    for (int i = 0; i < frames; ++i)
        if (i != m_nDragBoundary || !m_bBoundaryDrag) DrawBoundary(dc, i);
    // The dragged line comes last, so it inverts the finished picture, including any line it
    // crosses.
    if (m_bBoundaryDrag && m_nDragBoundary >= 0) DrawBoundary(dc, m_nDragBoundary);
}

// Covers a resting line and the number to its left over the height of the pane. The caller must
// have checked that a pane exists.
plat::Rect CGraphViewVib2::BoundaryLabelRect(int i) {
    const plat::Rect pane = m_PaneRects[0];
    const int x = m_XAxis.ValueToPixel(float(BoundaryTime(i)));
    plat::Dc dc = windowDc();
    const int w = dc.textExtent(plat::formatC("%u", unsigned(i + 1))).cx;
    return plat::Rect(x - (w + 3), pane.top + 1, x + 1, pane.bottom - 1);
}

void CGraphViewVib2::onLButtonDown(u32 flags, plat::Point p) {
    const int hit = CanDragBoundaries() && capture() != this ? HitTestBoundary(p) : -1;
    if (hit >= 0 && !m_PaneRects.empty()) {
        m_nDragBoundary = hit;
        m_bAllBoundaries = (flags & plat::mk::Shift) != 0;
        setCapture();
        m_bBoundaryDrag = 1;
        double lower = 0, upper = 0;
        DragLimits(hit, m_bAllBoundaries != 0, &lower, &upper);
        const plat::Rect pane = m_PaneRects[0];
        // The pointer is confined to the permitted range with one pixel to spare on each side.
        // EndBoundaryDrag clamps the time itself to the exact limits.
        const int left = std::max(pane.left + 1, m_XAxis.ValueToPixel(float(lower)) - 1);
        const int right = std::min(pane.right - 1, m_XAxis.ValueToPixel(float(upper)) + 1);
        clipCursor(plat::Rect(clientToScreen({left, pane.top}), clientToScreen({right, pane.bottom})));
        // Must be set before the repaint below, because DrawBoundary places moving lines by it.
        m_fDragTime = float(BoundaryTime(hit));
        if (m_bAllBoundaries) {
            redrawNow(true);
        } else {
            invalidateRect(BoundaryLabelRect(hit), false);
            updateNow();
        }
        return;
    }
    int pane = -1;
    if (m_nDisplay == CODE_NYQUIST && m_nMouseMode == kZoomXY && HitTestPane(p.x, p.y, &pane) && capture() != this) {
        // Completes pending painting first; a later paint over the inverted square would spoil the
        // next inversion that is meant to remove it.
        updateNow();
        m_rectFocus.setEmpty();
        plat::Rect confine = m_PaneRects[std::size_t(pane)];
        confine.deflate(1, 1);
        clipCursor(plat::Rect(clientToScreen(confine.topLeft()), clientToScreen(confine.bottomRight())));
        setCapture();
        m_nActivePane = pane;
        m_bDragging = 1;
        m_bDeferredUpdate = 0;
        m_bNyquistDrag = true;
        const plat::Point c = NyquistCentre();
        // The larger of the two distances puts the pointer on the edge of the square: 30 across
        // and 20 down from the centre give a half size of 30.
        const int d = std::max(std::abs(p.x - c.x), std::abs(p.y - c.y));
        plat::Dc dc = windowDc();
        InvertNyquistSquare(dc, -1, d);
        m_nNyquistHalf = d;
        return;
    }
    CGraphView::onLButtonDown(flags, p);
}

void CGraphViewVib2::onMouseMove(u32 flags, plat::Point p) {
    if (m_bBoundaryDrag && m_nDragBoundary >= 0) {
        const float t = m_XAxis.PixelToValue(p.x);
        if (t != m_fDragTime) {
            plat::Dc dc = windowDc();
            if (m_bAllBoundaries) {
                // The first pass removes the lines at the old time, the second draws them at the
                // new one.
                for (int i = 0; i < GetFrameCount(); ++i) DrawBoundary(&dc, i);
                m_fDragTime = t;
                for (int i = 0; i < GetFrameCount(); ++i) DrawBoundary(&dc, i);
            } else {
                DrawBoundary(&dc, m_nDragBoundary);
                m_fDragTime = t;
                DrawBoundary(&dc, m_nDragBoundary);
            }
        }
        return;
    }
    if (m_bNyquistDrag) {
        const plat::Point c = NyquistCentre();
        const int d = std::max(std::abs(p.x - c.x), std::abs(p.y - c.y));
        if (d != m_nNyquistHalf) {
            plat::Dc dc = windowDc();
            InvertNyquistSquare(dc, m_nNyquistHalf, d);
            m_nNyquistHalf = d;
        }
        return;
    }
    // The sizing cursor appears under the same conditions that let a press start a drag.
    if (CanDragBoundaries() && capture() != this && HitTestBoundary(p) >= 0) {
        setCursor(plat::Cursor::SizeWE);
        return;
    }
    CGraphView::onMouseMove(flags, p);
}

void CGraphViewVib2::EndBoundaryDrag(bool apply) {
    const int i = m_nDragBoundary;
    const bool all = m_bAllBoundaries != 0;
    double t = m_fDragTime;
    // The drag state is copied and cleared before the capture is released, so that
    // onCaptureChanged, if it follows, does not end the same drag a second time.
    m_bBoundaryDrag = 0;
    m_nDragBoundary = -1;
    if (apply && i >= 0) {
        double lower = 0, upper = 0;
        DragLimits(i, all, &lower, &upper);
        // The lower limit is applied last and wins should the two ever cross.
        if (t > upper) t = upper;
        if (t < lower) t = lower;
        const double fs = SampleRate();
        CAnalyzerDoc* doc = GetAnalyzerDoc();
        // Only the live board re-windows its frames.
        CAdcBoard* board = doc && doc->m_bLive ? dynamic_cast<CAdcBoard*>(doc->m_pAdc) : nullptr;
        if (board) {
            // The board counts single boundaries from 1, hence i + 1. Cutting off the fraction of
            // t * fs undoes the half sample of BoundaryTime: 1023.5 becomes 1023.
            if (all) board->RecomputeFrames(AllBoundarySamples(t, i, GetFrameCount(), fs));
            else board->MoveFrameBoundary(i + 1, SingleBoundarySample(t, fs));
        }
    }
    invalidate(false);
    if (capture() == this) releaseCapture();
    clipCursor(plat::Rect());
    if (apply && i >= 0) {
        if (plat::Window* top = topLevel()) top->sendToDescendants(UM_SET_DISPLAY_MODE, 0, 0, true);
        // Catches up on a refresh that was put off during the drag.
        if (m_bDeferredUpdate) {
            m_bDeferredUpdate = 0;
            OnRefreshCurves();
        }
    }
}

void CGraphViewVib2::onLButtonUp(u32 flags, plat::Point p) {
    if (m_bBoundaryDrag) {
        EndBoundaryDrag(true);
        return;
    }
    if (m_bNyquistDrag) {
        m_bNyquistDrag = false;
        FPOINT v{};
        const int pane = std::max(0, m_nActivePane);
        const bool converted = PixelToPoint(p, &v, pane);
        // The axes become symmetric about 0 with the larger coordinate as half range: a release at
        // (0.3, -0.5) shows -0.5 to 0.5 on both.
        const float r = converted ? std::max(std::fabs(v.x), std::fabs(v.y)) : 0.0f;
        if (r < kMinNyquistRange) {
            Refuse();
            invalidate(false);
        } else if (!ZoomXY(-r, r, -r, r, pane)) {
            invalidate(false);
        }
        m_bDragging = 0;
        if (capture() == this) releaseCapture();
        clipCursor(plat::Rect());
        ForcedIdlePass();
        if (!m_rectFocus.isEmpty()) {
            plat::Dc dc = windowDc();
            dc.drawFocusRect(m_rectFocus);
            m_rectFocus.setEmpty();
        }
        if (m_bDeferredUpdate) {
            m_bDeferredUpdate = 0;
            OnRefreshCurves();
        }
        return;
    }
    CGraphView::onLButtonUp(flags, p);
}

void CGraphViewVib2::onCaptureChanged() {
    // Another window took the mouse: the drag ends without moving anything
    // (its feedback is painted over).
    if (m_bBoundaryDrag) {
        EndBoundaryDrag(false);
        return;
    }
    if (m_bNyquistDrag) {
        m_bNyquistDrag = false;
        m_bDragging = 0;
        clipCursor(plat::Rect());
        invalidate(false);
        return;
    }
    CGraphView::onCaptureChanged();
}

// The pixel of the origin (0, 0), about which the zoom square is drawn. It is worked out anew for
// each step, so the axes must stay put during a drag.
plat::Point CGraphViewVib2::NyquistCentre() const {
    const int y = m_YAxes.empty() ? 0 : m_YAxes[0].ValueToPixel(0.0f);
    return {m_XAxis.ValueToPixel(0.0f), y};
}

void CGraphViewVib2::InvertNyquistSquare(plat::Dc& dc, int oldHalf, int newHalf) {
    const plat::Point c = NyquistCentre();
    const auto square = [c](int d) { return plat::Rect(c.x - d, c.y - d, c.x + d + 1, c.y + d + 1); };
    plat::Region region(square(newHalf));
    // Combining the squares by exclusive or leaves just the ring between them, so one inversion
    // turns the old square into the new one without flicker inside. A negative oldHalf means no
    // square is on screen yet.
    if (oldHalf >= 0) region ^= plat::Region(square(oldHalf));
    dc.invertRegion(region);
}

bool CGraphViewVib2::ThirdOctaveCursor() const {
    // With no active pane, pane 0 counts. In the combined display the bands are in pane 1, so the
    // spectrum above keeps the ordinary cursor.
    const int pane = m_nActivePane < 0 ? 0 : m_nActivePane;
    const bool bands = m_nDomain == CODE_THIRD_OCTAVE || (m_nDomain == CODE_FFT_THIRD_OCTAVE && pane == 1);
    return bands && IsSnapToSample(pane);
}

float CGraphViewVib2::SnapCursorX(int x) {
    const float v = CGraphView::SnapCursorX(x);
    return ThirdOctaveCursor() ? float(CEngNumPreferred::RoundToPreferredNumber(v)) : v;
}

float CGraphViewVib2::NextSampleX() {
    if (!ThirdOctaveCursor() || m_Cursors.empty()) return CGraphView::NextSampleX();
    const float kept = m_Cursors[0];
    // The cursor holds a rounded band frequency, which can lie just below the x of its own sample,
    // as 31.5 does below 31.62. Starting the search 2 % higher gets past that sample, yet stays
    // short of the next band, about 26 % up. The kept value is then put back, since this method
    // reports a position and does not move the cursor.
    m_Cursors[0] = kept * 1.02f;
    const float v = CGraphView::NextSampleX();
    m_Cursors[0] = kept;
    return float(CEngNumPreferred::RoundToPreferredNumber(v));
}

float CGraphViewVib2::PrevSampleX() {
    if (!ThirdOctaveCursor() || m_Cursors.empty()) return CGraphView::PrevSampleX();
    const float kept = m_Cursors[0];
    // The mirror of NextSampleX: starting 2 % lower passes a sample that lies just below the
    // rounded frequency.
    m_Cursors[0] = kept / 1.02f;
    const float v = CGraphView::PrevSampleX();
    m_Cursors[0] = kept;
    return float(CEngNumPreferred::RoundToPreferredNumber(v));
}
