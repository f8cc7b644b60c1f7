/*
 * Gives the acquisition code compile-time integers, grouped by device, that serve as keys into the
 * message texts. A caller hands an id to the formatting or throwing code together with the
 * arguments its text needs, as CAdcBoard::ShowAccessError does with kAdcAccessFailed. The number
 * is the only link to the text, so an id and its table entry have to change together.
 */
#pragma once
// String-table ids the acquisition library throws (as plat::ErrorId) or
// shows, named in one place. The texts are in src/resources/strings_*.cpp.
#include "common/msg_ids.h"

namespace msgid {

// A/D boards.
inline constexpr int kAdcCannotInit = 5001;
inline constexpr int kAdcNotSupported = 5004;
inline constexpr int kAdcInitFailed = 5008;
inline constexpr int kAdcProgramInvalid = 5009;
inline constexpr int kAdcInitError = 5032;        // "%1": one of the DSP errors below
// Base of a run: DSP code n maps to 5033 + n - 1, so code 3 gives 5035. The run has to stay
// contiguous, and code 5 would already land on kDspUndefinedError.
inline constexpr int kDspFirstError = 5033;       // DSP error codes 1 .. 4 are 5033 .. 5036
inline constexpr int kDspUndefinedError = 5037;
inline constexpr int kFirLoadFailed = 5039;
inline constexpr int kAdcTimeout = 5040;
inline constexpr int kAdcTimeoutTerminate = 5041;
inline constexpr int kAdcRateNotAvailable = 5042;
// Its text takes one argument, the error code as signed decimal text.
inline constexpr int kAdcAccessFailed = 6010;
inline constexpr int kDspFileError = 6015;
inline constexpr int kFirFileError = 6016;
inline constexpr int kCannotOpenCorrectionFile = 6049;
inline constexpr int kDriverInvalidParameter = 6068;

// D/A board.
inline constexpr int kDacCannotInit = 5013;
inline constexpr int kDacAccessFailed = 6017;
inline constexpr int kDacUnknownBoard = 6061;

// IEEE-488 bus.
inline constexpr int kIeeeInitFailed = 6011;
inline constexpr int kIeeeDetails = 6012;
inline constexpr int kIeeeWriteFailed = 6013;
inline constexpr int kIeeeReadFailed = 6014;

// Serial ports.
inline constexpr int kSerialDeviceNotFound = 6037;
inline constexpr int kSerialCannotGetDcb = 6038;
inline constexpr int kSerialCannotBuildDcb = 6039;
inline constexpr int kSerialCannotSetDcb = 6040;
inline constexpr int kSerialPortError = 6043;
inline constexpr int kSerialReadError = 6044;
inline constexpr int kSerialWriteError = 6045;

// Lock-in amplifier and vibrometer.
inline constexpr int kLockInName = 4300;
inline constexpr int kVibrometerName = 4301;
inline constexpr int kVibrometerGiveUp = 5014;
inline constexpr int kVibrometerRangeFailed = 5018;
inline constexpr int kVibrometerFilterFailed = 5019;
inline constexpr int kVibrometerTrackingFailed = 5020;
inline constexpr int kVibrometerInitFailed = 5023;
inline constexpr int kVibrometerNoRanges = 5031;
inline constexpr int kVibrometerStartAnyway = 6201;

// Function generator.
inline constexpr int kFunGenInitFailed = 5030;
inline constexpr int kFunGenDeviceError = 6054;
inline constexpr int kFunGenAmplitudeSet = 6057;
inline constexpr int kFunGenCreateWaveform = 33053;
inline constexpr int kFunGenProgressTitle = 33054;

// Video board.
inline constexpr int kBitmapNotSaved = 6024;
inline constexpr int kVideoUnknownBoard = 6062;
inline constexpr int kVideoInitFailed = 6064;
// Listed after 6064 although its number is lower: the groups are not in numeric order, so search
// the whole list before taking a new number.
inline constexpr int kVideoFrameTooLarge = 6063;

} // namespace msgid
