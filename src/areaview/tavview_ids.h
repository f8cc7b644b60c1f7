#pragma once
// Command ids the area view's point tools and toggles answer
// (the same numbers as the application's menus, tool bars and accelerators).
#include "app/resource.h"
#include "platform/base/types.h"

// The point tools, Define Grid and grid & status are the application's own
// commands (app/resource.h); these are the view's others.
namespace areaids {
constexpr u32 ID_MOVE_UP = 0x811e, ID_MOVE_DOWN = 0x811f, ID_MOVE_RIGHT = 0x8120, ID_MOVE_LEFT = 0x8121;
constexpr u32 ID_GROW_LEFT = 0x8126, ID_GROW_RIGHT = 0x8127, ID_GROW_UP = 0x8128, ID_GROW_DOWN = 0x8129;
constexpr u32 ID_INTERPOLATE = 0x80f3, ID_SMOOTH = 0x80f4, ID_INVALIDATE_POINT = 0x811a;
constexpr u32 ID_PROPERTIES = 0x8007;
constexpr u32 ID_FILTER_DATA = 0x8084, ID_GAUGE = 0x80b4;
} // namespace areaids
