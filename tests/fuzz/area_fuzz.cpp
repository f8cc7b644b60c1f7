// Fuzz harness for the area-scan file reader (.arz): the whole open of a
// document, then what a view reads next (point spectra or time signals, band
// values). The open must succeed or be refused with its message; a refused
// file leaves the document untouched; nothing may crash, read out of bounds
// or allocate without bound.
#include <algorithm>

#include "app/tavdoc.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"

namespace {

void readWhatAViewReads(CTavDoc& doc) {
    const i32 points = doc.m_Grid.GetCount();
    for (i32 p = 0; p < std::min(points, 16); ++p) {
        const i32 index = doc.m_Grid.GetMeasurementIndex(p);
        if (index < 0) continue;
        try {
            if (doc.m_nSpectraBase) doc.m_Adc.ReadPointSpectra(*doc.m_pInFile, doc.m_nSpectraBase, index);
            if (doc.m_nTimeBase) doc.m_Adc.ReadPointTime(*doc.m_pInFile, doc.m_nTimeBase, index);
        } catch (const plat::ErrorId&) {
        }
    }
    // Every band record the views index by grid point fits the grid.
    for (const CBandDataArray* bands : {&doc.m_Bands, &doc.m_ThirdOctaveBands, &doc.m_FrameRms})
        for (i32 r = 0; r < bands->GetSize(); ++r) fuzzRequire((*bands)[r].GetPointCount() == points);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size, "input.arz");
    CTavDoc doc;
    if (doc.OnOpenDocument(input.path())) {
        readWhatAViewReads(doc);
    } else {
        // A refused file leaves the document as it was.
        fuzzRequire(doc.m_strFilePath.empty() && doc.m_Grid.GetCount() == 0 && !doc.m_pInFile);
    }
    return 0;
}
