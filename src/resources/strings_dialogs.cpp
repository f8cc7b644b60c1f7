// Texts of the dialog framework (data exchange and validation, errors that
// escaped a handler) and of the About box.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {114, " %lu KB"},
    {115, " %lu KB Free on %c:"},
    {116, "Unavailable"},
    // Progress window texts; a leading line feed puts the text on the second line.
    {6222, "\nCalculating frequency bands"},
    {6239, "Conversion into new format. Please Note:\n- A new file is being created.\n- You may delete the original file."},
    {33051, "\nCreating Universal File"},
    {0xF120, "Please enter an integer."},
    {0xF121, "Please enter a number."},
    {0xF122, "Please enter an integer between %1 and %2."},
    {0xF123, "Please enter a number between %1 and %2."},
    {0xF124, "Please enter no more than %1 characters."},
    // What escaped a command or a message handler.
    {0xF130, "Out of memory."},
    {0xF131, "An unexpected error occurred:\n%1"},
};

} // namespace

TAV_STRING_RANGE(kDialogsStrings, kEntries);

} // namespace res
