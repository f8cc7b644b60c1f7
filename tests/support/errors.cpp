/*
 * Turns a thrown plat::ErrorId into its id; exceptions of other types pass through.
 */
#include "support/errors.h"

#include "platform/base/error.h"

int errorOf(const std::function<void()>& f, int whenNothingThrown) {
    try {
        f();
    } catch (const plat::ErrorId& e) {
        return e.id();
    }
    return whenNothingThrown;
}
