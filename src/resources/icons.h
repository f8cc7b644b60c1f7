#pragma once
// The program's icons by resource id: frames and MDI children show them in
// their captions and task bar entries. Each icon is a square picture given
// row by row with one letter per pixel (see IconDef::colour).
#include <optional>
#include <string>
#include <vector>

#include "platform/base/resources.h"

namespace res {

// The program's own icon, also the main frame's.
constexpr int IDR_MAINFRAME = 128;

using plat::res::IconDef;

// The icon of `id`; nullptr when there is none.
const IconDef* findIcon(int id);

} // namespace res
