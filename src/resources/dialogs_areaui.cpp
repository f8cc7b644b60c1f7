// The templates of the area window: its info bar (without and with the
// frame list), the four presentation pages and the Save Animation options.
#include "resources/dialogs.h"

namespace res {

namespace {

using C = ControlDef;

// The info bar: band, frames (template 221 only), band range, phase angle
// and the cursor readout, one column of label and value rows. The band list
// is as wide as the readout, which is hidden when the bar is first laid out.
DialogDef AreaInfoBar(int id, bool frames) {
    // The first two rows are the same in both bars. The later ones are appended with a running row
    // number, because the frame row moves everything below it down by one.
    std::vector<ControlDef> c = {
        C{.id = 1082, .kind = Ctl::Static, .text = "Band - Frequency", .row = 0, .col = 0, .colSpan = 3},
        C{.id = 1054, .kind = Ctl::ComboList, .row = 1, .col = 0, .colSpan = 3, .width = 110,
          .items = {"100 -  50.00 kHz"}},
    };
    // The next free row of the outer grid. Without frames the bandwidth box lands in row 2, the
    // angle in 3, the readout in 4 and the spare cell in 5; with frames these are 3, 4, 5 and 6.
    int row = 2;
    if (frames) {
        c.push_back(C{.id = 2158, .kind = Ctl::Static, .text = "Frame :", .row = row, .col = 0});
        c.push_back(C{.id = 2175, .kind = Ctl::ComboList, .row = row, .col = 1, .colSpan = 2, .width = 44,
                      .items = {"Average"}});
        ++row;
    }
    // The increment takes effect after this box has its row. The controls put into group 2152
    // below use fixed rows 0 and 1, because they count inside the box.
    c.push_back(C{.id = 2152, .kind = Ctl::GroupBox, .text = "Bandwidth", .row = row++, .col = 0, .colSpan = 3});
    c.push_back(C{.id = 2153, .kind = Ctl::Static, .text = "From:", .row = 0, .col = 0, .group = 2152});
    c.push_back(C{.id = 2054, .kind = Ctl::Static, .text = "StartFreq", .style = cs::Right, .row = 0, .col = 1,
                  .group = 2152, .width = 50});
    c.push_back(C{.id = 2154, .kind = Ctl::Static, .text = "To:", .row = 1, .col = 0, .group = 2152});
    c.push_back(C{.id = 2055, .kind = Ctl::Static, .text = "EndFreq", .style = cs::Right, .row = 1, .col = 1,
                  .group = 2152, .width = 50});
    c.push_back(C{.id = 1078, .kind = Ctl::Static, .text = "Angle :", .row = row, .col = 0});
    c.push_back(C{.id = 1058, .kind = Ctl::Edit, .row = row, .col = 1, .width = 30});
    // The two bytes are the degree sign in UTF-8, written as escapes so that they don't depend on
    // the encoding of the source file. As the last control of the angle row, this one also moves
    // on to the next row.
    c.push_back(C{.id = 1077, .kind = Ctl::Static, .text = "\xC2\xB0", .row = row++, .col = 2});
    c.push_back(C{.id = 1067, .kind = Ctl::GroupBox, .text = "Cursor Readout:", .row = row, .col = 0, .colSpan = 3});
    struct Line { int label; const char* text; int value; };
    // Both ids are spelled out because no single rule links them: the value id is the label id
    // minus 8 in seven lines, such as 1068 and 1060, but minus 1 for Status and Unit.
    const Line lines[] = {{1068, "X:", 1060},     {1069, "Y:", 1061},     {1081, "Status:", 1080},
                          {1071, "Pha.:", 1063},  {1070, "Mag.:", 1062},  {1072, "Real:", 1064},
                          {1073, "Imag.:", 1065}, {1074, "Inst.:", 1066}, {1076, "Unit.:", 1075}};
    int r = 0;
    for (const Line& l : lines) {
        c.push_back(C{.id = l.label, .kind = Ctl::Static, .text = l.text, .row = r, .col = 0, .group = 1067});
        // The value takes the same row as its label and only then advances r, so the label has to
        // be pushed first. The nine lines fill rows 0 to 8 of the readout box.
        c.push_back(C{.id = l.value, .kind = Ctl::Static, .style = cs::Right, .row = r++, .col = 1, .group = 1067,
                      .width = 56});
    }
    // An empty cell under the readout takes the room the bar has to spare,
    // so the rows stay together at the top when parts are hidden.
    c.push_back(C{.kind = Ctl::Static, .row = row + 1, .rowSpan = 40, .colSpan = 3});
    return DialogDef{id, "", 0, "MS Sans Serif", 8, std::move(c)};
}

// These two lists are filled during this file's static initialisation, and areaUiDialogs reads
// them. So allDialogs must not be first called from a static initialiser in another source file,
// which might run earlier.
const std::vector<std::string> kDisplays = {"3D Mesh", "Colormap", "Isolines", "Status"};
// Two spaces stand in for a missing digit to line the numbers up in a proportional font. The
// spaces are part of the text, so a comparison must include them; by position the value is simply
// index times 25, for instance 3 for 75 %.
const std::vector<std::string> kTransparencies = {"    0 %", "  25 % ", "  50 %", "  75 %", "100 %"};

} // namespace

// Called once through the area table in dialogs.cpp. Control ids need to be unique just within one
// template: 1040 is the transparency list on the General page here and the strikeout box in the
// font dialog.
std::vector<DialogDef> areaUiDialogs() {
    std::vector<DialogDef> d;
    d.push_back(AreaInfoBar(161, false));
    d.push_back(AreaInfoBar(221, true));
    d.push_back(DialogDef{
        159, "General", 0, "MS Sans Serif", 8,
        {
            C{.id = 2201, .kind = Ctl::GroupBox, .text = "Style", .row = 0, .col = 0, .colSpan = 3},
            C{.kind = Ctl::Static, .text = "&Display :", .row = 0, .col = 0, .group = 2201},
            C{.id = 1039, .kind = Ctl::ComboList, .row = 0, .col = 1, .group = 2201, .width = 70, .items = kDisplays},
            C{.kind = Ctl::Static, .text = "&Transparency :", .row = 1, .col = 0, .group = 2201},
            C{.id = 1040, .kind = Ctl::ComboList, .row = 1, .col = 1, .group = 2201, .width = 70,
              .items = kTransparencies},
            C{.kind = Ctl::Static, .text = "&Background:", .row = 2, .col = 0, .group = 2201},
            C{.id = 2129, .kind = Ctl::ComboList, .style = cs::OwnerDraw, .row = 2, .col = 1, .group = 2201,
              .width = 70, .items = colorComboItems()},
            C{.id = 2202, .kind = Ctl::GroupBox, .text = "Title", .row = 1, .col = 0, .colSpan = 3},
            C{.id = 1163, .kind = Ctl::CheckBox, .text = "&Show", .row = 0, .col = 0, .group = 2202},
            C{.id = 1043, .kind = Ctl::Edit, .row = 0, .col = 1, .group = 2202, .width = 110},
            C{.id = 1165, .kind = Ctl::Button, .text = "F&ont...", .row = 0, .col = 2, .group = 2202},
        }});
    // Statics 2220 and 2221 start blank, to the right of the maximum and minimum edits, and have
    // ids through which their text can be set.
    d.push_back(DialogDef{
        160, "Ranges", 0, "MS Sans Serif", 8,
        {
            C{.id = 2203, .kind = Ctl::GroupBox, .text = "Z-Axis", .row = 0, .col = 0},
            C{.kind = Ctl::Static, .text = "&Max:", .row = 0, .col = 0, .group = 2203},
            C{.id = 1042, .kind = Ctl::Edit, .row = 0, .col = 1, .group = 2203, .width = 60},
            C{.id = 2220, .kind = Ctl::Static, .row = 0, .col = 2, .group = 2203, .width = 30},
            C{.kind = Ctl::Static, .text = "Mi&n:", .row = 1, .col = 0, .group = 2203},
            C{.id = 1041, .kind = Ctl::Edit, .row = 1, .col = 1, .group = 2203, .width = 60},
            C{.id = 2221, .kind = Ctl::Static, .row = 1, .col = 2, .group = 2203, .width = 30},
            C{.id = 1116, .kind = Ctl::CheckBox, .text = "&Auto Range", .row = 2, .col = 0, .colSpan = 2,
              .group = 2203},
        }});
    // Four rows of settings on the left stand beside two group boxes in column 3 that are two rows
    // high each, so both sides end at row 3. The spins name their edits by id: 1091 goes with
    // 1090, 1051 with 1019 and 1047 with 1020. Fill and line colour are separate radio sets,
    // starting at 1182 and 1185.
    d.push_back(DialogDef{
        180, "3D Mesh", 0, "MS Sans Serif", 8,
        {
            C{.kind = Ctl::Static, .text = "&Rotation :", .row = 0, .col = 0},
            C{.id = 1090, .kind = Ctl::Edit, .row = 0, .col = 1, .width = 30},
            C{.id = 1091, .kind = Ctl::Spin, .style = cs::Vertical | cs::SetBuddyInt, .row = 0, .col = 2, .buddy = 1090},
            C{.kind = Ctl::Static, .text = "&Tilt :", .row = 1, .col = 0},
            C{.id = 1019, .kind = Ctl::Edit, .row = 1, .col = 1, .width = 30},
            C{.id = 1051, .kind = Ctl::Spin, .style = cs::Vertical | cs::SetBuddyInt, .row = 1, .col = 2, .buddy = 1019},
            C{.kind = Ctl::Static, .text = "&Size :", .row = 2, .col = 0},
            C{.id = 1020, .kind = Ctl::Edit, .row = 2, .col = 1, .width = 30},
            C{.id = 1047, .kind = Ctl::Spin, .style = cs::Vertical | cs::SetBuddyInt, .row = 2, .col = 2, .buddy = 1020},
            C{.id = 2132, .kind = Ctl::CheckBox, .text = "Coor&dinate system", .row = 3, .col = 0, .colSpan = 3},
            C{.id = 2204, .kind = Ctl::GroupBox, .text = "Fill Color", .row = 0, .col = 3, .rowSpan = 2},
            C{.id = 1182, .kind = Ctl::Radio, .text = "Tr&ansparent", .style = cs::Group, .row = 0, .col = 0,
              .group = 2204},
            C{.id = 1183, .kind = Ctl::Radio, .text = "&White", .row = 1, .col = 0, .group = 2204},
            C{.id = 1184, .kind = Ctl::Radio, .text = "&Colormap", .row = 2, .col = 0, .group = 2204},
            C{.id = 2205, .kind = Ctl::GroupBox, .text = "Line Color", .row = 2, .col = 3, .rowSpan = 2},
            C{.id = 1185, .kind = Ctl::Radio, .text = "&Black", .style = cs::Group, .row = 0, .col = 0, .group = 2205},
            C{.id = 1186, .kind = Ctl::Radio, .text = "C&olormap", .row = 1, .col = 0, .group = 2205},
        }});
    d.push_back(DialogDef{
        192, "Isolines", 0, "MS Sans Serif", 8,
        {
            C{.kind = Ctl::Static, .text = "&Number of isolines", .row = 0, .col = 0},
            C{.id = 1187, .kind = Ctl::Edit, .row = 0, .col = 1, .width = 30},
            C{.id = 1048, .kind = Ctl::Spin, .style = cs::Vertical | cs::SetBuddyInt, .row = 0, .col = 2, .buddy = 1187},
        }});
    // Unlike the pages above, this template has its own OK and Cancel, with the usual Windows ids
    // 1 and 2, and is centred. The Method box is two rows high to stand beside both buttons.
    d.push_back(DialogDef{
        211, "Save Animation", ds::Center, "MS Sans Serif", 8,
        {
            C{.id = 2059, .kind = Ctl::GroupBox, .text = "Method", .row = 0, .col = 0, .rowSpan = 2},
            C{.id = 2058, .kind = Ctl::Radio, .text = "&All frames together", .style = cs::Group, .row = 0, .col = 0,
              .group = 2059},
            C{.id = 2057, .kind = Ctl::Radio, .text = "&Each frame separately", .row = 1, .col = 0, .group = 2059},
            C{.id = 1, .kind = Ctl::DefButton, .text = "OK", .row = 0, .col = 1},
            C{.id = 2, .kind = Ctl::Button, .text = "Cancel", .row = 1, .col = 1},
        }});
    return d;
}

} // namespace res
