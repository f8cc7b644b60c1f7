#pragma once
// Controls: the small windows dialogs, pages and bars are made of. Each is a
// Window (found by id in its parent) that hosts a native widget, or paints
// itself on its backing store (static texts, pictures, progress bars).
//
// Controls tell their parent what the user did by notifications: a
// msg::Command whose wParam holds the control id (low 16 bits) and the
// notification code (high 16 bits) and whose lParam is the control itself.
// Clicks and selection changes are notified when the user makes them (or a
// test acts as the user: click(), chooseIndex()); an edit notifies every
// change of its text, also one the program makes, except while its dialog
// writes its own data into the controls.
//
// A ControlHook lets an object of the program watch a control of a template
// (characters typed into an edit, steps of a spin button aimed at it), so a
// masked numeric edit needs no window class of its own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/geometry.h"
#include "platform/ui/logfont.h"
#include "platform/ui/window.h"

namespace plat {

class Dialog;

// Notification codes (high word of the notification's wParam).
namespace notify {
constexpr u32 Clicked = 0;        // buttons
constexpr u32 SelChange = 1;      // combo and list boxes
constexpr u32 DblClk = 2;         // list boxes
constexpr u32 SelEndOk = 9;       // combo boxes: a choice was made in the list
constexpr u32 SetFocus = 0x0100;
constexpr u32 KillFocus = 0x0200;
constexpr u32 EditChange = 0x0300;  // edits and the edit field of combo boxes
constexpr u32 Scroll = 0x0400;      // sliders and spin buttons: the position changed
constexpr u32 BadInput = 0x8000;    // the program's own: an edit refused a character
} // namespace notify

constexpr u32 notifyCode(WParam w) { return u32(w >> 16) & 0xFFFF; }
constexpr int notifyId(WParam w) { return int(u32(w) & 0xFFFF); }

// Scroll codes: of a spin step, and of what moved a slider (up and left
// lower its position, down and right raise it).
namespace sb {
constexpr u32 LineUp = 0;
constexpr u32 LineDown = 1;
constexpr u32 PageUp = 2;           // a page step (the page keys, a click beside the thumb)
constexpr u32 PageDown = 3;
constexpr u32 ThumbPosition = 4;    // the thumb let go where it was dragged
constexpr u32 ThumbTrack = 5;       // the thumb moving while it is dragged
constexpr u32 Top = 6;
constexpr u32 Bottom = 7;
} // namespace sb

// System colours of the desktop's palette.
enum class SysColor { Window, WindowText, BtnFace, BtnText, Highlight, HighlightText, GrayText };
ColorRef sysColor(SysColor which);

// A font as controls and bars use it: a logical font description.
class ControlFont {
public:
    virtual ~ControlFont() = default;
    bool createIndirect(const LogFont& lf);
    bool isCreated() const { return created_; }
    const LogFont& logFont() const { return lf_; }
    // Selects the font into `dc`.
    void select(Dc& dc) const;

private:
    LogFont lf_;
    bool created_ = false;
};

class Control;

class ControlHook {
public:
    virtual ~ControlHook();
    // A character typed into the hooked edit; false drops it.
    virtual bool onChar(Control& control, u32 ch) { return true; }
    // A spin step (sb::LineUp / LineDown) aimed at the hooked control; true
    // when the hook handled it.
    virtual bool onVScroll(Control& control, u32 code) { return false; }

private:
    friend class Control;
    std::vector<Control*> hooked_;
};

class Control : public Window {
public:
    Control();
    ~Control() override;

    // The class name of the control's kind: "Static", "Button", "Edit",
    // "ComboBox", "ListBox", "msctls_updown32", "msctls_trackbar32",
    // "msctls_progress32" or "Custom".
    virtual const char* className() const = 0;
    // Case-insensitive comparison with className().
    bool isClass(const char* name) const;

    // Template style flags (res::cs).
    void setControlStyle(unsigned style) { controlStyle_ = style; }
    unsigned controlStyle() const { return controlStyle_; }

    // The control's text (static, button, edit, combo edit field).
    virtual void setWindowText(const std::string& text);
    virtual std::string windowText() const;

    void setFont(const ControlFont& font);
    const ControlFont& font() const { return font_; }
    // The dialog the control belongs to, or null.
    Dialog* dialog() const;

    void setHook(ControlHook* hook);
    ControlHook* hook() const { return hook_; }

    // Sends a notification to the parent; returns its reply.
    LResult notifyParent(u32 code);

    // The native widget inside the control's window (null for painted ones).
    QWidget* inner() const { return inner_; }

protected:
    bool onCreate() override;
    void onSetFocus() override;
    void onKillFocus() override;
    void onKeyDown(u32 key, u32 repeat, u32 flags) override;
    // Builds the native widget (nullptr: the control paints itself).
    virtual QWidget* createInner(QWidget* host) { return nullptr; }
    virtual void applyFont();

    QWidget* inner_ = nullptr;
    ControlFont font_;
    unsigned controlStyle_ = 0;
    ControlHook* hook_ = nullptr;
    friend class ControlHook;
};

// A text that paints itself on the button face.
// A text with '&' marks: the text shown ("&&" shows one '&'), the index of
// the mnemonic letter in it (-1: none) and that letter in upper case.
struct MnemonicText {
    std::string shown;
    int index = -1;
    int key = 0;
};
MnemonicText parseMnemonic(const std::string& text);

class Static : public Control {
public:
    // Texts and pictures are drawn sharp at 200 % too.
    Static() { setPaintsAtScreenScale(true); }
    const char* className() const override { return "Static"; }
    // '&' marks the mnemonic, as on buttons and menus: the letter is
    // underlined and Alt with it focuses the control that follows.
    void setWindowText(const std::string& text) override;
    // A picture: a bitmap of the resources by id.
    void setBitmap(int bitmapId);
    int bitmap() const { return bitmap_; }

protected:
    void onPaint(Dc& dc) override;
    bool onEraseBackground(Dc& dc) override;
    bool onCreate() override;

private:
    void installMnemonic(int key);
    void focusFollowingControl();
    int bitmap_ = 0;
};

class Button : public Control {
public:
    enum class Kind { Push, DefPush, Check, Radio, GroupBox };
    explicit Button(Kind kind = Kind::Push) : kind_(kind) {}
    const char* className() const override { return "Button"; }
    Kind kind() const { return kind_; }

    // 0 unchecked, 1 checked.
    void setCheck(int state);
    int getCheck() const;
    // As the user clicks it: toggles a check box, checks a radio button
    // (and unchecks the others of its group), then notifies Clicked.
    void click();

    // A radio button's group: from the button that starts it (the group
    // style) to the last radio button before the next group; the button
    // alone for other kinds.
    std::vector<Button*> radioGroup();
    // Tab stops once in a radio group, on its checked button (the first
    // when none is).
    void updateGroupTabStop();
    // An arrow key on a radio button: the focus goes to the next (previous)
    // button of its group that takes it, round its end, and checks it.
    // False when the key is not the group's.
    bool moveInGroup(bool forward);

    void setWindowText(const std::string& text) override;
    std::string windowText() const override;

protected:
    QWidget* createInner(QWidget* host) override;

private:
    Kind kind_;
};

class Edit : public Control {
public:
    Edit();
    ~Edit() override;
    const char* className() const override { return "Edit"; }

    void setWindowText(const std::string& text) override;
    std::string windowText() const override;
    // Selects characters start .. end (end -1: to the end of the text).
    void setSel(int start, int end);
    std::pair<int, int> getSel() const;
    void replaceSel(const std::string& text);
    void setReadOnly(bool readOnly);
    void limitText(int maxChars);

    // Attaches the edit to a line edit the layer made elsewhere (the edit
    // field of a drop-down combo box).
    void attachLineEdit(QWidget* lineEdit);
    bool isComboField() const;

protected:
    QWidget* createInner(QWidget* host) override;
    // The default handling of a typed character: inserts it (backspace
    // deletes), after the hook let it pass.
    void onChar(u32 ch, u32 repeat) override;

private:
    struct EditImpl;
    std::unique_ptr<EditImpl> e_;
    friend class ComboBox;
};

// A spin button with a buddy: each step goes to the buddy's hook when it
// takes it, else (SetBuddyInt) the buddy's integer moves by one within the
// range; the parent is notified with Scroll.
// After `seconds` of holding an arrow, each step moves by `increment`.
struct SpinAccel {
    int seconds;
    int increment;
};

class SpinButton : public Control {
public:
    const char* className() const override { return "msctls_updown32"; }
    // Holding an arrow steps by 1 until the first entry's time, then by the
    // increment of the last entry whose time has passed (none: always 1).
    void setAccel(std::vector<SpinAccel> accel) { accel_ = std::move(accel); }
    const std::vector<SpinAccel>& accel() const { return accel_; }
    // As the user holds an arrow down: one step at once, then a step every
    // repeat period after the first delay, until the arrow is let go.
    void pressArrow(bool up);
    void releaseArrow();
    bool isHeld() const { return held_ != 0; }
    static constexpr u32 kRepeatDelayMs = 500, kRepeatPeriodMs = 100;
    // The control the steps go to; the spin takes its height.
    void setBuddy(Control* buddy);
    Control* buddy() const { return buddy_; }
    void setRange(int lower, int upper);
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    void setPos(int pos);
    int pos() const { return pos_; }
    // As the user presses the up or down arrow.
    void stepUp() { step(sb::LineUp); }
    void stepDown() { step(sb::LineDown); }
    void step(u32 code, int increment = 1);

protected:
    QWidget* createInner(QWidget* host) override;
    void onTimer(u32 timerId) override;

private:
    static constexpr int kArrowsHeight = 20;   // without a buddy
    void fitToBuddy();
    Control* buddy_ = nullptr;
    int lower_ = 0, upper_ = 100, pos_ = 0;
    std::vector<SpinAccel> accel_;
    int held_ = 0;           // +1 up, -1 down, 0 none
    i64 heldSince_ = 0;      // clock counts
};

// What an owner-drawn list item is drawn with.
namespace oda {
constexpr u32 DrawEntire = 0x1;
constexpr u32 Select = 0x2;
constexpr u32 Focus = 0x4;
} // namespace oda
namespace ods {
constexpr u32 Selected = 0x1;
constexpr u32 Disabled = 0x4;
constexpr u32 Focus = 0x10;
constexpr u32 ComboBoxEdit = 0x1000;   // the item shown in the closed combo box
} // namespace ods

struct DrawItemInfo {
    int itemId = -1;        // -1: no item
    u32 itemAction = oda::DrawEntire;
    u32 itemState = 0;
    Rect rcItem;
    std::string itemText;   // the item's text (its data for owner-drawn lists)
    Dc* dc = nullptr;
};

struct MeasureItemInfo {
    int itemId = -1;
    int itemWidth = 0;
    int itemHeight = 0;
};

struct CompareItemInfo {
    int itemId1 = -1;
    std::string itemText1;
    int itemId2 = -1;
    std::string itemText2;
};

class ComboBox : public Control {
public:
    enum class Kind { DropDownList, DropDown };
    explicit ComboBox(Kind kind = Kind::DropDownList) : kind_(kind) {}
    ~ComboBox() override;
    const char* className() const override { return "ComboBox"; }
    Kind kind() const { return kind_; }
    void setKind(Kind kind) { kind_ = kind; }

    int addString(const std::string& text);
    int insertString(int index, const std::string& text);
    int deleteString(int index);
    void resetContent();
    int getCount() const;
    int getCurSel() const;           // -1: none
    int setCurSel(int index);        // -1 clears; returns the index or -1
    std::string getLBText(int index) const;
    // The first item from `start` + 1 (wrapping) whose text begins with
    // `prefix` (case-insensitive); -1 when none.
    int findString(int start, const std::string& prefix) const;
    int findStringExact(int start, const std::string& text) const;
    int selectString(int start, const std::string& prefix);
    void setItemData(int index, std::intptr_t data);
    std::intptr_t getItemData(int index) const;
    // The list's item height (owner-drawn: measureItem's answer).
    int getItemHeight() const;
    // The height the list drops down to: what the window was created with
    // beyond the closed box (0: twelve rows).
    int listHeight() const { return listHeight_; }

    void setWindowText(const std::string& text) override;
    std::string windowText() const override;
    // The edit field of a drop-down combo box (a child window of class
    // "Edit"); null for a drop-down list.
    Edit* editField() const { return edit_.get(); }

    // As the user chooses an item: selects it and notifies SelChange.
    void chooseIndex(int index);

    // Owner drawing (when created with res::cs::OwnerDraw). The defaults
    // draw the text.
    virtual void drawItem(DrawItemInfo& info);
    virtual void measureItem(MeasureItemInfo& info);
    virtual int compareItem(const CompareItemInfo& info) { return 0; }
    bool ownerDraw() const;
    // Renders item `index` into a fresh image of the item rectangle's size
    // the way the list shows it, for tests and the list's delegate.
    void renderItem(int index, u32 state, Size size, std::function<void(Dc&)> inspect);

protected:
    // The window is as tall as the closed box; the height it was created
    // with beyond that is the list's when it drops down.
    bool onCreate() override;
    QWidget* createInner(QWidget* host) override;
    void applyFont() override;

private:
    Kind kind_;
    std::unique_ptr<Edit> edit_;
    int listHeight_ = 0;
};

class ListBox : public Control {
public:
    ~ListBox() override;
    const char* className() const override { return "ListBox"; }
    int addString(const std::string& text);
    int insertString(int index, const std::string& text);
    int deleteString(int index);
    void resetContent();
    int getCount() const;
    int getCurSel() const;
    int setCurSel(int index);
    std::string getText(int index) const;
    int findStringExact(int start, const std::string& text) const;
    void setItemData(int index, std::intptr_t data);
    std::intptr_t getItemData(int index) const;
    // Multiple selection lists.
    void setSel(int index, bool selected);
    bool getSel(int index) const;
    std::vector<int> selectedItems() const;
    // As the user clicks an item (SelChange) or double-clicks it (DblClk too).
    void chooseIndex(int index, bool doubleClick = false);
    // Tab stops in dialog units (quarters of the average character width of
    // the dialog's font): the items' tab-separated parts are drawn in columns,
    // each tab going on to the next stop right of the text before it (past
    // the last stop, on at the last stops' spacing). None: tabs are blanks.
    void setTabStops(std::vector<int> dialogUnits);
    // The stops in pixels from the items' text origin, as drawn now.
    std::vector<int> tabStopPixels() const;
    // Created with res::cs::NoSel: the lines are only shown, none is ever
    // selected (by a click, a key or the program).
    bool noSelection() const;

protected:
    QWidget* createInner(QWidget* host) override;
    void applyFont() override;

private:
    void applyTabStops();
    std::vector<int> tabStops_;
};

class Slider : public Control {
public:
    const char* className() const override { return "msctls_trackbar32"; }
    void setRange(int minimum, int maximum);
    int rangeMin() const;
    int rangeMax() const;
    void setPos(int pos);
    int getPos() const;
    void setPageSize(int size);
    void setTicFreq(int freq);
    // What moved the slider at its latest Scroll notification (an sb code).
    u32 lastScrollCode() const { return scrollCode_; }
    // As the user drags the thumb to `pos`, by way of the half-way point,
    // and lets it go (notifies Scroll with ThumbTrack, then ThumbPosition).
    void userMove(int pos);
    // As the user presses `key` (key::Left, Right, Up, Down, PageUp,
    // PageDown, Home, End) while the slider has the keyboard.
    void userKey(u32 key);

protected:
    QWidget* createInner(QWidget* host) override;

private:
    void notifyScroll(u32 code);
    u32 scrollCode_ = sb::ThumbPosition;
    u32 pendingCode_ = sb::ThumbPosition;   // of the action whose move is due
};

// A cell of a template the program fills with a window of its own.
class CustomControl : public Control {
public:
    const char* className() const override { return "Custom"; }
};

// Installs `child` (created already) into the cell of `placeholder`: the
// child takes the placeholder's place in its layout, the placeholder hides.
void hostInCell(Control& placeholder, Window& child);

namespace detail {
// Lays out `w` and its descendants at once (also while hidden) and takes the
// resulting geometry into the window layer.
void layoutNow(Window& w);
// The pixel height of a font of `points` points on the screen.
int pointsToPixels(int points);
} // namespace detail

} // namespace plat
