// Universal-file function data (dataset 58): per valid point, per output file
// and per selected kind a spectrum, transfer function, auto or cross spectrum
// or the coherence over the frequency axis of the acquisition.
#include "app/tavdoc.h"
#include "app/uff.h"
#include "common/band.h"
#include "common/bin_strm.h"
#include "common/units.h"

namespace {

// Ordinate denominator data type by the quantity of channel A's unit.
i32 denominatorType(i32 kind, i32 quantity) {
    if (kind == 1) return 11;
    switch (quantity) {
    case 0: return 8;    // displacement
    case 1: return 11;   // velocity
    case 2: return 12;   // acceleration
    case 3: return 9;    // force
    default: return 0;
    }
}

// The data values of record 12 at `at`, each an E13.5 field: the real values
// six to a line, or else the complex ones of `polar` as real and imaginary
// part, three to a line; the last line ended as well. Returns the end.
char* dataLines(char* at, const CFloatArray* real, const CPolarComplexArray& polar, i32 lines) {
    const i32 perLine = real ? 6 : 3;
    for (i32 l = 0; l < lines; ++l) {
        if (real) {
            at = PutUnvFloat(at, (*real)[l]);
        } else {
            at = PutUnvFloat(at, polar[l].GetRe());
            at = PutUnvFloat(at, polar[l].GetIm());
        }
        if ((l + 1) % perLine == 0 || l + 1 == lines) {
            *at++ = '\r';
            *at++ = '\n';
        }
    }
    return at;
}

void axisRecord(std::ostream& out, i32 type, const char* label, const char* units) {
    using namespace unv;
    out << Int(type, 10) << Int(0, 5) << Int(0, 5) << Int(0, 5) << ' ' << Right(label, 20) << ' ' << Right(units, 20)
        << kEol;
}

} // namespace

void CUnvExport::WriteUnvFunctions(const std::vector<std::ostream*>& files, i32 kind, i32 functionType,
                                   i32 ordinateType, const std::string& title) {
    using namespace unv;
    CAdc& adc = *m_Doc.m_pAdc;
    const CUffOptions& o = m_Doc.m_UffOptions;
    const std::vector<u16>& mask = m_Doc.m_ElementMask;
    const i32 nx = m_Doc.m_Grid.GetNx(), ny = m_Doc.m_Grid.GetNy();
    if (!m_Doc.m_pInFile) return;

    i64 reference = 1;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] & 0x1) {
            reference = i64(i) + 1;
            break;
        }
    }
    const i32 direction = o.Vibration_direction + 1;
    const i32 lines = std::max(0, adc.m_nStoredLines);
    const i32 frames = i32(files.size()) - 1;
    const bool multiFrame = adc.IsMultiFrame();
    std::string measured = FormatDate(m_Doc.m_Time, '-');
    if (measured.empty()) measured = FormatDate(nowSeconds(), ':');
    const float increment = adc.m_nFftLines > 0 ? float(adc.m_dBandwidth / double(adc.m_nFftLines)) : 0.0f;
    const i32 quantity = adc.m_calib.m_unitA.m_nQuantity;
    const bool complex = ordinateType == 5;

    CPolarComplexArray polar;
    CFloatArray real;
    // Record 12 of a dataset, made in one piece: the export writes gigabytes
    // of these numbers.
    std::vector<char> values(size_t(lines) * (2 * 13 + 2) + 2);
    for (i32 y = 0; y < ny; ++y) {
        for (i32 x = 0; x < nx; ++x) {
            const i32 i = y * nx + x;
            if (size_t(i) >= mask.size() || !(mask[size_t(i)] & 0x1)) continue;
            // A point marked valid but never selected (a damaged grid) has no block to read.
            const i32 index = m_Doc.m_Grid.GetMeasurementIndex(i);
            if (index < 0) continue;
            adc.ReadPointSpectra(*m_Doc.m_pInFile, m_Doc.m_nSpectraBase, index);
            for (i32 k = 0; k <= frames && k < adc.GetFrameSlots(); ++k) {
                std::ostream& out = *files[size_t(k)];
                // A point block that lacks an array the kind needs has nothing to write.
                const auto have = [&](const auto& frames) { return k < frames.GetSize() && frames[k].GetSize() >= lines; };
                const bool a = have(adc.m_spectraA), b = have(adc.m_spectraB), g = have(adc.m_crossSpectra);
                const bool pa = have(adc.m_powerA), pb = have(adc.m_powerB);
                const bool present[8] = {a, b, a && b, g && pa, g && pb, pb, g, g && pa && pb};
                if (kind < 0 || kind > 7 || !present[kind]) continue;
                switch (kind) {
                case 0: polar.CopyFrom(adc.m_spectraA[k].GetData(), lines); break;
                case 1: polar.CopyFrom(adc.m_spectraB[k].GetData(), lines); break;
                case 2: polar.Divide(adc.m_spectraA[k].GetData(), adc.m_spectraB[k].GetData(), lines); break;
                case 3: polar.DivideByReal(adc.m_crossSpectra[k].GetData(), adc.m_powerA[k].GetData(), lines); break;
                case 4: polar.SetRealOverPolar(adc.m_crossSpectra[k].GetData(), adc.m_powerB[k].GetData(), lines); break;
                case 5:
                    real.SetSize(lines);
                    for (i32 l = 0; l < lines; ++l) real[l] = adc.m_powerB[k][l];
                    break;
                case 6: polar.CopyFrom(adc.m_crossSpectra[k].GetData(), lines); break;
                default:
                    real.SetCoherence(adc.m_crossSpectra[k].GetData(), adc.m_powerA[k].GetData(),
                                      adc.m_powerB[k].GetData(), lines);
                    break;
                }
                out << Delimiter() << Int(58, 6) << kEol;
                out << title << kEol;
                if (multiFrame)
                    out << (k < frames ? "Frame_" + std::to_string(k + 1) : std::string("Average Frame")) << kEol;
                else
                    out << "NONE" << kEol;
                out << measured << kEol;
                out << "NONE" << kEol << "NONE" << kEol;
                out << Int(functionType, 5) << Int(3, 10) << Int(1, 5) << Int(0, 10) << ' ' << "NONE      "
                    << Int(i + 1, 10) << Int(direction, 4) << ' ' << "NONE      " << Int(reference, 10)
                    << Int(direction, 4) << kEol;
                out << Int(ordinateType, 10) << Int(lines, 10) << Int(1, 10) << E13(float(adc.m_dActualStart))
                    << E13(increment) << E13(0.0f) << kEol;
                axisRecord(out, 18, "Frequency", "Hz");
                axisRecord(out, 11, "NONE", "NONE");
                axisRecord(out, denominatorType(kind, quantity), "NONE", "NONE");
                axisRecord(out, 0, "NONE", "NONE");
                const char* end = dataLines(values.data(), complex ? nullptr : &real, polar, lines);
                out.write(values.data(), end - values.data());
                out << Delimiter();
            }
        }
    }
    reloadSelectedPoint();
}

void CUnvExport::reloadSelectedPoint() {
    // The buffers held the selected point before; they do again.
    const plat::Point sel = m_Doc.m_SelectedPoint;
    const i32 nx = m_Doc.m_Grid.GetNx(), ny = m_Doc.m_Grid.GetNy();
    if (!m_Doc.m_pInFile || sel.x < 0 || sel.y < 0 || sel.x >= nx || sel.y >= ny) return;
    const i32 index = m_Doc.m_Grid.GetMeasurementIndex(sel.y * nx + sel.x);
    if (index >= 0) m_Doc.m_pAdc->ReadPointSpectra(*m_Doc.m_pInFile, m_Doc.m_nSpectraBase, index);
}
