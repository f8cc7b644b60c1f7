#pragma once
// The encoders of the formats the imaging service writes itself. Each turns
// an 8-bit picture with its 256-colour table into the bytes of one file, or
// gives an empty result when the picture is too large for the format.
#include <vector>

#include "platform/imaging/imaging.h"

namespace plat::imaging {

std::vector<u8> encodeBmp(const Bitmap& b);     // Windows bitmap, 8 bits, 256-entry table
std::vector<u8> encodeTarga(const Bitmap& b);   // colour-mapped, uncompressed, 24-bit map
std::vector<u8> encodeWmf(const Bitmap& b);     // placeable metafile with one StretchDIBits record
std::vector<u8> encodePsd(const Bitmap& b);     // Photoshop 3.0, indexed colour, raw data
std::vector<u8> encodePcx(const Bitmap& b);     // version 5, run-length, 256-colour palette at the end
std::vector<u8> encodeEps(const Bitmap& b);     // EPSF 3.0, level 2 indexed image
std::vector<u8> encodeWpg(const Bitmap& b);     // WordPerfect graphics 1.0, colour map and bitmap records
std::vector<u8> encodeSun(const Bitmap& b);     // Sun raster, standard type, RGB map
std::vector<u8> encodePict(const Bitmap& b);    // Macintosh PICT 2, one PackBitsRect

} // namespace plat::imaging
