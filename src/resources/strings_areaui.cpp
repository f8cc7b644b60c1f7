// Texts of the area window's info bar, presentation pages and exports.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {4451, "Mag.:"},
    {4452, "Pha.:"},
    {4453, "Real:"},
    {4454, "Imag.:"},
    {4455, "Inst.:"},
    {4456, "Unit:"},
    {4457, "Index:"},
    {4458, "RMS:"},
    {4609, "Entire bandwidth"},
    {4614, "Please enter a maximum greater than the minimum."},
    {6056, "An error occurred while saving animation.\nError code : %d"},
};

} // namespace

TAV_STRING_RANGE(kAreaUiStrings, kEntries);

} // namespace res
