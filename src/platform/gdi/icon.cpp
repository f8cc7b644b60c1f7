#include "platform/gdi/icon.h"

#include <QImage>

#include <map>

#include "platform/gdi/icon_p.h"

namespace plat {

namespace {
std::map<int, QImage>& icons() {
    static std::map<int, QImage> m;
    return m;
}
} // namespace

bool registerIcon(int iconId, int width, int height, const u32* argb) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !argb) return false;
    QImage img(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.setPixel(x, y, argb[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
    icons()[iconId] = img;
    return true;
}

bool hasIcon(int iconId) { return icons().count(iconId) != 0; }

Size iconSize(int iconId) {
    const auto it = icons().find(iconId);
    return it == icons().end() ? Size{} : Size{it->second.width(), it->second.height()};
}

namespace detail {
const QImage* iconImage(int iconId) {
    const auto it = icons().find(iconId);
    return it == icons().end() ? nullptr : &it->second;
}
} // namespace detail

} // namespace plat
