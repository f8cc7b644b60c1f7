#pragma once
// Pictures written by the program, read back by independent readers:
// ImageMagick for most formats, Ghostscript for EPS and Pillow for
// Photoshop files, each decoded to RGB.
#include <string>
#include <vector>

namespace areatest {

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> data;   // RGB, rows top-down
    const unsigned char* at(int x, int y) const { return &data[(std::size_t(y) * width + x) * 3]; }
};

// Whether the reader of the format (imaging format code) is installed.
bool HaveDecoder(int format);
// Decodes `file` of the imaging format `format`; false when the reader fails.
bool DecodePicture(const std::string& file, int format, RgbPicture& out);

} // namespace areatest
