/*
 * Records a small area scan by taking a CTavDoc through its own steps: settings and grid,
 * PrepareNewScan, file creation, band values, WriteScanResults. The values go into the band
 * records only after the file was created, and WriteScanResults comes last so that it finds them
 * filled in.
 */
#include "areaview/support/area_files.h"

#include <cstdlib>
#include <filesystem>
#include <limits>

#include "app/tavdoc.h"
#include "platform/ui/modal.h"

namespace areatest {

// Only builds the path: nothing is created, and two tests using the same name share one file.
std::string TempPath(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return (std::filesystem::path(tmp ? tmp : "/tmp") / name).string();
}

bool WriteAreaFile(const std::string& path, const AreaFileSpec& spec) {
    // The data area of a large scan is reserved, not written: the free-space
    // check must not depend on the machine running the test.
    const auto previous = CTavDoc::SetFreeSpaceQuery([](const std::string&, std::error_code&) {
        return std::optional<u64>(std::numeric_limits<u64>::max() / 4);
    });
    bool ok = false;
    {
        CTavDoc doc;
        CAdc& adc = doc.m_Adc;
        adc.m_nFftLines = spec.lines;
        adc.m_nStoredLines = spec.lines;
        // 2.56 samples per line, multiplied first to stay exact in integers: 400 lines give 1024.
        adc.m_nSamples = spec.lines * 64 / 25;
        adc.m_dActualStart = 0.0;
        adc.m_dActualStop = adc.m_dBandwidth;
        doc.m_Grid.SetGrid(spec.nx, spec.ny);
        const int n = spec.nx * spec.ny;
        for (int i = 0; i < n; ++i) doc.m_Grid.SetStatus(i, SPS_SELECTED);
        doc.PrepareNewScan();
        // A file of more than 50 MB is created after a question (the reserved
        // spectra of a large scan): answered yes.
        adc.ComputeBlockLayout();
        doc.GetPointTableBytes();
        // Reads sizes that the two calls above bring up to date. The default 9 x 7 grid counts 64
        // spectra, one more than its points.
        const double bytes = double(n + 1) * adc.m_nSpectrumSize + 2.0 * doc.m_nPointTableBytes + 10985760.0;
        plat::ModalScript script;
        if (bytes > CTavDoc::kAskFileBytes) script.answerMessage(plat::id::Yes);
        if (doc.CreateAreaScanFile(path.c_str(), true)) {
            doc.m_Bands.InsertBand(spec.bandStart, spec.bandEnd, spec.bandPeak);
            CBandFrameData& band = doc.m_Bands[0];
            for (int r = 0; r < spec.ny; ++r)
                for (int c = 0; c < spec.nx; ++c) {
                    // Row by row: column 2 of row 1 in a grid nine wide is point 11.
                    const int i = r * spec.nx + c;
                    const CPolarComplex v = spec.value ? spec.value(c, r) : CPolarComplex::FromReal(0.0f);
                    band.SpectrumB()[i] = v;
                    if (band.HasSpectrumA()) band.SpectrumA()[i] = CPolarComplex::FromReal(1.0f);
                    if (band.HasMagnitudeB()) band.MagnitudeB()[i] = v.GetMagnitude();
                    if (band.HasMagnitudeA()) band.MagnitudeA()[i] = 1.0f;
                    doc.m_Grid.SetStatus(i, u16(SPS_MEASURED) | u16(SPS_HAS_DATA));
                }
            doc.WriteScanResults();
            ok = true;
        }
    }
    // The query is static and outlives the document, so it is put back on the refused path too.
    CTavDoc::SetFreeSpaceQuery(previous);
    return ok;
}

} // namespace areatest
