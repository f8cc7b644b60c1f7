#pragma once
// Fly-by help: a command's string-table text is "prompt\ntip". The prompt
// shows in the message pane of the status bar (the first pane, with id 0)
// while the command's menu item or tool-bar button is highlighted or under
// the pointer; the message pane shows the idle text otherwise. The tip is
// the tool-bar button's tool tip.
#include <string>

#include "platform/base/types.h"

namespace plat {

class Window;
class StatusBar;

// The string of the message pane while nothing is highlighted.
constexpr int kIdleMessageId = 0xE001;

// The part of the command's text before the line break (all of it when
// there is none); empty when the table has no text for it.
std::string commandPrompt(u32 command);
// The part after the line break; empty when there is none.
std::string commandTip(u32 command);

// The status bar that shows prompts for `near`: that of the nearest frame
// around it that has one, else that of the application's main window.
StatusBar* promptBar(Window* near);
// Shows the prompt of `command` (the idle text for 0 or a command without a
// prompt) in the message pane of `near`'s status bar.
void showCommandPrompt(Window* near, u32 command);

} // namespace plat
