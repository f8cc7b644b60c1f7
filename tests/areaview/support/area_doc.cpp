/*
 * Builds a measured document in memory, without a file, and selects the signal that a frame shows
 * of it.
 */
#include "areaview/support/area_doc.h"

#include "app/tavdoc.h"
#include "areaview/tavmdi.h"

namespace areatest {

// Zero frames and one record per band make m_Bands[0] the inserted band's only record; Init must
// size it first.
void FillDocument(CTavDoc& doc, int nx, int ny, const std::function<CPolarComplex(int i)>& value) {
    const int n = nx * ny;
    doc.m_Grid.SetGrid(nx, ny);
    for (int i = 0; i < n; ++i) doc.m_Grid.SetStatus(i, 0x19);
    doc.m_Adc.m_nFrames = 0;
    doc.m_Bands.Init(n, 1, 0, 0, 0, 1);
    doc.m_Bands.InsertBand(90.0f, 110.0f, 100.0f);
    for (int i = 0; i < n; ++i) doc.m_Bands[0].SpectrumB()[i] = value(i);
}

void ShowVelocityB(CTavMDIChildWnd& frame) {
    frame.m_Signal.m_nDomain = CODE_FFT;
    frame.m_Signal.m_nChannel = 1;
    frame.m_Signal.m_nSignal = CODE_VELOCITY;
    frame.m_Signal.m_nDisplay = CODE_MAGNITUDE;
}

} // namespace areatest
