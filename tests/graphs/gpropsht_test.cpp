// The "Analyzer Properties" sheet driven as a user would: the Data page per
// data set, colours that are not among the sixteen, Apply on each page, the
// Ranges page's log scaling, rounding and second axis, and what the view
// takes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "graphs/gpropsht.h"
#include "graphs/graph_dialogs.h"
#include "graphs/graph_ids.h"
#include "graphs/support/test_graph.h"
#include "platform/ui/fontdlg.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/real_widgets.h"
#include "support/tab_clicks.h"

namespace {

struct SheetFixture : ::testing::Test {
    TestGraph view{2};
    int applied4 = 0, applied0 = 0;

    void SetUp() override {
        view.SetDefaults(0, 100, {{0, 10}, {-180, 180}});
        view.Seed();
        view.AddDataSet(0, {LinearCurve(101, 0, 1, [](float x) { return x / 10; })}, 0, 0x0000FF, "Vib");
        view.AddDataSet(1, {LinearCurve(101, 0, 1, [](float) { return 0.0f; })}, 1, 0x123456, "Phase");
    }
    void TearDown() override { CKestApp::SetRegString("Graph View", nullptr, nullptr, true); }

    // Runs the sheet on `page` and lets `act` work the shown sheet; OK or Cancel.
    void Run(int page, int dataSet, const std::function<int(CGraphPropSheet&)>& act) {
        plat::ModalScript script;
        script.answerDialog(IDD_GRAPH_PROPERTIES,
                            [&](plat::Window& w) { return act(dynamic_cast<CGraphPropSheet&>(w)); });
        view.ShowProperties(page, dataSet);
        EXPECT_TRUE(script.ok());
    }
};

plat::ComboBox& Combo(plat::Dialog& page, int id) { return *page.itemAs<plat::ComboBox>(id); }
plat::Button& Check(plat::Dialog& page, int id) { return *page.itemAs<plat::Button>(id); }

} // namespace

TEST_F(SheetFixture, DataPageKeepsEachSetsChoiceUntilOk) {
    Run(CGraphView::kPageData, 0, [](CGraphPropSheet& sheet) {
        CDataPage& page = sheet.m_DataPage;
        EXPECT_TRUE(Combo(page, IDC_DATASET).isEnabled());   // two data sets
        EXPECT_EQ(Combo(page, IDC_DATASET).getCount(), 2);
        EXPECT_EQ(page.itemText(IDC_DATASET_COUNT), "2");
        Combo(page, IDC_DATASET_STYLE).chooseIndex(6);
        Combo(page, IDC_DATASET_COLOR).chooseIndex(10);       // Lime
        Combo(page, IDC_DATASET_MARKER).chooseIndex(2);       // 145 Square
        EXPECT_TRUE(page.isModified());
        Combo(page, IDC_DATASET).chooseIndex(1);
        EXPECT_EQ(Combo(page, IDC_DATASET_STYLE).getCurSel(), 1);   // set 1's own values shown
        Combo(page, IDC_DATASET_STYLE).chooseIndex(3);
        return plat::id::Ok;
    });
    EXPECT_EQ(view.owned[0]->m_nStyle, 6);
    EXPECT_EQ(view.owned[0]->m_crColor, plat::rgb(0, 255, 0));
    EXPECT_EQ(view.owned[0]->m_nShape, 145);
    EXPECT_EQ(view.owned[1]->m_nStyle, 3);
    EXPECT_EQ(view.owned[1]->m_crColor, 0x123456u);   // never chosen: kept although not one of the sixteen
}

TEST_F(SheetFixture, OneDataSetDisablesTheChooser) {
    view.m_DataSets[1].clear();
    Run(CGraphView::kPageData, 0, [](CGraphPropSheet& sheet) {
        EXPECT_FALSE(Combo(sheet.m_DataPage, IDC_DATASET).isEnabled());
        return plat::id::Cancel;
    });
}

TEST_F(SheetFixture, AColourOutsideTheSixteenSurvivesLeavingTheCombo) {
    Run(CGraphView::kPageData, 1, [](CGraphPropSheet& sheet) {
        CDataPage& page = sheet.m_DataPage;
        EXPECT_EQ(Combo(page, IDC_DATASET_COLOR).getCurSel(), 0);   // shown as Black
        Combo(page, IDC_DATASET_COLOR).setFocus();
        Combo(page, IDC_DATASET_STYLE).setFocus();                 // focus moves on
        EXPECT_FALSE(page.isModified());
        return plat::id::Ok;
    });
    EXPECT_EQ(view.owned[1]->m_crColor, 0x123456u);
}

TEST_F(SheetFixture, ApplyOnEachPage) {
    Run(CGraphView::kPageRanges, 0, [&](CGraphPropSheet& sheet) {
        CRangePage& ranges = sheet.m_RangePage;
        EXPECT_EQ(sheet.activePage(), &ranges);
        // A text that is no number blocks Apply: nothing reaches the view.
        ranges.setItemText(IDC_Y_MAX, "abc");
        ranges.setModified(true);
        {
            plat::ModalScript inner;
            inner.answerMessage(plat::id::Ok);
            sheet.pressButton(plat::PropertySheet::kApplyNow);
            EXPECT_EQ(inner.asked().size(), 1u);
        }
        EXPECT_TRUE(view.m_XAxis.Current().m_fMax == 100.0f);
        // wParam 4: the sheet shows the ranges as the view applied them (the
        // plain view takes no typed ranges, so the X edit shows 100 again).
        ranges.setItemText(IDC_Y_MAX, "7");
        ranges.setItemText(IDC_X_MAX, "55");
        sheet.pressButton(plat::PropertySheet::kApplyNow);
        EXPECT_EQ(ranges.itemText(IDC_X_MAX), "100");
        // The General page sends 0.
        sheet.setActivePage(&sheet.m_GeneralPage);
        Check(sheet.m_GeneralPage, IDC_TITLE_SHOW).click();
        sheet.m_GeneralPage.setItemText(IDC_TITLE_TEXT, "Applied");
        sheet.pressButton(plat::PropertySheet::kApplyNow);
        EXPECT_TRUE(view.m_bShowTitle);
        EXPECT_EQ(view.m_strTitle, "Applied");
        EXPECT_FALSE(sheet.m_GeneralPage.isModified());   // applied: Apply is disabled again
        return plat::id::Cancel;
    });
    EXPECT_EQ(view.m_strTitle, "Applied");   // Cancel keeps what Apply applied
    EXPECT_EQ(CKestApp::GetRegString("Graph View", "Title", "", true), "Applied");
}

// After an Apply on the Ranges page the sheet shows the values as applied;
// the data set the Data page shows stays the one the user chose, so what is
// chosen next goes to that set (set 1 here) and not to set 0.
TEST_F(SheetFixture, DataPageChoicesAfterARangesApplyGoToTheShownSet) {
    struct Case {
        const char* name;
        int combo, index;
        std::function<bool(const CLineView&)> chosen;
    };
    const Case cases[] = {
        {"style", IDC_DATASET_STYLE, 6, [](const CLineView& s) { return s.m_nStyle == 6; }},   // Thin Bars
        {"colour", IDC_DATASET_COLOR, 10, [](const CLineView& s) { return s.m_crColor == plat::rgb(0, 255, 0); }},
        {"marker", IDC_DATASET_MARKER, 2, [](const CLineView& s) { return s.m_nShape == 145; }},
    };
    for (const Case& c : cases) {
        const CLineView before = *view.owned[0];
        Run(CGraphView::kPageData, 0, [&](CGraphPropSheet& sheet) {
            CDataPage& data = sheet.m_DataPage;
            Combo(data, IDC_DATASET).chooseIndex(1);
            sheet.setActivePage(&sheet.m_RangePage);
            sheet.m_RangePage.itemAs<plat::Edit>(IDC_Y_MAX)->setWindowText("7");   // a change enables Apply
            plat::pumpEvents();
            EXPECT_TRUE(sheet.isButtonEnabled(plat::PropertySheet::kApplyNow)) << c.name;
            sheet.pressButton(plat::PropertySheet::kApplyNow);
            sheet.setActivePage(&data);
            EXPECT_EQ(Combo(data, IDC_DATASET).getCurSel(), 1) << c.name;
            Combo(data, c.combo).chooseIndex(c.index);
            return plat::id::Ok;
        });
        EXPECT_TRUE(c.chosen(*view.owned[1])) << c.name;
        EXPECT_EQ(view.owned[0]->m_nStyle, before.m_nStyle) << c.name;
        EXPECT_EQ(view.owned[0]->m_crColor, before.m_crColor) << c.name;
        EXPECT_EQ(view.owned[0]->m_nShape, before.m_nShape) << c.name;
    }
}

TEST_F(SheetFixture, LogScalingRoundingAndTheSecondAxis) {
    // A shown (modeless) sheet, so that the visibility of its controls counts.
    auto shown = [&](const std::function<void(CRangePage&)>& check) {
        CGraphPropSheet sheet("Analyzer Properties", nullptr, 2, 7, &view);
        view.m_pPropSheet = &sheet;
        view.InitPropSheet(0);
        ASSERT_TRUE(sheet.createModeless(nullptr, true));
        sheet.m_RangePage.show(true);   // the page's own flag: its controls count as visible
        check(sheet.m_RangePage);
        sheet.destroy();
        view.m_pPropSheet = nullptr;
    };
    shown([](CRangePage& page) {
        EXPECT_EQ(page.m_nSecondAxis, 2);   // two panes: "Top" / "Bottom"
        EXPECT_TRUE(page.item(IDC_Y_MAX)->isVisible());
        EXPECT_TRUE(page.item(IDC_SECOND_Y_MAX)->isVisible());
        for (int id : {IDC_SECOND_HEAD_1, IDC_SECOND_HEAD_2, IDC_SECOND_Y_MAX, IDC_SECOND_Y_MIN})
            EXPECT_TRUE(page.item(id)->widget()->isVisible()) << id;
        EXPECT_EQ(page.itemText(IDC_SECOND_HEAD_1), "Top");
        EXPECT_EQ(page.itemText(IDC_SECOND_Y_MIN), "-180");
        EXPECT_TRUE(page.item(IDC_LOG_SCALING)->isVisible());
        EXPECT_TRUE(page.item(IDC_ROUND_VALUES)->isEnabled());
        Check(page, IDC_LOG_SCALING).click();
        EXPECT_FALSE(page.item(IDC_ROUND_VALUES)->isEnabled());
        Check(page, IDC_LOG_SCALING).click();
        EXPECT_TRUE(page.item(IDC_ROUND_VALUES)->isEnabled());
        page.EnableLogScaling(false);
        EXPECT_FALSE(page.item(IDC_LOG_SCALING)->isVisible());
    });
    view.SetPaneCount(1);
    shown([](CRangePage& page) {
        EXPECT_TRUE(page.item(IDC_Y_MAX)->isVisible());
        EXPECT_FALSE(page.item(IDC_SECOND_Y_MAX)->isVisible());
        EXPECT_FALSE(page.item(IDC_SECOND_HEAD_1)->isVisible());
        // As the screen shows it: one column of Y values and no headings.
        EXPECT_TRUE(page.item(IDC_Y_MAX)->widget()->isVisible());
        for (int id : {IDC_SECOND_HEAD_1, IDC_SECOND_HEAD_2, IDC_SECOND_Y_MAX, IDC_SECOND_Y_MIN})
            EXPECT_FALSE(page.item(id)->widget()->isVisible()) << id;
    });
}

TEST(GraphPropSheet, LeftRightHeadingsAndShortStyleLists) {
    CGraphPropSheet sheet("Analyzer Properties", nullptr, 0, 5, nullptr);
    EXPECT_EQ(sheet.pageCount(), 2);
    sheet.m_RangePage.m_nSecondAxis = 1;
    sheet.m_DataPage.m_Names = {"A"};
    sheet.m_DataPage.m_StyleNames = {"Solid Line", "Dotted Line", "Markers"};
    sheet.m_DataPage.m_Styles = {2};
    sheet.m_DataPage.m_Markers = {141};
    sheet.m_DataPage.m_Colors = {0};
    plat::ModalScript script;
    script.answerDialog(IDD_GRAPH_PROPERTIES, [](plat::Window& w) {
        auto& s = dynamic_cast<CGraphPropSheet&>(w);
        EXPECT_EQ(Combo(s.m_DataPage, IDC_DATASET_STYLE).getCount(), 3);
        EXPECT_EQ(Combo(s.m_DataPage, IDC_DATASET_STYLE).getCurSel(), 2);
        s.setActivePage(&s.m_RangePage);
        EXPECT_EQ(s.m_RangePage.itemText(IDC_SECOND_HEAD_1), "Left");
        EXPECT_EQ(s.m_RangePage.itemText(IDC_SECOND_HEAD_2), "Right");
        return plat::id::Cancel;
    });
    sheet.doModal();
    EXPECT_TRUE(script.ok());
}

TEST_F(SheetFixture, SwitchingLogScalingResetsTheZoomsColoursDoNot) {
    ASSERT_TRUE(view.ZoomX(10, 60));
    Run(CGraphView::kPageData, 0, [](CGraphPropSheet& sheet) {
        Combo(sheet.m_DataPage, IDC_DATASET_COLOR).chooseIndex(9);
        return plat::id::Ok;
    });
    EXPECT_EQ(view.XHistory().size(), 2u);
    Run(CGraphView::kPageRanges, 0, [](CGraphPropSheet& sheet) {
        Check(sheet.m_RangePage, IDC_LOG_SCALING).click();
        return plat::id::Ok;
    });
    EXPECT_EQ(view.XHistory().size(), 1u);
    EXPECT_EQ(view.YHistories()[0].size(), 1u);
}

// The General page's title font goes through the font dialog: cancelled it
// changes nothing, chosen it gives the view its font and colour.
TEST_F(SheetFixture, TitleFontAndColourComeFromTheFontDialog) {
    const std::string faceBefore = view.m_lfTitle.face();
    Run(CGraphView::kPageGeneral, 0, [&](CGraphPropSheet& sheet) {
        CGeneralPage& general = sheet.m_GeneralPage;
        {
            plat::ModalScript inner;
            inner.answerDialog(plat::kFontDialogId, [](plat::Window&) { return plat::id::Cancel; });
            Check(general, IDC_TITLE_FONT).click();
            EXPECT_TRUE(inner.ok());
        }
        EXPECT_FALSE(general.isModified());
        {
            plat::ModalScript inner;
            inner.answerDialog(plat::kFontDialogId, [&](plat::Window& w) {
                auto& dlg = dynamic_cast<plat::FontDialog&>(w);
                EXPECT_EQ(dlg.font.face(), faceBefore);
                auto* faces = dlg.itemAs<plat::ComboBox>(plat::FontDialog::kFace);
                faces->chooseIndex(faces->findStringExact(-1, "DejaVu Serif"));
                dlg.itemAs<plat::ComboBox>(plat::FontDialog::kStyle)->chooseIndex(2);   // Bold
                dlg.itemAs<plat::ComboBox>(plat::FontDialog::kColour)->chooseIndex(4);  // Navy
                return plat::id::Ok;
            });
            Check(general, IDC_TITLE_FONT).click();
            EXPECT_TRUE(inner.ok());
        }
        EXPECT_TRUE(general.isModified());
        return plat::id::Ok;
    });
    EXPECT_EQ(view.m_lfTitle.face(), "DejaVu Serif");
    EXPECT_EQ(view.m_lfTitle.weight, 700);
    EXPECT_EQ(view.m_crTitle, plat::rgb(0, 0, 128));
}

// "-" in an axis limit is no number: every check the user asks for says so
// again (Apply, another tab, OK), with the field keeping the focus and the
// page staying active; mended, the value applies.
TEST_F(SheetFixture, AWrongLimitIsToldAtApplyAtAnotherTabAndAtOk) {
    int messagesBefore = -1;
    std::vector<std::pair<std::string, int>> told;
    plat::ModalScript script;
    script.answerDialog(IDD_GRAPH_PROPERTIES, [&](plat::Window& w) {
        auto& sheet = dynamic_cast<CGraphPropSheet&>(w);
        CRangePage& page = sheet.m_RangePage;
        EXPECT_TRUE(ActivateForReal(sheet));
        EXPECT_EQ(sheet.activePage(), &page);
        auto* limit = qobject_cast<QLineEdit*>(page.item(IDC_Y_MAX)->inner());
        EXPECT_NE(limit, nullptr);
        if (!limit) return plat::id::Cancel;
        QTest::mouseClick(limit, Qt::LeftButton);
        limit->selectAll();
        QTest::keyClick(limit, Qt::Key_Minus);
        plat::pumpEvents();
        EXPECT_EQ(limit->text(), "-");
        const auto messages = [&] {
            return int(std::count_if(script.asked().begin(), script.asked().end(),
                                     [](const auto& a) { return a.kind == plat::ModalScript::Kind::MessageBox; }));
        };
        messagesBefore = messages();
        QTabBar* tabs = FindWidget<QTabBar>(sheet);
        const std::vector<std::pair<std::string, std::function<void()>>> checks = {
            {"Apply", [&] { QTest::mouseClick(FindWidget<QPushButton>(sheet, "&Apply"), Qt::LeftButton); }},
            {"another tab", [&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center()); }},
            {"OK", [&] { QTest::mouseClick(FindWidget<QPushButton>(sheet, "OK"), Qt::LeftButton); }},
            {"Apply again", [&] { QTest::mouseClick(FindWidget<QPushButton>(sheet, "&Apply"), Qt::LeftButton); }},
        };
        for (const auto& [what, check] : checks) {
            const int before = messages();
            check();
            plat::pumpEvents();
            told.emplace_back(what, messages() - before);
            EXPECT_EQ(sheet.activePage(), &page) << what;
            EXPECT_EQ(tabs->currentIndex(), sheet.activeIndex()) << what;
            EXPECT_EQ(QApplication::focusWidget(), limit) << what;
            EXPECT_FALSE(sheet.ended()) << what;
        }
        // Mended: Apply takes it, silently (the view rounds 7 up to 10).
        limit->selectAll();
        QTest::keyClicks(limit, "7");
        QTest::mouseClick(FindWidget<QPushButton>(sheet, "&Apply"), Qt::LeftButton);
        plat::pumpEvents();
        EXPECT_FLOAT_EQ(page.m_fYMax, 10.0f);
        EXPECT_EQ(messages(), messagesBefore + 4);
        return plat::id::Cancel;
    });
    for (int i = 0; i < 4; ++i) script.answerMessage(plat::id::Ok, plat::IDS_PARSE_REAL);
    view.ShowProperties(CGraphView::kPageRanges, 0);
    EXPECT_EQ(messagesBefore, 0);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, int>>{{"Apply", 1}, {"another tab", 1}, {"OK", 1}, {"Apply again", 1}}));
    EXPECT_TRUE(script.ok());
}

// The sheet opens at the size of its largest page and keeps it over real
// clicks on every tab.
TEST_F(SheetFixture, KeepsItsSizeOverClicksOnEveryTab) {
    std::vector<QSize> sizes;
    int pages = 0;
    Run(CGraphView::kPageData, 0, [&](CGraphPropSheet& sheet) {
        EXPECT_TRUE(ActivateForReal(sheet));
        pages = sheet.pageCount();
        sizes = SizesOverTabClicks(sheet);
        return plat::id::Cancel;
    });
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(sizes.size(), 2u * pages);
    for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], sizes[0]) << "click " << i;
}
