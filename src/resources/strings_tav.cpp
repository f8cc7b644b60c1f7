// Texts of the application core: start-up, modes, main frame and bars.
#include "resources/string_table.h"

namespace res {
namespace {

// Some texts repeat values kept elsewhere, and nothing here ties them together. Text 6059 quotes
// 'Rectangle', the window name stored as 4000 in the FFT table, so renaming the window means
// editing both. Likewise 5038 spells out the settings file's name, and 5011 the default address 6.
// The only insert is %1 in 6059, for the waveform's name. Among the 7000s, short names (7000,
// 7002, 7006) alternate with questions that need an answer, so neighbouring ids are not
// interchangeable. The hexadecimal id keeps the ascending order: 0xF104 is 61700.
const StringEntry kEntries[] = {
    {100, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {4020, "Periodic chirp"},
    {4021, "Pseudo random"},
    {4612, "Acquisition Properties"},
    {4613, "User Preferences"},
    {5003, "Specified lock-in amplifier does not exist.\n\nPlease start your hardware configuration tool and select "
           "your lock-in amplifier."},
    {5011, "Initialization of lock-in amplifier failed. \n\nHave you forgotten to turn your lock-in amplifier "
           "on?\n\nPlease start your hardware configuration tool and check the IEEE-address of the lock-in amplifier "
           "(default = 6)."},
    {5022, "An error occurred on reading the vibrometer-status. Status will not be updated until the "
           "acquisition-mode is restarted."},
    {5038, "Cannot load settings from file 'Last.set' !"},
    {6018, "Alignment not valid. Please align coordinates."},
    {6019, "You have not selected enough points for a valid alignment. \nPlease align at more points. "},
    {6022, "Not all settings you have chosen could be effectuated. Try to fix the problem and perform again the "
           "\"Acquisition Settings\" before starting a measurement."},
    {6059, "You have selected the waveform %1.\nIt is strongly recommended to use 'Rectangle' window for both "
           "channels for this excitation signal.\nWould you like to select the 'Rectangle' window ?"},
    {6060, "Installed A/D board is unknown to the software.\nPlease reinstall the software in order to start the "
           "acquisition mode."},
    {6065, "Error during program initialization: couldn't create mutex."},
    {6066, "The TAV application or the Configuration tool is already running.\nYou can open only one instance of "
           "these applications at a time."},
    {6218, "Area scan in progress. Terminating the application will stop the area scan.\nDo you want to proceed?"},
    {7000, "Beam"},
    {7001, "Do you want to leave the acquisition mode?"},
    {7002, "Grid"},
    {7003, "Leaving the presentation mode will close all windows.\n\nDo you want to proceed?"},
    {7005, "Do you want to leave the Lock-in Amplifier mode?"},
    {7006, "Lock-in Amplifier"},
    {0xF104, "Failed to create empty document."},
};

} // namespace

// Ids from 100 to 61700 span most other tables' ids, so the first and last id don't tell whether a
// given text is in this one.
TAV_STRING_RANGE(kTavStrings, kEntries);

} // namespace res
