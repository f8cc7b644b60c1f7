#include "platform/ui/bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRubberBand>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/base/text.h"
#include "platform/ui/application.h"
#include "platform/ui/guard.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/help_p.h"
#include "platform/ui/keylocks.h"
#include "platform/ui/prompt.h"
#include "platform/ui/svgicon_p.h"
#include "platform/ui/toolwindow_p.h"
#include "platform/ui/placement_p.h"
#include "platform/ui/window_p.h"
#include "platform/base/resources.h"

namespace plat {

namespace {

// The side of a button's picture in pixels at 100 %.
constexpr int kPictureSize = 16;
// The breadth of a separator's strip.
constexpr int kSeparatorBreadth = 6;

// A frame's entry lives while the frame has bars: a frame created later at
// the same address must not inherit the reserved space or the resize filter
// (which went with the old frame's widget).
struct FrameBars {
    std::vector<ControlBar*> bars;
    int top = 0, bottom = 0;   // the space last reserved
    QPointer<QObject> filter;
    u32 dockSides = 0;          // the edges that take bars a user drags there
};

std::map<const FrameWindow*, FrameBars>& registry() {
    static std::map<const FrameWindow*, FrameBars> r;
    return r;
}

// Lays the bars out again when the frame's size changes.
class ResizeFilter : public QObject {
public:
    explicit ResizeFilter(FrameWindow* f) : frame_(f) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize && registry().count(frame_) && frame_->isCreated()) {
            busy_ = true;
            recalcBarLayout(*frame_);
            busy_ = false;
        }
        return false;
    }

private:
    FrameWindow* frame_;
    bool busy_ = false;
};

// Docked bars live in the frame's own widget, not in an MDI client area.
void adoptIntoFrame(Window& bar, FrameWindow& frame) {
    QWidget* w = bar.widget();
    if (w && frame.widget() && w->parentWidget() != frame.widget()) {
        w->setParent(frame.widget());
        if (bar.style() & ws::Visible) w->show();
    }
}

// A button under the pointer shows its command's prompt in the status bar;
// leaving it (or hiding it) brings the idle text back.
class PromptFilter : public QObject {
public:
    PromptFilter(Window& bar, u32 command, QObject* parent)
        : QObject(parent), barHandle_(bar.impl().handle), command_(command) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // The widgets of a destroyed bar go later than the bar itself: late
        // events find no bar.
        Window* bar = detail::windowFromHandle(barHandle_);
        if (!bar) return false;
        if (e->type() == QEvent::Enter) showCommandPrompt(bar, command_);
        else if (e->type() == QEvent::Leave || e->type() == QEvent::Hide) showCommandPrompt(bar, 0);
        return false;
    }

private:
    u64 barHandle_;
    u32 command_;
};

// Hands a widget's events to a function of the widget's owner first.
class EventHook : public QObject {
public:
    EventHook(QObject* parent, std::function<bool(QObject*, QEvent*)> hook) : QObject(parent), hook_(std::move(hook)) {}
    bool eventFilter(QObject* o, QEvent* e) override { return hook_(o, e); }

private:
    std::function<bool(QObject*, QEvent*)> hook_;
};

// The close box of a floating bar's window, or the window manager's close
// (Alt+F4), hides the bar as the user hides it with its command: the bar
// lives on and shows again at its place when asked.
class CloseFilter : public QObject {
public:
    CloseFilter(Window& bar, QObject* parent) : QObject(parent), barHandle_(bar.impl().handle) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Close) return false;
        auto* bar = dynamic_cast<ControlBar*>(detail::windowFromHandle(barHandle_));
        if (!bar || bar->dockSide() != DockSide::Floating) return false;
        e->ignore();
        bar->showBar(false);
        return true;
    }

private:
    u64 barHandle_;
};

// The tool tip of a button: the command's own tip from the string table,
// else the one the bar's data give.
std::string buttonTip(const res::ToolButtonDef& b) {
    const std::string tip = commandTip(b.command);
    return tip.empty() ? b.tip : tip;
}

// A separator between buttons of a row is an upright line; one between rows
// lies across the bar.
void shapeSeparator(QWidget* cell, bool upright) {
    auto* f = qobject_cast<QFrame*>(cell);
    if (!f) return;   // a window hosted in its place
    f->setFrameShape(upright ? QFrame::VLine : QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setMinimumSize(0, 0);
    f->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (upright) f->setFixedWidth(kSeparatorBreadth);
    else f->setFixedHeight(kSeparatorBreadth);
}

// A floating bar's window is a small tool window: a caption with the bar's
// title and at most a close box, never the buttons that minimise or maximise
// it (the desktop offers them unless told the buttons the window has).
Qt::WindowFlags floatingFlags(bool closeBox) {
    Qt::WindowFlags flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox) flags |= Qt::WindowCloseButtonHint;
    return flags;
}

// The breadth of a bar's grip, and how near the frame's edge a bar dragged
// there must be let go to dock at it.
constexpr int kGripBreadth = 8;
constexpr int kDockReach = 24;

// The grip of a bar that may dock: two ridges along the bar's leading edge.
// A drag from it shows where the bar goes (a docking edge's strip, or the
// floating window's place) and puts it there when let go; a double click on
// it, while the bar floats, docks the bar again.
class BarGrip : public QWidget {
public:
    BarGrip(Window& bar, QWidget* parent) : QWidget(parent), barHandle_(bar.impl().handle) {
        setCursor(Qt::SizeAllCursor);
        parent->installEventFilter(this);
    }
    void place() {
        ControlBar* b = bar();
        QWidget* p = parentWidget();
        if (!b || !p) return;
        if (upright()) setGeometry(0, 0, p->width(), kGripBreadth);
        else setGeometry(0, 0, kGripBreadth, p->height());
        raise();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) place();
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = palette();
        for (int ridge = 0; ridge < 2; ++ridge) {
            const int at = 2 + 3 * ridge;
            const QRect r = upright() ? QRect(2, at, width() - 4, 2) : QRect(at, 2, 2, height() - 4);
            p.fillRect(r.adjusted(0, 0, -1, -1), pal.color(QPalette::Light));
            p.fillRect(r.adjusted(1, 1, 0, 0), pal.color(QPalette::Dark));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
        pressed_ = true;
        dragging_ = false;
        pressAt_ = e->globalPosition().toPoint();
        grab_ = pressAt_ - parentWidget()->mapToGlobal(QPoint(0, 0));
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!pressed_ || !(e->buttons() & Qt::LeftButton)) return;
        const QPoint at = e->globalPosition().toPoint();
        if (!dragging_ && (at - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
        dragging_ = true;
        showTarget(at);
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(e);
        pressed_ = false;
        if (band_) band_->hide();
        if (!dragging_) return;
        dragging_ = false;
        const QPoint at = e->globalPosition().toPoint();
        ControlBar* b = bar();
        if (!b) return;
        const DockSide side = b->dockSideAt({at.x(), at.y()});
        if (side == DockSide::Floating) {
            const QPoint corner = at - grab_;
            b->floatAt({corner.x(), corner.y()});
        } else {
            b->dock(side);
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        ControlBar* b = bar();
        if (e->button() != Qt::LeftButton || !b) return QWidget::mouseDoubleClickEvent(e);
        pressed_ = false;
        if (b->dockSide() == DockSide::Floating) b->dock(b->lastDockSide());
    }

private:
    ControlBar* bar() const { return dynamic_cast<ControlBar*>(detail::windowFromHandle(barHandle_)); }
    bool upright() const {
        ControlBar* b = bar();
        return b && (b->dockSide() == DockSide::Left || b->dockSide() == DockSide::Right);
    }
    // The outline of where the bar would go, were it let go at `at`.
    void showTarget(QPoint at) {
        ControlBar* b = bar();
        FrameWindow* f = b ? b->frame() : nullptr;
        if (!f || !f->widget()) return;
        const DockSide side = b->dockSideAt({at.x(), at.y()});
        const Size across = b->floatingSize();
        QRect r;
        if (side == DockSide::Floating) {
            r = QRect(at - grab_, QSize(across.cx, across.cy));
        } else {
            const Rect free = f->freeClientRect();
            const QPoint o = f->widget()->mapToGlobal(QPoint(free.left, free.top));
            const int w = free.width(), h = free.height(), thick = std::max(across.cy, kGripBreadth);
            switch (side) {
            case DockSide::Top: r = QRect(o.x(), o.y(), w, thick); break;
            case DockSide::Bottom: r = QRect(o.x(), o.y() + h - thick, w, thick); break;
            case DockSide::Left: r = QRect(o.x(), o.y(), thick, h); break;
            default: r = QRect(o.x() + w - thick, o.y(), thick, h); break;
            }
        }
        if (!band_) band_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
        band_->setGeometry(r);
        band_->show();
    }

    u64 barHandle_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressAt_;
    QPoint grab_;   // the press, from the bar's top left corner
    std::unique_ptr<QRubberBand> band_;
};

} // namespace

// ---------------------------------------------------------------- ControlBar

ControlBar::~ControlBar() { detach(); }

void ControlBar::attach(FrameWindow& frame, DockSide side) {
    frame_ = &frame;
    side_ = side;
    FrameBars& fb = registry()[&frame];
    fb.bars.push_back(this);
    if (!fb.filter && frame.widget()) {
        fb.filter = new ResizeFilter(&frame);
        fb.filter->setParent(frame.widget());
        frame.widget()->installEventFilter(fb.filter);
    }
    adoptIntoFrame(barWindow(), frame);
    if (QWidget* w = barWindow().widget()) {
        w->installEventFilter(new CloseFilter(barWindow(), w));
        // A click on a bar (its tools, its bare face) leaves the focus where
        // it is: in a field of the bar, or in the frame's view.
        w->setFocusPolicy(Qt::NoFocus);
    }
    // Qt shows a tip only in the active window or in a window that asks for
    // tips always: the frame, and the bar itself once it floats as a window
    // of its own (tool windows never become the active one).
    if (frame.widget()) frame.widget()->window()->setAttribute(Qt::WA_AlwaysShowToolTips);
    if (barWindow().widget()) barWindow().widget()->setAttribute(Qt::WA_AlwaysShowToolTips);
    if (Application* app = Application::instance())
        updateToken_ = app->addUpdateClient([this] {
            if (visible_ && barWindow().isCreated()) updateCommandUi();
        });
    onOrientation(side != DockSide::Left && side != DockSide::Right);
    recalcBarLayout(frame);
}

void ControlBar::detach() {
    if (updateToken_ >= 0)
        if (Application* app = Application::instance()) app->removeUpdateClient(updateToken_);
    updateToken_ = -1;
    if (!frame_) return;
    FrameWindow* f = frame_;
    frame_ = nullptr;
    auto it = registry().find(f);
    if (it == registry().end()) return;
    auto& v = it->second.bars;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (f->isCreated()) recalcBarLayout(*f);
    if (!v.empty()) return;
    if (QObject* filter = it->second.filter) {
        if (f->widget()) f->widget()->removeEventFilter(filter);
        delete filter;
    }
    registry().erase(it);
}

void ControlBar::dock(DockSide side) {
    if (!frame_ || side == DockSide::Floating) return;
    Window& w = barWindow();
    if (side_ == DockSide::Floating && w.widget()) {
        w.impl().style &= ~ws::Floating;
        w.widget()->setParent(frame_->widget(), Qt::Widget);
        if (visible_) w.widget()->show();
    }
    side_ = side;
    lastDocked_ = side;
    // Docking again puts the bar after the others of its edge.
    auto& v = registry()[frame_].bars;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    v.push_back(this);
    onOrientation(side != DockSide::Left && side != DockSide::Right);
    placeGrip();
    recalcBarLayout(*frame_);
}

void ControlBar::enableDocking(u32 sides) {
    dockSides_ = sides & dock::Any;
    placeGrip();
    if (frame_) recalcBarLayout(*frame_);
}

void ControlBar::placeGrip() {
    QWidget* w = barWindow().widget();
    if (!w) return;
    if (!dockSides_) {
        delete grip_;
        grip_ = nullptr;
        onGripRoom(0, 0);
        return;
    }
    if (!grip_) grip_ = new BarGrip(barWindow(), w);
    const bool upright = side_ == DockSide::Left || side_ == DockSide::Right;
    onGripRoom(upright ? 0 : kGripBreadth, upright ? kGripBreadth : 0);
    static_cast<BarGrip*>(grip_)->place();
    grip_->show();
}

DockSide ControlBar::dockSideAt(Point screenPos) const {
    if (!frame_ || !frame_->isCreated()) return DockSide::Floating;
    auto it = registry().find(frame_);
    if (it == registry().end()) return DockSide::Floating;
    const u32 allowed = dockSides_ & it->second.dockSides;
    const Rect free = frame_->freeClientRect();
    const Rect client = frame_->clientRect();
    // The room of the bars: the client area below the menu bar.
    const Rect room(client.left, free.top - it->second.top, client.right, client.bottom);
    const Point p = frame_->screenToClient(screenPos);
    if (!allowed || !room.contains(p)) return DockSide::Floating;
    struct Edge {
        DockSide side;
        u32 flag;
        bool near;
        int depth;   // from the frame's edge
    };
    const Edge edges[] = {
        {DockSide::Top, dock::Top, p.y < free.top + kDockReach, p.y - room.top},
        {DockSide::Bottom, dock::Bottom, p.y >= free.bottom - kDockReach, room.bottom - p.y},
        {DockSide::Left, dock::Left, p.x < free.left + kDockReach, p.x - room.left},
        {DockSide::Right, dock::Right, p.x >= free.right - kDockReach, room.right - p.x},
    };
    const Edge* best = nullptr;
    for (const Edge& e : edges)
        if ((allowed & e.flag) && e.near && (!best || e.depth < best->depth)) best = &e;
    return best ? best->side : DockSide::Floating;
}

void enableDocking(FrameWindow& frame, u32 sides) { registry()[&frame].dockSides = sides & dock::Any; }

void ControlBar::floatAt(Point screenPos) {
    if (!frame_) return;
    Window& w = barWindow();
    side_ = DockSide::Floating;
    onOrientation(true);
    placeGrip();
    if (w.widget()) {
        w.impl().style |= ws::Floating;
        w.widget()->setParent(frame_->widget(), floatingFlags(closeBox_));
        detail::markTornOffBar(w.widget());
        // The caption of a window of its own is the bar's text ("Beam", "Grid").
        w.widget()->setWindowTitle(QString::fromStdString(w.text()));
        if (visible_) w.widget()->show();
    }
    w.setWindowPos(Rect(screenPos, floatingSize()));
    recalcBarLayout(*frame_);
}

Size ControlBar::floatingSize() {
    Size s = calcFixedLayout(true);
    QWidget* w = barWindow().widget();
    const std::string title = barWindow().text();
    if (!w || title.empty()) return s;
    // The caption holds the window's icon and close box besides the title,
    // each about as wide as the caption is high.
    QFont font = w->font();
    font.setBold(true);
    const int captionHigh = std::max(QFontMetrics(font).height() + 6, floatingFrameMargins().top);
    const int captionWide = QFontMetrics(font).horizontalAdvance(QString::fromStdString(title)) + 3 * captionHigh;
    s.cx = std::max(s.cx, captionWide);
    return s;
}

Rect ControlBar::floatingFrameMargins() {
    if (side_ != DockSide::Floating) return {};
    const Rect own = detail::frameMarginsOf(barWindow().widget());
    if (!own.isNull() || !frame_) return own;
    return detail::frameMarginsOf(frame_->topLevel()->widget());
}

void ControlBar::setCloseBox(bool closeBox) {
    closeBox_ = closeBox;
    QWidget* w = barWindow().widget();
    if (side_ != DockSide::Floating || !w) return;
    const bool shown = w->isVisible();
    w->setWindowFlags(floatingFlags(closeBox));
    detail::markTornOffBar(w);
    if (shown) w->show();
}

void ControlBar::showBar(bool show) {
    visible_ = show;
    barWindow().show(show);
    // A floating bar shown comes above the frame's windows, also where no
    // window manager keeps tool windows on top.
    if (show && side_ == DockSide::Floating && barWindow().widget()) barWindow().widget()->raise();
    if (frame_) recalcBarLayout(*frame_);
}

std::vector<ControlBar*> barsOf(const FrameWindow& frame) {
    auto it = registry().find(&frame);
    return it == registry().end() ? std::vector<ControlBar*>{} : it->second.bars;
}

void recalcBarLayout(FrameWindow& frame) {
    auto it = registry().find(&frame);
    if (it == registry().end() || !frame.isCreated()) return;
    FrameBars& fb = it->second;
    const Rect client = frame.clientRect();
    const int menuTop = frame.freeClientRect().top - fb.top;
    int top = menuTop, bottom = client.bottom;
    for (ControlBar* b : fb.bars) {
        if (!b->isBarVisible() || b->dockSide() != DockSide::Top) continue;
        const int h = b->calcFixedLayout(true).cy;
        b->barWindow().setWindowPos(Rect(0, top, client.width(), top + h));
        top += h;
    }
    std::vector<ControlBar*> bottoms;
    for (ControlBar* b : fb.bars)
        if (b->isBarVisible() && b->dockSide() == DockSide::Bottom) bottoms.push_back(b);
    // The first bottom bar docked lies lowest (the status bar).
    for (ControlBar* b : bottoms) {
        const int h = b->calcFixedLayout(true).cy;
        b->barWindow().setWindowPos(Rect(0, bottom - h, client.width(), bottom));
        bottom -= h;
    }
    int left = 0, right = client.width();
    for (ControlBar* b : fb.bars) {
        if (!b->isBarVisible()) continue;
        if (b->dockSide() == DockSide::Left) {
            const int w = b->calcFixedLayout(false).cx;
            b->barWindow().setWindowPos(Rect(left, top, left + w, bottom));
            left += w;
        } else if (b->dockSide() == DockSide::Right) {
            const int w = b->calcFixedLayout(false).cx;
            b->barWindow().setWindowPos(Rect(right - w, top, right, bottom));
            right -= w;
        }
    }
    fb.top = top - menuTop;
    fb.bottom = client.bottom - bottom;
    // Side bars narrow the view pane or the MDI client area like the others.
    frame.setBarSpace(left, fb.top, std::max(0, client.width() - right), fb.bottom);
}

// ---------------------------------------------------------------- ToolBar

struct ToolBar::BarImpl {
    res::ToolbarDef def;
    std::vector<QWidget*> cells;        // one per button (separators and placeholders too)
    std::vector<int> drops;             // pixels a hosted window sits below its row's top
    std::vector<bool> enabled;
    std::vector<int> checked;
    QGridLayout* grid = nullptr;
    bool horizontal = true;
    bool pressGoesOn = false;   // the bar let the press go on to its tool
};

ToolBar::ToolBar() : t_(std::make_unique<BarImpl>()) {}
ToolBar::~ToolBar() {
    detach();
    if (isCreated()) destroy();
}

bool ToolBar::create(FrameWindow& frame, const res::ToolbarDef& def, DockSide side, int id) {
    t_->def = def;
    if (!Window::create(&frame, Rect(0, 0, 1, 1), ws::Child | ws::Visible, id)) return false;
    setBackground(sysColor(SysColor::BtnFace));
    QWidget* host = widget();
    t_->grid = new QGridLayout(host);
    t_->grid->setContentsMargins(2, 2, 2, 2);
    t_->grid->setSpacing(1);
    for (std::size_t i = 0; i < def.buttons.size(); ++i) {
        const res::ToolButtonDef& b = def.buttons[i];
        QWidget* cell = nullptr;
        if (b.kind == res::ToolButtonDef::Separator) {
            cell = new QFrame(host);   // its line's direction comes with its place
        } else if (b.kind == res::ToolButtonDef::Placeholder) {
            cell = new QWidget(host);
            cell->setFixedWidth(std::max(1, b.width));
        } else {
            auto* tb = new QToolButton(host);
            tb->setAutoRaise(true);
            tb->setCheckable(b.kind == res::ToolButtonDef::Check);
            const std::string tip = buttonTip(b);
            tb->setToolTip(QString::fromStdString(tip));
            tb->installEventFilter(new PromptFilter(*this, b.command, tb));
            // The tool's widgets may outlive the bar: late events find none.
            tb->installEventFilter(new EventHook(tb, [this, handle = impl().handle](QObject* o, QEvent* e) {
                return detail::windowFromHandle(handle) == this && toolPressed(static_cast<QWidget*>(o), e);
            }));
            const QIcon icon = detail::svgIcon(res::toolPicture(b.command));
            if (!icon.isNull()) {
                tb->setIcon(icon);
                tb->setIconSize(QSize(kPictureSize, kPictureSize));
            } else {
                // Without an image the bar's own short text labels the button.
                const std::string label = b.tip.empty() ? tip : b.tip;
                tb->setText(QString::fromStdString(label.empty() ? std::to_string(b.command) : label));
            }
            detail::setWidgetHelpContext(tb, hid::Command + b.command);
            const int index = int(i);
            QObject::connect(tb, &QToolButton::clicked, tb, [this, index] { pressButton(index); });
            cell = tb;
        }
        t_->cells.push_back(cell);
    }
    t_->drops.assign(def.buttons.size(), 0);
    t_->enabled.assign(def.buttons.size(), true);
    t_->checked.assign(def.buttons.size(), 0);
    attach(frame, side);
    return true;
}

void ToolBar::onDestroy() { detach(); }

void ToolBar::onLButtonDown(u32, Point) { t_->pressGoesOn = true; }
void ToolBar::onLButtonDblClk(u32, Point) { t_->pressGoesOn = true; }

bool ToolBar::toolPressed(QWidget* tool, QEvent* e) {
    const bool press = e->type() == QEvent::MouseButtonPress;
    if (!press && e->type() != QEvent::MouseButtonDblClick) return false;
    const auto* me = static_cast<QMouseEvent*>(e);
    // A disabled tool hands its presses on to the bar's own window.
    if (me->button() != Qt::LeftButton || !tool->isEnabled()) return false;
    const QPoint at = tool->mapTo(widget(), me->position().toPoint());
    const u64 handle = impl().handle;
    t_->pressGoesOn = false;
    runGuarded([&] {
        detail::deliverMouse(this, press ? msg::LButtonDown : msg::LButtonDblClk, detail::mouseFlagsOf(*me),
                             {at.x(), at.y()}, false);
    });
    return detail::windowFromHandle(handle) != this || !t_->pressGoesOn;
}

void ToolBar::placeButtons(bool horizontal) {
    if (!t_->grid) return;
    for (QWidget* c : t_->cells) t_->grid->removeWidget(c);
    int row = 0, col = 0;
    for (int r = 0; r < t_->grid->rowCount(); ++r) {
        t_->grid->setRowMinimumHeight(r, 0);
        t_->grid->setRowStretch(r, 0);
    }
    for (int c = 0; c < t_->grid->columnCount(); ++c) t_->grid->setColumnStretch(c, 0);
    for (std::size_t i = 0; i < t_->cells.size(); ++i) {
        const bool wrap = horizontal ? t_->def.buttons[i].wrap : true;
        const bool separator = t_->def.buttons[i].kind == res::ToolButtonDef::Separator;
        if (separator) shapeSeparator(t_->cells[i], !wrap);
        if (separator && wrap) {
            // A separator that ends a row parts that row from the next: a
            // line across the whole bar on a row of its own.
            if (col > 0) ++row;
            t_->grid->addWidget(t_->cells[i], row++, 0, 1, -1);
            t_->cells[i]->show();
            col = 0;
            continue;
        }
        const int drop = t_->drops[i];
        if (drop > 0) {
            // Bottom-aligned in a row that much higher than the window.
            t_->grid->addWidget(t_->cells[i], row, col, Qt::AlignBottom);
            t_->grid->setRowMinimumHeight(row, std::max(t_->grid->rowMinimumHeight(row), t_->cells[i]->height() + drop));
        } else {
            t_->grid->addWidget(t_->cells[i], row, col);
        }
        t_->cells[i]->show();
        if (wrap) {
            ++row;
            col = 0;
        } else {
            ++col;
        }
    }
    // The buttons keep together at the bar's start; the room left over lies
    // after the last of them.
    if (horizontal) t_->grid->setColumnStretch(col + 1, 1);
    else t_->grid->setRowStretch(row + 1, 1);
}

void ToolBar::onGripRoom(int left, int top) {
    if (t_->grid) t_->grid->setContentsMargins(2 + left, 2 + top, 2, 2);
}

void ToolBar::onOrientation(bool horizontal) {
    t_->horizontal = horizontal;
    placeButtons(horizontal);
}

Size ToolBar::calcFixedLayout(bool) {
    if (!t_->grid) return {0, 0};
    t_->grid->activate();
    const QSize s = t_->grid->sizeHint();
    return {s.width(), s.height()};
}

int ToolBar::buttonCount() const { return int(t_->def.buttons.size()); }

u32 ToolBar::commandOf(int index) const {
    return index >= 0 && index < buttonCount() ? t_->def.buttons[std::size_t(index)].command : 0;
}

int ToolBar::commandToIndex(u32 command) const {
    for (int i = 0; i < buttonCount(); ++i)
        if (command != 0 && commandOf(i) == command) return i;
    return -1;
}

bool ToolBar::isButtonEnabled(int index) const {
    return index >= 0 && index < buttonCount() && t_->enabled[std::size_t(index)];
}

int ToolBar::buttonCheck(int index) const {
    return index >= 0 && index < buttonCount() ? t_->checked[std::size_t(index)] : 0;
}

bool ToolBar::buttonHasPicture(int index) const {
    if (index < 0 || index >= buttonCount()) return false;
    const auto* tb = qobject_cast<const QToolButton*>(t_->cells[std::size_t(index)]);
    return tb && !tb->icon().isNull() && tb->text().isEmpty();
}

Rect ToolBar::buttonRect(int index) const {
    if (index < 0 || index >= buttonCount()) return {};
    detail::layoutNow(const_cast<ToolBar&>(*this));
    const QRect g = t_->cells[std::size_t(index)]->geometry();
    return Rect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
}

void ToolBar::setButtonWrap(int index, bool wrap) {
    if (index < 0 || index >= buttonCount() || t_->def.buttons[std::size_t(index)].wrap == wrap) return;
    t_->def.buttons[std::size_t(index)].wrap = wrap;
    placeButtons(t_->horizontal);
    if (frame()) recalcBarLayout(*frame());
}

void ToolBar::hostWindow(int index, Window& child, int drop) {
    if (index < 0 || index >= buttonCount() || !child.widget()) return;
    t_->drops[std::size_t(index)] = std::max(0, drop);
    QWidget* old = t_->cells[std::size_t(index)];
    QWidget* cw = child.widget();
    if (cw->parentWidget() != widget()) cw->setParent(widget());
    cw->setFixedWidth(std::max(old->width(), t_->def.buttons[std::size_t(index)].width));
    delete t_->grid->replaceWidget(old, cw);
    old->hide();
    t_->cells[std::size_t(index)] = cw;
    // A dropped window keeps its height; its row grows by the drop.
    if (drop > 0) cw->setFixedHeight(std::max(cw->sizeHint().height(), cw->height()));
    placeButtons(t_->horizontal);
    cw->show();
    if (frame()) recalcBarLayout(*frame());
    detail::layoutNow(*this);
}

void ToolBar::pressButton(int index) {
    const u32 cmd = commandOf(index);
    if (!cmd || !frame()) return;
    updateCommandUi();
    if (!isButtonEnabled(index)) return;
    // Run from the loop, after the button's click handler: the command may
    // destroy the frame and this bar with it.
    frame()->post(msg::Command, cmd, 0);
}

void ToolBar::updateCommandUi() {
    if (!frame()) return;
    for (int i = 0; i < buttonCount(); ++i) {
        const res::ToolButtonDef& b = t_->def.buttons[std::size_t(i)];
        if (b.kind == res::ToolButtonDef::Separator || b.kind == res::ToolButtonDef::Placeholder || !b.command) continue;
        const CmdUI ui = queryCommand(*frame(), b.command);
        t_->enabled[std::size_t(i)] = ui.enabled();
        t_->checked[std::size_t(i)] = ui.check();
        if (auto* tb = qobject_cast<QToolButton*>(t_->cells[std::size_t(i)])) {
            tb->setEnabled(ui.enabled());
            // A button whose update handler sets a check shows pressed while
            // it is set, whatever kind the bar's data gave it.
            if (ui.checkChanged() && !tb->isCheckable()) tb->setCheckable(true);
            if (tb->isCheckable()) tb->setChecked(ui.check() != 0);
        }
    }
}

// ---------------------------------------------------------------- DialogBar

DialogBar::~DialogBar() {
    detach();
    if (isCreated()) destroy();
}

bool DialogBar::create(FrameWindow& frame, DockSide side, int id) {
    // A bar is its template: without one there is nothing to create.
    if (!hasTemplate() || !createChild(&frame, Rect(), true)) return false;
    impl().id = id;
    attach(frame, side);
    showPrompts(*this);
    return true;
}

void DialogBar::showPrompts(Window& parent) {
    for (Window* w : parent.children()) {
        showPrompts(*w);
        auto* c = dynamic_cast<Control*>(w);
        if (!c || c->id() <= 0 || c->isClass("Static") || !c->widget()) continue;
        const u32 command = u32(c->id());
        if (commandPrompt(command).empty()) continue;
        c->widget()->installEventFilter(new PromptFilter(*this, command, c->widget()));
        const std::string tip = commandTip(command);
        if (tip.empty()) continue;
        QWidget* tipped = c->inner() ? c->inner() : c->widget();
        tipped->setToolTip(QString::fromStdString(tip));
        tipped->setAttribute(Qt::WA_AlwaysShowToolTips);   // also on a floating bar
    }
}

void DialogBar::onDestroy() { detach(); }

void DialogBar::onGripRoom(int left, int top) {
    QLayout* l = widget() ? widget()->layout() : nullptr;
    if (!l) return;
    QMargins m = l->contentsMargins();
    if (marginLeft_ < 0) {
        marginLeft_ = m.left();
        marginTop_ = m.top();
    }
    m.setLeft(marginLeft_ + left);
    m.setTop(marginTop_ + top);
    l->setContentsMargins(m);
    l->activate();
}

Size DialogBar::calcFixedLayout(bool) {
    if (!widget() || !widget()->layout()) return {0, 0};
    widget()->layout()->activate();
    const QSize s = widget()->layout()->sizeHint();
    return {s.width(), s.height()};
}

LResult DialogBar::onControlNotify(int id, u32 code, Control& control) {
    if (isExchanging()) return 0;
    if (hasNotifyHandler(id, code)) return Dialog::onControlNotify(id, code, control);
    // Queued like a tool bar button's command.
    if (code == notify::Clicked && frame() && id > 0) frame()->post(msg::Command, u32(id), 0);
    return 0;
}

void DialogBar::updateCommandUi() {
    if (!frame()) return;
    for (Window* w : children()) {
        auto* c = dynamic_cast<Control*>(w);
        if (!c || c->id() <= 0 || c->isClass("Static")) continue;
        CmdUI ui(u32(c->id()));
        if (!frame()->routeCommand(u32(c->id()), &ui) || !ui.handled) continue;
        c->enable(ui.enabled());
        if (ui.checkChanged())
            if (auto* b = dynamic_cast<Button*>(c)) b->setCheck(ui.check());
        if (ui.textChanged()) c->setWindowText(ui.text());
    }
}

// ---------------------------------------------------------------- StatusBar

StatusBar::~StatusBar() {
    detach();
    if (isCreated()) destroy();
}

bool StatusBar::create(FrameWindow& frame, std::vector<StatusPane> panes, int id) {
    panes_ = std::move(panes);
    // The message pane starts with the idle text.
    if (!panes_.empty() && panes_[0].id == 0 && panes_[0].text.empty()) panes_[0].text = loadString(kIdleMessageId);
    if (!Window::create(&frame, Rect(0, 0, 1, 1), ws::Child | ws::Visible, id)) return false;
    setBackground(sysColor(SysColor::BtnFace));
    refreshClock();
    if (std::any_of(panes_.begin(), panes_.end(), [](const StatusPane& p) { return p.style & sbp::Clock; }))
        setTimer(1, 1000);
    attach(frame, DockSide::Bottom);
    watchKeyLocks();
    return true;
}

void StatusBar::onDestroy() { detach(); }

namespace {
std::optional<KeyLock> lockOfPane(u32 id) {
    switch (id) {
    case cmd::IndicatorCaps: return KeyLock::Caps;
    case cmd::IndicatorNum: return KeyLock::Num;
    case cmd::IndicatorScrl: return KeyLock::Scroll;
    default: return std::nullopt;
    }
}

Size barTextExtent(const std::string& text) {
    QImage img(4, 4, QImage::Format_RGB32);
    Dc dc(img, Rect());
    ControlFont().select(dc);   // the status bar's font
    return dc.textExtent(text);
}
} // namespace

Size StatusBar::calcFixedLayout(bool) { return {0, barTextExtent("W").cy + 6}; }

int StatusBar::textWidth(const std::string& text) { return barTextExtent(text).cx; }

int StatusBar::commandToIndex(u32 id) const {
    for (int i = 0; i < paneCount(); ++i)
        if (id != 0 && panes_[std::size_t(i)].id == id) return i;
    return -1;
}

void StatusBar::setPaneText(int index, const std::string& text) {
    if (index < 0 || index >= paneCount() || panes_[std::size_t(index)].text == text) return;
    panes_[std::size_t(index)].text = text;
    invalidateRect(itemRect(index), true);
}

std::string StatusBar::paneText(int index) const {
    return index >= 0 && index < paneCount() ? panes_[std::size_t(index)].text : std::string();
}

void StatusBar::setPaneInfo(int index, u32 id, u32 style, int width) {
    if (index < 0 || index >= paneCount()) return;
    StatusPane& p = panes_[std::size_t(index)];
    p.id = id;
    p.style = style;
    p.width = width;
    invalidate(true);
}

Rect StatusBar::itemRect(int index) const {
    if (index < 0 || index >= paneCount()) return {};
    const Rect rc = clientRect();
    int fixed = 0;
    for (const StatusPane& p : panes_) fixed += p.width + 4;
    const int spare = std::max(0, rc.width() - 2 - fixed);
    int x = 2;
    bool stretched = false;
    for (int i = 0; i < paneCount(); ++i) {
        const StatusPane& p = panes_[std::size_t(i)];
        int w = p.width;
        if ((p.style & sbp::Stretch) && !stretched) {
            w += spare;
            stretched = true;
        }
        if (i == index) return Rect(x + 1, 3, x + 1 + w, rc.height() - 2);
        x += w + 4;
    }
    return {};
}

std::string StatusBar::clockText(i64 t) {
    const std::time_t tt = std::time_t(t);
    std::tm tmv{};
    localtime_r(&tt, &tmv);
    char buf[64];
    if (std::strftime(buf, sizeof buf, "%X", &tmv) == 0) return {};
    return buf;
}

void StatusBar::refreshClock() {
    const std::string text = clockText(i64(std::time(nullptr)));
    for (int i = 0; i < paneCount(); ++i) {
        StatusPane& p = panes_[std::size_t(i)];
        if (!(p.style & sbp::Clock)) continue;
        const int width = textWidth(text) + 2 * kTextInset;
        if (width != p.width) {
            p.width = width;
            invalidate(true);
        }
        setPaneText(i, text);
    }
}

void StatusBar::onTimer(u32 timerId) {
    if (timerId == 1) refreshClock();
}

void StatusBar::onSize(SizeType, int, int) { invalidate(true); }

void StatusBar::onPaint(Dc& dc) {
    font_.select(dc);
    dc.setBkTransparent(true);
    for (int i = 0; i < paneCount(); ++i) {
        const StatusPane& p = panes_[std::size_t(i)];
        const Rect r = itemRect(i);
        if (!(p.style & sbp::NoBorders)) {
            dc.setPen(sysColor(SysColor::GrayText));
            dc.setNullBrush();
            dc.rectangle(Rect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1));
        }
        if (p.style & sbp::OwnerDraw) {
            if (drawPane) drawPane(i, dc, r);
            continue;
        }
        if (p.style & sbp::Disabled) continue;
        dc.setTextColor(sysColor(SysColor::BtnText));
        dc.textOut({r.left + kTextInset, r.top}, p.text);
    }
}

void StatusBar::updateCommandUi() {
    if (!frame()) return;
    for (int i = 0; i < paneCount(); ++i) {
        StatusPane& p = panes_[std::size_t(i)];
        if (!p.id || (p.style & (sbp::Clock | sbp::OwnerDraw))) continue;
        CmdUI ui(p.id);
        if (!frame()->routeCommand(p.id, &ui) || !ui.handled) {
            // The panes of the keyboard's locks need no handler of the
            // program's own: each shows while its lock is on.
            const std::optional<KeyLock> lock = lockOfPane(p.id);
            if (!lock) continue;
            ui.enable(isKeyLockOn(*lock));
        }
        const u32 style = ui.enabled() ? (p.style & ~sbp::Disabled) : (p.style | sbp::Disabled);
        if (style != p.style) {
            p.style = style;
            invalidateRect(itemRect(i), true);
        }
        if (ui.textChanged()) setPaneText(i, ui.text());
    }
}

} // namespace plat
