/*
 * Reads the text header of a binary PPM, then its pixels in one block.
 */
#include "support/ppm.h"

#include <fstream>

namespace testsupport {

bool readPpm(const std::string& path, RgbPicture& out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P6") return false;
    int values[3], got = 0;
    while (got < 3 && in) {
        in >> std::ws;
        // A comment line is skipped without counting as one of the three numbers.
        if (in.peek() == '#') {
            std::string skip;
            std::getline(in, skip);
            continue;
        }
        in >> values[got++];
    }
    if (got < 3 || values[2] != 255) return false;
    // Exactly one byte separates header and pixels; skipping all white space could swallow pixel
    // values such as 32.
    in.get();
    out.width = values[0];
    out.height = values[1];
    out.data.resize(std::size_t(out.width) * out.height * 3);
    in.read(reinterpret_cast<char*>(out.data.data()), std::streamsize(out.data.size()));
    return bool(in);
}

} // namespace testsupport
