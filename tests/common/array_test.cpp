/*
 * Tests the float, short and polar arrays in three groups. The typed tests fix the buffer rule
 * that the three share: when contents are kept, zeroed or released, and that copies are
 * independent. The stream tests write one chunk to a temporary file, then read it back and compare
 * both the values and the running checksum, whose treatment differs by element type. The remaining
 * tests trace the arithmetic with small hand-made arrays, above all zero divisors, unequal counts
 * and operands that share a buffer.
 */
#include "common/array.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <string>

#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "support/errors.h"

namespace {

// Stores the magnitude as given, so a negative one such as -2.5 can be built on purpose.
CPolarComplex P(float mag, u16 phase) { return CPolarComplex::FromPolar(mag, CAngle(phase)); }

// Must be called while a test is running, because the file name comes from the current test. A
// slash in that name would be taken as a directory separator, hence the replacement.
std::string testPath() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return (std::filesystem::temp_directory_path() / (name + ".bin")).string();
}

// ------------------------------------------------------------ buffer rule

template <class A>
class BufferRule : public ::testing::Test {};
using ArrayTypes = ::testing::Types<CFloatArray, CShortArray, CPolarComplexArray>;
TYPED_TEST_SUITE(BufferRule, ArrayTypes);

// Values start at 1 so that no element can be mistaken for a freshly zeroed one, and polar phases
// start at 7 so that phase and magnitude differ.
template <class A>
void fillPattern(A& a) {
    for (i32 i = 0; i < a.GetSize(); ++i) {
        if constexpr (std::is_same_v<A, CPolarComplexArray>)
            a[i] = P(float(i + 1), u16(i + 7));
        else
            a[i] = typename std::remove_reference_t<decltype(a[0])>(i + 1);
    }
}

TYPED_TEST(BufferRule, SizesEmptiesAndKeeps) {
    using A = TypeParam;
    using E = std::remove_cvref_t<decltype(std::declval<A&>()[0])>;
    A a(4);
    ASSERT_EQ(a.GetSize(), 4);
    for (i32 i = 0; i < 4; ++i)
        EXPECT_EQ(a[i], E{}) << "new elements are zero";
    fillPattern(a);
    const A before = a;
    a.SetSize(4);   // the same count keeps contents
    EXPECT_EQ(a, before);
    a.SetSize(6);   // a different count gives fresh zeroed elements
    ASSERT_EQ(a.GetSize(), 6);
    for (i32 i = 0; i < 6; ++i)
        EXPECT_EQ(a[i], E{});
    // Zero and negative counts both mean empty with a null buffer. Growing to 5 first makes sure
    // there is a buffer to give up.
    for (i32 n : {0, -3}) {
        a.SetSize(5);
        a.SetSize(n);
        EXPECT_EQ(a.GetSize(), 0);
        EXPECT_EQ(a.GetData(), nullptr);
    }
    a.SetSize(3);
    a.Init();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
}

TYPED_TEST(BufferRule, CopiesOwnTheirBuffer) {
    using A = TypeParam;
    A a(3);
    fillPattern(a);
    A copy(a);
    A assigned;
    assigned = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(assigned, a);
    EXPECT_NE(copy.GetData(), a.GetData());
    EXPECT_NE(assigned.GetData(), a.GetData());
    // A separate copy serves as the reference, since the next steps change the two copies under
    // test.
    const A original = a;
    copy.Zero();
    assigned.SetSize(1);
    EXPECT_EQ(a, original) << "changing a copy must not change the original";
    {
        A scoped(a);   // destroyed first: the original's buffer must survive it
    }
    EXPECT_EQ(a, original);
    // Self-assignment: an operator that released its buffer before copying would read its own
    // freed elements.
    A& self = a;
    a = self;
    EXPECT_EQ(a, original);
}

// ----------------------------------------------------------------- streams

class ArrayStream : public ::testing::Test {
protected:
    static constexpr u32 kId = 10015;

    // Writes one chunk whose checked part is made by `body`.
    u32 writeChunk(const std::function<void(CBinOStream&)>& body) {
        CBinOStream out(path_);
        out.WriteChunkBegin(kFormatVersion1296, kId, 1296);
        body(out);
        // Taken while the checked part is still open, so it holds just what the body added; the
        // header doesn't count.
        const u32 sum = out.GetChecksum();
        out.WriteChunkEnd();
        out.WriteChunkTail();
        // The file must be closed before the caller opens the same path for reading.
        out.Close();
        return sum;
    }

    // Set when the fixture is constructed, at which point the test is already the current one, as
    // testPath needs.
    std::string path_ = testPath();
};

TEST_F(ArrayStream, PolarElementsSumMagnitudeBitsAndZeroExtendedPhase) {
    CPolarComplexArray a(3);
    a[0] = P(1.0f, 0x8000);
    a[1] = P(0.0f, 0xFFFF);
    a[2] = P(-2.5f, 0x0001);
    // Each element adds its magnitude's bit pattern and its phase as an unsigned number. 0xFFFF
    // therefore adds 65535, where sign extension would subtract 1. The total is 0xFFA18000.
    const u32 expected = 0x3F800000u + 0x8000u + 0u + 0xFFFFu + std::bit_cast<u32>(-2.5f) + 1u;
    EXPECT_EQ(writeChunk([&](CBinOStream& out) { a.Write(out); }), expected);
    // A 24-byte chunk header, then three elements of 6 bytes: a 4-byte magnitude and a 2-byte
    // phase, without padding.
    EXPECT_EQ(std::filesystem::file_size(path_), 24u + 18u);

    CBinIStream in(path_);
    in.ReadChunkBegin(kId, 1296);
    CPolarComplexArray b;
    b.Read(in, 3);
    EXPECT_EQ(in.GetChecksum(), expected);
    EXPECT_NO_THROW(in.ReadChunkEnd());
    EXPECT_EQ(b, a);
}

TEST_F(ArrayStream, FloatWriteIsUnsummedReadIsSummed) {
    CFloatArray a(2);
    a[0] = 1.0f;
    a[1] = -0.5f;
    const u32 patterns = 0x3F800000u + std::bit_cast<u32>(-0.5f);
    // The sum is 7 from the explicit word alone; the floats add nothing when written. Reading them
    // back does add their bit patterns, so for the same bytes the two sides end with different
    // sums.
    EXPECT_EQ(writeChunk([&](CBinOStream& out) {
                  out.WriteU32(7);
                  a.Write(out);
              }),
              7u);

    CBinIStream in(path_);
    in.ReadChunkBegin(kId, 1296);
    EXPECT_EQ(in.ReadU32(), 7u);
    CFloatArray b;
    b.Read(in, 2);
    EXPECT_EQ(b, a);
    EXPECT_EQ(in.GetChecksum(), 7u + patterns);
}

// Shorts leave the checksum alone in both directions, so a caller can't rely on it to notice
// changed values.
TEST_F(ArrayStream, ShortArraysAreRawBothWays) {
    CShortArray a(3);
    a[0] = -1;
    a[1] = 0x1234;
    a[2] = -32768;
    EXPECT_EQ(writeChunk([&](CBinOStream& out) { a.Write(out); }), 0u);
    CBinIStream in(path_);
    in.ReadChunkBegin(kId, 1296);
    CShortArray b;
    b.Read(in, 3);
    EXPECT_EQ(b, a);
    EXPECT_EQ(in.GetChecksum(), 0u);
}

TEST_F(ArrayStream, ZeroCountEmptiesAndReadsNothing) {
    writeChunk([](CBinOStream& out) { out.WriteU32(42); });
    CBinIStream in(path_);
    in.ReadChunkBegin(kId, 1296);
    // A zero-count read must not move the stream, so the word written above is still the next one.
    const i32 pos = in.GetPosition();
    CPolarComplexArray p(4);
    CFloatArray f(4);
    p.Read(in, 0);
    f.Read(in, 0);
    EXPECT_EQ(p.GetSize(), 0);
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_EQ(in.GetPosition(), pos);
    EXPECT_EQ(in.ReadU32(), 42u);
}

TEST_F(ArrayStream, CountBeyondChunkFailsBeforeAllocating) {
    // Two elements' worth of data, then a count from a damaged file.
    writeChunk([](CBinOStream& out) {
        // These 12 bytes hold exactly two polar elements, three floats or six shorts.
        for (int i = 0; i < 3; ++i)
            out.WriteU32(0);
    });
    // 3 is one polar element too many. The large count probes overflow: n + 1 floats take
    // 0x40000000 * 4 bytes, which wraps to 0 in 32 bits and would pass a size check done in that
    // width.
    for (i32 n : {3, 0x3FFFFFFF}) {
        CBinIStream in(path_);
        in.ReadChunkBegin(kId, 1296);
        CPolarComplexArray p(2);
        p[0] = P(5.0f, 9);
        const CPolarComplexArray keep = p;
        EXPECT_EQ(errorOf([&] { p.Read(in, n); }), kErrFileCorrupted) << n;
        EXPECT_EQ(p, keep) << "a failed read loses nothing";
        CFloatArray f;
        EXPECT_EQ(errorOf([&] { f.Read(in, n + 1); }), kErrFileCorrupted) << n;
        EXPECT_EQ(f.GetSize(), 0);
        CShortArray s;
        // The remainder keeps the count within i32, since 2 * 0x3FFFFFFF + 7 would overflow. For n
        // = 3 this asks for 13 shorts, or 26 bytes.
        EXPECT_EQ(errorOf([&] { s.Read(in, 2 * (n % 0x10000000) + 7); }), kErrFileCorrupted) << n;
        EXPECT_EQ(errorOf([&] { s.Read(in, 0x7FFFFFFF); }), kErrFileCorrupted);
        // What is there still reads.
        EXPECT_NO_THROW(f.Read(in, 3));
    }
}

// --------------------------------------------------------------- operations

CFloatArray lines(std::initializer_list<float> values) {
    CFloatArray a(i32(values.size()));
    i32 i = 0;
    for (float v : values)
        a[i++] = v;
    return a;
}

TEST(FloatArray, RmsOfBandWeighsEdgeLines) {
    // 16 lines, line k holding 2^(k % 5) so that each weight is visible.
    CFloatArray p(16);
    for (i32 k = 0; k < 16; ++k)
        p[k] = float(1 << (k % 5));
    // The weighted sum is halved before the root, here and in RmsOfLines.
    auto rms = [](float s) { return float(std::sqrt(double(s / 2.0f))); };
    struct Case {
        float f1, f2, expected;
    };
    const Case cases[] = {
        {9.6f, 12.4f, rms(0.9f * p[10] + p[11] + 0.9f * p[12])},
        {10.0f, 12.0f, rms(0.5f * p[10] + p[11] + 0.5f * p[12])},
        {2.0f, 6.0f, rms(0.5f * p[2] + p[3] + p[4] + p[5] + 0.5f * p[6])},
        // clamped to the stored lines 0..15 (-0.5 .. 15.5)
        {12.0f, 40.0f, rms(0.5f * p[12] + p[13] + p[14] + 1.0f * p[15])},
        {-3.0f, 1.0f, rms(1.0f * p[0] + 0.5f * p[1])},
        {20.0f, 30.0f, 0.0f},
        {-9.0f, -2.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(p.RmsOfBand(c.f1, c.f2), c.expected) << c.f1 << ".." << c.f2;
    EXPECT_EQ(CFloatArray().RmsOfBand(0.0f, 10.0f), 0.0f);
}

TEST(FloatArray, RmsOfLinesAndPowerAndCoherence) {
    const CFloatArray p = lines({1, 2, 3, 4});
    // Both ends are included at full weight: (2 + 3) / 2 = 2.5.
    EXPECT_FLOAT_EQ(p.RmsOfLines(1, 2), std::sqrt(2.5f));
    EXPECT_FLOAT_EQ(p.RmsOfLines(0, 3), std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(p.RmsOfLines(2, 99), std::sqrt(3.5f)) << "lines beyond the array are not read";

    const CPolarComplex polar[] = {P(3.0f, 5), P(0.5f, 0x8000)};
    CFloatArray power;
    power.SetPowerFromPolar(polar, 2);
    EXPECT_EQ(power, lines({9.0f, 0.25f}));

    const float x[] = {3.0f, 1.0f}, y[] = {6.0f, 0.5f};
    CFloatArray coh;
    coh.SetCoherence(polar, x, y, 2);
    // Coherence is the squared cross magnitude over the product of the powers: 9 / (3 * 6) and
    // 0.25 / (1 * 0.5).
    EXPECT_EQ(coh, lines({0.5f, 0.5f}));
}

TEST(PolarArray, DivisionsGuardNonPositiveDivisors) {
    const CPolarComplex dividend[] = {P(6.0f, 0x1000), P(6.0f, 0x1000), P(6.0f, 0x1000)};
    const CPolarComplex divisor[] = {P(2.0f, 0x3000), P(0.0f, 0x3000), P(-1.0f, 0x3000)};
    CPolarComplexArray q;
    // The divisor comes first here, while DivideByReal takes the dividend first. Phases subtract:
    // 0x1000 - 0x3000 wraps to 0xE000.
    q.Divide(divisor, dividend, 3);
    EXPECT_EQ(q[0], P(3.0f, 0xE000));
    EXPECT_EQ(q[1], P(0.0f, 0));
    EXPECT_EQ(q[2], P(0.0f, 0));

    const float real[] = {4.0f, 0.0f, -2.0f};
    CPolarComplexArray r;
    r.DivideByReal(dividend, real, 3);
    EXPECT_EQ(r[0], P(1.5f, 0x1000));
    // With a real divisor of zero or less the magnitude becomes 0 but the phase stays, whereas
    // Divide clears both.
    EXPECT_EQ(r[1], P(0.0f, 0x1000));
    EXPECT_EQ(r[2], P(0.0f, 0x1000));

    for (float d : {0.0f, -1.0f}) {
        CPolarComplexArray a;
        a.CopyFrom(dividend, 2);
        a /= d;
        EXPECT_EQ(a[0], P(0.0f, 0x1000));
        EXPECT_EQ(a[1], P(0.0f, 0x1000));
    }
    CPolarComplexArray a;
    a.CopyFrom(dividend, 1);
    a /= 4.0f;
    EXPECT_EQ(a[0], P(1.5f, 0x1000));

    CPolarComplexArray s;
    s.SetRealOverPolar(divisor, real, 2);
    EXPECT_EQ(s[0], P(2.0f, 0x3000));
    EXPECT_EQ(s[1], P(0.0f, 0x3000)) << "a zero magnitude gives 0, not inf";
}

TEST(FloatArray, CoherenceOfLinesWithoutPowerIsZero) {
    // In each line the product of the powers is 0, so a plain division would give NaN or infinity.
    const CPolarComplex cross[] = {P(0.0f, 0), P(2.0f, 0x100), P(1.0f, 0)};
    const float x[] = {0.0f, 0.0f, 2.0f}, y[] = {0.0f, 3.0f, 0.0f};
    CFloatArray coh;
    coh.SetCoherence(cross, x, y, 3);
    EXPECT_EQ(coh, lines({0.0f, 0.0f, 0.0f}));
}

TEST(PolarArray, CrossProductAndPhaseOperations) {
    const CPolarComplex b[] = {P(2.0f, 0x1000), P(3.0f, 0x0000)};
    const CPolarComplex a[] = {P(4.0f, 0x3000), P(0.5f, 0x8000)};
    CPolarComplexArray cross;
    // The first argument is the conjugated one, so its phase is subtracted: 0x1000 - 0x3000 =
    // 0xE000.
    cross.SetProductConj(a, b, 2);   // B . conj(A)
    EXPECT_EQ(cross[0], P(8.0f, 0xE000));
    EXPECT_EQ(cross[1], P(1.5f, 0x8000));
    cross.Conjugate();
    EXPECT_EQ(cross[0], P(8.0f, 0x2000));
    EXPECT_EQ(cross[1], P(1.5f, 0x8000));
    EXPECT_EQ(cross.MaxMagnitude(), 8.0f);
    EXPECT_EQ(CPolarComplexArray().MaxMagnitude(), 0.0f);
    CPolarComplexArray negative(2);
    negative[0] = P(-1.0f, 0);
    EXPECT_EQ(negative.MaxMagnitude(), 0.0f) << "the running maximum starts at 0";
}

TEST(PolarArray, MagnitudesAndPhasesOverTheShorterCount) {
    CPolarComplexArray longer;
    const CPolarComplex init[] = {P(1.0f, 1), P(2.0f, 2), P(3.0f, 3)};
    longer.CopyFrom(init, 3);
    CPolarComplexArray shorter;
    const CPolarComplex two[] = {P(10.0f, 100), P(20.0f, 200)};
    shorter.CopyFrom(two, 2);

    CPolarComplexArray sum = longer;
    // Adds magnitudes for the first two elements and keeps the target's phases; elements past the
    // shorter count stay as they were.
    sum.AddMagnitudes(shorter);
    EXPECT_EQ(sum[0], P(11.0f, 1));
    EXPECT_EQ(sum[1], P(22.0f, 2));
    EXPECT_EQ(sum[2], P(3.0f, 3));

    CPolarComplexArray phases = longer;
    phases.CopyPhases(shorter);
    EXPECT_EQ(phases[0], P(1.0f, 100));
    EXPECT_EQ(phases[1], P(2.0f, 200));
    EXPECT_EQ(phases[2], P(3.0f, 3));

    CPolarComplexArray back = shorter;
    // With the longer array as the argument its third element is ignored and the target doesn't
    // grow.
    back.AddMagnitudes(longer);
    EXPECT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[1], P(22.0f, 200));
}

TEST(PolarArray, BufferOperationsMayReadTheirOwnBuffer) {
    CPolarComplexArray a;
    const CPolarComplex init[] = {P(1.0f, 1), P(2.0f, 2), P(3.0f, 3)};
    a.CopyFrom(init, 3);
    // The count changes from 3 to 2, which means fresh elements, so the source must be read before
    // the old buffer is given up.
    a.CopyFrom(a.GetData() + 1, 2);   // shrinking from its own buffer
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[0], P(2.0f, 2));
    EXPECT_EQ(a[1], P(3.0f, 3));
    a.SetProductConj(a.GetData(), a.GetData(), 2);   // |x|^2, phase 0
    EXPECT_EQ(a[0], P(4.0f, 0));
    EXPECT_EQ(a[1], P(9.0f, 0));
}

TEST(FrameArrays, AllocateGivesZeroedSlots) {
    CPolarFrameArray spectra;
    spectra.Allocate(2, 5);
    // A leftover planted in slot 1, which would survive if Allocate relied on resizing alone.
    spectra[1][3] = P(7.0f, 7);
    spectra.Allocate(4, 5);   // slot 1 keeps its count, so Allocate must zero it
    ASSERT_EQ(spectra.GetSize(), 4);
    for (i32 s = 0; s < 4; ++s) {
        ASSERT_EQ(spectra[s].GetSize(), 5);
        EXPECT_EQ(spectra[s].MaxMagnitude(), 0.0f);
        EXPECT_EQ(spectra[s][3].GetPhase().GetUnits(), 0);
    }
    CFloatFrameArray power;
    power.Allocate(1, 3);
    EXPECT_EQ(power[0], lines({0, 0, 0}));
    // Copying the outer array copies the inner buffers too, so writing to the copy must not reach
    // the original.
    CFloatFrameArray copy = power;
    copy[0][0] = 1.0f;
    EXPECT_EQ(power[0][0], 0.0f);
    power.Allocate(0, 3);
    EXPECT_EQ(power.GetSize(), 0);
}

} // namespace
