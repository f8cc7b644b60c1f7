/*
 * Paints the gauge at a given character height, from which the text size, the margins and the line
 * spacing follow, so the same code serves screen and print. Draw sets palette, font and alignment,
 * clears the background and lets the view's mode choose between the colour scale and the state
 * legend. The range is read from the view at each drawing, while the unit has to be handed over
 * with SetUnit beforehand.
 */
#include "areaview/colgauba.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "areaview/tavview_picture.h"
#include "common/engnum.h"
#include "common/palette.h"
#include "common/point.h"
#include "common/utils.h"
#include "platform/ui/control.h"

CColorGaugeBar::CColorGaugeBar(const CColorPalettes* palettes)
    : m_pPalettes(palettes), m_BkColor(plat::sysColor(plat::SysColor::BtnFace)) {
    // The scale and its unit are drawn sharp at 200 % too.
    setPaintsAtScreenScale(true);
}

plat::LogFont CColorGaugeBar::GaugeFont(int charHeight) {
    // By the Windows font convention a negative height means the character height without the
    // internal leading.
    plat::LogFont lf = plat::makeLogFont("MS Sans Serif", -charHeight, 400);
    lf.pitchAndFamily = 2 | 0x20;   // variable pitch, Swiss
    return lf;
}

int CColorGaugeBar::GetCharWidth(int scale) {
    plat::Dc dc = windowDc();
    dc.selectFont(GaugeFont(11 * scale));
    return dc.textExtent("0").cx;
}

int CColorGaugeBar::ValueToY(double value, double minimum, double maximum, int bottom, int top) {
    // Larger values lie higher, at a smaller y. With the range 0 to 10, bottom 110 and top 10, the
    // value 5 gives 110 - 50 = 60. The limits must differ, which DrawScale checks before it calls
    // this.
    return bottom - int((value - minimum) / (maximum - minimum) * (bottom - top));
}

void CColorGaugeBar::Draw(plat::Dc& dc, int charHeight) {
    const plat::Palette* oldPalette = m_pPalettes ? m_pPalettes->SelectInto(&dc) : dc.palette();
    dc.setBkColor(m_BkColor);
    const plat::BkMode oldMode = dc.setBkMode(plat::BkMode::Transparent);
    const plat::LogFont oldFont = dc.selectFont(GaugeFont(charHeight));
    const plat::Size zero = dc.textExtent("0");
    const int cw = zero.cx, ch = zero.cy;
    // With bottom alignment the y of textOut is the lower edge of the text; the tick labels and
    // the legend lines are placed on that basis.
    dc.setTextAlign(plat::ta::Left | plat::ta::Bottom);
    const plat::Rect rc = clientRect();
    plat::Rect background = rc;
    // Moved one pixel left, the fill leaves out the last column, where the dividing line is drawn
    // next.
    background.offset(-1, 0);
    dc.fillRect(background, plat::sysColor(plat::SysColor::BtnFace));
    dc.moveTo({rc.right - 1, rc.top});
    dc.lineTo({rc.right - 1, rc.bottom});
    if (m_pView) {
        const int mode = m_pView->m_nViewMode;
        if (mode >= 0 && mode <= 2)
            DrawScale(dc, rc, cw, ch);
        else
            DrawStateLegend(dc, rc, cw, ch);
    }
    dc.setBkMode(oldMode);
    dc.selectFont(oldFont);
    dc.selectPalette(oldPalette);
}

void CColorGaugeBar::DrawTick(plat::Dc& dc, const std::string& label, int y, int x) {
    const int ch = dc.textExtent("0").cy;
    dc.moveTo({x, y});
    dc.lineTo({x + 5, y});
    dc.textOut({x + 10, y + ch / 2}, label);
}

void CColorGaugeBar::DrawScale(plat::Dc& dc, const plat::Rect& rc, int, int ch) {
    const int bottom = rc.bottom - ch;
    // The space above the ramp holds the line with the power of ten and the unit.
    const int top = rc.top + int(2.5 * ch);
    if (bottom <= top) return;
    const int left = rc.left + int(rc.width() * 0.05);
    const int right = rc.left + int(rc.width() * 0.2);
    const int first = m_pPalettes ? m_pPalettes->GetColorStart() : 80;
    const int colours = m_pPalettes ? m_pPalettes->GetColorCount() : 160;

    // The ramp bottom-up; a colour that gets no pixel row is skipped.
    float y = bottom + 0.5f;
    // With 320 rows and 160 colours each colour gets 2 rows. With 80 rows dy is 0.5, and every
    // second colour is skipped.
    const float dy = float(bottom - top) / colours;
    int previous = int(y);
    for (int k = 0; k < colours; ++k) {
        const float y1 = y - dy;
        const int next = int(y1);
        if (next < previous) dc.fillRect(plat::Rect(left, next, right, previous), plat::paletteIndex(first + k));
        previous = next;
        y = y1;
    }

    const double max = m_pView->m_fMax, min = m_pView->m_fMin;
    // A range that is empty, inverted or not finite has no labels (and would
    // give a tick step of 0).
    if (!(min < max) || !std::isfinite(min) || !std::isfinite(max)) return;
    CEngNum number;
    // The limit with the larger magnitude sets one common scale for the labels: for -0.002 to
    // 0.0005 it is 0.002.
    number.Set(std::max(std::fabs(max), std::fabs(min)), 1.0, 1000.0, 0.0, 0.001, m_Unit);

    int x = 5;
    const int line = top - ch;
    // The exponent is drawn half a character height above the "10", and x moves past each piece so
    // that the unit follows.
    if (!number.GetExponentSuffix().empty() && number.GetExponent() != 0) {
        dc.textOut({x, line}, "10");
        x += dc.textExtent("10").cx;
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, " %i", number.GetExponent());
        dc.textOut({x, line - ch / 2}, exponent);
        x += dc.textExtent(exponent).cx;
    }
    const std::string unit = " " + number.GetUnitPrefix() + number.GetUnit();
    dc.textOut({x, line}, unit);

    DrawTick(dc, number.Format(max, true), ValueToY(max, min, max, bottom, top), right);
    DrawTick(dc, number.Format(min, true), ValueToY(min, min, max, bottom, top), right);

    // About one interval per two character heights: 400 rows at height 13 give 15 - 1 = 14.
    int intervals = (bottom - top) / (2 * ch) - 1;
    if (intervals <= 0) return;
    intervals = std::min(intervals, 19);
    const double step = RoundUpTo125Step((max - min) / intervals);
    if (!(step > 0) || !std::isfinite(step)) return;
    const auto tick = [&](double v) {
        const int ty = ValueToY(v, min, max, bottom, top);
        // Ticks within a character height of an end are left out, as their labels would run into
        // those of the limits.
        if (ty + ch < bottom && ty - ch > top) DrawTick(dc, number.Format(v, true), ty, right);
    };
    // The ticks walk from 0 by repeated addition; a range away from 0 starts
    // at its first multiple of the step, so the walk stays within the range.
    if (max > 0) {
        // For 3 to 10 with step 2 the walk starts at 4 and goes on to 6 and 8. The count n ends
        // the loop even if adding the step no longer changes v.
        double v = min > 0 ? std::ceil(min / step) * step : 0.0;
        for (int n = 0; v < max && n <= intervals + 2; ++n, v += step) tick(v);
    }
    // Zero belongs to the loop above, so this one starts a step below it.
    double v = max < 0 ? std::floor(max / step) * step : -step;
    for (int n = 0; v > min && n <= intervals + 2; ++n, v -= step) tick(v);
}

void CColorGaugeBar::DrawStateLegend(plat::Dc& dc, const plat::Rect& rc, int, int ch) {
    struct Line {
        int colour;
        u16 status;
    };
    static constexpr Line kLines[6] = {{252, 0x1}, {250, 0x11}, {251, 0x61}, {9, 0x91}, {249, 0x21}, {5, 0x25}};
    // The first line's lower edge lies 1.5 character heights below the top, and the next ones
    // follow at the same distance.
    int y = rc.top + int(2.5 * ch) - ch;
    const int step = int(1.5 * ch + 0.5);
    for (const Line& line : kLines) {
        dc.fillRect(plat::Rect(rc.left + 5, y - 12, rc.left + 15, y - 2), plat::paletteIndex(line.colour));
        dc.setBkColor(m_BkColor);
        dc.textOut({rc.left + 20, y}, CScanPoints::StatusText(line.status));
        y += step;
    }
}
