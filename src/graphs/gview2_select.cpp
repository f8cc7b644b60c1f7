// The vibrometer graph view's reaction to a new signal selection: live
// registration, pane types, the scale histories the axes use, axis captions
// and resolutions, dB and dB(A), and the property sheet and Auto Scale Y.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/anadoc.h"
#include "common/engnum.h"
#include "common/utils.h"
#include "graphs/gpropsht.h"
#include "graphs/grph2mdi.h"
#include "graphs/gview2.h"
#include "platform/base/text.h"

namespace {

constexpr int kCapMagnitude = 4600, kCapAmplitude = 4601, kCapPhase = 4602, kCapReal = 4603, kCapImaginary = 4604,
              kCapTime = 4605, kCapFrequency = 4606, kCapMag = 4607;

struct WeightNode {
    float f;
    float dB;
};
// AWeighting walks this table upwards, so the frequencies must rise. They go from 10 Hz to 20 kHz
// in third-octave steps, with 0 dB at 1000 Hz.
constexpr WeightNode kAWeights[] = {
    {10, -70.4f},   {12.5f, -63.4f}, {16, -56.7f},   {20, -50.5f},   {25, -44.7f},   {31.5f, -39.4f},
    {40, -34.6f},   {50, -30.2f},    {63, -26.2f},   {80, -22.5f},   {100, -19.1f},  {125, -16.1f},
    {160, -13.4f},  {200, -10.9f},   {250, -8.6f},   {315, -6.6f},   {400, -4.8f},   {500, -3.2f},
    {630, -1.9f},   {800, -0.8f},    {1000, 0.0f},   {1250, 0.6f},   {1600, 1.0f},   {2000, 1.2f},
    {2500, 1.3f},   {3150, 1.2f},    {4000, 1.0f},   {5000, 0.5f},   {6300, -0.1f},  {8000, -1.1f},
    {10000, -2.5f}, {12500, -4.3f},  {16000, -6.6f}, {20000, -9.3f},
};

// The Y list (of group 1) each pane's axis uses for a display mode; -1 none.
std::array<int, 2> YListsFor(u32 display) {
    // The array index is the pane. List 0 holds dB levels, 1 linear magnitudes, 2 phases and 3
    // signed values, so display modes of one kind share their zoom history. Real and imaginary
    // parts share list 3 even within one display.
    switch (display) {
    case CODE_MAGNITUDE: return {1, -1};
    case CODE_PHASE: return {2, -1};
    case CODE_REAL:
    case CODE_IMAGINARY: return {3, -1};
    case CODE_MAG_PHASE: return {1, 2};
    case CODE_REAL_IMAG: return {3, 3};
    case CODE_MAGNITUDE_DB:
    case CODE_MAGNITUDE_DBA: return {0, -1};
    case CODE_MAG_DB_PHASE: return {0, 2};
    case CODE_NYQUIST: return {0, -1};
    default: return {-1, -1};
    }
}

} // namespace

// Frequencies outside the table take the value at its nearer end. Between two nodes the gain is
// linear in Hz, not in log f: 1125 Hz lies halfway from 1000 to 1250 Hz and gets 0.3 dB, halfway
// from 0.0 to 0.6.
double AWeighting(float f) {
    constexpr std::size_t n = std::size(kAWeights);
    if (f <= kAWeights[0].f) return kAWeights[0].dB;
    if (f > kAWeights[n - 1].f) return kAWeights[n - 1].dB;
    for (std::size_t i = 1; i < n; ++i) {
        if (f <= kAWeights[i].f) {
            const WeightNode lo = kAWeights[i - 1], hi = kAWeights[i];
            return double(lo.dB) + double(hi.dB - lo.dB) * (double(f) - lo.f) / (double(hi.f) - lo.f);
        }
    }
    // Reached only for a NaN, for which each comparison above is false.
    return kAWeights[n - 1].dB;
}

plat::LResult CGraphViewVib2::OnSetSignalSelection(plat::WParam wDomain, plat::LParam lParam) {
    const u32 domain = u32(wDomain);
    // The low word of lParam is the signal and the next 16 bits are the display mode: 0x00030002
    // means signal 2 and display 3.
    const u32 signal = u32(lParam) & 0xFFFF, display = (u32(lParam) >> 16) & 0xFFFF;
    bool changed = false;
    if (domain != m_nDomain) {
        changed = true;
        // Cursors are stored as x values, and seconds mean nothing on a frequency axis. They must
        // go before the scales change, because EraseCursors inverts the lines at the positions the
        // current axis gives.
        if (m_nDomain == CODE_TIME || domain == CODE_TIME) EraseCursors();
        if (IsLiveDocument()) {
            // The old registration is withdrawn before the new one is made, so a live view is not
            // registered for two domains at once.
            if (m_bRegistered) RegisterLive(m_nRegisteredDomain, false);
            RegisterLive(domain, true);
        }
        // Before the new domain is stored: peak hold ignores the Time domain.
        if (m_bPeakHold && domain == CODE_TIME) OnPeakHold();
        m_nDomain = domain;
        m_bAdjustBoundaries = domain == CODE_TIME && IsMultiFrame();
    }
    if (display != m_nDisplay) {
        m_nDisplay = display;
        changed = true;
    }
    if (changed) {
        AssignDisplayTypes();
        AttachScaleLists();
    }
    SizeCurveArrays();
    const CGraphMDIVib2* frame = GetFrame();
    const int channel = frame ? frame->m_Signal.m_nChannel : 0;
    // Zoom levels belong to one signal on one channel, so a change of either discards them. The
    // axes are then attached again, as they hold pointers to scale lists.
    if (signal != m_nSignal || channel != m_nChannel) {
        m_nSignal = signal;
        m_nChannel = channel;
        ResetScales();
        AttachScaleLists();
    }
    if (m_nDisplay == CODE_NYQUIST) m_nPageMask &= ~kPageRanges;
    else m_nPageMask |= kPageRanges;
    // Needs the scale lists attached above, since it derives the magnitude resolution from the
    // first level of the first Y axis.
    SetupAxes();
    if (CGraphMDIVib2* f = GetFrame()) f->ShowFrameBar(IsMultiFrame());
    if (m_nDomain == CODE_TIME) {
        const CAdc* a = GetSettings();
        m_bAdjustBoundaries = IsMultiFrame() && a && !a->m_bBoundariesAuto && IsLiveDocument();
    } else if (m_bPeakHold && IsMultiFrame()) {
        // OnPeakHold is a toggle, so it is called only while the hold is on. OnUpdatePeakHold
        // likewise disables the command for a multi-frame signal.
        OnPeakHold();
    }
    OnRefreshCurves();
    UpdateCursorReadout();
    BuildAllTickLabels();
    if (isCreated()) invalidate(true);
    ForcedIdlePass();
    return 0;
}

void CGraphViewVib2::SelectScaleGroup() {
    // Group 0 serves Time, 1 the spectra and 2 the Nyquist plot. Group 1 has four Y lists and the
    // other two have one each, as ClearScaleLists sizes them. An unknown domain keeps the group it
    // had.
    switch (m_nDomain) {
    case CODE_TIME: m_nScaleGroup = 0; break;
    case CODE_FFT: m_nScaleGroup = m_nDisplay == CODE_NYQUIST ? 2 : 1; break;
    case CODE_THIRD_OCTAVE:
    case CODE_FFT_THIRD_OCTAVE: m_nScaleGroup = 1; break;
    default: break;
    }
}

void CGraphViewVib2::AttachScaleLists() {
    SelectScaleGroup();
    std::vector<int> kinds = m_PaneYKinds;
    kinds.resize(m_YAxes.size(), 0);
    const std::array<int, 2> lists = YListsFor(m_nDisplay);
    for (std::size_t p = 0; p < kinds.size() && p < 2; ++p)
        if (lists[p] >= 0) kinds[p] = lists[p];
    // Groups 0 and 2 have a single Y list, so an index other than 0 would run past it.
    if (m_nDomain == CODE_TIME || m_nScaleGroup != 1) kinds.assign(kinds.size(), 0);
    // Both panes show the same quantity in this domain, so the second axis takes the list of the
    // first. YListsFor gave -1 for that pane, which would leave the choice to m_PaneYKinds.
    if (m_nDomain == CODE_FFT_THIRD_OCTAVE && kinds.size() > 1) {
        if (m_nDisplay == CODE_MAGNITUDE) kinds[1] = 1;
        else if (m_nDisplay == CODE_MAGNITUDE_DB || m_nDisplay == CODE_MAGNITUDE_DBA) kinds[1] = 0;
    }
    AttachScales(kinds);
}

void CGraphViewVib2::SetupAxes() {
    CGraphMDIVib2* frame = GetFrame();
    const CAdc* s = GetSettings();
    if (!frame || !s || m_YAxes.empty()) return;
    const CUnitStr U = frame->m_Signal.GetUnitText();
    // One ten-thousandth of the top of the first scale level: 10 gives 0.001. New zoom levels are
    // added at the back of a list, so reading the front keeps the resolution the same while
    // zooming.
    float a = 0.0f;
    if (m_YAxes[0].m_pScales && !m_YAxes[0].m_pScales->empty())
        a = 1e-4f * m_YAxes[0].m_pScales->front().m_fMax;
    const float T = float(SamplePeriod());
    // The distance between two spectral lines: 20000 Hz over 800 lines gives 25 Hz, and the X axis
    // gets a quarter of that, 6.25 Hz. With no lines the value is 0 instead of a division by zero.
    const float df = s->m_nFftLines > 0 ? float(s->m_dBandwidth / s->m_nFftLines) : 0.0f;
    const float R = frame->GetDbReference();
    const auto suffix = [&](const char* zero) {
        CEngNum n;
        n.Set(R, 0.1, 10000, 0, 1e-4, U);
        return std::string(zero) + n.FormatWithUnit(R, true, true);
    };
    const auto quantity = [&](CGraphAxis& axis, int kind) {
        switch (kind) {
        case CODE_MAGNITUDE: axis.SetQuantity(kCapMagnitude, U, a, 0.01f, ""); break;
        case CODE_PHASE: axis.SetQuantity(kCapPhase, CUnitStr(CUnitStr::kDegree), 0.1f, 0, ""); break;
        case CODE_REAL: axis.SetQuantity(kCapReal, U, a, 0.01f, ""); break;
        case CODE_IMAGINARY: axis.SetQuantity(kCapImaginary, U, a, 0.01f, ""); break;
        case CODE_MAGNITUDE_DB: axis.SetQuantity(kCapMag, CUnitStr(CUnitStr::kDecibel), 0.01f, 0, suffix("0 dB = ")); break;
        case CODE_MAGNITUDE_DBA:
            axis.SetQuantity(kCapMag, CUnitStr(CUnitStr::kDecibelA), 0.01f, 0, suffix("0 dB(A) = "));
            break;
        default: break;
        }
    };
    CGraphAxis* y1 = m_YAxes.size() > 1 ? &m_YAxes[1] : nullptr;
    if (m_nDomain == CODE_TIME) {
        m_XAxis.SetQuantity(kCapTime, CUnitStr(CUnitStr::kSecond), T / 4, 0, "");
        m_YAxes[0].SetQuantity(kCapAmplitude, U, a, 0.01f, "");
        return;
    }
    if (m_nDisplay == CODE_NYQUIST) {
        m_XAxis.SetQuantity(kCapReal, U, a, 0.01f, "");
        m_YAxes[0].SetQuantity(kCapImaginary, U, a, 0.01f, "");
        return;
    }
    m_XAxis.SetQuantity(kCapFrequency, CUnitStr(CUnitStr::kHertz), df / 4, 0, "");
    switch (m_nDisplay) {
    case CODE_MAG_PHASE:
        quantity(m_YAxes[0], CODE_MAGNITUDE);
        if (y1) quantity(*y1, CODE_PHASE);
        break;
    case CODE_REAL_IMAG:
        quantity(m_YAxes[0], CODE_REAL);
        if (y1) quantity(*y1, CODE_IMAGINARY);
        break;
    case CODE_MAG_DB_PHASE:
        quantity(m_YAxes[0], CODE_MAGNITUDE_DB);
        if (y1) quantity(*y1, CODE_PHASE);
        break;
    default: quantity(m_YAxes[0], int(m_nDisplay)); break;
    }
    if (m_nDomain == CODE_FFT_THIRD_OCTAVE && y1 &&
        (m_nDisplay == CODE_MAGNITUDE || m_nDisplay == CODE_MAGNITUDE_DB || m_nDisplay == CODE_MAGNITUDE_DBA))
        quantity(*y1, int(m_nDisplay));
}

bool CGraphViewVib2::IsPowerSignal(u32 signal) {
    // The range test relies on the codes from CODE_AP_DISPLACEMENT to CODE_AP_VOLTAGE being
    // consecutive, with nothing else between them. ConvertToDb uses the factor 10 for these
    // signals and 20 for the rest.
    return signal == CODE_A_B || signal == CODE_B_A || (signal >= CODE_AP_DISPLACEMENT && signal <= CODE_AP_VOLTAGE);
}

// A value 100 times the reference gives 40 dB with k = 20 and 20 dB with k = 10.
float CGraphViewVib2::ToDb(float y, float reference, int k) {
    // Zero and negative magnitudes have no logarithm: they are held at the
    // floor every logarithm of the program uses, so the axes, the automatic
    // scaling and the exports never meet an infinity.
    const float q = y / reference;
    return float(k * std::log10(ClampToPositive(double(q))));
}

// Overwrites the curve, so a second call on the same points would take the logarithm of a level.
// Without a frame window the reference is 1.
void CGraphViewVib2::ConvertToDb(CFPointArray& curve) {
    CGraphMDIVib2* frame = GetFrame();
    const float R = frame ? frame->GetDbReference() : 1.0f;
    const int k = IsPowerSignal(m_nSignal) ? 10 : 20;
    for (i32 i = 0; i < curve.GetSize(); ++i) curve[i].y = ToDb(curve[i].y, R, k);
}

void CGraphViewVib2::ConvertToDbA(CFPointArray& curve) {
    ConvertToDb(curve);
    // The x values are read as Hz: a level of 40 dB becomes 20.9 dB(A) at 100 Hz and stays 40 at
    // 1000 Hz.
    for (i32 i = 0; i < curve.GetSize(); ++i) curve[i].y = float(curve[i].y + AWeighting(curve[i].x));
}

void CGraphViewVib2::GetDefaultRanges(std::vector<CAxisRange>& x, std::vector<std::vector<CAxisRange>>& y) {
    // Three groups with 1, 4 and 1 Y ranges, the same shape as in ClearScaleLists, so one pair of
    // group and list numbers fits both.
    x.assign(3, CAxisRange());
    y.assign(3, {});
    y[0].resize(1);
    y[1].resize(4);
    y[2].resize(1);
}

void CGraphViewVib2::ClearScaleLists() {
    m_XScales.resize(3);
    m_YScales.resize(3);
    m_YScales[0].resize(1);
    m_YScales[1].resize(4);
    m_YScales[2].resize(1);
    for (auto& list : m_XScales) list.clear();
    for (auto& group : m_YScales)
        for (auto& list : group) list.clear();
}

void CGraphViewVib2::ApplyAxisStyle(std::vector<CAxisRange>& x, std::vector<std::vector<CAxisRange>>& y) {
    if (CGraphMDIVib2* frame = GetFrame()) frame->ApplyAxisStyle(x, y, m_bRoundValues != 0);
}

void CGraphViewVib2::InitPropSheet(int dataSet) {
    if (!m_pPropSheet) return;
    CDataPage& data = m_pPropSheet->m_DataPage;
    data.m_StyleNames.clear();
    for (int id : {4860, 4861, 4862, 4863, 4867}) data.m_StyleNames.push_back(plat::loadString(id));
    // The Nyquist plot offers five styles and the other displays eight. The extra three are
    // appended, so the first five keep their positions.
    if (m_nDisplay != CODE_NYQUIST)
        for (int id : {4864, 4865, 4866}) data.m_StyleNames.push_back(plat::loadString(id));
    CGraphView::InitPropSheet(dataSet);
    // Set after the base call to have the last word. Both panes share one Y quantity here, so
    // ApplyPropSheet must take its single-axis path through ZoomXY.
    if (m_nDomain == CODE_FFT_THIRD_OCTAVE || m_nDisplay == CODE_REAL_IMAG) m_pPropSheet->m_RangePage.m_nSecondAxis = 0;
}

void CGraphViewVib2::ApplyPropSheet() {
    if (!m_pPropSheet) return;
    const CRangePage& r = m_pPropSheet->m_RangePage;
    const bool secondAxis = r.m_nSecondAxis != 0;
    CGraphView::ApplyPropSheet();
    if (m_YAxes.empty()) return;
    const bool round = m_bRoundValues != 0;
    CAxisRange newX = m_XAxis.Current();
    newX.SetRange(r.m_fXMin, r.m_fXMax, round, true, newX.m_nType);
    CAxisRange newY = m_YAxes[0].Current();
    newY.SetRange(r.m_fYMin, r.m_fYMax, round, true, newY.m_nType);
    if (secondAxis && GetPaneCount() == 2 && m_YAxes.size() == 2) {
        CAxisRange newY2 = m_YAxes[1].Current();
        // A full phase circle is taken exactly as entered, with both flags off; other limits
        // follow the rounding option.
        if (r.m_fY2Min == -180.0f && r.m_fY2Max == 180.0f) newY2.SetRange(-180, 180, false, false, newY2.m_nType);
        else newY2.SetRange(r.m_fY2Min, r.m_fY2Max, round, true, newY2.m_nType);
        // Compared first, so that applying the sheet without an edit adds no zoom level.
        if (!(newX != m_XAxis.Current()) && !(newY != m_YAxes[0].Current()) && !(newY2 != m_YAxes[1].Current()))
            return;
        // One new zoom level in every frequency list.
        if (m_XScales.size() > 1 && !m_XScales[1].empty()) m_XScales[1].push_back(m_XScales[1].back());
        // Lists that are not on show also get a copy of their last level, so the depths of the
        // group grow together. The list objects stay where they are, so the axes' pointers remain
        // valid and back() below is the new level.
        if (m_YScales.size() > 1)
            for (auto& list : m_YScales[1])
                if (!list.empty()) list.push_back(list.back());
        if (m_XAxis.m_pScales && !m_XAxis.m_pScales->empty()) m_XAxis.m_pScales->back() = newX;
        if (m_YAxes[0].m_pScales && !m_YAxes[0].m_pScales->empty()) m_YAxes[0].m_pScales->back() = newY;
        if (m_YAxes[1].m_pScales && !m_YAxes[1].m_pScales->empty()) m_YAxes[1].m_pScales->back() = newY2;
        BuildAllTickLabels();
        if (isCreated()) invalidate(true);
        return;
    }
    if (m_nDisplay != CODE_NYQUIST) ZoomXY(r.m_fXMin, r.m_fXMax, r.m_fYMin, r.m_fYMax, 0);
}

void CGraphViewVib2::AutoScaleY() {
    float yMin = std::numeric_limits<float>::max(), yMax = -yMin, xMin = yMin, xMax = -yMin;
    bool any = false;
    const auto widen = [&](int pane, bool x) {
        if (pane >= GetPaneCount()) return;
        for (const CLineView* set : m_DataSets[std::size_t(pane)]) {
            if (!set) continue;
            for (const CFPointArray& c : set->m_Curves) {
                // An empty curve has no extent (its limits are stale).
                if (c.IsEmpty()) continue;
                any = true;
                yMin = std::min(yMin, c.GetYMin());
                yMax = std::max(yMax, c.GetYMax());
                if (x) {
                    xMin = std::min(xMin, c.GetXMin());
                    xMax = std::max(xMax, c.GetXMax());
                }
            }
        }
    };
    widen(0, true);
    // Pane 1 counts only where it shows the same kind of quantity as pane 0; phase in degrees
    // would spoil a magnitude range.
    if (m_nDomain == CODE_FFT_THIRD_OCTAVE || m_nDisplay == CODE_REAL_IMAG) widen(1, false);
    // Without a curve the limits still hold their reversed start values, which must not reach the
    // zoom.
    if (!any) {
        Refuse();
        return;
    }
    if (m_nDisplay == CODE_NYQUIST) {
        // A square around the origin that holds the whole locus: x from -3 to 2 and y from -1 to 4
        // give r = 4. xMax needs no absolute value, because if it is negative, |xMin| is at least
        // as large.
        const float r = std::max({std::fabs(xMin), xMax, std::fabs(yMin), yMax});
        ZoomXY(-r, r, -r, r, 0);
    } else {
        ZoomY(yMin, yMax, 0);
    }
    ForcedIdlePass();
}
