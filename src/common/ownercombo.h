#pragma once
// Owner-drawn choosers of the graph and area pages (colours and curve
// markers) and the level bar of the beam control bar.
#include <string>

#include "platform/base/color.h"
#include "platform/ui/control.h"

using COLORREF = plat::ColorRef;

class CColorComboBox : public plat::ComboBox {
public:
    COLORREF GetSelectedColor() const;
    COLORREF GetItemColor(int index) const;
    void SelectColor(COLORREF colour);
    int GetItemHeight() const;

    void DrawItem(plat::DrawItemInfo& info);
    void MeasureItem(plat::MeasureItemInfo& info);
    int CompareItem(const plat::CompareItemInfo& info) const;

    // "RRR GGG BBB Name" -> r + 256 g + 65536 b (each modulo 256); 0 for no text.
    static COLORREF ParseColor(const std::string& text);
    // The smallest even number above the height of "W".
    static int ItemHeightFromText(int textHeight) { return (textHeight + 1) % 2 == 0 ? textHeight + 1 : textHeight + 2; }

    void drawItem(plat::DrawItemInfo& info) override { DrawItem(info); }
    void measureItem(plat::MeasureItemInfo& info) override { MeasureItem(info); }
    int compareItem(const plat::CompareItemInfo& info) override { return CompareItem(info); }
};

class CMarkerComboBox : public plat::ComboBox {
public:
    int GetSelectedMarker() const;
    int GetItemMarker(int index) const;
    void SelectMarker(int marker);
    int GetItemHeight() const;

    void DrawItem(plat::DrawItemInfo& info);
    void MeasureItem(plat::MeasureItemInfo& info);
    int CompareItem(const plat::CompareItemInfo& info) const;

    // The leading decimal number of "NNN Name"; 0 for no text.
    static int ParseMarker(const std::string& text);

    void drawItem(plat::DrawItemInfo& info) override { DrawItem(info); }
    void measureItem(plat::MeasureItemInfo& info) override { MeasureItem(info); }
    int compareItem(const plat::CompareItemInfo& info) override { return CompareItem(info); }
};

// A horizontal level bar: value of maximum, in the bar colour.
class CLineWnd : public plat::Window {
public:
    CLineWnd() = default;

    // The right edge of the bar inside `inner` (the client rectangle less one
    // pixel on every side).
    static int BarRight(const plat::Rect& inner, int value, int maximum);

    COLORREF m_crColor = 0xFF0000;   // blue
    int m_nMax = 0;
    int m_nValue = 0;

protected:
    void OnPaint(plat::Dc& dc);
    void onPaint(plat::Dc& dc) override { OnPaint(dc); }
};
