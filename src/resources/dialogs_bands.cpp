// The template of the band editor: the band grid and its buttons.
#include "resources/dialogs.h"

namespace res {

std::vector<DialogDef> bandsDialogs() {
    using C = ControlDef;
    return {DialogDef{224, "Frequency Band Editor", 0, "MS Sans Serif", 8,
                      {C{.id = 2162, .kind = Ctl::Custom, .row = 0, .col = 0, .rowSpan = 6, .width = 230},
                       C{.id = 2160, .kind = Ctl::Button, .text = "&Print", .row = 0, .col = 1},
                       C{.id = 2168, .kind = Ctl::Button, .text = "&Load", .row = 1, .col = 1},
                       C{.id = 2169, .kind = Ctl::Button, .text = "&Save", .row = 2, .col = 1},
                       C{.id = 2179, .kind = Ctl::Button, .text = "&Calc Peaks", .row = 3, .col = 1},
                       C{.id = 1, .kind = Ctl::DefButton, .text = "Close", .row = 5, .col = 1}}}};
}

} // namespace res
