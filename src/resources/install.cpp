/*
 * Collects the program's lookup functions and its icon id in one table and hands it to the
 * platform layer, so this has to run before anything asks that layer for a resource.
 */
#include "resources/install.h"

#include "platform/base/resources.h"
#include "resources/dialogs.h"
#include "resources/help_sections.h"
#include "resources/icons.h"
#include "resources/string_table.h"
#include "resources/tool_pictures.h"

namespace res {

void InstallProgramResources() {
    plat::res::Tables t;
    t.string = &findString;
    t.dialog = &findDialog;
    t.bitmap = &findBitmap;
    t.icon = &findIcon;
    t.toolPicture = &toolPicture;
    t.svgPicture = &svgPicture;
    t.cursor = &cursorPicture;
    t.helpSection = &helpSection;
    t.programIcon = IDR_MAINFRAME;
    plat::res::install(t);
}

} // namespace res
