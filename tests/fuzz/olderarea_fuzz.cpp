// Fuzz harness for area-scan files of the older layout (directory format
// 0x500 / 0x501, no chunk headers, no directory checksum): the whole open of
// a document, which may complete the file's band values and write them back,
// then what the views and commands read next (a point's spectra, marking a
// point valid again, the band window's working copies). The open must
// succeed or be refused with its message; a refused file leaves the
// document untouched; nothing may crash, read out of bounds or allocate
// without bound.
#include <algorithm>

#include "app/tavdoc.h"
#include "common/point.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"

namespace {

void useTheDocument(CTavDoc& doc) {
    const i32 points = doc.m_Grid.GetCount();
    for (const CBandDataArray* bands : {&doc.m_Bands, &doc.m_ThirdOctaveBands, &doc.m_FrameRms})
        for (i32 r = 0; r < bands->GetSize(); ++r) fuzzRequire((*bands)[r].GetPointCount() == points);
    doc.m_bSpectrumWindowOpen = 1;
    for (i32 p = 0; p < std::min(points, 8); ++p) {
        const plat::Point cell{p % doc.m_Grid.GetNx(), p / doc.m_Grid.GetNx()};
        ignoringErrors([&] { doc.SelectPoint(cell); });
    }
    if (points > 0 && !doc.m_bReadOnly) {
        const plat::Point first{0, 0};
        ignoringErrors([&] { doc.MarkPointValid(&first); });
    }
    doc.OpenBandWindow();
    doc.m_EditBands.RemoveAll();
    doc.m_EditThirdOctaveBands.RemoveAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size, "input.arz");
    CTavDoc doc;
    if (doc.OnOpenDocument(input.path())) {
        useTheDocument(doc);
    } else {
        fuzzRequire(doc.m_strFilePath.empty() && doc.m_Grid.GetCount() == 0 && !doc.m_pInFile);
    }
    return 0;
}
