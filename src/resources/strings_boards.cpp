// Texts of the PC430 and XR470 acquisition boards.
#include "resources/string_table.h"

namespace res {
namespace {

// Placeholders here are numbered, %1 and %2, unlike the printf conversions of other areas, so a
// text must be filled by the matching kind of formatting. In 6015, %1 is the file and %2 the
// detail: "a.bin" and "not found" give "Error in DSP file a.bin:  not found". Texts 5040 and 5041
// differ only in the closing sentence about termination, so keep their common part alike.
const StringEntry kEntries[] = {
    {5001, "Installed A/D board cannot be initialized."},
    {5004, "Specified A/D board is not supported by this version."},
    {5008, "Initialization of A/D board failed."},
    {5009, "Specified executable file for A/D board is not valid."},
    {5032, "Failed to initialize A/D-Board:\n%1"},
    {5033, "Unknown DSP command !"},
    {5034, "Illegal FFT length !"},
    {5035, "Could not allocate buffer !"},
    {5036, "Error in vNCirBuf: illegal post trigger address !"},
    {5037, "Undefined error !"},
    {5039, "Error loading FIR coefficients !"},
    {5040, "Timeout occurred accessing A/D board.\nPlease check if your hardware is correctly installed."},
    {5041, "Timeout occurred accessing A/D board.\nPlease check if your hardware is correctly installed.\n\nApplication will terminate."},
    {5042, "The A/D board cannot sample at the rate these settings need.\nFast scan is not available with this board for the selected band."},
    {6010, "Failed to access A/D board.\nError code %1"},
    {6015, "Error in DSP file %1:  %2"},
    {6016, "Error in FIR file %1:  %2"},
    {6049, "Cannot open correction file %1."},
    {6068, "Failed to access device driver:  Invalid Parameter(s)"},
};

} // namespace

// kEntries is local to this file, so other areas can use the same name; kBoardStrings is the name
// seen outside and must stay unique.
TAV_STRING_RANGE(kBoardStrings, kEntries);

} // namespace res
