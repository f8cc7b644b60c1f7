/*
 * Gives the graph views, their frames, menus, toolbars and accelerator tables one shared set of
 * command numbers and string-table ids, so that a menu entry, a button and a key naming the same
 * constant all reach the same handler.
 */
#pragma once
// Command and message numbers of the graph and presentation views.
#include "app/resource.h"
#include "platform/base/types.h"
#include "platform/ui/message.h"

// Commands.
constexpr u32 ID_VIEW_PROPERTIES = 0x8007;
constexpr u32 ID_ZOOM_IN_X = 0x805A;
constexpr u32 ID_ZOOM_IN_Y = 0x805B;
constexpr u32 ID_ZOOM_IN_XY = 0x805C;
constexpr u32 ID_ZOOM_OUT = 0x805D;
constexpr u32 ID_MODE_POSITION = 0x805E;
constexpr u32 ID_MODE_MEASURE = 0x805F;
constexpr u32 ID_FILE_EXPORT_ASCII = 0x8119;
constexpr u32 ID_CURSOR_RIGHT = 0x8120;
constexpr u32 ID_CURSOR_LEFT = 0x8121;
constexpr u32 ID_AUTO_SCALE_Y = 0x80EA;
constexpr u32 ID_APPLY_NOW = 0x3021;

// String-table texts the views show.
constexpr int IDS_APP_TITLE = 128;
constexpr int IDS_CANNOT_CREATE_ASCII = 6052;
constexpr int IDS_FORMAT_NOT_SUPPORTED = 6053;
constexpr int IDS_SAVE_GRAPHICS_ERROR = 6055;
constexpr int IDS_FILE_EXISTS_REPLACE = 6225;
