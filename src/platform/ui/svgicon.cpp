/*
 * Builds icons whose engine renders SVG text on demand. Painting and pixmap requests both end in
 * one lookup, which returns a stored drawing or renders and stores a new one. Clones share the
 * parsed renderer but each carries its own list of drawings.
 */
#include "platform/ui/svgicon_p.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>
#include <utility>
#include <vector>

namespace plat::detail {
namespace {

class SvgIconEngine : public QIconEngine {
public:
    // The renderer reads svg_, so svg_ must stay declared before renderer_: members are
    // initialised in declaration order.
    explicit SvgIconEngine(QByteArray svg) : svg_(std::move(svg)), renderer_(std::make_shared<QSvgRenderer>(svg_)) {}

    bool valid() const { return renderer_->isValid(); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // A 16 by 16 rectangle on a screen of scale 2 asks for 32 by 32 pixels.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * scale, mode, state, scale));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` in device pixels (the toolkit has applied `scale`); a disabled
    // button shows the style's greyed form of the same drawing. A bar
    // repaints its buttons whenever a command's state changes (a scan's
    // start and end change dozens): each form is drawn once.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // The greyed forms follow the palette.
        const bool greyed = mode == QIcon::Disabled || mode == QIcon::Selected;
        // Other modes use 0, so a palette change does not make them miss their stored drawing.
        const qint64 palette = greyed && qApp ? QApplication::palette().cacheKey() : 0;
        const Form form{size.width(), size.height(), int(mode), int(state), scale, palette};
        for (const auto& [f, pm] : drawn_)
            if (f == form) return pm;
        // Dropping the whole list at 16 bounds the memory, including forms left over from old
        // palettes. Callers hold their own pixmap copies, so clearing does not affect them.
        if (drawn_.size() >= kMostForms) drawn_.clear();
        drawn_.emplace_back(form, draw(size, mode, scale));
        return drawn_.back().second;
    }

    QIconEngine* clone() const override { return new SvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("tav-svg"); }

private:
    struct Form {
        int width, height, mode, state;
        qreal scale;
        qint64 palette;
        bool operator==(const Form&) const = default;
    };
    static constexpr std::size_t kMostForms = 16;

    QPixmap draw(const QSize& size, QIcon::Mode mode, qreal scale) const {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed or handed on.
            QPainter p(&pm);
            renderer_->render(&p, QRectF(QPointF(0, 0), QSizeF(pm.size())));
        }
        // Set only after rendering: the painter above then works in plain device pixels, and the
        // drawing fills the pixmap.
        pm.setDevicePixelRatio(scale);
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption opt;
            if (qApp) opt.palette = QApplication::palette();
            if (QStyle* style = QApplication::style()) {
                QPixmap generated = style->generatedIconPixmap(mode, pm, &opt);
                // The style's result is a separate pixmap, so it is given the scale too.
                generated.setDevicePixelRatio(scale);
                return generated;
            }
        }
        return pm;
    }

    QByteArray svg_;
    std::shared_ptr<QSvgRenderer> renderer_;
    std::vector<std::pair<Form, QPixmap>> drawn_;
};

} // namespace

QIcon svgIcon(const char* svg) {
    if (!svg) return QIcon();
    auto engine = std::make_unique<SvgIconEngine>(QByteArray(svg));
    if (!engine->valid()) return QIcon();
    // QIcon takes ownership of the engine; until here the unique_ptr frees it if the text does not
    // parse.
    return QIcon(engine.release());
}

} // namespace plat::detail
