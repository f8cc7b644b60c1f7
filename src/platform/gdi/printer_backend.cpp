// The backend of vector devices (printers, preview pages): every call goes
// to a painter in device units. The page cannot be read back, so raster
// operations other than copying have no effect here.
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QTransform>

#include "platform/gdi/dc_p.h"

namespace plat::detail {

namespace {

QColor qColor(ColorRef c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// Holds no drawing state of its own: pen, brush, colours and modes are read from the context at
// each call, so a change there needs no notice. The clip is the exception; it lives in the painter
// and is pushed by clipChanged().
class PrinterBackend final : public DcBackend {
public:
    PrinterBackend(Dc::Impl& dc, QPainter& painter, const DeviceInfo& device) : DcBackend(dc), dev_(device) {
        usePainter(painter);
    }

    Size surface() const override { return {dev_.width, dev_.height}; }
    int bitsPerPixel() const override { return dev_.bitsPerPixel; }
    const DeviceInfo* device() const override { return &dev_; }
    QPaintDevice* fontDevice() const override { return vec_ ? vec_->device() : nullptr; }
    QPainter& painter() override { return *vec_; }

    void setPainter(QPainter& painter) override {
        usePainter(painter);
        // The clip was set on the previous painter, so it has to be applied again to the new one.
        dc_.clipChanged();
    }

    void clipChanged() override {
        if (!vec_) return;
        // No clip in the context means the whole page, so clipping is switched off rather than set
        // to a rectangle.
        if (!dc_.s.clip) {
            vec_->setClipping(false);
            return;
        }
        QRegion rg;
        for (const Rect& r : dc_.clip()) rg += QRect(r.left, r.top, r.width(), r.height());
        vec_->setClipRegion(rg);
    }

    void polyline(const std::vector<Point>& dp) override {
        if (dc_.penNull()) return;
        vec_->setPen(qPen());
        QVector<QPoint> q;
        q.reserve(qsizetype(dp.size()));
        for (const Point& p : dp) q.push_back(QPoint(p.x, p.y));
        vec_->drawPolyline(q.data(), int(q.size()));
    }

    void polygon(const std::vector<Point>& dp) override {
        QPolygon q;
        for (const Point& p : dp) q << QPoint(p.x, p.y);
        vec_->setPen(qPen());
        vec_->setBrush(qBrush(dc_.s.brush));
        // The rule matters where outlines cross: the centre of a five-pointed star drawn in one
        // stroke has winding number 2, so Winding fills it and the odd-even rule leaves it empty.
        vec_->drawPolygon(q, dc_.s.fill == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
        // The brush stays set on the painter between calls; clearing it keeps a later outline from
        // being filled.
        vec_->setBrush(Qt::NoBrush);
    }

    void rectangle(const Rect& r) override {
        fill(r, dc_.s.brush);
        if (dc_.penNull()) return;
        vec_->setPen(qPen());
        vec_->setBrush(Qt::NoBrush);
        // QPainter outlines a rectangle one unit beyond its width and height, hence the - 1. With
        // left 10 and right 20 the width passed is 9 and the border runs from 10 to 19, the last
        // column the fill covers.
        vec_->drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
    }

    void ellipse(const Rect& r) override {
        vec_->setPen(qPen());
        vec_->setBrush(qBrush(dc_.s.brush));
        // Shortened by one for the same reason as in rectangle(). A null pen or brush needs no
        // test here, as qPen() and qBrush() then give Qt's empty ones.
        vec_->drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
        vec_->setBrush(Qt::NoBrush);
    }

    void fillRect(const Rect& r, const Brush& brush) override { fill(r, brush); }
    void fillRegion(const Region& rg, const Brush& brush) override {
        for (const Rect& r : rg.rects()) fill(r, brush);
    }
    // Printers cannot invert what is on the page; nothing is drawn there.
    void invertRegion(const Region&) override {}
    void setPixel(Point p, ColorRef color) override { vec_->fillRect(QRect(p.x, p.y, 1, 1), qColor(dc_.resolve(color))); }

    void blit(const Rect& dstDev, const DcBackend& src, const Rect& srcDev, BlitOp op) override {
        if (!vec_) return;
        if (!needsSource(op)) {
            // PatInvert and DstInvert match neither branch and draw nothing, as they depend on
            // what is already on the page.
            if (op == BlitOp::PatCopy) fill(dstDev, dc_.s.brush);
            else if (op == BlitOp::Blackness || op == BlitOp::Whiteness)
                vec_->fillRect(QRect(dstDev.left, dstDev.top, dstDev.width(), dstDev.height()),
                               op == BlitOp::Blackness ? Qt::black : Qt::white);
            return;
        }
        SourcePixels px;
        if (!src.sourcePixels(px)) return;
        // The destination cannot be read back: pixels that leave it as it
        // is (white for SrcAnd, black for SrcPaint and SrcInvert) are left
        // out, the others are painted in the source colour. A marker's
        // SrcAnd and SrcPaint thus paint its symbol and nothing around it.
        const Palette* srcPalette = src.owner().s.palette;
        // Monochrome sources take the colours of this context, not of the source: 0 bits the text
        // colour, 1 bits the background colour. Index sources go through the source's own palette.
        const u32 mono0 = rgbBits(dc_.resolve(dc_.s.text)), mono1 = rgbBits(dc_.resolve(dc_.s.bk));
        QImage img(srcDev.width(), srcDev.height(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        for (int y = 0; y < srcDev.height(); ++y)
            for (int x = 0; x < srcDev.width(); ++x) {
                const int sx = srcDev.left + x, sy = srcDev.top + y;
                // Pixels outside the source stay transparent, so the page shows through there.
                if (sx < 0 || sy < 0 || sx >= px.width || sy >= px.height) continue;
                u32 v = px.at(sx, sy);
                if (px.format == SourcePixels::Format::Mono1) v = v ? mono1 : mono0;
                else if (px.format == SourcePixels::Format::Index8) v = paletteBits(srcPalette, v);
                // Inverted within the 24 colour bits, for example 0x123456 to 0xEDCBA9; the alpha
                // byte is added when the pixel is stored.
                if (op == BlitOp::NotSrcCopy) v = ~v & 0xFFFFFF;
                if (op == BlitOp::SrcAnd && v == 0xFFFFFF) continue;
                if ((op == BlitOp::SrcPaint || op == BlitOp::SrcInvert) && v == 0) continue;
                img.setPixel(x, y, 0xFF000000u | v);
            }
        // The image has the source's size; drawing it into the destination rectangle does any
        // stretching.
        vec_->drawImage(QRect(dstDev.left, dstDev.top, dstDev.width(), dstDev.height()), img);
    }

    void drawIcon(Point p, const QImage& icon) override { vec_->drawImage(QPoint(p.x, p.y), icon); }

    void drawText(Point o, std::string_view utf8, const Rect* opaque, const Rect* clipTo) override {
        // Painted before the layout is tried, so the rectangle is filled even when there is no
        // text to draw.
        if (opaque && vec_) fill(*opaque, Brush::solid(dc_.s.bk));
        TextLayout t;
        if (!dc_.layoutText(utf8, t) || !vec_) return;
        QTransform tr;
        tr.translate(o.x, o.y);
        // Escapement counts tenths of a degree counter-clockwise, while QPainter turns clockwise
        // with y pointing down, hence the sign: 900 becomes -90 and the text runs up the page.
        tr.rotate(-dc_.s.font.escapement / 10.0);
        vec_->save();
        // Set before the transform below, so the rectangle stays upright in device units when the
        // text is rotated. Intersecting keeps the context's clip in force, and restore() removes
        // the extra limit.
        if (clipTo) vec_->setClipRect(QRect(clipTo->left, clipTo->top, clipTo->width(), clipTo->height()), Qt::IntersectClip);
        // Combined with the painter's present transform instead of replacing it, so a scale set on
        // the painter still applies.
        vec_->setTransform(tr, true);
        if (dc_.s.bkMode == BkMode::Opaque) vec_->fillRect(QRectF(t.ax, t.ay, t.width, t.height), qColor(dc_.resolve(dc_.s.bk)));
        vec_->setFont(t.font);
        vec_->setPen(qColor(dc_.resolve(dc_.s.text)));
        // drawText takes the baseline, whereas t.ay is the top of the text cell, so the ascent is
        // added.
        vec_->drawText(QPointF(t.ax, t.ay + t.ascent), t.text);
        vec_->restore();
    }

private:
    // The painter is only borrowed: it must stay alive until setPainter() supplies another or this
    // backend is no longer used.
    void usePainter(QPainter& painter) {
        vec_ = &painter;
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
    }

    QPen qPen() const {
        const Pen& pen = dc_.s.pen;
        if (pen.style == PenStyle::Null) return QPen(Qt::NoPen);
        QPen p(qColor(dc_.resolve(pen.color)));
        // Width 0 is Qt's cosmetic pen, one pixel wide whatever the painter's transform; positive
        // widths scale with it.
        p.setWidth(pen.width <= 0 ? 0 : dc_.penWidth());
        switch (pen.style) {
        case PenStyle::Dash: p.setStyle(Qt::DashLine); break;
        case PenStyle::Dot: p.setStyle(Qt::DotLine); break;
        case PenStyle::DashDot: p.setStyle(Qt::DashDotLine); break;
        case PenStyle::DashDotDot: p.setStyle(Qt::DashDotDotLine); break;
        default: break;
        }
        // Qt's default square cap would lengthen each end by half the pen width, 5 units for a
        // width of 10, and narrow the gaps of dashed lines.
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
        return p;
    }

    QBrush qBrush(const Brush& b) const {
        if (b.kind == Brush::Kind::Null) return QBrush(Qt::NoBrush);
        if (b.kind == Brush::Kind::Solid) return QBrush(qColor(dc_.resolve(b.color)));
        // Indexed by the hatch value, so the entries must stay in the order of HatchStyle's
        // values.
        static const Qt::BrushStyle styles[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(qColor(dc_.resolve(b.color)), styles[int(b.hatch)]);
    }

    void fill(const Rect& r, const Brush& b) {
        if (b.kind == Brush::Kind::Null || r.isEmpty()) return;
        const QRect q(r.left, r.top, r.width(), r.height());
        // A hatch brush paints only its lines, so in opaque mode the background colour goes down
        // first; otherwise the page shows between them.
        if (b.kind == Brush::Kind::Hatched && dc_.s.bkMode == BkMode::Opaque) vec_->fillRect(q, qColor(dc_.resolve(dc_.s.bk)));
        vec_->fillRect(q, qBrush(b));
    }

    DeviceInfo dev_;
    QPainter* vec_ = nullptr;
};

} // namespace

std::unique_ptr<DcBackend> makePrinterBackend(Dc::Impl& dc, QPainter& painter, const DeviceInfo& device) {
    return std::make_unique<PrinterBackend>(dc, painter, device);
}

} // namespace plat::detail
