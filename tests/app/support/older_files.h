#pragma once
// Writers of the area-file layouts the program only reads: the older
// area-scan layout (directory format 0x500 without chunk headers) and the
// previous generation's area files ("*** QRT data file"). They build the
// sample files of the tests and the fuzz seeds from a description, byte by
// byte from the layouts, with none of the readers' code. No GoogleTest here:
// the seed writer links this file too.
#include <functional>
#include <string>
#include <vector>

#include "platform/base/types.h"

class CAdc;

// --- older area-scan layout --------------------------------------------------

struct OlderAreaFile {
    i32 nx = 3, ny = 2;
    bool twoChannels = true;
    i32 averageMode = 1;          // CAdc averaging mode of the settings record
    bool lockIn = false;          // a lock-in file: no settings record, no data
    bool spectra = true;          // the per-point spectra area
    // Status word of grid point i (default: measured, 0x11).
    std::function<u16(i32)> status;
    u32 averageCount = 4;         // 0: the count alone; see `averages`
    bool averages = true;         // false: directory index 7 is 0
    bool frameRms = true;
    // Band area: one headerless record per band (complex values only);
    // `bandsPastEnd` puts the offset at the end of the file with nothing there.
    std::vector<float> bandCentres{20.0f};
    bool bands = true;
    bool bandsPastEnd = false;
};

// Settings the older files are written with (two channels as asked, one
// frame, 200 lines over 1 kHz, lines 1 to 8), validated and allocated.
void ConfigureOlderSettings(CAdc& adc, const OlderAreaFile& f);
// The value of point p at line l in the synthetic spectra: channel B, and
// channel A (half of it).
float OlderSpectrumValue(i32 p, i32 line);
// Writes the file; returns its bytes.
std::vector<u8> WriteOlderAreaFile(const std::string& path, const OlderAreaFile& f);

// --- previous-generation area file ----------------------------------------------

struct PrevAreaFile {
    u32 version = 0x210;
    i32 channels = 2;             // 1 or 2
    i32 samples = 2048;           // S: L = S / 2.56
    float sampleRate = 2560.0f;   // fs: B = fs / 2.56 = 1000 Hz
    i32 nx = 3, ny = 2;
    // Status byte of grid point i (default: measured, 0x11).
    std::function<u8(i32)> status;
    // Bands shown (the file holds one more, the overall band, from 0x101 on),
    // as (start line, end line).
    std::vector<std::pair<i16, i16>> bands{{10, 30}, {40, 60}};
    i32 storedBandCount = -1;     // -1: as the bands and the version give
    bool settingsBlocks = true;   // range block, vibrometer record, settings block
    i16 rangeCode = 102;          // 25 mm/s/V
    bool fullSpectra = false;     // the per-point spectrum table
    // Points whose spectrum table entry is 0.
    std::function<bool(i32)> withoutSpectrum;
    i16 imageWidth = 768, imageHeight = 576;
    i16 year = 1998, month = 7, day = 14, hour = 10, minute = 20, second = 30;
};

// Band value of point p in stored band k (k = band count: the overall
// band), as (re, im), channel B; channel A is (re / 2, -im).
std::pair<float, float> PrevBandValue(i32 p, i32 k);
// Raw value of line l of the channel-B and channel-A area averages.
float PrevAverageValue(i32 line, bool channelA);
// (re, im) of line l of point p's full spectrum, channel B; A is (im, re).
std::pair<float, float> PrevSpectrumValue(i32 p, i32 line);
// Writes the file; returns its bytes.
std::vector<u8> WritePrevAreaFile(const std::string& path, const PrevAreaFile& f);
