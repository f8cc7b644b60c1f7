// Texts of the area windows.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {6004, "Timer initialization failed."},
};

} // namespace

TAV_STRING_RANGE(kAreaStrings, kEntries);

} // namespace res
