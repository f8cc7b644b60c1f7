#include "platform/ui/picture.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <map>
#include <tuple>
#include <vector>

#include "platform/gdi/icon.h"
#include "resources/tool_pictures.h"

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

int toolPictureIcon(u32 command, int size, ColorRef background, bool enabled) {
    const Key key{command, size, background, enabled};
    if (const auto it = registered().find(key); it != registered().end()) return it->second;
    const char* svg = res::toolPicture(command);
    if (!svg || size <= 0) return 0;
    const QColor face(redOf(background), greenOf(background), blueOf(background));
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(face);
    {
        QPainter p(&img);
        QSvgRenderer(QByteArray(svg)).render(&p);
    }
    std::vector<u32> argb(std::size_t(size) * std::size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            QColor c = img.pixelColor(x, y);
            if (!enabled) {
                // Greyed: the picture's lightness, half-way to the background.
                const int g = (qGray(c.rgb()) + 2 * face.lightness()) / 3;
                c = QColor(g, g, g);
            }
            argb[std::size_t(y) * std::size_t(size) + std::size_t(x)] = 0xFF000000u | (c.rgb() & 0xFFFFFFu);
        }
    const int id = kFirstPictureIcon + int(registered().size());
    if (!registerIcon(id, size, size, argb.data())) return 0;
    registered()[key] = id;
    return id;
}

} // namespace plat
