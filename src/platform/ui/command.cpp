#include "platform/ui/command.h"

#include "platform/ui/help.h"

namespace plat {

CommandTarget::CommandTarget() = default;
CommandTarget::~CommandTarget() = default;

// Later entries win, so that a derived class replaces a handler of its base.
void CommandTarget::onCommand(u32 id, Handler handler) {
    entries_.push_back({id, id, [h = std::move(handler)](u32) { h(); }, {}});
}

void CommandTarget::onCommandRange(u32 first, u32 last, RangeHandler handler) {
    entries_.push_back({first, last, std::move(handler), {}});
}

void CommandTarget::onUpdateUi(u32 id, UpdateHandler handler) { entries_.push_back({id, id, {}, std::move(handler)}); }

void CommandTarget::onUpdateUiRange(u32 first, u32 last, UpdateHandler handler) {
    entries_.push_back({first, last, {}, std::move(handler)});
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
    if (ui) {
        // An update handler wins over the implicit enable of a command handler.
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            const Entry& e = *it;
            if (id >= e.first && id <= e.last && e.update) {
                e.update(*ui);
                ui->handled = true;
                return true;
            }
        }
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            const Entry& e = *it;
            if (id >= e.first && id <= e.last && e.command) {
                ui->enable(true);
                ui->handled = true;
                return true;
            }
        }
        return false;
    }
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const Entry& e = *it;
        if (id >= e.first && id <= e.last && e.command) {
            // Copy: the handler may change this target's tables.
            RangeHandler h = e.command;
            h(id);
            return true;
        }
    }
    return false;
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
    CmdUI ui = queryCommand(target, id);
    if (!ui.enabled()) return false;
    return target.routeCommand(id, nullptr);
}

} // namespace plat
