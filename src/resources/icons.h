#pragma once
// The program's icons by resource id: frames and MDI children show them in
// their captions and task bar entries. Each icon is a square picture given
// row by row with one letter per pixel (see IconDef::colour).
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"

namespace res {

// The program's own icon, also the main frame's.
constexpr int IDR_MAINFRAME = 128;

struct IconDef {
    int id = 0;
    int size = 0;                    // width and height in pixels
    std::vector<std::string> rows;   // `size` rows of `size` letters

    // The colour of a letter; nothing for '.' (transparent) or a letter
    // without one.
    static std::optional<plat::ColorRef> colour(char letter);
};

// The icon of `id`; nullptr when there is none.
const IconDef* findIcon(int id);

} // namespace res
