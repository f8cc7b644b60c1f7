#include "platform/ui/placement_p.h"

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

} // namespace

Rect centringArea(Window* owner) {
    Window* top = shownTopLevel(owner);
    if (!top)
        if (Application* app = Application::instance()) top = shownTopLevel(app->mainWindow());
    if (!top) return desktopWorkArea();
    return Rect(top->clientToScreen({0, 0}), top->clientRect().size());
}

Point centredIn(const Rect& area, Size size) {
    Point p{area.left + (area.width() - size.cx) / 2, area.top + (area.height() - size.cy) / 2};
    const Rect desk = desktopWorkArea();
    if (desk.isEmpty()) return p;
    // Its top left corner, with the caption, stays on the screen.
    p.x = std::max(desk.left, std::min(p.x, desk.right - size.cx));
    p.y = std::max(desk.top, std::min(p.y, desk.bottom - size.cy));
    return p;
}

} // namespace plat::detail
