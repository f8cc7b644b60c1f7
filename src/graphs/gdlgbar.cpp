/*
 * Shows the values at the graph's cursors as a column of text rows in a docked bar.
 * SetReadoutLayout supplies the font, cursor mode and curve choice, and SetReadoutData then fills
 * in the values; both ask for a repaint once the window exists. onPaint draws the rows that
 * LayoutRows has positioned, and m_nCurrentCurve picks the values and the swatch colours alike. A
 * choice in the combo changes that index through m_ComboMap, which turns a combo position into a
 * curve number.
 */
#include "graphs/gdlgbar.h"

#include <algorithm>
#include <cstdlib>

#include "platform/base/text.h"

namespace {

constexpr plat::ColorRef kShadow = plat::rgb(128, 128, 128);
constexpr plat::ColorRef kHighlight = plat::rgb(255, 255, 255);
constexpr int kSwatch = 11;
// Height kept free for the combo above the rows: with several curves they start 5 + 26 = 31 below
// the client top.
constexpr int kComboRoom = 26;
// The frame combo at (25, 3) with 46 x 68 dialog units (the drop-down height).
const plat::Rect kComboRect(37, 5, 37 + 69, 5 + 110);
const plat::Rect kLabelRect(3, 10, 36, 23);

} // namespace

CGraphDlgBar::CGraphDlgBar() {}

CGraphDlgBar::~CGraphDlgBar() = default;

// The bar is attached only after both windows exist, and OnInitBar runs last so that an override
// finds them ready. The combo stays hidden until a layout with several curves arrives.
bool CGraphDlgBar::Create(plat::FrameWindow& frame, int id) {
    if (!create(&frame, plat::Rect(0, 0, kWidth, 300), plat::ws::Child | plat::ws::Visible, id)) return false;
    if (!m_wndFrame.create(this, kComboRect, plat::ws::Child, IDC_FRAME_COMBO)) return false;
    m_wndFrame.show(false);
    attach(frame, plat::DockSide::Right);
    OnInitBar();
    return true;
}

void CGraphDlgBar::onDestroy() { detach(); }

// A low frame still gives a height of 100, and a bar without a frame gets 300.
plat::Size CGraphDlgBar::calcFixedLayout(bool horizontal) {
    // Docked at a side it takes the frame's whole height.
    const int height = frame() ? std::max(frame()->clientRect().height(), 100) : 300;
    return horizontal ? plat::Size{300, 80} : plat::Size{kWidth, height};
}

// The flag is kept even while the combo window does not exist, because onPaint reads it to draw
// the label.
void CGraphDlgBar::ShowCombo(bool show) {
    m_bComboShown = show;
    if (m_wndFrame.isCreated()) m_wndFrame.show(show);
}

void CGraphDlgBar::SetReadoutLayout(const LOGFONT& font, const std::vector<int>& visibility, int cursorMode,
                                    int dataSetCount, int curveCount) {
    m_lfReadout = font;
    m_bHasFont = true;
    m_Visible = visibility;
    m_nCursorMode = cursorMode;
    m_nCurveCount = curveCount;
    // The sets hold zeros until SetReadoutData replaces them. Negative counts become 0 before the
    // cast, which would turn them into huge sizes.
    m_Data.sets.assign(std::size_t(std::max(0, dataSetCount)), CReadoutDataSet());
    for (CReadoutDataSet& s : m_Data.sets) {
        s.value1.assign(std::size_t(std::max(0, curveCount)), 0.0f);
        s.value2.assign(std::size_t(std::max(0, curveCount)), 0.0f);
        s.colours.assign(std::size_t(std::max(0, curveCount)), 0);
    }
    // With one curve or none the map stays empty, and OnSelChangeFrame then ignores any selection.
    m_ComboMap.clear();
    if (m_nCurrentCurve >= curveCount || m_nCurrentCurve < 0) m_nCurrentCurve = 0;
    if (curveCount > 1) {
        if (m_wndFrame.isCreated()) m_wndFrame.resetContent();
        const auto visible = [this](int i) { return std::size_t(i) < m_Visible.size() && m_Visible[std::size_t(i)]; };
        std::vector<std::string> texts;
        if (visible(0)) {
            texts.push_back(plat::loadString(IDS_AVERAGE));
            // Each text is added together with its map entry, so that an index means the same row
            // in both.
            m_ComboMap.push_back(0);
        }
        for (int i = 1; i < curveCount; ++i)
            if (visible(i)) {
                texts.push_back(plat::formatC("%i", i));
                m_ComboMap.push_back(i);
            }
        // Keeps the current curve if it is visible, else takes the nearest one, the lower on a
        // tie. With current 3 and curves 1, 2 and 5 visible, the distances are 2, 1 and 2, so
        // curve 2 at position 1 wins.
        int best = -1, distance = 10000;
        for (std::size_t k = 0; k < m_ComboMap.size(); ++k) {
            const int d = std::abs(m_ComboMap[k] - m_nCurrentCurve);
            if (d < distance) {
                distance = d;
                best = int(k);
            }
        }
        if (m_wndFrame.isCreated())
            for (const std::string& t : texts) m_wndFrame.addString(t);
        // With no visible curve there is nothing to read, and cursor mode 0 makes LayoutRows add
        // no text.
        if (best < 0) {
            m_nCursorMode = 0;
            ShowCombo(false);
        } else {
            m_nCurrentCurve = m_ComboMap[std::size_t(best)];
            if (m_wndFrame.isCreated()) m_wndFrame.setCurSel(best);
            ShowCombo(true);
        }
    } else {
        ShowCombo(false);
    }
    if (isCreated()) invalidate(false);
}

// Replaces the captions, formats and number of sets along with the values, so the sizes given by
// the layout no longer count.
void CGraphDlgBar::SetReadoutData(const CReadoutData& data) {
    m_Data = data;
    if (isCreated()) invalidate(false);
}

void CGraphDlgBar::OnSelChangeFrame() {
    const int sel = m_wndFrame.getCurSel();
    // No selection, or one without a map entry, leaves the curve as it is.
    if (sel < 0 || std::size_t(sel) >= m_ComboMap.size()) return;
    if (m_ComboMap[std::size_t(sel)] != m_nCurrentCurve) {
        m_nCurrentCurve = m_ComboMap[std::size_t(sel)];
        if (isCreated()) invalidate(false);
    }
}

plat::LResult CGraphDlgBar::windowProc(u32 message, plat::WParam wParam, plat::LParam lParam) {
    if (message == plat::msg::Command && lParam != 0 && plat::notifyId(wParam) == IDC_FRAME_COMBO &&
        plat::notifyCode(wParam) == plat::notify::SelChange) {
        OnSelChangeFrame();
        return 0;
    }
    return plat::Window::windowProc(message, wParam, lParam);
}

// Stacks rows downwards and drops those that would not fit whole. With a client of 0 to 100, h =
// 16 and one curve, yMax is 80, so text rows alone would land at 5, 21, 37, 53 and 69, and one at
// 85 is left out. As y never decreases, nothing follows a dropped row.
std::vector<CGraphDlgBar::Row> CGraphDlgBar::LayoutRows(const plat::Rect& client, int h) const {
    std::vector<Row> rows;
    int y = client.top + 5 + (m_nCurveCount > 1 ? kComboRoom : 0);
    const int yMax = client.bottom - 4 - h;
    const auto text = [&](std::string left, std::string right, int set = -1) {
        if (y > yMax) return;
        rows.push_back(Row{Row::Text, y, std::move(left), std::move(right), set});
        y += h;
    };
    const auto separator = [&] {
        if (y > yMax) return;
        rows.push_back(Row{Row::Separator, y, {}, {}, -1});
        y += 3;
    };
    const std::size_t c = std::size_t(std::max(0, m_nCurrentCurve));
    // A set without the current curve reads as 0 instead of being indexed out of range.
    const auto value = [c](const std::vector<float>& v) { return c < v.size() ? v[c] : 0.0f; };
    if (m_nCurveCount > 1) separator();
    // Mode 1 reads one cursor. Modes 6 and 7 read both, and 7 stops after the positions. Other
    // modes add no text.
    if (m_nCursorMode == 1) {
        text(m_Data.xCaption, m_Data.xFormat.FormatWithUnit(m_Data.x1, true, false));
        separator();
        for (std::size_t k = 0; k < m_Data.sets.size(); ++k) {
            const CReadoutDataSet& s = m_Data.sets[k];
            text(s.name, "", int(k));
            text("", s.format.FormatWithUnit(value(s.value1), true, false));
            separator();
        }
    } else if (m_nCursorMode == 6 || m_nCursorMode == 7) {
        text(m_Data.xCaption, "");
        text("1:", m_Data.xFormat.FormatWithUnit(m_Data.x1, true, false));
        text("2:", m_Data.xFormat.FormatWithUnit(m_Data.x2, true, false));
        // The second position and the negated first are passed separately, which leaves combining
        // and rounding them to the formatter.
        text("\xCE\x94:", m_Data.xFormat.FormatRoundedWithUnit(m_Data.x2, -m_Data.x1, true, false));
        separator();
        if (m_nCursorMode == 6) {
            for (std::size_t k = 0; k < m_Data.sets.size(); ++k) {
                const CReadoutDataSet& s = m_Data.sets[k];
                text(s.name, "", int(k));
                text("1:", s.format.FormatWithUnit(value(s.value1), true, false));
                text("2:", s.format.FormatWithUnit(value(s.value2), true, false));
                text("\xCE\x94:", s.format.FormatRoundedWithUnit(value(s.value2), -value(s.value1), true, false));
                separator();
            }
        }
    }
    return rows;
}

void CGraphDlgBar::onPaint(plat::Dc& dc) {
    const plat::Rect client = clientRect();
    const plat::ColorRef face = plat::sysColor(plat::SysColor::BtnFace);
    dc.fillRect(client, face);
    // Before the first layout there is no font to draw with, so only the background is painted.
    if (!m_bHasFont) return;
    const plat::LogFont old = dc.selectFont(m_lfReadout);
    dc.setBkTransparent(true);
    // A line is a third higher than a digit: 12 pixels give 16.
    const int h = dc.textExtent("0").cy * 4 / 3;
    const int xL = client.left + 4, xR = client.right - 3;
    if (m_bComboShown) {
        dc.setTextAlign(plat::ta::Left | plat::ta::Top);
        dc.textOut(kLabelRect.topLeft(), "Frame:");
    }
    const std::size_t c = std::size_t(std::max(0, m_nCurrentCurve));
    for (const Row& r : LayoutRows(client, h)) {
        if (r.kind == Row::Separator) {
            // A grey line directly above a white one looks like an engraved groove.
            dc.selectPen({plat::PenStyle::Solid, 1, kShadow});
            dc.moveTo({xL - 1, r.y - 1});
            dc.lineTo({xR + 1, r.y - 1});
            dc.selectPen({plat::PenStyle::Solid, 1, kHighlight});
            dc.moveTo({xL - 1, r.y});
            dc.lineTo({xR + 1, r.y});
            continue;
        }
        int left = xL;
        if (r.dataSet >= 0 && std::size_t(r.dataSet) < m_Data.sets.size()) {
            const auto& colours = m_Data.sets[std::size_t(r.dataSet)].colours;
            const plat::Rect swatch(xL, r.y + 1, xL + kSwatch, r.y + 1 + kSwatch);
            const plat::Pen oldPen = dc.selectPen({plat::PenStyle::Solid, 1, kHighlight});
            // Black is used when the set has no colour for the current curve.
            const plat::Brush oldBrush =
                dc.selectBrush(plat::Brush::solid(c < colours.size() ? colours[c] : plat::rgb(0, 0, 0)));
            dc.rectangle(swatch);
            dc.selectBrush(oldBrush);
            dc.selectPen(oldPen);
            // Moves the name clear of the swatch: with xL = 4 it starts at 4 + 11 + 4 = 19.
            left = xL + kSwatch + 4;
        }
        // Alignment is set anew for each part, because the right-hand text is placed by its right
        // edge at xR.
        dc.setTextAlign(plat::ta::Left | plat::ta::Top);
        if (!r.left.empty()) dc.textOut({left, r.y}, r.left);
        dc.setTextAlign(plat::ta::Right | plat::ta::Top);
        if (!r.right.empty()) dc.textOut({xR, r.y}, r.right);
    }
    dc.selectFont(old);
}
