#include "platform/ui/picture.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <map>
#include <tuple>
#include <vector>

#include "platform/gdi/icon.h"
#include "platform/base/resources.h"

namespace plat {
namespace {

// Above every resource id, so that the pictures never hide a program icon.
constexpr int kFirstPictureIcon = 0x40000000;

using Key = std::tuple<u32, int, ColorRef, bool>;

std::map<Key, int>& registered() {
    static std::map<Key, int> ids;
    return ids;
}

} // namespace

namespace {

// The picture rendered `side` pixels square over `face`, as icon pixels.
std::vector<u32> renderPicture(const char* svg, int side, const QColor& face, bool enabled) {
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(face);
    {
        QPainter p(&img);
        QSvgRenderer(QByteArray(svg)).render(&p);
    }
    std::vector<u32> argb(std::size_t(side) * std::size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            QColor c = img.pixelColor(x, y);
            if (!enabled) {
                // Greyed: the picture's lightness, half-way to the background.
                const int g = (qGray(c.rgb()) + 2 * face.lightness()) / 3;
                c = QColor(g, g, g);
            }
            argb[std::size_t(y) * std::size_t(side) + std::size_t(x)] = 0xFF000000u | (c.rgb() & 0xFFFFFFu);
        }
    return argb;
}

} // namespace

int toolPictureIcon(u32 command, int size, ColorRef background, bool enabled) {
    const Key key{command, size, background, enabled};
    if (const auto it = registered().find(key); it != registered().end()) return it->second;
    const char* svg = res::toolPicture(command);
    if (!svg || size <= 0) return 0;
    const QColor face(redOf(background), greenOf(background), blueOf(background));
    const int id = kFirstPictureIcon + int(registered().size());
    if (!registerIcon(id, size, size, renderPicture(svg, size, face, enabled).data())) return 0;
    // Windows painted at 200 % draw the picture rendered at that size.
    registerIconVariant(id, 2, 2 * size, 2 * size, renderPicture(svg, 2 * size, face, enabled).data());
    registered()[key] = id;
    return id;
}

} // namespace plat
