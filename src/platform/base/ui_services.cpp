/*
 * Forwards message boxes, file dialogs, clipboard access and the wait cursor to the installed
 * services object. Without one, each call falls back to a result that needs no user, such as the
 * close-box answer or an empty optional. The services pointer, wait depth and quit state are plain
 * file-level variables without locking. A quit request stays recorded until clearQuit().
 */
#include "platform/base/ui_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/text.h"

namespace plat {

namespace {

// Plain values, set before any dynamic initialisation: the UI layer may
// install its services from a static initialiser of its own.
constinit UiServices* gServices = nullptr;
// Number of live WaitCursor objects; the services are told only when it leaves or returns to 0, so
// nested ones cause no flicker.
constinit int gWaitDepth = 0;
constinit bool gQuit = false;
constinit int gQuitCode = 0;

} // namespace

// Also the answer of both message box functions when no services are installed. A Yes/No box has
// no Cancel button, so it yields No.
int closeBoxResult(u32 flags) {
    switch (flags & mb::ButtonMask) {
    case mb::Ok: return id::Ok;
    case mb::YesNo: return id::No;
    case mb::AbortRetryIgnore: return id::Abort;
    default: return id::Cancel;
    }
}

bool readOnlyFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // Both tests are needed: access() can succeed for the superuser on a file without write bits,
    // and a file with write bits may still not be writable by this user.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// Returns the previous pointer so that a caller can put it back; neither object is deleted here.
UiServices* installUiServices(UiServices* services) {
    UiServices* previous = gServices;
    gServices = services;
    return previous;
}

UiServices* uiServices() { return gServices; }

int messageBox(std::string_view text, u32 flags) {
    return gServices ? gServices->messageBox(0, text, flags) : closeBoxResult(flags);
}

int messageBoxId(int stringId, u32 flags) {
    return gServices ? gServices->messageBox(stringId, loadString(stringId), flags) : closeBoxResult(flags);
}

std::string filterExtension(const std::string& filter, int index) {
    if (index < 1) return {};
    // Text and patterns alternate between '|'; filter `index` has its
    // patterns in field 2 * index - 1.
    std::size_t begin = 0;
    // Skips 2 * index - 1 separators: in "Text|*.txt|Data|*.dat;*.bin" filter 2 skips three and
    // stops at "*.dat", whose extension is "dat".
    for (int field = 0; field < 2 * index - 1; ++field) {
        begin = filter.find('|', begin);
        if (begin == std::string::npos) return {};
        ++begin;
    }
    const std::size_t end = filter.find_first_of("|;", begin);
    const std::string pattern = filter.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // The last dot counts, so "*.tar.gz" gives "gz".
    const std::size_t dot = pattern.rfind('.');
    if (dot == std::string::npos) return {};
    const std::string ext = pattern.substr(dot + 1);
    // A wildcard is no usable extension, so "*.*" gives an empty result.
    if (ext.empty() || ext.find_first_of("*?") != std::string::npos) return {};
    return ext;
}

std::optional<std::string> fileDialog(const FileDialogRequest& request) {
    std::optional<FileDialogChoice> choice = chooseFile(request);
    if (!choice) return std::nullopt;
    return std::move(choice->path);
}

std::optional<FileDialogChoice> chooseFile(const FileDialogRequest& request) {
    if (!gServices) return std::nullopt;
    return gServices->fileDialog(request);
}

bool setClipboardText(const std::string& text) { return gServices && gServices->setClipboardText(text); }

std::string clipboardText() { return gServices ? gServices->clipboardText() : std::string(); }

WaitCursor::WaitCursor() {
    if (gWaitDepth++ == 0 && gServices) gServices->setWaitCursor(true);
}

WaitCursor::~WaitCursor() {
    if (--gWaitDepth == 0 && gServices) gServices->setWaitCursor(false);
}

int WaitCursor::depth() { return gWaitDepth; }

bool quitRequested() { return gQuit; }
int quitCode() { return gQuitCode; }

void requestQuit(int code) {
    // Flag and code are set before the services are notified, so their handler can already read
    // both.
    gQuit = true;
    gQuitCode = code;
    if (gServices) gServices->quitRequested();
}

void clearQuit() {
    gQuit = false;
    gQuitCode = 0;
}

} // namespace plat
