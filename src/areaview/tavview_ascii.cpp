/*
 * Turns a set of area results into delimited text, a header followed by one line per grid row.
 * AreaAsciiText checks the view mode, then fills the cells through AreaAsciiValue or, in status
 * mode, with the points' status texts. Everything comes from the CAreaAsciiData argument and no
 * state is kept between calls.
 */
#include "areaview/tavview_ascii.h"

#include <cmath>

#include "areaview/tavview_picture.h"
#include "common/utils.h"
#include "platform/base/cp1252.h"
#include "platform/base/text.h"

namespace {

using P = CTavViewPicture;

std::string WithoutAmpersands(std::string s) {
    std::erase(s, '&');
    return s;
}

// Reading the units as signed gives -180 up to just below 180: 0xC000 is -16384 and so -90
// degrees.
double SignedDegrees180(CAngle a) { return i16(a.GetUnits()) * 180.0 / 32768.0; }

} // namespace

// Relies on the numeric order of the modes; one numbered between these two becomes exportable as
// well.
bool AreaAsciiExportable(int viewMode) { return viewMode >= P::MODE_MESH && viewMode <= P::MODE_STATUS; }

std::string AreaAsciiHeader(const CAreaAsciiData& d) {
    const char D = d.delimiter;
    const bool status = d.viewMode == P::MODE_STATUS;
    std::string h = plat::formatC("Source File Name:%c%s\r\n", D, d.title.c_str());
    h += plat::formatC("Signal:%c%s - %s - %s\r\n", D, WithoutAmpersands(d.domainLabel).c_str(),
                       WithoutAmpersands(d.channelLabel).c_str(), WithoutAmpersands(d.displayLabel).c_str());
    // The header has six lines in every case, so the data starts on the seventh. The blank lines
    // here and below stand in for entries that do not apply.
    if (status) return h + "\r\n\r\n\r\n\r\n";
    h += plat::formatC("Unit:%c%s\r\n", D, d.unit.c_str());
    // A negative band means the whole bandwidth. Bands count from 0 inside and from 1 in the text.
    if (d.band < 0) {
        h += plat::formatC("Band No:%cEntire Bandwidth\r\n\r\n", D);
    } else {
        std::string f;
        FormatEngNumber(f, d.peak);
        h += plat::formatC("Band No:%c%i\r\n", D, d.band + 1);
        h += plat::formatC("Frequency:%c%s Hz\r\n", D, f.c_str());
    }
    if (d.quantity == P::CODE_INST_VALUE) {
        // Rounded half away from zero: +2.5 degrees reads 3, -2.5 reads -3.
        h += plat::formatC("Offset Angle:%c%i \xC2\xB0\r\n", D, int(std::round(SignedDegrees180(d.phase))));
    } else {
        h += "\r\n";
    }
    return h;
}

// An empty string leaves the field blank while the caller still writes its delimiter, so columns
// stay aligned.
std::string AreaAsciiValue(const CAreaAsciiData& d, int k) {
    if (!d.points || !d.values || k >= d.points->GetCount() || k >= d.values->GetSize()) return {};
    if ((d.points->GetStatus(k) & 0x8) == 0) return {};
    const CPolarComplex& v = (*d.values)[k];
    const float m = v.GetMagnitude();
    double x = 0.0;
    // These domains use the magnitude alone, whatever quantity is selected.
    if (d.domain == P::CODE_RMS || d.domain == P::CODE_THIRD_OCTAVE) {
        x = m;
    } else {
        switch (d.quantity) {
        case P::CODE_MAGNITUDE: x = m; break;
        case P::CODE_PHASE: x = SignedDegrees180(v.GetPhase()); break;
        case P::CODE_REAL: x = m * v.GetPhase().Cos(); break;
        case P::CODE_IMAGINARY: x = m * v.GetPhase().Sin(); break;
        // The offset turns the vector before projection: magnitude 2 at 60 degrees gives 1, and
        // with an offset of 120 degrees -2.
        case P::CODE_INST_VALUE: x = m * (v.GetPhase() + d.phase).Cos(); break;
        default: return {};
        }
    }
    return plat::formatC("%g", x);
}

std::string AreaAsciiText(const CAreaAsciiData& d) {
    if (!AreaAsciiExportable(d.viewMode)) return {};
    std::string text = AreaAsciiHeader(d);
    const bool status = d.viewMode == P::MODE_STATUS;
    for (int r = 0; r < d.ny; ++r) {
        std::string line;
        for (int c = 0; c < d.nx; ++c) {
            // Points are numbered row by row: with nx = 5, row 2, column 3 is point 13.
            const int k = r * d.nx + c;
            if (c > 0) line += d.delimiter;
            if (status)
                line += d.points && k < d.points->GetCount() ? CScanPoints::StatusText(d.points->GetStatus(k)) : "";
            else
                line += AreaAsciiValue(d, k);
        }
        text += line + "\r\n";
    }
    // The program's texts are UTF-8; the file holds Windows-1252 bytes
    // (the degree sign is the single byte 0xB0, "m/s²" ends in 0xB2).
    return plat::utf8ToCp1252(text);
}
