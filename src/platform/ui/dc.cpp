/*
 * Draws lines, shapes, text and single pixels into a caller's QImage through one QPainter held for
 * the life of the Dc. Pen changes go to the painter at once, while brush and text colours are kept
 * in Impl and read when something is drawn. Drawing calls grow a shared touched rectangle, and the
 * destructor ends the painter and then reports that rectangle, cut to the image, to the callback.
 * The image must therefore outlive the Dc, and its final contents can be counted on from the
 * callback onwards.
 */
#include "platform/ui/dc.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

namespace plat {

namespace {
QColor toQ(ColorRef c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
} // namespace

struct Dc::Impl {
    QImage* image;
    Rect clip;
    std::function<void(const Rect&)> onDone;
    QPainter painter;
    Point pos;
    bool penNull = false;
    ColorRef penColor = rgb(0, 0, 0);
    int penWidth = 1;
    bool brushNull = false;
    ColorRef brushColor = rgb(255, 255, 255);
    ColorRef textColor = rgb(0, 0, 0);
    ColorRef bkColor = rgb(255, 255, 255);
    bool bkTransparent = false;
    Rect touched;

    void touch(const Rect& r) { touched = unite(touched, r); }
    Rect surface() const { return Rect(0, 0, image->width(), image->height()); }
    // Direct pixel writes bypass the painter and its clip, so they are tested here. An empty clip
    // means the whole surface.
    bool inClip(Point p) const {
        if (!surface().contains(p)) return false;
        return clip.isEmpty() || clip.contains(p);
    }
    void applyPen() {
        if (penNull) {
            painter.setPen(Qt::NoPen);
        } else {
            QPen pen(toQ(penColor));
            // Width 0 is Qt's cosmetic pen, one pixel wide under any transform.
            pen.setWidth(penWidth <= 1 ? 0 : penWidth);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
        }
    }
};

Dc::Dc(QImage& image, const Rect& clip, std::function<void(const Rect&)> onDone) : d_(std::make_unique<Impl>()) {
    d_->image = &image;
    d_->clip = clip;
    d_->onDone = std::move(onDone);
    d_->painter.begin(&image);
    d_->painter.setRenderHint(QPainter::Antialiasing, false);
    d_->painter.setRenderHint(QPainter::TextAntialiasing, false);
    if (!clip.isEmpty()) d_->painter.setClipRect(QRect(clip.left, clip.top, clip.width(), clip.height()));
    d_->applyPen();
}

Dc::Dc(Dc&&) noexcept = default;

Dc::~Dc() {
    // A moved-from Dc has no Impl and must not report.
    if (!d_) return;
    d_->painter.end();
    if (d_->onDone) d_->onDone(d_->touched.isEmpty() ? Rect() : intersect(d_->touched, d_->surface()));
}

QPainter& Dc::painter() { return d_->painter; }

void Dc::setPen(ColorRef color, int width) {
    d_->penNull = false;
    d_->penColor = color;
    d_->penWidth = width;
    d_->applyPen();
}
void Dc::setNullPen() { d_->penNull = true; d_->applyPen(); }
void Dc::setBrush(ColorRef color) { d_->brushNull = false; d_->brushColor = color; }
void Dc::setNullBrush() { d_->brushNull = true; }
void Dc::setTextColor(ColorRef color) { d_->textColor = color; }
void Dc::setBkColor(ColorRef color) { d_->bkColor = color; }
void Dc::setBkTransparent(bool transparent) { d_->bkTransparent = transparent; }

void Dc::setFont(const std::string& face, int height, int weight) {
    QFont f(QString::fromStdString(face));
    // Both signs of the height give a pixel size: -13 and 13 both mean 13 pixels, and 0 falls back
    // to 12.
    f.setPixelSize(height < 0 ? -height : (height == 0 ? 12 : height));
    f.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    f.setStyleStrategy(QFont::NoAntialias);
    d_->painter.setFont(f);
}

Point Dc::moveTo(Point p) {
    const Point old = d_->pos;
    d_->pos = p;
    return old;
}

void Dc::lineTo(Point p) {
    const Point from = d_->pos;
    d_->pos = p;
    if (d_->penNull || from == p) return;
    // The end point is not part of the line: keep its pixel as it was.
    const bool keepEnd = d_->penWidth <= 1 && d_->surface().contains(p);
    // The painter includes the end point, so its pixel is saved and put back: a line from (2,5) to
    // (6,5) leaves x 2 to 5 painted. Wider pens need no repair because their flat caps stop at the
    // end point.
    const QRgb endPixel = keepEnd ? d_->image->pixel(p.x, p.y) : 0;
    d_->painter.drawLine(from.x, from.y, p.x, p.y);
    if (keepEnd) d_->image->setPixel(p.x, p.y, endPixel);
    const int w = std::max(1, d_->penWidth);
    // Padded by the pen width on each side, plus one because right and bottom are exclusive: the
    // line above touches Rect(1, 4, 8, 7).
    d_->touch(Rect(std::min(from.x, p.x) - w, std::min(from.y, p.y) - w, std::max(from.x, p.x) + w + 1,
                   std::max(from.y, p.y) + w + 1));
}

void Dc::rectangle(const Rect& r0) {
    const Rect r = r0.normalised();
    if (r.isEmpty()) return;
    if (!d_->brushNull) d_->painter.fillRect(QRect(r.left, r.top, r.width(), r.height()), toQ(d_->brushColor));
    if (!d_->penNull) {
        d_->painter.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the size given, so the 1 taken off keeps
        // the border inside r.
        d_->painter.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
    }
    d_->touch(r);
}

void Dc::ellipse(const Rect& r0) {
    const Rect r = r0.normalised();
    if (r.isEmpty()) return;
    d_->painter.setBrush(d_->brushNull ? QBrush(Qt::NoBrush) : QBrush(toQ(d_->brushColor)));
    d_->painter.drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
    d_->painter.setBrush(Qt::NoBrush);
    d_->touch(r);
}

void Dc::fillRect(const Rect& r0, ColorRef color) {
    const Rect r = r0.normalised();
    if (r.isEmpty()) return;
    d_->painter.fillRect(QRect(r.left, r.top, r.width(), r.height()), toQ(color));
    d_->touch(r);
}

void Dc::setPixel(Point p, ColorRef color) {
    if (!d_->inClip(p)) return;
    d_->image->setPixel(p.x, p.y, toQ(color).rgb());
    d_->touch(Rect(p, Size{1, 1}));
}

ColorRef Dc::getPixel(Point p) const {
    // Outside the image the answer is a value that rgb() does not give for a pixel; the clip plays
    // no part in reading.
    if (!d_->surface().contains(p)) return 0xFFFFFFFF;
    const QRgb c = d_->image->pixel(p.x, p.y);
    return rgb(u8(qRed(c)), u8(qGreen(c)), u8(qBlue(c)));
}

void Dc::textOut(Point p, std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFontMetrics fm(d_->painter.font());
    const QRect box(p.x, p.y, fm.horizontalAdvance(s), fm.height());
    if (!d_->bkTransparent) d_->painter.fillRect(box, toQ(d_->bkColor));
    // The painter draws text with its pen, so the text colour replaces the pen here and applyPen()
    // restores it afterwards.
    d_->painter.setPen(toQ(d_->textColor));
    d_->painter.drawText(QPoint(p.x, p.y + fm.ascent()), s);
    d_->applyPen();
    // QRect's right() is left + width - 1, hence the + 1: an advance of 30 from x 10 touches up to
    // 40.
    d_->touch(Rect(box.left(), box.top(), box.right() + 1, box.bottom() + 1));
}

Size Dc::textExtent(std::string_view text) const {
    const QFontMetrics fm(d_->painter.font());
    return {fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))), fm.height()};
}

Rect Dc::clipBox() const { return d_->clip.isEmpty() ? d_->surface() : intersect(d_->clip, d_->surface()); }

} // namespace plat
