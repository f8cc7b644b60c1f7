// A nested loop whose window goes inside it, for valgrind's memcheck: a
// timer inside the loop destroys the frame around the view the loop serves
// (the view holds the menu, so the menu goes too). The loop must end as
// cancelled, and nothing freed may be read afterwards, where the toolkit's
// own code runs and the sanitizers do not look.
//
//   valgrind_loops box     a message box of the view (Yes/No: No when cancelled)
//   valgrind_loops menu    a context menu the view holds (no choice when cancelled)
//
// Exits with 0 when the loop ended as cancelled with its frame gone.
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/ui/frame.h"
#include "platform/ui/loop.h"
#include "platform/ui/menu.h"
#include "platform/ui/modal.h"

namespace {

bool gFrameGone = false;

class View : public plat::Window {
public:
    View() { menu = plat::Menu::fromDefinition({{"&First", 0x8301}, {"&Second", 0x8302}}); }
    std::unique_ptr<plat::Menu> menu;
};

class Frame : public plat::FrameWindow {   // deletes itself when destroyed
public:
    ~Frame() override { gFrameGone = true; }
    View view;
};

QWidget* loopWindow() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::activeModalWidget();
}

// A loop still open some rounds after its window went is answered with
// Return (Yes, or the first item), so that a loop that outlives its window
// ends and tells by its answer.
void answerIfStillOpen(QPointer<QWidget> loop, int rounds = 100) {
    QTimer::singleShot(0, qApp, [loop, rounds] {
        if (!loop || !loop->isVisible()) return;
        if (rounds > 0) return answerIfStillOpen(loop, rounds - 1);
        std::fprintf(stderr, "valgrind_loops: the loop stayed open after its window went\n");
        for (int key : {int(Qt::Key_Down), int(Qt::Key_Return)}) {
            if (!loop) break;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(loop, &press);
        }
    });
}

// Once the loop's window is up, the frame goes.
void destroyInsideTheLoop(Frame* frame, int tries = 2000) {
    QTimer::singleShot(0, qApp, [frame, tries] {
        QWidget* w = loopWindow();
        if (!w || !w->isVisible()) {
            if (tries > 0) destroyInsideTheLoop(frame, tries - 1);
            return;
        }
        const QPointer<QWidget> loop = w;   // the frame may take it along
        frame->destroy();
        answerIfStillOpen(loop);
    });
}

} // namespace

int main(int argc, char** argv) {
    const bool box = argc > 1 && std::strcmp(argv[1], "box") == 0;
    const bool menu = argc > 1 && std::strcmp(argv[1], "menu") == 0;
    if (!box && !menu) {
        std::fprintf(stderr, "usage: valgrind_loops box|menu\n");
        return 2;
    }
    plat::ensureGuiApplication();
    auto* frame = new Frame;
    if (!frame->createFrame("loops", plat::Rect(0, 0, 320, 240)) ||
        !frame->view.create(frame, frame->freeClientRect(), plat::ws::Child | plat::ws::Visible)) {
        std::fprintf(stderr, "valgrind_loops: no window\n");
        return 1;
    }
    frame->show(true);
    plat::pumpEvents();
    destroyInsideTheLoop(frame);
    View& view = frame->view;
    bool cancelled = false;
    if (box) cancelled = plat::messageBox(&view, "Go on?", "", plat::mb::YesNo) == plat::id::No;
    else cancelled = view.menu->trackPopup(view, view.clientToScreen({20, 20})) == 0;
    for (int i = 0; i < 3; ++i) plat::pumpEvents();
    if (!cancelled || !gFrameGone) {
        std::fprintf(stderr, "valgrind_loops: the %s %s, the frame %s\n", argv[1],
                     cancelled ? "ended as cancelled" : "gave an answer", gFrameGone ? "went" : "stayed");
        return 1;
    }
    return 0;
}
