// Input through the toolkit's own widgets, for valgrind's memcheck: what the
// layer's watch of presses, keys and focus changes does happens inside Qt's
// event delivery, where the sanitizers cannot see it.
//  1. A start-up window that the first press anywhere closes goes at a click
//     on the frame's menu bar, and the menu opens all the same.
//  2. A sheet's field that failed a check keeps the focus: a click on OK
//     gives it back to the field from within the toolkit's focus change,
//     and OK tells the wrong value again; Cancel ends the sheet.
//  3. A press on a bar's tool comes to the bar first, whose handler closes
//     the frame with the bar and the tool in it.
//
//   valgrind_input        exits with 0 when all of it happened
#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <cstdio>
#include <string>

#include "platform/ui/bar.h"
#include "platform/ui/loop.h"
#include "platform/ui/menu.h"
#include "platform/ui/modal.h"
#include "platform/ui/propsheet.h"

namespace {

constexpr u32 ID_GO = 0x8101, ID_SHOW = 0x8102;
constexpr int IDC_VALUE = 1001;
bool gFrameGone = false;

// A press as the window system delivers it: the clicked widget takes the
// focus as its policy says, then gets the press; the release follows.
void click(QWidget* w, QPoint at = {-1, -1}) {
    if (at == QPoint(-1, -1)) at = w->rect().center();
    if (w->focusPolicy() & Qt::ClickFocus) w->setFocus(Qt::MouseFocusReason);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

bool activate(plat::Window& w) {
    QWidget* top = w.widget()->window();
    top->activateWindow();
    for (int i = 0; i < 10 && QApplication::activeWindow() != top; ++i) plat::pumpEvents();
    return QApplication::activeWindow() == top;
}

// A bar whose handler closes its frame at the first press.
class ClosingBar : public plat::ToolBar {
protected:
    void onLButtonDown(u32, plat::Point) override { frame()->destroy(); }
};

class InputFrame : public plat::FrameWindow {
public:
    InputFrame() {
        onCommand(ID_GO, [] {});
        onCommand(ID_SHOW, [] {});
    }
    ~InputFrame() override { gFrameGone = true; }
    ClosingBar bar;
};

class ValuePage : public plat::PropertyPage {
public:
    ValuePage() : PropertyPage(pageTemplate()) {}
    void doDataExchange(plat::DataExchange& dx) override {
        plat::ddx::text(dx, IDC_VALUE, value);
        plat::ddv::minMaxInt(dx, value, 0, 100);
    }
    int value = 5;

private:
    static plat::res::DialogDef pageTemplate() {
        plat::res::DialogDef d;
        d.id = 2001;
        d.caption = "Value";
        d.controls = {plat::res::ControlDef{.id = IDC_VALUE, .kind = plat::res::Ctl::Edit, .row = 0, .col = 0}};
        return d;
    }
};

int fail(const char* what) {
    std::fprintf(stderr, "valgrind_input: %s\n", what);
    return 1;
}

} // namespace

int main() {
    plat::ensureGuiApplication();
    auto* frame = new InputFrame;   // deletes itself when destroyed
    plat::res::ToolbarDef tools;
    tools.buttons = {plat::res::ToolButtonDef{ID_GO, plat::res::ToolButtonDef::Button, 0, false, "Go"}};
    if (!frame->createFrame("input", plat::Rect(0, 0, 320, 240)) || !frame->bar.create(*frame, tools))
        return fail("no frame");
    frame->setMenu(plat::Menu::fromDefinition({{"&View", 0, {{"&Show", ID_SHOW}}}}));
    frame->show(true);
    if (!activate(*frame)) return fail("the frame is not active");

    // 1.
    auto* startUp = new plat::Window;
    startUp->setAutoDelete(true);
    if (!startUp->create(frame, plat::Rect(40, 40, 140, 90), plat::ws::Popup | plat::ws::Visible))
        return fail("no start-up window");
    bool startUpGone = false;
    plat::InputFilter previous = plat::setInputFilter([&](plat::Window&, u32, plat::Point) {
        if (!startUpGone) startUp->destroy();
        startUpGone = true;
        return false;
    });
    auto* menuBar = frame->widget()->findChild<QMenuBar*>();
    if (!menuBar) return fail("no menu bar");
    click(menuBar, menuBar->actionGeometry(menuBar->actions().front()).center());
    plat::pumpEvents();
    if (!startUpGone) return fail("the start-up window stayed");
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    plat::setInputFilter(std::move(previous));

    // 2.
    {
        ValuePage page;
        plat::PropertySheet sheet("Settings", frame);
        sheet.addPage(&page);
        if (!sheet.createModeless(frame, true) || !activate(sheet)) return fail("no sheet");
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok).answerMessage(plat::id::Ok);
        page.setItemText(IDC_VALUE, "300");
        page.item(IDC_VALUE)->setFocus();
        sheet.pressButton(plat::id::Ok);   // refused: the field holds 300
        QPushButton* ok = nullptr;
        for (QPushButton* b : sheet.widget()->findChildren<QPushButton*>())
            if (b->text() == "OK") ok = b;
        if (!ok) return fail("no OK button");
        click(ok);
        plat::pumpEvents();
        if (sheet.ended() || plat::Window::focus() != page.item(IDC_VALUE) || script.asked().size() != 2)
            return fail("the field gave the focus away");
        sheet.userPress(plat::id::Cancel);
        if (!sheet.ended()) return fail("Cancel did not end the sheet");
        sheet.destroy();
    }

    // 3.
    QToolButton* go = frame->bar.widget()->findChild<QToolButton*>();
    if (!go) return fail("no tool");
    click(go);
    if (!gFrameGone) return fail("the bar's handler did not close the frame");
    plat::pumpEvents();
    return 0;
}
