// The dialog template of the DDE link's progress window.
#include "resources/dialogs.h"

namespace res {

std::vector<DialogDef> ddeDialogs() {
    using C = ControlDef;
    std::vector<DialogDef> d;
    d.push_back(DialogDef{
        194, "DDE Link", ds::Center, "Sans Serif", 8,
        {
            C{.id = 2014, .kind = Ctl::Static, .text = "Transferring data...", .row = 0, .col = 0, .width = 180},
            C{.id = 2013, .kind = Ctl::Progress, .row = 1, .col = 0, .width = 180},
            C{.id = 2, .kind = Ctl::Button, .text = "Cancel", .row = 2, .col = 0},
        }});
    return d;
}

} // namespace res
