// File dialogs that return no read-only file: which files are read-only,
// and the refusal that keeps the dialog open, scripted and in the real
// dialog, typed into as a user does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/ui_services.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"
#include "support/when_modal.h"

using namespace plat;

namespace {

std::string fileWithMode(const std::string& name, mode_t mode) {
    const std::string path = tempPath(name);
    writeFile(path, {'d', 'a', 't', 'a'});
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
}

FileDialogRequest saveRequest() {
    FileDialogRequest r;
    r.open = false;
    r.filter = "Univ. Files (*.unv)|*.unv||";
    r.defaultExt = "unv";
    r.noReadOnlyReturn = true;
    return r;
}

} // namespace

// Read-only by the file's own marks, whoever runs the program; and a file
// this user may not write as well. What does not exist yet is not read-only.
TEST(ReadOnlyFile, NobodyMayWriteItOrThisUserMayNot) {
    // The files are this user's. A file that its group may write but its
    // owner may not is read-only to its owner (the owner's marks decide for
    // the owner) unless the owner is root, who may write any file.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        mode_t mode;
        bool readOnly;
    };
    for (const Case c : {Case{"all.unv", 0644, false}, Case{"owner.unv", 0600, false}, Case{"locked.unv", 0444, true},
                         Case{"none.unv", 0000, true}, Case{"group.unv", 0464, !root}, Case{"others.unv", 0446, !root}}) {
        EXPECT_EQ(readOnlyFile(fileWithMode(c.name, c.mode)), c.readOnly) << c.name << (root ? " as root" : " as a user");
    }
    EXPECT_FALSE(readOnlyFile(tempPath("new.unv")));
    EXPECT_FALSE(readOnlyFile(""));
    // A file of another user that only its owner may write: read-only to
    // everyone but that owner and root.
    struct stat st {};
    if (::stat("/etc/passwd", &st) == 0 && st.st_uid != ::geteuid() && (st.st_mode & 0222) == S_IWUSR) {
        EXPECT_EQ(readOnlyFile("/etc/passwd"), !root);
    }
}

// Answered with a read-only file the dialog says so and stays open: the
// next answer is the user's next choice. Without the option it is returned.
TEST(ScriptedFileDialog, AReadOnlyFileIsRefusedAndTheDialogStaysOpen) {
    const std::string locked = fileWithMode("script-locked.unv", 0444);
    const std::string free = tempPath("script-free.unv");
    FileDialogRequest request = saveRequest();
    {
        ModalScript script;
        script.answerFile(locked).answerMessage(id::Ok).answerFile(free);
        EXPECT_EQ(fileDialog(request), free);
        EXPECT_TRUE(script.ok());
        ASSERT_EQ(script.asked().size(), 3u);
        EXPECT_EQ(script.asked()[1].kind, ModalScript::Kind::MessageBox);
        EXPECT_NE(script.asked()[1].text.find(locked), std::string::npos);
        EXPECT_NE(script.asked()[1].text.find("read-only"), std::string::npos);
        EXPECT_EQ(script.asked()[2].kind, ModalScript::Kind::FileDialog);
    }
    {
        ModalScript script;
        script.answerFile(locked).answerMessage(id::Ok).answerFile(std::nullopt);
        EXPECT_EQ(fileDialog(request), std::nullopt);
        EXPECT_TRUE(script.ok());
    }
    request.noReadOnlyReturn = false;
    ModalScript script;
    script.answerFile(locked);
    EXPECT_EQ(fileDialog(request), locked);
    EXPECT_TRUE(script.ok());
}

// The real dialog: a read-only name typed and confirmed brings the refusal
// over the dialog, which stays open; a free name then closes it.
TEST(RealFileDialog, AReadOnlyFileTypedIsRefusedAndTheDialogStaysOpen) {
    ensureGuiApplication();
    const std::string locked = fileWithMode("real-locked.unv", 0444);
    const std::string free = tempPath("real-free.unv");
    FileDialogRequest request = saveRequest();
    request.initialDir = locked.substr(0, locked.rfind('/'));
    std::string refusal;
    int refusals = 0;
    bool openAfterRefusal = false;
    whenModal<QFileDialog>(qApp, [&](QFileDialog* dlg) {
        QLineEdit* name = dlg->findChild<QLineEdit*>("fileNameEdit");
        if (!name) {
            ADD_FAILURE() << "no name field in the file dialog";
            dlg->reject();
            return;
        }
        // The refusal comes as a box over the dialog (once); its OK closes it.
        auto onBox = std::make_shared<std::function<void(QMessageBox*)>>();
        *onBox = [&, dlg, again = std::weak_ptr(onBox)](QMessageBox* box) {
            ++refusals;
            refusal = box->text().toStdString();
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (ok) QTest::mouseClick(ok, Qt::LeftButton);
            else box->reject();   // another question: not the refusal
            if (auto next = again.lock()) whenModal<QMessageBox>(dlg, [next](QMessageBox* b) { (*next)(b); }, false);
        };
        whenModal<QMessageBox>(dlg, [onBox](QMessageBox* b) { (*onBox)(b); });
        // As a user types: into the active dialog's name field.
        const auto type = [dlg, name](const std::string& text) {
            dlg->activateWindow();
            QApplication::processEvents();
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QString::fromStdString(text));
            QTest::keyClick(name, Qt::Key_Return);
        };
        type(locked);
        openAfterRefusal = dlg->isVisible();
        type(free);
        if (dlg->isVisible()) dlg->reject();
    });
    EXPECT_EQ(fileDialog(request), free);
    EXPECT_NE(refusal.find("read-only"), std::string::npos) << refusal;
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(openAfterRefusal);
}

namespace {

// An environment variable set while it lives, as before afterwards.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) before_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (before_) ::setenv(name_, before_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> before_;
};

// The folder the real dialog shows once it is up, for `request`.
std::string StartFolderOf(const FileDialogRequest& request) {
    std::string shown;
    whenModal<QFileDialog>(qApp, [&](QFileDialog* dlg) {
        shown = dlg->directory().absolutePath().toStdString() + "/";
        dlg->reject();
    });
    EXPECT_EQ(fileDialog(request), std::nullopt);
    return shown;
}

} // namespace

// A dialog whose request names no folder starts where the user worked last
// (the remembered folder, while it exists), else in the user's documents
// folder as xdg-user-dir names it, else at home: never in the folder the
// process happens to run in.
TEST(RealFileDialog, WithoutAFolderOfItsOwnItStartsInTheRememberedOrTheDocumentsFolder) {
    ensureGuiApplication();
    const std::string root = tempPath("start-folders") + "/";
    const std::string home = root + "home/", docs = home + "Papers/", other = root + "elsewhere/",
                      remembered = root + "scans/", running = root + "running-in/";
    for (const std::string& f : {docs, other, remembered, running}) std::filesystem::create_directories(f);
    struct Case {
        const char* what;
        std::string userDirs;      // the line of user-dirs.dirs; empty: no file
        std::string environment;   // XDG_DOCUMENTS_DIR; empty: unset
        std::string remembered;
        std::string expected;
    };
    const Case cases[] = {
        {"the documents folder of user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "", "", docs},
        {"an absolute one", "XDG_DOCUMENTS_DIR=\"" + other + "\"", "", "", other},
        {"the file before the environment", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", other, "", docs},
        {"the environment without the file", "", other, "", other},
        {"a documents folder that is not there", "XDG_DOCUMENTS_DIR=\"$HOME/Missing\"", "", "", home},
        {"none named", "", "", "", home},
        {"the remembered folder", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "", remembered, remembered},
        {"a remembered folder that is gone", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "", root + "gone/", docs},
        {"a remembered folder of another system", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "", "C:\\data\\", docs},
    };
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(running);
    EnvVar homeVar("HOME", home.substr(0, home.size() - 1));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string config = root + "config" + std::to_string(i);
        std::filesystem::create_directories(config);
        if (!c.userDirs.empty()) {
            const std::string text = "# written by xdg-user-dirs-update\n" + c.userDirs + "\n";
            writeFile(config + "/user-dirs.dirs", std::vector<u8>(text.begin(), text.end()));
        }
        EnvVar configVar("XDG_CONFIG_HOME", config);
        std::optional<EnvVar> docsVar;
        if (!c.environment.empty()) docsVar.emplace("XDG_DOCUMENTS_DIR", c.environment);
        else ::unsetenv("XDG_DOCUMENTS_DIR");
        setRememberedFolder([r = c.remembered] { return r; });
        FileDialogRequest request;
        request.filter = "Area Scans (*.arz)|*.arz||";
        EXPECT_EQ(StartFolderOf(request), c.expected);
        // A folder of the request's own still wins.
        request.initialDir = other;
        EXPECT_EQ(StartFolderOf(request), other);
    }
    setRememberedFolder(nullptr);
    std::filesystem::current_path(before);
}

// In a folder of scans of real size (half a megabyte and more) the real
// dialog, at the size it opens with, shows every column whole: the size,
// type and date of each file and the headings are as wide as their text,
// the name column keeps room for a name, and the dialog fits the screen.
TEST(RealFileDialog, ItsColumnsShowTheirTextsWhole) {
    ensureGuiApplication();
    const std::string folder = tempPath("sized-columns") + "/";
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : {std::pair{"plate.arz", 513'024}, std::pair{"beam-sweep 2.arz", 1'250'000},
                                      std::pair{"notes.txt", 12}})
        writeFile(folder + name, std::vector<u8>(std::size_t(bytes), u8(7)));
    FileDialogRequest request;
    request.initialDir = folder;
    request.filter = "TAV Area Scan (*.arz)|*.arz|All Files (*.*)|*.*||";
    request.filterIndex = 2;
    std::vector<std::string> cut;
    int nameRoom = 0, shownWidth = 0, screenWidth = 0, rows = 0;   // at the dialog's opening
    whenModal<QFileDialog>(qApp, [&](QFileDialog* dlg) {
        auto* view = dlg->findChild<QTreeView*>("treeView");
        auto* model = dlg->findChild<QFileSystemModel*>();
        if (!view || !model) {
            ADD_FAILURE() << "no detail view in the file dialog";
            dlg->reject();
            return;
        }
        // The folder is read by a thread of the toolkit's own.
        const QModelIndex root = model->index(QString::fromStdString(folder));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return model->rowCount(root) == 3 && !model->data(model->index(0, 1, root)).toString().isEmpty(); }));
        QApplication::processEvents();
        rows = model->rowCount(root);
        const QFontMetrics fm = view->fontMetrics();
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        QHeaderView* header = view->header();
        for (int c = 1; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            if (header->sectionSize(c) < header->sectionSizeHint(c))
                cut.push_back("heading " + heading.toStdString());
            for (int r = 0; r < rows; ++r) {
                const QString text = model->data(model->index(r, c, root)).toString();
                if (fm.horizontalAdvance(text) + margin > header->sectionSize(c))
                    cut.push_back(heading.toStdString() + " \"" + text.toStdString() + "\" in " +
                                  std::to_string(header->sectionSize(c)) + " px");
            }
        }
        nameRoom = header->sectionSize(0);
        // All of them side by side in the view, none past its right edge.
        int total = 0;
        for (int c = 0; c < header->count(); ++c)
            if (!header->isSectionHidden(c)) total += header->sectionSize(c);
        if (total > view->viewport()->width())
            cut.push_back("the columns need " + std::to_string(total) + " px of " +
                          std::to_string(view->viewport()->width()));
        shownWidth = dlg->frameGeometry().width();
        screenWidth = dlg->screen()->availableGeometry().width();
        dlg->reject();
    });
    EXPECT_EQ(fileDialog(request), std::nullopt);
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    const int name = QFontMetrics(QApplication::font()).horizontalAdvance("beam-sweep 2.arz");
    EXPECT_GE(nameRoom, name);
    EXPECT_LE(shownWidth, screenWidth);
}
