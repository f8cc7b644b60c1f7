// Texts of the scan-point grid: the status of a point.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {4500, "Not selected"},
    {4501, "Invalidated"},
    {4502, "Overrange"},
    {4503, "Low Sig. Lev."},
    {4505, "Valid"},
    {4506, "Not measured"},
    {4507, "Trigger failed"},
    {4508, "Frames inval."},
};

} // namespace

TAV_STRING_RANGE(kAdcStrings, kEntries);

} // namespace res
