#pragma once
// A font description as the program stores it (per-user profile values,
// title fonts of the views): the fields of a logical font, the face name in
// a 32-character field with a terminating zero.
#include <cstring>
#include <string>

#include "platform/base/types.h"

namespace plat {

struct LogFont {
    i32 height = 0;         // negative: character height in logical units; positive: cell height
    i32 width = 0;
    i32 escapement = 0;     // tenths of a degree, counter-clockwise
    i32 orientation = 0;
    i32 weight = 0;         // 400 normal, 700 bold (0: normal)
    u8 italic = 0;
    u8 underline = 0;
    u8 strikeOut = 0;
    u8 charSet = 0;
    u8 outPrecision = 0;
    u8 clipPrecision = 0;
    u8 quality = 0;
    u8 pitchAndFamily = 0;
    char faceName[32] = {};

    // The face name, cut at the field's end when it is not terminated.
    std::string face() const { return std::string(faceName, strnlen(faceName, sizeof faceName)); }
    // Copies at most 31 bytes and terminates the field.
    void setFace(const std::string& name) {
        std::memset(faceName, 0, sizeof faceName);
        std::memcpy(faceName, name.data(), name.size() < sizeof faceName ? name.size() : sizeof faceName - 1);
    }
};

inline LogFont makeLogFont(const std::string& face, int height, int weight = 400) {
    LogFont f;
    f.height = height;
    f.weight = weight;
    f.setFace(face);
    return f;
}

} // namespace plat
