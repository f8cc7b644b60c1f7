// Texts of the application framework and the application base.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {0xE000, "tav"},
    {0xE001, "Ready"},
    {0xE00F, "The installed hardware does not support a high-resolution performance counter\nApplication will terminate"},
};

} // namespace

TAV_STRING_RANGE(kAppStrings, kEntries);

} // namespace res
