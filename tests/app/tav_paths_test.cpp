// Paths name the file the user meant: a relative name from the command line
// against the folder the program was started in, whatever the last
// session's folder; a file put in the place of an open one is another
// file; recent files open only where File > Open does; File > Open offers
// each file type once.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/leaveacq.h"
#include "app/mainfrm.h"
#include "app/support/older_files.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "common/kestapp.h"
#include "platform/system/settings.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/loop.h"
#include "platform/ui/message.h"
#include "support/screen_user.h"
#include "support/test_files.h"
#include "support/when_modal.h"

namespace {

namespace fs = std::filesystem;

// The process's current folder while it lives, as a shell's cd gives it.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(before_); }

private:
    fs::path before_;
};

// A new empty folder of this test, with its trailing '/'.
std::string Folder(const std::string& name) {
    const std::string path = tempPath(name) + "/";
    std::error_code ignored;
    fs::remove_all(path, ignored);
    fs::create_directories(path);
    return path;
}

// A scan file of nx x ny points, so that the grid tells which file opened.
void WriteScan(const std::string& path, i32 nx, i32 ny) {
    OlderAreaFile f;
    f.nx = nx;
    f.ny = ny;
    WriteOlderAreaFile(path, f);
}

class PathTest : public TavAppTest {
protected:
    // The area documents open now.
    std::vector<CTavDoc*> AreaDocuments() const {
        std::vector<CTavDoc*> out;
        for (const auto& t : app->docTemplates())
            for (plat::Document* d : t->documents())
                if (auto* doc = dynamic_cast<CTavDoc*>(d); doc && !doc->pathName().empty()) out.push_back(doc);
        return out;
    }
    // The popup `title` of the main frame's real menu bar, opened.
    QMenu* OpenMenu(const char* title) {
        app->updateCommandUi();
        return ScreenUser::openMenu(app->m_pMainFrame->widget(), title);
    }
    // Presses `key` (with its text) in the popup, as a user chooses an item.
    static void Press(QMenu* popup, Qt::Key key, char text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar::fromLatin1(text)));
        QApplication::sendEvent(popup, &press);
        plat::pumpEvents();
    }
    void FileOpen(const std::string& path) {
        plat::ModalScript script;
        script.answerFile(path);
        QMenu* file = OpenMenu("&File");
        ASSERT_NE(file, nullptr);
        Press(file, Qt::Key_O, 'o');
        EXPECT_TRUE(script.ok()) << path;
    }
    // The File menu's action whose text begins with `prefix`.
    static QAction* Item(QMenu* menu, const QString& prefix) {
        for (QAction* a : menu->actions())
            if (a->text().startsWith(prefix)) return a;
        return nullptr;
    }
};

// From folder B, with the last session in folder A: "x.arz" in any
// spelling relative to B opens B's file, whether A has one of that name or
// none; the document, its recent-file entry and the folder the program
// runs in say B. At a later start from A the recent entry still opens B's.
TEST_F(PathTest, ARelativeNameOnTheCommandLineNamesTheFileInTheFolderItWasGivenIn) {
    const std::string a = Folder("last-session"), b = Folder("started-here");
    WriteScan(b + "x.arz", 4, 3);
    const char* const spellings[] = {"./x.arz", "x.arz", "../started-here/x.arz", "./sub/../x.arz"};
    fs::create_directories(b + "sub");
    for (const bool alsoInLastSession : {false, true}) {
        if (alsoInLastSession) WriteScan(a + "x.arz", 3, 2);
        for (const char* arg : spellings) {
            SCOPED_TRACE(std::string(arg) + (alsoInLastSession ? " (A has one too)" : " (only B has one)"));
            CKestApp::SetRegString("Last Session", "Path", a, true);
            {
                WorkingFolder here(b);
                ASSERT_TRUE(Start({arg}));
                EXPECT_EQ(fs::current_path(), fs::path(b).parent_path());
            }
            const std::vector<CTavDoc*> docs = AreaDocuments();
            ASSERT_EQ(docs.size(), 1u);
            EXPECT_EQ(docs[0]->pathName(), b + "x.arz");
            EXPECT_EQ(docs[0]->m_Grid.GetCount(), 12);
            ASSERT_GE(app->recentFiles().count(), 1);
            EXPECT_EQ(app->recentFiles()[0], b + "x.arz");
            Stop();
        }
    }
    // Another start, from A, with nothing named: the first recent entry of
    // the real File menu opens B's file, not A's of the same name.
    WorkingFolder there(a);
    ASSERT_TRUE(Start({"-Embedding"}));
    QMenu* file = OpenMenu("&File");
    ASSERT_NE(file, nullptr);
    QAction* first = Item(file, "&1 ");
    ASSERT_NE(first, nullptr);
    // B is the remembered folder now: the entry gives the name alone.
    EXPECT_EQ(first->text().toStdString(), "&1 x.arz");
    Press(file, Qt::Key_1, '1');
    const std::vector<CTavDoc*> docs = AreaDocuments();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0]->m_Grid.GetCount(), 12);
}

// A folder holding its own x.arz and `link`, a link to far/deep, where far
// holds another x.arz: "link/../x.arz" is far's file, as every other
// program reads it. Each way a name comes in opens that one, and the
// window's document and its recent entry name it.
TEST_F(PathTest, AStepBackAfterALinkLeadsWhereTheSystemLeads) {
    const std::string here = Folder("link-here"), far = Folder("link-far");
    fs::create_directories(far + "deep");
    fs::create_directory_symlink(far + "deep", here + "link");
    WriteScan(here + "x.arz", 3, 2);
    WriteScan(far + "x.arz", 4, 3);
    const std::string named = here + "link/../x.arz";
    const std::string meant = fs::canonical(far).string() + "/x.arz";
    struct Way {
        const char* name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"command line", [&] {
             WorkingFolder cd(here);
             ASSERT_TRUE(Start({"link/../x.arz"}));
         }},
        {"File > Open", [&] {
             ASSERT_TRUE(Start({"-Embedding"}));
             FileOpen(named);
         }},
        {"recent list", [&] {
             plat::userSettings().setString("Recent File List", "File1", named);
             ASSERT_TRUE(Start({"-Embedding"}));
             QMenu* file = OpenMenu("&File");
             ASSERT_NE(file, nullptr);
             Press(file, Qt::Key_1, '1');
         }},
        {"drop", [&] {
             ASSERT_TRUE(Start({"-Embedding"}));
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(QString::fromStdString(named))});
             // Onto the part of the main window that takes drops, as a
             // file manager drags the file in and drops it.
             QWidget* main = app->m_pMainFrame->widget();
             QList<QWidget*> parts = main->findChildren<QWidget*>();
             parts.prepend(main);
             bool taken = false;
             for (QWidget* w : parts) {
                 if (taken || !w->acceptDrops()) continue;
                 QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(w, &enter);
                 QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(w, &drop);
                 taken = drop.isAccepted();
             }
             ASSERT_TRUE(taken);
             plat::pumpEvents();
         }},
        {"DDE open", [&] {
             ASSERT_TRUE(Start({"-Embedding"}));
             app->OnDDECommand("[open(\"" + named + "\")]");
             plat::pumpEvents();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.open();
        const std::vector<CTavDoc*> docs = AreaDocuments();
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(docs[0]->pathName(), meant);
        EXPECT_EQ(docs[0]->m_Grid.GetCount(), 12);
        ASSERT_GE(app->recentFiles().count(), 1);
        EXPECT_EQ(app->recentFiles()[0], meant);
        Stop();
        plat::userSettings().deleteSection("Recent File List");
    }
}

// The File menu names each recent file as a user reads it: one in the
// remembered folder (where the file dialogs start, the folder the program
// works in) by its name alone; a long path with its middle folders given
// as "...", keeping the root and as much of the end as fits 30 characters;
// a file name too long for even that alone.
TEST_F(PathTest, RecentFilesAreNamedShortlyInTheFileMenu) {
    const std::string here = Folder("recent-here");
    const std::string longName(40, 'n');
    struct Case { std::string path, shown; };
    const Case cases[] = {
        {here + "x.arz", "x.arz"},
        {here + "a&b.arz", "a&&b.arz"},
        {"/one/two/three/four/five/scan.arz", "/.../three/four/five/scan.arz"},
        {"/one/" + longName + ".arz", longName + ".arz"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        plat::userSettings().setString("Recent File List", "File" + std::to_string(i + 1), cases[i].path);
    CKestApp::SetRegString("Last Session", "Path", here, true);
    ASSERT_TRUE(Start({"-Embedding"}));
    QMenu* file = OpenMenu("&File");
    ASSERT_NE(file, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        const QString number = "&" + QString::number(i + 1) + " ";
        QAction* entry = Item(file, number);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text().toStdString(), number.toStdString() + cases[i].shown);
    }
    file->hide();
}

// A name on the command line that is a folder, however it is spelt, is
// told as a folder, not as a file that does not exist.
TEST_F(PathTest, AFolderOnTheCommandLineIsToldAsAFolder) {
    const std::string here = Folder("folder-argument");
    fs::create_directories(here + "sub");
    fs::create_directories(here + "x.arz");
    for (const char* arg : {"sub", "sub/", "x.arz/", "x.arz"}) {
        SCOPED_TRACE(arg);
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        {
            WorkingFolder cd(here);
            Start({arg});
        }
        EXPECT_TRUE(script.ok());
        ASSERT_FALSE(script.asked().empty());
        const std::string text = script.asked()[0].text;
        EXPECT_NE(text.find("is a folder, not a file."), std::string::npos) << text;
        EXPECT_NE(text.find(here), std::string::npos) << text;
        Stop();
    }
}

// x.arz is open; it is renamed away and a new x.arz written in its place:
// File > Open of x.arz opens the new file in a window of its own, and the
// old window stays on the old file, which File > Open finds under its new
// name.
TEST_F(PathTest, AFileWrittenInThePlaceOfAnOpenOneOpensAsANewDocument) {
    ASSERT_TRUE(Start({"-Embedding"}));
    const std::string folder = Folder("replaced");
    WriteScan(folder + "x.arz", 3, 2);
    FileOpen(folder + "x.arz");
    ASSERT_EQ(AreaDocuments().size(), 1u);
    CTavDoc* old = AreaDocuments()[0];
    fs::rename(folder + "x.arz", folder + "x-old.arz");
    WriteScan(folder + "x.arz", 4, 3);

    FileOpen(folder + "x.arz");
    std::vector<CTavDoc*> docs = AreaDocuments();
    ASSERT_EQ(docs.size(), 2u);
    CTavDoc* fresh = docs[0] == old ? docs[1] : docs[0];
    EXPECT_EQ(fresh->m_Grid.GetCount(), 12);
    EXPECT_EQ(old->m_Grid.GetCount(), 6);

    // Each file once: again the new one, then the old one by its new name.
    FileOpen(folder + "x.arz");
    FileOpen(folder + "x-old.arz");
    EXPECT_EQ(AreaDocuments().size(), 2u);
}

// In acquisition mode File > Open is disabled and so are the recent-file
// entries of the File menu; chosen with their key, or sent as commands,
// they open nothing. Back in presentation mode they open the file again.
TEST_F(PathTest, RecentFilesOpenOnlyWhereFileOpenDoes) {
    const std::string folder = Folder("recent");
    WriteScan(folder + "x.arz", 3, 2);
    plat::userSettings().setString("Recent File List", "File1", folder + "x.arz");
    ASSERT_TRUE(Start({"-Embedding"}));
    app->m_LiveVideo.m_bTransformValid = 1;
    app->OnViewAcquisition();
    plat::pumpEvents();
    ASSERT_TRUE(app->m_bAcquisitionMode);
    const std::size_t before = AreaDocuments().size();   // the acquisition's own document is named too
    {
        QMenu* file = OpenMenu("&File");
        ASSERT_NE(file, nullptr);
        QAction* open = Item(file, "&Open");
        QAction* recent = Item(file, "&1 ");
        ASSERT_NE(open, nullptr);
        ASSERT_NE(recent, nullptr);
        EXPECT_FALSE(open->isEnabled());
        EXPECT_FALSE(recent->isEnabled());
        Press(file, Qt::Key_1, '1');
        file->hide();
    }
    app->m_pMainFrame->send(plat::msg::Command, plat::cmd::FileMruFirst, 0);
    plat::pumpEvents();
    EXPECT_EQ(AreaDocuments().size(), before);
    EXPECT_EQ(app->recentFiles().count(), 1);   // an ignored entry is no failed one

    {
        plat::ModalScript leave;
        leave.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window&) { return plat::id::Ok; });
        app->OnViewPresentation();
        plat::pumpEvents();
    }
    ASSERT_FALSE(app->m_bAcquisitionMode);
    QMenu* file = OpenMenu("&File");
    ASSERT_NE(file, nullptr);
    QAction* recent = Item(file, "&1 ");
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->isEnabled());
    Press(file, Qt::Key_1, '1');
    std::vector<CTavDoc*> docs = AreaDocuments();
    ASSERT_FALSE(docs.empty());
    EXPECT_EQ(docs.back()->pathName(), folder + "x.arz");
}

// The real Open dialog of File > Open offers each file type once, and all
// files last.
TEST_F(PathTest, FileOpenOffersEachFileTypeOnce) {
    ASSERT_TRUE(Start({"-Embedding"}));
    guard.reset();   // the real dialog, not a scripted answer
    QStringList offered;
    whenModal<QFileDialog>(qApp, [&](QFileDialog* dlg) {
        offered = dlg->nameFilters();
        dlg->reject();
    });
    QMenu* file = OpenMenu("&File");
    ASSERT_NE(file, nullptr);
    Press(file, Qt::Key_O, 'o');
    EXPECT_EQ(offered.join(" | ").toStdString(),
              "TAV Area Scan (*.ARZ) | TAV Single Point (*.PTZ) | TAV 310 (*.FLD) | Test (*.TST) | All Files (*.*)");
}

} // namespace
