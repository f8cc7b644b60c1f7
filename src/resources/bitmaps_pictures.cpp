#include "resources/bitmaps_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace res {
namespace {

void put16(std::vector<u8>& b, std::size_t at, u16 v) { std::memcpy(b.data() + at, &v, 2); }
void put32(std::vector<u8>& b, std::size_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); }

// The product picture: a deep blue sky that brightens towards the horizon
// over a dark ground, with a band of light along the horizon. Indices 0..191
// are the blue ramp, 192..255 the ground ramp.
std::vector<u8> makeSplash() {
    constexpr int w = 672, h = 299, horizon = 200;
    constexpr std::size_t header = 40, table = 256 * 4, stride = (w + 3) / 4 * 4;
    std::vector<u8> b(header + table + stride * h, 0);
    put32(b, 0, 40);
    put32(b, 4, u32(w));
    put32(b, 8, u32(h));
    put16(b, 12, 1);
    put16(b, 14, 8);
    for (int i = 0; i < 256; ++i) {
        u8* e = b.data() + header + std::size_t(i) * 4;
        if (i < 192) {   // blue, green, red
            e[0] = u8(96 + i * 159 / 191);
            e[1] = u8(i * 220 / 191);
            e[2] = u8(i * 200 / 191);
        } else {
            const int k = i - 192;
            e[0] = u8(k);
            e[1] = u8(24 + k);
            e[2] = u8(16 + k);
        }
    }
    u8* bits = b.data() + header + table;
    for (int y = 0; y < h; ++y) {   // y from the top
        u8* row = bits + std::size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            int index;
            if (y < horizon) {
                const int glow = std::max(0, 40 - std::abs(x - w / 2) / 8);
                index = std::min(191, y * 191 / horizon + (y > horizon - 30 ? glow : 0));
            } else {
                index = 192 + std::min(63, (h - y) * 63 / (h - horizon));
            }
            row[x] = u8(index);
        }
    }
    return b;
}

} // namespace

std::span<u8> findPackedBitmap(int id) {
    if (id == IDB_SPLASH) {
        static std::vector<u8> splash = makeSplash();
        return splash;
    }
    return {};
}

} // namespace res
