// The program's own title on every box and window it names after itself, on
// the real widgets through the menus: a message box (the alignment notice of
// View > Acquisition), the question of View > Presentation that leaves the
// acquisition mode, and File > Print Preview of an opened scan.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "e2e/support/on_screen.h"
#include "support/test_files.h"

namespace {

// Notes the title of every dialog that comes up (the toolkit's and the
// layer's own, a window of the dialog kind). The leave question is
// answered Yes and the print preview closed; message boxes are the
// person's.
class TitleWatch : public QObject {
public:
    TitleWatch() { qApp->installEventFilter(this); }
    ~TitleWatch() override { qApp->removeEventFilter(this); }
    struct Shown {
        std::string kind, title;
    };
    std::vector<Shown> shown;
    // The first one whose kind begins with `kind`.
    const Shown* find(const std::string& kind) const {
        for (const Shown& s : shown)
            if (s.kind.rfind(kind, 0) == 0) return &s;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* dialog = e->type() == QEvent::Show ? qobject_cast<QWidget*>(o) : nullptr;
        if (!dialog || dialog->windowType() != Qt::Dialog) return false;
        const std::string title = dialog->windowTitle().toStdString();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            shown.push_back({"box: " + box->text().toStdString(), title});
        } else if (qobject_cast<QPrintPreviewDialog*>(dialog)) {
            shown.push_back({"print preview", title});
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->reject(); });
        } else if (QPushButton* yes = button(*dialog, "Yes")) {
            shown.push_back({"question", title});
            QTimer::singleShot(0, yes, [yes] { yes->click(); });
        }
        return false;
    }

private:
    static QPushButton* button(QWidget& dialog, const char* text) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text().remove('&') == text) return b;
        return nullptr;
    }
};

class Titles : public OnScreenTest {};

TEST_F(Titles, BoxesQuestionsAndThePrintPreviewCarryTheApplicationsTitle) {
    const std::string title = app->appName();
    ASSERT_FALSE(title.empty());
    TitleWatch watch;

    user().answerBox(QMessageBox::Ok, "Alignment not valid");
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&View", 'a'));
    ASSERT_TRUE(RunUntil([&] { return app->m_bAcquisitionMode && user().pending() == 0; }, 10));
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&View", 'p'));
    ASSERT_TRUE(RunUntil([&] { return !app->m_bAcquisitionMode; }, 10));

    const std::string path = tempPath("titles.arz");
    ASSERT_NO_FATAL_FAILURE(ScanInto(path));
    user().answerFile(path);
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&File", 'o'));
    ASSERT_TRUE(RunUntil([&] { return app->m_pMainFrame->activeDocument() && user().pending() == 0; }, 10));
    ASSERT_TRUE(ScreenUser::chooseInMenu(main, "&File", 'v'));
    ASSERT_TRUE(RunUntil([&] { return watch.find("print preview") && !QApplication::activeModalWidget(); }, 10));
    EXPECT_TRUE(user().unexpected().empty()) << user().unexpected().front();

    const TitleWatch::Shown* box = watch.find("box: Alignment not valid");
    const TitleWatch::Shown* question = watch.find("question");
    const TitleWatch::Shown* preview = watch.find("print preview");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(question, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(box->title, title);
    EXPECT_EQ(question->title, title);
    EXPECT_EQ(preview->title, "Print Preview: " + title);
}

} // namespace
