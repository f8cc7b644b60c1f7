// Feeds arbitrary bytes to the BMP reader, from a file and from a chunk
// stream, and to the packed-bitmap copy. A refused picture must leave the
// previous one intact; an accepted one must hold its whole pixel area at one
// byte per pixel, so that every user of the bits (grey conversion, remapping,
// resampling, the writer) stays inside it. Anything else (a crash, a
// sanitizer report, an exception, a broken invariant) is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/bin_strm.h"
#include "common/dib.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/system/binaryfile.h"

namespace {

void checkPrevious(CDIB& dib) {
    fuzzRequire(dib.GetWidth() == 5 && dib.GetHeight() == 3);
    fuzzRequire(*dib.GetPixelAddress(4, 2) == 123);
}

void exercise(CDIB& dib, const std::string& outPath) {
    fuzzRequire(dib.GetHeader()->biBitCount == 8);
    fuzzRequire(dib.GetWidth() > 0 && dib.GetHeight() > 0);
    fuzzRequire(dib.GetPixelAreaSize() == dib.GetStride() * std::size_t(dib.GetHeight()));
    fuzzRequire(dib.GetNumColors() >= 0 && dib.GetNumColors() <= 256);
    fuzzRequire(dib.GetPixelAddress(dib.GetWidth() - 1, dib.GetHeight() - 1) != nullptr);
    fuzzRequire(dib.GetPixelAddress(dib.GetWidth(), 0) == nullptr);
    CDIB small;
    fuzzRequire(small.Create(16, 16));
    small.ResampleFrom(dib);
    {
        plat::BinaryFile f(outPath, plat::BinaryFile::Mode::CreateTruncate);
        fuzzRequire(dib.SaveToFile(f));
    }
    dib.ConvertToGrey();
    dib.FillRect(-1, -1, dib.GetWidth() + 1, 2, 80);
}

void prepare(CDIB& dib) {
    fuzzRequire(dib.Create(5, 3));
    *dib.GetPixelAddress(4, 2) = 123;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size, "input.bmp");
    const std::string written = FuzzInput::folder() + "written.bmp";
    CDIB dib;
    prepare(dib);
    bool ok;
    {
        plat::BinaryFile f(input.path(), plat::BinaryFile::Mode::Read);
        fuzzRequire(f.isOpen());
        ok = dib.LoadFromFile(f);
    }
    if (ok) exercise(dib, written);
    else checkPrevious(dib);

    // The same bytes through a chunk stream must give the same verdict.
    CDIB fromStream;
    prepare(fromStream);
    {
        CBinIStream in(input.path());
        fuzzRequire(in.IsOpen());
        fuzzRequire(fromStream.LoadFromStream(in) == ok);
    }
    if (!ok) checkPrevious(fromStream);

    // A packed bitmap: the bytes after the file header.
    if (size > 14) {
        CDIB packed;
        if (packed.CreateFromPacked(data + 14, size - 14)) {
            fuzzRequire(packed.GetPixelAreaSize() == packed.GetStride() * std::size_t(std::abs(packed.GetHeight())));
            CDIB small;
            fuzzRequire(small.Create(7, 7));
            small.ResampleFrom(packed);
            packed.ConvertToGrey();
        }
    }
    return 0;
}
