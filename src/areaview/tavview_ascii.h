#pragma once
// The text the area view's Export ASCII writes: six header lines (source,
// signal, unit, band, frequency, offset angle) and one line per grid row of
// the shown values (mesh, colour map, isolines) or of the points' state
// texts (video image with markers). Delimiter-separated, CR LF line ends,
// Windows-1252 bytes.
#include <string>

#include "common/angle.h"
#include "common/array.h"
#include "common/point.h"

struct CAreaAsciiData {
    int viewMode = 1;
    int domain = 0;
    int quantity = 0;
    std::string title;            // the document's title
    std::string domainLabel, channelLabel, displayLabel, unit;
    int band = -1;                // -1: the entire bandwidth
    float peak = 0.0f;            // the selected band's peak frequency
    CAngle phase;                 // the animation phase
    int nx = 0, ny = 0;
    const CScanPoints* points = nullptr;
    const CPolarComplexArray* values = nullptr;
    char delimiter = '\t';
};

// Whether a view mode has anything to export (modes 0 to 3).
bool AreaAsciiExportable(int viewMode);
// Header lines 1 to 6, each with its CR LF.
std::string AreaAsciiHeader(const CAreaAsciiData& d);
// The whole file; empty for a mode that exports nothing.
std::string AreaAsciiText(const CAreaAsciiData& d);
// One value field: empty without data, else "%g" of the shown quantity.
std::string AreaAsciiValue(const CAreaAsciiData& d, int k);
