// File dialogs that return no read-only file: which files are read-only,
// and the refusal that keeps the dialog open, scripted and in the real
// dialog, typed into as a user does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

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
                         Case{"none.unv", 0000, true}, Case{"group.unv", 0464, !root}, Case{"others.unv", 0446, !root}})
        EXPECT_EQ(readOnlyFile(fileWithMode(c.name, c.mode)), c.readOnly) << c.name << (root ? " as root" : " as a user");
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
