#pragma once
// Tool bars as data: buttons with their command ids and image indices,
// separators, and positions that host a window of the program's own.
#include <string>
#include <vector>

namespace res {

struct ToolButtonDef {
    enum Kind { Button, Check, Separator, Placeholder };
    unsigned command = 0;   // 0 for separators
    Kind kind = Button;
    int image = -1;         // index into the bar's image strip (-1: none)
    int width = 0;          // placeholder: width in pixels of the hosted window
    bool wrap = false;      // the next button starts a new row
    std::string tip;        // tool tip (empty: none)
};

struct ToolbarDef {
    int id = 0;
    int bitmap = 0;         // the image strip: a bitmap holding the images side by side
    int imageWidth = 16;
    int imageHeight = 15;
    std::vector<ToolButtonDef> buttons;
};

} // namespace res
