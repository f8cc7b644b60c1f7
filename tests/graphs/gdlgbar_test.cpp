#include <gtest/gtest.h>

#include <QWidget>

#include "common/textctrl.h"
#include "graphs/gdlgbar.h"
#include "platform/ui/frame.h"
#include "platform/ui/loop.h"

namespace {

LOGFONT Font() {
    LOGFONT lf;
    MakeLogFont(&lf, -11, 400, "MS Sans Serif");
    return lf;
}

} // namespace

TEST(GraphDlgBar, OneCurveHasNoFrameChoiceAndThePanelStartsBelowTheTop) {
    CGraphDlgBar bar;
    bar.SetReadoutLayout(Font(), {1}, 1, 2, 1);
    EXPECT_FALSE(bar.m_bComboShown);
    bar.m_Data.xCaption = "Frequency";
    const auto rows = bar.LayoutRows(plat::Rect(0, 0, 110, 400), 16);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().y, 5);
    // Caption, separator, then two rows and a separator per data set.
    EXPECT_EQ(rows.size(), 2u + 2 * 3);
    EXPECT_EQ(rows[2].dataSet, 0);
    EXPECT_EQ(rows[5].dataSet, 1);
}

TEST(GraphDlgBar, TheFrameChoiceOffersTheVisibleCurvesAndKeepsTheNearest) {
    CGraphDlgBar bar;
    bar.m_nCurrentCurve = 2;
    // Curves 0 and 2 hidden: entries 1 and 3; 2 moves to the first of the two.
    bar.SetReadoutLayout(Font(), {0, 1, 0, 1}, 1, 1, 4);
    EXPECT_EQ(bar.m_ComboMap, (std::vector<int>{1, 3}));
    EXPECT_EQ(bar.m_nCurrentCurve, 1);
    EXPECT_TRUE(bar.m_bComboShown);
    EXPECT_EQ(bar.LayoutRows(plat::Rect(0, 0, 110, 400), 16).front().y, 5 + 26);
    // Nothing visible: no choice and an empty panel.
    bar.SetReadoutLayout(Font(), {0, 0, 0, 0}, 1, 1, 4);
    EXPECT_FALSE(bar.m_bComboShown);
    EXPECT_EQ(bar.m_nCursorMode, 0);
    for (const auto& r : bar.LayoutRows(plat::Rect(0, 0, 110, 400), 16)) EXPECT_EQ(r.kind, CGraphDlgBar::Row::Separator);
}

TEST(GraphDlgBar, BandSelectionShowsOnlyThePositionsAndASmallBarCutsTheRows) {
    CGraphDlgBar bar;
    bar.SetReadoutLayout(Font(), {1}, 7, 2, 1);
    const auto rows = bar.LayoutRows(plat::Rect(0, 0, 110, 400), 16);
    int text = 0;
    for (const auto& r : rows) text += r.kind == CGraphDlgBar::Row::Text;
    EXPECT_EQ(text, 4);   // caption, 1:, 2:, delta
    bar.SetReadoutLayout(Font(), {1}, 6, 3, 1);
    const auto all = bar.LayoutRows(plat::Rect(0, 0, 110, 1000), 16);
    const auto cut = bar.LayoutRows(plat::Rect(0, 0, 110, 120), 16);
    EXPECT_LT(cut.size(), all.size());
    for (const auto& r : cut) EXPECT_LE(r.y, 120 - 4 - 16);
}

// The frame combo's window is the closed box: the caption and the values
// below it stay clear; its list drops down to the template's 68 dialog units.
TEST(GraphDlgBar, TheFrameComboCoversNoRowOfThePanel) {
    plat::ensureGuiApplication();
    auto* frame = new plat::FrameWindow;
    ASSERT_TRUE(frame->createFrame("frame", plat::Rect(0, 0, 500, 400)));
    CGraphDlgBar bar;
    ASSERT_TRUE(bar.Create(*frame));
    frame->show(true);
    bar.SetReadoutLayout(Font(), {1, 1, 1, 1}, 6, 1, 4);
    plat::pumpEvents();
    ASSERT_TRUE(bar.m_wndFrame.widget()->isVisible());
    const QRect combo = bar.m_wndFrame.widget()->geometry();
    const int firstRow = bar.LayoutRows(bar.clientRect(), 16).front().y;
    EXPECT_EQ(combo.top(), 5);
    EXPECT_LT(combo.bottom(), firstRow);
    EXPECT_LT(bar.m_wndFrame.windowRect().bottom, firstRow);
    EXPECT_EQ(bar.m_wndFrame.listHeight(), 110 - combo.height());
    bar.destroy();
    frame->destroy();
}
