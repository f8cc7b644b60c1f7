#pragma once
// Modal interactions: message boxes, file dialogs and context menus. Each
// goes through the layer so that a test can answer it; the UI layer installs
// itself as the services of platform/base/ui_services.h, so that code
// without a display is answered the same way. A ModalScript, while
// it exists, answers the interactions in the order they were scripted,
// records what was asked, and reports one it did not expect. Without a
// script the real dialog is shown. Message boxes work before any window
// exists.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "platform/base/ui_services.h"

namespace plat {

class Window;

// The caption of message boxes: the application title unless one is set.
void setMessageBoxCaption(const std::string& caption);
// Owner-relative form for windows (the forms without an owner, the file
// dialog, the clipboard and the wait cursor are in
// platform/base/ui_services.h).
int messageBox(Window* owner, std::string_view text, std::string_view caption, u32 flags);

// Where a file dialog starts when its request names no folder: the folder
// `remembered` gives (the program's last used one) while that folder
// exists, else the user's documents folder. Nothing else of the program
// depends on the process's current folder.
void setRememberedFolder(std::function<std::string()> remembered);
std::string fileDialogStartFolder();

// A context menu: the chosen command, 0 when none.
struct MenuChoiceRequest {
    std::vector<std::pair<u32, std::string>> items;   // enabled commands offered
};

class ModalScript {
public:
    enum class Kind { MessageBox, FileDialog, Menu, Dialog };
    struct Asked {
        Kind kind;
        int stringId = 0;          // message box by id (0: by text)
        std::string text;          // message text, or the dialog's title
        u32 flags = 0;
        FileDialogRequest file;
        int dialogId = 0;
    };

    // Installs the script; the newest script answers. Removed on destruction.
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The next message box is answered with `result`; `expectId` (when not 0)
    // is the string id it must show.
    ModalScript& answerMessage(int result, int expectId = 0);
    // The next file dialog gets `path` (nothing: cancelled) with filter
    // `filterIndex` (1-based) chosen; 0 keeps the one it opened with.
    ModalScript& answerFile(std::optional<std::string> path, int filterIndex = 0);
    // The next context menu chooses `command` (0: dismissed).
    ModalScript& answerMenu(u32 command);
    // The next modal dialog with template `dialogId` (0: any) runs `answer`
    // (which may fill the dialog) and ends with its result.
    ModalScript& answerDialog(int dialogId, std::function<int(Window& dialog)> answer);
    // The next modal dialog with template `dialogId` runs as it does without
    // a script, on its real widgets (which the test drives itself), while the
    // script answers the message boxes it shows.
    ModalScript& showDialog(int dialogId);

    const std::vector<Asked>& asked() const;
    // Interactions that found no matching answer (each also went to the
    // failure handler), and answers never used.
    const std::vector<std::string>& unexpected() const;
    std::size_t pending() const;
    bool ok() const { return unexpected().empty() && pending() == 0; }

    // Where unexpected interactions are reported at once (tests install
    // their failure macro); default: only recorded.
    static void setFailureHandler(std::function<void(const std::string&)> handler);

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

namespace detail {
// For the dialog layer: asks the current script to run a modal dialog.
// Nothing when no script is installed (the real dialog then runs).
std::optional<int> scriptedDialog(int dialogId, Window& dialog);
std::optional<u32> scriptedMenu(const MenuChoiceRequest& request);
// Makes this layer the installed UI services (done when the program starts,
// by the first GUI call and by every ModalScript).
void installQtUiServices();
} // namespace detail

} // namespace plat
