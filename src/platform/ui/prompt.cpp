/*
 * Splits a command's string into prompt and tip, and finds the status bar that shows the prompt.
 * The search climbs from a window through its parents and falls back to the application's main
 * window.
 */
#include "platform/ui/prompt.h"

#include "platform/base/text.h"
#include "platform/ui/application.h"
#include "platform/ui/bar.h"

namespace plat {

namespace {

std::string commandText(u32 command) {
    return command != 0 && hasString(int(command)) ? loadString(int(command)) : std::string();
}

StatusBar* statusBarOf(Window* w) {
    auto* frame = dynamic_cast<FrameWindow*>(w);
    if (!frame) return nullptr;
    for (ControlBar* b : barsOf(*frame))
        if (auto* s = dynamic_cast<StatusBar*>(b)) return s;
    return nullptr;
}

bool hasMessagePane(const StatusBar& bar) { return bar.paneCount() > 0 && bar.pane(0).id == 0; }

} // namespace

std::string commandPrompt(u32 command) {
    const std::string text = commandText(command);
    // Without a line break find gives npos, and substr then takes the whole text.
    return text.substr(0, text.find('\n'));
}

std::string commandTip(u32 command) {
    const std::string text = commandText(command);
    const std::size_t brk = text.find('\n');
    return brk == std::string::npos ? std::string() : text.substr(brk + 1);
}

StatusBar* promptBar(Window* near) {
    // The search starts at the window itself; a null one goes straight to the main window.
    for (Window* w = near; w; w = w->parent())
        if (StatusBar* s = statusBarOf(w)) return s;
    Application* app = Application::instance();
    return app ? statusBarOf(app->mainWindow()) : nullptr;
}

void showCommandPrompt(Window* near, u32 command) {
    StatusBar* bar = promptBar(near);
    // A bar whose first pane has another id keeps its text untouched.
    if (!bar || !bar->isCreated() || !hasMessagePane(*bar)) return;
    const std::string prompt = commandPrompt(command);
    bar->setPaneText(0, prompt.empty() ? loadString(kIdleMessageId) : prompt);
}

} // namespace plat
