/*
 * Draws and sorts combo box items whose text carries its own data: leading numbers, then a name. A
 * colour item starts with red, green and blue, a marker item with a bitmap number, and drawing,
 * comparing and selecting all work from that text, with no separate item data. Selecting compares
 * text, not parsed values, so the numbers in the list must be zero-padded to three digits. The
 * level bar at the end is independent of the combo boxes and fills a width in proportion to a
 * value.
 */
#include "common/ownercombo.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/textctrl.h"
#include "platform/base/text.h"
#include "resources/dialogs.h"

namespace {

// The text behind the leading number(s): the item's name.
std::string nameAfterNumbers(const std::string& text, int numbers) {
    // Skips words, digits or not: "255 128 000 Orange" with 3 numbers stops at 12 and gives
    // "Orange". Text that runs out early gives an empty name.
    std::size_t i = 0;
    for (int k = 0; k < numbers; ++k) {
        while (i < text.size() && text[i] == ' ') ++i;
        while (i < text.size() && text[i] != ' ') ++i;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i);
}

// The first match wins; without a match the selection goes to item 0 instead of staying where it
// was.
void selectByPrefix(plat::ComboBox& combo, const std::string& prefix) {
    for (int i = 0; i < combo.getCount(); ++i)
        if (combo.getLBText(i).compare(0, prefix.size(), prefix) == 0) {
            combo.setCurSel(i);
            return;
        }
    combo.setCurSel(0);
}

// Background and colours of a list item (selected: highlight).
void itemBackground(plat::Dc& dc, const plat::DrawItemInfo& info) {
    if (info.itemState & plat::ods::Selected) {
        dc.fillRect(info.rcItem, plat::sysColor(plat::SysColor::Highlight));
        dc.setBkColor(plat::sysColor(plat::SysColor::Highlight));
        dc.setTextColor(plat::sysColor(plat::SysColor::HighlightText));
    } else {
        dc.fillRect(info.rcItem, plat::sysColor(plat::SysColor::Window));
        dc.setTextColor(plat::sysColor(plat::SysColor::WindowText));
    }
}

// Other item actions, such as a change of focus alone, draw nothing.
bool drawAction(const plat::DrawItemInfo& info) {
    return info.dc && (info.itemAction & (plat::oda::DrawEntire | plat::oda::Select));
}

} // namespace

// ---------------------------------------------------------------- colours

COLORREF CColorComboBox::ParseColor(const std::string& text) {
    if (text.empty()) return 0;
    int r = 0, g = 0, b = 0;
    plat::scanC(text.c_str(), "%d %d %d", &r, &g, &b);
    // Red sits in the low byte and blue in the third: "255 128 000" gives 255 + 256 * 128 = 33023.
    // The masks keep an oversized number out of its neighbour's byte.
    return COLORREF(u32(r) & 0xFF) + 256u * (u32(g) & 0xFF) + 65536u * (u32(b) & 0xFF);
}

COLORREF CColorComboBox::GetItemColor(int index) const {
    // An index of -1, the usual sign of no selection, ends here too; the result 0 is also the
    // value of black.
    if (index < 0 || index >= getCount()) return 0;
    return ParseColor(getLBText(index));
}

COLORREF CColorComboBox::GetSelectedColor() const { return GetItemColor(getCurSel()); }

// Colour (255, 128, 0) becomes the prefix "255 128 000"; the item's name plays no part in the
// match.
void CColorComboBox::SelectColor(COLORREF c) {
    selectByPrefix(*this, plat::formatC("%03u %03u %03u", unsigned(plat::redOf(c)), unsigned(plat::greenOf(c)),
                                        unsigned(plat::blueOf(c))));
}

int CColorComboBox::GetItemHeight() const { return ItemHeightFromText(TextHeightOfW(this)); }

void CColorComboBox::MeasureItem(plat::MeasureItemInfo& info) { info.itemHeight = GetItemHeight(); }

// For an item from (0, 0) to (200, 20) the swatch covers x 2..26 and y 1..19, and the name starts
// at (30, 0). The background has to come first, since it fills the whole item and would cover the
// rest.
void CColorComboBox::DrawItem(plat::DrawItemInfo& info) {
    if (!drawAction(info)) return;
    plat::Dc& dc = *info.dc;
    const plat::Rect& item = info.rcItem;
    const plat::Rect rc(item.left + 2, item.top + 1, item.right - 2, item.bottom - 1);
    const plat::Rect swatch(rc.left, rc.top, rc.left + 24, rc.bottom);
    const COLORREF colour = ParseColor(info.itemText);
    const std::string name = info.itemText.empty() ? std::string() : nameAfterNumbers(info.itemText, 3);
    itemBackground(dc, info);
    dc.setPen(plat::rgb(0, 0, 0), 1);
    dc.setBrush(colour);
    dc.rectangle(swatch);
    font().select(dc);
    // Keeps the text from painting its own box over the item background.
    dc.setBkTransparent(true);
    dc.textOut({swatch.right + 4, rc.top - 1}, name);
}

// Darker colours come first, by the sum of the three parts; on equal sums more blue goes first,
// then more green. Pure blue, green and red all sum to 255 and sort in that order. Names are
// ignored, so items of one colour compare equal.
int CColorComboBox::CompareItem(const plat::CompareItemInfo& info) const {
    const COLORREF a = ParseColor(info.itemText1), b = ParseColor(info.itemText2);
    if (a == b) return 0;
    const int sa = plat::redOf(a) + plat::greenOf(a) + plat::blueOf(a);
    const int sb = plat::redOf(b) + plat::greenOf(b) + plat::blueOf(b);
    if (sa != sb) return sa < sb ? -1 : 1;
    if (plat::blueOf(a) != plat::blueOf(b)) return plat::blueOf(a) > plat::blueOf(b) ? -1 : 1;
    if (plat::greenOf(a) != plat::greenOf(b)) return plat::greenOf(a) > plat::greenOf(b) ? -1 : 1;
    return plat::redOf(a) > plat::redOf(b) ? -1 : 1;
}

// ---------------------------------------------------------------- markers

int CMarkerComboBox::ParseMarker(const std::string& text) {
    // Text without a leading number gives 0, the same answer as an index outside the list.
    int m = 0;
    if (text.empty() || plat::scanC(text.c_str(), "%d", &m) != 1) return 0;
    return m;
}

int CMarkerComboBox::GetItemMarker(int index) const {
    if (index < 0 || index >= getCount()) return 0;
    return ParseMarker(getLBText(index));
}

int CMarkerComboBox::GetSelectedMarker() const { return GetItemMarker(getCurSel()); }

void CMarkerComboBox::SelectMarker(int marker) { selectByPrefix(*this, plat::formatC("%03u", unsigned(marker) & 0xFFu)); }

int CMarkerComboBox::GetItemHeight() const { return CColorComboBox::ItemHeightFromText(TextHeightOfW(this)); }

void CMarkerComboBox::MeasureItem(plat::MeasureItemInfo& info) { info.itemHeight = GetItemHeight(); }

void CMarkerComboBox::DrawItem(plat::DrawItemInfo& info) {
    if (!drawAction(info)) return;
    plat::Dc& dc = *info.dc;
    const plat::Rect& item = info.rcItem;
    const plat::Rect rc(item.left + 2, item.top, item.right - 2, item.bottom);
    const int marker = ParseMarker(info.itemText);
    const std::string name = info.itemText.empty() ? std::string() : nameAfterNumbers(info.itemText, 1);
    itemBackground(dc, info);
    // A number without a bitmap leaves the picture out, but the name is still drawn at its usual
    // place.
    if (const res::BitmapDef* bmp = res::findBitmap(marker)) {
        // Copied as it is, its white background included.
        const int left = rc.left + 6 - bmp->width / 2;
        // The picture is centred on rc.left + 6 and on the item's middle: in an item 20 high, a
        // bitmap 9 high starts at 10 - 4 = 6.
        const int top = (rc.top + rc.bottom) / 2 - bmp->height / 2;
        for (int y = 0; y < bmp->height; ++y)
            for (int x = 0; x < bmp->width; ++x)
                dc.setPixel({left + x, top + y},
                            bmp->rows[std::size_t(y)][std::size_t(x)] == '#' ? plat::rgb(0, 0, 0) : plat::rgb(255, 255, 255));
    }
    font().select(dc);
    dc.setBkTransparent(true);
    dc.textOut({rc.left + 17, rc.top}, name);
}

// Sorts by name alone, ignoring the marker number. The comparison is by character code, so "Zeta"
// comes before "alpha".
int CMarkerComboBox::CompareItem(const plat::CompareItemInfo& info) const {
    const std::string a = nameAfterNumbers(info.itemText1, 1), b = nameAfterNumbers(info.itemText2, 1);
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- level bar

int CLineWnd::BarRight(const plat::Rect& rc, int value, int maximum) {
    // Gives the bar's right edge, rounded to the nearest pixel: width 200, value 50 and maximum
    // 200 give 50.5, cut to 50 pixels. A maximum of 0 gives no proportional length instead of a
    // division by zero.
    int x = rc.left;
    if (maximum != 0) {
        // A value far above the maximum only overdraws (clipped); keep the
        // conversion to int defined.
        const double w = double(rc.width()) * (double(value) * 100.0 / double(maximum)) / 100.0 + 0.5;
        x = rc.left + int(std::clamp(w, -1e9, 1e9));
    }
    // Keeps the smallest values visible: value 1 of 1000 on a width of 100 gives 0.6, cut to 0,
    // and this adds one pixel.
    if (value == 1 || value == 2) x += 1;
    return x;
}

void CLineWnd::OnPaint(plat::Dc& dc) {
    const plat::Rect client = clientRect();
    const plat::Rect rc(client.left + 1, client.top + 1, client.right - 1, client.bottom - 1);
    const int x = BarRight(rc, m_nValue, m_nMax);
    // A zero or negative length paints nothing. Only the bar is filled here, inside a one-pixel
    // margin; the area to its right is not touched.
    if (x > rc.left) dc.fillRect(plat::Rect(rc.left, rc.top, x, rc.bottom), m_crColor);
}
