// The templates of the graph property pages: Data, General and Ranges.
#include "resources/dialogs.h"

namespace res {

// Builds the three pages anew on each call. They pass 0 where a free-standing dialog has
// ds::Center, since a page takes its place from its sheet. Designated initializers must follow the
// field order of ControlDef, so a new field cannot simply be put at the end of an entry.
std::vector<DialogDef> graphDialogs() {
    std::vector<DialogDef> d;
    using C = ControlDef;
    // The order fixes each style's position in the list: "Solid Line" is 0, "Histogram" is 5 and
    // "Thick Bars" is 7. Code that stores or compares positions depends on it.
    const std::vector<std::string> styles = {"Solid Line",           "Dotted Line",           "Markers",
                                             "Solid Line & Markers", "Dotted Line & Markers", "Histogram",
                                             "Thin Bars",            "Thick Bars"};
    // Labels and combo boxes alternate by row, in two columns. The data set list 1130 has no items
    // here because they depend on the graph, while styles, colours and markers are fixed. The
    // count in 1128 is only a starting text.
    d.push_back(DialogDef{
        158, "Data", 0, "MS Sans Serif", 8,
        {
            C{.kind = Ctl::Static, .text = "&Data Set:", .row = 0, .col = 0},
            C{.id = 1130, .kind = Ctl::ComboList, .row = 1, .col = 0, .width = 100},
            C{.kind = Ctl::Static, .text = "&Style:", .row = 2, .col = 0},
            C{.id = 1129, .kind = Ctl::ComboList, .row = 3, .col = 0, .width = 100, .items = styles},
            C{.kind = Ctl::Static, .text = "&Color:", .row = 0, .col = 1},
            C{.id = 1131, .kind = Ctl::ComboList, .style = cs::OwnerDraw, .row = 1, .col = 1, .width = 66,
              .items = colorComboItems()},
            C{.kind = Ctl::Static, .text = "&Marker:", .row = 2, .col = 1},
            C{.id = 1133, .kind = Ctl::ComboList, .style = cs::OwnerDraw, .row = 3, .col = 1, .width = 66,
              .items = markerComboItems()},
            C{.kind = Ctl::Static, .text = "Number of Data Sets:", .row = 4, .col = 0},
            C{.id = 1128, .kind = Ctl::Static, .text = "1", .row = 4, .col = 1},
        }});
    // In the Grid box, row 0 holds the column labels and row 1 the controls under them. The colour
    // lists 1132 and 2129 come from the same function as 1131 on the Data page, so a position
    // means the same colour in all three. The two Show boxes use W and H as their keys to stay
    // distinct within the page.
    d.push_back(DialogDef{
        151, "General", 0, "MS Sans Serif", 8,
        {
            C{.id = 1501, .kind = Ctl::GroupBox, .text = "Grid", .row = 0, .col = 0, .colSpan = 3},
            C{.kind = Ctl::Static, .text = "&Color:", .row = 0, .col = 1, .group = 1501},
            C{.kind = Ctl::Static, .text = "&Style:", .row = 0, .col = 2, .group = 1501},
            C{.id = 1117, .kind = Ctl::CheckBox, .text = "Sho&w", .row = 1, .col = 0, .group = 1501},
            C{.id = 1132, .kind = Ctl::ComboList, .style = cs::OwnerDraw, .row = 1, .col = 1, .group = 1501,
              .width = 66, .items = colorComboItems()},
            C{.id = 1120, .kind = Ctl::ComboList, .row = 1, .col = 2, .group = 1501, .width = 60,
              .items = {"Solid", "Dash", "Dot", "Dash-Dot", "Dash-Dot-Dot"}},
            C{.id = 1502, .kind = Ctl::GroupBox, .text = "Title", .row = 1, .col = 0, .colSpan = 3},
            C{.id = 1163, .kind = Ctl::CheckBox, .text = "S&how", .row = 0, .col = 0, .group = 1502},
            C{.id = 1164, .kind = Ctl::Edit, .row = 0, .col = 1, .group = 1502, .width = 128},
            C{.id = 1165, .kind = Ctl::Button, .text = "F&ont...", .row = 0, .col = 2, .group = 1502},
            C{.id = 2094, .kind = Ctl::Static, .text = "&Background:", .row = 2, .col = 0},
            C{.id = 2129, .kind = Ctl::ComboList, .style = cs::OwnerDraw, .row = 2, .col = 1, .width = 66,
              .items = colorComboItems()},
        }});
    // The Y box has a second column for a bottom axis: 1112 and 1110 are the maximum and minimum
    // under Top, 1104 and 1118 those under Bottom. That column and both headings start hidden, so
    // a graph with two Y axes has to show all four controls. The X fields start in row 1 to stay
    // level with the Y fields below the headings.
    d.push_back(DialogDef{
        153, "Ranges", 0, "MS Sans Serif", 8,
        {
            C{.id = 1531, .kind = Ctl::GroupBox, .text = "X-Axis", .row = 0, .col = 0},
            C{.kind = Ctl::Static, .text = "Ma&x:", .row = 1, .col = 0, .group = 1531},
            C{.id = 1108, .kind = Ctl::Edit, .row = 1, .col = 1, .group = 1531, .width = 44},
            C{.kind = Ctl::Static, .text = "M&in:", .row = 2, .col = 0, .group = 1531},
            C{.id = 1106, .kind = Ctl::Edit, .row = 2, .col = 1, .group = 1531, .width = 44},
            C{.id = 2222, .kind = Ctl::CheckBox, .text = "&Log. Scaling", .row = 3, .col = 0, .colSpan = 2,
              .group = 1531},
            C{.id = 1532, .kind = Ctl::GroupBox, .text = "Y-Axis", .row = 0, .col = 1},
            C{.id = 1152, .kind = Ctl::Static, .text = "Top", .style = cs::Center | cs::Hidden, .row = 0, .col = 1,
              .group = 1532},
            C{.id = 1154, .kind = Ctl::Static, .text = "Bottom", .style = cs::Center | cs::Hidden, .row = 0,
              .col = 2, .group = 1532},
            C{.kind = Ctl::Static, .text = "&Max:", .row = 1, .col = 0, .group = 1532},
            C{.id = 1112, .kind = Ctl::Edit, .row = 1, .col = 1, .group = 1532, .width = 44},
            C{.id = 1104, .kind = Ctl::Edit, .style = cs::Hidden, .row = 1, .col = 2, .group = 1532, .width = 44},
            C{.kind = Ctl::Static, .text = "Mi&n:", .row = 2, .col = 0, .group = 1532},
            C{.id = 1110, .kind = Ctl::Edit, .row = 2, .col = 1, .group = 1532, .width = 44},
            C{.id = 1118, .kind = Ctl::Edit, .style = cs::Hidden, .row = 2, .col = 2, .group = 1532, .width = 44},
            C{.id = 1166, .kind = Ctl::CheckBox, .text = "&Round Values", .row = 1, .col = 0},
        }});
    return d;
}

} // namespace res
