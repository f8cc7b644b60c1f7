// The simulated board's overlay: the live camera picture, laid into the
// program's windows at the place the host gives in screen coordinates. Only
// while a Qt application with widgets runs.
//
// An overlay board shows its picture only where the screen shows the key
// colour. The program paints its video rectangle in the key colour (magenta)
// in the area view and draws the grid and the markers over it. Here the
// picture is a transparent widget over all the others of each program
// window the rectangle lies on. It paints in the same pass as the widgets
// beneath it, after them, and puts the camera's pixel wherever their pixels
// are the key colour: the picture is there the moment the key colour is,
// after every move, resize, raise or repaint of what lies beneath, and what
// the view draws over the key colour stays visible. Whatever lies in front
// of the view (another window inside the main window, a menu, a dialog, a
// message box, a floating bar, the help window) covers its key colour, and
// so the picture too.
#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "simulator/sim_video.h"

namespace sim {

namespace {

constexpr QRgb kKeyColour = qRgb(255, 0, 255);

bool isKeyColour(QRgb c) { return (c & 0xFFFFFFu) == (kKeyColour & 0xFFFFFFu); }

// The picture over one program window: transparent, and deaf to the mouse
// and the keyboard.
class PictureLayer : public QWidget {
public:
    explicit PictureLayer(QWidget* top) : QWidget(top) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        top->installEventFilter(this);
    }

    void setPicture(const QImage& scaled) {
        picture_ = scaled;
        update();
    }

protected:
    // A child the window gets later would lie over the picture.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() && e->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(e)->child() != this)
            raise();
        return false;
    }

    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        // What the widgets beneath painted in this pass: the device this
        // painter paints on (the window's backing store, or the image a
        // window is rendered into).
        QPaintDevice* device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image || picture_.isNull()) return;
        const QImage& beneath = *static_cast<QImage*>(device);
        const QTransform toDevice = p.deviceTransform();
        const QRect r = e->rect() & rect();
        QImage out(r.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        // The usual case read line by line: a shift into a device of 0xAARRGGBB pixels.
        const QImage::Format f = beneath.format();
        const bool shifted = toDevice.type() <= QTransform::TxTranslate &&
                             (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                              f == QImage::Format_ARGB32_Premultiplied);
        const QPoint shift(int(toDevice.dx()), int(toDevice.dy()));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y - r.top()));
            const auto* from = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
            const int dy = y + shift.y();
            const auto* under = shifted && dy >= 0 && dy < beneath.height() ? reinterpret_cast<const QRgb*>(beneath.constScanLine(dy)) : nullptr;
            for (int x = r.left(); x <= r.right(); ++x) {
                bool key = false;
                if (under) {
                    const int dx = x + shift.x();
                    key = dx >= 0 && dx < beneath.width() && isKeyColour(under[dx]);
                } else {
                    const QPoint d = toDevice.map(QPoint(x, y));
                    key = beneath.valid(d) && isKeyColour(beneath.pixel(d));
                }
                if (key) line[x - r.left()] = from[x];
            }
        }
        p.drawImage(r.topLeft(), out);
    }

private:
    QImage picture_;   // the camera picture at the widget's size
};

QRect screenRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

} // namespace

struct SimVideo::Window {
    std::vector<QPointer<PictureLayer>> layers;

    ~Window() {
        for (const QPointer<PictureLayer>& l : layers) delete l.data();
    }

    void hide() {
        for (const QPointer<PictureLayer>& l : layers)
            if (l) l->hide();
    }

    // Shows `picture` at `screen` over every program window the rectangle
    // lies on.
    void show(const QRect& screen, const QImage& picture) {
        std::vector<QPointer<PictureLayer>> kept;
        QImage scaled;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->windowType() != Qt::Window || !screenRect(top).intersects(screen)) continue;
            PictureLayer* layer = nullptr;
            for (const QPointer<PictureLayer>& l : layers)
                if (l && l->parentWidget() == top) layer = l;
            if (!layer) layer = new PictureLayer(top);
            if (scaled.isNull())
                scaled = picture.scaled(screen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
            layer->setGeometry(QRect(top->mapFromGlobal(screen.topLeft()), screen.size()));
            layer->setPicture(scaled);
            layer->raise();
            layer->show();
            kept.push_back(layer);
        }
        for (const QPointer<PictureLayer>& l : layers)
            if (l && std::find(kept.begin(), kept.end(), l) == kept.end()) delete l.data();
        layers = std::move(kept);
    }
};

SimVideo::SimVideo(const VideoOptions& options, Rig* rig) : opt_(options), rig_(rig) {}
SimVideo::~SimVideo() = default;

// The picture is laid at once, in the call that placed or refreshed it: it
// paints with the widgets beneath it, so it never shows before or after
// their key colour.
void SimVideo::showOverlay() {
    if (!overlayShown_) {
        if (window_) window_->hide();
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!window_) window_ = std::make_unique<Window>();
    const std::vector<u8> frame = renderFrame();
    const QImage image(frame.data(), opt_.width, opt_.height, opt_.width, QImage::Format_Grayscale8);
    window_->show(QRect(overlay_.left, overlay_.top, overlay_.width(), overlay_.height()), image);
}

} // namespace sim
