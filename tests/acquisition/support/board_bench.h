#pragma once
// Shared by the board tests: one acquisition driven as the scan engine drives
// it, and small helpers for spectra, files and thrown ids.
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/adcboard.h"

// The id a call throws as plat::ErrorId, or 0 when it throws nothing.
int errorOf(const std::function<void()>& f);
// Line k of a halfcomplex buffer of n points.
std::complex<double> lineOf(const CFloatArray& buffer, i32 n, i32 k);
void writeBytes(const std::string& path, const std::vector<u8>& bytes);
// One acquisition: busy wait, arm, poll until data (false on a trigger
// time-out; a board that never becomes ready within a minute of clock time
// fails the test), read the time data and, without overload, the spectra.
bool acquireOnce(CAdcBoard& board, i32* overload = nullptr);
