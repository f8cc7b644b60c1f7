#include "platform/ui/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "platform/ui/command.h"
#include "platform/ui/loop.h"
#include "platform/ui/loopwatch.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompt.h"
#include "platform/ui/window.h"
#include "platform/ui/window_p.h"

namespace plat {

struct Menu::Impl {
    QMenu* qmenu = nullptr;
    bool dirty = true;
    // The windows by handle: one that goes while the menu is open (from a
    // timer or a message its loop delivers) is found no more.
    u64 target = 0;
    u64 promptNear = 0;   // whose status bar shows the items' prompts
    Menu* parent = nullptr;
    Window* targetWindow() const { return detail::windowFromHandle(target); }
    Window* promptWindow() const { return detail::windowFromHandle(promptNear); }
    ~Impl() { delete qmenu; }
};

namespace {

QString qtText(const std::string& text) {
    // '&' marks the mnemonic in both conventions; a tab separates the shortcut text.
    return QString::fromStdString(text);
}

// A chosen item's command waits in the queue until the menu's own key or mouse
// handler has returned: the command may destroy the frame and with it this menu.
void queueCommand(u64 target, u32 id) {
    if (Window* w = detail::windowFromHandle(target)) w->post(msg::Command, id, 0);
}

u64 handleOf(const Window* w) { return w && w->isCreated() ? w->impl().handle : 0; }

} // namespace

Menu::Menu() : d_(std::make_unique<Impl>()) {}
Menu::~Menu() = default;

std::unique_ptr<Menu> Menu::fromDefinition(const std::vector<MenuDef>& defs) {
    auto m = std::make_unique<Menu>();
    for (const MenuDef& d : defs) {
        if (!d.items.empty()) m->appendPopup(d.text, fromDefinition(d.items));
        else if (d.text.empty() && d.id == 0) m->appendSeparator();
        else m->appendItem(d.text, d.id);
    }
    return m;
}

int Menu::itemCount() const { return int(items_.size()); }
const Menu::Item& Menu::item(int pos) const { return items_.at(std::size_t(pos)); }
u32 Menu::itemId(int pos) const { return pos >= 0 && pos < itemCount() && !items_[pos].popup ? items_[pos].id : 0; }
Menu* Menu::subMenu(int pos) const { return pos >= 0 && pos < itemCount() ? items_[pos].popup.get() : nullptr; }

int Menu::findItem(u32 id) const {
    for (int i = 0; i < itemCount(); ++i)
        if (!items_[i].popup && !items_[i].separator && items_[i].id == id) return i;
    return -1;
}

Menu* Menu::findPopupByFirstCommand(u32 id) {
    for (Item& it : items_) {
        if (!it.popup) continue;
        Menu* p = it.popup.get();
        if (p->itemCount() > 0 && p->itemId(0) == id) return p;
        if (Menu* deeper = p->findPopupByFirstCommand(id)) return deeper;
    }
    return nullptr;
}

Menu::Item* Menu::find(u32 id) {
    for (Item& it : items_) {
        if (it.popup) {
            if (Item* i = it.popup->find(id)) return i;
        } else if (!it.separator && it.id == id) {
            return &it;
        }
    }
    return nullptr;
}

const Menu::Item* Menu::find(u32 id) const { return const_cast<Menu*>(this)->find(id); }

void Menu::changed() {
    for (Menu* m = this; m; m = m->d_->parent) m->d_->dirty = true;
}

void Menu::appendItem(const std::string& text, u32 id) { insertItem(itemCount(), text, id); }

void Menu::appendSeparator() {
    Item it;
    it.separator = true;
    items_.push_back(std::move(it));
    changed();
}

void Menu::appendPopup(const std::string& text, std::unique_ptr<Menu> popup) {
    Item it;
    it.text = text;
    popup->d_->parent = this;
    it.popup = std::move(popup);
    items_.push_back(std::move(it));
    changed();
}

void Menu::insertItem(int pos, const std::string& text, u32 id) {
    Item it;
    it.text = text;
    it.id = id;
    pos = std::clamp(pos, 0, itemCount());
    items_.insert(items_.begin() + pos, std::move(it));
    changed();
}

bool Menu::removeAt(int pos) {
    if (pos < 0 || pos >= itemCount()) return false;
    items_.erase(items_.begin() + pos);
    changed();
    return true;
}

bool Menu::removeItem(u32 id) {
    for (int i = 0; i < itemCount(); ++i) {
        Item& it = items_[i];
        if (it.popup) {
            if (it.popup->removeItem(id)) return true;
        } else if (!it.separator && it.id == id) {
            return removeAt(i);
        }
    }
    return false;
}

void Menu::removeAll() {
    items_.clear();
    changed();
}

bool Menu::checkItem(u32 id, bool checked) {
    Item* it = find(id);
    if (!it) return false;
    it->check = checked ? 1 : 0;
    it->radio = false;
    changed();
    return true;
}

bool Menu::enableItem(u32 id, bool enabled) {
    Item* it = find(id);
    if (!it) return false;
    it->enabled = enabled;
    changed();
    return true;
}

bool Menu::setItemText(u32 id, const std::string& text) {
    Item* it = find(id);
    if (!it) return false;
    it->text = text;
    changed();
    return true;
}

int Menu::checkState(u32 id) const {
    const Item* it = find(id);
    return it ? it->check : -1;
}

bool Menu::isItemEnabled(u32 id) const {
    const Item* it = find(id);
    return it && it->enabled;
}

void Menu::updateCommandUi(CommandTarget& target) {
    // Copy the ids first: an update handler may rebuild this menu.
    std::vector<u32> ids;
    std::vector<Menu*> popups;
    for (Item& it : items_) {
        if (it.popup) popups.push_back(it.popup.get());
        else if (!it.separator) ids.push_back(it.id);
    }
    for (u32 id : ids) {
        const CmdUI ui = queryCommand(target, id);
        Item* it = nullptr;
        for (Item& i : items_)
            if (!i.popup && !i.separator && i.id == id) it = &i;
        if (!it) continue;
        // Only a real change marks the menu for rebuilding: the update pass
        // runs at every idle moment.
        bool differs = it->enabled != ui.enabled();
        it->enabled = ui.enabled();
        if (ui.checkChanged()) {
            differs = differs || it->check != ui.check() || it->radio != ui.radio();
            it->check = ui.check();
            it->radio = ui.radio();
        }
        if (ui.textChanged()) {
            differs = differs || it->text != ui.text();
            it->text = ui.text();
        }
        if (differs) changed();
    }
    for (Menu* p : popups) {
        bool stillThere = false;
        for (Item& i : items_) stillThere = stillThere || i.popup.get() == p;
        if (stillThere) p->updateCommandUi(target);
    }
}

bool Menu::needsRebuild() const { return d_->dirty; }

QMenu* Menu::qtMenu() {
    ensureGuiApplication();
    if (!d_->qmenu) {
        d_->qmenu = new QMenu();
        QObject::connect(d_->qmenu, &QMenu::aboutToShow, [this] {
            if (Window* target = d_->targetWindow()) updateCommandUi(*target);
            qtMenu();
        });
        // Highlighting by pointer or keys shows the item's prompt; a closed
        // menu gives the message pane back to the idle text.
        QObject::connect(d_->qmenu, &QMenu::hovered, [this](QAction* a) {
            showCommandPrompt(d_->promptWindow(), a->data().toUInt());
        });
        QObject::connect(d_->qmenu, &QMenu::aboutToHide, [this] { showCommandPrompt(d_->promptWindow(), 0); });
    }
    if (!d_->dirty) return d_->qmenu;
    d_->dirty = false;
    QMenu* q = d_->qmenu;
    q->clear();
    for (Item& it : items_) {
        if (it.separator) {
            q->addSeparator();
        } else if (it.popup) {
            it.popup->d_->target = d_->target;
            it.popup->d_->promptNear = d_->promptNear;
            QMenu* sub = it.popup->qtMenu();
            sub->setTitle(qtText(it.text));
            q->addMenu(sub);
        } else {
            QAction* a = q->addAction(qtText(it.text));
            a->setEnabled(it.enabled);
            a->setCheckable(it.check != 0);
            a->setChecked(it.check != 0);
            a->setData(QVariant::fromValue(it.id));
            const u32 id = it.id;
            QObject::connect(a, &QAction::triggered, [this, id] { queueCommand(d_->target, id); });
        }
    }
    return q;
}

void Menu::fillMenuBar(QMenuBar* bar, Window* targetWindow) {
    const u64 target = handleOf(targetWindow);
    d_->target = target;
    d_->promptNear = target;
    bar->clear();
    for (Item& it : items_) {
        if (it.popup) {
            it.popup->d_->target = target;
            it.popup->d_->promptNear = d_->promptNear;
            QMenu* sub = it.popup->qtMenu();
            sub->setTitle(qtText(it.text));
            bar->addMenu(sub);
        } else if (!it.separator) {
            QAction* a = bar->addAction(qtText(it.text));
            const u32 id = it.id;
            QObject::connect(a, &QAction::triggered, [target, id] { queueCommand(target, id); });
        }
    }
    d_->dirty = false;
}

u32 Menu::trackPopup(Window& owner, Point screen) {
    updateCommandUi(owner);
    MenuChoiceRequest req;
    for (const Item& it : items_)
        if (!it.popup && !it.separator && it.enabled) req.items.push_back({it.id, it.text});
    // The menu's loop runs messages and timers: the owner, and this menu
    // with it, may go meanwhile.
    const u64 ownerHandle = owner.impl().handle;
    u32 chosen = 0;
    if (auto scripted = detail::scriptedMenu(req)) {
        chosen = *scripted;
    } else {
        chosen = execAt(owner, screen);
    }
    // Posted like a menu-bar choice: the handler that opened the menu returns
    // first, so the command may destroy the owner, its frame and this menu.
    if (chosen != 0)
        if (Window* w = detail::windowFromHandle(ownerHandle)) w->post(msg::Command, chosen, 0);
    return chosen;
}

u32 Menu::execAt(Window& owner, Point screen) {
    // The choice is posted by trackPopup, once: the items post nothing, and
    // a popup of the menu bar gets its own target back afterwards.
    const u64 target = d_->target;
    const u64 promptNear = d_->promptNear;
    d_->target = 0;
    d_->promptNear = handleOf(&owner);
    d_->dirty = true;
    QPointer<QMenu> q = qtMenu();
    // The owner gone closes the menu; a menu the owner held goes with it.
    detail::LoopWatch watch(&owner, [q] {
        if (q) q->close();
    });
    QAction* a = q->exec(QPoint(screen.x, screen.y));
    if (!q) return 0;
    if (watch.ended()) a = nullptr;
    u32 chosen = 0;
    if (a) {
        const int pos = q->actions().indexOf(a);
        if (pos >= 0 && pos < itemCount()) chosen = itemId(pos);
    }
    d_->target = target;
    d_->promptNear = promptNear;
    d_->dirty = true;
    return chosen;
}

} // namespace plat
