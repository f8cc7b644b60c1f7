#pragma once
// Area-scan files written through the document's own recording path, for
// tests and benchmarks of the area view: a grid of measured points, one FFT
// band whose channel-B values a function gives, channel A the force.
#include <functional>
#include <string>

#include "common/complex.h"

namespace areatest {

struct AreaFileSpec {
    int nx = 9, ny = 7;
    int lines = 400;                 // FFT lines of the settings
    float bandStart = 90.0f, bandEnd = 110.0f, bandPeak = 100.0f;
    // Channel-B value of the point in column c, row r (row 0 at the top).
    std::function<CPolarComplex(int c, int r)> value;
};

// Writes the file; false when the document refused to create it.
bool WriteAreaFile(const std::string& path, const AreaFileSpec& spec);

// A path in the test's temporary folder.
std::string TempPath(const char* name);

} // namespace areatest
