// Texts of the acquisition settings sheet and its pages.
#include "resources/string_table.h"

namespace res {
namespace {

// The placeholders are printf conversions, so they fix the number, order and type of the
// arguments. Text 6021 takes an integer, then a floating-point value: 25 and 20.0 give "the 25
// mm/s/V velocity-range and 20.0 kHz bandwidth". The limits of 10 kHz and 10 mm/s/V are fixed
// words of the text, not arguments, and need an edit here if the limits change.
const StringEntry kEntries[] = {
    {4608, "Sample Frequency: %s kHz"},
    {4610, "Resolution: %s Hz"},
    {4857, "Off"},
    {4858, "2 times"},
    {4859, "4 times"},
    {6021, "You have selected the %i mm/s/V velocity-range and %.1f kHz bandwidth.\nThe bandwidth for this range is "
           "limited to 10 kHz. \n\nPress \"Yes\" to change the bandwidth selection to 10 kHz. \n\nPress \"No\" to "
           "change the velocity range to 10 mm/s/V."},
    {6032, "You have selected time domain data saving and averaging.\n\nAveraging is only possible in frequency "
           "domain, it will be turned off."},
    {6067, "The analog 'Low Pass Filters' are not set to 'Antialias'.\nYou might get aliasing effects.\nDo you want "
           "to set the 'Low Pass Filters' to 'Antialias' ?"},
    {6071, "You have selected the %i mm/s/V velocity-range and a frequency of %.1f kHz.\nThe frequency for this "
           "range is limited to 10 kHz. \n\nPress \"Yes\" to change the frequency selection to 10 kHz. \n\nPress "
           "\"No\" to change the velocity range to 10 mm/s/V."},
    {6212, "You have selected:\n\n- No reference channel (only channel B),\n- Complex averaging,\n- No trigger.\n\n"
           "Complex averaging can not be effectuated without reference or trigger.\nThe average-mode has been "
           "changed to \"Magnitude\"."},
    {6226, "Please enter a number between %d and %d."},
};

} // namespace

// The macro takes the count from the size of the array, so a new row is included without further
// edits. It needs the array itself; a pointer would give a wrong count.
TAV_STRING_RANGE(kAcqStrings, kEntries);

} // namespace res
