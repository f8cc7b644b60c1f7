// The help: the guide opens at its start, at the section of the active
// window (F1), at the help's own section (Using Help); context help gives the
// section of what the next click hits, or of the command chosen, without
// running it; a guide that cannot be read is reported.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWidget>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/frame.h"
#include "platform/ui/help.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

using namespace plat;

namespace {

constexpr u32 ID_RUN = 0x8090;   // Start: its section is the live signal's

class HelpFrame : public FrameWindow {
public:
    HelpFrame() {
        setAutoDelete(false);
        onCommand(ID_RUN, [this] { ++runs; });
    }
    int runs = 0;
};

struct HelpTest : ::testing::Test {
    Application app;
    HelpFrame frame;
    Window pane;
    void SetUp() override {
        ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        // A guide with the sections the program's contexts name, each long
        // enough that opening at it scrolls.
        guide = tempPath("user-guide.md");
        std::ofstream out(guide);
        out << "# The guide\n\n";
        for (const char* h : {"Start the program", "The live signal and its spectrum", "The help window", "The end"}) {
            out << "## " << h << "\n\n";
            for (int i = 0; i < 60; ++i) out << "A line about " << h << ".\n\n";
        }
        out.close();
        setHelpFile(guide);
        ASSERT_TRUE(frame.createFrame("Help", Rect(0, 0, 640, 480)));
        app.setMainWindow(&frame);
        ASSERT_TRUE(pane.create(&frame, frame.freeClientRect(), ws::Child | ws::Visible, kFirstPaneId));
    }
    void TearDown() override {
        endContextHelp();
        closeHelp();
        setHelpFile("");
        app.setMainWindow(nullptr);
        ModalScript::setFailureHandler(nullptr);
    }
    std::string guide;
};

TEST_F(HelpTest, HelpCommandsOpenTheGuideAtTheirSections) {
    struct Case {
        u32 command;
        u32 frameContext;
        const char* section;
    };
    for (const Case c : {Case{cmd::HelpFinder, 0, ""}, Case{cmd::DefaultHelp, 0, ""},
                         Case{cmd::HelpUsing, 0, "The help window"},
                         // F1: the section of the window worked in (an analyzer window)
                         Case{cmd::Help, hid::Resource + 0x82, "The live signal and its spectrum"},
                         // a window the guide has no section for: the start
                         Case{cmd::Help, hid::Resource + 0x7777, ""}}) {
        closeHelp();
        setHelpContext(frame, c.frameContext);
        EXPECT_TRUE(executeCommand(frame, c.command)) << std::hex << c.command;
        EXPECT_TRUE(isHelpOpen()) << std::hex << c.command;
        EXPECT_EQ(helpSectionShown(), c.section) << std::hex << c.command;
    }
}

// The keys reach the pane's widget as a user presses them; the help opens
// from the loop, once the key handler has returned.
TEST_F(HelpTest, FOneAndShiftFOneWorkWithoutAnAcceleratorTable) {
    setHelpContext(frame, hid::Resource + 0x82);
    const auto press = [this](Qt::KeyboardModifiers mods) {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, mods);
        QApplication::sendEvent(pane.widget(), &f1);
    };
    press(Qt::NoModifier);
    EXPECT_FALSE(isHelpOpen()) << "opened inside the key handler";
    pumpEvents();
    EXPECT_EQ(helpSectionShown(), "The live signal and its spectrum");
    press(Qt::ShiftModifier);
    EXPECT_FALSE(inContextHelp()) << "entered inside the key handler";
    pumpEvents();
    EXPECT_TRUE(inContextHelp());
}

TEST_F(HelpTest, ContextHelpOpensTheSectionOfTheWindowClicked) {
    setHelpContext(pane, hid::Resource + 0x82);
    ASSERT_TRUE(executeCommand(frame, cmd::ContextHelp));
    ASSERT_TRUE(inContextHelp());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pane.widget(), &press);
    EXPECT_FALSE(inContextHelp());
    EXPECT_EQ(helpSectionShown(), "The live signal and its spectrum");
}

TEST_F(HelpTest, ACommandChosenInContextHelpGivesItsHelpAndDoesNotRun) {
    ASSERT_TRUE(executeCommand(frame, cmd::ContextHelp));
    EXPECT_TRUE(executeCommand(frame, ID_RUN));
    EXPECT_EQ(frame.runs, 0);
    EXPECT_FALSE(inContextHelp());
    EXPECT_EQ(helpSectionShown(), "The live signal and its spectrum");
    // Out of the mode the command runs again.
    EXPECT_TRUE(executeCommand(frame, ID_RUN));
    EXPECT_EQ(frame.runs, 1);
}

TEST_F(HelpTest, EscapeLeavesContextHelpWithoutHelp) {
    ASSERT_TRUE(executeCommand(frame, cmd::ContextHelp));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(pane.widget(), &esc);
    EXPECT_FALSE(inContextHelp());
    EXPECT_FALSE(isHelpOpen());
}

// The widths of the guide's pictures as the help window lays them out.
std::vector<double> PictureWidths(QTextBrowser& browser) {
    std::vector<double> widths;
    for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                widths.push_back(it.fragment().charFormat().toImageFormat().width());
    return widths;
}

// A picture wider than the help window is shown at the window's width, and
// again at its own once the window is wide enough; a small one keeps its size.
TEST_F(HelpTest, PicturesFitTheHelpWindowsWidth) {
    for (const auto& [name, width] : {std::pair{"wide.png", 900}, std::pair{"small.png", 120}}) {
        QImage picture(width, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(QString::fromStdString(tempPath(name))));
    }
    {
        std::ofstream out(guide);
        out << "# The guide\n\n## Start the program\n\n![Wide](wide.png)\n\nText.\n\n![Small](small.png)\n\n";
        // long enough to be scrolled: the scroll bar takes its room from the pictures'
        for (int i = 0; i < 80; ++i) out << "A line.\n\n";
    }
    ASSERT_TRUE(executeCommand(frame, cmd::HelpFinder));
    ASSERT_TRUE(isHelpOpen());
    QTextBrowser* browser = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !browser) browser = top->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    ASSERT_LT(browser->viewport()->width(), 900);
    pumpEvents();
    const double room = browser->viewport()->width() - 2 * browser->document()->documentMargin();
    EXPECT_EQ(PictureWidths(*browser), (std::vector<double>{room, 120}));
    EXPECT_EQ(browser->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(browser->document()->documentLayout()->documentSize().width(), browser->viewport()->width());

    browser->window()->resize(1300, browser->window()->height());
    pumpEvents();
    EXPECT_EQ(PictureWidths(*browser), (std::vector<double>{900, 120}));
}

TEST_F(HelpTest, AGuideThatCannotBeReadIsReported) {
    setHelpFile(tempPath("no such folder/user-guide.md"));
    ModalScript script;
    script.answerMessage(id::Ok);
    EXPECT_TRUE(executeCommand(frame, cmd::HelpFinder));
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_NE(script.asked()[0].text.find("no such folder/user-guide.md"), std::string::npos);
    EXPECT_FALSE(isHelpOpen());
}

} // namespace
