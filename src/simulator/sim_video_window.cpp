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

// An overlay board shows its picture only where the screen shows the key
// colour, so that what the host draws over the video (grid lines, markers)
// stays visible. The program paints its video rectangle in the key colour's
// palette entry, magenta, in its main window; a menu or dialog of the
// program over that window hides the picture where it lies, and so do its
// tool windows (the floating bars), which lie above the main window.
bool IsTransient(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type == Qt::Popup || type == Qt::Dialog || type == Qt::ToolTip || type == Qt::Sheet;
}

void applyKeyColor(QLabel& label, const QRect& screen) {
    const auto shown = [&](const QWidget* w) { return w != &label && w->isVisible() && w->windowType() != Qt::Tool; };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!shown(top) || IsTransient(top)) continue;
        const QRect local(top->mapFromGlobal(screen.topLeft()), screen.size());
        if (!top->rect().contains(local)) continue;
        const QImage under = top->grab(local).toImage().convertToFormat(QImage::Format_RGB32);
        if (under.size() != screen.size()) continue;
        QRegion visible(QBitmap::fromImage(under.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskOutColor)));
        for (QWidget* other : QApplication::topLevelWidgets()) {
            const bool toolWindow = other != &label && other->isVisible() && other->windowType() == Qt::Tool;
            if ((shown(other) && IsTransient(other)) || toolWindow)
                visible -= other->frameGeometry().translated(-screen.topLeft());
        }
        label.setMask(visible);
        return;
    }
    label.clearMask();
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
