#include "graphs/support/band_scan.h"

#include <cmath>
#include <limits>

#include "app/tavdoc.h"
#include "graphs/support/analyzer_bench.h"
#include "platform/ui/modal.h"

namespace {

float Resonances(float f, int p) {
    const auto peak = [f](float f0, float q) { return 1.0f / std::sqrt(1.0f + q * (f - f0) * (f - f0)); };
    return 0.02f + (1.0f + 0.1f * float(p)) * (peak(250.0f, 0.05f) + 0.6f * peak(600.0f, 0.02f));
}

} // namespace

bool WriteSpectraScanFile(const std::string& path, int nx, int ny, int frames) {
    const auto previous = CTavDoc::SetFreeSpaceQuery([](const std::string&, std::error_code&) {
        return std::optional<u64>(std::numeric_limits<u64>::max() / 4);
    });
    bool ok = false;
    {
        CTavDoc doc;
        CAdc& adc = doc.m_Adc;
        SmallSettings(adc, frames);
        adc.ComputeBlockLayout();
        doc.m_Grid.SetGrid(nx, ny);
        for (int i = 0; i < nx * ny; ++i) doc.m_Grid.SetStatus(i, SPS_SELECTED);
        doc.PrepareNewScan();
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes);   // a large reserved area would be asked about
        if (doc.CreateAreaScanFile(path.c_str(), true)) {
            const double start = adc.GetStartFrequency(), stop = adc.GetStopFrequency();
            for (int p = 0; p < nx * ny; ++p) {
                for (i32 s = 0; s < adc.GetFrameSlots(); ++s)
                    for (i32 l = 0; l < adc.m_nStoredLines; ++l) {
                        const float f = float(start + (stop - start) * l / std::max(1, adc.m_nStoredLines - 1));
                        const float m = Resonances(f, p);
                        adc.m_spectraB[s][l] = CPolarComplex::FromPolar(m, CAngle(u16(0)));
                        adc.m_spectraA[s][l] = CPolarComplex::FromPolar(1.0f, CAngle(u16(0)));
                        adc.m_crossSpectra[s][l] = CPolarComplex::FromPolar(m, CAngle(u16(0)));
                        adc.m_powerB[s][l] = m * m;
                        adc.m_powerA[s][l] = 1.0f;
                    }
                doc.m_Grid.Record(p) = ScanPointRecord{SPS_MEASURED, 1, u16(1 << 8)};
                doc.StorePointResult(p);
                doc.AccumulateAreaAverages(1);
            }
            doc.WriteScanResults();
            ok = true;
        }
    }
    CTavDoc::SetFreeSpaceQuery(previous);
    return ok;
}
