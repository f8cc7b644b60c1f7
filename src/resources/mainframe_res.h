#pragma once
// Resources of the main frame: its menu bar, accelerators, the tool bars of
// the two modes and of the point selection, and the image strip the tool
// bars take their buttons from.
#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/menu.h"
#include "resources/dialogs.h"
#include "resources/toolbars.h"

namespace res {

// The image strip of the program's tool bars (16 x 15 per button).
constexpr int IDB_TOOLBAR_STRIP = 300;
constexpr int kToolImageWidth = 16;
constexpr int kToolImageHeight = 15;

// The menu bar of resource 128.
const std::vector<plat::MenuDef>& mainMenu();
// The accelerators of the main frame and its documents' windows.
const std::vector<plat::Accelerator>& mainAccelerators();
// Tool bars 128 (presentation), 181 (acquisition) and 186 (point selection).
const ToolbarDef& toolbar(int id);
// Appends the tool bars' image strip to the bitmap list.
void appendToolbarBitmaps(std::vector<BitmapDef>& bitmaps);

} // namespace res
