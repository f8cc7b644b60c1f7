/*
 * Keeps the registered icon images in one map shared by the whole program, keyed by icon id and
 * pixel scale. Scale 1 is the icon itself and has to be registered before a variant is accepted.
 * Drawing code looks images up by scale; a scale nobody registered is enlarged from scale 1 on
 * first request and stored, so later requests find it.
 */
#include "platform/gdi/icon.h"

#include <QImage>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/gdi/icon_p.h"

namespace plat {

namespace {
// By icon id and pixel scale (1: the icon itself).
std::map<std::pair<int, int>, QImage>& icons() {
    static std::map<std::pair<int, int>, QImage> m;
    return m;
}

bool store(int iconId, int pixelScale, int width, int height, const u32* argb) {
    // The bound is 512, not registerIcon's 256, so that a 256-pixel icon can still have a variant
    // at scale 2.
    if (width <= 0 || height <= 0 || width > 512 || height > 512 || !argb) return false;
    QImage img(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.setPixel(x, y, argb[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
    icons()[{iconId, pixelScale}] = img;
    return true;
}
} // namespace

bool registerIcon(int iconId, int width, int height, const u32* argb) {
    if (width > 256 || height > 256) return false;
    auto& m = icons();
    // Keys sort by id, then scale, so this range holds the icon at every scale, enlargements made
    // by iconImage included. Pointers iconImage returned for this id dangle afterwards.
    m.erase(m.lower_bound({iconId, 0}), m.lower_bound({iconId + 1, 0}));
    return store(iconId, 1, width, height, argb);
}

bool registerIconVariant(int iconId, int pixelScale, int width, int height, const u32* argb) {
    if (pixelScale < 2 || !hasIcon(iconId)) return false;
    return store(iconId, pixelScale, width, height, argb);
}

bool hasIcon(int iconId) { return icons().count({iconId, 1}) != 0; }

Size iconSize(int iconId) {
    const auto it = icons().find({iconId, 1});
    return it == icons().end() ? Size{} : Size{it->second.width(), it->second.height()};
}

namespace detail {
const QImage* iconImage(int iconId, int pixelScale) {
    auto& m = icons();
    if (const auto it = m.find({iconId, std::max(1, pixelScale)}); it != m.end()) return &it->second;
    const auto base = m.find({iconId, 1});
    if (base == m.end()) return nullptr;
    const QImage& b = base->second;
    // Only scales of 2 and more get here, since lower ones found scale 1 above. A 16 x 16 icon at
    // scale 3 is stored as 48 x 48.
    return &(m[{iconId, pixelScale}] = b.scaled(b.size() * pixelScale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
} // namespace detail

} // namespace plat
