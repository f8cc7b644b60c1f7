// Texts of the vibrometer graph view and its frame.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {4600, "Magnitude"},
    {4602, "Phase"},
    {4603, "Real"},
    {4604, "Imaginary"},
    {4605, "Time"},
    {4607, "Mag."},
    {4611, "Average"},
    {4860, "Solid Line"},
    {4861, "Dotted Line"},
    {4862, "Markers"},
    {4863, "Solid Line & Markers"},
    {4864, "Histogram"},
    {4865, "Thin Bars"},
    {4866, "Thick Bars"},
    {4867, "Dotted Line & Markers"},
    {7004, "Analyzer"},
};

} // namespace

TAV_STRING_RANGE(kVibGraphStrings, kEntries);

} // namespace res
