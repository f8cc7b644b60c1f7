#pragma once
// In-memory area documents for the view tests: a grid of measured points
// with one FFT band (100 Hz peak) whose channel-B value per point a function
// gives, and a frame showing channel B's velocity.
#include <functional>

#include "common/complex.h"

class CTavDoc;
class CTavMDIChildWnd;

namespace areatest {

void FillDocument(CTavDoc& doc, int nx, int ny, const std::function<CPolarComplex(int i)>& value);
void ShowVelocityB(CTavMDIChildWnd& frame);

} // namespace areatest
