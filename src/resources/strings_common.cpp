// Texts of the shared measurement types and the file streams.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {5027, "The specified file has been corrupted.\n\nFile cannot be opened."},
    {5029, "The specified file has been created from a newer version of the TAV application.\n\nFile cannot be opened."},
};

} // namespace

TAV_STRING_RANGE(kCommonStrings, kEntries);

} // namespace res
