// Texts of the DDE link to the geometry partner program.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {6029, "Error initializing DDE service:  %1"},
    {6030, "Error requesting DDE service:  %1"},
    {6034, "User abort"},
    {6048, "Error creating geometry data file from Gemora.\nError: %1"},
    {6213, "Starting geometry measurement..."},
    {6214, "Starting image acquisition..."},
    {6215, "Grabbing image %1 ..."},
    {6216, "Retrieving geometry data..."},
    {6217, "Retrieving image data..."},
    {6220, "Triangulating data..."},
};

} // namespace

TAV_STRING_RANGE(kDdeStrings, kEntries);

} // namespace res
