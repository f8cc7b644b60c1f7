/*
 * Sorts the exception in flight by its type and shows a matching message box, with built-in
 * English text where the string resource is absent.
 */
#include "platform/ui/guard.h"

#include <exception>
#include <string>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/ui_services.h"

namespace plat {

namespace {

std::string unexpectedText(const std::string& what) {
    if (hasString(IDS_UNEXPECTED_ERROR)) return formatMessageId(IDS_UNEXPECTED_ERROR, {what});
    return "An unexpected error occurred:\n" + what;
}

void show() {
    try {
        // Rethrows the exception the caller is handling; with none in flight this ends in
        // std::terminate.
        throw;
    } catch (const ErrorId& e) {
        if (!e.isSilent()) messageBoxId(e.id(), mb::Ok | mb::IconExclamation);
    } catch (const std::bad_alloc&) {
        // This handler must precede std::exception, its base class, which would otherwise take it.
        if (hasString(IDS_OUT_OF_MEMORY)) messageBoxId(IDS_OUT_OF_MEMORY, mb::Ok | mb::IconStop);
        else messageBox("Out of memory.", mb::Ok | mb::IconStop);
    } catch (const std::exception& e) {
        messageBox(unexpectedText(e.what()), mb::Ok | mb::IconStop);
    } catch (...) {
        messageBox(unexpectedText("unknown exception"), mb::Ok | mb::IconStop);
    }
}

} // namespace

void showEscapedException() noexcept {
    try {
        // An exception leaving this noexcept function would terminate the program.
        show();
    } catch (...) {
        // Showing failed as well (no memory left for the box): nothing more to do.
    }
}

} // namespace plat
