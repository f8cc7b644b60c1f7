// The application-wide watch of the toolkit's input: every mouse-button
// press and every key press of the application goes to the input filter
// first, whatever widget gets it (the layer's windows, the toolkit's own
// buttons, tabs, tools and menu bar, its message boxes), and every change of
// the toolkit's keyboard focus reaches the layer's focus. A click whose
// focus change brought up a modal window (a kill-focus rule's message, or
// the message of a check that a script answered) goes no further: the
// message has taken it.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <functional>
#include <utility>

#include "platform/ui/application.h"
#include "platform/ui/guard.h"
#include "platform/ui/window_p.h"

namespace plat {

namespace {

u32 buttonDownMessage(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return msg::LButtonDown;
    case Qt::RightButton: return msg::RButtonDown;
    case Qt::MiddleButton: return msg::MButtonDown;
    default: return 0;
    }
}

// The window a press or key is told to the filter with: the nearest window
// of the widget, else the one with the focus, else the main window.
Window* filterTarget(QObject* receiver) {
    if (Window* w = detail::nearestWindow(qobject_cast<QWidget*>(receiver))) return w;
    if (Window* w = Window::focus()) return w;
    const Application* app = Application::instance();
    return app ? app->mainWindow() : nullptr;
}

bool askFilter(QObject* receiver, u32 message, Point screen) {
    Window* target = filterTarget(receiver);
    if (!target) return false;
    bool swallow = false;
    runGuarded([&] { swallow = detail::filtered(*target, message, screen); });
    return swallow;
}

class InputWatch : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowBlocked) ++modalRuns_;
        if (!o->isWidgetType()) return false;   // the toolkit's windows pass events on to widgets
        switch (e->type()) {
        case QEvent::FocusIn: focusReason_ = static_cast<QFocusEvent*>(e)->reason(); return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick: return press(o, static_cast<QMouseEvent*>(e));
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: return key(o, static_cast<QKeyEvent*>(e));
        case QEvent::KeyRelease: lastKey_ = {}; return false;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: cancelPress_ = false; return false;
        default: return false;
        }
    }

private:
    // A press the toolkit hands on to the parents of a widget that ignored
    // it is the same press: it carries the same time, place and button.
    struct Press {
        QEvent::Type type = QEvent::None;
        Qt::MouseButton button = Qt::NoButton;
        quint64 timestamp = 0;
        QPointF global;
        QPointer<QWidget> receiver;
    };
    // A key first comes as the shortcut check of the widget with the focus,
    // then (unless a shortcut took it) as the key press; both are handed on
    // to the parents as one event.
    struct Key {
        const QEvent* event = nullptr;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
        bool swallowed = false;
    };

    bool press(QObject* o, QMouseEvent* e) {
        if (std::exchange(cancelPress_, false)) return true;
        const u32 message = buttonDownMessage(e->button());
        if (!message) return false;
        auto* w = static_cast<QWidget*>(o);
        const bool handedOn = lastPress_.type == e->type() && lastPress_.button == e->button() &&
                              lastPress_.timestamp == e->timestamp() && lastPress_.global == e->globalPosition() &&
                              lastPress_.receiver && w->isAncestorOf(lastPress_.receiver);
        lastPress_ = {e->type(), e->button(), e->timestamp(), e->globalPosition(), w};
        if (handedOn) return false;
        const QPoint g = e->globalPosition().toPoint();
        return askFilter(o, message, {g.x(), g.y()});
    }

    bool sameKey(const QKeyEvent* e) const {
        return lastKey_.key == e->key() && lastKey_.modifiers == e->modifiers() && lastKey_.timestamp == e->timestamp();
    }

    bool key(QObject* o, QKeyEvent* e) {
        cancelPress_ = false;
        if (lastKey_.event == e) return lastKey_.swallowed;   // handed on to a parent
        if (e->type() == QEvent::KeyPress && lastKey_.event && sameKey(e)) {
            // The press that follows its shortcut check.
            lastKey_.event = e;
            return lastKey_.swallowed;
        }
        const QPoint c = QCursor::pos();
        const bool swallow = askFilter(o, msg::KeyDown, {c.x(), c.y()});
        lastKey_ = {e, e->key(), e->modifiers(), e->timestamp(), swallow};
        // A swallowed shortcut check claims the key, so that no shortcut
        // runs; the press that follows is swallowed with it.
        if (swallow && e->type() == QEvent::ShortcutOverride) e->accept();
        return swallow;
    }

public:
    // The toolkit's focus moved to `now`: the layer's follows.
    void focusChanged(QWidget* now) {
        const Qt::FocusReason reason = std::exchange(focusReason_, Qt::OtherFocusReason);
        const bool byPress = reason == Qt::MouseFocusReason;
        const int modalRuns = modalRuns_;
        // Told while the layer follows; a focus change inside it has its own.
        const Qt::FocusReason outer = std::exchange(changeReason_, reason);
        const bool outerTaken = std::exchange(pressTaken_, false);
        runGuarded([now] { detail::toolkitFocusChanged(now); });
        changeReason_ = outer;
        const bool taken = std::exchange(pressTaken_, outerTaken);
        if (byPress && (modalRuns_ != modalRuns || taken)) cancelPress_ = true;
    }

    static void takePress() { pressTaken_ = true; }

    // `move` moves the focus at the user's key (a mnemonic the layer answers).
    static void asUsersKey(const std::function<void()>& move) {
        const Qt::FocusReason outer = std::exchange(changeReason_, Qt::ShortcutFocusReason);
        move();
        changeReason_ = outer;
    }

    static bool changeByUser() {
        switch (changeReason_) {
        case Qt::MouseFocusReason:
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason: return true;
        default: return false;
        }
    }

private:
    Press lastPress_;
    Key lastKey_;
    Qt::FocusReason focusReason_ = Qt::OtherFocusReason;
    int modalRuns_ = 0;          // modal windows shown (they block the others)
    bool cancelPress_ = false;   // the press under way brought one up
    // The reason of the focus change the layer is being told of.
    static inline Qt::FocusReason changeReason_ = Qt::OtherFocusReason;
    // A check told its message while the layer followed that change.
    static inline bool pressTaken_ = false;
};

} // namespace

namespace detail {

void installInputWatch() {
    static InputWatch* watch = nullptr;
    if (watch || !qApp) return;
    watch = new InputWatch(qApp);
    qApp->installEventFilter(watch);
    QObject::connect(qApp, &QApplication::focusChanged, watch, [](QWidget*, QWidget* now) { watch->focusChanged(now); });
}

bool focusMovedByUser() { return InputWatch::changeByUser(); }

void pressTakenByCheck() { InputWatch::takePress(); }

void moveFocusByUsersKey(const std::function<void()>& move) { InputWatch::asUsersKey(move); }

} // namespace detail

} // namespace plat
