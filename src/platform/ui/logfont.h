#pragma once
// A font description as the program stores it (per-user profile values,
// title fonts of the views): the fields of a logical font, the face name in
// a 32-character field with a terminating zero.
#include "platform/base/types.h"

namespace plat {

struct LogFont {
    i32 height = 0;         // negative: character height in logical units
    i32 width = 0;
    i32 escapement = 0;     // tenths of a degree
    i32 orientation = 0;
    i32 weight = 0;         // 400 normal, 700 bold
    u8 italic = 0;
    u8 underline = 0;
    u8 strikeOut = 0;
    u8 charSet = 0;
    u8 outPrecision = 0;
    u8 clipPrecision = 0;
    u8 quality = 0;
    u8 pitchAndFamily = 0;
    char faceName[32] = {};
};

} // namespace plat
