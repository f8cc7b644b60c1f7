#include "platform/ui/keylocks.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "platform/ui/window_p.h"

// After the toolkit's headers: Xlib's macros (None, Bool, Status) would
// clash with their names.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace plat {

namespace {

std::function<bool(KeyLock)>& source() {
    static std::function<bool(KeyLock)> s;
    return s;
}

Display* desktopDisplay() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

const char* indicatorName(KeyLock lock) {
    switch (lock) {
    case KeyLock::Caps: return "Caps Lock";
    case KeyLock::Num: return "Num Lock";
    case KeyLock::Scroll: return "Scroll Lock";
    }
    return "";
}

// The keyboard's own modifier of a lock, for a keymap without its
// indicator (0: none).
unsigned lockModifier(Display* display, KeyLock lock) {
    switch (lock) {
    case KeyLock::Caps: return LockMask;
    case KeyLock::Num: return XkbKeysymToModifiers(display, XK_Num_Lock);
    case KeyLock::Scroll: return XkbKeysymToModifiers(display, XK_Scroll_Lock);
    }
    return 0;
}

bool desktopLockOn(KeyLock lock) {
    Display* display = desktopDisplay();
    if (!display) return false;
    const Atom name = XInternAtom(display, indicatorName(lock), False);
    int index = 0;
    Bool on = False;
    Bool real = False;
    if (name != 0 && XkbGetNamedIndicator(display, name, &index, &on, nullptr, &real) && real)
        return on != False;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return false;
    const unsigned mask = lockModifier(display, lock);
    return mask != 0 && (state.locked_mods & mask) != 0;
}

// The toolkit asks the server for the keyboard's state events (it follows
// them itself); they reach every client, whichever window has the keyboard.
class LockWatch : public QAbstractNativeEventFilter {
public:
    explicit LockWatch(int eventBase) : eventBase_(eventBase) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !message) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == eventBase_) refresh();
        return false;
    }
    static void refresh() {
        detail::noteActivity();
        detail::wake();
    }

private:
    int eventBase_;
};

} // namespace

bool isKeyLockOn(KeyLock lock) { return source() ? source()(lock) : desktopLockOn(lock); }

void watchKeyLocks() {
    static bool installed = false;
    if (installed) return;
    Display* display = desktopDisplay();
    if (!display) return;
    installed = true;
    int opcode = 0, eventBase = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) return;
    // Lives as long as the program: the toolkit keeps no filter alive itself.
    QCoreApplication::instance()->installNativeEventFilter(new LockWatch(eventBase));
}

namespace detail {
void setKeyLockSource(std::function<bool(KeyLock)> s) {
    source() = std::move(s);
    LockWatch::refresh();
}
} // namespace detail

} // namespace plat
