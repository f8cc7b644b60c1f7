#pragma once
// The program's help: its user guide, a Markdown file with its pictures
// beside it, shown in a help window of the program. A request names a help
// context: a window's (hid::Resource + the resource id of a frame or dialog)
// or a command's (hid::Command + the command id of a menu item or button).
// The frames' help commands end in the main frame's winHelp, which opens the
// guide at the section the resources give for the context (res::helpSection),
// or at its start.
//
// Help Topics (and Default Help) open the guide at its start; F1 opens it at
// the section of the active window; Using Help at the section on the help
// itself; Context Help (Shift+F1) changes the pointer, and the next click on a
// window, a tool button or a menu item opens the section of what was
// clicked (Escape or a right click leaves the mode).
#include <string>

#include "platform/base/types.h"

namespace plat {

class FrameWindow;
class Window;

namespace hid {
constexpr u32 Command = 0x10000;
constexpr u32 Resource = 0x20000;
} // namespace hid

enum class HelpCommand {
    Context,   // the section of a context
    Popup,     // the same, asked for a command or control
    Finder,    // the guide's start
};

// The guide; by default user-guide.md in <program directory>/../share/doc/tav.
void setHelpFile(const std::string& path);
std::string helpFile();

// Opens the help window (or brings it to the front) at the section headed
// `section`, at the start when it is empty or the guide has no such
// heading. False, with a message, when the guide cannot be read.
bool showHelp(const std::string& section = {});
// The help window's state (tests): open or not, the heading at its top
// ("" at the start).
bool isHelpOpen();
std::string helpSectionShown();
void closeHelp();

// The help context of a window and its children (0: none, the parent's counts).
void setHelpContext(Window& window, u32 helpId);
// The context of `window` or of its nearest ancestor that has one; 0 for none.
u32 helpContextOf(const Window* window);
// What a Help button of `window` asks for: the main frame's winHelp with the
// window's context, or, without a main frame, the guide at its section. The
// help window stays usable while a modal dialog runs.
void helpFor(const Window& window);

// Context-help mode: the next click answers `frame.winHelp` for what it hits.
void beginContextHelp(FrameWindow& frame);
bool inContextHelp();
void endContextHelp();
// In context-help mode a command chosen from a menu or a key gives its help
// instead of running (true: it was taken).
bool contextHelpForCommand(u32 command);

} // namespace plat
