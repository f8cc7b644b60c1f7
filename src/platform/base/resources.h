#pragma once
// What the layer needs of the program's resources, each by id: texts, dialog
// templates, bitmaps, icons, the drawn pictures of tool buttons and cursors,
// and help sections. The layer declares their forms here; the program hands
// its tables over once at start-up (install), before it creates a window or
// loads a text. Until then, and for an id a table lacks, a look-up finds
// nothing.
//
// Inside the layer these are plat::res; the program's own resources (::res)
// take the same forms.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/color.h"

namespace plat::res {

// ---- dialog templates: the dialog id, its caption and its controls (id,
// kind, text, style flags and where they go). The templates hold no pixel
// coordinates: a control names its grid cell (row, column, spans) inside the
// dialog or inside the group box it belongs to, and the window layer lays the
// cells out.
enum class Ctl {
    Static,         // a text
    Picture,        // a bitmap (text: empty; bitmap: the bitmap id)
    Button,         // push button
    DefButton,      // the default push button
    CheckBox,
    Radio,          // a radio button; Group starts a new group
    GroupBox,       // a frame with a title; controls name it as their group
    Edit,
    Spin,           // spin button; buddy: the control it steps
    ComboList,      // drop-down list (no edit field)
    ComboDropDown,  // drop-down combo with an edit field
    ListBox,
    Slider,
    Progress,       // progress bar, range 0..100
    Custom,         // an empty cell the program fills with a window of its own
};

// Style flags of a control.
namespace cs {
constexpr unsigned Group = 0x0001;        // starts a group (radio buttons)
constexpr unsigned Disabled = 0x0002;
constexpr unsigned Hidden = 0x0004;
constexpr unsigned OwnerDraw = 0x0008;    // combo/list: items drawn by the program, fixed height
constexpr unsigned Sort = 0x0010;         // combo/list: sorted
constexpr unsigned ReadOnly = 0x0020;     // edit
constexpr unsigned Right = 0x0040;        // static: right-aligned text; edit: right-aligned
constexpr unsigned Center = 0x0080;       // static: centred text
constexpr unsigned Vertical = 0x0100;     // slider, spin: vertical
constexpr unsigned SetBuddyInt = 0x0200;  // spin: steps the buddy's integer itself
constexpr unsigned Border = 0x0400;       // static: sunken frame
constexpr unsigned NoTabStop = 0x0800;
constexpr unsigned MultiSel = 0x1000;     // list box: several items may be selected
constexpr unsigned NoSel = 0x2000;        // list box: lines are shown, never selected
} // namespace cs

struct ControlDef {
    int id = -1;                 // -1: a static that nobody addresses
    Ctl kind = Ctl::Static;
    std::string text;
    unsigned style = 0;
    int row = -1;                // -1: the row after the previous control of the same group
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    int group = 0;               // id of the group box holding it (0: the dialog)
    int buddy = 0;               // spin: id of the buddy control
    int width = 0;               // minimum width in dialog units (0: natural)
    int bitmap = 0;              // picture: bitmap id
    std::vector<std::string> items;   // combo and list boxes: the initial items
};

// Style flags of a dialog.
namespace ds {
constexpr unsigned NoSysMenu = 0x0001;   // no close box: the user cannot close it
constexpr unsigned Center = 0x0002;      // centred on its owner (or the screen)
} // namespace ds

struct DialogDef {
    int id = 0;
    std::string caption;
    unsigned style = 0;
    std::string fontFace = "Sans Serif";
    int fontPoints = 8;
    std::vector<ControlDef> controls;
};

// Monochrome and colour bitmaps by resource id: `rows` holds one string per
// pixel row, '#' black, '.' white (or the palette letters of colour bitmaps).
struct BitmapDef {
    int id = 0;
    int width = 0;
    int height = 0;
    std::vector<std::string> rows;
};
// ---- icons: a square picture given row by row with one letter per pixel.
struct IconDef {
    int id = 0;
    int size = 0;                    // width and height in pixels
    std::vector<std::string> rows;   // `size` rows of `size` letters

    // The colour of a letter; nothing for '.' (transparent) or a letter
    // without one.
    static std::optional<plat::ColorRef> colour(char letter);
};

// A drawn cursor: its picture (`size` x `size` pixels at 100 %) and the
// pixel that points.
struct CursorPicture {
    const char* svg;
    int size;
    int hotX, hotY;
};
// ---- tool bars: buttons with their command ids, separators, and positions
// that host a window of the program's own. A button shows the drawn picture
// of its command.
struct ToolButtonDef {
    enum Kind { Button, Check, Separator, Placeholder };
    unsigned command = 0;   // 0 for separators
    Kind kind = Button;
    int width = 0;          // placeholder: width in pixels of the hosted window
    bool wrap = false;      // the next button starts a new row
    std::string tip;        // tool tip (empty: none)
};

struct ToolbarDef {
    int id = 0;
    std::vector<ToolButtonDef> buttons;
};

// ---- the program's tables
struct Tables {
    const char* (*string)(int id) = nullptr;                         // UTF-8 text
    const DialogDef* (*dialog)(int id) = nullptr;
    const BitmapDef* (*bitmap)(int id) = nullptr;
    const IconDef* (*icon)(int id) = nullptr;
    const char* (*toolPicture)(unsigned command) = nullptr;          // SVG text of a button
    const char* (*svgPicture)(std::string_view name) = nullptr;      // SVG text of a picture file
    const CursorPicture* (*cursor)(int id) = nullptr;
    const char* (*helpSection)(unsigned helpId) = nullptr;           // the help's section name
    int programIcon = 0;                                             // the program's own icon
};

// Replaces the tables the look-ups below consult.
void install(const Tables& tables);
const Tables& installed();

// Each nullptr when there is none.
const char* findString(int id);
const DialogDef* findDialog(int id);
const BitmapDef* findBitmap(int id);
const IconDef* findIcon(int id);
const char* toolPicture(unsigned command);
const char* svgPicture(std::string_view name);
const CursorPicture* cursorPicture(int id);
const char* helpSection(unsigned helpId);
// 0 when the program named none.
int programIcon();

} // namespace plat::res
