// Texts of the graph and presentation views.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {128, "Kestrin Tav"},
    {6052, "Cannot open file %1 to create ASCII file."},
    {6053, "File format is not supported."},
    {6055, "An error occurred while saving graphics.\nError code : %d"},
};

} // namespace

TAV_STRING_RANGE(kGraphsStrings, kEntries);

} // namespace res
