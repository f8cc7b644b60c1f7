/*
 * Keeps one process-wide copy of the program's tables and forwards each look-up to the matching
 * function pointer. A pointer left null makes its look-up give nullptr, so a program may fill in
 * only some of them. install() replaces the whole set, including pointers that are null in the new
 * one.
 */
#include "platform/base/resources.h"

namespace plat::res {
namespace {

// A function-local static is constructed on first use, so install() also works from another file's
// static initialiser.
Tables& tables() {
    static Tables t;
    return t;
}

} // namespace

void install(const Tables& t) { tables() = t; }
const Tables& installed() { return tables(); }

const char* findString(int id) { return tables().string ? tables().string(id) : nullptr; }
const DialogDef* findDialog(int id) { return tables().dialog ? tables().dialog(id) : nullptr; }
const BitmapDef* findBitmap(int id) { return tables().bitmap ? tables().bitmap(id) : nullptr; }
const IconDef* findIcon(int id) { return tables().icon ? tables().icon(id) : nullptr; }
const char* toolPicture(unsigned command) { return tables().toolPicture ? tables().toolPicture(command) : nullptr; }
const char* svgPicture(std::string_view name) { return tables().svgPicture ? tables().svgPicture(name) : nullptr; }
const CursorPicture* cursorPicture(int id) { return tables().cursor ? tables().cursor(id) : nullptr; }
const char* helpSection(unsigned helpId) { return tables().helpSection ? tables().helpSection(helpId) : nullptr; }
int programIcon() { return tables().programIcon; }

// Letters are case-sensitive: 'r' and 'R' are two different reds.
std::optional<ColorRef> IconDef::colour(char letter) {
    switch (letter) {
    case 'k': return rgb(0, 0, 0);
    case 'n': return rgb(24, 40, 96);
    case 'w': return rgb(255, 255, 255);
    case 'g': return rgb(128, 128, 128);
    case 's': return rgb(200, 200, 200);
    case 'r': return rgb(220, 0, 0);
    case 'R': return rgb(255, 32, 32);
    case 'o': return rgb(255, 140, 0);
    case 'y': return rgb(255, 230, 0);
    case 'c': return rgb(0, 200, 220);
    default: return std::nullopt;
    }
}

} // namespace plat::res
