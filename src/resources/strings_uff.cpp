// Texts of the universal-file export.
#include "resources/string_table.h"

namespace res {
namespace {

// Each text takes one insert, %1, the file concerned. Texts 6046 and 6047 report only that
// geometry data are left out, whereas 6028 and 6280 concern the universal file itself.
const StringEntry kEntries[] = {
    {6028, "Cannot open file %1 to create Universal file."},
    {6046, "File '%1' does not exist.\nNo geometry data are exported."},
    {6047, "Can't read file '%1'.  Unknown file format.\nNo geometry data are exported."},
    {6280, "The universal file %1 could not be written completely (the disk may be full)."},
};

} // namespace

TAV_STRING_RANGE(kUffStrings, kEntries);

} // namespace res
