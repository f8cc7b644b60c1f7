#include "platform/base/ui_services.h"

#include "platform/base/text.h"

namespace plat {

namespace {

// Plain values, set before any dynamic initialisation: the UI layer may
// install its services from a static initialiser of its own.
constinit UiServices* gServices = nullptr;
constinit int gWaitDepth = 0;
constinit bool gQuit = false;
constinit int gQuitCode = 0;

} // namespace

int closeBoxResult(u32 flags) {
    switch (flags & mb::ButtonMask) {
    case mb::Ok: return id::Ok;
    case mb::YesNo: return id::No;
    case mb::AbortRetryIgnore: return id::Abort;
    default: return id::Cancel;
    }
}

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

std::optional<std::string> fileDialog(const FileDialogRequest& request) {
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
    gQuit = true;
    gQuitCode = code;
    if (gServices) gServices->quitRequested();
}

void clearQuit() {
    gQuit = false;
    gQuitCode = 0;
}

} // namespace plat
