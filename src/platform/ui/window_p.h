#pragma once
// Inside of the window layer: the Qt widget that hosts a window, the window's
// state and the loop's queues. Only the layer's own sources include this.
#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <unordered_map>

#include "platform/ui/window.h"

class QIcon;
class QMouseEvent;

namespace plat {

// The resources' icon of `id` as the toolkit's; a null icon when there is none.
QIcon iconFromResources(int id);

class HostWidget : public QWidget {
public:
    HostWidget(Window* owner, QWidget* parent, Qt::WindowFlags flags);
    Window* owner;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

struct Window::Impl {
    Window* self = nullptr;
    std::function<u32(Point)> commandAt;   // self-drawn items: tips and prompts
    u32 hoverCommand = 0;
    Window* parent = nullptr;
    std::vector<Window*> children;
    int id = 0;
    u32 style = 0;
    u64 handle = 0;
    bool created = false;
    bool destroying = false;   // in the destructor
    bool tearingDown = false;  // destroy() is taking the window down
    // The toolkit's and the loop's share of a window that goes: capture,
    // focus, timers, handle, widget. Its hooks and children are destroy()'s.
    void release();
    // The toolkit's widgets are guarded: one deleted with its Qt parent (a
    // parent window's widget that went inside a nested loop) reads as null.
    QPointer<HostWidget> widget;
    QPointer<QWidget> outer;    // a wrapper the layer put around the widget (MDI child), or null
    // The native widget (a control's) whose keyboard focus, and that of what
    // lies inside it, is the window's own; null: only the host widget's.
    QPointer<QWidget> focusPart;
    // The widget the window shows itself in: the wrapper, else the host widget.
    QWidget* shownWidget() const { return outer ? outer.data() : static_cast<QWidget*>(widget.data()); }
    Rect rect;                  // in the parent's client coordinates (screen for top-level)
    Rect virtualClient;         // while printing: what clientRect() answers (empty: none)
    bool visible = false;
    bool enabled = true;
    std::string text;
    int icon = 0;
    QImage backing;
    // Painted at the screen's scale: the backing store has pixelScale x
    // pixelScale pixels to a unit of the client area.
    bool screenScale = false;
    int pixelScale = 1;
    int wantedScale() const;
    ColorRef background = rgb(255, 255, 255);
    Rect update;
    bool updateErase = false;
    bool inPaint = false;
    Cursor cursor = Cursor::Arrow;
    int cursorId = 0;
    // The toolkit's form of the cursor set.
    QCursor qtCursor() const;
    std::unordered_map<u32, MessageHandler> handlers;
    bool autoDelete = false;
    bool acceptFiles = false;
    // Set by a layer class before create(): puts the new widget into a wrapper.
    std::function<void(HostWidget*)> wrap;
    // Told after the text changed (an MDI child's frame shows it in its title).
    std::function<void()> textChanged;

    void resizeBacking(Size size);
    void paintPending();
    void applyGeometry();   // our rect -> Qt
    void deliverSize();
    void adoptQtGeometry(const QRect& geometry);   // Qt changed it (user, MDI)
};

namespace detail {

// Sends a message from the loop or from the toolkit's event handlers:
// whatever escapes the handler is shown there (guard.h) and stops nowhere else.
LResult sendGuarded(Window& w, u32 message, WParam wParam, LParam lParam);

// Live windows by handle, so that queued messages and timers for a
// destroyed window are dropped.
Window* windowFromHandle(u64 handle);
u64 registerWindow(Window* w);
void unregisterWindow(u64 handle);

struct Posted {
    u64 handle;
    u32 message;
    WParam wParam;
    LParam lParam;
};
void postMessage(const Posted& p);

bool setTimer(u64 handle, u32 id, u32 ms);
bool killTimer(u64 handle, u32 id);
bool hasTimer(u64 handle, u32 id);
void killTimers(u64 handle);

void schedulePaint(u64 handle);
void wake();

// Mouse and key delivery, shared with the test drivers. `filter`: the
// input filter sees button-down and key-down messages first (the toolkit's
// events have been shown to it by the input watch already).
void deliverMouse(Window* target, u32 message, u32 flags, Point clientPoint, bool filter = true);
void deliverKey(Window* target, bool down, u32 key, u32 mods, u32 ch, bool filter = true);
// The input filter's verdict on a button-down or key-down message: true swallows it.
bool filtered(Window& target, u32 message, Point screen);
// The mouse flags (mk::) of a toolkit's mouse event.
u32 mouseFlagsOf(const QMouseEvent& event);

// The window whose own surface `w` is: its host widget, or the focus part of
// a window and what lies inside it; null for the toolkit's own widgets
// around them (a sheet's buttons and tabs, a bar's tools, the menu bar).
Window* windowOfWidget(QWidget* w);
// The window nearest to `w`: the first window up its parents (across
// top-level windows to their owners).
Window* nearestWindow(QWidget* w);
// The toolkit's keyboard focus went to `now` (null: to no widget of the
// application): the layer's focus follows.
void toolkitFocusChanged(QWidget* now);
// The application-wide watch of presses, keys and focus changes.
void installInputWatch();
// Whether the focus change being told moved the focus at the user's press
// or key (a click, Tab, a mnemonic), not at the program's wish.
bool focusMovedByUser();
// A check told its message while a focus change was followed: the press
// that moved the focus goes no further, as when a message window comes up.
void pressTakenByCheck();
// Runs `move`, a focus change at the user's key (a label's mnemonic): the
// window left hears it as moved by the user.
void moveFocusByUsersKey(const std::function<void()>& move);

// Accelerators: frames install the translator.
using AcceleratorHook = std::function<bool(Window* target, u32 key, u32 mods)>;
void setAcceleratorHook(AcceleratorHook hook);
bool accelerator(Window* target, u32 key, u32 mods);
// Something happened that calls for an idle pass afterwards.
void noteActivity();

// Idle: the application object installs its idle handler.
using IdleHook = std::function<bool(long count)>;
void setIdleHook(IdleHook hook);

u32 keyFromQt(int qtKey);
// Watches the application's activation (the capture goes when it is lost).
void installActivationWatch();
u32 currentMouseFlags();

} // namespace detail
} // namespace plat
