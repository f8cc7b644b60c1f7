#pragma once
// Windows: a tree of windows, each with a client area, a backing store that
// all painting and all drawing outside a paint go to, messages by number with
// two parameters, timers by id, mouse and keyboard input with capture and
// focus. Geometry changes take effect at once, also for hidden windows: the
// size is delivered (onSize) before the call returns.
//
// A window class derives from Window and overrides the handlers it needs;
// messages of the program's own (from msg::App) are registered with
// addHandler(number, handler) or answered in the virtual onMessage().
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/geometry.h"
#include "platform/ui/command.h"
#include "platform/ui/dc.h"
#include "platform/ui/message.h"

class QWidget;

namespace plat {

class FrameWindow;

// Window styles.
namespace ws {
constexpr u32 Child = 0x0001;     // inside its parent's client area (default when a parent is given)
constexpr u32 Visible = 0x0002;
constexpr u32 Popup = 0x0004;     // a top-level window without caption or frame (owned by its parent, if any)
constexpr u32 Floating = 0x0008;  // a small top-level tool window owned by its parent (floating bar)
constexpr u32 Disabled = 0x0010;
} // namespace ws

enum class Cursor { Arrow, Wait, Cross, IBeam, SizeWE, SizeNS, SizeAll, Hand, Blank };

class Window : public CommandTarget {
public:
    Window();
    ~Window() override;

    // Creates the window (calls onCreate; false from it, or a missing parent
    // window, fails the creation). `rect` is in the parent's client
    // coordinates (screen coordinates for top-level windows).
    bool create(Window* parent, const Rect& rect, u32 style = ws::Child | ws::Visible, int id = 0);
    // Destroys the window and its descendants (onDestroy, parents first);
    // afterwards onFinalDestroy runs, where self-owning windows delete
    // themselves.
    void destroy();
    bool isCreated() const;

    Window* parent() const;
    const std::vector<Window*>& children() const;
    Window* childById(int id) const;
    Window* topLevel();
    int id() const;
    u32 style() const;

    // Geometry. windowRect: in the parent's client coordinates.
    Rect windowRect() const;
    Rect clientRect() const;   // (0, 0, width, height), or the virtual client rectangle
    // While not empty, clientRect() answers `r` instead of the window's own
    // rectangle; the window itself keeps its size and gets no onSize. The
    // printing routine sets a view's PrintInfo::virtualClient this way, so
    // that the view lays out for the page without resizing a real window.
    void setVirtualClientRect(const Rect& r);
    Rect virtualClientRect() const;
    void setWindowPos(const Rect& rect);
    void move(Point topLeft);
    void resize(Size size);
    Point clientToScreen(Point p) const;
    Point screenToClient(Point p) const;

    void show(bool visible = true);
    // Shows a top-level window and makes it the active one, in front of the others.
    void bringToFront();
    bool isVisible() const;     // itself and all its ancestors shown
    void enable(bool enabled = true);
    bool isEnabled() const;
    // The text is first given to composeText: what it answers is kept and
    // shown (in the caption of a top-level window or an MDI child).
    void setText(const std::string& text);
    const std::string& text() const;
    // The caption's icon, an icon of the resources by id: top-level windows
    // and MDI children show it (without one they show the program's icon).
    // False, and nothing changes, when the resources have no such icon.
    bool setIcon(int iconId);
    int icon() const;

    // Messages.
    LResult send(u32 message, WParam wParam = 0, LParam lParam = 0);
    // Queued, delivered by the loop in the order posted; false when the
    // window does not exist.
    bool post(u32 message, WParam wParam = 0, LParam lParam = 0);
    // Sends to every descendant (children first-to-last, depth first),
    // floating bars included; `deep` false: the direct children only.
    void sendToDescendants(u32 message, WParam wParam = 0, LParam lParam = 0, bool deep = true);

    // Timers: one per id; setting an existing id restarts it. False when the
    // timer is refused (no window, or refused by the layer).
    bool setTimer(u32 timerId, u32 milliseconds);
    bool killTimer(u32 timerId);
    bool hasTimer(u32 timerId) const;

    // Painting.
    void invalidate(bool erase = true);
    void invalidateRect(const Rect& rect, bool erase = true);
    void validate();
    Rect updateRect() const;          // the pending update area (empty: none)
    void updateNow();                 // paints a pending update at once
    void redrawNow(bool erase = true);  // invalidates and paints at once
    // A context on the backing store outside a paint; what is drawn shows at once.
    Dc windowDc();
    void setBackground(ColorRef color);
    ColorRef background() const;
    // The backing store (tests read its pixels); pixel() and backingSize()
    // in client units.
    ColorRef pixel(Point p) const;
    Size backingSize() const;
    const QImage& backingStore() const;
    // Paints at the screen's scale (2 x 2 pixels to a unit at 200 %), so
    // that lines, text and pictures stay sharp; off, the window is painted
    // at 100 % and enlarged. For windows that paint only through their Dc.
    void setPaintsAtScreenScale(bool on);
    // Pixels of the backing store to a unit of the client area.
    int paintScale() const;

    // Input.
    void setCapture();
    // Releases the capture (the window that had it gets onCaptureChanged).
    // The layer also releases it when the application loses activation.
    static void releaseCapture();
    static Window* capture();
    void setFocus();
    static Window* focus();
    // Confines the coordinates of every delivered mouse position to `screenRect`
    // (an empty rectangle lifts the confinement).
    static void clipCursor(const Rect& screenRect);
    static Rect cursorClip();
    void setCursor(Cursor cursor);
    // A window that draws items of its own with commands (a bar's buttons):
    // `commandAt` names the command under a client point (0: none). The
    // command's tip shows as the tool tip there and its prompt in the status
    // bar while the pointer is over it.
    void setCommandAt(std::function<u32(Point)> commandAt);

    // A drawn cursor of the resources (res::cursorPicture); the arrow when
    // there is none.
    void setCursor(int cursorId);
    Cursor cursor() const;
    int cursorId() const;   // 0 while a standard cursor is set
    // The show counter: the cursor shows while it is >= 0. Returns the new count.
    static int showCursor(bool show);
    static int cursorShowCount();

    // Dispatch of a message to the handlers. Overridable for a class that
    // must see every message.
    virtual LResult windowProc(u32 message, WParam wParam, LParam lParam);

    // The command route of a plain window: its own table, then its parent's
    // route for child notifications is not taken (frames and views route on).
    bool routeCommand(u32 id, CmdUI* ui) override;

    // Files dragged from the desktop may be dropped on the window (and on
    // its descendants that take none themselves); they arrive at onDropFiles.
    void dragAcceptFiles(bool accept = true);
    bool acceptsFiles() const;
    // Delivers dropped files as a drop from the desktop does.
    void dropFiles(const std::vector<std::string>& paths);

    QWidget* widget() const;
    // A self-owning window deletes itself once destroyed (frames and views
    // are; plain windows are not).
    void setAutoDelete(bool on);
    bool autoDelete() const;

protected:
    using MessageHandler = std::function<LResult(WParam, LParam)>;
    void addHandler(u32 message, MessageHandler handler);

    virtual bool onCreate() { return true; }
    virtual void onDestroy() {}
    virtual void onFinalDestroy() {}
    virtual void onSize(SizeType type, int cx, int cy) {}
    virtual void onMove(int x, int y) {}
    virtual void onShow(bool visible) {}
    // True when the background was erased (the default fills the background colour).
    virtual bool onEraseBackground(Dc& dc);
    virtual void onPaint(Dc& dc) {}
    virtual void onTimer(u32 timerId) {}
    virtual void onClose() { destroy(); }
    virtual void onMouseMove(u32 flags, Point p) {}
    virtual void onLButtonDown(u32 flags, Point p) {}
    virtual void onLButtonUp(u32 flags, Point p) {}
    virtual void onLButtonDblClk(u32 flags, Point p) {}
    virtual void onRButtonDown(u32 flags, Point p) {}
    virtual void onRButtonUp(u32 flags, Point p) {}
    virtual void onRButtonDblClk(u32 flags, Point p) {}
    virtual void onMButtonDown(u32 flags, Point p) {}
    virtual void onMButtonUp(u32 flags, Point p) {}
    virtual void onKeyDown(u32 key, u32 repeat, u32 flags) {}
    virtual void onKeyUp(u32 key, u32 repeat, u32 flags) {}
    virtual void onChar(u32 ch, u32 repeat) {}
    virtual void onSetFocus() {}
    virtual void onKillFocus() {}
    virtual void onCaptureChanged() {}
    // Local paths of files dropped on the window (dragAcceptFiles).
    virtual void onDropFiles(const std::vector<std::string>& paths) {}
    // True when the handler set the cursor itself.
    virtual bool onSetCursor() { return false; }
    // Commands sent as msg::Command: routed like menu commands.
    virtual bool onCommandMessage(u32 id);
    // The text setText keeps for `requested`. A frame whose caption names
    // what it shows composes it here, so that the layer's own title changes
    // (a document renamed by Save As, say) show it too.
    virtual std::string composeText(const std::string& requested) { return requested; }
    // Any other message.
    virtual LResult onMessage(u32 message, WParam wParam, LParam lParam) { return 0; }

    // For classes of the layer that host the window's client in a widget of
    // their own (frames, MDI children): the Qt widget that receives children.
    virtual QWidget* childContainer();

public:
    struct Impl;
    Impl& impl() const { return *d_; }

private:
    std::unique_ptr<Impl> d_;
    friend class Application;
};

// Sees every mouse-button-down and key-down message before it is delivered
// (target window, message, cursor position on the screen); true swallows it.
// The application installs one (a start-up window that any input closes).
using InputFilter = std::function<bool(Window& target, u32 message, Point screen)>;
InputFilter setInputFilter(InputFilter filter);

// Told when the application becomes active (true) or another program does
// (false); returns the previous handler.
using ActivationHandler = std::function<void(bool active)>;
ActivationHandler setActivationHandler(ActivationHandler handler);

// The part of the desktop that windows may take (without panels), in
// screen coordinates; empty when there is no screen.
Rect desktopWorkArea();

// Input as the user gives it, for tests: goes the way of real events
// (capture, confinement, accelerators).
namespace input {
void mouse(Window& target, u32 message, u32 flags, Point clientPoint);
void keyDown(Window& target, u32 key, u32 mods = 0, u32 ch = 0);
void keyUp(Window& target, u32 key, u32 mods = 0);
// Whether `key` is held at this moment, whichever window has the keyboard.
bool isKeyDown(u32 key);
// The application is deactivated (another program becomes active) or
// activated again, delivered as the window system delivers it.
void activateApplication(bool active);
} // namespace input

// Writes the resources' icon of `iconId` to `path` as a PNG picture with a
// transparent background (the program's icon for the desktop). False when
// there is no such icon or the file cannot be written.
bool saveIconPicture(int iconId, const std::string& path);

} // namespace plat
