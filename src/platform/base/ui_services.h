#pragma once
// What code without a display needs of the user interface: message boxes,
// file dialogs, the text clipboard, the wait cursor and the request to end
// the program. The
// functions below are the layer's one way to reach them. They go to the
// services the UI layer installs (platform/ui does so when the program
// starts), where tests answer them with a ModalScript
// (platform/ui/modal.h). Without installed services nothing is shown: a
// message box gives the answer of its close box, a file dialog is
// cancelled, the clipboard holds nothing, the wait cursor is only counted.
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace plat {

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

// The answer a box gives when it is closed without a choice: OK for an OK
// box, No for Yes/No, Abort for Abort/Retry/Ignore, else Cancel.
int closeBoxResult(u32 flags);

struct FileDialogRequest {
    bool open = true;
    std::string title;             // empty: "Open" / "Save As"
    std::string initialName;       // file name or path shown at first
    std::string initialDir;
    // Filters as pairs of text and patterns, separated by '|' and ended by
    // "||": "Area Scan Files (*.arz)|*.arz|All Files (*.*)|*.*||".
    std::string filter;
    int filterIndex = 1;           // 1-based
    // Without the dot. When set, a name without extension gets the extension
    // of the filter the user ended on (its first pattern, when that names
    // one), else this one.
    std::string defaultExt;
    bool overwritePrompt = true;   // save: ask before replacing an existing file
    bool fileMustExist = true;     // open: the file must exist
    bool hideReadOnly = true;
    // A read-only file (readOnlyFile) is not returned: the dialog says so
    // and stays open for another name.
    bool noReadOnlyReturn = false;
};

// An existing file that may not be written: no write permission for anyone
// (the file's read-only mark, which holds for every user), or none for this
// user. A file that does not exist is not read-only.
bool readOnlyFile(const std::string& path);

// What the user chose: the path (the default extension added) and the
// 1-based index of the filter the dialog ended on.
struct FileDialogChoice {
    std::string path;
    int filterIndex = 1;
};

// The extension (without the dot) of the first pattern of filter `index`
// (1-based) of `filter`; empty when that pattern has a wildcard in its
// extension ("*.*") or there is no such filter.
std::string filterExtension(const std::string& filter, int index);

// The interface the UI layer implements.
class UiServices {
public:
    virtual ~UiServices() = default;
    // `stringId` is the string-table id of `text`, 0 for a text of its own.
    virtual int messageBox(int stringId, std::string_view text, u32 flags) = 0;
    virtual std::optional<FileDialogChoice> fileDialog(const FileDialogRequest& request) = 0;
    virtual bool setClipboardText(const std::string& text) = 0;
    virtual std::string clipboardText() = 0;
    // Called when the first wait cursor comes and when the last one goes.
    virtual void setWaitCursor(bool on) = 0;
    // Called after a quit was requested, so that a waiting loop wakes up.
    virtual void quitRequested() = 0;
};

// Installs the services (nullptr: none) and returns the previous ones. The
// services must outlive their installation.
UiServices* installUiServices(UiServices* services);
UiServices* uiServices();

int messageBox(std::string_view text, u32 flags = mb::Ok | mb::IconExclamation);
// The string-table text of `stringId`.
int messageBoxId(int stringId, u32 flags = mb::Ok | mb::IconExclamation);

// The chosen path (the default extension added), or nothing when cancelled.
std::optional<std::string> fileDialog(const FileDialogRequest& request);
// The same, with the filter the user chose.
std::optional<FileDialogChoice> chooseFile(const FileDialogRequest& request);

// Clipboard text (UTF-8). False when the clipboard cannot be written.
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

// The request to end the program: the message loop stops once it sees it.
bool quitRequested();
int quitCode();
void requestQuit(int code);
void clearQuit();

} // namespace plat
