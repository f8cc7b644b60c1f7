#pragma once
// Bars of a frame: tool bars from resource data, dialog bars from dialog
// templates and the status bar. Each docks at the top, bottom, left or right
// edge of its frame, or floats in a small window of its own, and can be shown
// and hidden; the frame's layout follows at once (the bars take their room
// with FrameWindow::setBarSpace). Bars take part in the application's update
// pass: tool-bar buttons, dialog-bar controls and status panes with command
// ids are enabled, checked and labelled by the update handlers along the
// frame's command route, and a button or control click executes its command.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/base/resources.h"

class QEvent;
class QWidget;

namespace plat {

enum class DockSide { Top, Bottom, Left, Right, Floating };

// The edges a bar may dock at, and the edges of a frame that take bars.
namespace dock {
constexpr u32 Top = 0x1;
constexpr u32 Bottom = 0x2;
constexpr u32 Left = 0x4;
constexpr u32 Right = 0x8;
constexpr u32 Any = Top | Bottom | Left | Right;
} // namespace dock

class ControlBar {
public:
    virtual ~ControlBar();
    virtual Window& barWindow() = 0;
    // The size the bar wants: docked horizontally (its height counts) or
    // vertically (its width counts).
    virtual Size calcFixedLayout(bool horizontal) = 0;
    // One pass of the update handlers.
    virtual void updateCommandUi() {}

    FrameWindow* frame() const { return frame_; }
    DockSide dockSide() const { return side_; }
    // Docks at an edge (appended after the bars already there).
    void dock(DockSide side);
    // Floats in its own window at `screenPos`.
    void floatAt(Point screenPos);
    void showBar(bool show);
    bool isBarVisible() const { return visible_; }
    // The room the desktop's frame (caption and border) takes around the
    // bar's floating window, as (left, top, right, bottom) widths. Until the
    // window has been shown the desktop has not told: the frame's own are taken.
    Rect floatingFrameMargins();
    // The size of the bar's floating window: as the bar lies horizontally,
    // and wide enough for its caption to show the bar's title.
    Size floatingSize();
    // Whether the bar's floating window offers a close box (the default).
    void setCloseBox(bool closeBox);
    bool hasCloseBox() const { return closeBox_; }
    // The edges the bar may dock at (dock:: flags; none by default: the bar
    // stays where the program puts it). A bar that may dock has a grip at
    // its leading edge. Dragged by its grip, the bar floats in a small tool
    // window where it is let go, or docks at the frame's edge it is let go
    // on, where the frame takes bars (enableDocking below); a double click
    // on the floating bar's grip docks it again at the edge it came from.
    void enableDocking(u32 sides);
    u32 dockingSides() const { return dockSides_; }
    // Where a drag of the grip let go at `screenPos` puts the bar: the edge
    // it docks at there, else Floating.
    DockSide dockSideAt(Point screenPos) const;
    // The edge the bar docked at last (the one it docks at again).
    DockSide lastDockSide() const { return lastDocked_; }
    // The bar's grip (null for a bar that may not dock).
    QWidget* grip() const { return grip_; }

protected:
    // Registers the bar with its frame (after its window exists).
    void attach(FrameWindow& frame, DockSide side);
    void detach();
    // The bar's content must follow a change of orientation.
    virtual void onOrientation(bool horizontal) {}
    // The bar's content leaves `left` pixels at its left edge and `top` at
    // its top edge to the grip.
    virtual void onGripRoom(int left, int top) {}

private:
    // Shows the grip at the leading edge of the bar's orientation, and has
    // the content make room for it.
    void placeGrip();
    FrameWindow* frame_ = nullptr;
    DockSide side_ = DockSide::Top;
    DockSide lastDocked_ = DockSide::Top;
    u32 dockSides_ = 0;
    QWidget* grip_ = nullptr;   // a child of the bar's widget
    bool visible_ = true;
    bool closeBox_ = true;
    int updateToken_ = -1;
};

// Places the frame's visible docked bars and gives the frame the rest.
void recalcBarLayout(FrameWindow& frame);
// The edges of `frame` that take the bars a user drags there (dock:: flags;
// none until enabled).
void enableDocking(FrameWindow& frame, u32 sides);
// The bars registered with `frame`, in docking order.
std::vector<ControlBar*> barsOf(const FrameWindow& frame);

class ToolBar : public Window, public ControlBar {
public:
    ToolBar();
    ~ToolBar() override;
    bool create(FrameWindow& frame, const res::ToolbarDef& def, DockSide side = DockSide::Top, int id = 0xE800);

    Window& barWindow() override { return *this; }
    Size calcFixedLayout(bool horizontal) override;
    void updateCommandUi() override;

    int buttonCount() const;
    u32 commandOf(int index) const;
    int commandToIndex(u32 command) const;
    bool isButtonEnabled(int index) const;
    int buttonCheck(int index) const;
    // True when the button shows its command's drawn picture (a button whose
    // command has none shows its tool tip as text).
    bool buttonHasPicture(int index) const;
    // In the bar's client coordinates.
    Rect buttonRect(int index) const;
    // A placeholder position shows `child` (created by the caller with the
    // bar as its parent) in its place, `drop` pixels below the row's top.
    void hostWindow(int index, Window& child, int drop = 0);
    // Whether a new row starts after button `index`.
    void setButtonWrap(int index, bool wrap);
    // As the user clicks the button: unless it is disabled, posts its command
    // to the frame, which runs it along its route from the loop.
    void pressButton(int index);

protected:
    void onOrientation(bool horizontal) override;
    void onGripRoom(int left, int top) override;
    void onDestroy() override;
    // A press on a tool comes to the bar first, as every press on the bar
    // does; these defaults let the tool take it (a bar that does not call
    // them keeps the tool from being pressed).
    void onLButtonDown(u32 flags, Point p) override;
    void onLButtonDblClk(u32 flags, Point p) override;

private:
    void placeButtons(bool horizontal);
    // A press on the tool `tool`: true when the bar kept it from the tool.
    bool toolPressed(QWidget* tool, QEvent* event);
    struct BarImpl;
    std::unique_ptr<BarImpl> t_;
};

class DialogBar : public Dialog, public ControlBar {
public:
    explicit DialogBar(int templateId) : Dialog(templateId) {}
    explicit DialogBar(const res::DialogDef& def) : Dialog(def) {}
    ~DialogBar() override;
    bool create(FrameWindow& frame, DockSide side = DockSide::Top, int id = 0xE805);

    Window& barWindow() override { return *this; }
    Size calcFixedLayout(bool horizontal) override;
    void updateCommandUi() override;
    void onOK() override {}
    void onCancel() override {}

protected:
    // A click without a handler of the bar's own executes the control's id
    // as a command along the frame's route.
    LResult onControlNotify(int id, u32 code, Control& control) override;
    void onDestroy() override;
    void onGripRoom(int left, int top) override;

private:
    // The template's own margins at the left and top (before the grip's room).
    int marginLeft_ = -1, marginTop_ = -1;
    // The controls under `parent` whose id has a string-table text
    // ("prompt\ntip") show its prompt in the status bar while under the
    // pointer, and its tip as their tool tip, as tool-bar buttons do.
    void showPrompts(Window& parent);
};

// Panes of the status bar.
namespace sbp {
constexpr u32 Stretch = 0x01;    // takes the room the others leave
constexpr u32 OwnerDraw = 0x02;  // drawn by drawPane
constexpr u32 Clock = 0x04;      // shows the time of day, updated every second
constexpr u32 NoBorders = 0x08;
constexpr u32 Disabled = 0x10;   // shows no text
} // namespace sbp

struct StatusPane {
    u32 id = 0;           // command id for the update pass (0: none)
    int width = 0;        // pixels (stretch panes: the least width)
    u32 style = 0;
    std::string text;
};

class StatusBar : public Window, public ControlBar {
public:
    ~StatusBar() override;
    bool create(FrameWindow& frame, std::vector<StatusPane> panes, int id = 0xE801);

    Window& barWindow() override { return *this; }
    Size calcFixedLayout(bool horizontal) override;
    void updateCommandUi() override;

    int paneCount() const { return int(panes_.size()); }
    int commandToIndex(u32 id) const;
    void setPaneText(int index, const std::string& text);
    std::string paneText(int index) const;
    void setPaneInfo(int index, u32 id, u32 style, int width);
    const StatusPane& pane(int index) const { return panes_.at(std::size_t(index)); }
    // In the bar's client coordinates, inside the pane's border.
    Rect itemRect(int index) const;
    // The text of the clock pane at the time `t` (seconds since the epoch):
    // the locale's form of the time of day.
    static std::string clockText(i64 t);
    // The width of `text` in the bar's font; a clock pane is as wide as its
    // text with the inset it is drawn at on either side.
    static int textWidth(const std::string& text);
    static constexpr int kTextInset = 2;
    // Draws an owner-drawn pane.
    std::function<void(int index, Dc& dc, const Rect& r)> drawPane;
    // The font the panes are written in.
    const ControlFont& font() const { return font_; }

protected:
    void onPaint(Dc& dc) override;
    void onTimer(u32 timerId) override;
    void onSize(SizeType type, int cx, int cy) override;
    void onDestroy() override;

private:
    void refreshClock();
    std::vector<StatusPane> panes_;
    ControlFont font_;
};

} // namespace plat
