// A context menu for valgrind's memcheck: a right click on a view opens it
// and a key press on the open popup chooses Close, which destroys the frame
// around the view, the view and the menu with it. The choice must run once
// the view's mouse handler and the menu's own handlers have returned; inside
// them, both would go on in freed memory, which the sanitizers cannot see
// where it happens inside Qt.
//
//   valgrind_popup        exits with 0 when the frame closed after the click
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cstdio>
#include <memory>

#include "platform/ui/frame.h"
#include "platform/ui/loop.h"
#include "platform/ui/menu.h"

namespace {

constexpr u32 ID_CLOSE = 0x8201;
bool gFrameGone = false;

class PopupView : public plat::Window {
public:
    explicit PopupView(plat::FrameWindow& frame) {
        onCommand(ID_CLOSE, [&frame] { frame.destroy(); });
        menu_ = plat::Menu::fromDefinition({{"&Show", 0x8200}, {"&Close", ID_CLOSE}});
    }
    int menusShown = 0;

protected:
    void onRButtonDown(u32, plat::Point p) override {
        menu_->trackPopup(*this, clientToScreen(p));
        ++menusShown;   // the view must still be here
    }

private:
    std::unique_ptr<plat::Menu> menu_;
};

class PopupFrame : public plat::FrameWindow {
public:
    PopupFrame() : view(*this) {}
    ~PopupFrame() override { gFrameGone = true; }
    PopupView view;
};

} // namespace

int main() {
    plat::ensureGuiApplication();
    auto* frame = new PopupFrame;   // deletes itself when destroyed
    if (!frame->createFrame("popup", plat::Rect(0, 0, 320, 240)) ||
        !frame->view.create(frame, frame->freeClientRect())) {
        std::fprintf(stderr, "valgrind_popup: no window\n");
        return 1;
    }
    frame->show(true);
    plat::pumpEvents();
    // Close is chosen from the menu's own loop, by its mnemonic.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
                QApplication::sendEvent(menu, &key);
            }
        },
        Qt::QueuedConnection);
    QWidget* view = frame->view.widget();
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(view->mapToGlobal(QPoint(20, 20))),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view, &click);
    if (gFrameGone) {
        std::fprintf(stderr, "valgrind_popup: the frame went inside the mouse handler\n");
        return 1;
    }
    const bool shown = frame->view.menusShown == 1;
    plat::pumpEvents();
    if (!shown || !gFrameGone) {
        std::fprintf(stderr, "valgrind_popup: the menu was %sshown, the frame %s\n", shown ? "" : "not ",
                     gFrameGone ? "went" : "stayed");
        return 1;
    }
    return 0;
}
