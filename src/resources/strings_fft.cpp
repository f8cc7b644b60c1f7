// Texts of the FFT windows.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {4000, "Rectangle"},
    {4001, "Hanning"},
    {4002, "Hamming"},
    {4003, "Blackman Harris"},
    {4004, "Flat Top"},
    {4012, "Bartlett"},
    {4013, "Exponential"},
    {4022, "Tapered Hann %i%%"},
};

} // namespace

TAV_STRING_RANGE(kFftStrings, kEntries);

} // namespace res
