#pragma once
// An area-scan file with per-point spectra, recorded through the document's
// own scan operations, for the band selection window's tests.
#include <string>

// 200 lines over 0..1000 Hz, two channels; every point's channel-B spectrum
// has resonances at 250 Hz and 600 Hz. Written before any application
// exists (the document then records with its own settings). False when the
// document refused to create the file.
// With frames > 0 every frame holds the same spectra.
bool WriteSpectraScanFile(const std::string& path, int nx = 4, int ny = 3, int frames = 0);
