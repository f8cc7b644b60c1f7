#pragma once
// Pictures written by the program, read back by independent readers:
// ImageMagick for most formats, Ghostscript for EPS and Pillow for
// Photoshop files, each decoded to RGB.
#include <string>
#include <vector>

#include "support/ppm.h"

namespace areatest {

using RgbPicture = testsupport::RgbPicture;

// Whether the reader of the format (imaging format code) is installed.
bool HaveDecoder(int format);
// Decodes `file` of the imaging format `format`; false when the reader fails.
bool DecodePicture(const std::string& file, int format, RgbPicture& out);

} // namespace areatest
