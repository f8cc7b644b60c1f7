// Texts of the measurement engine: single-point measurement and area scans.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {5021, "An error occurred during measurement. The measurement will be stopped!"},
    {5024, "An error occurred while scanning.\n\nArea scan will be aborted."},
    {6200, "You do not have selected any points for the area scan. Do you want to select all points on the grid?"},
    {6204, "The area scan is finished."},
    {6234, "There are no invalid points to remeasure."},
    {6235, "There are no unmeasured points left to continue."},
};

} // namespace

TAV_STRING_RANGE(kScanStrings, kEntries);

} // namespace res
