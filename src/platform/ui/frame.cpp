#include "platform/ui/frame.h"

#include "platform/ui/command_ids.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/bar.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/dialog.h"
#include "platform/ui/document.h"
#include "platform/ui/window_p.h"
#include "platform/base/resources.h"

namespace plat {

struct FrameWindow::FrameImpl {
    std::unique_ptr<Menu> menu;
    QMenuBar* menuBar = nullptr;
    std::vector<Accelerator> accelerators;
    View* activeView = nullptr;
    int barLeft = 0;
    int barTop = 0;
    int barRight = 0;
    int barBottom = 0;
};

namespace {

// A child moved as a whole (by its title bar, or by the MDI area's own
// arranging) keeps its client where it is inside the wrapper, so the
// client hears nothing of it: the wrapper's moves are handed on, and the
// child's window learns its new place at once.
class WrapperMoves : public QObject {
public:
    WrapperMoves(QMdiSubWindow* sub, HostWidget* client) : QObject(sub), client_(client) {
        sub->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Move && client_ && client_->owner)
            client_->owner->impl().adoptQtGeometry(client_->geometry());
        return false;
    }

private:
    QPointer<HostWidget> client_;
};

// The area the children live in. The keys that switch children are the
// frame's (Ctrl+F6), so the area's own switching with Ctrl+Tab is left out:
// those keys go on to the window with the focus.
class MdiClientArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    bool eventFilter(QObject* object, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Control) return false;
        }
        return QMdiArea::eventFilter(object, e);
    }
};

// Runs `before` with each event of `watched` before the object handles it.
class EventHook : public QObject {
public:
    EventHook(QObject* watched, std::function<void(QEvent*)> before) : QObject(watched), before_(std::move(before)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        before_(e);
        return false;
    }

private:
    std::function<void(QEvent*)> before_;
};

// The frame's own message for the window keys, posted so that they act from
// the loop once the key handler has returned (lParam: the modal windows shown
// when the key came, as for an accelerator's command).
constexpr u32 kMdiKey = 0x0112;
constexpr WParam kNextChild = 1, kPreviousChild = 2, kSystemMenu = 3, kCloseChild = 4;
// The command of an accelerator key (wParam: the command id, lParam: the
// modal windows shown when the key came), posted like the window keys.
constexpr u32 kKeyCommand = 0x0114;

// A modal window other than the frame's own window is up: it blocks the
// frame's keys.
bool blockedByModal(const Window& frame) {
    const QWidget* modal = QApplication::activeModalWidget();
    const QWidget* own = frame.widget() ? frame.widget()->window() : nullptr;
    return modal && own && modal != own && !modal->isAncestorOf(own);
}

// Counts the modal windows shown (each blocks the windows under it).
class ModalCount : public QObject {
public:
    static LParam now() {
        static QPointer<ModalCount> count;
        if (!count && qApp) {
            count = new ModalCount;
            count->setParent(qApp);
            qApp->installEventFilter(count);
        }
        return shown_;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowBlocked) ++shown_;
        return false;
    }

private:
    static inline LParam shown_ = 0;
};

// Whether a key that came when `modalsThen` modal windows had been shown
// still belongs to `frame` at its command's turn.
bool keyStillFor(const Window& frame, LParam modalsThen) {
    return !blockedByModal(frame) && modalsThen == ModalCount::now();
}

// A key's command whose turn comes while a modal window blocks the frame,
// or after one came up since the key (the second of two presses queued
// together, a repeat: the first one's dialog came between), is dropped, as
// the key itself would be had it come then: one press opens one dialog.
void postKeyCommand(FrameWindow& frame, u32 command) { frame.post(kKeyCommand, command, ModalCount::now()); }

QMdiSubWindow* wrapperOf(const MdiChild* child) { return qobject_cast<QMdiSubWindow*>(child->impl().outer); }


// The toolkit gives an MDI child's keyboard to the child's first control
// whenever it activates the child (a new child shown, the frame active again
// after a dialog, a box or another program, a child closed): that move,
// which the user did not make, is handed on to the active view, once the
// toolkit is done. A click, Tab or mnemonic into a bar's control keeps it.
class ChildKeys : public QObject {
public:
    ChildKeys(MdiFrame* frame, QMdiArea* area) : QObject(area), frame_(frame), area_(area) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::FocusIn || !o->isWidgetType()) return false;
        if (!area_ || !area_->isAncestorOf(static_cast<QWidget*>(o))) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        byUser_ = reason != Qt::OtherFocusReason && reason != Qt::ActiveWindowFocusReason;
        if (byUser_ || pending_) return false;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            if (!byUser_) frame_->giveKeysToActiveView(frame_->activeChild());
        });
        return false;
    }

private:
    MdiFrame* frame_;
    QPointer<QMdiArea> area_;
    bool byUser_ = false;
    bool pending_ = false;
};

void installAccelerators() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    detail::setAcceleratorHook([](Window* target, u32 k, u32 mods) {
        // The innermost frame's table first (an MDI child's), then its owners'.
        // A dialog keeps its keys from the frame that owns it; a bar, a
        // dialog bar too, is part of its frame.
        FrameWindow* innermost = nullptr;
        for (Window* w = target; w; w = w->parent()) {
            if (dynamic_cast<Dialog*>(w) && !dynamic_cast<ControlBar*>(w)) break;
            if (auto* f = dynamic_cast<FrameWindow*>(w)) {
                if (!innermost) innermost = f;
                if (f->translateAccelerator(k, mods)) return true;
            }
        }
        // The children's window keys come after the tables.
        if (innermost)
            if (auto* mdi = dynamic_cast<MdiFrame*>(innermost->topLevel()))
                if (mdi->translateMdiKey(k, mods)) return true;
        // The help keys work in every frame whose tables leave them free;
        // posted like an accelerator's command, so the help window opens
        // once the key handler has returned.
        if (innermost && k == key::F1 && (mods == 0 || mods == mod::Shift)) {
            postKeyCommand(*innermost, mods == 0 ? cmd::Help : cmd::ContextHelp);
            return true;
        }
        return false;
    });
}

} // namespace

FrameWindow::FrameWindow() : f_(std::make_unique<FrameImpl>()) {
    setAutoDelete(true);
    installAccelerators();
    addHandler(kKeyCommand, [this](WParam w, LParam modalsThen) {
        return keyStillFor(*this, modalsThen) ? send(msg::Command, w, 0) : LResult(0);
    });
    // Help requests end in the main window's winHelp, whichever frame gets them.
    const auto helpFrame = [this]() -> FrameWindow& {
        Application* app = Application::instance();
        auto* main = app ? dynamic_cast<FrameWindow*>(app->mainWindow()) : nullptr;
        return main ? *main : *this;
    };
    for (u32 id : {cmd::HelpFinder, cmd::DefaultHelp})
        onCommand(id, [helpFrame] { helpFrame().winHelp(0, HelpCommand::Finder); });
    onCommand(cmd::HelpUsing, [helpFrame] { helpFrame().winHelp(hid::Command + cmd::HelpUsing, HelpCommand::Context); });
    onCommand(cmd::Help, [helpFrame] {
        // The window the user works in: the active child, else the frame.
        FrameWindow& main = helpFrame();
        const u32 active = helpContextOf(main.activeFrame());
        main.winHelp(active ? active : helpContextOf(&main), HelpCommand::Context);
    });
    onCommand(cmd::ContextHelp, [helpFrame] { beginContextHelp(helpFrame()); });
}

void FrameWindow::winHelp(u32 data, HelpCommand command) {
    const char* section = command == HelpCommand::Finder ? nullptr : res::helpSection(data);
    showHelp(section ? section : "");
}

FrameWindow::~FrameWindow() = default;

bool FrameWindow::createFrame(const std::string& title, const Rect& rect, u32 style) {
    if (!create(nullptr, rect, style & ~ws::Child)) return false;
    // A click on the frame's menu bar or docked bars leaves the focus in the view.
    widget()->setFocusPolicy(Qt::NoFocus);
    setText(title);
    return true;
}

namespace {

// Where a frame first shown maximised goes when the user restores it: most
// of the work area, centred, with room all round for the desktop's caption
// and borders (a frame the size of the screen would put its caption above
// it).
Rect restoredPlacement() {
    const Rect work = desktopWorkArea();
    if (work.isEmpty()) return work;
    const int dx = std::max(48, work.width() / 16), dy = std::max(48, work.height() / 16);
    return Rect(work.left + dx, work.top + dy, work.right - dx, work.bottom - dy);
}

} // namespace

void FrameWindow::showMaximized() {
    if (!isCreated()) return;
    QWidget* w = widget();
    if (!w->isVisible() && !(w->windowState() & Qt::WindowMaximized))
        if (const Rect normal = restoredPlacement(); !normal.isEmpty()) setWindowPos(normal);
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
    show(true);
}

void FrameWindow::setMenu(std::unique_ptr<Menu> menu) {
    f_->menu = std::move(menu);
    drawMenuBar();
}

Menu* FrameWindow::menu() const { return f_->menu.get(); }

void FrameWindow::drawMenuBar() {
    if (!isCreated()) return;
    if (!f_->menu) {
        delete f_->menuBar;
        f_->menuBar = nullptr;
    } else {
        if (!f_->menuBar) f_->menuBar = new QMenuBar(widget());
        f_->menu->fillMenuBar(f_->menuBar, this);
        f_->menuBar->show();
    }
    recalcLayout();
}

void FrameWindow::setAccelerators(std::vector<Accelerator> table) { f_->accelerators = std::move(table); }
const std::vector<Accelerator>& FrameWindow::accelerators() const { return f_->accelerators; }

bool FrameWindow::translateAccelerator(u32 k, u32 mods) {
    for (const Accelerator& a : f_->accelerators) {
        if (a.key == k && a.mods == mods) {
            // From the loop, once the key handler has returned: the command
            // may destroy the window the key went to.
            postKeyCommand(*this, a.command);
            // Matched: the key is consumed even when the command is disabled.
            return true;
        }
    }
    return false;
}

View* FrameWindow::activeView() const { return f_->activeView; }

void FrameWindow::setActiveView(View* view) {
    View* old = f_->activeView;
    if (old == view) return;
    f_->activeView = view;
    if (old) old->onActivateView(false, view, old);
    if (view) view->onActivateView(true, view, old);
    applyMinTrackSize();
    if (auto* child = dynamic_cast<MdiChild*>(this))
        if (MdiFrame* frame = child->mdiFrame()) frame->giveKeysToActiveView(child);
}

Document* FrameWindow::activeDocument() const {
    View* v = activeView();
    return v ? v->document() : nullptr;
}

Rect FrameWindow::freeClientRect() const {
    Rect r = clientRect();
    if (f_->menuBar) r.top += f_->menuBar->sizeHint().height();
    r.left += f_->barLeft;
    r.top += f_->barTop;
    r.right -= f_->barRight;
    r.bottom -= f_->barBottom;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void FrameWindow::setBarSpace(int top, int bottom) { setBarSpace(f_->barLeft, top, f_->barRight, bottom); }

void FrameWindow::setBarSpace(int left, int top, int right, int bottom) {
    f_->barLeft = std::max(0, left);
    f_->barTop = std::max(0, top);
    f_->barRight = std::max(0, right);
    f_->barBottom = std::max(0, bottom);
    recalcLayout();
}

void FrameWindow::recalcLayout() {
    if (!isCreated()) return;
    if (f_->menuBar) f_->menuBar->setGeometry(0, 0, clientRect().width(), f_->menuBar->sizeHint().height());
    if (Window* pane = childById(kFirstPaneId)) pane->setWindowPos(freeClientRect());
    applyMinTrackSize();
}

Size FrameWindow::nonClientSize() const {
    const auto& d = impl();
    if (!d.outer || !d.widget) return {};
    return {d.outer->width() - d.widget->width(), d.outer->height() - d.widget->height()};
}

void FrameWindow::applyMinTrackSize() {
    if (!isCreated()) return;
    auto& d = impl();
    QWidget* target = d.shownWidget();
    if (!target) return;
    const Size s = minTrackSize();
    const QSize wanted(std::max(0, s.cx), std::max(0, s.cy));
    if (target->minimumSize() != wanted) target->setMinimumSize(wanted);
}

void FrameWindow::updateCommandUi() {
    if (f_->menu) {
        if (Application* app = Application::instance()) app->updateRecentFileMenu(*f_->menu);
        if (auto* mdi = dynamic_cast<MdiFrame*>(this)) mdi->updateWindowList(*f_->menu);
        f_->menu->updateCommandUi(*this);
        if (f_->menuBar && f_->menu->needsRebuild()) f_->menu->fillMenuBar(f_->menuBar, this);
    }
}

bool FrameWindow::routeCommand(u32 id, CmdUI* ui) {
    if (View* v = f_->activeView)
        if (v->routeCommand(id, ui)) return true;
    if (handleOwnCommand(id, ui)) return true;
    // A top-level frame ends the route at the application.
    if (!parent())
        if (Application* app = Application::instance()) return app->routeCommand(id, ui);
    return false;
}

bool FrameWindow::onCreateClient(DocTemplate& t, Document* doc) {
    if (!t.viewFactory()) return true;
    View* v = t.viewFactory()();
    if (!v) return false;
    if (doc) doc->addView(v);
    if (!v->create(this, freeClientRect(), ws::Child | ws::Visible, kFirstPaneId)) {
        if (doc) doc->removeView(v);
        delete v;
        return false;
    }
    setActiveView(v);
    return true;
}

void FrameWindow::onSize(SizeType, int, int) {
    // The bars too: a resize the toolkit makes (the user maximises a child)
    // reaches the frame here, with its new size already in place.
    recalcBarLayout(*this);
    recalcLayout();
}

void FrameWindow::onDestroy() {
    f_->activeView = nullptr;
    if (Application* app = Application::instance()) {
        if (app->mainWindow() == this) {
            app->setMainWindow(nullptr);
            requestQuit(0);
        }
    }
}

bool FrameWindow::onCommandMessage(u32 id) { return executeCommand(*this, id); }

// ---------------------------------------------------------------- MDI

struct MdiFrame::MdiImpl {
    QMdiArea* area = nullptr;
    std::vector<MdiChild*> children;
    MdiChild* active = nullptr;
    int cascade = 0;
    std::string title;   // the frame's own, without the child's part
    // A maximised child's icon and buttons, on the menu bar's corners.
    QPointer<QToolButton> childIcon;
    QPointer<QWidget> childButtons;
    // Lives with the area's widget, which may outlast the frame: it goes
    // with the frame, so that no focus move it waits for reaches a frame gone.
    QPointer<QObject> childKeys;
    ~MdiImpl() { delete childKeys.data(); }
};

MdiFrame::MdiFrame() : m_(std::make_unique<MdiImpl>()) {
    addHandler(kMdiKey, [this](WParam w, LParam modalsThen) {
        if (!keyStillFor(*this, modalsThen)) return LResult(0);
        if (w == kSystemMenu) showChildSystemMenu();
        // As its close box closes it: the child may ask, or refuse.
        else if (w == kCloseChild) {
            if (m_->active) m_->active->send(msg::Close);
        } else mdiNext(w == kPreviousChild);
        return LResult(0);
    });
    // The Window menu's own commands; a program may replace them.
    onCommand(cmd::WindowCascade, [this] { mdiCascade(); });
    onCommand(cmd::WindowTileHorz, [this] { mdiTile(true); });
    onCommand(cmd::WindowNew, [this] { mdiNewWindow(); });
    onUpdateUi(cmd::WindowNew, [this](CmdUI& ui) { ui.enable(activeDocument() && activeDocument()->docTemplate()); });
    onCommandRange(cmd::WindowFirstChild, cmd::WindowLastChild, [this](u32 id) { activateListedChild(id); });
}

void MdiFrame::activateListedChild(u32 id) {
    const std::size_t n = id - cmd::WindowFirstChild;
    if (n >= m_->children.size()) return;
    MdiChild* child = m_->children[n];
    // A minimised child comes back as it was before.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->impl().outer); sub && sub->isMinimized()) sub->showNormal();
    mdiActivate(child);
    giveKeysToActiveView(child);
}

void MdiFrame::updateWindowList(Menu& bar) {
    // The menu whose items include Cascade: the open children follow its own
    // items, numbered from 1, the active one checked.
    Menu* menu = bar.findPopupByFirstCommand(cmd::WindowNew);
    if (!menu || menu->findItem(cmd::WindowCascade) < 0) return;
    std::vector<std::pair<std::string, bool>> want;
    const std::size_t most = cmd::WindowLastChild - cmd::WindowFirstChild + 1;
    for (std::size_t i = 0; i < m_->children.size() && i < most; ++i) {
        MdiChild* c = m_->children[i];
        want.emplace_back("&" + std::to_string(i + 1) + " " + c->text(), c == m_->active);
    }
    // What the menu lists now.
    std::vector<std::pair<std::string, bool>> have;
    int first = -1;
    bool separator = false;
    for (int i = 0; i < menu->itemCount(); ++i) {
        const u32 id = menu->itemId(i);
        if (id < cmd::WindowFirstChild || id > cmd::WindowLastChild) continue;
        if (first < 0) first = i;
        have.emplace_back(menu->item(i).text, menu->checkState(id) == 1);
    }
    if (first > 0) separator = menu->item(first - 1).separator;
    if (want == have) return;
    for (int i = menu->itemCount() - 1; i >= 0; --i) {
        const u32 id = menu->itemId(i);
        if (id >= cmd::WindowFirstChild && id <= cmd::WindowLastChild) menu->removeAt(i);
    }
    if (separator) menu->removeAt(first - 1);
    if (want.empty()) return;
    menu->appendSeparator();
    for (std::size_t i = 0; i < want.size(); ++i) {
        const u32 id = cmd::WindowFirstChild + u32(i);
        menu->appendItem(want[i].first, id);
        menu->checkItem(id, want[i].second);
    }
}

void MdiFrame::mdiNewWindow() {
    MdiChild* child = activeChild();
    Document* doc = child ? child->activeDocument() : nullptr;
    DocTemplate* t = doc ? doc->docTemplate() : nullptr;
    if (!t) return;
    if (FrameWindow* f = t->createNewFrame(doc, child)) t->initialUpdateFrame(f, doc);
}
MdiFrame::~MdiFrame() = default;

QWidget* MdiFrame::childContainer() {
    if (!m_->area && widget()) {
        m_->area = new MdiClientArea(widget());
        // No border: the children's area is exactly the free client area.
        m_->area->setFrameShape(QFrame::NoFrame);
        m_->area->setGeometry(0, 0, std::max(1, clientRect().width()), std::max(1, clientRect().height()));
        m_->area->show();
        m_->childKeys = new ChildKeys(this, m_->area);
        QObject::connect(m_->area, &QMdiArea::subWindowActivated, [this](QMdiSubWindow* sub) {
            if (!sub) return;
            // A child not shown yet (its document still opening) becomes
            // active once it is shown, not when the toolkit moves the focus
            // into it.
            for (MdiChild* c : m_->children) {
                if (c->impl().outer != sub) continue;
                // Activated again (its frame active again after a dialog):
                // the toolkit has just given its keyboard away.
                if (c == m_->active) giveKeysToActiveView(c);
                else if (c->impl().visible) mdiActivate(c);
            }
        });
        recalcLayout();
    }
    return m_->area ? m_->area->viewport() : widget();
}

Rect MdiFrame::mdiClientRect() const { return freeClientRect(); }

void MdiFrame::recalcLayout() {
    FrameWindow::recalcLayout();
    if (m_->area) {
        const Rect r = freeClientRect();
        const QPoint was = m_->area->pos();
        m_->area->setGeometry(r.left, r.top, r.width(), r.height());
        // The children moved on the screen with their area.
        if (m_->area->pos() != was)
            for (MdiChild* c : std::vector<MdiChild*>(m_->children))
                if (c->isCreated()) c->onMove(c->windowRect().left, c->windowRect().top);
    }
}

std::vector<MdiChild*> MdiFrame::mdiChildren() const { return m_->children; }
MdiChild* MdiFrame::activeChild() const { return m_->active; }

void MdiFrame::mdiActivate(MdiChild* child) {
    if (child == m_->active) return;
    MdiChild* old = m_->active;
    m_->active = child;
    if (old) old->onMdiActivate(false);
    if (child) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(child->impl().outer)) m_->area->setActiveSubWindow(sub);
        child->onMdiActivate(true);
        giveKeysToActiveView(child);
    }
    // A maximised child hands its state on to the one activated.
    if (old && old->maximized_ && child && m_->active == child && !child->maximized_) {
        old->restore();
        child->maximize();
    }
    updateMaximizedControls();
    updateFrameTitle();
}

void MdiFrame::mdiNext(bool previous) {
    std::vector<MdiChild*> shown;
    for (MdiChild* c : m_->children)
        if (c->isCreated() && c->impl().visible) shown.push_back(c);
    const auto at = std::find(shown.begin(), shown.end(), m_->active);
    if (shown.size() < 2 || at == shown.end()) return;
    const std::size_t n = shown.size(), i = std::size_t(at - shown.begin());
    mdiActivate(shown[(i + (previous ? n - 1 : 1)) % n]);
}

bool MdiFrame::translateMdiKey(u32 k, u32 mods) {
    if (!m_->active) return false;
    WParam what = 0;
    if (k == key::F6 && (mods == mod::Control || mods == (mod::Control | mod::Shift)))
        what = mods & mod::Shift ? kPreviousChild : kNextChild;
    else if (k == key::F4 && mods == mod::Control) what = kCloseChild;
    else if (k == key::Subtract && mods == mod::Alt) what = kSystemMenu;
    if (!what) return false;
    post(kMdiKey, what, ModalCount::now());
    return true;
}

void MdiFrame::showChildSystemMenu() {
    MdiChild* child = m_->active;
    QMdiSubWindow* sub = child ? wrapperOf(child) : nullptr;
    if (!sub || !sub->systemMenu()) return;
    if (child->maximized_ && m_->childIcon && m_->childIcon->isVisible())
        sub->systemMenu()->popup(m_->childIcon->mapToGlobal(QPoint(0, m_->childIcon->height())));
    else
        sub->showSystemMenu();
}

std::string MdiFrame::composeText(const std::string& requested) {
    m_->title = requested;
    return frameTitle();
}

std::string MdiFrame::frameTitle() const {
    const MdiChild* child = m_->active;
    if (!child) return m_->title;
    // Maximised, the child's caption is part of the frame's.
    if (child->maximized_) return child->text().empty() ? m_->title : m_->title + " - [" + child->text() + "]";
    const Document* doc = child->activeDocument();
    return doc ? m_->title + " - " + doc->title() : m_->title;
}

void MdiFrame::updateFrameTitle() {
    if (isCreated() && frameTitle() != text()) setText(m_->title);
}

void MdiFrame::updateMaximizedControls() {
    QMenuBar* bar = f_->menuBar;
    if (!bar) return;
    MdiChild* child = m_->active;
    QMdiSubWindow* sub = child && child->maximized_ ? wrapperOf(child) : nullptr;
    const bool shown = m_->childIcon && bar->cornerWidget(Qt::TopLeftCorner) == m_->childIcon.data();
    if (!sub) {
        if (!shown) return;
        bar->setCornerWidget(nullptr, Qt::TopLeftCorner);
        bar->setCornerWidget(nullptr, Qt::TopRightCorner);
        m_->childIcon->hide();
        m_->childButtons->hide();
        recalcLayout();
        return;
    }
    if (!m_->childIcon) {
        const auto button = [bar](QWidget* parent, const char* name, const char* tip, QStyle::StandardPixmap picture) {
            auto* b = new QToolButton(parent);
            b->setObjectName(QString::fromLatin1(name));
            b->setToolTip(QString::fromLatin1(tip));
            b->setAutoRaise(true);
            b->setFocusPolicy(Qt::NoFocus);
            b->setIconSize(QSize(12, 12));
            // No taller than the menu's items: the bar keeps its height.
            b->setFixedSize(QSize(16, 16));
            if (picture != QStyle::SP_CustomBase) b->setIcon(bar->style()->standardIcon(picture, nullptr, b));
            return b;
        };
        m_->childIcon = button(bar, "mdiSystemMenu", "", QStyle::SP_CustomBase);
        QObject::connect(m_->childIcon, &QToolButton::clicked, [this] { showChildSystemMenu(); });
        m_->childButtons = new QWidget(bar);
        auto* row = new QHBoxLayout(m_->childButtons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        QToolButton* minimise = button(m_->childButtons, "mdiMinimize", "Minimize", QStyle::SP_TitleBarMinButton);
        QToolButton* restore = button(m_->childButtons, "mdiRestore", "Restore", QStyle::SP_TitleBarNormalButton);
        QToolButton* close = button(m_->childButtons, "mdiClose", "Close", QStyle::SP_TitleBarCloseButton);
        for (QToolButton* b : {minimise, restore, close}) row->addWidget(b);
        QObject::connect(minimise, &QToolButton::clicked, [this] {
            if (MdiChild* c = m_->active) {
                c->restore();
                if (QMdiSubWindow* s = wrapperOf(c)) s->showMinimized();
            }
        });
        QObject::connect(restore, &QToolButton::clicked, [this] {
            if (MdiChild* c = m_->active) c->restore();
        });
        QObject::connect(close, &QToolButton::clicked, [this] {
            if (MdiChild* c = m_->active) c->post(msg::Close);
        });
    }
    m_->childIcon->setIcon(sub->windowIcon());
    if (shown) return;
    bar->setCornerWidget(m_->childIcon, Qt::TopLeftCorner);
    bar->setCornerWidget(m_->childButtons, Qt::TopRightCorner);
    m_->childIcon->show();
    m_->childButtons->show();
    recalcLayout();
}

void MdiFrame::giveKeysToActiveView(MdiChild* child) {
    // The toolkit gives an activated child's keyboard to its first control
    // (a bar's list, which takes Ctrl+letter as a search): the keys belong
    // to the view, where every accelerator of the menus works.
    if (!child || child != m_->active || !child->isCreated()) return;
    View* view = child->activeView();
    if (!view || !view->isCreated() || !view->widget() || !view->widget()->isVisible()) return;
    QWidget* has = QApplication::focusWidget();

    if (has && view->widget()->isAncestorOf(has)) return;
    view->setFocus();
}

void MdiFrame::mdiMaximize(MdiChild* child) {
    if (child) child->maximize();
}

void MdiFrame::mdiRestore(MdiChild* child) {
    if (child) child->restore();
}

void MdiFrame::mdiCascade() {
    if (m_->area) cascadeChildren();
}

void MdiFrame::cascadeChildren() {
    // The children not minimised, the active one last (on top): each one
    // title bar lower and to the right of the one before, all of the same
    // size, as large as the offsets leave of the area.
    std::vector<MdiChild*> order;
    for (MdiChild* c : m_->children)
        if (c != m_->active) order.push_back(c);
    if (m_->active) order.push_back(m_->active);
    std::vector<QMdiSubWindow*> subs;
    for (MdiChild* c : order) {
        auto* sub = qobject_cast<QMdiSubWindow*>(c->impl().outer);
        if (!sub || sub->isMinimized() || sub->isHidden()) continue;
        if (c->isMaximized()) c->restore();
        subs.push_back(sub);
    }
    if (subs.empty()) return;
    const QSize area = m_->area->viewport()->size();
    const int step = std::max(1, subs.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, subs.front()));
    const int n = int(subs.size());
    const QSize each(std::max(area.width() - (n - 1) * step, area.width() / 2),
                     std::max(area.height() - (n - 1) * step, area.height() / 2));
    for (int i = 0; i < n; ++i) {
        const int offset = std::min(i * step, std::min(area.width() - each.width(), area.height() - each.height()));
        subs[std::size_t(i)]->setGeometry(QRect(QPoint(offset, offset), each));
        subs[std::size_t(i)]->raise();
    }
    if (m_->active) giveKeysToActiveView(m_->active);
}

void MdiFrame::mdiTile(bool) {
    if (m_->area) m_->area->tileSubWindows();
}

FrameWindow* MdiFrame::activeFrame() { return m_->active ? static_cast<FrameWindow*>(m_->active) : this; }

View* MdiFrame::activeView() const { return m_->active ? m_->active->activeView() : FrameWindow::activeView(); }

bool MdiFrame::routeCommand(u32 id, CmdUI* ui) {
    // The active child routes through its view, its document and itself.
    if (MdiChild* c = m_->active) {
        if (View* v = c->activeView())
            if (v->routeCommand(id, ui)) return true;
        if (c->handleOwnCommand(id, ui)) return true;
    } else if (View* v = FrameWindow::activeView()) {
        if (v->routeCommand(id, ui)) return true;
    }
    if (handleOwnCommand(id, ui)) return true;
    if (Application* app = Application::instance()) return app->routeCommand(id, ui);
    return false;
}

MdiChild::MdiChild() = default;
MdiChild::~MdiChild() = default;

bool MdiChild::createChild(MdiFrame* frame, const std::string& title, const Rect& rect0, bool visible) {
    if (!frame || !frame->isCreated()) return false;
    frame_ = frame;
    QWidget* viewport = frame->childContainer();
    (void)viewport;
    Rect rect = rect0;
    if (rect.isEmpty()) {
        const Rect area = frame->mdiClientRect();
        const int step = 24 * (frame->m_->cascade++ % 8);
        rect = Rect(step, step, step + std::max(200, area.width() * 3 / 4), step + std::max(150, area.height() * 3 / 4));
    }
    impl().wrap = [frame](HostWidget* w) {
        QMdiSubWindow* sub = frame->m_->area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        w->owner->impl().outer = sub;
        new WrapperMoves(sub, w);
        // The toolkit maximises and restores the child by itself too (its
        // caption's buttons, its system menu, another child activated).
        new EventHook(sub, [client = QPointer<HostWidget>(w), sub](QEvent* e) {
            auto* child = client ? dynamic_cast<MdiChild*>(client->owner) : nullptr;
            if (e->type() != QEvent::WindowStateChange || !child || child->maximized_) return;
            const auto was = static_cast<QWindowStateChangeEvent*>(e)->oldState();
            if (!(was & Qt::WindowMaximized) && (sub->windowState() & Qt::WindowMaximized))
                child->normalPlacement_ = child->windowRect();
        });
        // The client moves inside its wrapper when the caption comes or
        // goes (maximised, restored): what lies on it at fixed places on
        // the screen (a live picture) follows as after a move.
        new EventHook(w, [client = QPointer<HostWidget>(w)](QEvent* e) {
            auto* child = client ? dynamic_cast<MdiChild*>(client->owner) : nullptr;
            if (e->type() == QEvent::Move && child && child->isCreated())
                child->onMove(child->windowRect().left, child->windowRect().top);
        });
        // Followed once the toolkit has finished its own change (and placed
        // the wrapper as it wants).
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, w, [w] {
            // The window may have gone meanwhile: its widget then has no owner.
            if (auto* child = dynamic_cast<MdiChild*>(w->owner)) child->followToolkitState();
        }, Qt::QueuedConnection);
    };
    frame->m_->children.push_back(this);
    if (!create(frame, rect, ws::Child)) {
        auto& ch = frame->m_->children;
        ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
        return false;
    }
    impl().textChanged = [this] {
        if (frame_ && frame_->activeChild() == this) frame_->updateFrameTitle();
    };
    setUpSystemMenu();
    setText(title);
    impl().outer->setWindowTitle(QString::fromStdString(text()));
    // The wrapper shows its own icon (or the program's), never the toolkit's.
    if (!icon() || !setIcon(icon()))
        if (Application* app = Application::instance()) setIcon(app->programIcon());
    if (!visible) return true;
    show(true);
    frame->mdiActivate(this);
    return true;
}

void MdiChild::setUpSystemMenu() {
    QMdiSubWindow* sub = wrapperOf(this);
    QMenu* menu = sub ? sub->systemMenu() : nullptr;
    if (!menu) return;
    // The window keys are the frame's (Ctrl+F4, Ctrl+F6): the toolkit's
    // own close key goes, and so does staying on top, which a child of
    // the frame has no use for.
    const QString close = QMdiSubWindow::tr("&Close"), onTop = QMdiSubWindow::tr("Stay on &Top");
    for (QAction* a : menu->actions()) {
        if (a->text() == onTop) {
            menu->removeAction(a);
        } else if (a->text() == close) {
            a->setShortcuts({});
            a->setText(close + QStringLiteral("\tCtrl+F4"));
        }
    }
    menu->addSeparator();
    QAction* next = menu->addAction(QStringLiteral("Nex&t\tCtrl+F6"));
    QObject::connect(next, &QAction::triggered, sub, [this] {
        if (frame_) frame_->post(kMdiKey, kNextChild, ModalCount::now());
    });
}

std::string MdiChild::documentTitle() const {
    const Document* doc = activeDocument();
    std::string title = doc ? doc->title() : std::string();
    if (windowNumber_ > 0) title += ":" + std::to_string(windowNumber_);
    return title;
}

MdiFrame* MdiChild::mdiFrame() const { return frame_; }

void MdiChild::activate() {
    if (frame_) frame_->mdiActivate(this);
}

void MdiChild::maximize() {
    if (!wrapperOf(this)) {
        maximized_ = true;
        return;
    }
    if (!maximized_) normalPlacement_ = windowRect();
    enterMaximized();
}

void MdiChild::enterMaximized() {
    QMdiSubWindow* sub = wrapperOf(this);
    maximized_ = true;
    // Maximised, the child has neither caption nor border: its client area
    // is the whole MDI client area (and follows it when the frame changes);
    // its icon and buttons go to the frame's menu bar.
    following_ = true;
    sub->setWindowFlags(sub->windowFlags() | Qt::FramelessWindowHint);
    sub->showMaximized();
    following_ = false;
    if (sub->layout()) sub->layout()->activate();
    impl().adoptQtGeometry(impl().widget->geometry());
    // The caption went: the client moved inside its wrapper.
    onMove(windowRect().left, windowRect().top);
    if (!frame_) return;
    if (frame_->activeChild() != this) frame_->mdiActivate(this);
    frame_->updateMaximizedControls();
    frame_->updateFrameTitle();
}

void MdiChild::restore() {
    if (!wrapperOf(this) || !maximized_) {
        maximized_ = false;
        return;
    }
    leaveMaximized();
}

void MdiChild::leaveMaximized() {
    QMdiSubWindow* sub = wrapperOf(this);
    maximized_ = false;
    following_ = true;
    sub->setWindowFlags(sub->windowFlags() & ~Qt::FramelessWindowHint);
    sub->showNormal();
    following_ = false;
    if (sub->layout()) sub->layout()->activate();
    impl().adoptQtGeometry(impl().widget->geometry());
    // Back to the placement it had before (the rectangle is the wrapper's).
    const Rect inner = normalPlacement_;
    const QRect outer = sub->geometry();
    const QRect client = impl().widget->geometry();
    const int extraW = outer.width() - client.width(), extraH = outer.height() - client.height();
    setWindowPos(Rect(inner.left, inner.top, inner.right + extraW, inner.bottom + extraH));
    // The caption came back: the client moved inside its wrapper.
    onMove(windowRect().left, windowRect().top);
    if (!frame_) return;
    frame_->updateMaximizedControls();
    frame_->updateFrameTitle();
}

void MdiChild::followToolkitState() {
    QMdiSubWindow* sub = wrapperOf(this);
    if (following_ || !sub) return;
    const Qt::WindowStates state = sub->windowState();
    if ((state & Qt::WindowMaximized) && !maximized_) {
        enterMaximized();
    } else if (!(state & Qt::WindowMaximized) && maximized_) {
        leaveMaximized();
        if (state & Qt::WindowMinimized) {
            following_ = true;
            sub->showMinimized();
            following_ = false;
        }
    }
}

bool MdiChild::isMaximized() const { return maximized_; }

bool MdiChild::routeCommand(u32 id, CmdUI* ui) {
    if (View* v = activeView())
        if (v->routeCommand(id, ui)) return true;
    if (handleOwnCommand(id, ui)) return true;
    // On to the main frame's own table and the application.
    if (frame_) {
        if (frame_->handleOwnCommand(id, ui)) return true;
    }
    if (Application* app = Application::instance()) return app->routeCommand(id, ui);
    return false;
}

void MdiChild::onDestroy() {
    FrameWindow::onDestroy();
    impl().textChanged = nullptr;
    if (!frame_) return;
    auto& ch = frame_->m_->children;
    ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
    if (frame_->m_->active == this) {
        frame_->m_->active = nullptr;
        // The next one shown takes over, maximised if this one was.
        MdiChild* next = nullptr;
        for (MdiChild* c : ch)
            if (c->isCreated() && c->impl().visible) next = c;
        if (next) {
            frame_->mdiActivate(next);
            if (maximized_) next->maximize();
        }
        frame_->updateMaximizedControls();
        frame_->updateFrameTitle();
    }
}

} // namespace plat
