// The dialog templates of the program's small dialogs, and the bitmaps and
// item lists that dialogs share.
#include "resources/dialogs.h"
#include "resources/mainframe_res.h"

#include <algorithm>
#include <iterator>

namespace res {

// One line per area file (dialogs_<area>.cpp): its function that returns the
// area's templates. Add a new area's function here and to the list below.
std::vector<DialogDef> commonDialogs();
std::vector<DialogDef> graphDialogs();
std::vector<DialogDef> barsDialogs();
std::vector<DialogDef> acqDialogs();
std::vector<DialogDef> areaUiDialogs();
std::vector<DialogDef> ddeDialogs();
std::vector<DialogDef> bandsDialogs();

namespace {

// One line per area, so areas added side by side merge cleanly.
std::vector<DialogDef> makeDialogs();
using MakeDialogs = std::vector<DialogDef> (*)();
// The order matters when an id occurs twice, because findDialog takes the first match in the
// joined list and the earlier area wins. The table holds plain function addresses, so it is ready
// before dynamic initialisers run. makeDialogs is declared above because its body comes after this
// table.
const MakeDialogs kAreas[] = {
    makeDialogs,
    commonDialogs,
    graphDialogs,
    barsDialogs,
    acqDialogs,
    areaUiDialogs,
    ddeDialogs,
    bandsDialogs,
};

using C = ControlDef;

// Runs inside the initialiser of the static list in allDialogs, as do the other area functions. An
// area function must therefore not call allDialogs or findDialog: that would re-enter a static
// that is still being built, which is undefined behaviour. Calling colorComboItems is fine, since
// its list is a separate static.
std::vector<DialogDef> makeDialogs() {
    std::vector<DialogDef> d;
    d.push_back(DialogDef{
        IDD_ABOUTBOX, "About tav", ds::Center, "Sans Serif", 8,
        {
            C{.id = -1, .kind = Ctl::Picture, .row = 0, .col = 0, .rowSpan = 2, .bitmap = 229},
            C{.id = 2170, .kind = Ctl::Static, .text = "tav", .row = 0, .col = 1, .colSpan = 2},
            C{.id = 2171, .kind = Ctl::Static, .text = "Version 1.0", .row = 1, .col = 1, .colSpan = 2},
            C{.id = 2172, .kind = Ctl::Static, .text = "Copyright (C)", .row = 2, .col = 1, .colSpan = 2},
            C{.id = 2173, .kind = Ctl::Static, .text = "Kestrin", .row = 3, .col = 1, .colSpan = 2},
            C{.id = -1, .kind = Ctl::Picture, .row = 2, .col = 0, .rowSpan = 2, .bitmap = 231},
            C{.id = -1, .kind = Ctl::Static, .text = "Total Physical Memory :", .row = 4, .col = 1},
            C{.id = 1044, .kind = Ctl::Static, .row = 4, .col = 2, .width = 90},
            C{.id = -1, .kind = Ctl::Static, .text = "Disk Space :", .row = 5, .col = 1},
            C{.id = 1045, .kind = Ctl::Static, .row = 5, .col = 2, .width = 90},
            C{.id = 1, .kind = Ctl::DefButton, .text = "OK", .row = 0, .col = 3},
        }});
    // The layer's font dialog (plat::kFontDialogId): face, style and size,
    // the effects with the colour, a sample, and Help.
    d.push_back(DialogDef{
        0x7F04, "Font", ds::Center, "Sans Serif", 8,
        {
            C{.id = -1, .kind = Ctl::Static, .text = "&Font:", .row = 0, .col = 0},
            C{.id = -1, .kind = Ctl::Static, .text = "Font st&yle:", .row = 0, .col = 1},
            C{.id = -1, .kind = Ctl::Static, .text = "&Size:", .row = 0, .col = 2},
            C{.id = 1136, .kind = Ctl::ComboList, .style = cs::Sort, .row = 1, .col = 0, .width = 110},
            C{.id = 1137, .kind = Ctl::ComboList, .row = 1, .col = 1, .width = 64,
              .items = {"Regular", "Italic", "Bold", "Bold Italic"}},
            C{.id = 1138, .kind = Ctl::ComboDropDown, .row = 1, .col = 2, .width = 34,
              .items = {"6", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48"}},
            C{.id = 1, .kind = Ctl::DefButton, .text = "OK", .row = 0, .col = 3},
            C{.id = 2, .kind = Ctl::Button, .text = "Cancel", .row = 1, .col = 3},
            C{.id = 1038, .kind = Ctl::Button, .text = "&Help", .row = 2, .col = 3},
            C{.id = 1072, .kind = Ctl::GroupBox, .text = "Effects", .row = 2, .col = 0},
            C{.id = 1040, .kind = Ctl::CheckBox, .text = "Stri&keout", .row = 0, .col = 0, .group = 1072},
            C{.id = 1041, .kind = Ctl::CheckBox, .text = "&Underline", .row = 1, .col = 0, .group = 1072},
            C{.id = -1, .kind = Ctl::Static, .text = "&Color:", .row = 2, .col = 0, .group = 1072},
            C{.id = 1139, .kind = Ctl::ComboList, .style = cs::OwnerDraw, .row = 3, .col = 0, .group = 1072,
              .width = 90, .items = colorComboItems()},
            C{.id = 1073, .kind = Ctl::GroupBox, .text = "Sample", .row = 2, .col = 1, .colSpan = 2},
            C{.id = 1092, .kind = Ctl::Static, .text = "AaBbYyZz", .style = cs::Center, .row = 0, .col = 0,
              .group = 1073, .width = 100},
        }});
    // The caption and the line under the bar start empty. Bar and line have the same width and
    // share column 0. There is no button and no system menu, so the template itself gives the user
    // nothing to cancel with.
    d.push_back(DialogDef{
        IDD_PROGRESS, "", ds::NoSysMenu | ds::Center, "Sans Serif", 8,
        {
            C{.id = 1188, .kind = Ctl::Progress, .row = 0, .col = 0, .width = 200},
            C{.id = 2091, .kind = Ctl::Static, .row = 1, .col = 0, .width = 200},
        }});
    return d;
}

// An entry is id, width, height and then the rows as text, '#' for a set pixel. The counts must
// agree with the strings: 7, 7 needs seven strings of seven characters. The markers come in the
// order of markerComboItems, the filled shapes first and then the open ones.
std::vector<BitmapDef> makeBitmaps() {
    std::vector<BitmapDef> b;
    // Curve markers: black symbols on white.
    b.push_back({141, 7, 7, {"...#...", "..###..", ".#####.", "#######", ".#####.", "..###..", "...#..."}});
    // The round and square markers are 5 pixels wide while the diamonds take 7, because a diamond
    // tapers. The filled diamond sets 1+3+5+7+5+3+1 = 25 pixels, exactly as many as the 5 x 5
    // filled square.
    b.push_back({142, 5, 5, {".###.", "#####", "#####", "#####", ".###."}});
    b.push_back({145, 5, 5, {"#####", "#####", "#####", "#####", "#####"}});
    b.push_back({147, 5, 5, {"..#..", "..#..", "#####", "..#..", "..#.."}});
    // From here on come the open counterparts: diamond, circle and square as outlines, and the
    // cross turned to the diagonal.
    b.push_back({148, 7, 7, {"...#...", "..#.#..", ".#...#.", "#.....#", ".#...#.", "..#.#..", "...#..."}});
    b.push_back({144, 5, 5, {".###.", "#...#", "#...#", "#...#", ".###."}});
    b.push_back({143, 5, 5, {"#####", "#...#", "#...#", "#...#", "#####"}});
    b.push_back({146, 5, 5, {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"}});
    // The About box's pictures: the program's emblem and the company's.
    b.push_back({229, 16, 16,
                 {"................", "..############..", ".#............#.", ".#..##....##..#.", ".#..##...##...#.",
                  ".#..##..##....#.", ".#..##.##.....#.", ".#..####......#.", ".#..##.##.....#.", ".#..##..##....#.",
                  ".#..##...##...#.", ".#..##....##..#.", ".#............#.", "..############..", "................",
                  "................"}});
    // A kestrel in flight: a ring here would read as a radio button.
    b.push_back({231, 16, 16,
                 {"................", "................", "................", "#..............#", "##............##",
                  ".###........###.", "..####....####..", "...####..####...", "....###..###....", ".....######.....",
                  "......####......", ".......##.......", "......####......", "................", "................",
                  "................"}});
    return b;
}

} // namespace

// Joins the areas on the first call and returns the same list afterwards. The list is const and
// never grows again, so references to it and pointers to its elements stay valid until the static
// is destroyed at program exit.
const std::vector<DialogDef>& allDialogs() {
    static const std::vector<DialogDef> all = [] {
        std::vector<DialogDef> d;
        for (auto make : kAreas) {
            std::vector<DialogDef> area = make();
            // The area vector is a local about to go away, so its templates are handed over
            // through move iterators instead of being inserted as const copies.
            d.insert(d.end(), std::make_move_iterator(area.begin()), std::make_move_iterator(area.end()));
        }
        return d;
    }();
    return all;
}

// A linear search over the joined list. The result points into the static list, so the caller must
// not delete it and may keep it.
const DialogDef* findDialog(int id) {
    const std::vector<DialogDef>& all = allDialogs();
    const auto it = std::find_if(all.begin(), all.end(), [id](const DialogDef& d) { return d.id == id; });
    // The end iterator must not be dereferenced, so the test comes before &*it turns the hit into
    // a plain pointer.
    return it == all.end() ? nullptr : &*it;
}

// Keeps its own list, built on the first call and searched like the dialogs, with nullptr for an
// unknown id. Bitmap ids and dialog ids are separate number ranges, since the two searches never
// look at each other's list.
const BitmapDef* findBitmap(int id) {
    static const std::vector<BitmapDef> all = makeBitmaps();
    const auto it = std::find_if(all.begin(), all.end(), [id](const BitmapDef& b) { return b.id == id; });
    return it == all.end() ? nullptr : &*it;
}

// An entry is red, green and blue as three digits each, then the name. The fixed width puts the
// numbers at offsets 0, 4 and 8 and the name at 12: "128 000 128 Purple" is red 128, green 0, blue
// 128. A new entry has to keep the leading zeros to fit this pattern.
const std::vector<std::string>& colorComboItems() {
    static const std::vector<std::string> items = {
        "000 000 000 Black", "128 000 000 Maroon", "000 128 000 Green",  "128 128 000 Olive",
        "000 000 128 Navy",  "128 000 128 Purple", "000 128 128 Teal",   "128 128 128 Gray",
        "192 192 192 Silver", "255 000 000 Red",   "000 255 000 Lime",   "255 255 000 Yellow",
        "000 000 255 Blue",  "255 000 255 Fuschia", "000 255 255 Aqua",  "255 255 255 White",
    };
    return items;
}

// The leading number is the id of a bitmap in makeBitmaps, so a new marker needs an entry in both
// places. The names repeat and can't identify a marker: "141 Diamond" is the filled one, "148
// Diamond" the outline.
const std::vector<std::string>& markerComboItems() {
    static const std::vector<std::string> items = {
        "141 Diamond", "142 Circle", "145 Square", "147 Cross",
        "148 Diamond", "144 Circle", "143 Square", "146 Cross",
    };
    return items;
}

} // namespace res
