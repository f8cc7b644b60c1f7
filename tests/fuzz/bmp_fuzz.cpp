// Feeds arbitrary bytes to the BMP reader, from a file and from a chunk
// stream, and to the packed-bitmap copy. A refused picture must leave the
// previous one intact; an accepted one must hold its whole pixel area at one
// byte per pixel, so that every user of the bits (grey conversion, remapping,
// resampling, the writer) stays inside it. Anything else (a crash, a
// sanitizer report, an exception, a broken invariant) is a finding.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/bin_strm.h"
#include "common/dib.h"
#include "platform/system/binaryfile.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

struct TempFiles {
    std::string in, out;
    TempFiles() {
        const std::string dir = std::filesystem::temp_directory_path().string();
        const std::string stem = dir + "/bmp_fuzz_" + std::to_string(static_cast<long>(::getpid()));
        in = stem + ".in";
        out = stem + ".out";
    }
    ~TempFiles() {
        std::error_code ec;
        std::filesystem::remove(in, ec);
        std::filesystem::remove(out, ec);
    }
};

void checkPrevious(CDIB& dib) {
    require(dib.GetWidth() == 5 && dib.GetHeight() == 3);
    require(*dib.GetPixelAddress(4, 2) == 123);
}

void exercise(CDIB& dib, const std::string& outPath) {
    require(dib.GetHeader()->biBitCount == 8);
    require(dib.GetWidth() > 0 && dib.GetHeight() > 0);
    require(dib.GetPixelAreaSize() == dib.GetStride() * std::size_t(dib.GetHeight()));
    require(dib.GetNumColors() >= 0 && dib.GetNumColors() <= 256);
    require(dib.GetPixelAddress(dib.GetWidth() - 1, dib.GetHeight() - 1) != nullptr);
    require(dib.GetPixelAddress(dib.GetWidth(), 0) == nullptr);
    CDIB small;
    require(small.Create(16, 16));
    small.ResampleFrom(dib);
    {
        plat::BinaryFile f(outPath, plat::BinaryFile::Mode::CreateTruncate);
        require(dib.SaveToFile(f));
    }
    dib.ConvertToGrey();
    dib.FillRect(-1, -1, dib.GetWidth() + 1, 2, 80);
}

void prepare(CDIB& dib) {
    require(dib.Create(5, 3));
    *dib.GetPixelAddress(4, 2) = 123;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempFiles files;
    {
        std::ofstream out(files.in, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        require(static_cast<bool>(out));
    }
    CDIB dib;
    prepare(dib);
    bool ok;
    {
        plat::BinaryFile f(files.in, plat::BinaryFile::Mode::Read);
        require(f.isOpen());
        ok = dib.LoadFromFile(f);
    }
    if (ok) exercise(dib, files.out);
    else checkPrevious(dib);

    // The same bytes through a chunk stream must give the same verdict.
    CDIB fromStream;
    prepare(fromStream);
    {
        CBinIStream in(files.in);
        require(in.IsOpen());
        require(fromStream.LoadFromStream(in) == ok);
    }
    if (!ok) checkPrevious(fromStream);

    // A packed bitmap: the bytes after the file header.
    if (size > 14) {
        CDIB packed;
        if (packed.CreateFromPacked(data + 14, size - 14)) {
            require(packed.GetPixelAreaSize() == packed.GetStride() * std::size_t(std::abs(packed.GetHeight())));
            CDIB small;
            require(small.Create(7, 7));
            small.ResampleFrom(packed);
            packed.ConvertToGrey();
        }
    }
    return 0;
}
