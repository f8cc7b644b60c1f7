#pragma once
// Plain counted numeric arrays: time signals, window coefficients, power
// spectra (CFloatArray), per-point values (CShortArray) and polar spectra
// (CPolarComplexArray), plus the frame arrays that hold one element array per
// frame slot (frames + 1 slots: the frames, then their average).
//
// Buffer rule of the element arrays: setting a different count replaces the
// buffer by one of exactly the new count with every element zero (the old
// contents are gone); a count of 0 or below empties the array; setting the
// current count again keeps buffer and contents. Arrays own their buffer and
// copy it deeply.
#include <algorithm>
#include <vector>

#include "common/complex.h"
#include "platform/base/types.h"

class CBinIStream;
class CBinOStream;

template <class T>
class CNumericArray {
public:
    CNumericArray() = default;
    explicit CNumericArray(i32 n) { SetSize(n); }

    // Empties the array (count 0, no buffer).
    void Init() { std::vector<T>().swap(m_data); }
    void SetSize(i32 n) {
        const size_t count = n > 0 ? size_t(n) : 0;
        if (count != m_data.size())
            std::vector<T>(count, T{}).swap(m_data);
    }
    i32 GetSize() const { return i32(m_data.size()); }
    bool IsEmpty() const { return m_data.empty(); }
    // nullptr when empty.
    T* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const T* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    T& operator[](i32 i) { return m_data[size_t(i)]; }
    const T& operator[](i32 i) const { return m_data[size_t(i)]; }
    // Sets every element's bytes to 0.
    void Zero() { std::fill(m_data.begin(), m_data.end(), T{}); }

    bool operator==(const CNumericArray&) const = default;

protected:
    std::vector<T> m_data;
};

// The lines one band covers in a spectrum of a given count, with the weights
// of its edge lines (see CFloatArray::RmsOfBand). Depends only on the band and
// the count, so it is worked out once for many spectra.
struct CBandSpan {
    float f1 = 0.0f, f2 = 0.0f;   // the band
    i32 count = 0;                // the lines of the spectrum it was made for
    i32 first = 0;
    i32 last = 0;
    float wFirst = 0.0f;
    float wLast = 0.0f;
    bool covers = false;   // false: the band covers none of the lines
    bool IsEmpty() const { return !covers; }
};

class CFloatArray : public CNumericArray<float> {
public:
    using CNumericArray::CNumericArray;

    // Writes the elements as raw 4-byte patterns; the stream's running
    // checksum is left unchanged.
    void Write(CBinOStream& out) const;
    // Sizes the array to n and reads n floats, adding each 4-byte pattern to
    // the stream's running checksum. A count that does not fit into what is
    // left of the chunk and file throws 5027 before anything is allocated.
    void Read(CBinIStream& in, i32 n);

    // element i := |polar i| squared, for n elements.
    void SetPowerFromPolar(const CPolarComplex* polar, i32 n);
    // element i := |cross i|^2 / (x i * y i), for n elements; 0 where
    // x i * y i is 0.
    void SetCoherence(const CPolarComplex* cross, const float* x, const float* y, i32 n);
    // sqrt(S / 2), S the single-precision sum of the lines first..last
    // (inclusive) of a power spectrum. Lines outside the array are not summed.
    float RmsOfLines(i32 first, i32 last) const;
    // The RMS of the band f1..f2 (fractional line positions, f1 <= f2; line k
    // covers k - 0.5 .. k + 0.5), the edge lines weighted by the part of them
    // the band covers. The band is clamped to the stored lines; a band that
    // covers none of them gives 0.
    float RmsOfBand(float f1, float f2) const;
    // The span RmsOfBand(f1, f2) weighs in a spectrum of `count` lines.
    static CBandSpan BandSpan(i32 count, float f1, float f2);
    // RmsOfBand of the span's band (worked out afresh when the span was made
    // for another count).
    float RmsOfSpan(const CBandSpan& span) const;
    // RmsOfSpan of x and of y in one pass: the two
    // sums are independent and run side by side, each in its own order.
    static void RmsOfSpanPair(const CFloatArray& x, const CFloatArray& y, const CBandSpan& span, float& rx,
                              float& ry);
    // RmsOfSpan of x and of y for each of n spans, into rx[i] and ry[i]; the
    // spans are taken two at a time, so that four independent sums run side
    // by side (each in its own order, the results are RmsOfSpan's).
    static void RmsOfSpans(const CFloatArray& x, const CFloatArray& y, const CBandSpan* spans, i32 n, float* rx,
                           float* ry);
};

class CShortArray : public CNumericArray<i16> {
public:
    using CNumericArray::CNumericArray;

    // Raw 2-byte patterns, not summed either way.
    void Write(CBinOStream& out) const;
    void Read(CBinIStream& in, i32 n);   // 5027 when n values are not there
};

class CPolarComplexArray : public CNumericArray<CPolarComplex> {
public:
    using CNumericArray::CNumericArray;

    // Per element: the magnitude's 4 bytes, then the phase's 2 bytes; both the
    // magnitude's bit pattern and the phase zero-extended (0..65535) are added
    // to the stream's running checksum.
    void Write(CBinOStream& out) const;
    // Sizes the array to n and reads n elements, summed as Write sums them.
    // A count that does not fit throws 5027 before anything is allocated.
    void Read(CBinIStream& in, i32 n);

    // The buffer operations read n entries of each buffer; a buffer may be this
    // array's own.
    void CopyFrom(const CPolarComplex* src, i32 n);
    // this := x . conj(y): magnitudes multiplied, y's phase subtracted.
    void SetProductConj(const CPolarComplex* y, const CPolarComplex* x, i32 n);
    // this := dividend / divisor; a divisor magnitude not above 0 gives (0, 0).
    void Divide(const CPolarComplex* divisor, const CPolarComplex* dividend, i32 n);
    // this := elements with each magnitude divided by the matching float; a
    // float not above 0 gives magnitude 0 with the phase kept.
    void DivideByReal(const CPolarComplex* elements, const float* divisors, i32 n);
    // element i := (real i / |element i|, phase of element i); magnitude 0
    // where |element i| is 0.
    void SetRealOverPolar(const CPolarComplex* elements, const float* real, i32 n);

    // Divides every magnitude; a divisor not above 0 sets them all to 0.
    // Phases stay.
    CPolarComplexArray& operator/=(float divisor);
    // Over the shorter of the two counts.
    void AddMagnitudes(const CPolarComplexArray& other);
    void CopyPhases(const CPolarComplexArray& other);
    // The largest magnitude; 0 for an empty array.
    float MaxMagnitude() const;
    // Negates every phase.
    void Conjugate();

private:
    // Runs fn(i, dst) for i in 0..n-1 into a buffer of n elements and makes it
    // this array's; computes in place when the count is already n (each output
    // element depends only on the inputs at its own index).
    template <class Fn>
    void Produce(i32 n, Fn fn);
};

// A growable array of element arrays, one per frame slot.
template <class A>
class CFrameArrayOf {
public:
    i32 GetSize() const { return i32(m_slots.size()); }
    // Keeps existing slots; new slots are empty arrays.
    void SetSize(i32 n) { m_slots.resize(n > 0 ? size_t(n) : 0); }
    void RemoveAll() { m_slots.clear(); }
    A& operator[](i32 i) { return m_slots[size_t(i)]; }
    const A& operator[](i32 i) const { return m_slots[size_t(i)]; }
    A& ElementAt(i32 i) { return m_slots[size_t(i)]; }
    const A& GetAt(i32 i) const { return m_slots[size_t(i)]; }

    // `slots` element arrays of n zeroed entries each.
    void Allocate(i32 slots, i32 n) {
        SetSize(slots);
        for (A& a : m_slots) {
            a.SetSize(n);
            a.Zero();
        }
    }

    bool operator==(const CFrameArrayOf&) const = default;

private:
    std::vector<A> m_slots;
};

class CFloatFrameArray : public CFrameArrayOf<CFloatArray> {};
class CPolarFrameArray : public CFrameArrayOf<CPolarComplexArray> {};
