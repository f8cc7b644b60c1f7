// Texts of the scanner outputs, the video board and the serial port.
#include "resources/string_table.h"

namespace res {
namespace {

// Inserts here are numbered, which lets 6063 use one value twice: %1 and %2 are the stated width
// and height, and %3 is a single limit for both. With 1024, 768 and 640 it reads 1024 x 768
// against 640 x 640. Texts 6038 to 6040 concern the DCB, the Windows structure of serial port
// settings, and unlike 6043 to 6045 they don't name the port.
const StringEntry kEntries[] = {
    {5013, "Installed D/A board cannot be initialized.\nFailed to start application."},
    {6017, "Failed to access D/A board.\nError code %1"},
    {6024, "Error occurred while saving the video-bitmap. Video bitmap not saved."},
    {6037, "Device not found."},
    {6038, "Can not get DCB structure."},
    {6039, "Can not build DCB structure."},
    {6040, "Can not set DCB structure."},
    {6043, "Error in serial port %1."},
    {6044, "Error reading data from serial port %1.\nPlease check the connection and make sure the camera is turned on."},
    {6045, "Error writing data to serial port %1.\nPlease check the connection  and make sure the camera is turned on."},
    {6061, "Installed D/A board is unknown to the software.\nPlease reinstall the software in order to start the acquisition mode."},
    {6062, "Installed video board is unknown to the software.\nPlease reinstall the software in order to start the acquisition mode."},
    {6063, "The video board states a frame of %1 x %2 pixels; it cannot give more than %3 x %3.\nNo video picture is taken. Please check the video board."},
    {6064, "Error in video board initialization."},
};

} // namespace

TAV_STRING_RANGE(kScannerStrings, kEntries);

} // namespace res
