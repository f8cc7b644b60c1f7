#pragma once
// RGB colours. ColorRef is the packed 32-bit form used in files and settings:
// 0x00BBGGRR (red in the lowest byte). Some settings keep a colour as two
// 16-bit halves, the low half (green, red) and the high half (blue).
#include "platform/base/types.h"

namespace plat {

using ColorRef = u32;

constexpr ColorRef rgb(u8 r, u8 g, u8 b) { return ColorRef(r) | (ColorRef(g) << 8) | (ColorRef(b) << 16); }
constexpr u8 redOf(ColorRef c) { return u8(c & 0xFF); }
constexpr u8 greenOf(ColorRef c) { return u8((c >> 8) & 0xFF); }
constexpr u8 blueOf(ColorRef c) { return u8((c >> 16) & 0xFF); }

constexpr u16 lowHalf(ColorRef c) { return u16(c & 0xFFFF); }
constexpr u16 highHalf(ColorRef c) { return u16(c >> 16); }
constexpr ColorRef fromHalves(u16 low, u16 high) { return ColorRef(low) | (ColorRef(high) << 16); }

struct Color {
    u8 r = 0;
    u8 g = 0;
    u8 b = 0;

    constexpr ColorRef ref() const { return rgb(r, g, b); }
    // The top byte of a ColorRef is ignored.
    static constexpr Color fromRef(ColorRef c) { return {redOf(c), greenOf(c), blueOf(c)}; }
    constexpr bool operator==(const Color&) const = default;
};

} // namespace plat
