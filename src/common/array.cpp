/*
 * Implements stream transfer and element-wise arithmetic for the float, short and polar arrays,
 * and the RMS of a frequency band over power lines. Transfers go through a byte buffer in
 * little-endian order. For band values, BandSpan turns a band into line indices and edge weights
 * once, and the RmsOfSpan functions apply that span to any number of arrays. A span is tied to the
 * array size it was made for; where the sizes differ, it is worked out again from the stored band
 * limits.
 */
#include "common/array.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "common/bin_strm.h"

namespace {

void putU32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}
void putU16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
u32 getU32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 getU16(const u8* p) { return u16(p[0] | p[1] << 8); }

// Maps a negative count to 0, so that it cannot turn into a huge unsigned size in the buffer
// computations.
size_t toCount(i32 n) { return n > 0 ? size_t(n) : 0; }

} // namespace

// ---------------------------------------------------------------- CFloatArray

void CFloatArray::Write(CBinOStream& out) const {
    std::vector<u8> bytes(m_data.size() * 4);
    for (size_t i = 0; i < m_data.size(); ++i)
        putU32(&bytes[i * 4], std::bit_cast<u32>(m_data[i]));
    if (!bytes.empty())
        out.WriteBytes(bytes.data(), bytes.size());
}

void CFloatArray::Read(CBinIStream& in, i32 n) {
    const size_t count = toCount(n);
    // Asks the stream for the bytes before the buffer is allocated; the product is formed in 64
    // bits so that it cannot wrap.
    in.CheckAvailable(u64(count) * 4);
    std::vector<u8> bytes(count * 4);
    if (!bytes.empty())
        in.ReadBytes(bytes.data(), bytes.size());
    SetSize(n);
    u32 sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const u32 bits = getU32(&bytes[i * 4]);
        sum += bits;
        m_data[i] = std::bit_cast<float>(bits);
    }
    in.AddToChecksum(sum);
}

// Resizes to n first and then fills every element, so polar must provide n values. The squared
// magnitudes are what the RMS functions below sum up.
void CFloatArray::SetPowerFromPolar(const CPolarComplex* polar, i32 n) {
    SetSize(n);
    for (size_t i = 0; i < m_data.size(); ++i) {
        const float m = polar[i].GetMagnitude();
        m_data[i] = m * m;
    }
}

void CFloatArray::SetCoherence(const CPolarComplex* cross, const float* x, const float* y, i32 n) {
    // Inputs are read before the resize in case one of them is this array.
    std::vector<float> result(toCount(n));
    for (size_t i = 0; i < result.size(); ++i) {
        // The squared cross magnitude over the product of both powers: a magnitude of 6 with
        // powers 4 and 9 gives 36 / 36 = 1.
        const float m = cross[i].GetMagnitude();
        const float den = x[i] * y[i];
        // A line without power in either channel has no coherence to show.
        result[i] = den != 0.0f ? m * m / den : 0.0f;
    }
    m_data.swap(result);
}

// Both ends are inclusive and are cut to the lines that exist. Powers 2, 4 and 2 sum to 8, and the
// root of 8 / 2 gives 2. An empty range leaves the sum at 0.
float CFloatArray::RmsOfLines(i32 first, i32 last) const {
    if (first < 0)
        first = 0;
    if (last > GetSize() - 1)
        last = GetSize() - 1;
    float sum = 0.0f;
    for (i32 k = first; k <= last; ++k)
        sum += m_data[size_t(k)];
    return float(std::sqrt(double(sum / 2.0f)));
}

float CFloatArray::RmsOfBand(float f1, float f2) const { return RmsOfSpan(BandSpan(GetSize(), f1, f2)); }

CBandSpan CFloatArray::BandSpan(i32 count, float f1, float f2) {
    CBandSpan span;
    // The limits are stored before they are cut to the array, so that RmsOfSpan can repeat the
    // computation for an array of another size.
    span.f1 = f1;
    span.f2 = f2;
    span.count = count;
    const float lowEdge = -0.5f;
    const float highEdge = float(count) - 0.5f;
    // Stored lines cover -0.5 .. count - 0.5; the part of the band outside
    // them has no lines to weigh.
    if (count == 0 || !(f2 >= lowEdge) || !(f1 <= highEdge))
        return span;
    if (f1 < lowEdge)
        f1 = lowEdge;
    if (f2 > highEdge)
        f2 = highEdge;

    const float lowRound = f1 + 0.50001f;
    const float highRound = f2 + 0.49999f;
    // The bias can carry a limit at the very edge past the last line: with 400 lines, a lower
    // limit of 399.5 rounds to 400 and is brought back to 399.
    span.first = std::clamp(i32(lowRound), 0, count - 1);
    span.last = std::clamp(i32(highRound), 0, count - 1);
    span.wFirst = float(span.first) + 0.5f - f1;
    span.wLast = f2 + 0.5f - float(span.last);
    span.covers = true;
    return span;
}

namespace {

// The weighted single-precision sum of a span, the edge lines first, then the
// inner lines upwards; the RMS of a power sum S is sqrt(S / 2).
float spanSum(const float* d, const CBandSpan& s) {
    float sum = s.wFirst * d[s.first] + s.wLast * d[s.last];
    for (i32 k = s.first + 1; k < s.last; ++k)
        sum += d[k];
    return sum;
}

float rmsOfSum(float sum) { return float(std::sqrt(double(sum / 2.0f))); }

} // namespace

float CFloatArray::RmsOfSpan(const CBandSpan& span) const {
    // The fallback ends after one step, because RmsOfBand builds its span from this array's own
    // size.
    if (span.count != GetSize())
        return RmsOfBand(span.f1, span.f2);
    if (span.IsEmpty())
        return 0.0f;
    return rmsOfSum(spanSum(m_data.data(), span));
}

void CFloatArray::RmsOfSpanPair(const CFloatArray& x, const CFloatArray& y, const CBandSpan& span, float& rx,
                                float& ry) {
    // If either array does not fit the span, each is evaluated alone and RmsOfSpan sorts out the
    // sizes.
    if (span.count != x.GetSize() || span.count != y.GetSize()) {
        rx = x.RmsOfSpan(span);
        ry = y.RmsOfSpan(span);
        return;
    }
    if (span.IsEmpty()) {
        rx = ry = 0.0f;
        return;
    }
    const float* a = x.m_data.data();
    const float* b = y.m_data.data();
    // Adds in the same order as spanSum, edge lines first. Single-precision sums depend on the
    // order, so changing it here alone would let the pair differ from RmsOfSpan.
    float sa = span.wFirst * a[span.first] + span.wLast * a[span.last];
    float sb = span.wFirst * b[span.first] + span.wLast * b[span.last];
    for (i32 k = span.first + 1; k < span.last; ++k) {
        sa += a[k];
        sb += b[k];
    }
    rx = rmsOfSum(sa);
    ry = rmsOfSum(sb);
}

// Evaluates the spans two at a time, so that one pass of the loop advances four sums. rx and ry
// must have room for n results each.
void CFloatArray::RmsOfSpans(const CFloatArray& x, const CFloatArray& y, const CBandSpan* spans, i32 n, float* rx,
                             float* ry) {
    i32 i = 0;
    for (; i + 1 < n; i += 2) {
        const CBandSpan& s0 = spans[i];
        const CBandSpan& s1 = spans[i + 1];
        const i32 count = x.GetSize();
        // The joint loop needs two non-empty spans that fit both arrays; otherwise the two spans
        // go one by one through RmsOfSpanPair, which copes with the other cases.
        if (s0.IsEmpty() || s1.IsEmpty() || s0.count != count || s1.count != count || y.GetSize() != count) {
            RmsOfSpanPair(x, y, s0, rx[i], ry[i]);
            RmsOfSpanPair(x, y, s1, rx[i + 1], ry[i + 1]);
            continue;
        }
        const float* a = x.m_data.data();
        const float* b = y.m_data.data();
        float a0 = s0.wFirst * a[s0.first] + s0.wLast * a[s0.last];
        float b0 = s0.wFirst * b[s0.first] + s0.wLast * b[s0.last];
        float a1 = s1.wFirst * a[s1.first] + s1.wLast * a[s1.last];
        float b1 = s1.wFirst * b[s1.first] + s1.wLast * b[s1.last];
        // Inner lines first + 1 .. last - 1 of each span.
        const i32 n0 = std::max(s0.last - s0.first - 1, 0);
        const i32 n1 = std::max(s1.last - s1.first - 1, 0);
        // The common number of inner lines runs in the joint loop; of the two loops after it, at
        // most one has lines left to add.
        const i32 both = std::min(n0, n1);
        const float* p0 = a + s0.first + 1;
        const float* q0 = b + s0.first + 1;
        const float* p1 = a + s1.first + 1;
        const float* q1 = b + s1.first + 1;
        for (i32 k = 0; k < both; ++k) {
            a0 += p0[k];
            b0 += q0[k];
            a1 += p1[k];
            b1 += q1[k];
        }
        for (i32 k = both; k < n0; ++k) {
            a0 += p0[k];
            b0 += q0[k];
        }
        for (i32 k = both; k < n1; ++k) {
            a1 += p1[k];
            b1 += q1[k];
        }
        rx[i] = rmsOfSum(a0);
        ry[i] = rmsOfSum(b0);
        rx[i + 1] = rmsOfSum(a1);
        ry[i + 1] = rmsOfSum(b1);
    }
    // With an odd n the last span has no partner and is evaluated alone.
    if (i < n)
        RmsOfSpanPair(x, y, spans[i], rx[i], ry[i]);
}

// ---------------------------------------------------------------- CShortArray

void CShortArray::Write(CBinOStream& out) const {
    std::vector<u8> bytes(m_data.size() * 2);
    for (size_t i = 0; i < m_data.size(); ++i)
        putU16(&bytes[i * 2], u16(m_data[i]));
    if (!bytes.empty())
        out.WriteBytes(bytes.data(), bytes.size());
}

void CShortArray::Read(CBinIStream& in, i32 n) {
    // Proceeds like CFloatArray::Read, with 2 bytes per element and the sign restored from the
    // unsigned word.
    const size_t count = toCount(n);
    in.CheckAvailable(u64(count) * 2);
    std::vector<u8> bytes(count * 2);
    if (!bytes.empty())
        in.ReadBytes(bytes.data(), bytes.size());
    SetSize(n);
    for (size_t i = 0; i < count; ++i)
        m_data[i] = i16(getU16(&bytes[i * 2]));
}

// --------------------------------------------------------- CPolarComplexArray

void CPolarComplexArray::Write(CBinOStream& out) const {
    std::vector<u8> bytes(m_data.size() * 6);
    u32 sum = 0;
    for (size_t i = 0; i < m_data.size(); ++i) {
        const u32 bits = std::bit_cast<u32>(m_data[i].GetMagnitude());
        const u16 phase = m_data[i].GetPhase().GetUnits();
        putU32(&bytes[i * 6], bits);
        putU16(&bytes[i * 6 + 4], phase);
        // Each element adds its magnitude bits and its phase units, wrapping modulo 2^32. Read
        // forms the same sum from the stored bytes, so the two expressions must stay alike.
        sum += bits + phase;
    }
    if (!bytes.empty())
        out.WriteBytes(bytes.data(), bytes.size());
    out.AddToChecksum(sum);
}

void CPolarComplexArray::Read(CBinIStream& in, i32 n) {
    const size_t count = toCount(n);
    in.CheckAvailable(u64(count) * 6);
    std::vector<u8> bytes(count * 6);
    if (!bytes.empty())
        in.ReadBytes(bytes.data(), bytes.size());
    SetSize(n);
    u32 sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const u32 bits = getU32(&bytes[i * 6]);
        const u16 phase = getU16(&bytes[i * 6 + 4]);
        sum += bits + phase;
        m_data[i] = CPolarComplex::FromPolar(std::bit_cast<float>(bits), CAngle(phase));
    }
    in.AddToChecksum(sum);
}

// Fills the array with fn(0) to fn(n - 1) and lets the sources point into this array. At equal
// size it works in place, which is right as long as fn reads only index i. At another size the
// result is built separately, because resizing first could free or cut off the sources.
template <class Fn>
void CPolarComplexArray::Produce(i32 n, Fn fn) {
    const size_t count = toCount(n);
    if (count == m_data.size()) {
        for (size_t i = 0; i < count; ++i)
            m_data[i] = fn(i);
        return;
    }
    std::vector<CPolarComplex> result(count, CPolarComplex{});
    for (size_t i = 0; i < count; ++i)
        result[i] = fn(i);
    m_data.swap(result);
}

void CPolarComplexArray::CopyFrom(const CPolarComplex* src, i32 n) {
    Produce(n, [&](size_t i) { return src[i]; });
}

// The second argument is the one multiplied, and the first is handed to MulConj. The order matters
// to callers, since swapping the arguments negates the phases.
void CPolarComplexArray::SetProductConj(const CPolarComplex* y, const CPolarComplex* x, i32 n) {
    Produce(n, [&](size_t i) { return x[i].MulConj(y[i]); });
}

void CPolarComplexArray::Divide(const CPolarComplex* divisor, const CPolarComplex* dividend, i32 n) {
    Produce(n, [&](size_t i) {
        // The negated test catches a NaN magnitude as well as zero. Such a line becomes 0 with
        // phase 0, while DivideByReal keeps the phase of its element.
        if (!(divisor[i].GetMagnitude() > 0.0f))
            return CPolarComplex::FromPolar(0.0f, CAngle(0));
        return dividend[i] / divisor[i];
    });
}

// A divisor that is zero, negative or NaN gives magnitude 0, and the phase is carried over in
// every case.
void CPolarComplexArray::DivideByReal(const CPolarComplex* elements, const float* divisors, i32 n) {
    Produce(n, [&](size_t i) {
        const CPolarComplex e = elements[i];
        const float d = divisors[i];
        return CPolarComplex::FromPolar(d > 0.0f ? e.GetMagnitude() / d : 0.0f, e.GetPhase());
    });
}

// Divides the real value by the element's magnitude and keeps the element's phase without negating
// it: real 6 and magnitude 2 give 3 at the same angle.
void CPolarComplexArray::SetRealOverPolar(const CPolarComplex* elements, const float* real, i32 n) {
    Produce(n, [&](size_t i) {
        const CPolarComplex e = elements[i];
        const float m = e.GetMagnitude();
        return CPolarComplex::FromPolar(m != 0.0f ? real[i] / m : 0.0f, e.GetPhase());
    });
}

// A divisor that is not above 0 clears all magnitudes instead of dividing; the phases remain.
CPolarComplexArray& CPolarComplexArray::operator/=(float divisor) {
    for (CPolarComplex& e : m_data)
        e.SetMagnitude(divisor > 0.0f ? e.GetMagnitude() / divisor : 0.0f);
    return *this;
}

// Adds magnitudes without regard to phase, so this is not a complex sum. Only the common length is
// treated; further elements of this array stay unchanged.
void CPolarComplexArray::AddMagnitudes(const CPolarComplexArray& other) {
    const size_t n = std::min(m_data.size(), other.m_data.size());
    for (size_t i = 0; i < n; ++i)
        m_data[i].SetMagnitude(m_data[i].GetMagnitude() + other.m_data[i].GetMagnitude());
}

// Takes over phases for the common length and leaves the magnitudes alone.
void CPolarComplexArray::CopyPhases(const CPolarComplexArray& other) {
    const size_t n = std::min(m_data.size(), other.m_data.size());
    for (size_t i = 0; i < n; ++i)
        m_data[i].SetPhase(other.m_data[i].GetPhase());
}

// Starts from 0, which is also the result for an empty array. A NaN magnitude is passed over,
// since the comparison with it is false.
float CPolarComplexArray::MaxMagnitude() const {
    float best = 0.0f;
    for (const CPolarComplex& e : m_data)
        if (e.GetMagnitude() > best)
            best = e.GetMagnitude();
    return best;
}

// Negation wraps within 16 bits: 0x4000 becomes 0xC000, while 0 and 0x8000 map to themselves.
void CPolarComplexArray::Conjugate() {
    for (CPolarComplex& e : m_data)
        e.SetPhase(-e.GetPhase());
}
