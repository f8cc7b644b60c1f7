#pragma once
// Modal interactions: message boxes, file dialogs and context menus. Each
// goes through the layer so that a test can answer it: a ModalScript, while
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

namespace plat {

class Window;

// Message-box flags: one button set, one icon.
namespace mb {
constexpr u32 Ok = 0x00;
constexpr u32 OkCancel = 0x01;
constexpr u32 AbortRetryIgnore = 0x02;
constexpr u32 YesNoCancel = 0x03;
constexpr u32 YesNo = 0x04;
constexpr u32 RetryCancel = 0x05;
constexpr u32 ButtonMask = 0x0F;
constexpr u32 IconStop = 0x10;
constexpr u32 IconQuestion = 0x20;
constexpr u32 IconExclamation = 0x30;
constexpr u32 IconInformation = 0x40;
constexpr u32 IconMask = 0xF0;
constexpr u32 DefButton2 = 0x100;
constexpr u32 TaskModal = 0x2000;
} // namespace mb

// Answers of message boxes and dialogs.
namespace id {
constexpr int Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
} // namespace id

// The caption of message boxes: the application title unless one is set.
void setMessageBoxCaption(const std::string& caption);
int messageBox(std::string_view text, u32 flags = mb::Ok | mb::IconExclamation);
// The string-table text of `stringId`.
int messageBoxId(int stringId, u32 flags = mb::Ok | mb::IconExclamation);
// Owner-relative form for windows.
int messageBox(Window* owner, std::string_view text, std::string_view caption, u32 flags);

struct FileDialogRequest {
    bool open = true;
    std::string title;             // empty: "Open" / "Save As"
    std::string initialName;       // file name or path shown at first
    std::string initialDir;
    // Filters as pairs of text and patterns, separated by '|' and ended by
    // "||": "Area Scan Files (*.arz)|*.arz|All Files (*.*)|*.*||".
    std::string filter;
    int filterIndex = 1;           // 1-based
    std::string defaultExt;        // without the dot; appended when the name has none
    bool overwritePrompt = true;   // save: ask before replacing an existing file
    bool fileMustExist = true;     // open: the file must exist
    bool hideReadOnly = true;
};
// The chosen path (the default extension added), or nothing when cancelled.
std::optional<std::string> fileDialog(const FileDialogRequest& request);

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
    // The next file dialog gets `path` (nothing: cancelled).
    ModalScript& answerFile(std::optional<std::string> path);
    // The next context menu chooses `command` (0: dismissed).
    ModalScript& answerMenu(u32 command);
    // The next modal dialog with template `dialogId` (0: any) runs `answer`
    // (which may fill the dialog) and ends with its result.
    ModalScript& answerDialog(int dialogId, std::function<int(Window& dialog)> answer);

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
} // namespace detail

// Clipboard text (UTF-8).
bool setClipboardText(const std::string& text);
std::string clipboardText();

// The wait cursor while the object lives; nests.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    static int depth();
};

} // namespace plat
