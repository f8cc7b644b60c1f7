// The services through which code without a display reaches the user interface:
// what reaches an installed implementation, what happens without one, and
// that the UI layer's own implementation answers through ModalScript.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/base/ui_services.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/when_modal.h"

using namespace plat;

namespace {

// Checks the free functions for message boxes, file dialogs, clipboard, wait cursor and quit
// requests against three back ends: a recorder, none at all, and the UI layer's own. The recorder
// keeps what it is given and returns fixed answers, so a test can compare both directions of a
// call. The fixture swaps the back end, which is global, and restores it afterwards. The later
// tests leave the recorder aside and look at filter extensions, real Qt boxes and scripted file
// dialogs.
struct RecordingServices final : UiServices {
    struct Box {
        int stringId;
        // An owned copy, since the string_view handed to messageBox need not outlive the call.
        std::string text;
        u32 flags;
    };
    std::vector<Box> boxes;
    std::vector<std::string> dialogs;
    // One entry for each switch, in order, so a switch too many shows up as well as a wrong state.
    std::vector<bool> cursor;
    std::string clipboard;
    int wakes = 0;
    // Returned whatever buttons were asked for, so a Retry from a plain OK box proves that the
    // answer came from here.
    int answer = id::Retry;

    int messageBox(int stringId, std::string_view text, u32 flags) override {
        boxes.push_back({stringId, std::string(text), flags});
        return answer;
    }
    std::optional<FileDialogChoice> fileDialog(const FileDialogRequest& request) override {
        dialogs.push_back(request.filter);
        // The same path and filter index for every request; only the filter string of the request
        // is kept.
        return FileDialogChoice{"/tmp/chosen.bmp", 2};
    }
    bool setClipboardText(const std::string& text) override {
        clipboard = text;
        return true;
    }
    std::string clipboardText() override { return clipboard; }
    void setWaitCursor(bool on) override { cursor.push_back(on); }
    void quitRequested() override { ++wakes; }
};

// Installs `services` for the test's lifetime and puts the previous ones back.
class ServicesTest : public ::testing::Test {
protected:
    // Remembers just one predecessor, so call it once per test: a second call would overwrite the
    // services that TearDown has to put back.
    void install(UiServices* services) { previous_ = installUiServices(services); }
    void TearDown() override {
        installUiServices(previous_);
        // A quit request outlives the test that made it, and
        // WithoutServicesBoxesGiveTheirCloseAnswer ends with one still pending.
        clearQuit();
    }

private:
    UiServices* previous_ = nullptr;
};

TEST_F(ServicesTest, InstalledServicesGetEveryRequest) {
    RecordingServices rec;
    install(&rec);
    EXPECT_EQ(uiServices(), &rec);

    EXPECT_EQ(messageBoxId(0xE000, mb::RetryCancel | mb::IconStop), id::Retry);
    EXPECT_EQ(messageBox("Board busy", mb::Ok), id::Retry);
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].stringId, 0xE000);
    EXPECT_EQ(rec.boxes[0].text, loadString(0xE000));   // the text comes with its id
    EXPECT_EQ(rec.boxes[0].flags, mb::RetryCancel | mb::IconStop);
    // A box given as plain text has no string id and reports 0.
    EXPECT_EQ(rec.boxes[1].stringId, 0);
    EXPECT_EQ(rec.boxes[1].text, "Board busy");

    FileDialogRequest request;
    request.filter = "Image files (*.BMP)|*.BMP||";
    // fileDialog hands on the path alone; chooseFile below also gives the filter index.
    EXPECT_EQ(fileDialog(request), std::optional<std::string>("/tmp/chosen.bmp"));
    EXPECT_EQ(rec.dialogs, std::vector<std::string>{request.filter});
    const std::optional<FileDialogChoice> choice = chooseFile(request);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, "/tmp/chosen.bmp");
    EXPECT_EQ(choice->filterIndex, 2);

    EXPECT_TRUE(setClipboardText("1\t2.5\n"));
    // Tab and line feed have to pass unchanged in both directions.
    EXPECT_EQ(rec.clipboard, "1\t2.5\n");
    EXPECT_EQ(clipboardText(), "1\t2.5\n");
}

TEST_F(ServicesTest, WaitCursorNestsAndSwitchesOnlyAtTheOutside) {
    RecordingServices rec;
    install(&rec);
    {
        WaitCursor outer;
        {
            WaitCursor inner;
            EXPECT_EQ(WaitCursor::depth(), 2);
        }
        EXPECT_EQ(WaitCursor::depth(), 1);
        // The inner cursor raised the depth to 2 but caused no second switch. The only other entry
        // comes when the outer one ends and the depth falls to 0.
        EXPECT_EQ(rec.cursor, std::vector<bool>{true});
    }
    EXPECT_EQ(WaitCursor::depth(), 0);
    EXPECT_EQ(rec.cursor, (std::vector<bool>{true, false}));
}

TEST_F(ServicesTest, QuitRequestIsKeptAndWakesTheLoop) {
    RecordingServices rec;
    install(&rec);
    EXPECT_FALSE(quitRequested());
    requestQuit(3);
    EXPECT_TRUE(quitRequested());
    EXPECT_EQ(quitCode(), 3);
    // One request wakes the loop once; the flag and code are kept apart from the services and are
    // read back through quitRequested and quitCode.
    EXPECT_EQ(rec.wakes, 1);
    clearQuit();
    EXPECT_FALSE(quitRequested());
    // Clearing resets the code too, so the 3 cannot turn up in a later request.
    EXPECT_EQ(quitCode(), 0);
}

TEST_F(ServicesTest, WithoutServicesBoxesGiveTheirCloseAnswer) {
    install(nullptr);
    struct Case {
        u32 flags;
        int result;
    };
    // Without a display a box answers as if it had been closed: Cancel where there is such a
    // button, No for Yes/No, Abort for Abort/Retry/Ignore, and OK when that is the only one. Icon
    // flags make no difference.
    for (const Case c : {Case{mb::Ok, id::Ok}, Case{mb::OkCancel, id::Cancel}, Case{mb::YesNo | mb::IconQuestion, id::No},
                         Case{mb::YesNoCancel, id::Cancel}, Case{mb::AbortRetryIgnore, id::Abort},
                         Case{mb::RetryCancel | mb::IconStop, id::Cancel}}) {
        EXPECT_EQ(messageBox("no display", c.flags), c.result) << c.flags;
        EXPECT_EQ(messageBoxId(0xE000, c.flags), c.result) << c.flags;
    }
    // No services looks the same to the caller as a cancelled dialog: no value.
    EXPECT_EQ(fileDialog({}), std::nullopt);
    EXPECT_EQ(chooseFile({}), std::nullopt);
    EXPECT_FALSE(setClipboardText("x"));
    EXPECT_EQ(clipboardText(), "");
    {
        WaitCursor wait;
        // The depth is counted even when there is no cursor to switch.
        EXPECT_EQ(WaitCursor::depth(), 1);
    }
    requestQuit(1);
    // The request is kept although there is no loop to wake.
    EXPECT_TRUE(quitRequested());
}

TEST_F(ServicesTest, TheUiLayerAnswersThroughItsScript) {
    // A script makes the layer the services again, whatever was installed.
    RecordingServices rec;
    install(&rec);
    ModalScript script;
    EXPECT_NE(uiServices(), &rec);
    // The first answer is tied to string id 0xE000. The second has no extension, so the request's
    // default turns /tmp/a into /tmp/a.bmp.
    script.answerMessage(id::Yes, 0xE000).answerFile(std::string("/tmp/a"));
    EXPECT_EQ(messageBoxId(0xE000, mb::YesNo), id::Yes);
    FileDialogRequest request;
    request.defaultExt = "bmp";
    EXPECT_EQ(fileDialog(request), std::optional<std::string>("/tmp/a.bmp"));
    // The message box and the file dialog are both listed, in the order they were asked.
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[0].stringId, 0xE000);
    EXPECT_EQ(script.asked()[0].text, loadString(0xE000));
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(rec.boxes.empty());
}

TEST(FilterExtension, TheFirstPatternOfTheIndexedFilter) {
    // Descriptions and patterns alternate between bars, and a double bar ends the list. This one
    // holds four pairs, counted from 1.
    const std::string filter = "Bitmap (*.bmp)|*.bmp|Univ. (*.unv;*.asc)|*.unv;*.asc|All Files (*.*)|*.*|Any|*||";
    struct Case {
        int index;
        const char* ext;
    };
    // Index 2 has the patterns *.unv;*.asc and gives unv, the first. Indexes 3 and 4 are wildcards
    // without a usable extension; 5, 0, -1 and 99 lie outside the list. These all give an empty
    // string.
    for (const Case c : {Case{1, "bmp"}, Case{2, "unv"}, Case{3, ""}, Case{4, ""}, Case{5, ""}, Case{0, ""},
                         Case{-1, ""}, Case{99, ""}}) {
        EXPECT_EQ(filterExtension(filter, c.index), c.ext) << c.index;
    }
    EXPECT_EQ(filterExtension("", 1), "");
}

// The real box shows the icon its flags name, and none when they name none:
// a box the program describes by its buttons alone is a plain one.
TEST(RealMessageBox, ShowsTheIconItsFlagsNameAndNoneWithoutOne) {
    ensureGuiApplication();
    struct Case {
        u32 flags;
        QMessageBox::Icon icon;
        int buttons;
    };
    for (const Case c : {Case{mb::Ok, QMessageBox::NoIcon, 1}, Case{mb::YesNo, QMessageBox::NoIcon, 2},
                         Case{mb::RetryCancel | mb::TaskModal, QMessageBox::NoIcon, 2},
                         Case{mb::Ok | mb::IconExclamation, QMessageBox::Warning, 1},
                         Case{mb::YesNo | mb::IconQuestion, QMessageBox::Question, 2},
                         Case{mb::Ok | mb::IconStop, QMessageBox::Critical, 1},
                         Case{mb::Ok | mb::IconInformation, QMessageBox::Information, 1}}) {
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        int buttons = 0;
        // Needed because NoIcon is also the starting value of shown: without it, a box that did
        // not appear would pass the icon check of the plain cases.
        bool seen = false;
        // Has to be set up before messageBox, which does not return until the box is closed. The
        // click on the first button closes it.
        whenModal<QMessageBox>(qApp, [&](QMessageBox* box) {
            seen = true;
            shown = box->icon();
            buttons = int(box->buttons().size());
            QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
        });
        messageBox("A message.", c.flags);
        EXPECT_TRUE(seen) << c.flags;
        EXPECT_EQ(shown, c.icon) << c.flags;
        EXPECT_EQ(buttons, c.buttons) << c.flags;
    }
}

// A scripted answer may name the filter the user ended on; a name without
// extension then gets that filter's extension, and the index is reported.
TEST(ScriptedFileDialog, ChosenFilterDecidesExtensionAndIsReported) {
    FileDialogRequest request;
    request.open = false;
    request.filter = "Text (*.txt)|*.txt|Table (*.csv)|*.csv|All Files (*.*)|*.*||";
    request.filterIndex = 1;
    request.defaultExt = "txt";
    struct Case {
        const char* answer;
        // The filter the user is supposed to have ended on; 0 leaves the choice to the request,
        // which opens with filter 1.
        int scriptedIndex;
        const char* path;
        int index;
    };
    const Case cases[] = {
        {"/d/a", 0, "/d/a.txt", 1},       // no index scripted: the one it opened with
        {"/d/a", 2, "/d/a.csv", 2},       // the chosen type's extension
        {"/d/a", 3, "/d/a.txt", 3},       // "All Files" has none: the default
        {"/d/a.dat", 2, "/d/a.dat", 2},   // a typed extension stays
    };
    for (const Case& c : cases) {
        ModalScript script;
        script.answerFile(std::string(c.answer), c.scriptedIndex);
        const std::optional<FileDialogChoice> got = chooseFile(request);
        // Stops here on a missing choice, since the next lines read through it.
        ASSERT_TRUE(got) << c.answer;
        EXPECT_EQ(got->path, c.path) << c.scriptedIndex;
        EXPECT_EQ(got->filterIndex, c.index) << c.scriptedIndex;
        EXPECT_TRUE(script.ok());
    }
    // Without a default extension names stay as typed, whatever the filter.
    request.defaultExt.clear();
    ModalScript script;
    // Answers are used up in order: the first call gets the name, the second a cancel. Filter 2
    // would offer csv, yet /d/a stays bare because the request has no default extension.
    script.answerFile(std::string("/d/a"), 2).answerFile(std::nullopt, 2);
    const std::optional<FileDialogChoice> plain = chooseFile(request);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->path, "/d/a");
    EXPECT_EQ(plain->filterIndex, 2);
    // A cancel yields no value at all, so the index scripted with it is not reported.
    EXPECT_EQ(chooseFile(request), std::nullopt);   // cancelled
    EXPECT_TRUE(script.ok());
}

} // namespace
