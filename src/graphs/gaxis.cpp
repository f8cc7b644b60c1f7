/*
 * Maps values to pixels and back along one graph axis, and draws the axis caption, labels and tick
 * marks with that mapping. The conversions combine the latest scale, read through Current, with
 * the pixel ends m_nPixelMin and m_nPixelMax. BuildTickLabels sets both the label texts and
 * m_LabelFormat, from which FormatCaption takes the unit prefix, so it has to run before the
 * caption or labels are measured. DrawTicks then places the marks and may widen the label
 * rectangle as it goes.
 */
#include "graphs/gaxis.h"

#include <algorithm>
#include <cmath>

#include "common/utils.h"
#include "platform/base/text.h"

plat::Size CTextMeasurer::Extent(plat::Dc* dc, const LOGFONT& font, const std::string& text) const {
    const int show = 1;
    return GetTextExtentInFont(dc, &font, &show, text);
}

const CTextMeasurer& CTextMeasurer::Default() {
    static const CTextMeasurer measurer;
    return measurer;
}

namespace {

// NaN gives 0. Clamping comes before the cast because converting a double outside the range of int
// is undefined.
int ClampedPixel(double p) {
    if (std::isnan(p)) return 0;
    return int(std::trunc(std::clamp(p, -CGraphAxis::kPixelLimit, CGraphAxis::kPixelLimit)));
}

double Log10Positive(double v) { return std::log10(ClampToPositive(v)); }

} // namespace

CGraphAxis::CGraphAxis(int orientation, LOGFONT* captionFont, LOGFONT* labelFont) {
    Init(orientation, captionFont, labelFont);
}

// Keeps the font pointers without owning them, so the fonts must outlive their use here. The scale
// pointer, pixel ends and labels stay as they were.
void CGraphAxis::Init(int orientation, LOGFONT* captionFont, LOGFONT* labelFont) {
    m_nOrientation = orientation;
    m_pCaptionFont = captionFont;
    m_pLabelFont = labelFont;
    m_bShowCaption = 1;
    m_bShowLabels = 1;
    m_rectCaption = m_rectLabel = m_rectAxis = plat::Rect();
    m_strName = "Heading";
}

// The reference points into the scale vector and must not be kept across a change to it. The
// fallback record is built once and shared.
const CAxisRange& CGraphAxis::Current() const {
    static const CAxisRange none = [] {
        CAxisRange r;
        r.Init(0.0f, 1.0f, 5, 4, false, true, CAxisRange::kLinear, 1);
        return r;
    }();
    return HasScale() ? m_pScales->back() : none;
}

void CGraphAxis::SetQuantity(int nameId, const CUnitStr& unit, float absResolution, float relResolution,
                             const std::string& suffix) {
    SetQuantityName(plat::loadString(nameId), unit, absResolution, relResolution, suffix);
}

void CGraphAxis::SetQuantityName(const std::string& name, const CUnitStr& unit, float absResolution,
                                 float relResolution, const std::string& suffix) {
    m_strName = name;
    m_Unit = unit;
    m_strSuffix = suffix;
    const CAxisRange& r = Current();
    // The readout format follows the larger end of the scale in force now, by magnitude: -5 to 2
    // gives 5. A later change of scale does not update it until the quantity is set again.
    const double ref = std::max(std::fabs(r.m_fMin), std::fabs(r.m_fMax));
    m_ReadoutFormat.Set(ref, 1.0, 10000.0, absResolution, relResolution, unit);
}

std::string CGraphAxis::FormatCaption() const {
    if (!m_bShowCaption) return {};
    if (m_Unit.GetText().empty() && m_strSuffix.empty()) return m_strName;
    // A suffix takes the place of the unit: "Speed" with suffix "rpm" reads "Speed [ rpm ]"
    // whatever the unit is.
    if (!m_strSuffix.empty()) return m_strName + " [ " + m_strSuffix + " ]";
    return m_strName + " [ " + m_LabelFormat.GetUnitPrefix() + m_LabelFormat.GetUnit() + " ]";
}

plat::Size CGraphAxis::GetCaptionExtent(plat::Dc* dc) const {
    const std::string caption = FormatCaption();
    if (caption.empty() || !m_pCaptionFont) return {2, 2};
    const plat::Size s = m_pMeasurer->Extent(dc, *m_pCaptionFont, caption);
    return {s.cx + 2, s.cy + 2};
}

plat::Size CGraphAxis::GetLabelExtent(plat::Dc* dc) const {
    // Hidden or unbuilt labels still take 2 by 2 pixels, the same margin that is added to measured
    // text.
    if (!m_bShowLabels || m_Labels.empty() || !m_pLabelFont) return {2, 2};
    plat::Size most;
    for (const std::string& label : m_Labels) {
        const plat::Size s = m_pMeasurer->Extent(dc, *m_pLabelFont, label);
        most.cx = std::max(most.cx, s.cx);
        most.cy = std::max(most.cy, s.cy);
    }
    return {most.cx + 2, most.cy + 2};
}

void CGraphAxis::DrawCaption(plat::Dc* dc, int escapement, const plat::ColorRef* colour) {
    const std::string caption = FormatCaption();
    if (caption.empty() || !m_pCaptionFont) return;
    // The turn is written into the shared font and set to 0 at the end, since GetCaptionExtent
    // measures with the same font.
    m_pCaptionFont->escapement = escapement;
    const plat::ColorRef oldColour = dc->setTextColor(*colour);
    const plat::BkMode oldMode = dc->setBkMode(plat::BkMode::Transparent);
    const plat::LogFont oldFont = dc->selectFont(*m_pCaptionFont);
    const plat::Point at = escapement == 0 ? plat::Point{m_rectCaption.left, m_rectCaption.top}
                                           : plat::Point{m_rectCaption.left, m_rectCaption.bottom};
    dc->textOut(at, caption);
    dc->selectFont(oldFont);
    dc->setBkMode(oldMode);
    dc->setTextColor(oldColour);
    m_pCaptionFont->escapement = 0;
}

float CGraphAxis::TickValue(int i) const { return Current().MajorTick(i); }

void CGraphAxis::BuildTickLabels() {
    const CAxisRange r = Current();
    const double ref = std::max(std::fabs(r.m_fMin), std::fabs(r.m_fMax));
    // The resolution scales with the range: for 0 to 100 it is 100 / 50000 = 0.002.
    m_LabelFormat.Set(ref, 1.0, 10000.0, ref / 50000.0, 1e100, m_Unit);
    m_Labels.assign(std::size_t(std::max(0, r.m_nTickCount)), std::string());
    for (int i = 0; i < r.m_nTickCount; ++i) {
        std::string label = m_LabelFormat.FormatWithUnit(r.MajorTick(i), false, false);
        TrimNumberString(label);
        m_Labels[std::size_t(i)] = label;
    }
}

// Applies the value's fraction of the range, taken in log10 on a log scale, to the pixel span.
// With 0 to 10 over pixels 0 to 200, 2.5 gives 0.25 and so pixel 50. Both ends of a log scale must
// be positive, since only v is clamped.
int CGraphAxis::ValueToPixel(float v) const {
    const CAxisRange& r = Current();
    if (r.m_fMax == r.m_fMin) return 0;
    float f;
    if (r.IsLog()) {
        const double lo = std::log10(double(r.m_fMin));
        const double hi = std::log10(double(r.m_fMax));
        f = float((Log10Positive(v) - lo) / (hi - lo));
    } else {
        f = (v - r.m_fMin) / (r.m_fMax - r.m_fMin);
    }
    const float p = float(m_nPixelMax - m_nPixelMin) * f + float(m_nPixelMin);
    return ClampedPixel(double(p) + 0.5);
}

// Interpolates between the rounded pixels of the two major ticks around the value, so minor marks
// divide the gap as drawn. With those ticks at 40 and 50, a value halfway gives 45.5, cut to 45.
int CGraphAxis::ValueToPixelByTicks(float v) const {
    const CAxisRange& r = Current();
    if (r.m_fMax == r.m_fMin) return 0;
    int k;
    if (r.IsLog()) {
        if (r.HasLinearTicks() && !(std::fabs(double(v) / r.m_fTickStep) < 1e9)) return ValueToPixel(v);
        k = r.GetTickIndex(v);
    } else {
        const float q = v / r.m_fTickStep;
        // The negated test also catches NaN. A huge or infinite quotient, as from a zero step,
        // would not fit an int, so the direct mapping is used.
        if (!(std::fabs(q) < 1e9f)) return ValueToPixel(v);
        // Index of the major tick at or above the value: v = 5 with step 2 gives ceil(2.5) = 3,
        // and with m_nFirstTick = 1 k is 2.
        k = int(std::ceil(q)) - r.m_nFirstTick;
    }
    double a = r.MajorTick(k - 1);
    double b = r.MajorTick(k);
    const int pa = ValueToPixel(float(a));
    const int pb = ValueToPixel(float(b));
    double x = v;
    if (r.IsLog()) {
        a = Log10Positive(a);
        b = Log10Positive(b);
        x = Log10Positive(v);
    }
    if (b == a) return pa;
    return ClampedPixel(double(pb - pa) * (x - a) / (b - a) + pa + 0.5);
}

// Inverse of ValueToPixel. On a log scale of 1 to 100 over pixels 0 to 200, pixel 50 gives 10 to
// the power 0.5, about 3.16. Pixels outside the span extrapolate.
float CGraphAxis::PixelToValue(int pixel) const {
    if (m_nPixelMax == m_nPixelMin) return 0.0f;
    const CAxisRange& r = Current();
    const double f = double(pixel - m_nPixelMin) / double(m_nPixelMax - m_nPixelMin);
    if (r.IsLog()) {
        const double lo = std::log10(double(r.m_fMin));
        const double hi = std::log10(double(r.m_fMax));
        return float(std::pow(10.0, lo + (hi - lo) * f));
    }
    return float(r.m_fMin + (double(r.m_fMax) - r.m_fMin) * f);
}

void CGraphAxis::DrawTicks(plat::Dc* dc, const plat::ColorRef* colour, const plat::Rect* client) {
    const CAxisRange r = Current();
    if (!m_bShowLabels || r.m_nTickCount < 2 || !m_pLabelFont) return;
    const plat::Pen oldPen = dc->selectPen(plat::Pen{plat::PenStyle::Solid, 1, *colour});
    const plat::LogFont oldFont = dc->selectFont(*m_pLabelFont);
    const plat::ColorRef oldColour = dc->setTextColor(*colour);
    const plat::BkMode oldMode = dc->setBkMode(plat::BkMode::Transparent);
    const u32 oldAlign = dc->setTextAlign(plat::ta::Left | plat::ta::Top);
    // Rebuilds only a list too short for the loop below. After a scale change with as many or
    // fewer ticks, the caller has to rebuild the labels.
    if (m_Labels.size() < std::size_t(r.m_nTickCount)) BuildTickLabels();

    auto line = [dc](plat::Point a, plat::Point b) {
        dc->moveTo(a);
        dc->lineTo(b);
    };
    // Draws the minor marks belonging to major tick i, with -1 for those before the first.
    auto minorTicks = [&](int i) {
        const int count = r.MinorCount(i);
        for (int j = 0; j < count; ++j) {
            const float value = r.MinorTick(i, j);
            if (IsHorizontal()) {
                const int top = m_rectAxis.top;
                int p = ValueToPixelByTicks(value);
                if (i < 0) {
                    // Close to the axis end the pixel is taken again straight from the scale,
                    // before marks beyond the end are dropped.
                    if (p < m_nPixelMin + 2) p = ValueToPixel(value);
                    if (p < m_nPixelMin) continue;
                } else {
                    if (p > m_nPixelMax - 2) p = ValueToPixel(value);
                    if (p > m_nPixelMax) continue;
                }
                line({p, top + 1}, {p, top - 1});
            } else {
                const int right = m_rectAxis.right;
                const int p = ValueToPixel(value);
                // Vertical pixels fall as values rise, so the comparisons are reversed.
                if (i < 0 ? p > m_nPixelMin : p < m_nPixelMax) continue;
                line({right - 2, p}, {right, p});
            }
        }
    };

    minorTicks(-1);
    for (int i = 0; i < r.m_nTickCount; ++i) {
        const int p = ValueToPixel(r.MajorTick(i));
        const std::string& label = m_Labels[std::size_t(i)];
        const plat::Size ext = m_pMeasurer->Extent(dc, *m_pLabelFont, label);
        if (IsHorizontal()) {
            const int top = m_rectAxis.top;
            line({p, top + 3}, {p, top - 1});
            minorTicks(i);
            // Labels are centred on their tick unless they would come too near the client edge:
            // with client->right at 400, a label 40 wide at 380 reaches 400, past 395, and is set
            // flush with the label rectangle.
            const int x = p + ext.cx / 2 > client->right - 5 ? m_rectLabel.right - ext.cx : p - ext.cx / 2;
            dc->textOut({x, m_rectLabel.top}, label);
            if (x < m_rectLabel.left) m_rectLabel.left = x - 1;
            if (x + ext.cx > m_rectLabel.right) m_rectLabel.right = x + ext.cx + 1;
        } else {
            const int right = m_rectAxis.right;
            line({right - 4, p}, {right, p});
            minorTicks(i);
            int y;
            // End labels are pushed inwards: with top 10 and text height 12, a tick at 13 would
            // start its label at 7, so y becomes 8.
            if (p - ext.cy / 2 < m_rectLabel.top)
                y = m_rectLabel.top - 2;
            else if (p + ext.cy / 2 > m_rectLabel.bottom)
                y = m_rectLabel.bottom - ext.cy + 2;
            else
                y = p - ext.cy / 2;
            dc->textOut({m_rectLabel.right - ext.cx, y}, label);
        }
    }
    dc->setTextAlign(oldAlign);
    dc->setBkMode(oldMode);
    dc->setTextColor(oldColour);
    dc->selectFont(oldFont);
    dc->selectPen(oldPen);
}
