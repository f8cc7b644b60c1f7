#pragma once
// Commands: every menu item, toolbar button and accelerator carries a command
// id. A command target keeps its own table of command handlers and update
// handlers; routeCommand() passes an id along the targets that may handle it
// (a view, its document, its frame, the main frame, the application). An
// update handler fills a CmdUI (enabled, checked, radio, text); a command
// whose update handler disables it is not executed.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/types.h"

namespace plat {

class CmdUI {
public:
    explicit CmdUI(u32 id) : id_(id) {}
    virtual ~CmdUI() = default;

    u32 id() const { return id_; }
    virtual void enable(bool on = true) { enabled_ = on; enableChanged_ = true; }
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void setCheck(int state = 1) { check_ = state; radio_ = false; checkChanged_ = true; }
    virtual void setRadio(bool on = true) { check_ = on ? 1 : 0; radio_ = true; checkChanged_ = true; }
    virtual void setText(const std::string& text) { text_ = text; textChanged_ = true; }

    bool enabled() const { return enabled_; }
    int check() const { return check_; }
    bool radio() const { return radio_; }
    const std::string& text() const { return text_; }
    bool enableChanged() const { return enableChanged_; }
    bool checkChanged() const { return checkChanged_; }
    bool textChanged() const { return textChanged_; }

    // Set by the router when some target answered for the id (an update
    // handler ran, or a command handler exists and enabled it implicitly).
    bool handled = false;

private:
    u32 id_;
    bool enabled_ = true;
    int check_ = 0;
    bool radio_ = false;
    std::string text_;
    bool enableChanged_ = false;
    bool checkChanged_ = false;
    bool textChanged_ = false;
};

class CommandTarget {
public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(u32 id)>;
    using UpdateHandler = std::function<void(CmdUI&)>;

    CommandTarget();
    virtual ~CommandTarget();
    CommandTarget(const CommandTarget&) = delete;
    CommandTarget& operator=(const CommandTarget&) = delete;

    // With ui == nullptr: executes the command if this target (or one it
    // routes to) handles it; true when executed. With ui: runs the update
    // handler; a target that has only a command handler enables the item.
    // True when some target answered (ui->handled is then set too).
    virtual bool routeCommand(u32 id, CmdUI* ui);

    // Only this target's own tables.
    bool handleOwnCommand(u32 id, CmdUI* ui);
    bool hasOwnHandler(u32 id) const;
    // The id ranges (first, last) of this target's own command handlers.
    std::vector<std::pair<u32, u32>> commandRanges() const;

protected:
    void onCommand(u32 id, Handler handler);
    void onCommandRange(u32 first, u32 last, RangeHandler handler);
    void onUpdateUi(u32 id, UpdateHandler handler);
    void onUpdateUiRange(u32 first, u32 last, UpdateHandler handler);

private:
    struct Entry {
        u32 first, last;
        RangeHandler command;
        UpdateHandler update;
    };
    // The entries that answer one id: the last one with an update handler
    // and the last one with a command handler (-1: none).
    struct Answer {
        int update = -1, command = -1;
    };
    void addEntry(Entry entry);
    const Answer& answerFor(u32 id);

    std::vector<Entry> entries_;
    // Every idle pass asks for each item of the menus and bars: the answers
    // are found once per id and forgotten when an entry is added.
    std::unordered_map<u32, Answer> answers_;
};

// Runs the update handlers for `id` along `target`'s route and, unless they
// disable it, executes the command. An id that no target answers is refused
// as well (false). True when a handler executed it.
bool executeCommand(CommandTarget& target, u32 id);
// The state an update pass gives `id`: enabled when an update handler
// enables it or only a command handler exists, disabled when no target
// answers at all.
CmdUI queryCommand(CommandTarget& target, u32 id);

} // namespace plat
