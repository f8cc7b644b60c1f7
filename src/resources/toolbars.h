#pragma once
// Tool bars as data: buttons with their command ids, separators, and
// positions that host a window of the program's own. A button shows the
// drawn picture of its command (resources/tool_pictures.h).
#include "platform/base/resources.h"

namespace res {

using plat::res::ToolButtonDef;
using plat::res::ToolbarDef;

} // namespace res
