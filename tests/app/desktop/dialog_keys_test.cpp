// The keys and clicks every dialog and property sheet of the program answers
// as the dialog manager does, on the real widgets on a desktop of their own:
// a wrong value is told each time the user leaves its field for another
// control (Tab, Shift+Tab, a click, a mnemonic) and the focus stays in the
// field; F1 opens the guide at the dialog's section; Tab stops once in a
// radio group, on its checked button, and the arrows move and check within
// the group.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/prefdlg.h"
#include "app/support/acqsheet_bench.h"
#include "app/tavdoc.h"
#include "acquisition/adcboard.h"
#include "app/mainfrm.h"
#include "app/ufcdlg.h"
#include "app/uff.h"
#include "areaview/apropsht.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "graphs/gpropsht.h"
#include "graphs/graph_dialogs.h"
#include "platform/system/paths.h"
#include "platform/ui/help.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/print.h"
#include "support/real_widgets.h"
#include "support/test_files.h"
#include "support/when_modal.h"
#include "support/window_manager.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kDesktop = testsupport::UseWindowManagerDesktop();

// The window made the active one; the window manager answers over the X
// server: waited for, not for a time.
bool Activate(plat::Window& w) {
    QWidget* top = w.widget() ? w.widget()->window() : nullptr;
    if (!top) return false;
    top->show();
    top->activateWindow();
    return QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }, 10000);
}

// The dialogs and sheets of the program, each opened modally under a script
// that hands the shown window to the test.
enum class Opens { AreaSheet, GraphSheet, AcquisitionSheet, FrameAcquisitionSheet, Preferences, UniversalFile };

const char* nameOf(Opens o) {
    switch (o) {
    case Opens::AreaSheet: return "Presentation Properties";
    case Opens::GraphSheet: return "Analyzer Properties";
    case Opens::AcquisitionSheet: return "Acquisition Properties";
    case Opens::FrameAcquisitionSheet: return "Acquisition Properties (frames)";
    case Opens::Preferences: return "Preferences";
    case Opens::UniversalFile: return "Universal File Options";
    }
    return "?";
}

class DialogKeys : public AcqSheetTest {
protected:
    void SetUp() override {
        AcqSheetTest::SetUp();
        StartOn();
        palettes.BuildPalettes();
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        doc.m_Grid.SetGrid(3, 3);
        for (int i = 0; i < 9; ++i) doc.m_Grid.SetStatus(i, 0x19);
        doc.m_Adc.m_nFrames = 0;
        view = new CTavView(&palettes);
        frame.Connect(&doc, view);
        view->Connect(&doc, &frame);
        ASSERT_TRUE(view->create(nullptr, plat::Rect(0, 0, 320, 240), 0));
    }
    void TearDown() override {
        view->destroy();
        AcqSheetTest::TearDown();
    }

    // Opens `what` modally; `act` works on the shown window and its pages
    // (the dialog itself for a dialog), then the window is cancelled.
    void Open(plat::ModalScript& script, Opens what, const std::function<void(plat::Window&, std::vector<plat::Dialog*>)>& act) {
        const auto run = [&](plat::Window& w) {
            EXPECT_TRUE(Activate(w)) << nameOf(what);
            std::vector<plat::Dialog*> pages;
            if (auto* sheet = dynamic_cast<plat::PropertySheet*>(&w)) {
                for (int i = 0; i < sheet->pageCount(); ++i) pages.push_back(sheet->page(i));
            } else {
                pages.push_back(dynamic_cast<plat::Dialog*>(&w));
            }
            act(w, pages);
            return plat::id::Cancel;
        };
        switch (what) {
        case Opens::AreaSheet:
            script.answerDialog(CAreaPropSheet::kScriptId, run);
            view->OpenPresentationProperties(0xF);
            break;
        case Opens::GraphSheet: {
            CGraphPropSheet sheet("Analyzer Properties", nullptr, 0, 7, nullptr);
            script.answerDialog(IDD_GRAPH_PROPERTIES, run);
            sheet.doModal();
            break;
        }
        case Opens::AcquisitionSheet:
        case Opens::FrameAcquisitionSheet: {
            // In frame mode the FFT page asks for the record length.
            const int frames = board_->m_nFrames;
            if (what == Opens::FrameAcquisitionSheet) board_->m_nFrames = 2;
            auto sheet = NewSheet();
            script.answerDialog(CAcqPropSheet::IDD, run);
            sheet->DoModal();
            board_->m_nFrames = frames;
            break;
        }
        case Opens::Preferences: {
            CPrefPropSheet sheet(0, nullptr, 0);
            script.answerDialog(CPrefPropSheet::kScriptId, run);
            sheet.doModal();
            break;
        }
        case Opens::UniversalFile: {
            CUnvDialogData data;
            script.answerDialog(CUfcDlg::IDD, run);
            CUfcDlg::Run(data);
            break;
        }
        }
    }

    // Shows page `page` of the sheet `w` (a dialog is its own page).
    static void ShowPage(plat::Window& w, plat::Dialog& page) {
        if (auto* sheet = dynamic_cast<plat::PropertySheet*>(&w)) {
            ASSERT_TRUE(sheet->setActivePage(dynamic_cast<plat::PropertyPage*>(&page)));
        }
        plat::pumpEvents();
    }

    CColorPalettes palettes;
    CTavDoc doc;
    CTavMDIChildWnd frame;
    CTavView* view = nullptr;
};

int messagesAsked(const plat::ModalScript& script) {
    return int(std::count_if(script.asked().begin(), script.asked().end(),
                             [](const auto& a) { return a.kind == plat::ModalScript::Kind::MessageBox; }));
}

bool shownAndEnabled(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

QWidget* innerOf(plat::Dialog& page, int id) {
    plat::Control* c = page.item(id);
    return c ? (c->inner() ? c->inner() : c->widget()) : nullptr;
}

// ---------------------------------------------------------------- wrong values

enum class Leave { Tab, ShiftTab, Click, Mnemonic };
const char* nameOf(Leave l) {
    switch (l) {
    case Leave::Tab: return "Tab";
    case Leave::ShiftTab: return "Shift+Tab";
    case Leave::Click: return "click";
    case Leave::Mnemonic: return "mnemonic";
    }
    return "?";
}

struct Field {
    Opens sheet;
    int page;    // template of the page
    int id;
    const char* name;
    const char* wrong = "";   // typed over the value
    int enabledBy = 0;        // the button that enables the field first
};

// Every numeric field of the program's dialogs and pages.
const Field kFields[] = {
    {Opens::AreaSheet, 160, 1042, "Ranges: Max"},
    {Opens::AreaSheet, 160, 1041, "Ranges: Min"},
    {Opens::AreaSheet, 160, 1042, "Ranges: Max below Min", "-1e30"},
    {Opens::AreaSheet, 180, 1090, "3D Mesh: Rotation"},
    {Opens::AreaSheet, 180, 1019, "3D Mesh: Tilt"},
    {Opens::AreaSheet, 180, 1020, "3D Mesh: Mesh Size"},
    {Opens::AreaSheet, 192, 1187, "Isolines: Isolines"},
    {Opens::GraphSheet, 153, IDC_X_MAX, "Ranges: X max"},
    {Opens::GraphSheet, 153, IDC_X_MIN, "Ranges: X min"},
    {Opens::GraphSheet, 153, IDC_Y_MAX, "Ranges: Y max"},
    {Opens::GraphSheet, 153, IDC_Y_MIN, "Ranges: Y min"},
    {Opens::AcquisitionSheet, 162, 1010, "General: Rate", "999", 1833},
    {Opens::AcquisitionSheet, 219, 2133, "Frames: Frames", "99"},
    {Opens::AcquisitionSheet, 133, 1012, "Trigger: Level", "999", 1798},
    {Opens::AcquisitionSheet, 133, 1011, "Trigger: Pretrigger", "999", 1798},
    {Opens::AcquisitionSheet, 164, 9512, "Ranges: Calibration Factor"},
    {Opens::AcquisitionSheet, 177, 1018, "Frequency: Used start"},
    {Opens::AcquisitionSheet, 177, 1016, "Frequency: Used stop"},
    {Opens::FrameAcquisitionSheet, 174, 2166, "FFT or Time: Samples", "1"},
    {Opens::AcquisitionSheet, 213, 2073, "Generator: Amplitude", "99"},
    {Opens::AcquisitionSheet, 213, 2072, "Generator: Frequency", "99999999"},
    {Opens::UniversalFile, 191, CUfcDlg::IDC_DISTANCE, "Object Distance"},
};

// The static of `page` with a mnemonic whose following control is no the
// field: its letter, 0 when the page has none.
char mnemonicAwayFrom(plat::Dialog& page, int field) {
    const auto& controls = page.dialogTemplate().controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto& c = controls[i];
        const std::size_t amp = c.text.find('&');
        if (c.kind != plat::res::Ctl::Static || amp == std::string::npos || amp + 1 >= c.text.size()) continue;
        if (c.text[amp + 1] == '&') continue;
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const auto& next = controls[j];
            if (next.kind == plat::res::Ctl::Static || next.kind == plat::res::Ctl::GroupBox) continue;
            if (next.id != field && shownAndEnabled(innerOf(page, next.id))) return c.text[amp + 1];
            break;
        }
    }
    return 0;
}

// Another control of the page to click: a shown, enabled field or button.
QWidget* anotherControl(plat::Dialog& page, int field) {
    for (const auto& c : page.dialogTemplate().controls) {
        if (c.id == field || c.id <= 0) continue;
        if (c.kind != plat::res::Ctl::Edit && c.kind != plat::res::Ctl::CheckBox) continue;
        if (QWidget* w = innerOf(page, c.id); shownAndEnabled(w)) return w;
    }
    return nullptr;
}

// Whether the focus is in `field` (in a combo box: in its line).
bool focusIn(const QWidget* field) {
    const QWidget* f = QApplication::focusWidget();
    return f && (f == field || field->isAncestorOf(f));
}

void leave(Leave how, plat::Dialog& page, int field, QWidget* edit) {
    switch (how) {
    case Leave::Tab: QTest::keyClick(edit, Qt::Key_Tab); break;
    case Leave::ShiftTab: QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier); break;
    case Leave::Click: QTest::mouseClick(anotherControl(page, field), Qt::LeftButton); break;
    case Leave::Mnemonic: QTest::keyClick(edit, mnemonicAwayFrom(page, field), Qt::AltModifier); break;
    }
    plat::pumpEvents();
}

// Each field of the table emptied (or given a value out of its range) and checked once (Apply, or OK in a
// dialog): then each way of leaving it tells the wrong value once more and
// leaves the focus in the field; the sheet stays open on its page.
TEST_F(DialogKeys, AWrongValueIsToldEachTimeTheUserLeavesItsField) {
    for (Opens sheetKind : {Opens::AreaSheet, Opens::GraphSheet, Opens::AcquisitionSheet, Opens::FrameAcquisitionSheet,
                            Opens::UniversalFile}) {
        plat::ModalScript script;
        Open(script, sheetKind, [&](plat::Window& w, std::vector<plat::Dialog*> pages) {
            for (const Field& f : kFields) {
                if (f.sheet != sheetKind) continue;
                const auto page = std::find_if(pages.begin(), pages.end(), [&](plat::Dialog* p) { return p->templateId() == f.page; });
                ASSERT_NE(page, pages.end()) << f.name;
                ShowPage(w, **page);
                if (f.enabledBy) (*page)->itemAs<plat::Button>(f.enabledBy)->click();
                // The field, and the line it is typed in (its own, or a combo box's).
                QWidget* field = innerOf(**page, f.id);
                auto* combo = qobject_cast<QComboBox*>(field);
                QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(field);
                ASSERT_TRUE(edit && shownAndEnabled(field)) << f.name;
                const QString was = edit->text();
                for (Leave how : {Leave::Tab, Leave::ShiftTab, Leave::Click, Leave::Mnemonic}) {
                    const std::string row = std::string(nameOf(sheetKind)) + " " + f.name + " " + nameOf(how);
                    if (how == Leave::Click && !anotherControl(**page, f.id)) continue;
                    if (how == Leave::Mnemonic && !mnemonicAwayFrom(**page, f.id)) continue;
                    QTest::mouseClick(edit, Qt::LeftButton);
                    edit->selectAll();
                    script.answerMessage(plat::id::Ok).answerMessage(plat::id::Ok);
                    const int emptied = messagesAsked(script);
                    QTest::keyClick(edit, Qt::Key_Backspace);
                    QTest::keyClicks(edit, f.wrong);
                    plat::pumpEvents();
                    if (messagesAsked(script) == emptied) {
                        // Checked at the user's wish: Apply on a sheet, else
                        // another tab; OK in a dialog.
                        auto* apply = FindWidget<QPushButton>(w, "&Apply");
                        QTabBar* tabs = FindWidget<QTabBar>(w);
                        if (apply && apply->isEnabled()) {
                            QTest::mouseClick(apply, Qt::LeftButton);
                        } else if (tabs) {
                            const int other = tabs->currentIndex() == 0 ? 1 : 0;
                            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(other).center());
                        } else {
                            QTest::mouseClick(FindWidget<QPushButton>(w, "OK"), Qt::LeftButton);
                        }
                        plat::pumpEvents();
                    }
                    ASSERT_TRUE(focusIn(field)) << row << ": the check";
                    const int before = messagesAsked(script);
                    leave(how, **page, f.id, QApplication::focusWidget());
                    EXPECT_EQ(messagesAsked(script) - before, 1) << row;
                    EXPECT_TRUE(focusIn(field)) << row;
                    if (auto* sheet = dynamic_cast<plat::PropertySheet*>(&w)) {
                        EXPECT_EQ(sheet->activePage(), *page) << row;
                        EXPECT_FALSE(sheet->ended()) << row;
                    }
                    // Mended, the field lets the focus go.
                    edit->selectAll();
                    QTest::keyClicks(edit, was);
                    plat::pumpEvents();
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    plat::pumpEvents();
                    EXPECT_FALSE(focusIn(field)) << row << ": mended";
                    EXPECT_EQ(messagesAsked(script) - before, 1) << row << ": mended";
                }
            }
        });
    }
}

// ---------------------------------------------------------------- F1

struct HelpCase {
    Opens sheet;
    int page;   // the active page's template (0: a dialog)
    const char* section;
};

const HelpCase kHelpCases[] = {
    {Opens::AcquisitionSheet, 162, "Acquisition mode and its settings"},
    {Opens::AcquisitionSheet, 213, "Acquisition mode and its settings"},
    {Opens::AreaSheet, 159, "The 3-D mesh and the animated deflection shape"},
    {Opens::AreaSheet, 180, "The 3-D mesh and the animated deflection shape"},
    {Opens::GraphSheet, 153, "The live signal and its spectrum"},
    {Opens::UniversalFile, 0, "The exports"},
    {Opens::Preferences, 0, ""},   // a sheet the guide does not tell of: its start
};

std::string writeGuide() {
    const std::string guide = tempPath("dialog-keys-guide.md");
    std::ofstream out(guide);
    out << "# Guide\n\nStart.\n";
    for (const char* s : {"Acquisition mode and its settings", "The live signal and its spectrum", "The exports",
                          "The 3-D mesh and the animated deflection shape", "The lock-in scan"})
        out << "\n## " << s << "\n\nText.\n";
    return guide;
}

// F1 on the control with the focus, on the active page, opens the guide at
// the section of that page's dialog.
TEST_F(DialogKeys, F1InADialogOrSheetOpensItsSection) {
    plat::setHelpFile(writeGuide());
    for (const HelpCase& c : kHelpCases) {
        plat::closeHelp();
        plat::ModalScript script;
        bool open = false;
        std::string shown = "-";
        Open(script, c.sheet, [&](plat::Window& w, std::vector<plat::Dialog*> pages) {
            for (plat::Dialog* p : pages)
                if (p->templateId() == c.page) ShowPage(w, *p);
            ASSERT_TRUE(Activate(w));
            QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : w.widget();
            QTest::keyClick(at, Qt::Key_F1);
            plat::pumpEvents();
            open = plat::isHelpOpen();
            shown = plat::helpSectionShown();
        });
        EXPECT_TRUE(open) << nameOf(c.sheet) << " " << c.page;
        EXPECT_EQ(shown, c.section) << nameOf(c.sheet) << " " << c.page;
    }
    // Print Setup, the toolkit's own dialog.
    plat::closeHelp();
    std::string shown = "-";
    whenModal<QDialog>(app->m_pMainFrame->widget(), [&](QDialog* d) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_F1);
        shown = plat::isHelpOpen() ? plat::helpSectionShown() : "closed";
        d->reject();
    });
    guard.reset();
    plat::pageSetup();
    EXPECT_EQ(shown, "The exports");
    plat::closeHelp();
    plat::setHelpFile("");
}

// ---------------------------------------------------------------- radio groups

// Tab from a group's checked button leaves the group, Shift+Tab comes back to
// it; Down and Up move to the next and the previous button of the group and
// check it.
TEST_F(DialogKeys, TabStopsOncePerRadioGroupAndTheArrowsMoveWithin) {
    for (Opens sheetKind : {Opens::AcquisitionSheet, Opens::AreaSheet, Opens::UniversalFile}) {
        plat::ModalScript script;
        Open(script, sheetKind, [&](plat::Window& w, std::vector<plat::Dialog*> pages) {
            for (plat::Dialog* page : pages) {
                ShowPage(w, *page);
                const auto& controls = page->dialogTemplate().controls;
                for (std::size_t i = 0; i < controls.size(); ++i) {
                    if (controls[i].kind != plat::res::Ctl::Radio || !(controls[i].style & plat::res::cs::Group)) continue;
                    std::vector<QAbstractButton*> group;
                    for (std::size_t j = i; j < controls.size() && controls[j].kind == plat::res::Ctl::Radio; ++j) {
                        if (j > i && (controls[j].style & plat::res::cs::Group)) break;
                        if (auto* b = qobject_cast<QAbstractButton*>(innerOf(*page, controls[j].id)); shownAndEnabled(b))
                            group.push_back(b);
                    }
                    if (group.size() < 2) continue;
                    const std::string row = std::string(nameOf(sheetKind)) + " " + page->dialogTemplate().caption + " " +
                                            std::to_string(controls[i].id);
                    auto checked = std::find_if(group.begin(), group.end(), [](QAbstractButton* b) { return b->isChecked(); });
                    QAbstractButton* stop = checked != group.end() ? *checked : group.front();
                    stop->setFocus(Qt::TabFocusReason);
                    plat::pumpEvents();
                    ASSERT_EQ(QApplication::focusWidget(), stop) << row;
                    QTest::keyClick(stop, Qt::Key_Tab);
                    plat::pumpEvents();
                    QWidget* after = QApplication::focusWidget();
                    EXPECT_TRUE(std::find(group.begin(), group.end(), after) == group.end()) << row << ": Tab stayed in the group";
                    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
                    plat::pumpEvents();
                    EXPECT_EQ(QApplication::focusWidget(), stop) << row << ": Shift+Tab";
                    const std::size_t at = std::size_t(std::find(group.begin(), group.end(), stop) - group.begin());
                    QAbstractButton* next = group[(at + 1) % group.size()];
                    QTest::keyClick(stop, Qt::Key_Down);
                    plat::pumpEvents();
                    EXPECT_EQ(QApplication::focusWidget(), next) << row << ": Down";
                    EXPECT_TRUE(next->isChecked()) << row << ": Down";
                    EXPECT_FALSE(stop->isChecked()) << row << ": Down";
                    QTest::keyClick(next, Qt::Key_Up);
                    plat::pumpEvents();
                    EXPECT_EQ(QApplication::focusWidget(), stop) << row << ": Up";
                    EXPECT_TRUE(stop->isChecked()) << row << ": Up";
                }
            }
        });
    }
}

} // namespace
