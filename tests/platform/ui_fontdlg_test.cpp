// The font dialog: the size limit of 6 to 48 points, the colour chosen with
// the font, a colour from elsewhere kept, Cancel changing nothing, Help.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/fontdlg.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "resources/help_sections.h"
#include "support/test_files.h"

using namespace plat;

namespace {

// Runs the font dialog and checks what it leaves in the caller's font and colour. Most tests
// script the user: a callback fills in the dialog's controls, and its return value is the button
// that ends it. The fixture turns a script failure into a test failure, and takes that handler
// away again afterwards because it is set for the whole class of scripts. The Help test runs the
// dialog's own modal loop instead, since real clicks must arrive while it is open.
struct FontDialogTest : ::testing::Test {
    void SetUp() override { ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; }); }
    void TearDown() override { ModalScript::setFailureHandler(nullptr); }
    LogFont font = makeLogFont("DejaVu Sans", -16, 400);
    ColorRef colour = rgb(0, 0, 0);
};

// The window must be a Dialog, or the reference cast throws, and the id must be that of a combo
// box, since the result is dereferenced unchecked.
ComboBox& Combo(Window& w, int id) { return *dynamic_cast<Dialog&>(w).itemAs<ComboBox>(id); }

TEST_F(FontDialogTest, SizesOutsideSixToFortyEightPointsAreRefused) {
    struct Case {
        const char* size;
        bool accepted;
    };
    for (const Case c : {Case{"5", false}, Case{"6", true}, Case{"48", true}, Case{"49", false}, Case{"60", false},
                         Case{"", false}, Case{"1x", false}}) {
        // chooseFont writes into its arguments, so each case starts from fresh copies: the 6
        // accepted in one case must not become the starting size of the next.
        LogFont f = font;
        ColorRef col = colour;
        ModalScript script;
        script.answerDialog(kFontDialogId, [&](Window& w) {
            dynamic_cast<Dialog&>(w).setItemText(FontDialog::kSize, c.size);
            return id::Ok;
        });
        // A refused size asks two things, the dialog and then the message box, so its script needs
        // a second answer.
        if (!c.accepted) script.answerMessage(id::Ok);
        EXPECT_EQ(chooseFont(f, col), c.accepted) << c.size;
        EXPECT_TRUE(script.ok()) << c.size;
        if (!c.accepted) {
            ASSERT_EQ(script.asked().size(), 2u) << c.size;
            EXPECT_EQ(script.asked()[1].text, "Size must be between 6 and 48 points.");
        }
        // The height is in pixels and negative, so 48 points must give minus pointsToPixels(48).
        // Only accepted sizes reach stoi, which would throw on the empty one.
        if (c.accepted) EXPECT_EQ(f.height, -detail::pointsToPixels(std::stoi(c.size))) << c.size;
        else EXPECT_EQ(f.height, font.height) << c.size;
    }
}

TEST_F(FontDialogTest, TheColourIsChosenWithTheFont) {
    ModalScript script;
    script.answerDialog(kFontDialogId, [](Window& w) {
        EXPECT_EQ(Combo(w, FontDialog::kColour).getCurSel(), 0);   // black, as given
        Combo(w, FontDialog::kColour).chooseIndex(9);               // red
        Combo(w, FontDialog::kStyle).chooseIndex(3);                // bold italic
        dynamic_cast<Dialog&>(w).itemAs<Button>(FontDialog::kUnderline)->click();
        return id::Ok;
    });
    ASSERT_TRUE(chooseFont(font, colour));
    EXPECT_EQ(colour, rgb(255, 0, 0));
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(font.italic, 1);
    EXPECT_EQ(font.underline, 1);
    EXPECT_EQ(font.face(), "DejaVu Sans");
    // The size was left alone, so -16 pixels must come through a dialog that works in points.
    EXPECT_EQ(font.height, -16);
}

// A title colour read from a file need not be one of the list's: OK
// without touching the list keeps it.
TEST_F(FontDialogTest, AColourNotInTheListIsKept) {
    // The whole value is compared afterwards, so replacing it with a near colour from the list
    // would fail.
    colour = 0x00336699;
    ModalScript script;
    script.answerDialog(kFontDialogId, [](Window&) { return id::Ok; });
    ASSERT_TRUE(chooseFont(font, colour));
    EXPECT_EQ(colour, 0x00336699u);
}

TEST_F(FontDialogTest, CancelChangesNothing) {
    // The dialog gets the fixture's own font, so the comparison needs a copy taken beforehand.
    const LogFont before = font;
    ModalScript script;
    script.answerDialog(kFontDialogId, [](Window& w) {
        Combo(w, FontDialog::kColour).chooseIndex(12);
        dynamic_cast<Dialog&>(w).setItemText(FontDialog::kSize, "30");
        return id::Cancel;
    });
    EXPECT_FALSE(chooseFont(font, colour));
    EXPECT_EQ(colour, rgb(0, 0, 0));
    EXPECT_EQ(font.height, before.height);
}

// Help opens the guide at the dialog's section while the dialog runs, and
// the guide answers the user meanwhile: the modal dialog does not block it.
TEST_F(FontDialogTest, HelpOpensTheGuideAtTheDialogsSectionWhileItRuns) {
    const char* section = ::res::helpSection(hid::Resource + kFontDialogId);
    ASSERT_NE(section, nullptr);
    const std::string guide = tempPath("font-guide.md");
    {
        // The inner block closes the stream, so the text is on disk before the guide is opened.
        std::ofstream out(guide);
        out << "# The guide\n\n";
        // The dialog's section stands between two others, so a guide opened at its first or last
        // section would show another heading.
        for (const char* h : {"Start the program", section, "The end"}) {
            out << "## " << h << "\n\n";
            for (int i = 0; i < 60; ++i) out << "A line about " << h << ".\n\n";
        }
    }
    setHelpFile(guide);
    FontDialog dlg(font, colour);
    std::string shown, afterContents;
    bool open = false;
    // Queued before doModal, this runs once the modal loop handles events. The locals it captures
    // by reference live until that loop returns.
    QTimer::singleShot(0, [&] {
        auto* help = qobject_cast<QPushButton*>(dlg.item(FontDialog::kHelp)->inner());
        if (!help || !help->isVisible()) {
            ADD_FAILURE() << "no Help button shown";
        } else {
            QTest::mouseClick(help, Qt::LeftButton);
            open = isHelpOpen();
            shown = helpSectionShown();
            QPushButton* contents = nullptr;
            // The guide has a top-level window of its own, so its button is looked for in all of
            // them, by a label that includes the mnemonic's ampersand.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    for (QPushButton* b : top->findChildren<QPushButton*>())
                        if (b->text() == "&Contents" && b->isVisible()) contents = b;
            // Through the window system, which holds back what a modal dialog blocks.
            if (contents) {
                QWidget* top = contents->window();
                QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, contents->mapTo(top, contents->rect().center()));
            }
            // Had the modal dialog blocked the click, this would still be the section's heading.
            afterContents = helpSectionShown();
        }
        // Outside both branches: without it doModal would not return when the Help button is
        // missing.
        dlg.endDialog(id::Cancel);
    });
    EXPECT_EQ(dlg.doModal(), id::Cancel);
    EXPECT_TRUE(open);
    EXPECT_EQ(shown, section);
    EXPECT_EQ(afterContents, "");
    // The guide and its path are held outside the test, so both are reset for the tests that
    // follow.
    closeHelp();
    setHelpFile("");
}

} // namespace
