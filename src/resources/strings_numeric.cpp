// Texts of the units and channel calibration.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {4100, "Displacement"},
    {4101, "Velocity"},
    {4102, "Acceleration"},
    {4103, "Force"},
    {4104, "Voltage"},
};

} // namespace

TAV_STRING_RANGE(kNumericStrings, kEntries);

} // namespace res
