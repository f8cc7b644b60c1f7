// Texts of the colour palettes.
#include "resources/string_table.h"

namespace res {
namespace {

// Palette names take the consecutive ids 4200 to 4205, and the two palette errors follow. No text
// has an insert, so each can be shown unchanged.
const StringEntry kEntries[] = {
    {4200, "Grey"},
    {4201, "Blue"},
    {4202, "Red"},
    {4203, "Green"},
    {4204, "Red-Green"},
    {4205, "Colorbands"},
    {6008, "Maximum numbers of color palettes loaded. Cannot load all palettes."},
    {6009, "Error occurred while creating color palette."},
};

} // namespace

TAV_STRING_RANGE(kPicturesStrings, kEntries);

} // namespace res
