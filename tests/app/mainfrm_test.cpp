// The main frame: timer dispatch, closing during a scan, deferred opening,
// dropped files, Close All, the camera command and the help ids; its floating
// bars (closing, places) and the sheets and dialogs it opens, as Qt shows them.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <ostream>

#include "app/camera.h"
#include "app/leaveacq.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tavdde.h"
#include "app/support/tavapp_bench.h"
#include "platform/system/clock.h"
#include "platform/ui/loop.h"
#include "platform/base/text.h"
#include "platform/ui/command.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "simulator/geopartner.h"
#include "support/screen_user.h"
#include "support/test_files.h"
#include "support/tool_bars.h"

namespace {

class MainFrameTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        ASSERT_TRUE(Start({"-Embedding"}));
        frame = app->m_pMainFrame;
        app->m_LiveVideo.m_bTransformValid = 1;
    }
    CMainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, TheStatusBarHoldsTheStatusPaneAndTheClock) {
    plat::StatusBar& bar = frame->StatusBar();
    ASSERT_EQ(bar.paneCount(), 5);
    EXPECT_EQ(bar.commandToIndex(ID_INDICATOR_VIB_STATUS), 1);
    EXPECT_EQ(bar.commandToIndex(ID_INDICATOR_CLOCK), 4);
    ASSERT_TRUE(frame->StatusPane().isCreated());
    EXPECT_EQ(frame->StatusPane().windowRect(), bar.itemRect(1));
    EXPECT_EQ(frame->StatusPane().text(), "Vib-Status");
}

TEST_F(MainFrameTest, TheStatusPaneWritesInTheStatusBarsFont) {
    EXPECT_EQ(frame->StatusPane().GetFont().isCreated(), frame->StatusBar().font().isCreated());
    EXPECT_EQ(frame->StatusPane().GetFont().logFont().face(), frame->StatusBar().font().logFont().face());
    EXPECT_EQ(frame->StatusPane().GetFont().logFont().height, frame->StatusBar().font().logFont().height);
}

TEST_F(MainFrameTest, EveryButtonOfTheMainToolBarsIsDrawn) {
    ExpectEveryButtonDrawn(frame->PresentationToolBar(), "presentation");
    ExpectEveryButtonDrawn(frame->AcquisitionToolBar(), "acquisition");
    ExpectEveryButtonDrawn(frame->PointSelBar(), "point selection", {ID_GRID_SIZE_X, ID_GRID_SIZE_Y});
}

// Help requests pass the frame's mapping: the main frame's own context is the
// guide's start, the beam bar's is ignored, the previous generation's area
// file is the area file's.
TEST_F(MainFrameTest, HelpRequestsAreMappedBeforeTheGuideOpens) {
    const std::string guide = tempPath("user-guide.md");
    {
        std::ofstream out(guide);
        out << "# Guide\n\n## The colour map of the first mode\n\nColours.\n\n## The help window\n\nHelp.\n";
    }
    plat::setHelpFile(guide);
    struct Case {
        u32 data;
        bool opens;
        const char* section;
    };
    for (const Case c : {Case{0x20080, true, ""}, Case{0x200b2, false, ""}, Case{0x20086, true, "The colour map of the first mode"},
                         Case{0x50010, false, ""}, Case{0x1E144, true, "The help window"}}) {
        plat::closeHelp();
        frame->winHelp(c.data, plat::HelpCommand::Context);
        EXPECT_EQ(plat::isHelpOpen(), c.opens) << std::hex << c.data;
        EXPECT_EQ(plat::helpSectionShown(), c.section) << std::hex << c.data;
    }
    // F1 without a window open: the main frame's context, the start.
    plat::closeHelp();
    EXPECT_TRUE(plat::executeCommand(*frame, plat::cmd::Help));
    EXPECT_TRUE(plat::isHelpOpen());
    EXPECT_EQ(plat::helpSectionShown(), "");
    plat::closeHelp();
    plat::setHelpFile("");
}

TEST_F(MainFrameTest, TheStatusPollRunsEvery400msAndUpdatesThePane) {
    app->OnViewAcquisition();
    app->m_nVibLevel = -1;
    plat::pumpFor(plat::Clock::fromMs(450));
    EXPECT_GE(app->m_nVibLevel, 0);
    EXPECT_EQ(frame->SignalLevel(), app->m_nVibLevel);
    EXPECT_TRUE(frame->hasTimer(ID_TIMER_VIB_STATUS));
}

TEST_F(MainFrameTest, APollThatCannotBeArmedAgainShowsOneMessageAndStops) {
    app->OnViewAcquisition();
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_VIB_STATUS_ERROR);
    plat::refuseTimers(1);
    frame->OnTimer(ID_TIMER_VIB_STATUS);
    EXPECT_TRUE(script.ok());
    EXPECT_FALSE(frame->hasTimer(ID_TIMER_VIB_STATUS));
    plat::pumpFor(plat::Clock::fromMs(2000));   // no further polls, no further message
    // Entering acquisition again restarts it.
    plat::ModalScript again;
    again.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window& w) {
        EXPECT_EQ(dynamic_cast<CLeaveAcqDlg&>(w).m_strQuestion, plat::loadString(IDS_LEAVE_ACQUISITION));
        return plat::id::Ok;
    });
    app->OnViewPresentation();
    app->OnViewAcquisition();
    EXPECT_TRUE(frame->hasTimer(ID_TIMER_VIB_STATUS));
}

TEST_F(MainFrameTest, ClosingDuringAScanAsksAndNoKeepsItRunning) {
    app->MeasureState = 2;
    app->m_bRunning = true;
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::No, IDS_SCAN_IN_PROGRESS);
        frame->send(plat::msg::Close);
        EXPECT_TRUE(script.ok());
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].flags, plat::mb::YesNo);   // its two buttons, no icon
    }
    EXPECT_TRUE(frame->isCreated());
    EXPECT_TRUE(app->m_bRunning);
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes, IDS_SCAN_IN_PROGRESS);
    frame->send(plat::msg::Close);
    EXPECT_FALSE(app->m_bRunning);
    EXPECT_GE(TraceIndex("Stop"), 0);
    EXPECT_EQ(app->m_pMainFrame, nullptr);
}

TEST_F(MainFrameTest, ADeferredOpenWaitsForTheNextRoundOfTheLoop) {
    const std::string path = TestDocumentFile("later.tst");
    frame->send(UM_OPEN_DOCUMENT, 0, reinterpret_cast<plat::LParam>(&path));
    EXPECT_EQ(TraceIndex("Opened later.tst"), -1);
    plat::pumpEvents();
    EXPECT_GE(TraceIndex("Opened later.tst"), 0);
}

TEST_F(MainFrameTest, DroppedFilesOpenOutsideAcquisition) {
    ASSERT_TRUE(frame->acceptsFiles());
    frame->dropFiles({TestDocumentFile("one.tst"), TestDocumentFile("two.tst")});
    EXPECT_GE(TraceIndex("Opened one.tst"), 0);
    EXPECT_GE(TraceIndex("Opened two.tst"), 0);
    EXPECT_EQ(frame->mdiChildren().size(), 2u);
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes, IDS_LEAVE_PRESENTATION);
    app->OnViewAcquisition();
    frame->dropFiles({TestDocumentFile("three.tst")});
    EXPECT_EQ(TraceIndex("Opened three.tst"), -1);
}

TEST_F(MainFrameTest, CloseAllInAcquisitionSwitchesToPresentationWithItsQuestion) {
    app->OnViewAcquisition();
    frame->OnWindowCloseAll();
    EXPECT_EQ(frame->mdiChildren().size(), 2u);   // nothing closed directly
    plat::ModalScript script;
    script.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window&) { return plat::id::Ok; });
    plat::pumpEvents();
    EXPECT_TRUE(script.ok());
    EXPECT_FALSE(app->m_bAcquisitionMode);
    EXPECT_TRUE(frame->mdiChildren().empty());
}

TEST_F(MainFrameTest, CloseAllInPresentationClosesTheWindows) {
    app->openDocumentFile(TestDocumentFile("x.tst"));
    frame->OnWindowCloseAll();
    EXPECT_TRUE(frame->mdiChildren().empty());
}

TEST_F(MainFrameTest, TheToolBarsFollowTheMode) {
    EXPECT_TRUE(frame->PresentationToolBar().isBarVisible());
    EXPECT_FALSE(frame->AcquisitionToolBar().isBarVisible());
    EXPECT_FALSE(frame->PointSelBar().isBarVisible());
    app->OnViewAcquisition();
    EXPECT_FALSE(frame->PresentationToolBar().isBarVisible());
    EXPECT_TRUE(frame->AcquisitionToolBar().isBarVisible());
    // A tool bar the user hid stays hidden through the next switch.
    frame->OnViewToolbar();
    EXPECT_FALSE(frame->AcquisitionToolBar().isBarVisible());
    plat::ModalScript script;
    script.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window& w) {
        EXPECT_EQ(dynamic_cast<CLeaveAcqDlg&>(w).m_strQuestion, plat::loadString(IDS_LEAVE_ACQUISITION));
        return plat::id::Ok;
    });
    app->OnViewPresentation();
    EXPECT_FALSE(frame->PresentationToolBar().isBarVisible());
    EXPECT_FALSE(frame->AcquisitionToolBar().isBarVisible());
}

TEST_F(MainFrameTest, CameraControlNeedsASoftwareCameraWithAnOpenPort) {
    // The station's camera is "Software" on the simulated camera's port.
    EXPECT_TRUE(frame->CanShowCameraControl());
    SetMachine("Camera", "Type", "Hardware");
    EXPECT_FALSE(frame->CanShowCameraControl());
}

struct HelpCase {
    u32 data;
    u32 result;
    bool popup;
    bool finder;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << "0x" << std::hex << c.data; }

class HelpIdTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpIdTest, MapsOrIgnoresTheRequest) {
    bool popup = false, finder = false;
    EXPECT_EQ(CMainFrame::MapHelpId(GetParam().data, popup, finder), GetParam().result);
    if (GetParam().result != 0) {
        EXPECT_EQ(popup, GetParam().popup);
        EXPECT_EQ(finder, GetParam().finder);
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, HelpIdTest,
                         ::testing::Values(HelpCase{0x50001, 0, false, false}, HelpCase{0x40002, 0, false, false},
                                           HelpCase{0x200b2, 0, false, false}, HelpCase{0x20086, 0x20081, false, false},
                                           HelpCase{0x20080, 0x20080, false, true},
                                           HelpCase{0x18000, 0x18000, true, false},
                                           HelpCase{0x20090, 0x20090, false, false}));

} // namespace

namespace {

// Counts the Stop Animation commands that reach it.
class CAnimationWatch : public plat::Window {
public:
    int stops = 0;

protected:
    bool onCommandMessage(u32 id) override {
        if (id == ID_STOP_ANIMATION) ++stops;
        return true;
    }
};

TEST_F(MainFrameTest, SwitchingToAnotherProgramStopsAnimationsUnlessConfiguredNotTo) {
    CAnimationWatch watch;
    ASSERT_TRUE(watch.create(frame, plat::Rect(0, 0, 10, 10)));
    plat::input::activateApplication(true);
    plat::input::activateApplication(false);
    EXPECT_EQ(watch.stops, 1);
    SetMachine("Software Settings", "Stop Animation", 0);
    plat::input::activateApplication(true);
    plat::input::activateApplication(false);
    EXPECT_EQ(watch.stops, 1);
    watch.destroy();
}

// The partner menu, the partner's announcements and the camera bar's changes
// all travel through the application's DDE link, with the partner simulated
// in this process so that what it was sent can be read.
TEST_F(MainFrameTest, PartnerCommandsAnnouncementsAndCameraChangesUseTheDdeLink) {
    CGeoPartner partner{CGeoPartner::Settings{}};
    ASSERT_TRUE(partner.Start());
    plat::dde::poll(20);

    // Outside acquisition mode, or while a measurement runs, nothing starts.
    EXPECT_FALSE(plat::executeCommand(*frame, ID_GEO_CALIBRATE_SYSTEM));
    app->OnViewAcquisition();
    app->m_bRunning = true;
    EXPECT_FALSE(plat::executeCommand(*frame, ID_GEO_CALIBRATE_CAMERA));
    app->m_bRunning = false;
    EXPECT_TRUE(partner.Commands().empty());

    // A finished calibration brings the main window back.
    for (const auto& [command, sent] : {std::pair{ID_GEO_CALIBRATE_SYSTEM, "ACQ_STARTCAL"},
                                        std::pair{ID_GEO_CALIBRATE_CAMERA, "ACQ_STARTCAM"}}) {
        frame->show(false);
        EXPECT_TRUE(plat::executeCommand(*frame, command)) << sent;
        plat::pumpEvents();
        ASSERT_FALSE(partner.Commands().empty());
        EXPECT_EQ(partner.Commands().back(), sent);
        EXPECT_TRUE(frame->isVisible()) << sent;
    }

    // A change the user makes on the camera bar is announced to the partner;
    // its answer (new settings) is fetched by the frame's handler.
    auto* camera = dynamic_cast<CCameraBar*>(frame->CameraControlBar());
    ASSERT_NE(camera, nullptr);
    camera->OnAutofocus();
    plat::pumpEvents();
    EXPECT_EQ(partner.Commands().back(), "ACQ_UPDATECAM");
    EXPECT_EQ(TheDdeLink().m_bWaiting, 0);
}

// Without a running partner each command of the partner menu says once why
// it failed: no conversation with the partner could be opened.
TEST_F(MainFrameTest, APartnerCommandWithoutThePartnerSaysOnceWhy) {
    app->OnViewAcquisition();
    for (u32 command : {ID_GEO_GEOMETRY_DATA, ID_GEO_IMAGE_DATA, ID_GEO_CALIBRATE_SYSTEM, ID_GEO_CALIBRATE_CAMERA}) {
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        EXPECT_TRUE(plat::executeCommand(*frame, command)) << command;
        EXPECT_TRUE(script.ok()) << command;
        ASSERT_EQ(script.asked().size(), 1u) << command;
        EXPECT_EQ(script.asked()[0].text, "Error requesting DDE service:  DMLERR_NO_CONV_ESTABLISHED") << command;
        EXPECT_EQ(TheDdeLink().m_bWaiting, 0) << command;
    }
}

// The point-selection bar floats at the right of the frame: its last tool
// must still lie inside the frame to be clicked.
TEST_F(MainFrameTest, ThePointSelectionBarFloatsWithEveryToolInsideTheFrame) {
    frame->ShowPointSelection(true);
    CPointSelBar& bar = frame->PointSelBar();
    ASSERT_GT(bar.buttonCount(), 0);
    const plat::Rect last = bar.buttonRect(bar.buttonCount() - 1);
    const plat::Point right = frame->screenToClient(bar.clientToScreen({last.right, last.bottom}));
    const plat::Point left = frame->screenToClient(bar.clientToScreen({0, 0}));
    EXPECT_GE(left.x, 0);
    EXPECT_LE(right.x, frame->GetFreeClientRect().right);
}

} // namespace

namespace {

// The beam control and the grid bar open at the right edge of the frame as
// it is when they are first shown (it grows after their creation), one
// below the other, and neither reaches into the room left of the edge where
// the live picture lies.
TEST_F(MainFrameTest, BeamControlAndGridBarOpenAtTheRightEdgeOneBelowTheOther) {
    const plat::Rect r = frame->windowRect();
    frame->setWindowPos(plat::Rect(r.left, r.top, r.left + r.width() + 300, r.bottom));
    frame->ShowBeamControl(true);
    frame->ShowPointSelection(true);
    plat::ControlBar* beam = frame->BeamControlBar();
    ASSERT_NE(beam, nullptr);
    CPointSelBar& grid = frame->PointSelBar();
    const auto placed = [&](plat::ControlBar& bar) {
        const plat::Point at = frame->screenToClient(bar.barWindow().clientToScreen({0, 0}));
        return plat::Rect(at, bar.calcFixedLayout(true));
    };
    const plat::Rect b = placed(*beam), g = placed(grid);
    const int right = frame->GetFreeClientRect().right;
    EXPECT_LE(b.right, right);
    EXPECT_LE(g.right, right);
    EXPECT_GE(b.left, right - 120);
    EXPECT_GE(g.left, right - 120);
    EXPECT_GE(g.top, b.bottom);
}

} // namespace

namespace {

// Chooses an item of the main frame's menu bar as a user does with the keys:
// the popup `title` opens on the real menu bar, the item's mnemonic chooses,
// and the loop runs the command the menu queued.
void ChooseInMenu(CMainFrame& frame, const char* title, char mnemonic) {
    auto* menuBar = frame.widget()->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    for (QAction* a : menuBar->actions()) {
        if (a->text() != QString::fromLatin1(title) || !a->menu()) continue;
        menuBar->setActiveAction(a);
        QMenu* popup = a->menu();
        ASSERT_TRUE(popup->isVisible()) << title;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (mnemonic - 'a'), Qt::NoModifier, QString(QChar::fromLatin1(mnemonic)));
        QApplication::sendEvent(popup, &press);
        plat::pumpEvents();
        return;
    }
    FAIL() << "no menu " << title;
}

// The close box of a floating bar, or the window manager's close, only hides
// the bar: the command that shows it brings it back, in the same window.
TEST_F(MainFrameTest, AClosedFloatingBarHidesAndItsCommandShowsItAgain) {
    app->OnViewAcquisition();
    plat::pumpEvents();
    struct Case {
        const char* bar;
        plat::ControlBar* control;
        std::function<void()> show;   // through the real menu
    };
    const Case cases[] = {
        {"beam control", frame->BeamControlBar(), [this] { ChooseInMenu(*frame, "&View", 'b'); }},
        {"camera control", frame->CameraControlBar(), [this] { ChooseInMenu(*frame, "&View", 'c'); }},
        // The grid bar comes with the scanning-area definition, entered again.
        {"point selection", &frame->PointSelBar(), [this] {
             ChooseInMenu(*frame, "&Setup", 's');
             if (app->MeasureState != 4) ChooseInMenu(*frame, "&Setup", 's');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        ASSERT_NE(c.control, nullptr);
        if (!c.control->isBarVisible()) c.show();
        QWidget* window = c.control->barWindow().widget();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isWindow());
        ASSERT_TRUE(window->isVisible());
        for (const bool byWindowManager : {false, true}) {
            SCOPED_TRACE(byWindowManager ? "window manager" : "close box");
            if (byWindowManager) window->windowHandle()->close();
            else window->close();
            plat::pumpEvents();
            ASSERT_TRUE(c.control->barWindow().isCreated());
            EXPECT_FALSE(window->isVisible());
            EXPECT_FALSE(c.control->isBarVisible());
            c.show();
            EXPECT_EQ(c.control->barWindow().widget(), window);
            EXPECT_TRUE(window->isVisible());
        }
    }
}

} // namespace

namespace {

// The screen rectangle Qt shows a window or control at.
QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
QRect OnScreen(plat::Window& w) { return OnScreen(w.widget()); }

// On the smallest screen the program is made for (1024 x 768), in lock-in
// acquisition with every floating bar up: the bars, with their frames, lie
// in the free client area, clear of each other, of the tool bar's buttons
// and of the lock-in status bar's readings; the beam control at its place at
// the top right, the grid bar below it, the camera bar to their left.
TEST_F(MainFrameTest, FloatingBarsCoverNeitherEachOtherNorTheDockedBars) {
    frame->setWindowPos(plat::Rect(0, 0, 1024, 768));
    app->OnViewLockInAcquisition();
    ASSERT_NE(app->m_pLockInBar, nullptr);
    frame->ShowPointSelection(true);
    frame->ShowCameraControl(true);
    plat::pumpEvents();
    plat::ControlBar* beam = frame->BeamControlBar();
    plat::ControlBar* camera = frame->CameraControlBar();
    ASSERT_NE(beam, nullptr);
    ASSERT_NE(camera, nullptr);
    struct Shown {
        const char* name;
        QRect at;
    };
    std::vector<Shown> floating;
    for (const auto& [name, bar] : {std::pair<const char*, plat::ControlBar*>{"beam control", beam},
                                    {"point selection", &frame->PointSelBar()}, {"camera control", camera}}) {
        ASSERT_TRUE(bar->barWindow().widget()->isVisible()) << name;
        // With the desktop's frame around it.
        floating.push_back({name, bar->barWindow().widget()->frameGeometry()});
    }
    std::vector<Shown> docked;
    auto* lockIn = dynamic_cast<plat::Dialog*>(app->m_pLockInBar.get());
    ASSERT_NE(lockIn, nullptr);
    for (int id : {1089, 1034, 1098, 1086, 1035, 1097, 1095, 1036, 1096})
        docked.push_back({"lock-in reading", OnScreen(*lockIn->item(id))});
    for (QToolButton* b : frame->AcquisitionToolBar().widget()->findChildren<QToolButton*>())
        docked.push_back({"tool bar button", OnScreen(b)});
    const plat::Rect free = frame->GetFreeClientRect();
    const QRect area(OnScreen(*frame).topLeft() + QPoint(free.left, free.top), QSize(free.width(), free.height()));
    for (std::size_t i = 0; i < floating.size(); ++i) {
        SCOPED_TRACE(floating[i].name);
        EXPECT_TRUE(area.contains(floating[i].at));
        for (std::size_t j = i + 1; j < floating.size(); ++j)
            EXPECT_FALSE(floating[i].at.intersects(floating[j].at)) << floating[j].name;
        for (const Shown& d : docked) EXPECT_FALSE(floating[i].at.intersects(d.at)) << d.name;
    }
    // The beam control at (W - 90, 0) of the free area, or as far right as
    // its window, as wide as its caption's title needs, stays inside the
    // area; the others beside it.
    const int beamLeft = std::min(area.width() - 90, area.width() - floating[0].at.width());
    EXPECT_EQ(floating[0].at.topLeft(), area.topLeft() + QPoint(beamLeft, 0));
    EXPECT_GE(floating[1].at.top(), floating[0].at.bottom());
    EXPECT_EQ(floating[1].at.right(), area.right());
    EXPECT_LE(floating[2].at.right(), floating[1].at.left());
    EXPECT_EQ(floating[2].at.top(), area.top());
}

// The bars keep their places as the free area changes, until the user
// moves one: that one stays where it was put.
TEST_F(MainFrameTest, FloatingBarsFollowTheFreeAreaUntilTheUserMovesThem) {
    frame->setWindowPos(plat::Rect(0, 0, 1024, 768));
    app->OnViewAcquisition();
    frame->ShowPointSelection(true);
    plat::ControlBar* beam = frame->BeamControlBar();
    ASSERT_NE(beam, nullptr);
    QWidget* beamWindow = beam->barWindow().widget();
    QWidget* gridWindow = frame->PointSelBar().widget();
    const auto rightGap = [this](QWidget* w) {
        const plat::Rect free = frame->GetFreeClientRect();
        return frame->clientToScreen({free.right, 0}).x - (w->geometry().x() + w->width());
    };
    const int beamGap = rightGap(beamWindow), gridGap = rightGap(gridWindow);
    // The user drags the grid bar away; the frame grows.
    gridWindow->move(gridWindow->pos() - QPoint(200, 0));
    plat::pumpEvents();
    const QPoint dragged = gridWindow->pos();
    frame->setWindowPos(plat::Rect(0, 0, 1280, 900));
    plat::pumpEvents();
    EXPECT_EQ(rightGap(beamWindow), beamGap);
    EXPECT_NE(rightGap(gridWindow), gridGap);
    EXPECT_EQ(gridWindow->pos(), dragged);
}

} // namespace

namespace {

// While the program runs a modal window, looks once for the top-level
// window with `title`, notes where Qt shows it and presses its `button`.
class ModalWatch : public plat::Window {
public:
    ModalWatch(std::string title, std::string button) : title_(std::move(title)), button_(std::move(button)) {
        create(nullptr, plat::Rect(0, 0, 1, 1), 0);
        setTimer(1, 20);
    }
    std::optional<QRect> seen;

protected:
    void onTimer(u32) override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowTitle().toStdString() != title_) continue;
            seen = w->geometry();
            killTimer(1);
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->isVisible() && b->text().toStdString() == button_) b->click();
            return;
        }
    }

private:
    std::string title_, button_;
};

// Chosen in the real menu, run modally for real (no script), looked at while
// they are up and closed with their own button.
TEST_F(MainFrameTest, TheSettingsSheetAndTheMeasurementInformationOpenCentredOverTheMainWindow) {
    // Smaller than the screen and away from its corner.
    frame->setWindowPos(plat::Rect(50, 40, 50 + 720, 40 + 560));
    app->OnViewAcquisition();
    plat::pumpEvents();
    // The user answers these windows, not a script.
    guard.reset();
    struct Case {
        const char* menu;
        char mnemonic;
        const char* title;
        const char* close;
    };
    for (const Case& c : {Case{"A&cquisition", 's', "Acquisition Properties", "Cancel"},
                          Case{"&File", 'i', "Measurement Information", "OK"}}) {
        SCOPED_TRACE(c.title);
        ModalWatch watch(c.title, c.close);
        ChooseInMenu(*frame, c.menu, c.mnemonic);
        ASSERT_TRUE(watch.seen.has_value());
        EXPECT_LE((watch.seen->center() - OnScreen(*frame).center()).manhattanLength(), 2);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->windowTitle() == QString::fromLatin1(c.title)) << "still open";
        watch.destroy();
    }
}


// The main frame's bars that may dock, each dragged by its grip as the mouse
// drags it: onto an edge it may dock at, onto one it may not, and into the
// middle of the frame.
struct DockingBar {
    const char* name;
    std::function<plat::ControlBar*(CTavApp&)> bar;
    u32 sides;   // the edges it may dock at
};

void PrintTo(const DockingBar& b, std::ostream* os) { *os << b.name; }

class MainFrameDockingTest : public MainFrameTest, public ::testing::WithParamInterface<DockingBar> {};

TEST_P(MainFrameDockingTest, TheGripFloatsTheBarOrDocksItAtTheEdgesItMayDockAt) {
    frame->setWindowPos(plat::Rect(0, 0, 1024, 768));
    frame->show(true);
    app->OnViewLockInAcquisition();
    plat::ControlBar* bar = GetParam().bar(*app);
    ASSERT_NE(bar, nullptr);
    bar->showBar(true);
    plat::pumpEvents();
    struct Edge {
        const char* name;
        u32 flag;
        plat::DockSide side;
        std::function<QPoint(const plat::Rect&)> at;
    };
    const auto middle = [](const plat::Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    const Edge edges[] = {
        {"the middle", 0, plat::DockSide::Floating, middle},
        {"the left edge", plat::dock::Left, plat::DockSide::Left, [&](const plat::Rect& r) { return QPoint(r.left + 2, middle(r).y()); }},
        {"the top edge", plat::dock::Top, plat::DockSide::Top, [&](const plat::Rect& r) { return QPoint(middle(r).x(), r.top + 2); }},
        {"the right edge", plat::dock::Right, plat::DockSide::Right, [&](const plat::Rect& r) { return QPoint(r.right - 2, middle(r).y()); }},
        {"the bottom edge", plat::dock::Bottom, plat::DockSide::Bottom, [&](const plat::Rect& r) { return QPoint(middle(r).x(), r.bottom - 2); }},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        // From the middle of the frame each time.
        bar->floatAt(frame->clientToScreen({300, 300}));
        QWidget* grip = bar->grip();
        ASSERT_NE(grip, nullptr);
        ASSERT_TRUE(grip->isVisible());
        const QPoint at = e.at(frame->GetFreeClientRect());
        const QPoint to = frame->widget()->mapToGlobal(at);
        ScreenUser::drag(grip, grip->rect().center(), grip->mapFromGlobal(to));
        const bool docks = (GetParam().sides & e.flag) != 0;
        EXPECT_EQ(bar->dockSide(), docks ? e.side : plat::DockSide::Floating);
        EXPECT_EQ(bar->barWindow().widget()->isWindow(), !docks);
        EXPECT_TRUE(bar->isBarVisible());
    }
}

const DockingBar kDockingBars[] = {
    {"PresentationToolBar", [](CTavApp& a) -> plat::ControlBar* { return &a.m_pMainFrame->PresentationToolBar(); }, plat::dock::Any},
    {"AcquisitionToolBar", [](CTavApp& a) -> plat::ControlBar* { return &a.m_pMainFrame->AcquisitionToolBar(); }, plat::dock::Any},
    {"LockInBar", [](CTavApp& a) { return a.m_pLockInBar.get(); }, plat::dock::Left | plat::dock::Right},
};
INSTANTIATE_TEST_SUITE_P(Bars, MainFrameDockingTest, ::testing::ValuesIn(kDockingBars),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
