/*
 * Turns a picture into a PPM with an outside program run through the shell, then reads that file
 * back. HaveDecoder and DecodePicture choose the program by the same format tests, so a new format
 * needs a branch in both.
 */
#include "areaview/support/decode.h"

#include <cstdlib>
#include <fstream>

#include "platform/imaging/imaging.h"
#include "support/ppm.h"

namespace areatest {
namespace {

namespace im = plat::imaging;
constexpr const char* kPython = "/usr/bin/python3";

// Only exit status 0 counts, so a program that is not installed gives false as well.
bool Run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

} // namespace

bool HaveDecoder(int format) {
    if (format == im::kFormatEps) return Run("command -v gs");
    if (format == im::kFormatPsd) return Run(std::string(kPython) + " -c 'import PIL'");
    return Run("command -v convert");
}

bool DecodePicture(const std::string& file, int format, RgbPicture& out) {
    const std::string ppm = file + ".decoded.ppm";
    std::string cmd;
    // At 72 dpi one PostScript point becomes one pixel, so sizes can be compared directly.
    if (format == im::kFormatEps)
        cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile='" + ppm + "' '" + file + "'";
    else if (format == im::kFormatPsd)
        cmd = std::string(kPython) +
              " -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).convert(\"RGB\").save(sys.argv[2], \"PPM\")' '" +
              file + "' '" + ppm + "'";
    else
        cmd = std::string("convert ") + (format == im::kFormatWmf ? "-density 96 " : "") + "'" + file +
              "' -depth 8 'ppm:" + ppm + "'";
    return Run(cmd) && testsupport::readPpm(ppm, out);
}

} // namespace areatest
