// The simulated board's overlay: the live camera picture, laid into the
// program's window at the place the host gives in screen coordinates. Only
// while a Qt application with widgets runs.
//
// An overlay board shows its picture only where the screen shows the key
// colour. The program paints its video rectangle in the key colour (magenta)
// in the area view and draws the grid and the markers over it. Here the
// picture is a child of the widget that paints that key colour, masked to
// the key-coloured pixels that widget has painted there: what the view draws
// over the key colour stays visible, and whatever lies in front of the view
// on screen (another window of the main window, a menu, a dialog, a message
// box, a floating bar, the help window) hides the picture as it hides the
// view.
#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <vector>

#include "simulator/sim_video.h"

namespace sim {

namespace {

constexpr QRgb kKeyColour = qRgb(255, 0, 255);

QRect screenRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// What `w` itself paints in its rectangle `local`, without its children.
// Pixels it leaves unpainted stay black: only painted pixels decide.
QImage ownPixels(QWidget* w, const QRect& local) {
    QImage image(local.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    w->render(&image, QPoint(), QRegion(local), QWidget::RenderFlags());
    return image;
}

// The widgets of `w` that take in the whole of `screen`, deepest first,
// without `skip`. A widget partly outside its parent (a window moved beyond
// the edge of the main window) still counts: the parent clips the picture.
void widgetsOver(QWidget* w, const QRect& screen, const QWidget* skip, std::vector<QWidget*>& out) {
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (c && c != skip && !c->isWindow() && c->isVisible() && screenRect(c).intersects(screen))
            widgetsOver(c, screen, skip, out);
    }
    if (screenRect(w).contains(screen)) out.push_back(w);
}

} // namespace

struct SimVideo::Window {
    QObject context;          // the queued placements die with the window
    QPointer<QLabel> label;   // a child of its host, deleted with it
    QPointer<QWidget> host;
    bool queued = false;

    ~Window() { delete label.data(); }

    void hide() {
        if (label) label->hide();
    }
    // The key-coloured part of `screen` as `host` shows it, in the label's
    // coordinates; empty when none.
    QRegion keyRegion(const QRect& screen) const {
        const QRect local(host->mapFromGlobal(screen.topLeft()), screen.size());
        const QImage own = ownPixels(host, local);
        return QRegion(QBitmap::fromImage(own.createMaskFromColor(kKeyColour, Qt::MaskOutColor)));
    }
    // The widget that paints the key colour in `screen`: the deepest of the
    // program's windows' widgets that take in all of it and paint some key colour
    // there. The one found before stays while it does.
    QRegion findHost(const QRect& screen) {
        if (host && host->isVisible() && screenRect(host).contains(screen)) {
            QRegion key = keyRegion(screen);
            if (!key.isEmpty()) return key;
        }
        host = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->windowType() != Qt::Window || !screenRect(top).intersects(screen)) continue;
            std::vector<QWidget*> over;
            widgetsOver(top, screen, label, over);
            for (QWidget* w : over) {
                host = w;
                QRegion key = keyRegion(screen);
                if (!key.isEmpty()) return key;
            }
        }
        host = nullptr;
        return QRegion();
    }
    // Shows `picture` at `screen` through the key colour, or hides it when
    // no widget shows the key colour there.
    void show(const QRect& screen, const QPixmap& picture) {
        const QRegion key = findHost(screen);
        if (!host) return hide();
        if (!label) {
            label = new QLabel(host);
            label->setScaledContents(true);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setFocusPolicy(Qt::NoFocus);
        } else if (label->parentWidget() != host) {
            label->setParent(host);
        }
        label->setPixmap(picture);
        label->setGeometry(QRect(host->mapFromGlobal(screen.topLeft()), screen.size()));
        label->setMask(key);
        label->raise();
        label->show();
    }
};

SimVideo::SimVideo(const VideoOptions& options, Rig* rig) : opt_(options), rig_(rig) {}
SimVideo::~SimVideo() = default;

// The picture is laid from the loop, after the call that placed or refreshed
// it (a layout of the view, a timer) has returned: the view has then painted
// its key colour where the picture is to show, and nothing is painted from
// inside the caller.
void SimVideo::showOverlay() {
    if (!overlayShown_) {
        if (window_) window_->hide();
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!window_) window_ = std::make_unique<Window>();
    if (window_->queued) return;
    window_->queued = true;
    QTimer::singleShot(0, &window_->context, [this] {
        window_->queued = false;
        if (!overlayShown_) return window_->hide();
        const std::vector<u8> frame = renderFrame();
        const QImage image(frame.data(), opt_.width, opt_.height, opt_.width, QImage::Format_Grayscale8);
        window_->show(QRect(overlay_.left, overlay_.top, overlay_.width(), overlay_.height()),
                      QPixmap::fromImage(image.copy()));
    });
}

} // namespace sim
