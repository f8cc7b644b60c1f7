#pragma once
// Menus: built from resource data, changed at run time (items added,
// removed, checked, enabled), popups found by their first command id, and
// shown as the frame's menu bar or as a context menu. Before a popup opens,
// the update handlers of its items run along the owner's command route.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/types.h"

class QMenu;
class QMenuBar;

namespace plat {

class CommandTarget;
class Window;

// Resource data of a menu: an item with `items` is a popup; an item with
// neither text nor id is a separator.
struct MenuDef {
    std::string text;
    u32 id = 0;
    std::vector<MenuDef> items;
    static MenuDef separator() { return {}; }
};

class Menu {
public:
    struct Item {
        std::string text;
        u32 id = 0;
        bool separator = false;
        bool enabled = true;
        int check = 0;
        bool radio = false;
        std::unique_ptr<Menu> popup;
    };

    Menu();
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    static std::unique_ptr<Menu> fromDefinition(const std::vector<MenuDef>& items);

    int itemCount() const;
    const Item& item(int pos) const;
    u32 itemId(int pos) const;           // 0 for separators and popups
    Menu* subMenu(int pos) const;        // null when the item is no popup
    int findItem(u32 id) const;          // position in this menu, -1 when absent
    // The popup (anywhere below this menu) whose first item has command `id`.
    Menu* findPopupByFirstCommand(u32 id);

    void appendItem(const std::string& text, u32 id);
    void appendSeparator();
    void appendPopup(const std::string& text, std::unique_ptr<Menu> popup);
    void insertItem(int pos, const std::string& text, u32 id);
    bool removeAt(int pos);
    bool removeItem(u32 id);             // by command id, in this menu and below
    void removeAll();
    bool checkItem(u32 id, bool checked = true);
    bool enableItem(u32 id, bool enabled = true);
    bool setItemText(u32 id, const std::string& text);
    int checkState(u32 id) const;        // -1 when absent
    bool isItemEnabled(u32 id) const;

    // Runs the update handlers of every item (popups included) along
    // `target`'s route; items nobody answers are disabled.
    void updateCommandUi(CommandTarget& target);
    // True when an item changed since the Qt side was last built.
    bool needsRebuild() const;

    // Shows the menu as a context menu at `screen` for `owner` and returns
    // the chosen command (0: none). The command is posted to the owner
    // (msg::Command) and runs from the loop along its route, once the handler
    // that opened the menu has returned.
    u32 trackPopup(Window& owner, Point screen);

    // The Qt side (built on demand, kept current). A chosen item posts its
    // command to `target` (msg::Command), so that it runs from the loop once
    // the toolkit's menu handler has returned.
    QMenu* qtMenu();
    void fillMenuBar(QMenuBar* bar, Window* target);

    struct Impl;

private:
    u32 execAt(Window& owner, Point screen);
    Item* find(u32 id);
    const Item* find(u32 id) const;
    void changed();
    std::vector<Item> items_;
    std::unique_ptr<Impl> d_;
};

} // namespace plat
