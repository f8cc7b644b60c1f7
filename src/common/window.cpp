/*
 * Computes FFT window coefficients and the factor that goes with them, keeps the display names,
 * and reads and writes the window record. The stored type decides the rest: Compute picks the
 * generator for it, and Normalize scales the result and updates the factor as a side effect. The
 * factor therefore belongs to the last sample count computed, unless a record supplied it. The
 * Tapered Hann also depends on a registry taper, which is read again at each computation and can
 * change the window's name.
 */
#include "common/window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/array.h"
#include "common/bin_strm.h"
#include "common/regsettings.h"
#include "platform/base/text.h"

namespace {

// The decimal constants the coefficients have always been computed with; the
// downloaded hardware coefficients and stored factors depend on them.
constexpr double kTwoPi = 6.28318530718;
constexpr double kFourPi = 12.56637061436;
constexpr double kSixPi = kTwoPi + kFourPi;
constexpr double kEightPi = 2.0 * kFourPi;
constexpr double kPi = 3.141592653589793;

// The taper of the Tapered Hann window lives in the machine-wide settings
// (a configuration tool edits it). Writing it back may fail without rights;
// that is of no consequence.
int ReadTaperRegistry() {
    return CRegSettings::GetRegInt(CFftWindow::kTaperSection, CFftWindow::kTaperEntry, CFftWindow::kDefaultTaper, false);
}
void WriteTaperRegistry(int taper) {
    CRegSettings::SetRegInt(CFftWindow::kTaperSection, CFftWindow::kTaperEntry, taper, false);
}

// Index and count reach the formula as doubles, so its divisions are never integer ones. A count
// of 0 writes nothing.
template <class F>
void Generate(i32 count, float* buffer, F coefficient) {
    if (!buffer) return;
    for (i32 i = 0; i < count; ++i)
        buffer[i] = static_cast<float>(coefficient(static_cast<double>(i), static_cast<double>(count)));
}

} // namespace

CFftWindow::CFftWindow() {
    LoadNames();
    m_strName = m_names[kRectangle];
}

void CFftWindow::LoadNames() {
    m_names.assign(kTypeCount, std::string());
    for (int t = 0; t < kTypeCount; ++t)
        m_names[size_t(t)] = plat::loadString(kNameIds[t]);
    FormatTaperedName();
}

void CFftWindow::FormatTaperedName() {
    // Entry 7 is written by index, so the list must have been filled first.
    if (m_names.size() != size_t(kTypeCount)) return;
    m_names[kTaperedHann] = plat::formatC(plat::loadString(kNameIds[kTaperedHann]).c_str(), m_nTaper);
}

void CFftWindow::ResetToRectangle() {
    m_nType = kRectangle;
    m_strName = m_names[kRectangle];
    m_fFactor = 1.0f;
}

void CFftWindow::SetType(int type, i32 n) {
    m_nType = type;
    // IsValid tests m_nType, so the type has to be stored before this line. An unknown type keeps
    // its number with an empty name, and Compute then gives it factor 1.
    m_strName = IsValid() ? m_names[size_t(type)] : std::string();
    UpdateFactor(n);
}

void CFftWindow::UpdateFactor(i32 n) {
    // The coefficients are thrown away; what stays is the m_fFactor that Normalize sets.
    CFloatArray scratch(n);
    Compute(scratch);
}

void CFftWindow::Compute(CFloatArray& coefficients) {
    const i32 n = coefficients.GetSize();
    float* w = coefficients.GetData();
    switch (m_nType) {
    case kBartlett: Bartlett(n, w); break;
    case kBlackmanHarris: BlackmanHarris(n, w); break;
    case kExponential: Exponential(n, w); break;
    case kFlatTop: FlatTop(n, w); break;
    case kHanning: Hanning(n, w); break;
    case kHamming: Hamming(n, w); break;
    case kTaperedHann: TaperedHann(n, w); break;
    default: Rectangle(n, w); break;
    }
    Normalize(coefficients);
}

void CFftWindow::Normalize(CFloatArray& coefficients) {
    if (m_nType == kRectangle || m_nType == kExponential || !IsValid()) {
        m_fFactor = 1.0f;
        return;
    }
    const i32 n = coefficients.GetSize();
    // Without samples there is no mean to divide by, so the factor keeps its former value.
    if (n <= 0) return;
    float* w = coefficients.GetData();
    double sum = 0.0;
    double sumSquares = 0.0;
    for (i32 i = 0; i < n; ++i) {
        sum += w[i];
        sumSquares += double(w[i]) * double(w[i]);
    }
    const double mean = sum / n;
    const double ms = sumSquares / n;
    if (!(ms > 0.0) || mean == 0.0) return;   // only for degenerate counts (a Hanning of 1 sample)
    // This is mean / RMS of the raw coefficients, equal to 1 / RMS after the scaling below. A
    // Hanning of 4 samples is 0, 1, 2, 1: mean 1, mean square 1.5, factor about 0.816.
    m_fFactor = static_cast<float>(std::sqrt(1.0 / ms) * mean);
    const float scale = static_cast<float>(1.0 / mean);
    for (i32 i = 0; i < n; ++i)
        w[i] *= scale;
}

void CFftWindow::Rectangle(i32 count, float* buffer) {
    Generate(count, buffer, [](double, double) { return 1.0; });
}

void CFftWindow::Bartlett(i32 count, float* buffer) {
    // A triangle with its peak of 2 in the middle: 4 samples give 0, 1, 2, 1.
    Generate(count, buffer, [](double i, double n) { return 2.0 * (1.0 - std::fabs(i - n / 2.0) * 2.0 / n); });
}

void CFftWindow::BlackmanHarris(i32 count, float* buffer) {
    Generate(count, buffer, [](double i, double n) {
        // Over a full period the cosine terms cancel, so from 4 samples on the mean is 0.35875.
        // Normalize thus lifts the middle value from 1 to about 2.79.
        return 0.35875 - 0.48829 * std::cos(i * (kTwoPi / n)) + 0.14128 * std::cos(i * (kFourPi / n)) -
               0.01168 * std::cos(i * (kSixPi / n));
    });
}

void CFftWindow::Exponential(i32 count, float* buffer) {
    Generate(count, buffer, [](double i, double n) { return std::exp(-i * 4.0 / n); });
}

void CFftWindow::FlatTop(i32 count, float* buffer) {
    Generate(count, buffer, [](double i, double n) {
        return 1.0 - 1.93 * std::cos(i * (kTwoPi / n)) + 1.29 * std::cos(i * (kFourPi / n)) -
               0.388 * std::cos(i * (kSixPi / n)) + 0.0322 * std::cos(i * (kEightPi / n));
    });
}

void CFftWindow::Hanning(i32 count, float* buffer) {
    Generate(count, buffer, [](double i, double n) { return 1.0 - std::cos(i * (kTwoPi / n)); });
}

void CFftWindow::Hamming(i32 count, float* buffer) {
    Generate(count, buffer, [](double i, double n) { return 0.54 - 0.46 * std::cos(i * (kTwoPi / n)); });
}

void CFftWindow::TaperedHann(i32 count, float* buffer) {
    if (!buffer) return;
    ReadTaperSetting();
    // The length of each ramp in samples, taken after the taper was refreshed; it may be
    // fractional. Taper 10 with 100 samples gives 10: w[5] is 0.5, w[10] to w[90] are 1, and w[95]
    // is 0.5 again.
    const double d = double(m_nTaper) * count / 100.0;
    Generate(count, buffer, [d](double i, double n) {
        if (i <= d) return 0.5 - 0.5 * std::cos(kPi * i / d);
        if (i < n - d) return 1.0;
        return 0.5 - 0.5 * std::cos(kPi * (n - i) / d);
    });
}

void CFftWindow::ReadTaperSetting() {
    // At most 49 percent keeps the two ramps from overlapping, and at least 1 keeps the ramp
    // length, a divisor, above 0. A stored 60 becomes 49.
    const int taper = std::clamp(ReadTaperRegistry(), kMinTaper, kMaxTaper);
    WriteTaperRegistry(taper);
    m_nTaper = taper;
    FormatTaperedName();
    // Keep the current name that of the taper the coefficients now use.
    if (m_nType == kTaperedHann) m_strName = m_names[kTaperedHann];
}

void CFftWindow::FillComboBox(CComboList& combo) {
    // Must come before the listing, so that entry 7 shows the current taper. The names go in by
    // type and the selected index is later taken as the type, so the combo must keep this order.
    ReadTaperSetting();
    combo.ResetContent();
    for (const std::string& name : m_names)
        combo.AddString(name);
    if (!IsValid()) ResetToRectangle();
    combo.SetCurSel(m_nType);
}

void CFftWindow::OnComboSelChange(const CComboList& combo, i32 n) {
    const int selection = combo.GetCurSel();
    SetType(selection < 0 ? kRectangle : selection, n);
}

void CFftWindow::Load(CBinIStream in) {
    in.ReadChunkBegin(kChunkId, static_cast<i32>(kChunkVersion));
    ReadBody(in);
    in.ReadChunkEnd();
    in.SkipChunkTail();
}

// Takes 40 bytes whatever the type: type 4, name 28, taper 4, factor 4. All fields are consumed
// before the type is judged, so the stream stands behind the record even for an unknown window.
void CFftWindow::ReadBody(CBinIStream& in) {
    const u32 type = in.ReadU32();
    in.Skip(kRecordNameSize);   // the stored name is derived from the type instead
    u32 taper = 0;
    if (type == kTaperedHann)
        taper = in.ReadU32();
    else
        in.Skip(4);
    const float factor = in.ReadFloat();

    if (type >= u32(kTypeCount)) {
        // A window this program does not know: computing its coefficients or
        // naming it would index past the list.
        ResetToRectangle();
        return;
    }
    m_nType = static_cast<int>(type);
    if (m_nType == kTaperedHann) {
        // The limit keeps a large stored value from turning negative as an int. This taper holds
        // only until ReadTaperSetting next runs.
        m_nTaper = static_cast<int>(std::min<u32>(taper, 0x7fffffff));
        FormatTaperedName();
    }
    m_strName = m_names[size_t(m_nType)];
    m_fFactor = factor;
}

void CFftWindow::Save(CBinOStream out) const {
    out.WriteChunkBegin(kFormatVersion, kChunkId, kChunkVersion);
    // The order and sizes of the fields must match ReadBody.
    out.WriteU32(static_cast<u32>(m_nType));
    char name[kRecordNameSize] = {};
    // At most 27 bytes are copied into the zeroed buffer, so the stored name keeps a closing 0.
    std::memcpy(name, m_strName.data(), std::min(m_strName.size(), kRecordNameSize - 1));
    out.WriteBytes(name, sizeof name);
    out.WriteU32(m_nType == kTaperedHann ? static_cast<u32>(m_nTaper) : 0u);
    out.WriteFloat(m_fFactor);
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

void CFftWindow::ReadByName(CBinIStream& in) {
    char text[kFormat0NameSize];
    in.ReadBytes(text, sizeof text);
    // A name that fills all 32 bytes has no closing 0 of its own.
    text[kFormat0NameSize - 1] = 0;
    m_strName = text;
    m_nType = -1;
    for (int t = 0; t < kTypeCount; ++t) {
        if (m_strName == m_names[size_t(t)]) {
            // Only a name is read here, neither factor nor sample count, so the factor is computed
            // for 512 samples.
            SetType(t, 512);
            return;
        }
    }
    // A window of another program (a Kaiser window, say).
    ResetToRectangle();
}
