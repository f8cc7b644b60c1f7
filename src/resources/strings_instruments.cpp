// Texts of the bus instruments: GPIB device, vibrometer controller, lock-in
// amplifier and function generator.
#include "resources/string_table.h"

namespace res {
namespace {

// Text 6012 needs six printf arguments in exactly this order: two strings (the message and the
// device), then four integers (address, ibsta, iberr, ibcntl). Texts 6054 and 6057 use the
// numbered insert %1 instead, so they can't be filled the same way. The default address 5 in 5014
// is plain text and has to be edited by hand if the default changes. Adjacent literals are joined
// without a separator, so the space before each closing quote keeps the words apart. The leading
// line feed of 33053 puts it on a progress window's second line.
const StringEntry kEntries[] = {
    {4300, "Lock-in Amplifier"},
    {4301, "Vibrometer Controller"},
    {5014, "Initialization of vibrometer-controller failed. \n\nPlease start your hardware configuration tool and check "
           "the IEEE-address of the vibrometer-controller (default = 5)."},
    {5018, "Error occurred while writing vibrometer-range to the vibrometer-controller. \n\nPlease  press \"RESET\" on "
           "your vibrometer-controller."},
    {5019, "Error occurred while writing antialias-filter-setting to the vibrometer-controller. \n\nPlease start your "
           "hardware configuration tool and check if your vibrometer-controller and -decoder is specified correctly or "
           "press \"SYSTEM RESET\" on your vibrometer-controller."},
    {5020, "Error occurred while writing tracking-filter-setting to the vibrometer-controller. \n\nPlease start your "
           "hardware configuration tool and check if your vibrometer-controller and -decoder is specified correctly or "
           "press \"SYSTEM RESET\" on your vibrometer-controller."},
    {5023, "Initialization of vibrometer-controller failed. \n\nIf the power switch on your vibrometer controller is "
           "turned off, please turn the power on and press OK."},
    {5030, "Initialization of function generator failed.\n\nPress cancel to start acquisition mode without generator "
           "control."},
    {5031, "Could not get range information from vibrometer.\n\nApplication cannot be started."},
    {6011, "Failed to initialize IEEE board."},
    {6012, "%s\n\nDevice: %s \nAddress: %i \nibsta = %i \niberr = %i \nibcntl = %i"},
    {6013, "IEEE write failed."},
    {6014, "IEEE read failed."},
    {6054, "Function generator error: %1"},
    {6057, "Function generator settings:\n\nAmplitude set to: %1 V"},
    {6201, "You will not be able to start the acquisition mode.\n\nDo you want to start the application anyway?"},
    {33053, "\nCreate waveform"},
    {33054, "Function generator"},
};

} // namespace

// The ids here interleave with those of other tables (6011 to 6014 lie between 6006 and 6025 of
// the documents), so check every table before adding one.
TAV_STRING_RANGE(kInstrumentStrings, kEntries);

} // namespace res
