// Every nested loop the layer runs, with the window it serves destroyed from
// a timer inside the loop (as the program's timers, posted messages and
// requests from other programs can): the loop ends as cancelled, and nothing
// freed is used afterwards, which the sanitizers see.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "platform/base/ui_services.h"
#include "platform/system/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/loop.h"
#include "platform/ui/menu.h"
#include "platform/ui/modal.h"
#include "platform/ui/print.h"
#include "platform/ui/propsheet.h"
#include "support/test_files.h"

using namespace plat;

namespace {

constexpr u32 ID_FIRST = 0x8301;

res::DialogDef smallDialog(int id) {
    res::DialogDef def;
    def.id = id;
    def.caption = "Small";
    def.controls = {res::ControlDef{.id = 1, .kind = res::Ctl::DefButton, .text = "OK", .row = 0, .col = 0}};
    return def;
}

res::DialogDef pageTemplate() {
    res::DialogDef def;
    def.id = 0x8310;
    def.caption = "Page";
    def.controls = {res::ControlDef{.id = 100, .kind = res::Ctl::Edit, .row = 0, .col = 0}};
    return def;
}

// A view that prints, and holds a context menu, a dialog and a property
// sheet of its own: they go with it.
class View : public Window, public Printable {
public:
    View() : dialog(smallDialog(0x8311), this), sheet("Sheet", this), page(pageTemplate()) {
        menu = Menu::fromDefinition({{"&First", ID_FIRST}, {"&Second", ID_FIRST + 1}});
        onCommand(ID_FIRST, [] {});
        onCommand(ID_FIRST + 1, [] {});
        sheet.addPage(&page);
    }
    void onPrint(Dc& dc, PrintInfo&) override { dc.textOut({10, 10}, "page"); }
    void onEndPrintPreview(Dc&, PrintInfo&) override { ++previewsEnded; }

    std::unique_ptr<Menu> menu;
    Dialog dialog;
    PropertySheet sheet;
    PropertyPage page;
    int previewsEnded = 0;
};

bool gFrameGone = false;

class Frame : public FrameWindow {   // deletes itself once destroyed
public:
    ~Frame() override { gFrameGone = true; }
    View view;
};

// The window a loop shows: the open popup menu, else the modal window.
QWidget* loopWindow() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::activeModalWidget();
}

// From a timer inside the loop that the test then runs: once the loop's
// window is up, `destroy` takes the owner down. A loop window still open
// some rounds later is answered by `answer`, as a user would, so that a
// loop that outlives its owner ends (and tells by its answer).
class DestroyInsideLoop {
public:
    DestroyInsideLoop(std::function<void()> destroy, std::function<void(QWidget*)> answer)
        : destroy_(std::move(destroy)), answer_(std::move(answer)) {
        waitForLoop(2000);
    }
    bool destroyed() const { return destroyed_; }
    bool answered() const { return answered_; }

private:
    void waitForLoop(int tries) {
        QTimer::singleShot(0, &context_, [this, tries] {
            if (QWidget* w = loopWindow(); w && w->isVisible()) {
                loop_ = w;
                destroyed_ = true;
                destroy_();
                watchLoop(100);
            } else if (tries > 0) {
                waitForLoop(tries - 1);
            }
        });
    }
    void watchLoop(int rounds) {
        QTimer::singleShot(0, &context_, [this, rounds] {
            if (!loop_ || !loop_->isVisible()) return;
            if (rounds > 0) return watchLoop(rounds - 1);
            answered_ = true;
            answer_(loop_);
        });
    }
    std::function<void()> destroy_;
    std::function<void(QWidget*)> answer_;
    QPointer<QWidget> loop_;
    bool destroyed_ = false;
    bool answered_ = false;
    QObject context_;
};

// The user's answers to a loop left open.
void clickFirstButton(QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->buttons().isEmpty());
    box->buttons().front()->click();
}
void chooseFirstItem(QWidget* w) {
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Return);
}
void accept(QWidget* w) {
    auto* dlg = qobject_cast<QDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->accept();
}
void reject(QWidget* w) {
    auto* dlg = qobject_cast<QDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->reject();
}
void pressReturn(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

// The next loop window that comes up gets Escape, as the user's.
void escapeTheNextLoop(int tries = 2000) {
    QTimer::singleShot(0, qApp, [tries] {
        if (QWidget* w = loopWindow(); w && w->isVisible()) QTest::keyClick(w, Qt::Key_Escape);
        else if (tries > 0) escapeTheNextLoop(tries - 1);
    });
}

// A modal window of `view` that runs again once its owner went: as one of
// no window, which the user ends.
template <class Modal>
bool cancelledAndRunsAgain(Modal& modal) {
    if (modal.doModal() != id::Cancel) return false;
    escapeTheNextLoop();
    return modal.doModal() == id::Cancel;
}

struct LoopCase {
    const char* name;
    // Runs the loop for `view` (not touched after it) and tells whether the
    // loop ended as cancelled.
    std::function<bool(View&)> cancelled;
    std::function<void(QWidget*)> answer;
};

Point menuPoint(View& v) { return v.clientToScreen({20, 20}); }

const LoopCase kLoops[] = {
    {"MessageBoxOfTheView", [](View& v) { return messageBox(&v, "Go on?", "", mb::YesNo) == id::No; },
     clickFirstButton},
    {"ContextMenuOfTheView",
     [](View& v) {
         auto menu = Menu::fromDefinition({{"&First", ID_FIRST}});
         return menu->trackPopup(v, menuPoint(v)) == 0;
     },
     chooseFirstItem},
    {"ContextMenuTheViewHolds", [](View& v) { return v.menu->trackPopup(v, menuPoint(v)) == 0; }, chooseFirstItem},
    {"PrintDialogOfTheView", [](View& v) { return !printDocument(v); }, accept},
    {"PrintPreviewOfTheView", [](View& v) { return !printPreview(v); }, reject},
    {"ModalDialogTheViewHolds", [](View& v) { return v.dialog.doModal() == id::Cancel; }, pressReturn},
    {"PropertySheetTheViewHolds", [](View& v) { return v.sheet.doModal() == id::Cancel; }, pressReturn},
    {"ModalDialogOfTheViewRunAgain",
     [](View& v) {
         Dialog dialog(smallDialog(0x8312), &v);
         return cancelledAndRunsAgain(dialog) && dialog.owner() == nullptr;
     },
     pressReturn},
    {"PropertySheetOfTheViewRunAgain",
     [](View& v) {
         PropertySheet sheet("Sheet", &v);
         PropertyPage page(pageTemplate());
         sheet.addPage(&page);
         return cancelledAndRunsAgain(sheet);
     },
     pressReturn},
};

class LoopOwnerTest : public ::testing::TestWithParam<LoopCase> {
protected:
    void SetUp() override {
        Clock::setVirtual(true, Clock::fromMs(1000));
        gFrameGone = false;
        printSettings() = PrintSettings();
        printSettings().outputFile = tempPath("loops.pdf");
        frame = new Frame;
        ASSERT_TRUE(frame->createFrame("Owner", Rect(60, 50, 700, 530)));
        ASSERT_TRUE(frame->view.create(frame, frame->freeClientRect(), ws::Child | ws::Visible));
        frame->show(true);
        app.setMainWindow(frame);
        pumpEvents();
    }
    void TearDown() override {
        if (!gFrameGone) frame->destroy();
        app.setMainWindow(nullptr);
        clearQuit();
        printSettings() = PrintSettings();
        Clock::setVirtual(false);
    }
    Application app;
    Frame* frame = nullptr;
};

} // namespace

TEST_P(LoopOwnerTest, EndsAsCancelledWhenItsOwnerGoesInsideIt) {
    const LoopCase& c = GetParam();
    DestroyInsideLoop inside([this] { frame->destroy(); }, c.answer);
    EXPECT_TRUE(c.cancelled(frame->view));
    EXPECT_TRUE(inside.destroyed()) << "the loop never showed";
    EXPECT_FALSE(inside.answered()) << "the loop stayed open after its owner went";
    for (int i = 0; i < 3; ++i) pumpEvents();
    EXPECT_TRUE(gFrameGone);
    EXPECT_EQ(loopWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryLoop, LoopOwnerTest, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });
