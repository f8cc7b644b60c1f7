#pragma once
// A person at the screen, on the toolkit's real widgets: chooses menu items
// by their mnemonics on the open menu, clicks tool buttons, drags the mouse,
// presses keys on a window, and answers each message box and file dialog as it opens, in the
// order planned (with no script installed, the program shows the real ones).
// Header-only: the valgrind sessions, which do not link the test support,
// use it too.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include <deque>
#include <string>
#include <vector>

class ScreenUser {
public:
    ScreenUser() {
        // Every round of any event loop, the modal ones' included.
        QObject::connect(&watch_, &QTimer::timeout, [this] { answerModal(); });
        watch_.start(0);
    }
    ScreenUser(const ScreenUser&) = delete;
    ScreenUser& operator=(const ScreenUser&) = delete;

    // The next message box gets `button`; its text must contain `expect`.
    ScreenUser& answerBox(QMessageBox::StandardButton button, std::string expect) {
        plan_.push_back({button, std::move(expect), {}});
        return *this;
    }
    // The next file dialog gets `path` typed into its name field, then its
    // Open or Save button.
    ScreenUser& answerFile(std::string path) {
        plan_.push_back({QMessageBox::NoButton, {}, std::move(path)});
        return *this;
    }
    std::size_t pending() const { return plan_.size(); }
    // What was shown that the plan did not expect (each one closed).
    const std::vector<std::string>& unexpected() const { return unexpected_; }

    // Opens the menu-bar popup `title` of `top`, as with the keyboard: the
    // popup once it is on the screen, else null.
    static QMenu* openMenu(QWidget* top, const char* title) {
        auto* bar = top ? top->findChild<QMenuBar*>() : nullptr;
        if (!bar) return nullptr;
        for (QAction* a : bar->actions()) {
            if (a->text() != QString::fromLatin1(title) || !a->menu()) continue;
            bar->setActiveAction(a);
            return a->menu()->isVisible() ? a->menu() : nullptr;
        }
        return nullptr;
    }
    // Opens the menu-bar popup `title` of `top` and presses `mnemonic` in it,
    // as with the keyboard. False when the menu is not there.
    static bool chooseInMenu(QWidget* top, const char* title, char mnemonic) {
        QMenu* popup = openMenu(top, title);
        if (!popup) return false;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (mnemonic - 'a'), Qt::NoModifier, QString(QChar::fromLatin1(mnemonic)));
        QApplication::sendEvent(popup, &press);
        return true;
    }
    // Opens the popup `title`, moves to the item whose text is `item` and
    // presses Return on it (for items whose mnemonics repeat in their menu).
    // False when either is not there.
    static bool chooseMenuItem(QWidget* top, const char* title, const char* item) {
        QMenu* popup = openMenu(top, title);
        if (!popup) return false;
        for (QAction* i : popup->actions()) {
            if (i->text() != QString::fromLatin1(item)) continue;
            popup->setActiveAction(i);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(popup, &press);
            return true;
        }
        return false;
    }
    // Clicks the tool button of `top` whose tool tip is `tip`, as the mouse
    // does. False when there is none on the screen.
    static bool clickTool(QWidget* top, const char* tip) {
        if (!top) return false;
        for (QToolButton* b : top->findChildren<QToolButton*>())
            if (b->isVisible() && b->isEnabled() && b->toolTip() == QString::fromUtf8(tip)) {
                b->click();
                return true;
            }
        return false;
    }
    // A drag with the left button across `w` from `from` to `to` (its own
    // coordinates), as the mouse makes it.
    static void drag(QWidget* w, QPoint from, QPoint to) {
        const auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // A key pressed and released on `w` (its focus widget when it has one).
    static void pressKey(QWidget* w, Qt::Key key) {
        if (QWidget* f = w->focusWidget()) w = f;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }

private:
    struct Answer {
        QMessageBox::StandardButton button;
        std::string expect;
        std::string path;
    };

    void answerModal() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) return answer(*box);
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) return answer(*dialog);
    }
    void answer(QMessageBox& box) {
        const std::string text = box.text().toStdString();
        QAbstractButton* button = nullptr;
        if (!plan_.empty() && plan_.front().path.empty() && text.find(plan_.front().expect) != std::string::npos)
            button = box.button(plan_.front().button);
        if (!button) {
            unexpected_.push_back("message box: " + text);
            box.reject();
            return;
        }
        plan_.pop_front();
        button->click();
    }
    void answer(QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
        if (plan_.empty() || plan_.front().path.empty() || !name || !buttons) {
            unexpected_.push_back("file dialog: " + dialog.windowTitle().toStdString());
            dialog.reject();
            return;
        }
        name->setText(QString::fromStdString(plan_.front().path));
        plan_.pop_front();
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) return b->click();
        unexpected_.push_back("file dialog without an accept button");
        dialog.reject();
    }

    QTimer watch_;
    std::deque<Answer> plan_;
    std::vector<std::string> unexpected_;
};
