// Colour and marker choosers and the level bar.
#include <gtest/gtest.h>

#include "common/ownercombo.h"
#include "common/textctrl.h"
#include "platform/ui/dialog.h"
#include "resources/dialogs.h"

using namespace plat;

namespace {

constexpr int IDC_COLOR = 1001, IDC_MARKER = 1002;

// The dialog is described in memory, so the tests need no resource of their own. Members are
// destroyed in reverse order, so both choosers go before the dialog they are attached to.
struct ChooserTest : ::testing::Test {
    Dialog dlg{[] {
        ::res::DialogDef d;
        d.id = 9200;
        d.controls = {::res::ControlDef{.id = IDC_COLOR, .kind = ::res::Ctl::ComboList, .style = ::res::cs::OwnerDraw,
                                      .row = 0, .items = ::res::colorComboItems()},
                      ::res::ControlDef{.id = IDC_MARKER, .kind = ::res::Ctl::ComboList, .style = ::res::cs::OwnerDraw,
                                      .row = 1, .items = ::res::markerComboItems()}};
        return d;
    }()};
    CColorComboBox colors;
    CMarkerComboBox markers;
    void SetUp() override {
        // The ids must match those in the definition above; both choosers are attached before the
        // dialog is created.
        dlg.subclassItem(IDC_COLOR, colors);
        dlg.subclassItem(IDC_MARKER, markers);
        ASSERT_TRUE(dlg.createModeless(nullptr, false));
    }
};

TEST_F(ChooserTest, SelectsColoursByTheirTextAndFallsBackToBlack) {
    ASSERT_EQ(colors.getCount(), 16);
    EXPECT_EQ(colors.getCurSel(), -1);   // nothing selected yet
    // No selection reads as 0, the same value as a chosen black, so the colour alone cannot tell
    // the two apart.
    EXPECT_EQ(colors.GetSelectedColor(), 0u);
    colors.setCurSel(-1);
    EXPECT_EQ(colors.GetSelectedColor(), 0u);
    colors.SelectColor(rgb(255, 255, 0));
    EXPECT_EQ(colors.getLBText(colors.getCurSel()), "255 255 000 Yellow");
    EXPECT_EQ(colors.GetSelectedColor(), rgb(255, 255, 0));
    // No item has this colour, so the selection leaves Yellow and goes to the first entry.
    colors.SelectColor(rgb(1, 2, 3));
    EXPECT_EQ(colors.getCurSel(), 0);
    EXPECT_EQ(colors.GetItemColor(13), rgb(255, 0, 255));
    // 300 - 256 = 44; an empty text gives black.
    EXPECT_EQ(CColorComboBox::ParseColor("300 000 001 X"), rgb(44, 0, 1));   // each modulo 256
    EXPECT_EQ(CColorComboBox::ParseColor(""), 0u);
}

TEST_F(ChooserTest, SelectsMarkersByTheLowEightBitsOfTheirNumber) {
    EXPECT_EQ(markers.GetSelectedMarker(), 0);
    markers.SelectMarker(146);
    EXPECT_EQ(markers.getLBText(markers.getCurSel()), "146 Cross");
    EXPECT_EQ(markers.GetSelectedMarker(), 146);
    markers.SelectMarker(400);   // 400 & 0xFF = 144
    EXPECT_EQ(markers.getLBText(markers.getCurSel()), "144 Circle");
    // There is no marker 7, so the selection falls back from Circle to the first entry.
    markers.SelectMarker(7);
    EXPECT_EQ(markers.getCurSel(), 0);
}

TEST_F(ChooserTest, CompareOrdersColoursBySumThenBlueGreenRedAndMarkersByName) {
    // Gives the two texts item numbers 0 and 1; -1 means that the first text sorts ahead of the
    // second.
    auto cmp = [&](const char* a, const char* b) { return colors.CompareItem({0, a, 1, b}); };
    // Only the numbers count for colours: the names differ here and the result is still 0.
    EXPECT_EQ(cmp("128 000 000 Maroon", "128 000 000 Other"), 0);
    EXPECT_EQ(cmp("000 000 000 Black", "128 000 000 Maroon"), -1);
    EXPECT_EQ(cmp("000 000 128 Navy", "128 000 000 Maroon"), -1);   // equal sums: more blue first
    // Sums are both 128 and blue is 0 in both, so green decides: the colour with more green comes
    // first.
    EXPECT_EQ(cmp("128 000 000 Maroon", "000 128 000 Green"), 1);
    EXPECT_EQ(markers.CompareItem({0, "142 Circle", 1, "145 Square"}), -1);
    // Different numbers with the same name compare equal, so the number plays no part.
    EXPECT_EQ(markers.CompareItem({0, "141 Diamond", 1, "148 Diamond"}), 0);
}

TEST_F(ChooserTest, ItemHeightIsTheSmallestEvenNumberAboveTheHeightOfW) {
    EXPECT_EQ(CColorComboBox::ItemHeightFromText(13), 14);
    // The result lies strictly above the text height, so an even 14 goes on to 16.
    EXPECT_EQ(CColorComboBox::ItemHeightFromText(14), 16);
    const int h = colors.GetItemHeight();
    EXPECT_EQ(h % 2, 0);
    EXPECT_EQ(h, CColorComboBox::ItemHeightFromText(TextHeightOfW(&colors)));
    EXPECT_EQ(colors.getItemHeight(), h);   // MeasureItem answers the same
    EXPECT_EQ(markers.GetItemHeight(), h);
}

TEST_F(ChooserTest, DrawsTheSwatchAndTheMarkerBitmap) {
    const Size size{120, 16};
    colors.renderItem(9, ods::Selected, size, [&](Dc& dc) {   // "255 000 000 Red"
        EXPECT_EQ(dc.getPixel({0, 0}), sysColor(SysColor::Highlight));
        EXPECT_EQ(dc.getPixel({2, 5}), rgb(0, 0, 0));           // the black frame at rc.left
        EXPECT_EQ(dc.getPixel({14, 7}), rgb(255, 0, 0));        // inside the 24-pixel swatch
        // The swatch covers x = 2 to 25, so x = 27 is already past it.
        EXPECT_NE(dc.getPixel({2 + 24 + 1, 7}), rgb(255, 0, 0));
    });
    markers.renderItem(0, 0, size, [&](Dc& dc) {   // "141 Diamond", 7 x 7, centre at rc.left + 6
        // The centre is (8, 8), so seven pixels span 5 to 11 each way: cx - 3 is the left tip and
        // cx + 4 the first column outside.
        const int cx = 2 + 6, cy = 16 / 2;
        EXPECT_EQ(dc.getPixel({cx, cy}), rgb(0, 0, 0));
        EXPECT_EQ(dc.getPixel({cx - 3, cy}), rgb(0, 0, 0));
        EXPECT_EQ(dc.getPixel({cx - 3, cy - 3}), rgb(255, 255, 255));   // the bitmap's own white corner
        EXPECT_EQ(dc.getPixel({cx + 4, cy}), sysColor(SysColor::Window));
    });
}

TEST(LineWndTest, BarWidthFollowsValueAndMaximum) {
    const Rect inner(1, 1, 101, 9);   // 100 pixels wide
    struct Case {
        int value, maximum, right;
    };
    // The third number is the bar's right edge, starting from inner.left = 1: 20 of 40 gives 1 +
    // 100 * 20 / 40 = 51. A maximum of zero must also yield an edge, at most one pixel in.
    for (const Case& c : {Case{20, 40, 51}, Case{0, 40, 1}, Case{1, 40, 5}, Case{40, 40, 101}, Case{0, 0, 1},
                          Case{1, 0, 2}, Case{2, 0, 2}, Case{3, 0, 1}}) {
        EXPECT_EQ(CLineWnd::BarRight(inner, c.value, c.maximum), c.right) << c.value << "/" << c.maximum;
    }
}

TEST(LineWndTest, PaintsTheBarInItsColour) {
    Window parent;
    ASSERT_TRUE(parent.create(nullptr, Rect(0, 0, 200, 40), 0));
    CLineWnd bar;
    bar.m_nMax = 40;
    bar.m_nValue = 20;
    // With a one-pixel border the 102-pixel window leaves the 100 pixels of the table above, so 20
    // of 40 again ends at 51.
    ASSERT_TRUE(bar.create(&parent, Rect(0, 0, 102, 10)));
    bar.updateNow();
    // A COLORREF keeps blue in its high byte, so this is pure blue. The right edge is exclusive:
    // 50 is the last painted column.
    EXPECT_EQ(bar.pixel({1, 5}), COLORREF(0xFF0000));
    EXPECT_EQ(bar.pixel({50, 5}), COLORREF(0xFF0000));
    EXPECT_NE(bar.pixel({51, 5}), COLORREF(0xFF0000));
    EXPECT_NE(bar.pixel({0, 5}), COLORREF(0xFF0000));
}

} // namespace
