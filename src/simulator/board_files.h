#pragma once
// The files the acquisition boards load from the program directory, in the
// layouts the boards read, written for the simulated boards:
//   "dspc30_1.out"  DSP program (COFF, TMS320C3x, little-endian): a text
//                   section, the identity word 0x208 at DSP word 0x4C0 in a
//                   data section, and an uninitialised section without raw data
//   "tavfir2.bin", "tavfir4.bin"  anti-alias low-pass filters for
//                   oversampling 2 and 4 (odd lengths, unit DC gain)
//   "BOOT.BIN"      XR470 boot code, 435 bytes
//   "XR470LIB.BIN"  XR470 program records (3-byte and 2-byte words, end record)
//   "XR470RIP.TXT"  3201 correction factors: the inverse of the simulated
//                   XR470's passband (its decimation filter, antialias.h)
// The contents are fixed, so two writes give the same bytes.
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace sim {

// Exact file names, as the boards look for them.
extern const char* const kDspProgramFile;
extern const char* const kFir2File;
extern const char* const kFir4File;
extern const char* const kXrBootFile;
extern const char* const kXrLibraryFile;
extern const char* const kXrRippleFile;

// The contents of each file.
std::vector<u8> dspProgramImage();
std::vector<u8> firCoefficientFile(int oversampling);   // 2 or 4
std::vector<u8> xrBootImage();
std::vector<u8> xrLibraryImage();
std::string xrRippleText();

// Writes all six files into `directory` (with or without a trailing '/').
// Each file is written under a temporary name and renamed into place, so a
// reader never sees half a file. False when a file cannot be written.
bool writeBoardFiles(const std::string& directory);

} // namespace sim
