// Fuzz harness for the partner's 3-D coordinates file ("GeoData.bin") as the
// universal-file export reads it: a 512-byte header whose record size must
// be 18, then records of three coordinates (mm, f32) and a pixel (column,
// row). The input is that file; a 4 x 3 grid of valid points is exported
// with 3-D coordinates, as single- and double-precision nodes. A file with
// another header is refused with its message and the nodes stay plane; a
// point without a record of its pixel is left out. What is written must read
// back as node datasets (the test reader) with finite coordinates, one node
// per point at most, and the cells keep only points that were written.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/support/unv_reader.h"
#include "app/tavdoc.h"
#include "app/uff.h"
#include "common/kestapp.h"
#include "common/point.h"
#include "fuzz/support/fuzz_input.h"

namespace {

constexpr i32 kNx = 4, kNy = 3;

void exportNodes(CTavDoc& doc, bool doublePrecision) {
    CUnvExport unv(doc);
    unv.BuildUnvElementMask();
    i32 b3d = 1;
    std::ostringstream out;
    if (doublePrecision)
        unv.WriteUnvNodes2411(out, &b3d);
    else
        unv.WriteUnvNodes15(out, &b3d);
    const unvread::UnvFile f = unvread::ParseUnv(out.str());
    fuzzRequire(f.nodes.size() <= size_t(kNx * kNy));
    i32 kept = 0;
    for (u16 w : doc.m_ElementMask) kept += w & 0x1;
    fuzzRequire(f.nodes.size() == size_t(kept));
    for (const auto& n : f.nodes) {
        fuzzRequire(n.label >= 1 && n.label <= kNx * kNy);
        fuzzRequire(doc.m_ElementMask[size_t(n.label - 1)] & 0x1);
        fuzzRequire(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size, "GeoData.bin");
    CKestApp::SetRegString("UFF", "Gemora", input.path(), true);
    CTavDoc doc;
    doc.m_Grid.SetGrid(kNx, kNy);
    for (i32 i = 0; i < kNx * kNy; ++i) doc.m_Grid.SetStatus(i, SPS_VALID);
    try {
        exportNodes(doc, false);
        exportNodes(doc, true);
    } catch (const unvread::UnvFormatError&) {
        fuzzRequire(false);   // the export wrote something that is no node dataset
    }
    return 0;
}
