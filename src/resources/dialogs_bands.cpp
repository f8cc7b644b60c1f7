// The template of the band editor: the band grid, its unit and its buttons.
#include "resources/dialogs.h"

namespace res {

std::vector<DialogDef> bandsDialogs() {
    using C = ControlDef;
    // The grid over the whole width, the unit of its values under it, then
    // one row of buttons.
    return {DialogDef{224, "Frequency band definition", 0, "MS Sans Serif", 8,
                      {C{.id = 2162, .kind = Ctl::Custom, .row = 0, .col = 0, .colSpan = 5, .width = 256},
                       C{.id = 2176, .kind = Ctl::Static, .text = "Units:  Hz", .row = 1, .col = 0, .colSpan = 5},
                       C{.id = 2169, .kind = Ctl::Button, .text = "&Save", .row = 2, .col = 0, .width = 45},
                       C{.id = 2168, .kind = Ctl::Button, .text = "&Load", .row = 2, .col = 1, .width = 45},
                       C{.id = 2179, .kind = Ctl::Button, .text = "&Calc Peaks", .row = 2, .col = 2, .width = 45},
                       C{.id = 2160, .kind = Ctl::Button, .text = "&Print", .row = 2, .col = 3, .width = 45},
                       C{.id = 1, .kind = Ctl::DefButton, .text = "Close", .row = 2, .col = 4, .width = 45}}}};
}

} // namespace res
