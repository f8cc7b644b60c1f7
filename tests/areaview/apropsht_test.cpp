// The presentation sheet and its pages with the view: which pages and where
// it opens, the values going to the pages and back (rotation, size, tilt,
// colours), Apply at once from the 3D Mesh and Isolines pages, Auto Range,
// the page checks (including the refused empty range), Cancel after Apply;
// and the view's mesh orientation, frame stepping and free phase.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "app/tavdoc.h"
#include "areaview/animadlg.h"
#include "areaview/apropsht.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "platform/system/clock.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/real_widgets.h"
#include "support/tab_clicks.h"

namespace {

TEST(AreaSheet, PagesByMaskInTheirOrder) {
    CAreaPropSheet a("Presentation Properties", nullptr, 1, 0x5);
    ASSERT_EQ(a.pageCount(), 2);
    EXPECT_EQ(a.page(0), &a.m_GeneralPage);
    EXPECT_EQ(a.page(1), &a.m_MeshPage);
    CAreaPropSheet b("Presentation Properties", nullptr, 3, 0xF);
    ASSERT_EQ(b.pageCount(), 4);
    EXPECT_EQ(b.page(1), &b.m_RangePage);
    EXPECT_EQ(b.page(3), &b.m_IsoPage);
}

// As the sheet shows them: the Isolines page's one row stands at the top of
// the page, its spin as tall as its edit, as on the 3D Mesh page.
TEST(AreaSheet, TheIsolinesRowStandsAtTheTopWithItsSpinAsTallAsItsEdit) {
    constexpr int kRotation = 1090, kRotationSpin = 1091, kIsolines = 1187, kIsolinesSpin = 1048;
    CAreaPropSheet sheet("Presentation Properties", nullptr, 0, 0xC);
    sheet.m_IsoPage.m_nIsolines = 10;
    plat::ModalScript script;   // any message would be a failure
    ASSERT_TRUE(sheet.createModeless(nullptr, true));
    ASSERT_TRUE(sheet.setActivePage(&sheet.m_IsoPage));
    plat::pumpEvents();
    const QRect edit = sheet.m_IsoPage.item(kIsolines)->widget()->geometry();
    const QRect spin = sheet.m_IsoPage.item(kIsolinesSpin)->widget()->geometry();
    ASSERT_TRUE(sheet.m_IsoPage.item(kIsolinesSpin)->widget()->isVisible());
    EXPECT_EQ(edit.height(), sheet.m_IsoPage.item(kIsolines)->inner()->sizeHint().height());   // one line
    EXPECT_EQ(spin.top(), edit.top());
    EXPECT_EQ(spin.height(), edit.height());
    EXPECT_EQ(edit.top(), sheet.m_IsoPage.widget()->layout()->contentsMargins().top());
    EXPECT_GT(sheet.m_IsoPage.widget()->height(), 4 * edit.height());
    ASSERT_TRUE(sheet.setActivePage(&sheet.m_MeshPage));
    plat::pumpEvents();
    const QRect rotation = sheet.m_MeshPage.item(kRotation)->widget()->geometry();
    const QRect rotationSpin = sheet.m_MeshPage.item(kRotationSpin)->widget()->geometry();
    EXPECT_EQ(rotationSpin.top(), rotation.top());
    EXPECT_EQ(rotationSpin.height(), rotation.height());
    EXPECT_TRUE(script.ok());
    sheet.destroy();
}

struct Sheet : ::testing::Test {
    CColorPalettes palettes;
    CTavDoc doc;
    CTavMDIChildWnd frame;
    CTavView* view = nullptr;
    Sheet() {
        palettes.BuildPalettes();
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        doc.m_Grid.SetGrid(3, 3);
        for (int i = 0; i < 9; ++i) doc.m_Grid.SetStatus(i, 0x19);
        doc.m_Adc.m_nFrames = 0;
        view = new CTavView(&palettes);
        frame.Connect(&doc, view);
        view->Connect(&doc, &frame);
        EXPECT_TRUE(view->create(nullptr, plat::Rect(0, 0, 320, 240), 0));
    }
    ~Sheet() override { view->destroy(); }
    static CAreaPropSheet& Of(plat::Window& w) { return dynamic_cast<CAreaPropSheet&>(w); }
    // As the user types into an edit: the change notifies the page.
    static void Type(plat::Dialog& page, int id, const char* text) {
        page.itemAs<plat::Edit>(id)->setWindowText(text);
        plat::pumpEvents();
    }
};

TEST_F(Sheet, OpensOnTheRememberedPageAndRoundTripsTheMeshValues) {
    view->m_Rotation = CAngle(0x1555);   // 30 degrees
    view->m_dMeshSize = 1.5;
    view->m_dTilt = 37.0;
    int opened = -1;
    {
        plat::ModalScript script;
        script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
            CAreaPropSheet& s = Of(w);
            opened = s.activeIndex();
            EXPECT_EQ(s.m_MeshPage.itemText(1090), "30");
            EXPECT_EQ(s.m_MeshPage.itemText(1020), "150");
            EXPECT_EQ(s.m_MeshPage.itemText(1019), "37");
            Type(s.m_MeshPage, 1090, "45");   // the page applies at once
            EXPECT_EQ(view->m_Rotation.GetUnits(), 8192);
            return plat::id::Ok;
        });
        view->OpenPresentationProperties(4);
        EXPECT_TRUE(script.ok());
    }
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(view->m_Rotation.GetUnits(), 8192);
    EXPECT_DOUBLE_EQ(view->m_dMeshSize, 1.5);
    EXPECT_DOUBLE_EQ(view->m_dTilt, 37.0);
    EXPECT_EQ(view->m_nFirstPage, 4);
    EXPECT_EQ(CKestApp::GetRegInt("Area View", "Mesh Rot", 0, true), 45);
    // Opened again with the remembered page: the 3D Mesh page, showing 45.
    plat::ModalScript script;
    script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
        EXPECT_EQ(Of(w).activeIndex(), 2);
        EXPECT_EQ(Of(w).m_MeshPage.itemText(1090), "45");
        return plat::id::Cancel;
    });
    view->OpenPresentationProperties(view->m_nFirstPage);
    EXPECT_TRUE(script.ok());
}

TEST_F(Sheet, FirstOpeningIsGeneralAndAFlagOutsideTheMaskOpensNothing) {
    EXPECT_EQ(view->m_nFirstPage, 1);
    plat::ModalScript script;
    view->OpenPresentationProperties(16);
    EXPECT_TRUE(script.asked().empty());
    script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
        EXPECT_EQ(Of(w).activeIndex(), 0);
        return plat::id::Cancel;
    });
    view->OpenPresentationProperties(view->m_nFirstPage);
    EXPECT_TRUE(script.ok());
}

TEST_F(Sheet, GeneralAndRangesTakeEffectOnOkAndCancelKeepsAnEarlierApply) {
    view->m_nViewMode = 1;
    view->m_fMax = 1.0f;
    view->m_fMin = 0.0f;
    view->m_nTransparency = 2;
    plat::ModalScript script;
    script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
        CAreaPropSheet& s = Of(w);
        CAreaGeneralPage& g = s.m_GeneralPage;
        EXPECT_TRUE(g.item(1040)->isEnabled());   // colour map: transparency offered
        g.itemAs<plat::ComboBox>(1039)->chooseIndex(0);   // 3D Mesh
        EXPECT_FALSE(g.item(1040)->isEnabled());
        EXPECT_EQ(g.m_nTransparency, 2);                   // kept
        EXPECT_TRUE(g.isModified());
        EXPECT_EQ(view->m_nViewMode, 1);                   // not before Apply
        s.pressButton(plat::PropertySheet::kApplyNow);
        EXPECT_EQ(view->m_nViewMode, 0);
        s.setActivePage(1);
        Type(s.m_RangePage, 1041, "-2");
        return plat::id::Cancel;
    });
    view->OpenPresentationProperties(1);
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(view->m_nViewMode, 0);        // the Apply stays
    EXPECT_FLOAT_EQ(view->m_fMin, 0.0f);    // the cancelled edit does not
}

TEST_F(Sheet, TheGaugeIsBroughtUpToDateOnlyWhenTheRangeChanged) {
    frame.m_Signal.m_nDomain = CODE_FFT;
    frame.m_Signal.m_nChannel = 1;
    frame.m_Signal.m_nSignal = CODE_VELOCITY;
    frame.m_Signal.m_nDisplay = CODE_MAGNITUDE;
    view->m_nQuantity = CODE_MAGNITUDE;
    view->m_fMax = 1.0f;
    view->m_fMin = 0.0f;
    const CUnitStr marker(CUnitStr::kDecibelA);
    for (const bool change : {false, true}) {
        view->GetGauge().SetUnit(marker);
        plat::ModalScript script;
        script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
            if (change) Type(Of(w).m_RangePage, 1041, "-0.5");   // only Min
            return plat::id::Ok;
        });
        view->OpenPresentationProperties(2);
        EXPECT_EQ(view->GetGauge().GetUnit() == marker, !change) << change;
    }
    EXPECT_FLOAT_EQ(view->m_fMin, -0.5f);
    EXPECT_EQ(view->GetGauge().GetUnit(), frame.m_Signal.GetUnitText());
}

TEST_F(Sheet, BackgroundColourMarksThePageOnlyWhenItChanges) {
    view->m_BkColor = plat::rgb(192, 192, 192);
    plat::ModalScript script;
    script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
        CAreaGeneralPage& g = Of(w).m_GeneralPage;
        EXPECT_EQ(g.m_BackgroundCombo.getLBText(g.m_BackgroundCombo.getCurSel()), "192 192 192 Silver");
        g.m_BackgroundCombo.chooseIndex(8);   // Silver again
        EXPECT_FALSE(g.isModified());
        g.m_BackgroundCombo.chooseIndex(9);   // Red
        EXPECT_TRUE(g.isModified());
        return plat::id::Ok;
    });
    view->OpenPresentationProperties(1);
    EXPECT_EQ(view->m_BkColor, plat::rgb(255, 0, 0));
}

// The default background, the button-face colour, is none of the sixteen
// entries, so the combo shows its first entry, Black. Leaving the combo (or
// opening and closing its list) without a choice keeps the colour; choosing
// an entry, the shown Black included, takes it. Focus moves, keys and the
// list go through the real combo box of the shown sheet.
TEST_F(Sheet, ABackgroundNotInTheListStaysUntilAnEntryIsChosen) {
    const plat::ColorRef face = plat::sysColor(plat::SysColor::BtnFace);
    ASSERT_EQ(view->m_BkColor, face);
    struct Case {
        const char* name;
        std::function<void(QComboBox*)> act;   // with the combo focused
        plat::ColorRef result;
    };
    const Case cases[] = {
        {"focus in and out", [](QComboBox*) {}, face},
        {"list opened and closed", [](QComboBox* c) { c->showPopup(); c->hidePopup(); }, face},
        {"Down chooses Maroon", [](QComboBox* c) { QTest::keyClick(c, Qt::Key_Down); }, plat::rgb(128, 0, 0)},
        {"Black chosen in the list", [](QComboBox* c) {
             c->showPopup();
             QTest::keyClick(c->view(), Qt::Key_Return);
         }, plat::rgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        view->m_BkColor = face;
        plat::ModalScript script;
        script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
            CAreaGeneralPage& g = Of(w).m_GeneralPage;
            auto* combo = qobject_cast<QComboBox*>(g.m_BackgroundCombo.inner());
            QWidget* title = g.itemAs<plat::Edit>(1043)->inner();
            EXPECT_EQ(combo->currentIndex(), 0) << c.name;   // shown as Black
            w.show(true);   // on the screen and active, as the user has it
            combo->window()->activateWindow();
            plat::pumpEvents();
            combo->setFocus(Qt::TabFocusReason);
            plat::pumpEvents();
            c.act(combo);
            title->setFocus(Qt::TabFocusReason);   // the combo loses the focus
            plat::pumpEvents();
            EXPECT_EQ(g.isModified(), c.result != face) << c.name;
            EXPECT_EQ(g.m_crBackground, c.result) << c.name;
            return plat::id::Ok;
        });
        view->OpenPresentationProperties(1);
        EXPECT_TRUE(script.ok()) << c.name;
        EXPECT_EQ(view->m_BkColor, c.result) << c.name;
        EXPECT_EQ(CKestApp::GetRegInt("Area View", "BkColL", -1, true), int(plat::lowHalf(c.result))) << c.name;
    }
}

TEST_F(Sheet, AutoRangeFillsTheEditsAndTypingClearsIt) {
    view->m_fAutoMax = 1.4f;
    view->m_fAutoMin = -1.4f;
    view->m_fMax = 3.0f;
    view->m_fMin = 1.0f;
    view->m_bAutoRange = false;
    plat::ModalScript script;
    script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
        CAreaRangePage& r = Of(w).m_RangePage;
        r.itemAs<plat::Button>(1116)->click();
        EXPECT_EQ(r.itemText(1042), "1.4");
        EXPECT_EQ(r.itemText(1041), "-1.4");
        EXPECT_EQ(r.isItemChecked(1116), 1);   // the write-back does not clear it
        Type(r, 1042, "2");
        EXPECT_EQ(r.isItemChecked(1116), 0);
        return plat::id::Ok;
    });
    view->OpenPresentationProperties(2);
    EXPECT_TRUE(script.ok());
    EXPECT_FLOAT_EQ(view->m_fMax, 2.0f);
    EXPECT_FLOAT_EQ(view->m_fMin, -1.4f);
    EXPECT_FALSE(view->m_bAutoRange);
}

// The range is given in the base unit of the shown quantity, which the page
// names beside both values (the gauge shows it with a prefix).
TEST_F(Sheet, TheRangesPageNamesTheUnitOfItsValues) {
    struct Case { int code; const char* unit; } cases[] = {{4, "m/s"}, {8, "\xC2\xB0"}};
    for (const Case& c : cases) {
        view->GetGauge().SetUnit(CUnitStr(c.code));
        plat::ModalScript script;
        script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
            CAreaRangePage& r = Of(w).m_RangePage;
            EXPECT_EQ(r.itemText(2220), c.unit);
            EXPECT_EQ(r.itemText(2221), c.unit);
            return plat::id::Cancel;
        });
        view->OpenPresentationProperties(2);
        EXPECT_TRUE(script.ok());
    }
}

TEST_F(Sheet, ChecksRefuseOutOfRangeValuesAndAnEmptyRange) {
    struct Case { int flag, page, id; const char* text; bool ok; };
    const Case cases[] = {
        {4, 2, 1090, "120", false}, {4, 2, 1090, "90", true}, {4, 2, 1020, "1", true},
        {8, 3, 1187, "61", false},  {8, 3, 1187, "60", true},
        {2, 1, 1042, "0", false},   // Max = Min = 0
        {2, 1, 1042, "1e39", false},   // not a finite float
    };
    for (const Case& c : cases) {
        view->m_fMax = 1.0f;
        view->m_fMin = 0.0f;
        plat::ModalScript script;
        bool checked = false;
        script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
            plat::PropertyPage* page = Of(w).page(c.page);
            plat::Dialog::Silence quiet(*page);   // the value alone, no Apply on typing
            page->setItemText(c.id, c.text);
            checked = page->updateData(true);
            return plat::id::Cancel;
        });
        if (!c.ok) script.answerMessage(plat::id::Ok);
        view->OpenPresentationProperties(c.flag);
        EXPECT_EQ(checked, c.ok) << c.text;
        EXPECT_TRUE(script.ok()) << c.text;
    }
}

// Rotation emptied: "Please enter an integer." once. Each click that leaves
// the field for another control (a colour, another field, a spin, another
// tab, OK) tells it again, once, and the control clicked does not act on it:
// the focus stays in the field, the page stays, the sheet stays open. (Apply
// stays greyed, a click on it leaves nothing: the page applies every change
// itself.) A mended value applies, Cancel closes.
TEST_F(Sheet, AnEmptyRotationIsToldOnceAndKeepsTheFocusUntilMended) {
    plat::ModalScript script;
    std::vector<std::pair<std::string, int>> told;
    int messages = -1;
    bool endedBeforeCancel = true;
    const auto countMessages = [&] {
        return int(std::count_if(script.asked().begin(), script.asked().end(),
                                 [](const auto& a) { return a.kind == plat::ModalScript::Kind::MessageBox; }));
    };
    script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
        CAreaPropSheet& s = Of(w);
        CAreaMeshPage& page = s.m_MeshPage;
        EXPECT_TRUE(ActivateForReal(s));
        auto* rotation = qobject_cast<QLineEdit*>(page.item(1090)->inner());
        QTest::mouseClick(rotation, Qt::LeftButton);
        rotation->selectAll();
        QTest::keyClick(rotation, Qt::Key_Backspace);
        plat::pumpEvents();   // the page applies the change
        const auto circle = [](QWidget* radio) { return QPoint(6, radio->height() / 2); };
        QWidget* spin = page.item(1051)->inner() ? page.item(1051)->inner() : page.item(1051)->widget();
        const std::vector<std::pair<const char*, std::function<void()>>> clicks = {
            {"line colour", [&] { QTest::mouseClick(page.item(1186)->inner(), Qt::LeftButton, {}, circle(page.item(1186)->inner())); }},
            {"fill colour", [&] { QTest::mouseClick(page.item(1183)->inner(), Qt::LeftButton, {}, circle(page.item(1183)->inner())); }},
            {"tilt", [&] { QTest::mouseClick(page.item(1019)->inner(), Qt::LeftButton); }},
            {"tilt spin", [&] { QTest::mouseClick(spin, Qt::LeftButton, {}, {spin->width() / 2, 2}); }},
            {"another tab", [&] {
                 QTabBar* tabs = FindWidget<QTabBar>(s);
                 QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
             }},
            {"Apply", [&] { QTest::mouseClick(FindWidget<QPushButton>(s, "&Apply"), Qt::LeftButton); }},
            {"OK", [&] { QTest::mouseClick(FindWidget<QPushButton>(s, "OK"), Qt::LeftButton); }},
        };
        EXPECT_FALSE(FindWidget<QPushButton>(s, "&Apply")->isEnabled());
        for (const auto& [what, click] : clicks) {
            const int before = countMessages();
            click();
            plat::pumpEvents();
            told.emplace_back(what, countMessages() - before);
            EXPECT_EQ(plat::Window::focus(), page.item(1090)) << what;
            EXPECT_EQ(QApplication::focusWidget(), rotation) << what;
            EXPECT_EQ(s.activePage(), &page) << what;
        }
        EXPECT_FALSE(s.ended());
        messages = countMessages();
        // Mended, the value applies and the focus is free again.
        QTest::keyClicks(rotation, "5");
        plat::pumpEvents();
        EXPECT_EQ(view->m_Rotation.GetUnits(), 910);   // 5 degrees
        QTest::mouseClick(page.item(1019)->inner(), Qt::LeftButton);
        EXPECT_EQ(plat::Window::focus(), page.item(1019));
        endedBeforeCancel = s.ended();
        return plat::id::Cancel;
    });
    for (int i = 0; i < 7; ++i) script.answerMessage(plat::id::Ok, plat::IDS_PARSE_INT);
    view->OpenPresentationProperties(4);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, int>>{{"line colour", 1}, {"fill colour", 1}, {"tilt", 1},
                                                               {"tilt spin", 1}, {"another tab", 1}, {"Apply", 0},
                                                               {"OK", 1}}));
    EXPECT_EQ(messages, 7);   // the first, at the emptying, and one for each control clicked
    EXPECT_FALSE(endedBeforeCancel);
    EXPECT_TRUE(script.ok());
}

// The sheet opens at the size of its largest page and keeps it over real
// clicks on every tab.
TEST_F(Sheet, KeepsItsSizeOverClicksOnEveryTab) {
    plat::ModalScript script;
    std::vector<QSize> sizes;
    int pages = 0;
    script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
        EXPECT_TRUE(ActivateForReal(w));
        pages = Of(w).pageCount();
        sizes = SizesOverTabClicks(Of(w));
        return plat::id::Cancel;
    });
    view->OpenPresentationProperties(1);
    EXPECT_EQ(pages, 4);
    ASSERT_EQ(sizes.size(), 2u * pages);
    for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], sizes[0]) << "click " << i;
    EXPECT_TRUE(script.ok());
}

TEST_F(Sheet, TheIsolinesPageAppliesEachChange) {
    plat::ModalScript script;
    script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
        Type(Of(w).m_IsoPage, 1187, "12");
        EXPECT_EQ(view->m_nIsolines, 12);
        return plat::id::Cancel;
    });
    view->OpenPresentationProperties(8);
    EXPECT_EQ(view->m_nIsolines, 12);
}

// Holding a spin arrow: steps of one, after 2 seconds steps of 5.
TEST_F(Sheet, HoldingTheIsolinesSpinAcceleratesAfterTwoSeconds) {
    plat::Clock::setVirtual(true, plat::Clock::fromMs(5000));
    view->m_nIsolines = 5;
    plat::ModalScript script;
    script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
        auto* spin = Of(w).m_IsoPage.itemAs<plat::SpinButton>(1048);
        EXPECT_EQ(spin->accel().size(), 1u);
        spin->pressArrow(true);
        plat::pumpFor(plat::Clock::fromMs(1900));
        spin->releaseArrow();
        plat::pumpEvents();
        const int slow = view->m_nIsolines;   // steps of one: the press and one a tick
        EXPECT_GT(slow, 5 + 10);
        EXPECT_LE(slow, 5 + 16);
        spin->pressArrow(true);
        plat::pumpFor(plat::Clock::fromMs(2400));
        spin->releaseArrow();
        plat::pumpEvents();
        EXPECT_GE(view->m_nIsolines - slow, 1 + 15 + 5 * 3);
        return plat::id::Cancel;
    });
    view->OpenPresentationProperties(8);
    plat::Clock::setVirtual(false);
}

TEST_F(Sheet, AcquisitionModeOpensNoPresentationSheet) {
    CTavView::SetAcquisitionModeQuery([] { return true; });
    plat::ModalScript script;
    view->OpenPresentationProperties(1);
    EXPECT_TRUE(script.asked().empty());
    CTavView::SetAcquisitionModeQuery({});
}

TEST(AreaAnimaDlg, StartsOnAllFramesAndCancelChoosesNothing) {
    plat::ModalScript script;
    script.answerDialog(CAnimaDlg::IDD, [](plat::Window& w) {
        EXPECT_EQ(dynamic_cast<CAnimaDlg&>(w).isItemChecked(CAnimaDlg::IDC_ALL_FRAMES), 1);
        return plat::id::Cancel;
    });
    CAnimaDlg dlg;
    dlg.m_nMethod = 1;
    CAnimaDlg fresh;
    EXPECT_EQ(fresh.m_nMethod, 0);
    EXPECT_EQ(fresh.doModal(), plat::id::Cancel);
}

// ---- mesh orientation, stepping, free phase

TEST_F(Sheet, MeshRotationAndTiltAreLimitedAndUnchangedValuesRepaintNothing) {
    struct Case { u16 in, out; };
    for (const Case c : {Case{0xC000, 0}, Case{0x5000, 0x4000}, Case{0x1555, 0x1555}, Case{0x4000, 0x4000}}) {
        view->SetMeshRotation(CAngle(c.in));
        EXPECT_EQ(view->m_Rotation.GetUnits(), c.out) << c.in;
    }
    view->SetMeshTilt(-5);
    EXPECT_DOUBLE_EQ(view->m_dTilt, 0.0);
    view->SetMeshTilt(150);
    EXPECT_DOUBLE_EQ(view->m_dTilt, 100.0);
    view->validate();
    view->SetMeshTilt(100.0);
    view->SetMeshRotation(CAngle(0x4000));
    EXPECT_TRUE(view->updateRect().isEmpty());
}

TEST_F(Sheet, StepsAndTicksWrapAndTheFreePhaseReturnsExactly) {
    const int n = view->m_nFrames;
    view->m_nCurrentFrame = n - 1;
    view->NextFrame();
    EXPECT_EQ(view->m_nCurrentFrame, 0);
    view->m_nCurrentFrame = 0;
    view->StepBackward();
    EXPECT_EQ(view->m_nCurrentFrame, n - 1);
    EXPECT_EQ(view->m_Phase, view->m_PhaseTable[size_t(n - 1)]);
    view->SetPhase(CAngle(0xFF00));
    EXPECT_EQ(view->m_nCurrentFrame, -1);
    view->StepForward();   // past 360 degrees: wraps
    EXPECT_EQ(view->m_nCurrentFrame, -1);
    EXPECT_EQ(view->m_Phase.GetUnits(), u16(0xFF00 + view->m_PhaseTable[1].GetUnits()));
    view->StepBackward();
    EXPECT_EQ(view->m_Phase.GetUnits(), 0xFF00);
    view->NextFrame();     // a tick leaves the free phase
    EXPECT_EQ(view->m_nCurrentFrame, 0);
    EXPECT_EQ(view->m_Phase, view->m_PhaseTable[0]);
}

TEST_F(Sheet, FrameAreaBandsAroundTheVideoAndTheEraseSparesTheImageOnScreen) {
    view->m_nViewMode = 3;
    view->ComputePositions();
    const plat::Rect v = view->m_VideoRect;
    const int g = view->m_GaugeRect.width();
    plat::DeviceInfo screen{320, 240, 0, 0, 96, 96, 24, false};
    plat::Dc dc = plat::Dc::recording(screen);
    view->DrawFrameArea(dc);
    std::vector<plat::Rect> fills;
    for (const plat::DrawRecord& r : dc.records())
        if (r.kind == plat::DrawRecord::Kind::Fill && r.color == view->m_BkColor) fills.push_back(r.rect);
    const std::vector<plat::Rect> expected = {plat::Rect(g, 0, v.left, 240), plat::Rect(v.right, 0, 320, 240),
                                              plat::Rect(v.left, 0, v.right, v.top),
                                              plat::Rect(v.left, v.bottom, v.right, 240)};
    std::vector<plat::Rect> nonEmpty;
    for (const plat::Rect& r : expected)
        if (!r.isEmpty()) nonEmpty.push_back(r);
    EXPECT_EQ(fills, nonEmpty);
    // The gauge hidden: the frame area starts at the left edge.
    view->routeCommand(0x80b4, nullptr);
    plat::Dc hidden = plat::Dc::recording(screen);
    view->DrawFrameArea(hidden);
    ASSERT_FALSE(hidden.records().empty());
    EXPECT_EQ(hidden.records().front().rect.left, 0);
}

} // namespace

namespace {

// Every size the 3D Mesh page takes (1 to 200 %) is stored as the page
// shows it; typed into the page, the sizes whose hundredths are a hair below
// the percentage in binary (29, 57, 58, 113 to 116 %) are stored as typed,
// and a view made from the stored value writes it back unchanged.
TEST(AreaMeshSize, EveryPercentageOfThePageIsStoredAsIs) {
    std::vector<int> changed;
    for (int percent = 1; percent <= 200; ++percent)
        if (CTavView::MeshSizePercent(percent / 100.0) != percent) changed.push_back(percent);
    EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);
}

TEST_F(Sheet, TypedMeshSizesAreStoredAsTyped) {
    const int sizes[] = {1, 29, 57, 58, 113, 114, 115, 116, 150, 200};
    plat::ModalScript script;
    script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
        for (const int percent : sizes) {
            Type(Of(w).m_MeshPage, 1020, std::to_string(percent).c_str());   // applied and saved at once
            EXPECT_EQ(CKestApp::GetRegInt("Area View", "Mesh Size", 0, true), percent);
        }
        return plat::id::Cancel;
    });
    view->OpenPresentationProperties(4);
    EXPECT_TRUE(script.ok());
    for (const int percent : sizes) {
        CKestApp::SetRegInt("Area View", "Mesh Size", percent, true);
        CTavView reread(&palettes);
        reread.SaveSettings();
        EXPECT_EQ(CKestApp::GetRegInt("Area View", "Mesh Size", 0, true), percent);
    }
}

// Every size of the page's range, read from the profile by a new view and
// saved by it, comes back as it was stored.
TEST_F(Sheet, EveryPercentageOfThePageSurvivesTheProfilesLoadAndSave) {
    std::vector<int> changed;
    for (int percent = CTavView::kMinMeshPercent; percent <= CTavView::kMaxMeshPercent; ++percent) {
        CKestApp::SetRegInt("Area View", "Mesh Size", percent, true);
        CTavView reread(&palettes);
        reread.SaveSettings();
        if (CKestApp::GetRegInt("Area View", "Mesh Size", 0, true) != percent) changed.push_back(percent);
    }
    EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);
}

// A hand-edited size outside 1..200 % is read as the nearest size the 3D
// Mesh page accepts, shown so on the page, and stays so over any number of
// loads and saves.
TEST_F(Sheet, AHandEditedMeshSizeIsKeptWithinThePagesRangeAndDoesNotDrift) {
    struct Case {
        int stored, loaded;
    };
    const Case cases[] = {{-29, 1}, {-1, 1}, {0, 1}, {201, 200}, {1000, 200}, {-2000000000, 1}, {2000000000, 200}};
    for (const Case& c : cases) {
        CKestApp::SetRegInt("Area View", "Mesh Size", c.stored, true);
        for (int round = 0; round < 20; ++round) {
            CTavView reread(&palettes);
            reread.SaveSettings();
        }
        EXPECT_EQ(CKestApp::GetRegInt("Area View", "Mesh Size", 0, true), c.loaded) << c.stored;
        CKestApp::SetRegInt("Area View", "Mesh Size", c.stored, true);
        view->LoadSettings();
        plat::ModalScript script;
        script.answerDialog(CAreaPropSheet::kScriptId, [&](plat::Window& w) {
            EXPECT_EQ(Of(w).m_MeshPage.itemText(1020), std::to_string(c.loaded)) << c.stored;
            return plat::id::Ok;   // the page accepts what it shows
        });
        view->OpenPresentationProperties(4);
        EXPECT_TRUE(script.ok()) << c.stored;
        EXPECT_EQ(CKestApp::GetRegInt("Area View", "Mesh Size", 0, true), c.loaded) << c.stored;
    }
    // Rounded alike on both sides of zero.
    EXPECT_EQ(CTavView::MeshSizePercent(-0.29), -29);
    EXPECT_EQ(CTavView::MeshSizePercent(-0.285), -CTavView::MeshSizePercent(0.285));
}

} // namespace
