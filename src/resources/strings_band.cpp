// Texts of the band tables: file and clipboard messages.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {6069, "Cannot create file %1. Frequency band list was not saved."},
    {6070, "Cannot open file %1. Frequency band list was not opened."},
    {6228, "Cannot import all frequency bands."},
    {6232, "Cannot open clipboard."},
    {6233, "Data format in clipboard not supported."},
};

} // namespace

TAV_STRING_RANGE(kBandStrings, kEntries);

} // namespace res
