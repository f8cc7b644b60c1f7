// The simulated board's overlay: a frameless window of the program, placed
// where the host puts its overlay (screen coordinates), showing the live
// camera picture. Only while a Qt application with widgets runs.
#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRegion>

#include "simulator/sim_video.h"

namespace sim {

struct SimVideo::Window {
    QLabel label;
    Window() {
        label.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                             Qt::WindowTransparentForInput);
        label.setAttribute(Qt::WA_ShowWithoutActivating);
        label.setScaledContents(true);
    }
};

namespace {

// An overlay board shows its picture only where the host's window has the
// key colour, so that what the host draws over the video (grid lines,
// markers) stays visible. The program paints its video rectangle in the key
// colour's palette entry, magenta.
// The program's tool windows (its floating bars) lie above the host's
// window: the key colour under them is hidden, so the picture leaves them
// out as well.
QRegion keyColorRegion(QLabel& label, const QRect& screen) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == &label || !top->isVisible() || (top->windowFlags() & Qt::Tool) == Qt::Tool) continue;
        const QRect local(top->mapFromGlobal(screen.topLeft()), screen.size());
        if (!top->rect().intersects(local)) continue;
        const QImage under = top->grab(local).toImage().convertToFormat(QImage::Format_RGB32);
        if (under.size() != screen.size()) continue;
        return QRegion(QBitmap::fromImage(under.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskOutColor)));
    }
    return QRegion(0, 0, screen.width(), screen.height());
}

void applyKeyColor(QLabel& label, const QRect& screen) {
    QRegion shown = keyColorRegion(label, screen);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &label && top->isVisible() && (top->windowFlags() & Qt::Tool) == Qt::Tool)
            shown -= QRegion(top->frameGeometry().translated(-screen.topLeft()));
    label.setMask(shown);
}

} // namespace

SimVideo::SimVideo(const VideoOptions& options, Rig* rig) : opt_(options), rig_(rig) {}
SimVideo::~SimVideo() = default;

void SimVideo::showOverlay() {
    if (!overlayShown_) {
        if (window_) window_->label.hide();
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!window_) window_ = std::make_unique<Window>();
    const std::vector<u8> frame = renderFrame();
    QImage image(frame.data(), opt_.width, opt_.height, opt_.width, QImage::Format_Grayscale8);
    window_->label.setPixmap(QPixmap::fromImage(image.copy()));
    window_->label.setGeometry(overlay_.left, overlay_.top, overlay_.width(), overlay_.height());
    applyKeyColor(window_->label, QRect(overlay_.left, overlay_.top, overlay_.width(), overlay_.height()));
    window_->label.show();
}

} // namespace sim
