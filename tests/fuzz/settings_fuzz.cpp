// Fuzz harness for the readers of the acquisition settings chunks (10005,
// 10018, 10008), the point data blocks and the scan-point grid (10011).
// The first input byte chooses what the rest of the input is read as:
//   0: a settings chain as in a settings file: 10005, 10018, 10008, 10011
//      one after the other, then the spectra and time of point 0 behind them;
//   1: a scan-point grid alone (any of its forms);
//   2: a frames chunk alone;   3: a fast-scan band chunk alone;
//   4: a previous-generation settings block, range block and point spectra.
// Every reader must either succeed or throw plat::ErrorId; nothing may crash,
// read out of bounds or allocate without bound. Loading a window writes the
// taper to the machine-wide settings, which live in the harness's folder and
// are gone again before the next input.
#include <cstdint>
#include <string>

#include "common/adc.h"
#include "common/bin_strm.h"
#include "common/point.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"

namespace {

void readChain(const std::string& path) {
    CBinIStream in(path);
    CAdc adc;
    CScanPoints grid;
    ignoringErrors([&] {
        adc.Load(in);
        adc.LoadFastScanBand(in);
        adc.LoadFrames(in);
        grid.Read(in);
        grid.NumberSelected();
        adc.ComputeBlockLayout();
        const i32 base = in.GetPosition();
        adc.ReadPointSpectra(in, base, 0);
        adc.ReadPointTime(in, base + adc.m_nSpectrumSize, 0);
    });
    // Whatever was loaded must still be usable.
    adc.ValidateSettings();
    adc.AllocateDataArrays();
    adc.ComputeBlockLayout();
    for (i32 i = 0; i < grid.GetCount(); ++i) (void)CScanPoints::StatusText(grid.GetStatus(i));
}

void readPrevious(const std::string& path) {
    CBinIStream in(path);
    CAdc adc;
    ignoringErrors([&] {
        adc.ReadPrevSettings(&in);
        adc.ReadPrevRanges(&in);
        // The import sets the line count itself, from the old file.
        adc.m_nFftLines = i32(in.ReadU32());
        adc.ConvertPrevSpectra(in, in.GetPosition());
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const FuzzInput input(data + 1, size - 1);
    const std::string& path = input.path();
    switch (data[0] % 5) {
    case 0:
        readChain(path);
        break;
    case 1:
        ignoringErrors([&] {
            CBinIStream in(path);
            CScanPoints grid;
            grid.Read(in);
        });
        break;
    case 2:
        ignoringErrors([&] {
            CBinIStream in(path);
            CAdc adc;
            adc.LoadFrames(in);
        });
        break;
    case 3:
        ignoringErrors([&] {
            CBinIStream in(path);
            CAdc adc;
            adc.LoadFastScanBand(in);
            adc.ValidateSettings();
            adc.AllocateDataArrays();
        });
        break;
    default:
        readPrevious(path);
        break;
    }
    return 0;
}
