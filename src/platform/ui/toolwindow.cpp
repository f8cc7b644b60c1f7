#include "platform/ui/toolwindow_p.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace plat::detail {

namespace {
constexpr const char* kPending = "tavTornOffBarPending";

// Marks the window once it has been shown: made native here ahead of its
// show, the window keeps a native window the toolkit later places its
// children wrongly in, and the pointer's clicks stop reaching the frame.
class MarkWhenShown : public QObject {
public:
    explicit MarkWhenShown(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show && window_) {
            QWidget* w = window_;
            deleteLater();
            window_ = nullptr;
            w->setProperty(kPending, false);
            markTornOffBar(w);
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}
} // namespace

void markTornOffBar(QWidget* window) {
    if (!window || !window->isWindow() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    if (!window->testAttribute(Qt::WA_WState_Created) || !window->isVisible()) {
        if (!window->property(kPending).toBool()) {
            window->setProperty(kPending, true);
            new MarkWhenShown(window);
        }
        return;
    }
    // The window's own kind, then the toolkit's for a window manager that
    // knows no tool bars: a torn-off tool bar may not be minimised or
    // maximised, where a utility window may. Set on the toolkit's own
    // connection as it sets its properties: Xlib calls beside its event
    // reader lose the pointer's events.
    const xcb_atom_t kinds[] = {atom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR"), atom(c, "_NET_WM_WINDOW_TYPE_UTILITY")};
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2, kinds);
    xcb_flush(c);
}

} // namespace plat::detail
