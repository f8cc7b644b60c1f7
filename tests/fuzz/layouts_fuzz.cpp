// The readers of point data and of what older files hold, on arbitrary bytes.
// The first input byte chooses the reader, the next eight (two little-endian
// 32-bit words a and b) give the counts a caller would take from elsewhere in
// the file, the rest is the data:
//   0: time and spectrum layouts, then the point blocks they describe
//   1: the array readers (floats, shorts, polar complex) for a count a, and
//      the point archive (CFPointArray) on the bytes themselves
//   2: the previous generation's scan grid (a x b points, clamped), band
//      frame header and values
// A count or layout that does not fit the data must end in a thrown string
// id before anything is allocated; nothing may crash or read past the file.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/adc.h"
#include "common/array.h"
#include "common/band.h"
#include "common/bin_strm.h"
#include "common/fpoint.h"
#include "common/point.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"

namespace {

void readLayouts(const std::string& path) {
    CAdc adc;
    ignoringErrors([&] {
        CBinIStream in(path);
        adc.ReadTimeLayout(in);
        adc.ReadSpectrumLayout(in);
        const i32 base = in.GetPosition();
        adc.ReadPointTime(in, base, 0);
        // The spectra follow a time block of the stated size, where a file
        // position can lie there at all.
        const i64 spectra = i64(base) + adc.m_nTimeBlockSize;
        if (std::in_range<i32>(spectra)) adc.ReadPointSpectra(in, i32(spectra), 0);
    });
    ignoringErrors([&] {
        CBinIStream in(path);
        adc.ReadTimeBlock(in);
        adc.ReadSpectraBlock(in);
    });
}

void readArrays(const std::string& path, i32 count, const uint8_t* data, size_t size) {
    ignoringErrors([&] {
        CFloatArray a;
        CBinIStream in(path);
        a.Read(in, count);
        fuzzRequire(a.GetSize() == (count < 0 ? 0 : count));   // a negative count reads nothing
    });
    ignoringErrors([&] {
        CShortArray a;
        CBinIStream in(path);
        a.Read(in, count);
    });
    ignoringErrors([&] {
        CPolarComplexArray a;
        CBinIStream in(path);
        a.Read(in, count);
    });
    ignoringErrors([&] {
        CFPointArray points;
        size_t used = 0;
        points.Serialize(data, size, &used);
        fuzzRequire(used <= size);
        std::vector<u8> again;
        points.Serialize(again);
    });
}

void readPrevious(const std::string& path, i32 a, i32 b) {
    ignoringErrors([&] {
        CBinIStream in(path);
        CScanPoints grid;
        grid.ConvertPrev(in, a % 300, b % 300);
        fuzzRequire(grid.GetCount() >= 0);
    });
    ignoringErrors([&] {
        CBinIStream in(path);
        CBandFrameData frame(2, 0, 1, 0.5f, 1, 1, 0, 0);
        frame.ReadHeaderPrev(in);
        frame.ReadPrevValues(in, 0, a, 2.0f, 0.5f);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    i32 a, b;
    std::memcpy(&a, data + 1, 4);
    std::memcpy(&b, data + 5, 4);
    const FuzzInput input(data + 9, size - 9);
    switch (data[0] % 3) {
    case 0: readLayouts(input.path()); break;
    case 1: readArrays(input.path(), a, data + 9, size - 9); break;
    default: readPrevious(input.path(), a, b); break;
    }
    return 0;
}
