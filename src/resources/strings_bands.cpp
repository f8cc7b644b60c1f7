// Texts of band evaluation, the band-reduced copy and the import of older
// and previous-generation area files.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {6051, "File cannot be overwritten.\n\nOperation will be aborted."},
    {6219, "Band selection has changed.\n\nDo you want to recalculate the bands?"},
    {6221, "File has read-only attribute.\nDefinition of frequency bands is not possible."},
    {6238, "The specified file is a TAV 310 file with full spectrum saved.\nThis file must be converted into the new "
           "format in order to be opened.\n\nDo you want to proceed?"},
    {6270, "The converted file would have the name of the original file.\n\nPlease rename the original file and "
           "open it again."},
};

} // namespace

TAV_STRING_RANGE(kBandEvaluationStrings, kEntries);

} // namespace res
