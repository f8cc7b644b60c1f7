#pragma once
// Tool bars as data: buttons with their command ids, separators, and
// positions that host a window of the program's own. A button shows the
// drawn picture of its command (resources/tool_pictures.h).
#include <string>
#include <vector>

namespace res {

struct ToolButtonDef {
    enum Kind { Button, Check, Separator, Placeholder };
    unsigned command = 0;   // 0 for separators
    Kind kind = Button;
    int width = 0;          // placeholder: width in pixels of the hosted window
    bool wrap = false;      // the next button starts a new row
    std::string tip;        // tool tip (empty: none)
};

struct ToolbarDef {
    int id = 0;
    std::vector<ToolButtonDef> buttons;
};

} // namespace res
