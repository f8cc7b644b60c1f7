#pragma once
// Resources of the main frame: its menu bar, accelerators and the tool bars
// of the two modes and of the point selection.
#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/menu.h"
#include "resources/dialogs.h"
#include "resources/toolbars.h"

namespace res {

// The menu bar of resource 128.
const std::vector<plat::MenuDef>& mainMenu();
// The accelerators of the main frame and its documents' windows.
const std::vector<plat::Accelerator>& mainAccelerators();
// Tool bars 128 (presentation), 181 (acquisition) and 186 (point selection).
const ToolbarDef& toolbar(int id);

} // namespace res
