// Texts of the band selection window and its band editor.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {4619, "3rd Octave"},
    {4897, "Frequency Band Editor"},
    {6227, "Invalid input format. Please enter a number."},
    {6229, "Band data doesn't match the frequency resolution of this measurement.\nAdjust values?"},
    {6230, "Identical band already exists. Cannot insert this band."},
    {6231, "Frequency is outside of the bandwidth. Enter a valid frequency."},
};

} // namespace

TAV_STRING_RANGE(kBandViewStrings, kEntries);

} // namespace res
