// The dialog templates of the shared measurement types and helpers.
#include "resources/dialogs.h"

namespace res {

// The list box takes rows 1 to 4, with OK and Cancel beside its first two rows. It starts empty,
// so the palette names have to be filled in before the user can choose. The prompt's id of -1
// marks fixed text.
std::vector<DialogDef> commonDialogs() {
    using C = ControlDef;
    std::vector<DialogDef> d;
    d.push_back(DialogDef{
        IDD_PALETTE_SELECT, "Color Palette Selection", ds::Center, "Sans Serif", 8,
        {
            C{.id = -1, .kind = Ctl::Static, .text = "Please select a color palette:", .row = 0, .col = 0},
            C{.id = 1033, .kind = Ctl::ListBox, .row = 1, .col = 0, .rowSpan = 4, .width = 110},
            C{.id = 1, .kind = Ctl::DefButton, .text = "OK", .row = 1, .col = 1},
            C{.id = 2, .kind = Ctl::Button, .text = "Cancel", .row = 2, .col = 1},
        }});
    return d;
}

} // namespace res
