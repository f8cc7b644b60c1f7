#pragma once
// String-table ids the common library throws (as plat::ErrorId) or shows,
// named in one place. The texts are in src/resources/strings_*.cpp.

namespace msgid {

// Files and archives.
inline constexpr int kFileCorrupted = 5027;
inline constexpr int kFileTooNew = 5029;

// Colour palettes.
inline constexpr int kTooManyPalettes = 6008;
inline constexpr int kPaletteFailed = 6009;
inline constexpr int kFirstPaletteName = 4200;   // "Grey" .. "Colorbands"

// Physical quantities: names 4100 .. 4104.
inline constexpr int kFirstQuantityName = 4100;

// Frequency band tables.
inline constexpr int kCannotCreateBandFile = 6069;
inline constexpr int kCannotOpenBandFile = 6070;
inline constexpr int kCannotImportAllBands = 6228;
inline constexpr int kCannotOpenClipboard = 6232;
inline constexpr int kClipboardFormat = 6233;

// Signal selection.
inline constexpr int kAmplitude = 4601;
inline constexpr int kThirdOctaveUnavailable = 6240;

// Scan point status texts.
inline constexpr int kPointNotSelected = 4500;
inline constexpr int kPointInvalidated = 4501;
inline constexpr int kPointOverrange = 4502;
inline constexpr int kPointLowLevel = 4503;
inline constexpr int kPointValid = 4505;
inline constexpr int kPointNotMeasured = 4506;
inline constexpr int kPointTriggerFailed = 4507;
inline constexpr int kPointFramesInvalid = 4508;

} // namespace msgid
