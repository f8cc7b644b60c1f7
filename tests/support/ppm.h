#pragma once
// Pictures decoded by outside readers come back as binary PPM files; tests
// compare them with the program's own pixels.
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> data;   // RGB, rows top-down
    const unsigned char* at(int x, int y) const { return &data[(std::size_t(y) * width + x) * 3]; }
};

// Reads a binary PPM (P6, maxval 255); false when the file is not one.
bool readPpm(const std::string& path, RgbPicture& out);

} // namespace testsupport
