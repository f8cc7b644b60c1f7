#include "platform/gdi/degree_ring.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace plat::detail {

namespace {

// The glyph as the layer rasterises it: set pixels of a padded image whose
// origin (pen position, baseline) is at `origin`.
QImage aliasedGlyph(const QFont& font, QPoint& origin) {
    const QFontMetrics fm(font);
    const int pad = fm.height() + 4;
    QImage m(fm.horizontalAdvance(QChar(kDegreeSign)) + 2 * pad, fm.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    m.fill(0);
    origin = QPoint(pad, pad + fm.ascent());
    QPainter p(&m);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(QColor(255, 0, 0));
    p.drawText(origin, QString(QChar(kDegreeSign)));
    return m;
}

bool lit(const QImage& m, int x, int y) {
    return qRed(m.pixel(x, y)) > 127;
}

// The bounding box of the set pixels; empty when none is set.
QRect inkBox(const QImage& m) {
    QRect box;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (lit(m, x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// Whether some unset pixel inside the box cannot reach the box's edge
// through unset pixels: the glyph's open centre.
bool hasOpenCentre(const QImage& m, const QRect& box) {
    const int w = box.width(), h = box.height();
    std::vector<char> outside(std::size_t(w * h), 0);
    std::vector<QPoint> todo;
    auto reach = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        char& o = outside[std::size_t(y * w + x)];
        if (o || lit(m, box.left() + x, box.top() + y)) return;
        o = 1;
        todo.push_back({x, y});
    };
    for (int x = 0; x < w; ++x) reach(x, 0), reach(x, h - 1);
    for (int y = 0; y < h; ++y) reach(0, y), reach(w - 1, y);
    while (!todo.empty()) {
        const QPoint q = todo.back();
        todo.pop_back();
        reach(q.x() - 1, q.y()), reach(q.x() + 1, q.y()), reach(q.x(), q.y() - 1), reach(q.x(), q.y() + 1);
    }
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (!outside[std::size_t(y * w + x)] && !lit(m, box.left() + x, box.top() + y)) return true;
    return false;
}

DegreeRing measure(const QFont& font) {
    DegreeRing ring;
    QPoint origin;
    const QImage m = aliasedGlyph(font, origin);
    const QRect ink = inkBox(m);
    if (ink.isEmpty() || hasOpenCentre(m, ink)) return ring;
    // The outline's size, at least what leaves one unlit pixel inside a
    // ring that reads as round, centred where the glyph's pixels sat.
    QPainterPath outline;
    outline.addText(0, 0, font, QString(QChar(kDegreeSign)));
    const QRectF o = outline.boundingRect();
    ring.width = std::max(4, int(std::lround(o.width())));
    ring.height = std::max(4, int(std::lround(o.height())));
    const double cx = ink.left() + ink.width() / 2.0 - origin.x(), cy = ink.top() + ink.height() / 2.0 - origin.y();
    ring.left = int(std::floor(cx - ring.width / 2.0 + 0.5));
    ring.top = int(std::floor(cy - ring.height / 2.0 + 0.5));
    ring.drawn = true;
    return ring;
}

} // namespace

DegreeRing degreeRing(const QFont& font) {
    // One GUI thread; a handful of fonts.
    static std::vector<std::pair<QString, DegreeRing>> known;
    const QString key = font.key();
    for (const auto& [k, ring] : known)
        if (k == key) return ring;
    known.emplace_back(key, measure(font));
    return known.back().second;
}

namespace {

// The ring with its pen position at `pen`, through the painter's transform.
void paintRing(QPainter& p, const DegreeRing& ring, QPointF pen) {
    const QColor colour = p.pen().color();
    const int x0 = int(std::lround(pen.x())) + ring.left, y0 = int(std::lround(pen.y())) + ring.top;
    const int w = ring.width, h = ring.height;
    // The cell's border without its corners.
    p.fillRect(QRect(x0 + 1, y0, w - 2, 1), colour);
    p.fillRect(QRect(x0 + 1, y0 + h - 1, w - 2, 1), colour);
    p.fillRect(QRect(x0, y0 + 1, 1, h - 2), colour);
    p.fillRect(QRect(x0 + w - 1, y0 + 1, 1, h - 2), colour);
}

} // namespace

void drawLayerText(QPainter& p, QPointF pen, const QString& text) {
    const qsizetype first = text.indexOf(QChar(kDegreeSign));
    const DegreeRing ring = first < 0 ? DegreeRing{} : degreeRing(p.font());
    if (!ring.drawn) {
        p.drawText(pen, text);
        return;
    }
    // The pieces between the signs stand where the whole text puts them.
    const QFontMetricsF fm(p.font());
    qsizetype from = 0;
    for (qsizetype at = first; from <= text.size(); at = text.indexOf(QChar(kDegreeSign), from)) {
        const qsizetype end = at < 0 ? text.size() : at;
        const double x = pen.x() + fm.horizontalAdvance(text.left(from));
        if (end > from) p.drawText(QPointF(x, pen.y()), text.mid(from, end - from));
        if (at < 0) break;
        paintRing(p, ring, QPointF(pen.x() + fm.horizontalAdvance(text.left(at)), pen.y()));
        from = at + 1;
    }
}

} // namespace plat::detail
