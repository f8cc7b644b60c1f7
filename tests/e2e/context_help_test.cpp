// Context help as a person asks for it on the real widgets: the Context Help
// button of the tool bar (or Shift+F1), then a click on a tool button, a
// window's picture or a menu command opens the user guide at the section
// that tells about what was clicked, in every window the guide describes.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QAbstractTextDocumentLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>

#include <string>
#include <vector>

#include "app/leaveacq.h"
#include "app/resource.h"
#include "app/tavdoc.h"
#include "common/point.h"
#include "e2e/support/on_screen.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/control.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

constexpr const char* kStart = "Start the program";
constexpr const char* kAcquisition = "Acquisition mode and its settings";
constexpr const char* kAligning = "Aligning the coordinates";
constexpr const char* kLiveSignal = "The live signal and its spectrum";
constexpr const char* kGrid = "The scan grid and the point tools";
constexpr const char* kAreaScan = "The area scan";
constexpr const char* kLockIn = "The lock-in scan";
constexpr const char* kBands = "Presentation: the band window";
constexpr const char* kColourMap = "The colour map of the first mode";
constexpr const char* kMesh = "The 3-D mesh and the animated deflection shape";
constexpr const char* kExports = "The exports";
constexpr const char* kHelp = "The help window";

// A tool button by its tool tip (the guide's name for it) and the section
// that tells about it.
struct ToolCase {
    // Printed in hex when a case fails and used for nothing else: the button is found by its tip,
    // so a wrong id here fails no test.
    u32 command;
    // Compared with the whole tool tip as it stands, without Plain, so the ampersand of "Toggle
    // Grid & Status" stays in.
    const char* tip;
    const char* section;
};

// A menu command by its menu's title and its item's text without the
// mnemonic and the key.
struct MenuCase {
    // As in ToolCase, only the failure message uses the id; the item is found through the two
    // texts below.
    u32 command;
    const char* menu;
    const char* item;
    const char* section;
};

// Cuts the text at the first tab, then drops the mnemonic marks: "&Print...\tCtrl+P" becomes
// "Print...". The dots stay, so the menu tables have to write them.
QString Plain(const QString& text) {
    QString t = text.section('\t', 0, 0);
    return t.remove('&');
}

// A press and release of the left button at `at` of `w`, through the
// toolkit's window as the mouse gives it.
void ClickForReal(QWidget* w, QPoint at) {
    // A popup menu is its own top-level window, so for a click on a menu item w and top are the
    // same widget; for a tool button or a picture top is the window around it.
    QWidget* top = w->window();
    // A widget has no window handle until its native window exists. A failed ASSERT leaves only
    // this function: the caller runs on and has to notice by itself that nothing was clicked.
    ASSERT_NE(top->windowHandle(), nullptr);
    const QPoint inTop = w->mapTo(top, at);
    QWidget* hit = top->childAt(inTop);
    // childAt gives the deepest visible child at the point, or null where the window itself is
    // bare. For a top-level w null is therefore right, while any other w must be hit itself or
    // through one of its children. Without this check a click on a covered widget would go to the
    // window above it, and the test would report that window's section.
    ASSERT_TRUE(w == top ? hit == nullptr || w->isAncestorOf(hit) : hit == w || w->isAncestorOf(hit))
        << "another window lies over " << w->metaObject()->className() << " " << w->toolTip().toStdString() << ": "
        << (hit ? hit->metaObject()->className() : "none");
    // The point is in the coordinates of the top-level window, because the event is given to that
    // window and the toolkit finds the widget under it, as with a real mouse.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, inTop);
}

// Each question runs the same way: close the old guide, enter context help, click once, read the
// section shown. The helpers that return a string cannot use ASSERT, so they report a failed step
// as a text in brackets. No section has such a title, so the comparison fails and its message
// names the step.
class ContextHelpOnScreen : public OnScreenTest {
protected:
    void SetUp() override {
        OnScreenTest::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be asked for
        // here before going on.
        if (HasFatalFailure()) return;
        // TAV_SOURCE_DIR is joined to the path as a string literal, so the guide is read from the
        // source tree and an edit to it counts at the next run.
        plat::setHelpFile(TAV_SOURCE_DIR "/docs/user-guide.md");
    }
    // Runs after a failed test too, when context help may still be on and the guide open. Both are
    // ended before the base class takes down its part, the reverse of SetUp.
    void TearDown() override {
        plat::endContextHelp();
        plat::closeHelp();
        plat::setHelpFile("");
        OnScreenTest::TearDown();
    }

    // Searches every top-level window, so it does not matter which one holds the bar. Hidden
    // buttons are passed over because the same tip can stand on several bars: "Channel A" is
    // looked for in the area window and again in the analyzer window. The first visible match
    // wins; null means there is none.
    QToolButton* Tool(const char* tip) const {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QToolButton* b : top->findChildren<QToolButton*>())
                if (b->isVisible() && b->toolTip() == QString::fromUtf8(tip)) return b;
        return nullptr;
    }
    // The window of `w` in front of the others, as a click on its frame puts it.
    static void BringToFront(QWidget* w) {
        // Climbs from w itself to the nearest MDI child window. A button on a bar of the main
        // frame has none above it, so the loop ends and nothing is activated.
        for (; w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                // ClickForReal refuses a widget that another window covers, so the child window
                // has to be in front, and the events handled, before the click.
                sub->mdiArea()->setActiveSubWindow(sub);
                plat::pumpEvents();
                return;
            }
    }
    // Context help through the tool bar's own button, as the mouse presses it.
    void BeginContextHelp() {
        // Closed first, so that an open guide afterwards can only come from the coming click and
        // not from the case before.
        plat::closeHelp();
        QToolButton* button = Tool("Context Help");
        ASSERT_NE(button, nullptr);
        ClickForReal(button, button->rect().center());
        plat::pumpEvents();
        // Ends only this function when it fails; SectionForClickOn asks HasFatalFailure for that
        // reason.
        ASSERT_TRUE(plat::inContextHelp());
    }
    // The section the guide opens at after context help and a click on `w` at `at`.
    std::string SectionForClickOn(QWidget* w, QPoint at) {
        // The window is raised before context help begins, so that the click on w is the only
        // thing done while it is on.
        BringToFront(w);
        BeginContextHelp();
        // HasFatalFailure stays true for the rest of the test. After one fatal failure, every
        // later case therefore reports "(no context help)"; the first failure in the output is the
        // one to look at.
        if (HasFatalFailure()) return "(no context help)";
        ClickForReal(w, at);
        plat::pumpEvents();
        if (plat::inContextHelp()) return "(still in context help)";
        return plat::isHelpOpen() ? plat::helpSectionShown() : "(no help)";
    }
    void ExpectTools(const std::vector<ToolCase>& cases, const char* where) {
        for (const ToolCase& c : cases) {
            QToolButton* b = Tool(c.tip);
            if (!b) {
                // Not a fatal failure, so the remaining buttons are still tried and one run lists
                // all the missing ones.
                ADD_FAILURE() << where << ": no tool button " << c.tip;
                continue;
            }
            EXPECT_EQ(SectionForClickOn(b, b->rect().center()), c.section)
                << where << ": " << c.tip << " (0x" << std::hex << c.command << ")";
        }
    }
    // Shift+F1 on the main window, then the menu opened and its item clicked.
    std::string SectionForMenu(const MenuCase& c) {
        plat::closeHelp();
        // The menu cases enter context help by the key and the tool cases by the button, so both
        // ways in are covered.
        QTest::keyClick(main->windowHandle(), Qt::Key_F1, Qt::ShiftModifier);
        plat::pumpEvents();
        if (!plat::inContextHelp()) return "(no context help)";
        auto* bar = main->findChild<QMenuBar*>();
        if (!bar) return "(no menu bar)";
        QAction* title = nullptr;
        for (QAction* a : bar->actions())
            if (Plain(a->text()) == c.menu) title = a;
        if (!title || !title->menu()) return "(no menu)";
        // In context help a click on a menu title still has to open the menu; only the click on an
        // item asks the question. The visibility check below tells the two apart.
        ClickForReal(bar, bar->actionGeometry(title).center());
        QMenu* popup = title->menu();
        if (!popup->isVisible()) return "(menu not open)";
        QAction* item = nullptr;
        for (QAction* a : popup->actions())
            if (Plain(a->text()) == c.item) item = a;
        if (!item) {
            // A popup left open would take the mouse clicks of the cases that follow.
            popup->hide();
            return "(no item)";
        }
        // The popup is a window of its own, and actionGeometry is in its coordinates. A greyed
        // item such as Stop is clicked in the same way.
        ClickForReal(popup, popup->actionGeometry(item).center());
        plat::pumpEvents();
        if (plat::inContextHelp()) return "(still in context help)";
        return plat::isHelpOpen() ? plat::helpSectionShown() : "(no help)";
    }
    void ExpectMenus(const std::vector<MenuCase>& cases, const char* where) {
        for (const MenuCase& c : cases)
            EXPECT_EQ(SectionForMenu(c), c.section)
                << where << ": " << c.menu << " > " << c.item << " (0x" << std::hex << c.command << ")";
    }
};

// Help Topics opens the guide at its beginning, where its first section is
// the user's first step: the help shows no section written for developers.
TEST_F(ContextHelpOnScreen, HelpTopicsOpensAtTheGuidesFirstUserSection) {
    // A plain click without context help: the button's own command has to open the guide.
    QToolButton* topics = Tool("Help Topics");
    ASSERT_NE(topics, nullptr);
    ClickForReal(topics, topics->rect().center());
    plat::pumpEvents();
    ASSERT_TRUE(plat::isHelpOpen());
    QTextBrowser* browser = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !browser) browser = top->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
    // Goes past the guide's title and any text before the first heading of level 2. Without such a
    // heading the walk ends at an invalid block, which the next check catches.
    QTextBlock heading = browser->document()->begin();
    while (heading.isValid() && heading.blockFormat().headingLevel() != 2) heading = heading.next();
    ASSERT_TRUE(heading.isValid());
    EXPECT_EQ(heading.text().toStdString(), kStart);
    // and it is on the screen without scrolling
    const QRectF box = browser->document()->documentLayout()->blockBoundingRect(heading);
    // The box is in document coordinates. It can be compared with the height of the viewport only
    // because the scroll bar was found at 0 above.
    EXPECT_LT(box.bottom(), browser->viewport()->height());
}

TEST_F(ContextHelpOnScreen, PresentationWithAnAreaWindowAndItsBandWindow) {
    const std::string path = tempPath("context.arz");
    ASSERT_NO_FATAL_FAILURE(ScanInto(path));
    CTavDoc* doc = OpenByFileMenu(path);
    ASSERT_NE(doc, nullptr);
    plat::View* area = doc->views().front();

    // Many of these buttons would change the mode, print or open a window if their command ran.
    // The later cases rely on the area window still being there, so each click must only open the
    // guide.
    ExpectTools({{ID_VIEW_PRESENTATION, "Presentation", kStart},
                 {ID_VIEW_ACQUISITION, "Acquisition", kAcquisition},
                 {ID_VIEW_LOCKIN_ACQUISITION, "Acquisition Lock-in Amplifier", kLockIn},
                 {ID_FREQUENCY_BANDS, "Frequency Bands", kBands},
                 {ID_SETUP_COLOR_PALETTE, "Color Palette", kColourMap},
                 {plat::cmd::FilePrint, "Print", kExports},
                 {plat::cmd::EditCopy, "Copy", kExports},
                 {plat::cmd::HelpFinder, "Help Topics", kHelp},
                 {plat::cmd::ContextHelp, "Context Help", kHelp},
                 // the area window's own bar
                 {0x8158, "Change Domain Mode", kColourMap},
                 {0x8017, "Channel A", kColourMap},
                 {0x8018, "Channel B", kColourMap},
                 {0x8019, "Channel A and B", kColourMap},
                 {0x8016, "Change Display Mode", kColourMap},
                 {0x8097, "Start/Stop Animation", kMesh},
                 {0x80F5, "Speed +", kMesh},
                 {0x80F6, "Speed -", kMesh},
                 {0x808C, "Step Forward", kMesh},
                 {0x808D, "Step Backward", kMesh}},
                "area window");
    // The picture of the area window.
    EXPECT_EQ(SectionForClickOn(area->widget(), area->widget()->rect().center()), kColourMap);

    ExpectMenus({{0x8118, "File", "Export Universal File...", kExports},
                 {0x8119, "File", "Export ASCII...", kExports},
                 {0x8012, "File", "Save Graphics...", kExports},
                 {0x8013, "File", "Save Animation...", kExports},
                 {plat::cmd::FilePrint, "File", "Print...", kExports},
                 {plat::cmd::FilePrintPreview, "File", "Print Preview", kExports},
                 {plat::cmd::EditCopy, "Edit", "Copy", kExports},
                 {0x8007, "Edit", "Properties...", kMesh},
                 {ID_VIEW_ACQUISITION, "View", "Acquisition", kAcquisition},
                 {ID_VIEW_LOCKIN_ACQUISITION, "View", "Acquisition Lock-in Amplifier", kLockIn},
                 {ID_FREQUENCY_BANDS, "Setup", "Frequency Bands", kBands},
                 {ID_SETUP_COLOR_PALETTE, "Setup", "Color Palette...", kColourMap},
                 {plat::cmd::HelpFinder, "Help", "Help Topics", kHelp},
                 {plat::cmd::HelpUsing, "Help", "Using Help", kHelp}},
                "presentation");
    EXPECT_EQ(app->m_bAcquisitionMode, 0) << "a command given in context help ran";

    // This time the command is meant to run. It opens and closes the band window in turn, so if a
    // context help click above had already run it, this choice would close the window and the wait
    // below would fail.
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&Setup", 'f'));
    ASSERT_TRUE(RunUntil([&] { return doc->m_pBandFrame != nullptr; }, 10));
    // The section depends on the window as well as the command: Zoom In X leads to the band
    // window's section here and to the live signal's in the acquisition test.
    ExpectTools({{0x80F2, "Select Bands", kBands},
                 {0x813F, "Frequency Band Editor", kBands},
                 {0x805A, "Zoom In X", kBands}},
                "band window");
    plat::View* bands = doc->m_pBandFrame->activeView();
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(SectionForClickOn(bands->widget(), bands->widget()->rect().center()), kBands);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(user().unexpected().empty()) << user().unexpected().front();
}

TEST_F(ContextHelpOnScreen, AcquisitionWithTheAnalyzerAndTheGridBar) {
    // The answer has to be set up before the call, because the message box is modal and
    // OnViewAcquisition does not return until it is closed.
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_INVALID);
    app->OnViewAcquisition();
    ASSERT_TRUE(script.ok());
    plat::pumpEvents();

    // Change Domain Mode, the channel buttons and Change Display Mode also stand in the area
    // window's table, there with the colour map section; here they must lead to the live signal.
    ExpectTools({{ID_VIEW_NEW_ANALYZER, "New Analyzer", kLiveSignal},
                 {ID_VIEW_GRID_STATUS, "Toggle Grid & Status", kGrid},
                 {ID_SETUP_ALIGN_COORDINATES, "Align Coordinates", kAligning},
                 {ID_SETUP_SCANNING_AREA, "Scanning Area", kGrid},
                 {ID_ACQUISITION_SETTINGS, "Settings", kAcquisition},
                 {ID_GENERATOR_ON, "Generator on/off", kAcquisition},
                 {ID_START_MEASUREMENT, "Start", kLiveSignal},
                 {ID_SINGLE_SHOT, "Single Shot", kLiveSignal},
                 {ID_START_AREA_SCAN, "Start Area Scan", kAreaScan},
                 {ID_STOP_MEASUREMENT, "Stop", kAreaScan},
                 // the analyzer window's bar
                 {0x805E, "Position", kLiveSignal},
                 {0x805F, "Measure", kLiveSignal},
                 {0x805A, "Zoom In X", kLiveSignal},
                 {0x805B, "Zoom In Y", kLiveSignal},
                 {0x805C, "Zoom In X & Y", kLiveSignal},
                 {0x805D, "Zoom Out", kLiveSignal},
                 {0x80EA, "Auto Scale Y", kLiveSignal},
                 {0x80E2, "Peak Hold", kLiveSignal},
                 {0x8158, "Change Domain Mode", kLiveSignal},
                 {0x8017, "Channel A", kLiveSignal},
                 {0x8018, "Channel B", kLiveSignal},
                 {0x8019, "Channel A and B", kLiveSignal},
                 {0x8016, "Change Display Mode", kLiveSignal}},
                "acquisition");
    // The camera picture of the acquisition window.
    plat::View* video = app->m_pAcqDoc->views().front();
    EXPECT_EQ(SectionForClickOn(video->widget(), video->widget()->rect().center()), kAcquisition);

    ExpectMenus({{ID_ACQUISITION_SETTINGS, "Acquisition", "Settings...", kAcquisition},
                 {ID_GENERATOR_ON, "Acquisition", "Generator On", kAcquisition},
                 {ID_START_MEASUREMENT, "Acquisition", "Start", kLiveSignal},
                 {ID_SINGLE_SHOT, "Acquisition", "Single Shot", kLiveSignal},
                 {ID_START_AREA_SCAN, "Acquisition", "Start Area Scan", kAreaScan},
                 // greyed while nothing runs
                 {ID_STOP_MEASUREMENT, "Acquisition", "Stop", kAreaScan},
                 {ID_SETUP_ALIGN_COORDINATES, "Setup", "Align Coordinates...", kAligning},
                 {ID_SETUP_SCANNING_AREA, "Setup", "Scanning Area...", kGrid},
                 {ID_VIEW_BEAM_CONTROL, "View", "Beam Control", kLockIn},
                 {0x80FB, "View", "Lock-in Status", kLockIn},
                 {ID_VIEW_PRESENTATION, "View", "Presentation", kStart}},
                "acquisition");
    EXPECT_FALSE(app->m_bRunning) << "a command given in context help ran";

    // The command is sent straight to the main frame, outside context help, so that it runs. It
    // has to come before the table below, since Tool finds only buttons that are visible.
    app->m_pMainFrame->send(plat::msg::Command, ID_SETUP_SCANNING_AREA, 0);
    plat::pumpEvents();
    ExpectTools({{ID_DEFINE_GRID, "Define Grid", kGrid},
                 {plat::cmd::EditUndo, "Undo Last Action", kGrid},
                 {0x80DC, "Select Single Point", kGrid},
                 {0x80DD, "Deselect Single Point", kGrid},
                 {0x80C5, "Select All", kGrid},
                 {0x80C6, "Deselect All", kGrid},
                 {0x80C7, "Select Rectangle", kGrid},
                 {0x80C8, "Deselect Rectangle", kGrid},
                 {0x80CA, "Select Square", kGrid},
                 {0x80CB, "Deselect Square", kGrid},
                 {0x80CC, "Select Ellipse", kGrid},
                 {0x80CD, "Deselect Ellipse", kGrid},
                 {0x80CE, "Select Circle", kGrid},
                 {0x80CF, "Deselect Circle", kGrid},
                 {0x80D6, "Select Polygon", kGrid},
                 {0x80D7, "Deselect Polygon", kGrid}},
                "grid bar");
}

} // namespace
