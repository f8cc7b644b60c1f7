// The values of an area window: for every grid point one polar value of the
// chosen signal, read from the band record of the selected band and frame,
// converted between displacement, velocity and acceleration; and the cursor
// readout of the selected cell.
#include <algorithm>

#include "app/tavdoc.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"

namespace {

CPolarComplex Polar(float m, CAngle p) { return CPolarComplex::FromPolar(m, p); }
const CPolarComplex kZero = CPolarComplex::FromPolar(0.0f, CAngle(0));

// p / q; (0, 0) when |q| is not above 0.
CPolarComplex Divide(CPolarComplex p, CPolarComplex q) {
    // The negated test also catches a NaN magnitude, which a plain `<= 0` would let through to the
    // division.
    if (!(q.GetMagnitude() > 0.0f)) return kZero;
    // Magnitudes divide and phases subtract: 6 at 90 degrees over 2 at 30 degrees gives 3 at 60
    // degrees.
    return Polar(p.GetMagnitude() / q.GetMagnitude(), p.GetPhase() - q.GetPhase());
}
// p / r for a real r; (0, 0) when r is not above 0.
CPolarComplex Divide(CPolarComplex p, float r) {
    if (!(r > 0.0f)) return kZero;
    return Polar(p.GetMagnitude() / r, p.GetPhase());
}
// r / q for a real r; (0, 0) when |q| is not above 0.
CPolarComplex Divide(float r, CPolarComplex q) {
    if (!(q.GetMagnitude() > 0.0f)) return kZero;
    return Polar(r / q.GetMagnitude(), -q.GetPhase());
}

// An array longer than the grid is accepted; only its first n entries are read.
bool Holds(const CPolarComplexArray& a, i32 n) { return a.GetSize() >= n; }
bool Holds(const CFloatArray& a, i32 n) { return a.GetSize() >= n; }

} // namespace

// The index is not checked here or in the three accessors below, so the caller must first make
// sure that the array each one will read is long enough, as FillViewValues does.
float GetPowerA(const CBandFrameData& r, i32 i) {
    if (r.HasPowerA()) return r.PowerA()[i];
    const float m = r.SpectrumA()[i].GetMagnitude();
    return m * m;
}

float GetPowerB(const CBandFrameData& r, i32 i) {
    if (r.HasPowerB()) return r.PowerB()[i];
    const float m = r.SpectrumB()[i].GetMagnitude();
    return m * m;
}

CPolarComplex GetCrossAB(const CBandFrameData& r, i32 i) {
    if (r.HasCross()) return r.Cross()[i];
    const CPolarComplex a = r.SpectrumA()[i], b = r.SpectrumB()[i];
    // The phase runs from A to B. With A = 2 at 10 degrees and B = 6 at 50 degrees the result is
    // 12 at 40 degrees.
    return Polar(a.GetMagnitude() * b.GetMagnitude(), b.GetPhase() - a.GetPhase());
}

CPolarComplex GetCrossBA(const CBandFrameData& r, i32 i) {
    // The record stores one direction, AB; BA is its conjugate, with the same magnitude and the
    // phase negated.
    if (r.HasCross()) return Polar(r.Cross()[i].GetMagnitude(), -r.Cross()[i].GetPhase());
    const CPolarComplex a = r.SpectrumA()[i], b = r.SpectrumB()[i];
    return Polar(a.GetMagnitude() * b.GetMagnitude(), a.GetPhase() - b.GetPhase());
}

const CBandFrameData* GetRecord(const CBandDataArray& array, i32 band, i32 frame) {
    const i32 fpb = array.GetFramesPerBand();
    // A frame at or past fpb must be refused here, because the index formula would otherwise land
    // in a later band's records.
    if (band < 0 || frame < 0 || fpb <= 0 || frame >= fpb) return nullptr;
    // With 5 frames per band, band 2 and frame 3 give index 13. The product is formed in 64 bits
    // and compared before it is narrowed, so a large band cannot wrap round to a valid index.
    const i64 index = i64(fpb) * band + frame;
    return index < array.GetSize() ? &array.GetAt(i32(index)) : nullptr;
}

int CTavMDIChildWnd::FrameSlot() const {
    const CTavDoc* doc = GetAreaDocument();
    const int F = doc && doc->m_pAdc ? doc->m_pAdc->m_nFrames : 0;
    // A negative m_nFrame selects the slot after the numbered frames: with 4 frames these are
    // slots 0 to 3, and -1 gives slot 4.
    return m_nFrame < 0 ? F : m_nFrame;
}

const CBandFrameData* CTavMDIChildWnd::SelectedRecord(int band) const {
    const CTavDoc* doc = GetAreaDocument();
    if (!doc) return nullptr;
    const int f = FrameSlot();
    // This test comes before the one for a negative band, so in this domain band -1 gives null
    // from GetRecord instead of a record from m_FrameRms.
    if (m_Signal.m_nDomain == CODE_THIRD_OCTAVE) return GetRecord(doc->m_ThirdOctaveBands, band, f);
    if (band < 0) {
        // The per-frame RMS array holds one record per frame slot.
        return f >= 0 && f < doc->m_FrameRms.GetSize() ? &doc->m_FrameRms.GetAt(f) : nullptr;
    }
    return GetRecord(doc->m_Bands, band, f);
}

// Fills `values` with nx * ny entries and returns the largest magnitude or real value met, never
// below 0. The array lengths are checked once per branch, before its loop, so the loops themselves
// index freely.
float CTavMDIChildWnd::FillViewValues(CPolarComplexArray& values, int nx, int ny) {
    const i32 n = std::max(0, nx) * std::max(0, ny);
    values.SetSize(n);
    const CBandFrameData* rec = SelectedRecord(m_nBand);
    // No record (the whole band without per-frame RMS records, a file whose
    // band layout does not match its settings or grid), or arrays shorter
    // than the grid: every value is 0, not what the last choice left there.
    const auto none = [&] {
        values.Zero();
        return 0.0f;
    };
    if (!rec || n == 0) return none();
    const CPolarComplex factor = m_Signal.GetConversionFactor(rec->GetPeak());
    const float fm = factor.GetMagnitude();
    const CAngle fph = factor.GetPhase();
    const u32 domain = m_Signal.m_nDomain, signal = m_Signal.m_nSignal;
    const int channel = m_Signal.m_nChannel;
    float max = 0.0f;
    // `real` stores v as given, so its callers apply the conversion factor themselves; `polar`
    // applies both its magnitude and its phase.
    const auto real = [&](i32 i, float v) {
        values[i] = CPolarComplex::FromReal(v);
        if (max < v) max = v;
    };
    const auto polar = [&](i32 i, CPolarComplex q) {
        values[i] = Polar(q.GetMagnitude() * fm, q.GetPhase() + fph);
        if (max < values[i].GetMagnitude()) max = values[i].GetMagnitude();
    };
    const bool spectra = Holds(rec->SpectrumA(), n) && Holds(rec->SpectrumB(), n);
    // A stored array that is too short is not replaced by the spectra, because the accessors
    // choose by HasCross and HasPower alone and would still read the short one.
    const bool cross = rec->HasCross() ? Holds(rec->Cross(), n) : spectra;
    const bool powerA = rec->HasPowerA() ? Holds(rec->PowerA(), n) : Holds(rec->SpectrumA(), n);
    const bool powerB = rec->HasPowerB() ? Holds(rec->PowerB(), n) : Holds(rec->SpectrumB(), n);

    // The domain is tested before the signal, so channels 0 and 1 show the stored magnitudes here
    // whatever signal code is set.
    if ((domain == CODE_RMS || domain == CODE_THIRD_OCTAVE) && (channel == 0 || channel == 1)) {
        const CFloatArray& m = channel == 0 ? rec->MagnitudeA() : rec->MagnitudeB();
        if (!Holds(m, n)) return none();
        for (i32 i = 0; i < n; ++i) real(i, m[i] * fm);
    } else if (signal >= CODE_DISPLACEMENT && signal <= CODE_VOLTAGE && (channel == 0 || channel == 1)) {
        const CPolarComplexArray& s = channel == 0 ? rec->SpectrumA() : rec->SpectrumB();
        if (!Holds(s, n)) return none();
        for (i32 i = 0; i < n; ++i) polar(i, s[i]);
    } else if (signal == CODE_H1) {
        if (!cross || !powerA) return none();
        // Continuing the example of GetCrossAB: 12 at 40 degrees over a power A of 4 gives 3 at 40
        // degrees, the same as B / A.
        for (i32 i = 0; i < n; ++i) polar(i, Divide(GetCrossAB(*rec, i), GetPowerA(*rec, i)));
    } else if (signal == CODE_H2) {
        if (!cross || !powerB) return none();
        // Dividing by BA negates its phase, so the result again has the phase of B minus A: 36
        // over 12 at -40 degrees is 3 at 40 degrees.
        for (i32 i = 0; i < n; ++i) polar(i, Divide(GetPowerB(*rec, i), GetCrossBA(*rec, i)));
    } else if (signal == CODE_FRF) {
        if (!spectra) return none();
        for (i32 i = 0; i < n; ++i) polar(i, Divide(rec->SpectrumB()[i], rec->SpectrumA()[i]));
    } else if (signal == CODE_A_B || signal == CODE_B_A) {
        if (!cross) return none();
        for (i32 i = 0; i < n; ++i) polar(i, signal == CODE_A_B ? GetCrossAB(*rec, i) : GetCrossBA(*rec, i));
    } else if (signal == CODE_COHERENCE) {
        if (!cross || !powerA || !powerB) return none();
        for (i32 i = 0; i < n; ++i) {
            // When cross and powers are all formed from the two spectra, x * x equals p and the
            // result is 1 apart from rounding; only stored arrays can give another value.
            const float x = GetCrossAB(*rec, i).GetMagnitude();
            const float p = GetPowerA(*rec, i) * GetPowerB(*rec, i);
            // Where either power is 0 there is no coherence: 0, not 0 / 0.
            values[i] = CPolarComplex::FromReal(p > 0.0f ? x * x / p : 0.0f);
        }
        // The maximum is fixed at 1 rather than taken from the data, and the conversion factor is
        // not applied to this ratio.
        return 1.0f;
    } else if (signal >= CODE_AP_DISPLACEMENT && signal <= CODE_AP_VOLTAGE && (channel == 0 || channel == 1)) {
        if (channel == 0 ? !powerA : !powerB) return none();
        // A power scales with the square of the amplitude, so the factor enters twice: a factor of
        // 3 multiplies the power by 9.
        for (i32 i = 0; i < n; ++i) real(i, (channel == 0 ? GetPowerA(*rec, i) : GetPowerB(*rec, i)) * fm * fm);
    }
    return max;
}

// Reads the values the view already holds instead of the record, so the readout matches what
// FillViewValues last put there.
CPolarComplex CTavMDIChildWnd::GetPointValue(int index) const {
    const CTavView* view = GetAreaView();
    if (!view || index < 0 || index >= view->m_Values.GetSize()) return kZero;
    return view->m_Values[index];
}

std::string CTavMDIChildWnd::GetPointStateText(int index) const {
    const CTavDoc* doc = GetAreaDocument();
    if (!doc || index < 0 || index >= doc->m_Grid.GetCount()) return {};
    return CScanPoints::StatusText(doc->m_Grid.GetStatus(index));
}

void CTavMDIChildWnd::UpdateReadout() {
    // During acquisition the last readout, the bar and the document's selected point all stay as
    // they are.
    if (CTavView::InAcquisitionMode()) return;
    CTavView* view = GetAreaView();
    CTavDoc* doc = GetAreaDocument();
    CAreaReadout r;
    r.phaseAvailable = m_Signal.m_bPhaseAvailable && m_Signal.m_bFft;
    r.isRms = m_Signal.m_nDomain == CODE_RMS;
    r.isInstantaneous = m_Signal.m_nDisplay == CODE_INST_VALUE;
    const int mode = view ? view->m_nViewMode : -1;
    // A running animation makes the readout invalid even while a point stays selected in the view.
    const bool valid = view && doc && view->m_bPointSelected && (mode == 1 || mode == 2 || mode == 3) &&
                       !m_bAnimating && view->m_SelectedPoint.x >= 0 && view->m_SelectedPoint.y >= 0;
    if (valid) {
        const plat::Point cell = view->m_SelectedPoint;
        m_ReadoutCell = cell;
        // Cells are numbered row by row: with 10 columns, column 3 of row 2 is index 23.
        const int i = cell.y * doc->m_Grid.GetNx() + cell.x;
        r.valid = true;
        r.hasData = view->HasData(i);
        r.indexShown = doc->m_pAdc && !doc->m_pAdc->m_bFrequencyDomain && !doc->m_pAdc->m_fastScan.m_bOn;
        r.index = doc->m_Grid.GetMeasurementIndex(i);
        r.column = cell.x;
        r.row = cell.y;
        r.value = GetPointValue(i);
        r.state = GetPointStateText(i);
        r.phase = view->m_Phase;
        r.unit = m_Signal.GetUnitText().GetText();
    } else {
        // This also reaches the document through SelectPoint below, so losing the readout clears
        // its selected point too.
        m_ReadoutCell = {-1, -1};
    }
    // Stored before the bar is tested, so GetReadout is up to date even when there is no bar.
    m_Readout = r;
    if (m_pDlgBar)
        m_pDlgBar->UpdateReadout(r.valid, r.hasData, r.phaseAvailable, r.isRms, r.isInstantaneous, r.indexShown, r.index,
                                 r.column, r.row, r.value, r.state, r.phase, m_Signal.GetUnitText());
    // The document's selected point follows the readout: Display Spectrum
    // and the exports of a point read the one the user clicked.
    if (doc) doc->SelectPoint(m_ReadoutCell);
}
