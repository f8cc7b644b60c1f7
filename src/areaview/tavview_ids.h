#pragma once
// Command ids and messages the area view's point tools and toggles answer
// (the same numbers as the application's menus, tool bars and accelerators).
#include "platform/base/types.h"

namespace areaids {
constexpr u32 ID_DEFINE_GRID = 0x80C3, ID_SELECT_ALL = 0x80C5, ID_DESELECT_ALL = 0x80C6;
constexpr u32 ID_SELECT_RECTANGLE = 0x80C7, ID_DESELECT_RECTANGLE = 0x80C8;
constexpr u32 ID_SELECT_SQUARE = 0x80CA, ID_DESELECT_SQUARE = 0x80CB;
constexpr u32 ID_SELECT_ELLIPSE = 0x80CC, ID_DESELECT_ELLIPSE = 0x80CD;
constexpr u32 ID_SELECT_CIRCLE = 0x80CE, ID_DESELECT_CIRCLE = 0x80CF;
constexpr u32 ID_SELECT_POLYGON = 0x80D6, ID_DESELECT_POLYGON = 0x80D7;
constexpr u32 ID_SELECT_POINT = 0x80DC, ID_DESELECT_POINT = 0x80DD;
constexpr u32 ID_MOVE_UP = 0x811e, ID_MOVE_DOWN = 0x811f, ID_MOVE_RIGHT = 0x8120, ID_MOVE_LEFT = 0x8121;
constexpr u32 ID_GROW_LEFT = 0x8126, ID_GROW_RIGHT = 0x8127, ID_GROW_UP = 0x8128, ID_GROW_DOWN = 0x8129;
constexpr u32 ID_INTERPOLATE = 0x80f3, ID_SMOOTH = 0x80f4, ID_VIEW_GRID_STATUS = 0x80ff, ID_INVALIDATE_POINT = 0x811a;
constexpr u32 ID_PROPERTIES = 0x8007;
constexpr u32 UM_OVERLAY_MOVED_MSG = 0x140b;
} // namespace areaids
