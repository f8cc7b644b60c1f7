#pragma once
// Driving the toolkit's own widgets as a user does: the window made the
// active one (so that clicks and keys move the keyboard focus), and the
// toolkit's widgets found by kind and text inside a window of the layer.
#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "platform/ui/loop.h"
#include "platform/ui/window.h"

// Shows the top-level window of `w` and makes it the active window of the
// application; false when the toolkit did not activate it.
bool ActivateForReal(plat::Window& w);

// The toolkit's widget of type T inside `w` whose text is `text` (any when
// empty); null when there is none.
template <class T>
T* FindWidget(plat::Window& w, const QString& text = {}) {
    if (!w.widget()) return nullptr;
    for (T* found : w.widget()->findChildren<T*>()) {
        if constexpr (requires { found->text(); }) {
            if (!text.isEmpty() && found->text() != text) continue;
        }
        return found;
    }
    return nullptr;
}

// Counts the MDI child windows the toolkit shows while it lives.
class ShowWatch : public QObject {
public:
    ShowWatch() {
        plat::ensureGuiApplication();   // also before the program, which shows them as it starts
        qApp->installEventFilter(this);
    }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && qobject_cast<QMdiSubWindow*>(o)) ++shown;
        return false;
    }
};
