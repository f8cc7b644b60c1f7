#include "platform/ui/window_p.h"

#include <QApplication>
#include <QEvent>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractSpinBox>
#include <QTextEdit>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <array>

#include "platform/ui/guard.h"
#include "platform/ui/help_p.h"
#include "platform/ui/loop.h"
#include "platform/ui/prompt.h"
#include "platform/base/resources.h"

namespace plat {

namespace {

Window* gCapture = nullptr;
Window* gFocus = nullptr;
Rect gClip;
int gShowCount = 0;

QColor toQ(ColorRef c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

Qt::CursorShape shapeOf(Cursor c) {
    switch (c) {
    case Cursor::Arrow: return Qt::ArrowCursor;
    case Cursor::Wait: return Qt::WaitCursor;
    case Cursor::Cross: return Qt::CrossCursor;
    case Cursor::IBeam: return Qt::IBeamCursor;
    case Cursor::SizeWE: return Qt::SizeHorCursor;
    case Cursor::SizeNS: return Qt::SizeVerCursor;
    case Cursor::SizeAll: return Qt::SizeAllCursor;
    case Cursor::Hand: return Qt::PointingHandCursor;
    case Cursor::Blank: return Qt::BlankCursor;
    }
    return Qt::ArrowCursor;
}

u32 mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    u32 f = 0;
    if (buttons & Qt::LeftButton) f |= mk::LButton;
    if (buttons & Qt::RightButton) f |= mk::RButton;
    if (buttons & Qt::MiddleButton) f |= mk::MButton;
    if (mods & Qt::ShiftModifier) f |= mk::Shift;
    if (mods & Qt::ControlModifier) f |= mk::Control;
    return f;
}

u32 keyMods(Qt::KeyboardModifiers mods) {
    u32 m = 0;
    if (mods & Qt::ShiftModifier) m |= mod::Shift;
    if (mods & Qt::ControlModifier) m |= mod::Control;
    if (mods & Qt::AltModifier) m |= mod::Alt;
    return m;
}

} // namespace

// ---------------------------------------------------------------- HostWidget
// Input comes from the toolkit: what escapes our handlers is shown there
// (runGuarded), never thrown on through Qt's frames.

HostWidget::HostWidget(Window* w, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), owner(w) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

void HostWidget::paintEvent(QPaintEvent* event) {
    if (!owner) return;
    Window::Impl& d = owner->impl();
    if (d.wantedScale() != d.pixelScale) {
        // Moved to a screen of another scale: painted afresh at that one.
        d.resizeBacking(d.rect.size());
        d.update = Rect(0, 0, d.rect.width(), d.rect.height());
        d.updateErase = true;
    }
    // The toolkit shows what the window has painted; the window paints what
    // is out of date from the loop, right after, never inside the toolkit's
    // paint: a paint that moves a window, grabs the screen's picture, steps a
    // progress bar or asks a question would have the toolkit paint widgets
    // inside its own paint.
    if (!d.update.isEmpty()) detail::schedulePaint(d.handle);
    QPainter p(this);
    const QRect r = event->rect();
    const int k = d.pixelScale;
    if (!d.backing.isNull()) p.drawImage(r, d.backing, QRect(r.topLeft() * k, r.size() * k));
}

void HostWidget::resizeEvent(QResizeEvent*) {
    if (owner) owner->impl().adoptQtGeometry(geometry());
}

void HostWidget::moveEvent(QMoveEvent*) {
    if (owner) owner->impl().adoptQtGeometry(geometry());
}

void HostWidget::mousePressEvent(QMouseEvent* e) {
    if (!owner) return;
    const u32 f = mouseFlags(e->buttons(), e->modifiers());
    const Point p{int(e->position().x()), int(e->position().y())};
    u32 m = msg::LButtonDown;
    if (e->button() == Qt::RightButton) m = msg::RButtonDown;
    else if (e->button() == Qt::MiddleButton) m = msg::MButtonDown;
    runGuarded([&] { detail::deliverMouse(owner, m, f, p, false); });
}

void HostWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (!owner) return;
    const u32 f = mouseFlags(e->buttons(), e->modifiers());
    const Point p{int(e->position().x()), int(e->position().y())};
    u32 m = msg::LButtonUp;
    if (e->button() == Qt::RightButton) m = msg::RButtonUp;
    else if (e->button() == Qt::MiddleButton) m = msg::MButtonUp;
    runGuarded([&] { detail::deliverMouse(owner, m, f, p, false); });
}

void HostWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!owner) return;
    const u32 f = mouseFlags(e->buttons(), e->modifiers());
    const Point p{int(e->position().x()), int(e->position().y())};
    u32 m = msg::LButtonDblClk;
    if (e->button() == Qt::RightButton) m = msg::RButtonDblClk;
    else if (e->button() == Qt::MiddleButton) m = msg::MButtonDblClk;
    runGuarded([&] { detail::deliverMouse(owner, m, f, p, false); });
}

void HostWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!owner) return;
    const Point p{int(e->position().x()), int(e->position().y())};
    if (Window::Impl& d = owner->impl(); d.commandAt) {
        const u32 command = d.commandAt(p);
        if (command != d.hoverCommand) {
            d.hoverCommand = command;
            showCommandPrompt(owner, command);
        }
    }
    runGuarded([&] { detail::deliverMouse(owner, msg::MouseMove, mouseFlags(e->buttons(), e->modifiers()), p); });
}

void HostWidget::leaveEvent(QEvent*) {
    if (!owner || !owner->impl().commandAt) return;
    owner->impl().hoverCommand = 0;
    showCommandPrompt(owner, 0);
}

bool HostWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && owner && owner->impl().commandAt) {
        const QPoint at = static_cast<QHelpEvent*>(e)->pos();
        const std::string tip = commandTip(owner->impl().commandAt({at.x(), at.y()}));
        if (tip.empty()) QToolTip::hideText();
        else QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), QString::fromStdString(tip), this);
        return true;
    }
    return QWidget::event(e);
}

void HostWidget::keyPressEvent(QKeyEvent* e) {
    if (!owner) return;
    const u32 k = detail::keyFromQt(e->key());
    const QString t = e->text();
    const u32 ch = (!t.isEmpty() && t.at(0).isPrint()) || k == key::Return || k == key::Back || k == key::Escape ||
                           k == key::Tab
                       ? u32(t.isEmpty() ? 0 : t.at(0).unicode())
                       : 0;
    runGuarded([&] { detail::deliverKey(owner, true, k, keyMods(e->modifiers()), ch, false); });
}

void HostWidget::keyReleaseEvent(QKeyEvent* e) {
    if (!owner) return;
    runGuarded([&] { detail::deliverKey(owner, false, detail::keyFromQt(e->key()), keyMods(e->modifiers()), 0); });
}

// The input watch follows the toolkit's focus (detail::toolkitFocusChanged).
void HostWidget::focusInEvent(QFocusEvent*) {}
void HostWidget::focusOutEvent(QFocusEvent*) {}

namespace {
std::vector<std::string> localFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}
} // namespace

void HostWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (owner && owner->acceptsFiles() && !localFiles(e->mimeData()).empty()) e->acceptProposedAction();
    else e->ignore();
}

void HostWidget::dropEvent(QDropEvent* e) {
    const std::vector<std::string> paths = localFiles(e->mimeData());
    if (!owner || !owner->acceptsFiles() || paths.empty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    owner->dropFiles(paths);
}

void Window::dragAcceptFiles(bool accept) {
    d_->acceptFiles = accept;
    if (d_->widget) d_->widget->setAcceptDrops(accept);
}

bool Window::acceptsFiles() const { return d_->acceptFiles; }

void Window::dropFiles(const std::vector<std::string>& paths) {
    if (d_->acceptFiles && !paths.empty()) onDropFiles(paths);
}

Rect desktopWorkArea() {
    ensureGuiApplication();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return Rect();
    const QRect g = screen->availableGeometry();
    return Rect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

void HostWidget::closeEvent(QCloseEvent* e) {
    // The window decides: the default onClose destroys it.
    e->ignore();
    if (owner) owner->post(msg::Close);
}

// ---------------------------------------------------------------- Impl

int Window::Impl::wantedScale() const {
    if (!screenScale || !widget) return 1;
    return std::max(1, int(std::lround(widget->devicePixelRatioF())));
}

void Window::Impl::resizeBacking(Size size) {
    const int k = wantedScale();
    const int w = std::max(0, size.cx) * k, h = std::max(0, size.cy) * k;
    if (!backing.isNull() && backing.width() == w && backing.height() == h && k == pixelScale) return;
    QImage next;
    if (w > 0 && h > 0) {
        next = QImage(w, h, QImage::Format_RGB32);
        next.fill(toQ(background));
        if (!backing.isNull()) {
            QPainter p(&next);
            p.drawImage(QRect(0, 0, backing.width() * k / pixelScale, backing.height() * k / pixelScale), backing);
        }
    }
    backing = std::move(next);
    pixelScale = k;
}

void Window::Impl::paintPending() {
    if (update.isEmpty() || inPaint) return;
    const Rect r = intersect(update, Rect(0, 0, rect.width(), rect.height()));
    const bool erase = updateErase;
    update = Rect();
    updateErase = false;
    if (r.isEmpty() || backing.isNull()) return;
    inPaint = true;
    Window* const painted = self;
    const u64 paintedHandle = handle;
    try {
        Dc dc(
            backing, r, [this](const Rect&) {
                if (widget) widget->update(QRect(0, 0, rect.width(), rect.height()));
            },
            pixelScale);
        if (erase) self->onEraseBackground(dc);
        self->onPaint(dc);
    } catch (...) {
        // Shown once, while this window paints nothing more. What the paint
        // or the box left invalid is dropped: a paint that keeps failing
        // must not bring the box back at once, round after round.
        showEscapedException();
        if (detail::windowFromHandle(paintedHandle) != painted) return;   // closed meanwhile
        update = Rect();
        updateErase = false;
    }
    inPaint = false;
    if (widget) widget->update();
}

void Window::Impl::applyGeometry() {
    if (!widget) return;
    if (!outer) {
        widget->setGeometry(rect.left, rect.top, rect.width(), rect.height());
        return;
    }
    // A wrapped window: the wrapper takes the rectangle, the client gets what
    // the wrapper's layout leaves, at once also while hidden.
    outer->setGeometry(rect.left, rect.top, rect.width(), rect.height());
    if (outer->layout()) {
        outer->layout()->invalidate();
        outer->layout()->activate();
    }
}

void Window::Impl::deliverSize() {
    resizeBacking(rect.size());
    update = Rect(0, 0, rect.width(), rect.height());
    updateErase = true;
    if (created) {
        self->onSize(SizeType::Restored, rect.width(), rect.height());
        detail::schedulePaint(handle);
    }
}

void Window::Impl::adoptQtGeometry(const QRect& g) {
    Rect r(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
    if (outer) {
        // The client is the hosted widget; its position is the wrapper's.
        const QRect og = outer->geometry();
        r = Rect(og.x(), og.y(), og.x() + g.width(), og.y() + g.height());
    }
    const bool sized = r.size() != rect.size();
    const bool moved = r.topLeft() != rect.topLeft();
    rect = r;
    if (sized) deliverSize();
    if (moved && created) self->onMove(rect.left, rect.top);
}

// ---------------------------------------------------------------- Window

Window::Window() : d_(std::make_unique<Impl>()) { d_->self = this; }

Window::~Window() {
    if (d_->created) {
        d_->destroying = true;
        // Deleted while a destroy() further up the stack takes it down: that
        // one finds it gone.
        if (d_->tearingDown) d_->release();
        else destroy();
    }
    if (d_->parent) {
        auto& sib = d_->parent->d_->children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    // A child still going (its destroy ran the loop, where this window was
    // destroyed and deleted) finds no parent when it ends.
    for (Window* c : d_->children) c->d_->parent = nullptr;
}

bool Window::create(Window* parent, const Rect& rect, u32 style, int id) {
    if (d_->created) return false;
    ensureGuiApplication();
    if (parent && !parent->isCreated()) return false;
    d_->parent = parent;
    d_->id = id;
    d_->style = style;
    d_->rect = rect.normalised();
    d_->enabled = !(style & ws::Disabled);
    QWidget* qparent = nullptr;
    Qt::WindowFlags flags = Qt::Widget;
    if (parent && (style & ws::Floating)) {
        qparent = parent->topLevel()->widget();
        flags = Qt::Tool;
    } else if (style & ws::Popup) {
        // A popup has no caption: no title bar, no frame, no close box. One
        // owned by a window stays above it and has no task bar entry of its
        // own. (Dialogs and sheets give theirs a caption.)
        if (parent) qparent = parent->topLevel()->widget();
        flags = (parent ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
    } else if (parent) {
        qparent = parent->childContainer();
    } else {
        flags = Qt::Window;
    }
    d_->widget = new HostWidget(this, qparent, flags);
    if (!d_->enabled) d_->widget->setEnabled(false);
    d_->handle = detail::registerWindow(this);
    if (parent) parent->d_->children.push_back(this);
    if (d_->wrap) d_->wrap(d_->widget);
    d_->applyGeometry();
    if (d_->outer) {
        const QRect g = d_->widget->geometry();
        d_->rect = Rect(d_->rect.left, d_->rect.top, d_->rect.left + g.width(), d_->rect.top + g.height());
    }
    d_->resizeBacking(d_->rect.size());
    d_->created = true;
    if (!onCreate() || !d_->created) {
        // A window that failed to come up stays its creator's to delete,
        // whether or not it deletes itself once destroyed.
        if (d_->created) {
            const bool selfDelete = d_->autoDelete;
            d_->autoDelete = false;
            destroy();
            d_->autoDelete = selfDelete;
        }
        return false;
    }
    if (style & ws::Visible) show(true);
    // The first size, as the window was created with it.
    onSize(SizeType::Restored, d_->rect.width(), d_->rect.height());
    d_->update = Rect(0, 0, d_->rect.width(), d_->rect.height());
    d_->updateErase = true;
    detail::schedulePaint(d_->handle);
    return true;
}

void Window::Impl::release() {
    created = false;
    if (gCapture == self) releaseCapture();
    if (gFocus == self) gFocus = nullptr;
    detail::killTimers(handle);
    detail::unregisterWindow(handle);
    if (parent) {
        auto& sib = parent->d_->children;
        sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
        parent = nullptr;
    }
    // A widget deleted meanwhile (with the widget of a parent window that
    // went inside a nested loop) reads as null here and is left alone.
    QWidget* w = shownWidget();
    if (widget) widget->owner = nullptr;   // late Qt events find no window
    widget = nullptr;
    outer = nullptr;
    focusPart = nullptr;
    if (w) {
        w->hide();
        w->deleteLater();
        // Detach so that a parent's widget does not delete it twice.
        w->setParent(nullptr);
    }
    backing = QImage();
}

void Window::destroy() {
    // Once only: a window that is gone, or that a destroy further up the
    // stack is taking down, is left alone. The hooks may run the message
    // loop (a question), where a queued close or the exit reaches windows
    // a second time.
    if (!d_->created || d_->tearingDown) return;
    d_->tearingDown = true;
    const u64 handle = d_->handle;
    const auto gone = [this, handle] { return detail::windowFromHandle(handle) != this; };
    // Parents hear it first, then the children, each found again by its
    // handle: one destroyed meanwhile is skipped.
    onDestroy();
    if (gone()) return;
    std::vector<u64> kids;
    for (const Window* c : d_->children) kids.push_back(c->d_->handle);
    for (u64 k : kids)
        if (Window* c = detail::windowFromHandle(k)) c->destroy();
    if (gone()) return;
    d_->release();
    d_->tearingDown = false;
    if (!d_->destroying) {
        const bool selfDelete = d_->autoDelete;
        onFinalDestroy();
        if (selfDelete) delete this;
    }
}

bool Window::isCreated() const { return d_->created; }
Window* Window::parent() const { return d_->parent; }
const std::vector<Window*>& Window::children() const { return d_->children; }

Window* Window::childById(int id) const {
    for (Window* c : d_->children)
        if (c->id() == id) return c;
    return nullptr;
}

Window* Window::topLevel() {
    Window* w = this;
    while (w->d_->parent && !(w->d_->style & (ws::Popup | ws::Floating))) w = w->d_->parent;
    return w;
}

int Window::id() const { return d_->id; }
u32 Window::style() const { return d_->style; }
Rect Window::windowRect() const { return d_->rect; }
Rect Window::clientRect() const {
    if (!d_->virtualClient.isEmpty()) return d_->virtualClient;
    return Rect(0, 0, d_->rect.width(), d_->rect.height());
}

void Window::setVirtualClientRect(const Rect& r) { d_->virtualClient = r.normalised(); }
Rect Window::virtualClientRect() const { return d_->virtualClient; }

void Window::setWindowPos(const Rect& r0) {
    const Rect r = r0.normalised();
    const bool sized = r.size() != d_->rect.size();
    const bool moved = r.topLeft() != d_->rect.topLeft();
    if (d_->outer) {
        // The rectangle is the wrapper's; the client size follows from it.
        d_->rect = r;
        d_->applyGeometry();
        const QRect g = d_->widget->geometry();
        d_->rect = Rect(r.left, r.top, r.left + g.width(), r.top + g.height());
        d_->resizeBacking(d_->rect.size());
        if (d_->created) d_->deliverSize();
        if (moved && d_->created) onMove(r.left, r.top);
        return;
    }
    d_->rect = r;
    d_->applyGeometry();
    if (sized && d_->created) {
        d_->deliverSize();
    } else if (sized) {
        d_->resizeBacking(r.size());
    }
    if (moved && d_->created) onMove(r.left, r.top);
}

void Window::move(Point p) { setWindowPos(Rect(p, d_->rect.size())); }
void Window::resize(Size s) { setWindowPos(Rect(d_->rect.topLeft(), s)); }

Point Window::clientToScreen(Point p) const {
    if (d_->widget) {
        const QPoint q = d_->widget->mapToGlobal(QPoint(p.x, p.y));
        return {q.x(), q.y()};
    }
    return p;
}

Point Window::screenToClient(Point p) const {
    if (d_->widget) {
        const QPoint q = d_->widget->mapFromGlobal(QPoint(p.x, p.y));
        return {q.x(), q.y()};
    }
    return p;
}

void Window::show(bool visible) {
    if (!d_->created) return;
    const bool changed = d_->visible != visible;
    d_->visible = visible;
    // The style tells what the window itself is: shown or hidden.
    d_->style = visible ? (d_->style | ws::Visible) : (d_->style & ~ws::Visible);
    QWidget* w = d_->shownWidget();
    if (!w) return;
    if (visible) {
        w->show();
        // Qt may adjust a top-level window on show; keep ours.
        d_->applyGeometry();
    } else {
        w->hide();
    }
    if (changed) {
        onShow(visible);
        if (visible) invalidate(true);
    }
}

void Window::bringToFront() {
    if (!d_->created) return;
    show(true);
    QWidget* w = d_->shownWidget();
    if (!w) return;
    w->raise();
    w->activateWindow();
}

bool Window::isVisible() const {
    if (!d_->created || !d_->visible) return false;
    if (d_->parent && !(d_->style & (ws::Popup | ws::Floating))) return d_->parent->isVisible();
    return true;
}

void Window::enable(bool enabled) {
    d_->enabled = enabled;
    if (d_->widget) d_->widget->setEnabled(enabled);
}

bool Window::isEnabled() const { return d_->enabled; }

void Window::setText(const std::string& requested) {
    d_->text = composeText(requested);
    const QString shown = QString::fromStdString(d_->text);
    if (d_->widget && d_->widget->isWindow()) d_->widget->setWindowTitle(shown);
    // A wrapped window (an MDI child) shows its text in the wrapper's caption.
    if (d_->outer && d_->outer != d_->widget) d_->outer->setWindowTitle(shown);
    if (d_->textChanged) d_->textChanged();
}

const std::string& Window::text() const { return d_->text; }

namespace {

// The resources' icon of `id` as a picture with a transparent background; a
// null picture when there is none.
QImage iconImage(int id) {
    const res::IconDef* def = res::findIcon(id);
    if (!def || def->size <= 0) return QImage();
    QImage image(def->size, def->size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < def->size && y < int(def->rows.size()); ++y)
        for (int x = 0; x < def->size && x < int(def->rows[std::size_t(y)].size()); ++x)
            if (const auto c = res::IconDef::colour(def->rows[std::size_t(y)][std::size_t(x)]))
                image.setPixelColor(x, y, QColor(int(*c & 0xFF), int((*c >> 8) & 0xFF), int((*c >> 16) & 0xFF)));
    return image;
}

} // namespace

QIcon iconFromResources(int id) {
    const QImage image = iconImage(id);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

bool saveIconPicture(int iconId, const std::string& path) {
    const QImage image = iconImage(iconId);
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

bool Window::setIcon(int iconId) {
    const QIcon icon = iconFromResources(iconId);
    if (icon.isNull()) return false;
    d_->icon = iconId;
    if (d_->widget) d_->widget->setWindowIcon(icon);
    if (d_->outer && d_->outer != d_->widget) d_->outer->setWindowIcon(icon);
    return true;
}

int Window::icon() const { return d_->icon; }

LResult Window::send(u32 message, WParam wParam, LParam lParam) {
    if (!d_->created) return 0;
    return windowProc(message, wParam, lParam);
}

bool Window::post(u32 message, WParam wParam, LParam lParam) {
    if (!d_->created) return false;
    detail::postMessage({d_->handle, message, wParam, lParam});
    return true;
}

void Window::sendToDescendants(u32 message, WParam wParam, LParam lParam, bool deep) {
    const u64 self = d_->handle;
    const std::vector<Window*> kids = d_->children;
    std::vector<u64> handles;
    for (Window* c : kids) handles.push_back(c->d_->handle);
    for (u64 h : handles) {
        // A handler may have destroyed a sibling.
        Window* c = detail::windowFromHandle(h);
        if (!c) continue;
        c->send(message, wParam, lParam);
        if (deep && detail::windowFromHandle(h)) c->sendToDescendants(message, wParam, lParam, true);
    }
    (void)self;
}

bool Window::setTimer(u32 timerId, u32 ms) {
    if (!d_->created) return false;
    return detail::setTimer(d_->handle, timerId, ms);
}

bool Window::killTimer(u32 timerId) { return d_->created && detail::killTimer(d_->handle, timerId); }
bool Window::hasTimer(u32 timerId) const { return d_->created && detail::hasTimer(d_->handle, timerId); }

void Window::invalidate(bool erase) { invalidateRect(Rect(0, 0, d_->rect.width(), d_->rect.height()), erase); }

void Window::invalidateRect(const Rect& r, bool erase) {
    if (!d_->created) return;
    const Rect clipped = intersect(r.normalised(), Rect(0, 0, d_->rect.width(), d_->rect.height()));
    if (clipped.isEmpty()) return;
    d_->update = unite(d_->update, clipped);
    d_->updateErase = d_->updateErase || erase;
    detail::schedulePaint(d_->handle);
}

void Window::validate() {
    d_->update = Rect();
    d_->updateErase = false;
}

Rect Window::updateRect() const { return d_->update; }

void Window::updateNow() {
    if (d_->created) d_->paintPending();
}

void Window::redrawNow(bool erase) {
    invalidate(erase);
    updateNow();
}

Dc Window::windowDc() {
    if (d_->backing.isNull()) d_->resizeBacking(Size{std::max(1, d_->rect.width()), std::max(1, d_->rect.height())});
    return Dc(
        d_->backing, Rect(),
        [this](const Rect&) {
            if (d_->widget) d_->widget->update();
        },
        d_->pixelScale);
}

void Window::setBackground(ColorRef color) { d_->background = color; }
ColorRef Window::background() const { return d_->background; }

ColorRef Window::pixel(Point p) const {
    const int k = d_->pixelScale;
    if (d_->backing.isNull() || p.x < 0 || p.y < 0 || p.x * k >= d_->backing.width() ||
        p.y * k >= d_->backing.height())
        return 0xFFFFFFFF;
    const QRgb c = d_->backing.pixel(p.x * k, p.y * k);
    return rgb(u8(qRed(c)), u8(qGreen(c)), u8(qBlue(c)));
}

Size Window::backingSize() const { return {d_->backing.width() / d_->pixelScale, d_->backing.height() / d_->pixelScale}; }
const QImage& Window::backingStore() const { return d_->backing; }

void Window::setPaintsAtScreenScale(bool on) {
    if (d_->screenScale == on) return;
    d_->screenScale = on;
    if (!d_->created) return;
    d_->resizeBacking(d_->rect.size());
    invalidate(true);
}

int Window::paintScale() const { return d_->pixelScale; }

void Window::setCapture() {
    if (!d_->created || gCapture == this) return;
    Window* old = gCapture;
    gCapture = this;
    if (old) {
        if (old->d_->widget) old->d_->widget->releaseMouse();
        old->send(msg::CaptureChanged, 0, 0);
    }
    if (d_->widget && d_->widget->isVisible()) d_->widget->grabMouse();
}

void Window::releaseCapture() {
    Window* old = gCapture;
    if (!old) return;
    gCapture = nullptr;
    if (old->d_->widget) old->d_->widget->releaseMouse();
    old->send(msg::CaptureChanged, 0, 0);
}

Window* Window::capture() { return gCapture; }

namespace {

// The window whose SetFocus is still to come (see moveFocus).
Window* gFocusPending = nullptr;

// The layer's focus goes to `to` (null: to no window of the layer):
// `moveToolkit` moves the toolkit's focus along (the toolkit's own changes
// have moved it already), then the window that had the focus hears
// KillFocus and `to` SetFocus, unless a handler moved the focus on
// meanwhile. A window whose SetFocus was overtaken that way hears no
// KillFocus either. `guarded`: from the toolkit's handlers, what escapes a
// handler is shown there.
void moveFocus(Window* to, const std::function<void()>& moveToolkit, bool guarded) {
    Window* const old = gFocus;
    Window* const outer = gFocusPending;
    gFocus = to;
    gFocusPending = to;
    struct Restore {
        Window* pending;
        ~Restore() { gFocusPending = pending; }
    } restore{outer};
    const auto tell = [guarded](Window* w, u32 message) {
        if (guarded) detail::sendGuarded(*w, message, 0, 0);
        else w->send(message, 0, 0);
    };
    // By handle: a handler may destroy either window.
    const u64 from = old ? old->impl().handle : 0;
    const u64 target = to ? to->impl().handle : 0;
    if (moveToolkit) moveToolkit();
    if (old && old != outer && old != gFocus && detail::windowFromHandle(from) == old) tell(old, msg::KillFocus);
    if (to && gFocus == to && detail::windowFromHandle(target) == to) tell(to, msg::SetFocus);
}

} // namespace

void Window::setFocus() {
    if (!d_->created || gFocus == this) return;
    moveFocus(this, [this] {
        if (!d_->widget) return;
        // A window whose focus lives in a part of it (a control's native
        // widget) takes no Tab stop of its own: Shift+Tab from the part
        // would stop on the window around it.
        if (!d_->focusPart) d_->widget->setFocusPolicy(Qt::StrongFocus);
        d_->widget->setFocus(Qt::OtherFocusReason);
    }, false);
}

namespace detail {

Window* windowOfWidget(QWidget* w) {
    bool inPart = false;
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* host = dynamic_cast<HostWidget*>(p)) {
            Window* const owner = host->owner;
            return (p == w || inPart) && owner && owner->isCreated() ? owner : nullptr;
        }
        if (p->isWindow()) return nullptr;
        const auto* host = dynamic_cast<HostWidget*>(p->parentWidget());
        inPart = inPart || (host && host->owner && host->owner->impl().focusPart == p);
    }
    return nullptr;
}

Window* nearestWindow(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* host = dynamic_cast<HostWidget*>(p); host && host->owner && host->owner->isCreated()) return host->owner;
    return nullptr;
}

void toolkitFocusChanged(QWidget* now) {
    // A popup (a menu, the list of a combo box) holds the keyboard while it
    // is open; the focus stays where it was, as it does under a menu.
    if (QApplication::activePopupWidget()) return;
    Window* const to = now ? windowOfWidget(now) : nullptr;
    if (to != gFocus) moveFocus(to, nullptr, true);
}

} // namespace detail

Window* Window::focus() { return gFocus; }

void Window::clipCursor(const Rect& r) { gClip = r.normalised(); }
Rect Window::cursorClip() { return gClip; }

void Window::setCommandAt(std::function<u32(Point)> commandAt) {
    d_->commandAt = std::move(commandAt);
    // Floating bars are tool windows, never the active one: their tips show all the same.
    if (d_->widget) d_->widget->setAttribute(Qt::WA_AlwaysShowToolTips);
}

void Window::setCursor(Cursor cursor) {
    d_->cursor = cursor;
    d_->cursorId = 0;
    if (d_->widget) d_->widget->setCursor(d_->qtCursor());
}

void Window::setCursor(int cursorId) {
    d_->cursor = Cursor::Arrow;
    d_->cursorId = res::cursorPicture(cursorId) ? cursorId : 0;
    if (d_->widget) d_->widget->setCursor(d_->qtCursor());
}

Cursor Window::cursor() const { return d_->cursor; }
int Window::cursorId() const { return d_->cursorId; }

QCursor Window::Impl::qtCursor() const {
    const res::CursorPicture* picture = cursorId ? res::cursorPicture(cursorId) : nullptr;
    if (!picture) return QCursor(shapeOf(cursor));
    // Drawn at the screen's scale, so that it stays sharp at 200 %.
    const qreal scale = widget ? widget->devicePixelRatioF() : 1.0;
    QPixmap pm(QSize(picture->size, picture->size) * scale);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        QSvgRenderer(QByteArray(picture->svg)).render(&p);
    }
    pm.setDevicePixelRatio(scale);
    return QCursor(pm, picture->hotX, picture->hotY);
}

int Window::showCursor(bool show) {
    ensureGuiApplication();
    const int before = gShowCount;
    gShowCount += show ? 1 : -1;
    if (before >= 0 && gShowCount < 0) QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    if (before < 0 && gShowCount >= 0) QGuiApplication::restoreOverrideCursor();
    return gShowCount;
}

int Window::cursorShowCount() { return gShowCount; }

QWidget* Window::widget() const { return d_->widget; }
void Window::setAutoDelete(bool on) { d_->autoDelete = on; }
bool Window::autoDelete() const { return d_->autoDelete; }
QWidget* Window::childContainer() { return d_->widget; }

void Window::addHandler(u32 message, MessageHandler handler) { d_->handlers[message] = std::move(handler); }

bool Window::onEraseBackground(Dc& dc) {
    dc.fillRect(dc.clipBox(), d_->background);
    return true;
}

bool Window::onCommandMessage(u32 id) { return executeCommand(*this, id); }

bool Window::routeCommand(u32 id, CmdUI* ui) { return handleOwnCommand(id, ui); }

LResult Window::windowProc(u32 message, WParam w, LParam l) {
    if (auto it = d_->handlers.find(message); it != d_->handlers.end()) {
        MessageHandler h = it->second;   // the handler may replace itself
        return h(w, l);
    }
    const Point p{xOf(l), yOf(l)};
    const u32 f = u32(w);
    switch (message) {
    case msg::Timer: onTimer(u32(w)); return 0;
    case msg::Command: return onCommandMessage(u32(w)) ? 1 : 0;
    case msg::Close: onClose(); return 0;
    case msg::Size: setWindowPos(Rect(d_->rect.topLeft(), Size{xOf(l), yOf(l)})); return 0;
    case msg::EraseBackground: return 0;   // erasing is done by the paint with its context
    case msg::MouseMove: onMouseMove(f, p); return 0;
    case msg::LButtonDown: onLButtonDown(f, p); return 0;
    case msg::LButtonUp: onLButtonUp(f, p); return 0;
    case msg::LButtonDblClk: onLButtonDblClk(f, p); return 0;
    case msg::RButtonDown: onRButtonDown(f, p); return 0;
    case msg::RButtonUp: onRButtonUp(f, p); return 0;
    case msg::RButtonDblClk: onRButtonDblClk(f, p); return 0;
    case msg::MButtonDown: onMButtonDown(f, p); return 0;
    case msg::MButtonUp: onMButtonUp(f, p); return 0;
    case msg::KeyDown: onKeyDown(u32(w), u32(l) & 0xFFFF, u32(l) >> 16); return 0;
    case msg::KeyUp: onKeyUp(u32(w), u32(l) & 0xFFFF, u32(l) >> 16); return 0;
    case msg::Char: onChar(u32(w), u32(l) & 0xFFFF); return 0;
    case msg::SetFocus: onSetFocus(); return 0;
    case msg::KillFocus: onKillFocus(); return 0;
    case msg::CaptureChanged: onCaptureChanged(); return 0;
    case msg::SetCursor:
        if (!onSetCursor() && d_->widget) d_->widget->setCursor(d_->qtCursor());
        return 1;
    default: return onMessage(message, w, l);
    }
}

// ---------------------------------------------------------------- input delivery

namespace detail {

ActivationHandler& activationHandler() {
    static ActivationHandler h;
    return h;
}

InputFilter& inputFilter() {
    static InputFilter f;
    return f;
}

bool filtered(Window& target, u32 message, Point screen) {
    if (!inputFilter()) return false;
    const InputFilter f = inputFilter();   // the filter may replace itself
    return f(target, message, screen);
}

void deliverMouse(Window* owner, u32 message, u32 flags, Point p, bool filter) {
    Window* target = gCapture ? gCapture : owner;
    if (!target || !target->isCreated()) return;
    Point screen = owner->clientToScreen(p);
    const bool buttonDown = message == msg::LButtonDown || message == msg::RButtonDown || message == msg::MButtonDown;
    if (filter && buttonDown && filtered(*owner, message, screen)) return;
    if (!gClip.isEmpty()) {
        screen.x = std::clamp(screen.x, gClip.left, gClip.right - 1);
        screen.y = std::clamp(screen.y, gClip.top, gClip.bottom - 1);
    }
    const Point local = (target == owner && gClip.isEmpty()) ? p : target->screenToClient(screen);
    if (message == msg::MouseMove && !gCapture) target->send(msg::SetCursor, 0, 0);
    target->send(message, flags, packPoint(local.x, local.y));
}

namespace {
// The keys held, as the program's windows were told of them.
std::array<bool, 256>& heldKeys() {
    static std::array<bool, 256> held{};
    return held;
}
} // namespace

void deliverKey(Window* target, bool down, u32 k, u32 mods, u32 ch, bool filter) {
    if (k < heldKeys().size()) heldKeys()[k] = down;
    if (!target || !target->isCreated()) return;
    if (down) {
        const QPoint c = QCursor::pos();
        if (filter && filtered(*target, msg::KeyDown, Point{c.x(), c.y()})) return;
        if (k && accelerator(target, k, mods)) return;
        const u64 h = target->impl().handle;
        target->send(msg::KeyDown, k, LParam(1 | (mods << 16)));
        if (ch && windowFromHandle(h)) target->send(msg::Char, ch, 1);
    } else {
        target->send(msg::KeyUp, k, LParam(1 | (mods << 16)));
    }
}

u32 keyFromQt(int q) {
    if (q >= Qt::Key_A && q <= Qt::Key_Z) return u32('A' + (q - Qt::Key_A));
    if (q >= Qt::Key_0 && q <= Qt::Key_9) return u32('0' + (q - Qt::Key_0));
    if (q >= Qt::Key_F1 && q <= Qt::Key_F12) return key::F1 + u32(q - Qt::Key_F1);
    switch (q) {
    case Qt::Key_Backspace: return key::Back;
    case Qt::Key_Tab: return key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::Return;
    case Qt::Key_Shift: return key::Shift;
    case Qt::Key_Control: return key::Control;
    case Qt::Key_Alt: return key::Alt;
    case Qt::Key_Escape: return key::Escape;
    case Qt::Key_Space: return key::Space;
    case Qt::Key_PageUp: return key::PageUp;
    case Qt::Key_PageDown: return key::PageDown;
    case Qt::Key_End: return key::End;
    case Qt::Key_Home: return key::Home;
    case Qt::Key_Left: return key::Left;
    case Qt::Key_Up: return key::Up;
    case Qt::Key_Right: return key::Right;
    case Qt::Key_Down: return key::Down;
    case Qt::Key_Insert: return key::Insert;
    case Qt::Key_Delete: return key::Delete;
    case Qt::Key_Plus: return key::Add;
    case Qt::Key_Minus: return key::Subtract;
    default: return 0;
    }
}

namespace {

// Another program became active: the mouse is no longer ours, so the capture
// goes (with its notification), as a window system does on a switch.
class ActivationWatch : public QObject {
public:
    using QObject::QObject;
    int lastActive = -1;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == qApp) {
            const bool lost = e->type() == QEvent::ApplicationDeactivate ||
                              (e->type() == QEvent::ApplicationStateChange &&
                               static_cast<QApplicationStateChangeEvent*>(e)->applicationState() != Qt::ApplicationActive);
            if (lost) {
                Window::releaseCapture();
                // Keys let go in another program never reach ours.
                heldKeys().fill(false);
            }
            const bool gained = e->type() == QEvent::ApplicationActivate ||
                                (e->type() == QEvent::ApplicationStateChange &&
                                 static_cast<QApplicationStateChangeEvent*>(e)->applicationState() == Qt::ApplicationActive);
            // One notice per change, however many events carry it.
            if ((lost || gained) && activationHandler() && (gained ? 1 : 0) != lastActive) {
                lastActive = gained ? 1 : 0;
                const ActivationHandler h = activationHandler();
                h(gained);
            }
        }
        return false;
    }
};

// The edit fields' own keys: what they type, move and copy with.
bool isFieldKey(const QWidget* w, const QKeyEvent& e) {
    if (!qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QAbstractSpinBox*>(w) &&
        !qobject_cast<const QTextEdit*>(w) && !qobject_cast<const QPlainTextEdit*>(w))
        return false;
    static const QKeySequence::StandardKey kFieldKeys[] = {
        QKeySequence::Copy,         QKeySequence::Cut,          QKeySequence::Paste,
        QKeySequence::Undo,         QKeySequence::Redo,         QKeySequence::SelectAll,
        QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
    };
    return std::any_of(std::begin(kFieldKeys), std::end(kFieldKeys),
                       [&e](QKeySequence::StandardKey k) { return e.matches(k); });
}

// A key typed into a control's own widget (a list, a field, a button of a
// bar) reaches the frames' accelerators first, as one typed into a window of
// the program's own does (deliverKey): Ctrl+O, F8 and F10 work wherever the
// focus is in the main window and its bars. A field keeps the keys it edits
// with, and plain keys stay with the control. A dialog's controls keep
// theirs (the accelerator hook stops at a dialog), and nothing typed under a
// modal window or an open menu reaches a frame.
class ControlAccelerators : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || o != QApplication::focusWidget()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (dynamic_cast<HostWidget*>(w) || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        const auto* press = static_cast<QKeyEvent*>(e);
        const u32 k = keyFromQt(press->key());
        const u32 mods = keyMods(press->modifiers());
        const bool functionKey = k >= key::F1 && k <= key::F12;
        if (!k || (!functionKey && !(mods & (mod::Control | mod::Alt))) || isFieldKey(w, *press)) return false;
        // F1 has its own ways to the guide (a dialog's section, the frames' table).
        if (k == key::F1) return false;
        Window* target = nearestWindow(w);
        if (!target) return false;
        bool taken = false;
        runGuarded([&] { taken = accelerator(target, k, mods); });
        return taken;
    }
};

} // namespace

void installActivationWatch() {
    static QObject* watch = nullptr;
    if (watch || !qApp) return;
    watch = new ActivationWatch(qApp);
    qApp->installEventFilter(watch);
    installInputWatch();
    installDialogHelpKey();   // after the input watch: F1 in a dialog reaches it first
    qApp->installEventFilter(new ControlAccelerators(qApp));
}

u32 mouseFlagsOf(const QMouseEvent& e) { return mouseFlags(e.buttons(), e.modifiers()); }

u32 currentMouseFlags() {
    return mouseFlags(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
}

} // namespace detail
namespace input {
void mouse(Window& target, u32 message, u32 flags, Point p) { detail::deliverMouse(&target, message, flags, p); }
void keyDown(Window& target, u32 k, u32 mods, u32 ch) { detail::deliverKey(&target, true, k, mods, ch); }
void keyUp(Window& target, u32 k, u32 mods) { detail::deliverKey(&target, false, k, mods, 0); }
bool isKeyDown(u32 k) {
    if (k < detail::heldKeys().size() && detail::heldKeys()[k]) return true;
    // The modifiers as the window system has them now, also while a window
    // outside this layer has the keyboard.
    Qt::KeyboardModifier mod = Qt::NoModifier;
    if (k == key::Shift) mod = Qt::ShiftModifier;
    if (k == key::Control) mod = Qt::ControlModifier;
    if (k == key::Alt) mod = Qt::AltModifier;
    return mod != Qt::NoModifier && qApp && (QGuiApplication::queryKeyboardModifiers() & mod);
}
void activateApplication(bool active) {
    ensureGuiApplication();
    // The event the window system's state change sends to the application.
    QApplicationStateChangeEvent e(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &e);
}
} // namespace input

ActivationHandler setActivationHandler(ActivationHandler handler) {
    ensureGuiApplication();
    ActivationHandler previous = std::move(detail::activationHandler());
    detail::activationHandler() = std::move(handler);
    return previous;
}

InputFilter setInputFilter(InputFilter filter) {
    InputFilter previous = std::move(detail::inputFilter());
    detail::inputFilter() = std::move(filter);
    return previous;
}

} // namespace plat
