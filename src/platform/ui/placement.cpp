#include "platform/ui/placement_p.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace plat::detail {

namespace {

Window* shownTopLevel(Window* w) {
    if (!w || !w->isCreated()) return nullptr;
    Window* top = w->topLevel();
    return top->isVisible() ? top : nullptr;
}

// What the window manager draws around a framed top-level window (caption
// and borders), as it frames the program's shown windows now: a restored
// window shows all of it, a maximised one at least its caption. Nothing
// while none is framed (no window manager, or no window shown yet).
struct FrameEdges {
    int left = 0, top = 0, right = 0, bottom = 0;
};

FrameEdges desktopFrameEdges() {
    FrameEdges e;
    if (!qApp) return e;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || (w->windowFlags() & Qt::FramelessWindowHint)) continue;
        const Rect m = frameMarginsOf(w);
        e.left = std::max(e.left, m.left);
        e.top = std::max(e.top, m.top);
        e.right = std::max(e.right, m.right);
        e.bottom = std::max(e.bottom, m.bottom);
    }
    return e;
}

// The top-left corner of the frame `e` puts around a client of `size`,
// centred in `area` and kept on the screen, caption first.
Point frameCorner(const Rect& area, Size size, const FrameEdges& e) {
    const Size frame{size.cx + e.left + e.right, size.cy + e.top + e.bottom};
    Point p{area.left + (area.width() - frame.cx) / 2, area.top + (area.height() - frame.cy) / 2};
    const Rect desk = desktopWorkArea();
    if (desk.isEmpty()) return p;
    p.x = std::max(desk.left, std::min(p.x, desk.right - frame.cx));
    p.y = std::max(desk.top, std::min(p.y, desk.bottom - frame.cy));
    return p;
}

} // namespace

Rect frameMarginsOf(const QWidget* w) {
    const QWindow* window = w && w->isWindow() ? w->windowHandle() : nullptr;
    if (!window) return {};
    const QMargins m = window->frameMargins();
    return Rect(m.left(), m.top(), m.right(), m.bottom());
}

Rect centringArea(Window* owner) {
    Window* top = shownTopLevel(owner);
    if (!top)
        if (Application* app = Application::instance()) top = shownTopLevel(app->mainWindow());
    if (!top) return desktopWorkArea();
    return Rect(top->clientToScreen({0, 0}), top->clientRect().size());
}

Point centredFrameIn(const Rect& area, Size size) { return frameCorner(area, size, desktopFrameEdges()); }

Point centredIn(const Rect& area, Size size) {
    const FrameEdges e = desktopFrameEdges();
    const Point frame = frameCorner(area, size, e);
    return {frame.x + e.left, frame.y + e.top};
}

} // namespace plat::detail
