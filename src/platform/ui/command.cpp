#include "platform/ui/command.h"

#include "platform/ui/guard.h"
#include "platform/ui/help.h"
#include "platform/ui/window_p.h"

namespace plat {

CommandTarget::CommandTarget() = default;
CommandTarget::~CommandTarget() = default;

// Later entries win, so that a derived class replaces a handler of its base.
void CommandTarget::onCommand(u32 id, Handler handler) {
    addEntry({id, id, [h = std::move(handler)](u32) { h(); }, {}});
}

void CommandTarget::onCommandRange(u32 first, u32 last, RangeHandler handler) {
    addEntry({first, last, std::move(handler), {}});
}

void CommandTarget::onUpdateUi(u32 id, UpdateHandler handler) { addEntry({id, id, {}, std::move(handler)}); }

void CommandTarget::onUpdateUiRange(u32 first, u32 last, UpdateHandler handler) {
    addEntry({first, last, {}, std::move(handler)});
}

void CommandTarget::addEntry(Entry entry) {
    entries_.push_back(std::move(entry));
    answers_.clear();
}

const CommandTarget::Answer& CommandTarget::answerFor(u32 id) {
    const auto known = answers_.find(id);
    if (known != answers_.end()) return known->second;
    Answer a;
    for (int i = int(entries_.size()) - 1; i >= 0 && (a.update < 0 || a.command < 0); --i) {
        const Entry& e = entries_[std::size_t(i)];
        if (id < e.first || id > e.last) continue;
        if (a.update < 0 && e.update) a.update = i;
        if (a.command < 0 && e.command) a.command = i;
    }
    return answers_.emplace(id, a).first->second;
}

bool CommandTarget::hasOwnHandler(u32 id) const {
    for (const Entry& e : entries_)
        if (id >= e.first && id <= e.last) return true;
    return false;
}

std::vector<std::pair<u32, u32>> CommandTarget::commandRanges() const {
    std::vector<std::pair<u32, u32>> ranges;
    for (const Entry& e : entries_)
        if (e.command) ranges.emplace_back(e.first, e.last);
    return ranges;
}

bool CommandTarget::handleOwnCommand(u32 id, CmdUI* ui) {
    const Answer a = answerFor(id);
    if (ui) {
        // An update handler wins over the implicit enable of a command handler.
        if (a.update >= 0) {
            entries_[std::size_t(a.update)].update(*ui);
            ui->handled = true;
            return true;
        }
        if (a.command >= 0) {
            ui->enable(true);
            ui->handled = true;
            return true;
        }
        return false;
    }
    if (a.command < 0) return false;
    // Copy: the handler may change this target's tables.
    RangeHandler h = entries_[std::size_t(a.command)].command;
    h(id);
    return true;
}

bool CommandTarget::routeCommand(u32 id, CmdUI* ui) { return handleOwnCommand(id, ui); }

CmdUI queryCommand(CommandTarget& target, u32 id) {
    CmdUI ui(id);
    if (!target.routeCommand(id, &ui)) ui.enable(false);
    return ui;
}

bool executeCommand(CommandTarget& target, u32 id) {
    // Asked for help on it, the command is not run.
    if (contextHelpForCommand(id)) return true;
    // A handler's failure ends that command, never the program.
    bool executed = false;
    runGuarded([&] {
        if (!queryCommand(target, id).enabled()) return;
        executed = true;   // stays so when the handler fails
        executed = target.routeCommand(id, nullptr);
    });
    // Menus and bars show what the command changed at the next idle pass.
    if (executed) detail::noteActivity();
    return executed;
}

} // namespace plat
